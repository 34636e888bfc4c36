/*
 * Finds where text may be split into whole characters by the Unicode grapheme cluster rules, with
 * the classes read from the database's own text files. The tables are built on first use and kept
 * for the life of the process; classOf looks a code point up in them and unicodeBoundaries applies
 * the rules to neighbouring pairs. Two further steps turn code point positions into UTF-16
 * positions, so that characterBoundaries can answer for a QString. samplesOf uses the same classes
 * to pick code points of each kind. A data file that cannot be opened ends the process.
 */
#include "Graphemes.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QtGlobal>

#include <algorithm>

namespace brevanto::test {

namespace {

// One past the last code point, U+10FFFF, so that it serves as the size of a table indexed by code
// point.
constexpr char32_t codeSpace = 0x110000;

// One entry for every code point. A code that no data file names keeps the class other and counts
// as not combining.
struct Tables {
    std::vector<CharacterClass> kind = std::vector<CharacterClass>(codeSpace, CharacterClass::other);
    // Canonical combining class other than 0: an extending mark the conjunct rule reads over.
    std::vector<bool> combining = std::vector<bool>(codeSpace, false);
};

// Calls `each(first, last, value)` for every data line "XXXX[..YYYY] ; Value [; ...] # ..." of a
// table of the database.
template <typename Each>
void readRanges(const QString &name, Each each)
{
    QFile file(unicodeDataFile(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("%s is missing: install the unicode-data package", qPrintable(file.fileName()));
    while (!file.atEnd()) {
        // The comment is cut off before the test for an empty line, so lines that hold only a
        // comment are skipped too.
        const QString line = QString::fromUtf8(file.readLine()).section(u'#', 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(u';');
        const QString range = fields.at(0).trimmed();
        const qsizetype dots = range.indexOf(QStringLiteral(".."));
        // "0300..036F ; Extend" gives first 0x300 and last 0x36F; "200D ; ZWJ" has no dots, so
        // both are 0x200D.
        const char32_t first = (dots < 0 ? range : range.left(dots)).toUInt(nullptr, 16);
        const char32_t last = dots < 0 ? first : range.mid(dots + 2).toUInt(nullptr, 16);
        each(first, last, fields.at(1).trimmed());
    }
}

// The order of the passes matters: the break classes are filled in first, and the later passes
// refine only codes still marked other or extend. The scripts must also be known before the
// syllabic categories are read.
Tables readTables()
{
    Tables tables;
    static const QHash<QString, CharacterClass> classes{
        {QStringLiteral("CR"), CharacterClass::cr},
        {QStringLiteral("LF"), CharacterClass::lf},
        {QStringLiteral("Control"), CharacterClass::control},
        {QStringLiteral("Extend"), CharacterClass::extend},
        {QStringLiteral("ZWJ"), CharacterClass::zwj},
        {QStringLiteral("Regional_Indicator"), CharacterClass::regionalIndicator},
        {QStringLiteral("Prepend"), CharacterClass::prepend},
        {QStringLiteral("SpacingMark"), CharacterClass::spacingMark},
        {QStringLiteral("L"), CharacterClass::hangulL},
        {QStringLiteral("V"), CharacterClass::hangulV},
        {QStringLiteral("T"), CharacterClass::hangulT},
        {QStringLiteral("LV"), CharacterClass::hangulLV},
        {QStringLiteral("LVT"), CharacterClass::hangulLVT},
    };
    readRanges(QStringLiteral("auxiliary/GraphemeBreakProperty.txt"), [&](char32_t first, char32_t last, const QString &value) {
        const auto found = classes.constFind(value);
        if (found == classes.cend())
            qFatal("an unknown grapheme break class %s", qPrintable(value));
        // The ranges include their last code, while std::fill stops before its end, hence the + 1.
        std::fill(tables.kind.begin() + first, tables.kind.begin() + last + 1, *found);
    });
    readRanges(QStringLiteral("emoji/emoji-data.txt"), [&](char32_t first, char32_t last, const QString &value) {
        // The file lists a code once for each emoji property it has; the rules need just this one.
        if (value != QStringLiteral("Extended_Pictographic"))
            return;
        for (char32_t c = first; c <= last; ++c) {
            // A code that already has a break class keeps it, since the rules for that class must
            // still see it.
            if (tables.kind[c] == CharacterClass::other)
                tables.kind[c] = CharacterClass::pictographic;
        }
    });
    // The conjunct rule's letters: consonants and viramas of the six scripts it names.
    static const QSet<QString> conjunctScripts{QStringLiteral("Devanagari"), QStringLiteral("Bengali"),
                                               QStringLiteral("Gujarati"), QStringLiteral("Oriya"),
                                               QStringLiteral("Telugu"), QStringLiteral("Malayalam")};
    std::vector<bool> inConjunctScript(codeSpace, false);
    readRanges(QStringLiteral("Scripts.txt"), [&](char32_t first, char32_t last, const QString &value) {
        if (conjunctScripts.contains(value))
            std::fill(inConjunctScript.begin() + first, inConjunctScript.begin() + last + 1, true);
    });
    readRanges(QStringLiteral("IndicSyllabicCategory.txt"), [&](char32_t first, char32_t last, const QString &value) {
        for (char32_t c = first; c <= last; ++c) {
            if (!inConjunctScript[c])
                continue;
            if (value == QStringLiteral("Consonant") && tables.kind[c] == CharacterClass::other)
                tables.kind[c] = CharacterClass::indicConsonant;
            else if (value == QStringLiteral("Virama") && tables.kind[c] == CharacterClass::extend)
                tables.kind[c] = CharacterClass::virama;
        }
    });
    // UnicodeData.txt: code;name;category;combining class;...
    QFile data(unicodeDataFile(QStringLiteral("UnicodeData.txt")));
    if (!data.open(QIODevice::ReadOnly))
        qFatal("%s is missing: install the unicode-data package", qPrintable(data.fileName()));
    while (!data.atEnd()) {
        const QList<QByteArray> fields = data.readLine().split(';');
        // The size is checked first, so a blank or cut line is passed over. U+0301 has combining
        // class 230 in the fourth field and is marked.
        if (fields.size() > 3 && fields.at(3) != "0")
            tables.combining[fields.at(0).toUInt(nullptr, 16)] = true;
    }
    return tables;
}

const Tables &tables()
{
    // A function's static is initialised once, even when several threads ask first, so the large
    // files are parsed a single time.
    static const Tables read = readTables();
    return read;
}

bool isControl(CharacterClass kind)
{
    return kind == CharacterClass::control || kind == CharacterClass::cr || kind == CharacterClass::lf;
}

bool isExtend(CharacterClass kind)
{
    return kind == CharacterClass::extend || kind == CharacterClass::virama;
}

} // namespace

CharacterClass classOf(char32_t code)
{
    // A lone surrogate half (text cut in the wrong place somewhere else) is a letter of its own,
    // as ICU reads one, not the control the table names for the well-formed text the rules are for.
    if (code >= 0xD800 && code <= 0xDFFF)
        return CharacterClass::other;
    // Values past the code space have no table entry; as controls they stand apart from both
    // neighbours.
    return code < codeSpace ? tables().kind[code] : CharacterClass::control;
}

// The result has one more entry than there are codes: entry i tells whether a character may start
// before code i. The first and last entries stay true, and empty text gives a single true. Inside
// the loop the first branch that matches decides, so the branches must stay in the order of the
// rules' precedence.
std::vector<bool> unicodeBoundaries(const QList<char32_t> &codes)
{
    const qsizetype n = codes.size();
    const auto kind = [&](qsizetype i) { return classOf(codes.at(i)); };
    // An extending mark of a combining class other than 0, or a joiner: what the conjunct rule
    // reads over between a virama and the consonants on both sides of it.
    const auto extendsConjunct = [&](qsizetype i) {
        return kind(i) == CharacterClass::zwj || (isExtend(kind(i)) && tables().combining[codes.at(i)]);
    };
    std::vector<bool> at(size_t(n + 1), true);
    for (qsizetype i = 1; i < n; ++i) {
        const CharacterClass left = kind(i - 1);
        const CharacterClass right = kind(i);
        bool boundary = true;
        // Tested before the controls, because CR and LF count as controls and the next branch
        // would part them.
        if (left == CharacterClass::cr && right == CharacterClass::lf) {
            boundary = false; // GB3
        } else if (isControl(left) || isControl(right)) {
            boundary = true; // GB4, GB5
        } else if (left == CharacterClass::hangulL
                   && (right == CharacterClass::hangulL || right == CharacterClass::hangulV
                       || right == CharacterClass::hangulLV || right == CharacterClass::hangulLVT)) {
            boundary = false; // GB6
        } else if ((left == CharacterClass::hangulLV || left == CharacterClass::hangulV)
                   && (right == CharacterClass::hangulV || right == CharacterClass::hangulT)) {
            boundary = false; // GB7
        } else if ((left == CharacterClass::hangulLVT || left == CharacterClass::hangulT) && right == CharacterClass::hangulT) {
            // Reached only when neither side is a control, so a mark after a line break starts a
            // character of its own.
            boundary = false; // GB8
        } else if (isExtend(right) || right == CharacterClass::zwj || right == CharacterClass::spacingMark) {
            boundary = false; // GB9, GB9a
        } else if (left == CharacterClass::prepend) {
            boundary = false; // GB9b
        } else if (right == CharacterClass::indicConsonant && extendsConjunct(i - 1)) {
            // Consonant (mark | joiner)* virama (mark | joiner)* × consonant
            qsizetype j = i - 1;
            bool virama = false;
            for (; j >= 0 && extendsConjunct(j); --j)
                virama = virama || kind(j) == CharacterClass::virama;
            boundary = !(virama && j >= 0 && kind(j) == CharacterClass::indicConsonant);
        } else if (left == CharacterClass::zwj && right == CharacterClass::pictographic) {
            // GB11: Extended_Pictographic Extend* ZWJ × Extended_Pictographic
            qsizetype j = i - 2;
            while (j >= 0 && isExtend(kind(j)))
                --j;
            boundary = !(j >= 0 && kind(j) == CharacterClass::pictographic);
        } else if (left == CharacterClass::regionalIndicator && right == CharacterClass::regionalIndicator) {
            // GB12, GB13: an odd number of indicators before the place, counted from the row's first
            qsizetype row = 0;
            // Among four indicators the counts before places 1, 2 and 3 are 1, 2 and 3, so only
            // place 2 is a boundary and they pair up as two flags.
            for (qsizetype j = i - 1; j >= 0 && kind(j) == CharacterClass::regionalIndicator; --j)
                ++row;
            boundary = row % 2 == 0;
        }
        at[size_t(i)] = boundary;
    }
    return at;
}

// Gives the boundaries as UTF-16 offsets, in rising order. For "a", U+1F600, "b" they are 0, 1, 3
// and 4: the emoji takes two units.
std::vector<qsizetype> unicodeBoundaryUnits(const QList<char32_t> &codes)
{
    const std::vector<bool> at = unicodeBoundaries(codes);
    std::vector<qsizetype> units;
    qsizetype unit = 0;
    // Runs one step past the last code, so that the end of the text is reported as well.
    for (qsizetype i = 0; i <= codes.size(); ++i) {
        if (at[size_t(i)])
            units.push_back(unit);
        if (i < codes.size())
            unit += QChar::requiresSurrogates(codes.at(i)) ? 2 : 1;
    }
    return units;
}

QList<char32_t> codePoints(const QString &text)
{
    QList<char32_t> codes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only a high half followed by a low half is joined. A lone half becomes a code of its
        // own, which unicodeBoundaryUnits counts as one unit, so offsets still add up to the
        // text's length.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            codes.append(QChar::surrogateToUcs4(text.at(i), text.at(i + 1)));
            ++i;
        } else {
            codes.append(text.at(i).unicode());
        }
    }
    return codes;
}

QString unitsAround(const QString &text, qsizetype at)
{
    QString out;
    // Clamped to the text: at most six units before the place and six from it on. For "abc" at 1
    // the result is " 61 | 62 63".
    for (qsizetype i = std::max<qsizetype>(0, at - 6); i < std::min<qsizetype>(text.size(), at + 6); ++i) {
        if (i == at)
            out += QStringLiteral(" |");
        out += u' ' + QString::number(text.at(i).unicode(), 16).toUpper();
    }
    return out;
}

std::vector<bool> characterBoundaries(const QString &text)
{
    // Indexed by UTF-16 unit, with one entry more for the end. The place between the two halves of
    // a surrogate pair is never set and stays false.
    std::vector<bool> at(size_t(text.size() + 1), false);
    for (const qsizetype unit : unicodeBoundaryUnits(codePoints(text)))
        at[size_t(unit)] = true;
    return at;
}

const QList<char32_t> &samplesOf(CharacterClass kind)
{
    // Counts on virama having the highest value of the enum, since the lists below are indexed by
    // class.
    constexpr int kinds = int(CharacterClass::virama) + 1;
    static const std::vector<QList<char32_t>> samples = [] {
        // The letters people write most, first; then others spread over each class's table.
        static const QList<char32_t> common{
            U'a', U'Z', U' ', U'.', 0x6F22, 0x20000, 0x05D0, 0x0627, // letters, an ideograph, Hebrew, Arabic
            U'\r', U'\n', U'\t', 0x2028,
            0x0301, 0x0308, 0xFE0F, 0x1F3FB, 0x1F3FD, 0xE0067, 0x093C, 0x0941, 0x0E31, 0x0E48, // marks, selectors, tones
            0x200D,
            0x1F1E9, 0x1F1EA, 0x1F1EB, 0x1F1F7, 0x1F1FA,
            0x0600, 0x0D4E, 0x110BD,
            0x093F, 0x0940, 0x0903, 0x0E33, 0x09BF, // spacing marks: Devanagari, Thai, Bengali
            0x1100, 0x1161, 0x11A8, 0xAC00, 0xAC01,
            0x1F600, 0x1F44D, 0x1F468, 0x1F469, 0x1F467, 0x2764, 0x00A9,
            0x0915, 0x0937, 0x0930, 0x092D, 0x0995, 0x0A95, 0x0B15, 0x0C15, 0x0D15, // consonants
            0x094D, 0x09CD, 0x0ACD, 0x0B4D, 0x0C4D, 0x0D4D, // viramas
            0x0E01, 0x0E40, 0x0905, 0x0964, // Thai letters, a Devanagari vowel and full stop
        };
        std::vector<QList<char32_t>> out(kinds);
        for (const char32_t code : common)
            out[size_t(classOf(code))].append(code);
        std::vector<QList<char32_t>> all(kinds);
        for (char32_t code = 0; code < codeSpace; ++code) {
            // Surrogate halves are left out: classOf calls them other, but they are not characters
            // by themselves.
            if (code < 0xD800 || code > 0xDFFF)
                all[size_t(classOf(code))].append(code);
        }
        for (int kind = 0; kind < kinds; ++kind) {
            const QList<char32_t> &each = all[size_t(kind)];
            // A class of 1000 codes gives a step of 83 and 13 samples, from index 0 to 996. Below
            // 24 codes the step is 1 and the whole class is taken, so a code from the common list
            // can appear twice.
            const qsizetype step = std::max<qsizetype>(1, each.size() / 12);
            for (qsizetype i = 0; i < each.size(); i += step)
                out[size_t(kind)].append(each.at(i));
        }
        return out;
    }();
    return samples[size_t(kind)];
}

QString unicodeDataFile(const QString &name)
{
    // The folder is a string literal set by the build and joined to the slash at compile time; the
    // name may hold a subfolder, as in "emoji/emoji-data.txt".
    return QStringLiteral(BREVANTO_UNICODE_DATA "/") + name;
}

} // namespace brevanto::test
