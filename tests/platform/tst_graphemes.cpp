#include "platform/LinePieces.h"
#include "platform/ShapedRuns.h"
#include "platform/Text.h"

#include <QRandomGenerator>
#include <QtTest>

#include <vector>

using namespace brevanto;

namespace {

// The classes of Unicode's rules for characters as a reader sees them (UAX #29), for the letters
// the tests write with; the rules below are written from the standard's table, not from Qt. No
// spacing mark: those of Indic scripts make Qt lay its own rules for the script over the whole
// text around them.
enum class Kind { other, cr, lf, control, extend, zwj, spacingMark, prepend, pictographic, indicator };

struct Letter {
    char32_t code;
    Kind kind;
    int weight;
};

const std::vector<Letter> &alphabet()
{
    static const std::vector<Letter> letters{
        {U'a', Kind::other, 4},
        {U' ', Kind::other, 2},
        {0x6F22, Kind::other, 1},  // 漢
        {0x20000, Kind::other, 1}, // an ideograph outside the basic plane
        {U'\r', Kind::cr, 1},
        {U'\n', Kind::lf, 1},
        {U'\t', Kind::control, 1},
        {0x0301, Kind::extend, 2},   // combining acute accent
        {0xFE0F, Kind::extend, 2},   // emoji presentation selector
        {0x1F3FB, Kind::extend, 3},  // skin tones
        {0x1F3FD, Kind::extend, 3},
        {0xE0067, Kind::extend, 1},  // a tag letter
        {0x200D, Kind::zwj, 4},
        {0x0600, Kind::prepend, 1},     // Arabic number sign
        {0x1F600, Kind::pictographic, 3},
        {0x1F44D, Kind::pictographic, 3},
        {0x1F468, Kind::pictographic, 3},
        {0x1F469, Kind::pictographic, 3},
        {0x2764, Kind::pictographic, 2}, // a heart in the basic plane
        {0x00A9, Kind::pictographic, 1},
        {0x1F1E9, Kind::indicator, 5},
        {0x1F1EA, Kind::indicator, 5},
        {0x1F1EB, Kind::indicator, 5},
        {0x1F1F7, Kind::indicator, 5},
        {0x1F1FA, Kind::indicator, 3},
        // Only in the sequences people write (randomEmojiCodes).
        {U'e', Kind::other, 0},
        {0x1F466, Kind::pictographic, 0},
        {0x1F467, Kind::pictographic, 0},
    };
    return letters;
}

Kind kindOf(char32_t code)
{
    for (const Letter &letter : alphabet()) {
        if (letter.code == code)
            return letter.kind;
    }
    qFatal("a letter the tests do not know");
}

bool isControl(Kind kind)
{
    return kind == Kind::control || kind == Kind::cr || kind == Kind::lf;
}

// Whether each place between the code points of `codes` (0 to their count) is a boundary, by the
// rules GB1 to GB999.
std::vector<bool> unicodeBoundaries(const QList<char32_t> &codes)
{
    const qsizetype n = codes.size();
    std::vector<bool> at(size_t(n + 1), true);
    for (qsizetype i = 1; i < n; ++i) {
        const Kind left = kindOf(codes.at(i - 1));
        const Kind right = kindOf(codes.at(i));
        bool boundary = true;
        if (left == Kind::cr && right == Kind::lf) {
            boundary = false; // GB3
        } else if (isControl(left) || isControl(right)) {
            boundary = true; // GB4, GB5
        } else if (right == Kind::extend || right == Kind::zwj || right == Kind::spacingMark) {
            boundary = false; // GB9, GB9a
        } else if (left == Kind::prepend) {
            boundary = false; // GB9b
        } else if (left == Kind::zwj && right == Kind::pictographic) {
            // GB11: Extended_Pictographic Extend* ZWJ × Extended_Pictographic
            qsizetype j = i - 2;
            while (j >= 0 && kindOf(codes.at(j)) == Kind::extend)
                --j;
            boundary = !(j >= 0 && kindOf(codes.at(j)) == Kind::pictographic);
        } else if (left == Kind::indicator && right == Kind::indicator) {
            // GB12, GB13: an odd number of indicators before the place, counted from the row's first
            qsizetype row = 0;
            for (qsizetype j = i - 1; j >= 0 && kindOf(codes.at(j)) == Kind::indicator; --j)
                ++row;
            boundary = row % 2 == 0;
        }
        at[size_t(i)] = boundary;
    }
    return at;
}

// The same places in UTF-16 units of the text.
std::vector<qsizetype> unicodeBoundaryUnits(const QList<char32_t> &codes)
{
    const std::vector<bool> at = unicodeBoundaries(codes);
    std::vector<qsizetype> units;
    qsizetype unit = 0;
    for (qsizetype i = 0; i <= codes.size(); ++i) {
        if (at[size_t(i)])
            units.push_back(unit);
        if (i < codes.size())
            unit += QChar::requiresSurrogates(codes.at(i)) ? 2 : 1;
    }
    return units;
}

QString textOf(const QList<char32_t> &codes)
{
    return QString::fromUcs4(codes.constData(), codes.size());
}

// The form of the standard's own test file: "÷ 1F600 ÷ 1F1E9 × 1F1EA ÷".
QString described(const QList<char32_t> &codes, const std::vector<qsizetype> &boundaries)
{
    QString out = QStringLiteral("÷");
    qsizetype unit = 0;
    for (const char32_t code : codes) {
        out += u' ' + QString::number(quint32(code), 16).toUpper();
        unit += QChar::requiresSurrogates(code) ? 2 : 1;
        out += std::find(boundaries.cbegin(), boundaries.cend(), unit) != boundaries.cend() ? QStringLiteral(" ÷")
                                                                                          : QStringLiteral(" ×");
    }
    return out;
}

std::vector<qsizetype> finderBoundaries(const QString &text)
{
    std::vector<qsizetype> found{0};
    text::GraphemeFinder finder(text);
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary())
        found.push_back(at);
    return found;
}

