#include "InternetDate.h"

namespace brevanto::internetDate {

namespace {

bool isDigit(QStringView text, qsizetype at)
{
    return at < text.size() && text[at].unicode() >= u'0' && text[at].unicode() <= u'9';
}

bool isChar(QStringView text, qsizetype at, char16_t c)
{
    return at < text.size() && text[at].unicode() == c;
}

// `count` ASCII digits at `at`, read as a number.
bool number(QStringView text, qsizetype at, qsizetype count, int &value)
{
    value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (!isDigit(text, i))
            return false;
        value = value * 10 + (text[i].unicode() - u'0');
    }
    return true;
}

} // namespace

// Read by hand rather than with a regular expression: opening a long thread reads one date per
// message, and the fixed layout needs no more than a walk over the characters.
std::optional<QDateTime> parse(const QString &text, bool withFraction)
{
    const QStringView t(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(t, 0, 4, year) || !isChar(t, 4, u'-') || !number(t, 5, 2, month) || !isChar(t, 7, u'-')
        || !number(t, 8, 2, day) || !isChar(t, 10, u'T') || !number(t, 11, 2, hour) || !isChar(t, 13, u':')
        || !number(t, 14, 2, minute) || !isChar(t, 16, u':') || !number(t, 17, 2, second))
        return std::nullopt;
    qsizetype at = 19;
    int milliseconds = 0;
    if (withFraction) {
        if (!isChar(t, at, u'.'))
            return std::nullopt;
        const qsizetype first = ++at;
        // Milliseconds from the first three digits, a shorter fraction padded with zeros.
        for (; isDigit(t, at); ++at) {
            if (at - first < 3)
                milliseconds = milliseconds * 10 + (t[at].unicode() - u'0');
        }
        if (at == first)
            return std::nullopt;
        for (qsizetype read = at - first; read < 3; ++read)
            milliseconds *= 10;
    }
    int offsetSeconds = 0;
    if (isChar(t, at, u'Z')) {
        ++at;
    } else if (isChar(t, at, u'+') || isChar(t, at, u'-')) {
        const int sign = t[at] == u'-' ? -1 : 1;
        int hours = 0, minutes = 0;
        if (!number(t, at + 1, 2, hours) || !isChar(t, at + 3, u':') || !number(t, at + 4, 2, minutes))
            return std::nullopt;
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * sign;
        at += 6;
    } else {
        return std::nullopt;
    }
    // Nothing may follow, not even a final line feed.
    if (at != t.size())
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, milliseconds);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
}


std::optional<QDateTime> parse(const QString &text)
{
    if (std::optional<QDateTime> instant = parse(text, true))
        return instant;
    return parse(text, false);
}

} // namespace brevanto::internetDate
