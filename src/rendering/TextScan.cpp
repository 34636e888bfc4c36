/*
 * Unicode-aware helpers that classify and trim horizontal space and measure a leading run of
 * digits, without copying the text.
 */
#include "TextScan.h"

namespace brevanto::textscan {

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmedHorizontally(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isHorizontalSpace(line.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(line.at(end - 1)))
        --end;
    return line.sliced(begin, end - begin);
}

qsizetype leadingDigits(QStringView text, bool *asciiOnly)
{
    qsizetype i = 0;
    // Stays true for a run of length zero, so callers need to look at the length too.
    bool ascii = true;
    while (i < text.size()) {
        const QChar c = text.at(i);
        // Digits outside the basic plane take two UTF-16 units, so they are tested as a pair and
        // counted as 2.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            if (!QChar::isDigit(QChar::surrogateToUcs4(c, text.at(i + 1))))
                break;
            ascii = false;
            i += 2;
            continue;
        }
        if (!c.isDigit())
            break;
        if (c.unicode() > 0x7f)
            ascii = false;
        ++i;
    }
    if (asciiOnly)
        *asciiOnly = ascii;
    return i;
}

} // namespace brevanto::textscan