QList<char32_t> randomCodes(QRandomGenerator &random, qsizetype count)
{
    static const int total = [] {
        int sum = 0;
        for (const Letter &letter : alphabet())
            sum += letter.weight;
        return sum;
    }();
    QList<char32_t> codes;
    for (qsizetype i = 0; i < count; ++i) {
        int pick = random.bounded(total);
        for (const Letter &letter : alphabet()) {
            pick -= letter.weight;
            if (pick < 0) {
                codes.append(letter.code);
                break;
            }
        }
    }
    return codes;
}

// Emoji sequences as people write them, for texts that are long in few characters.
QList<char32_t> randomEmojiCodes(QRandomGenerator &random, qsizetype characters)
{
    static const QList<QList<char32_t>> clusters{
        {U'a'},
        {U'e', 0x0301},
        {0x1F44D, 0x1F3FD},                                   // thumbs up, a skin tone
        {0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F468},          // a family
        {0x1F469, 0x1F3FB, 0x200D, 0x1F468, 0x1F3FD},         // a couple with skin tones
        {0x2764, 0xFE0F},
        {0x1F600},
        {0x1F1E9, 0x1F1EA},
        {0x1F1EB, 0x1F1F7},
        {0x1F1FA},                                            // a lone letter: the row pairs on from it
    };
    QList<char32_t> codes;
    for (qsizetype i = 0; i < characters; ++i)
        codes.append(clusters.at(random.bounded(int(clusters.size()))));
    return codes;
}

// The start of `text` up to its `count`th boundary (the whole text when it has fewer).
QString unicodePrefix(const QString &text, const std::vector<qsizetype> &boundaries, qsizetype count)
{
    const qsizetype characters = qsizetype(boundaries.size()) - 1;
    return text.left(boundaries.at(size_t(std::min(count, characters))));
}

QList<char32_t> parsedCodes(const QString &line, std::vector<qsizetype> *boundaries)
{
    QList<char32_t> codes;
    qsizetype unit = 0;
    boundaries->clear();
    for (const QString &token : line.split(u' ', Qt::SkipEmptyParts)) {
        if (token == QStringLiteral("÷")) {
            boundaries->push_back(unit);
        } else if (token != QStringLiteral("×")) {
            const char32_t code = token.toUInt(nullptr, 16);
            codes.append(code);
            unit += QChar::requiresSurrogates(code) ? 2 : 1;
        }
    }
    return codes;
}

} // namespace

