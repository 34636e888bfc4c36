#pragma once

#include <QRandomGenerator>

#include <algorithm>
#include <QString>
#include <QStringList>

namespace brevanto::test {

// Prose of about `length` characters, words of every length, the last one `lastWord`.
inline QString prose(qsizetype length, const QString &lastWord)
{
    static const QStringList words{"a", "an", "the", "lorem", "ipsum", "dolor", "consectetur", "adipiscing",
                                   "extraordinarily", "well-established", "x", "pneumonoultramicroscopic", "42,"};
    QRandomGenerator random{quint32(length)};
    QString text;
    while (text.size() < length - lastWord.size())
        text += words.at(random.bounded(int(words.size()))) + QLatin1Char(' ');
    return text + lastWord;
}

// Texts longer than Qt shapes in one run, for the tests that show that no character is cut.
enum class Filler {
    // Plain words and spaces.
    words,
    // Short words of letters under about thirty stacked accents each.
    stackedAccents,
};

// `size` UTF-16 units of `filler`, ending between two characters as a reader sees them (a cluster
// that would not fit is left out, and plain letters make up the rest).
inline QString fillerText(Filler filler, qsizetype size)
{
    QString out;
    out.reserve(size);
    for (int letter = 0;; ++letter) {
        QString cluster = QString(QChar(u'a' + letter % 26));
        if (filler == Filler::stackedAccents) {
            for (int mark = 0; mark < 30; ++mark)
                cluster += QChar(0x0300 + (letter + mark) % 0x30);
        }
        if (letter % 5 == 4)
            cluster = QStringLiteral(" ");
        if (out.size() + cluster.size() > size)
            break;
        out += cluster;
    }
    while (out.size() < size)
        out += u'x';
    return out;
}

// A character outside the basic plane at unit `at` of a paragraph of `filler` about `size` units
// long: where Qt would cut it.
inline QString fillerWithCharacterAt(Filler filler, qsizetype at, qsizetype size = 7000)
{
    const QString character = QString::fromUcs4(U"\U0001F600");
    return fillerText(filler, at) + character + fillerText(filler, size - at - character.size());
}

// Words to unit `at`, then `flags` flags with no space between them, then words again: a row of
// flags long enough that a cut near unit 4,000 finds no space near it. The flags take turns among
// several countries, so a flag cut between its two letters leaves letters that pair otherwise.
// `before` (an emoji, say) stands directly before the row and ends at unit `at`.
inline QString flagsAfterWords(qsizetype at, int flags, qsizetype size = 9000, const QString &before = {})
{
    static const QStringList countries{QStringLiteral("\U0001F1E9\U0001F1EA"), QStringLiteral("\U0001F1EB\U0001F1F7"),
                                       QStringLiteral("\U0001F1EF\U0001F1F5"), QStringLiteral("\U0001F1E7\U0001F1F7"),
                                       QStringLiteral("\U0001F1FA\U0001F1E6")};
    QString out = fillerText(Filler::words, at - before.size()) + before;
    for (int flag = 0; flag < flags; ++flag)
        out += countries.at(flag % countries.size());
    return out + fillerText(Filler::words, std::max<qsizetype>(0, size - out.size()));
}

} // namespace brevanto::test
