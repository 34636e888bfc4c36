#include "InternetDate.h"

#include <QRegularExpression>

namespace brevanto::internetDate {

std::optional<QDateTime> parse(const QString &text, bool withFraction)
{
    // Anchored with \z, not $: "$" also matches before a final line feed, which is no part of a date.
    static const QRegularExpression fractional(QStringLiteral(
        R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})\.([0-9]+)(Z|([+-])([0-9]{2}):([0-9]{2}))\z)"));
    static const QRegularExpression whole(QStringLiteral(
        R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})()(Z|([+-])([0-9]{2}):([0-9]{2}))\z)"));
    const QRegularExpressionMatch m = (withFraction ? fractional : whole).match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const auto number = [&m](int group) { return m.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const int milliseconds = withFraction ? m.captured(7).left(3).leftJustified(3, u'0').toInt() : 0;
    const QTime time(number(4), number(5), number(6), milliseconds);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (m.capturedView(8) != u"Z") {
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (m.capturedView(9) == u"-" ? -1 : 1);
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
}


std::optional<QDateTime> parse(const QString &text)
{
    if (std::optional<QDateTime> instant = parse(text, true))
        return instant;
    return parse(text, false);
}

} // namespace brevanto::internetDate
