#pragma once

#include <QList>
#include <QString>

#include <vector>

namespace brevanto::test {

// Characters as a reader sees them, by the Unicode rules for extended grapheme clusters (UAX #29,
// Unicode 15.0) and the conjunct rule that joins an Indic consonant, a virama and the consonant
// after it (Devanagari, Bengali, Gujarati, Oriya, Telugu, Malayalam), written here from the rules
// over the Unicode character database's own tables (the system's unicode-data package), not from
// any library's finder: the tests' reference for the product's walk.

// The classes the rules speak of.
enum class CharacterClass {
    other,
    cr,
    lf,
    control,
    extend,
    zwj,
    regionalIndicator,
    prepend,
    spacingMark,
    hangulL,
    hangulV,
    hangulT,
    hangulLV,
    hangulLVT,
    pictographic, // Extended_Pictographic (and of Grapheme_Cluster_Break Other)
    indicConsonant, // a consonant the conjunct rule joins
    virama, // an Indic virama the conjunct rule joins across
};

CharacterClass classOf(char32_t code);

// Whether each place between the code points of `codes` (0 to their count) is a boundary.
std::vector<bool> unicodeBoundaries(const QList<char32_t> &codes);

// The boundaries of `codes` as units of their UTF-16 text, in order.
std::vector<qsizetype> unicodeBoundaryUnits(const QList<char32_t> &codes);

// Whether each place of `text` (0 to its size) lies between two characters as a reader sees them.
// A lone surrogate half is a letter of its own: marks after it stay with it.
std::vector<bool> characterBoundaries(const QString &text);

// The units of `text` around `at`, in hexadecimal, with "|" at `at`: where a failure stands.
QString unitsAround(const QString &text, qsizetype at);

// The code points of `text`, a lone surrogate half standing for itself.
QList<char32_t> codePoints(const QString &text);

// A few code points of each class, read from the tables: the letters random texts are made of.
const QList<char32_t> &samplesOf(CharacterClass kind);

// The path of one of the database's files ("auxiliary/GraphemeBreakTest.txt").
QString unicodeDataFile(const QString &name);

} // namespace brevanto::test
