#pragma once

#include <QRandomGenerator>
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

} // namespace brevanto::test
