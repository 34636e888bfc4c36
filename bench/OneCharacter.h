#pragma once

#include <QString>

namespace brevanto::bench {

// Messages of one character of `units` UTF-16 units, the shapes whose shaping cost grows faster
// than their length: one letter under stacked marks, and one emoji joined to others over and over.

inline QString letterUnderMarks(qsizetype units)
{
    return u'a' + QString(units - 1, QChar(0x0301));
}

inline QString joinedEmoji(qsizetype units)
{
    QString out = QStringLiteral("\U0001F468");
    while (out.size() + 3 <= units)
        out += QStringLiteral("\u200D\U0001F469");
    return out;
}

// `unit` written again and again until the text holds at least `units` UTF-16 units.
inline QString repeatedTo(const QString &unit, qsizetype units)
{
    return unit.repeated((units + unit.size() - 1) / unit.size());
}

} // namespace brevanto::bench
