#pragma once

#include <QString>
#include <QTextBoundaryFinder>

#include <vector>

namespace brevanto::test {

// Whether each place of `text` (0 to its size) lies between two characters as a reader sees them.
// Qt's finder answers for every place but one between two regional indicators (a flag's letters):
// there Unicode pairs the row's letters from its first (rules GB12 and GB13), which Qt 6.4 does
// not when the row follows an emoji, so those places are decided here by counting the row.
inline std::vector<bool> characterBoundaries(const QString &text)
{
    std::vector<bool> at(size_t(text.size() + 1), false);
    QTextBoundaryFinder qt(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype i = 0; i <= text.size(); ++i) {
        qt.setPosition(i);
        at[size_t(i)] = qt.isAtBoundary();
    }
    qsizetype row = 0; // regional indicators in a row just before `i`
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        if (c >= 0x1F1E6 && c <= 0x1F1FF) {
            if (row > 0)
                at[size_t(i)] = row % 2 == 0;
            ++row;
        } else {
            row = 0;
        }
        i += pair ? 2 : 1;
    }
    return at;
}

} // namespace brevanto::test