class TestGraphemes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Lines in the form of the standard's test file: the standard's own for rows of flags and
    // emoji sequences, and rows of flags after an emoji, which its rules decide the same way.
    void standardCases_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("flags") << QStringLiteral("÷ 1F1E6 × 1F1E7 ÷ 1F1E8 ÷ 0062 ÷");
        QTest::newRow("flags after a letter") << QStringLiteral("÷ 0061 ÷ 1F1E6 × 1F1E7 ÷ 1F1E8 ÷ 0062 ÷");
        QTest::newRow("joiner after a flag") << QStringLiteral("÷ 0061 ÷ 1F1E6 × 1F1E7 × 200D ÷ 1F1E8 ÷ 0062 ÷");
        QTest::newRow("joiner after a letter") << QStringLiteral("÷ 0061 ÷ 1F1E6 × 200D ÷ 1F1E7 × 1F1E8 ÷ 0062 ÷");
        QTest::newRow("two flags") << QStringLiteral("÷ 0061 ÷ 1F1E6 × 1F1E7 ÷ 1F1E8 × 1F1E9 ÷ 0062 ÷");
        QTest::newRow("mark between letters") << QStringLiteral("÷ 1F1E6 × 0308 ÷ 1F1E6 ÷");
        QTest::newRow("skin tone") << QStringLiteral("÷ 1F476 × 1F3FF ÷ 1F476 ÷");
        QTest::newRow("joined emoji") << QStringLiteral("÷ 1F6D1 × 200D × 1F6D1 ÷");
        QTest::newRow("joiner after a letter before an emoji") << QStringLiteral("÷ 0061 × 200D ÷ 1F6D1 ÷");
        QTest::newRow("joined emoji in the basic plane") << QStringLiteral("÷ 2701 × 200D × 2701 ÷");
        QTest::newRow("joined with tones and a mark") << QStringLiteral("÷ 1F476 × 1F3FF × 0308 × 200D × 1F476 × 1F3FF ÷");
        QTest::newRow("flags after an emoji") << QStringLiteral("÷ 1F600 ÷ 1F1E9 × 1F1EA ÷ 1F1EB × 1F1F7 ÷");
        QTest::newRow("flags after an emoji, odd") << QStringLiteral("÷ 1F600 ÷ 1F1E9 × 1F1EA ÷ 1F1EB × 1F1F7 ÷ 1F1FA ÷ 0061 ÷");
        QTest::newRow("flags after a heart") << QStringLiteral("÷ 2764 ÷ 1F1E9 × 1F1EA ÷ 1F1EB ÷");
        QTest::newRow("flags after a heart and selector") << QStringLiteral("÷ 2764 × FE0F ÷ 1F1E9 × 1F1EA ÷ 1F1EB ÷");
        QTest::newRow("flags after a skin tone") << QStringLiteral("÷ 1F44D × 1F3FB ÷ 1F1E9 × 1F1EA ÷ 1F1EB ÷");
        QTest::newRow("flags after a family")
            << QStringLiteral("÷ 1F468 × 200D × 1F469 ÷ 1F1FA × 1F1F8 ÷ 1F1E9 × 1F1EA ÷");
        QTest::newRow("emoji between flags") << QStringLiteral("÷ 1F1E9 × 1F1EA ÷ 1F600 ÷ 1F1EB × 1F1F7 ÷ 1F1E9 ÷");
        QTest::newRow("flags after a copyright sign") << QStringLiteral("÷ 00A9 ÷ 1F1E9 × 1F1EA ÷ 1F1EB × 1F1F7 ÷");
    }
    void standardCases()
    {
        QFETCH(QString, line);
        std::vector<qsizetype> expected;
        const QList<char32_t> codes = parsedCodes(line, &expected);
        const QString text = textOf(codes);
        const std::vector<qsizetype> found = finderBoundaries(text);
        QVERIFY2(found == expected, qPrintable(described(codes, found)));
        QCOMPARE(text::graphemeCount(text), qsizetype(expected.size()) - 1);
    }

    // Random texts of emoji, flags, skin tones, joiners, marks, controls and letters: every
    // boundary is where the standard's rules put it.
    void randomTextsFollowTheStandard()
    {
        QRandomGenerator random(68);
        for (int round = 0; round < 30000; ++round) {
            const QList<char32_t> codes = randomCodes(random, 1 + random.bounded(24));
            const std::vector<qsizetype> expected = unicodeBoundaryUnits(codes);
            const std::vector<qsizetype> found = finderBoundaries(textOf(codes));
            if (found != expected)
                QFAIL(qPrintable(QStringLiteral("found %1\nexpected %2").arg(described(codes, found), described(codes, expected))));
        }
    }

    // The leading characters of a text, and whether it holds more than some: as a walk over the
    // whole text by the standard's rules answers, at every count, on texts long in few characters
    // (families, skin tones, flags), whose parts read first end anywhere in them.
    void prefixesAgreeWithTheWholeText()
    {
        QRandomGenerator random(5);
        int compared = 0;
        for (int round = 0; round < 500; ++round) {
            const QList<char32_t> codes = round % 2 ? randomEmojiCodes(random, 10 + random.bounded(60))
                                                    : randomCodes(random, 20 + random.bounded(120));
            const QString text = textOf(codes);
            const std::vector<qsizetype> boundaries = unicodeBoundaryUnits(codes);
            const qsizetype characters = qsizetype(boundaries.size()) - 1;
            for (qsizetype count = 0; count <= characters + 1; ++count) {
                const bool samePrefix = text::graphemePrefix(text, count) == unicodePrefix(text, boundaries, count);
                const bool sameExcess = text::graphemeCountExceeds(text, count) == (characters > count);
                if (!samePrefix || !sameExcess)
                    QFAIL(qPrintable(QStringLiteral("%1 at count %2 of %3")
                                         .arg(samePrefix ? u"excess" : u"prefix")
                                         .arg(count)
                                         .arg(described(codes, boundaries))));
                ++compared;
            }
            QCOMPARE(text::graphemeCount(text), characters);
        }
        QVERIFY(compared > 20000);
    }

    // The part read first ends between the two halves of a pair that belongs to the character
    // before it: a skin tone, or a person after a joiner. The character keeps it, and a text of
    // exactly `count` characters does not hold more than `count`.
    void partEndingInsideAPair_data()
    {
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<QString>("last");
        const QString toned = QStringLiteral("\U0001F44D\U0001F3FD");
        const QString joined = QStringLiteral("\U0001F468\u200D\U0001F469");
        for (const qsizetype count : {7, 8, 15, 16, 17, 31, 40, 41, 63, 64, 100}) {
            QTest::addRow("%lld, a skin tone", qint64(count)) << count << toned;
            QTest::addRow("%lld, a person after a joiner", qint64(count)) << count << joined;
        }
    }
    void partEndingInsideAPair()
    {
        QFETCH(qsizetype, count);
        QFETCH(QString, last);
        // The length of the part read first for `count` characters (a few units a character,
        // at least 64), and the place where it ends: inside the last character's last pair.
        const qsizetype partEnd = std::max<qsizetype>(64, 4 * (count + 1));
        QVERIFY2(partEnd >= count + 2, "a part to end inside the text");
        qsizetype units = partEnd - (last.size() - 1);
        // `count - 1` characters of `units` units before it: families, accented letters, letters.
        static const QStringList clusters{QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"),
                                          QStringLiteral("\U0001F1E9\U0001F1EA"), QStringLiteral("e\u0301"),
                                          QStringLiteral("a")};
        // The last of them a letter under as many accents as make up the rest.
        QString text;
        for (qsizetype left = count - 1; left > 1; --left) {
            for (const QString &cluster : clusters) {
                if (units - cluster.size() >= left - 1) {
                    text += cluster;
                    units -= cluster.size();
                    break;
                }
            }
        }
        text += u'e' + QString(units - 1, QChar(0x0301));
        text += last;
        QVERIFY(text.at(partEnd - 1).isHighSurrogate());
        QCOMPARE(text::graphemeCount(text), count);
        QCOMPARE(text::graphemePrefix(text, count), text);
        QVERIFY(!text::graphemeCountExceeds(text, count));
        QVERIFY(text::graphemeCountExceeds(text, count - 1));
        QCOMPARE(text::graphemePrefix(text, count - 1), text.chopped(last.size()));
        QCOMPARE(text::graphemePrefix(text + u'z', count), text);
        QVERIFY(text::graphemeCountExceeds(text + u'z', count));
    }

    // A text too long to shape in one run, of emoji, flags, skin tones and joiners without a
    // space: each run and each piece of a long line begins between two characters as the
    // standard puts them, never between a flag's letters.
    void longTextsAreCutBetweenCharacters()
    {
        QRandomGenerator random(4);
        for (int round = 0; round < 40; ++round) {
            QList<char32_t> codes = round % 2 ? randomEmojiCodes(random, 3000) : randomCodes(random, 9000);
            // One line without a space or a tab: no place where a run begins anyway.
            codes.removeIf([](char32_t code) { return isControl(kindOf(code)) || code == U' '; });
            QString text = textOf(codes);
            const std::vector<qsizetype> boundaries = unicodeBoundaryUnits(codes);
            const auto isBoundary = [&](qsizetype at) {
                return std::binary_search(boundaries.cbegin(), boundaries.cend(), at);
            };
            const QList<qsizetype> starts = shapedRunStarts(text);
            QVERIFY(!starts.isEmpty());
            for (const qsizetype at : starts)
                QVERIFY2(isBoundary(at), qPrintable(QStringLiteral("run start %1, round %2").arg(at).arg(round)));
            const QList<qsizetype> cuts = linePieces::cuts(text);
            QVERIFY(!cuts.isEmpty());
            for (const qsizetype at : cuts)
                QVERIFY2(isBoundary(at), qPrintable(QStringLiteral("piece cut %1, round %2").arg(at).arg(round)));
        }
    }
};

QTEST_GUILESS_MAIN(TestGraphemes)
#include "tst_graphemes.moc"
