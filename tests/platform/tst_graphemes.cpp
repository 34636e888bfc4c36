#include "platform/LinePieces.h"
#include "platform/ShapedRuns.h"
#include "platform/Text.h"

#include "Graphemes.h"
#include "UnreadableMiddle.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <vector>

using namespace brevanto;

namespace {

using test::CharacterClass;
using test::unicodeBoundaryUnits;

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
        out += u' ' + QString::number(quint32(code), 16).toUpper().rightJustified(4, u'0');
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

// Random letters of every class the rules speak of, each class as likely as its weight, with
// more of the classes whose rules reach back over several letters (joiners, marks, flags, Indic
// consonants and viramas).
QList<char32_t> randomCodes(QRandomGenerator &random, qsizetype count)
{
    static const std::vector<std::pair<CharacterClass, int>> weights{
        {CharacterClass::other, 6},        {CharacterClass::cr, 1},          {CharacterClass::lf, 1},
        {CharacterClass::control, 1},      {CharacterClass::extend, 4},      {CharacterClass::zwj, 3},
        {CharacterClass::regionalIndicator, 4}, {CharacterClass::prepend, 1}, {CharacterClass::spacingMark, 2},
        {CharacterClass::hangulL, 1},      {CharacterClass::hangulV, 1},     {CharacterClass::hangulT, 1},
        {CharacterClass::hangulLV, 1},     {CharacterClass::hangulLVT, 1},   {CharacterClass::pictographic, 3},
        {CharacterClass::indicConsonant, 3}, {CharacterClass::virama, 3},
    };
    static const int total = [] {
        int sum = 0;
        for (const auto &weight : weights)
            sum += weight.second;
        return sum;
    }();
    QList<char32_t> codes;
    for (qsizetype i = 0; i < count; ++i) {
        int pick = random.bounded(total);
        for (const auto &[kind, weight] : weights) {
            pick -= weight;
            if (pick < 0) {
                const QList<char32_t> &samples = test::samplesOf(kind);
                // The common letters (first) more often than the rest of the class.
                const qsizetype common = std::min<qsizetype>(samples.size(), 4);
                codes.append(samples.at(random.bounded(2) ? random.bounded(int(common)) : random.bounded(int(samples.size()))));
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

// The start of `text` up to its `count`th boundary (the whole text when it has fewer); a
// character longer than the longest kept ends it, cut after that many units, not inside a pair.
QString unicodePrefix(const QString &text, const std::vector<qsizetype> &boundaries, qsizetype count)
{
    const qsizetype characters = qsizetype(boundaries.size()) - 1;
    for (qsizetype i = 0; i < std::min(count, characters); ++i) {
        const qsizetype start = boundaries.at(size_t(i));
        if (boundaries.at(size_t(i + 1)) - start > text::longestCharacter) {
            const qsizetype cut = start + text::longestCharacter;
            return text.left(text.at(cut).isLowSurrogate() ? cut - 1 : cut);
        }
    }
    return text.left(boundaries.at(size_t(std::min(count, characters))));
}

// Characters of many units: a letter under marks, an emoji joined to others over and over, of
// about the longest length kept and past it.
QList<char32_t> randomLongCharacter(QRandomGenerator &random)
{
    const int length = 20 + random.bounded(30);
    QList<char32_t> codes;
    if (random.bounded(2)) {
        codes.append(U'a' + char32_t(random.bounded(26)));
        for (int i = 0; i < length; ++i)
            codes.append(0x0300 + char32_t(random.bounded(0x30)));
    } else {
        codes.append(0x1F468);
        for (int i = 0; i < length / 3; ++i)
            codes.append({0x200D, char32_t(random.bounded(2) ? 0x1F469 : 0x2764)});
    }
    return codes;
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

    // The row's line, in the standard's test form: the walk and the tests' reference find its
    // boundaries.
    static void checkLine()
    {
        QFETCH(QString, line);
        std::vector<qsizetype> expected;
        const QList<char32_t> codes = parsedCodes(line, &expected);
        const QString text = textOf(codes);
        const std::vector<qsizetype> found = finderBoundaries(text);
        QVERIFY2(found == expected, qPrintable(QStringLiteral("found %1").arg(described(codes, found))));
        QCOMPARE(text::graphemeCount(text), qsizetype(expected.size()) - 1);
        const std::vector<qsizetype> reference = unicodeBoundaryUnits(codes);
        QVERIFY2(reference == expected, qPrintable(QStringLiteral("the reference finds %1").arg(described(codes, reference))));
    }

private Q_SLOTS:
    // Every line of the standard's own test file, which covers each rule: the walk and the
    // tests' reference both find its boundaries.
    void standardFile_data()
    {
        QTest::addColumn<QString>("line");
        QFile file(test::unicodeDataFile(QStringLiteral("auxiliary/GraphemeBreakTest.txt")));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        int number = 0;
        while (!file.atEnd()) {
            ++number;
            const QString line = QString::fromUtf8(file.readLine()).section(u'#', 0, 0).trimmed();
            if (!line.isEmpty())
                QTest::addRow("line %d", number) << line;
        }
            }
    void standardFile() { checkLine(); }

    // What the standard's file leaves out, in its form: Indic and Thai letters (after which Qt
    // 6.4's finder cuts between every two units), the conjunct rule, Hangul, line ends, marks and
    // emoji sequences; and rows of flags after an emoji, which its rules decide as after a letter.
    void standardCases_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("a Hindi letter, a space, a family") << QStringLiteral("÷ 0915 ÷ 0020 ÷ 1F469 × 200D × 1F469 × 200D × 1F467 ÷");
        QTest::newRow("a Hindi word, a thumb with a tone")
            << QStringLiteral("÷ 092D × 093E ÷ 0930 ÷ 0924 ÷ 0020 ÷ 1F44D × 1F3FD ÷ 2026 ÷");
        QTest::newRow("Hindi vowel signs") << QStringLiteral("÷ 0915 × 093F ÷ 0928 × 0940 ÷ 0926 × 0941 ÷");
        QTest::newRow("a conjunct") << QStringLiteral("÷ 0915 × 094D × 0937 ÷ 0930 ÷");
        QTest::newRow("a conjunct with a joiner") << QStringLiteral("÷ 0915 × 094D × 200D × 0937 ÷");
        QTest::newRow("a conjunct after a nukta") << QStringLiteral("÷ 0915 × 093C × 094D × 0937 ÷");
        QTest::newRow("a virama before a vowel") << QStringLiteral("÷ 0915 × 094D ÷ 0905 ÷");
        QTest::newRow("a Bengali conjunct") << QStringLiteral("÷ 0995 × 09CD × 09B7 ÷");
        QTest::newRow("Tamil keeps its pulli apart") << QStringLiteral("÷ 0B95 × 0BCD ÷ 0BB7 ÷");
        QTest::newRow("a Devanagari letter before flags") << QStringLiteral("÷ 0915 ÷ 1F1E9 × 1F1EA ÷ 1F1EB × 1F1F7 ÷");
        QTest::newRow("Thai") << QStringLiteral("÷ 0E01 × 0E33 ÷ 0E40 ÷ 0E01 × 0E34 × 0E48 ÷ 0020 ÷ 1F468 × 200D × 1F469 ÷");
        QTest::newRow("a Thai letter before a skin tone")
            << QStringLiteral("÷ 0E2A ÷ 1F44D × 1F3FB ÷ 0E27 × 0E31 ÷ 0E2A ÷ 0E14 × 0E35 ÷");
        QTest::newRow("Hangul syllables and letters")
            << QStringLiteral("÷ 1100 × 1161 × 11A8 ÷ AC00 × 11A8 ÷ AC01 ÷ 1100 × AC00 × 11A8 × 11A8 ÷ 0061 ÷");
        QTest::newRow("line ends") << QStringLiteral("÷ 0061 ÷ 000D × 000A ÷ 000A ÷ 000D ÷ 0062 ÷ 000D ÷ 0301 ÷");
        QTest::newRow("combining marks") << QStringLiteral("÷ 0065 × 0301 × 0323 ÷ 0041 × 030A ÷ 05D0 × 05B8 ÷");
        QTest::newRow("Arabic number sign") << QStringLiteral("÷ 0600 × 0661 ÷ 0662 ÷");
        QTest::newRow("couple with tones") << QStringLiteral("÷ 1F469 × 1F3FB × 200D × 2764 × FE0F × 200D × 1F468 × 1F3FD ÷ 0061 ÷");
        QTest::newRow("flag of a country's part")
            << QStringLiteral("÷ 1F3F4 × E0067 × E0062 × E0073 × E0063 × E0074 × E007F ÷ 0061 ÷");
        QTest::newRow("flags") << QStringLiteral("÷ 1F1E6 × 1F1E7 ÷ 1F1E8 ÷ 0062 ÷");
        QTest::newRow("joiner after a flag") << QStringLiteral("÷ 0061 ÷ 1F1E6 × 1F1E7 × 200D ÷ 1F1E8 ÷ 0062 ÷");
        QTest::newRow("joined emoji in the basic plane") << QStringLiteral("÷ 2701 × 200D × 2701 ÷");
        QTest::newRow("flags after an emoji") << QStringLiteral("÷ 1F600 ÷ 1F1E9 × 1F1EA ÷ 1F1EB × 1F1F7 ÷");
        QTest::newRow("flags after an emoji, odd") << QStringLiteral("÷ 1F600 ÷ 1F1E9 × 1F1EA ÷ 1F1EB × 1F1F7 ÷ 1F1FA ÷ 0061 ÷");
        QTest::newRow("flags after a heart and selector") << QStringLiteral("÷ 2764 × FE0F ÷ 1F1E9 × 1F1EA ÷ 1F1EB ÷");
        QTest::newRow("flags after a skin tone") << QStringLiteral("÷ 1F44D × 1F3FB ÷ 1F1E9 × 1F1EA ÷ 1F1EB ÷");
        QTest::newRow("flags after a family")
            << QStringLiteral("÷ 1F468 × 200D × 1F469 ÷ 1F1FA × 1F1F8 ÷ 1F1E9 × 1F1EA ÷");
        QTest::newRow("emoji between flags") << QStringLiteral("÷ 1F1E9 × 1F1EA ÷ 1F600 ÷ 1F1EB × 1F1F7 ÷ 1F1E9 ÷");
        QTest::newRow("flags after a copyright sign") << QStringLiteral("÷ 00A9 ÷ 1F1E9 × 1F1EA ÷ 1F1EB × 1F1F7 ÷");
    }
    void standardCases() { checkLine(); }

    // A lone surrogate half (a text cut in the wrong place somewhere else) is a letter of its
    // own: a mark after it stays with it, and the pair after that stays whole.
    void loneSurrogateHalves()
    {
        const QString text = QString(QChar(0xD83D)) + u'a' + QChar(0xDE00) + QChar(0x0301) + QStringLiteral("\U0001F600")
            + QChar(0xD83D);
        const std::vector<qsizetype> found = finderBoundaries(text);
        QCOMPARE(found, (std::vector<qsizetype>{0, 1, 2, 4, 6, 7}));
        const std::vector<bool> reference = test::characterBoundaries(text);
        for (qsizetype at = 0; at <= text.size(); ++at)
            QCOMPARE(bool(reference[size_t(at)]), std::find(found.cbegin(), found.cend(), at) != found.cend());
    }

    // Random texts of letters of every class the rules speak of (Indic consonants, viramas,
    // spacing marks, Thai, Hangul, emoji, tones, joiners, flags, controls, prepended signs):
    // every boundary is where the rules put it.
    void randomTextsFollowTheRules()
    {
        QRandomGenerator random(68);
        for (int round = 0; round < 60000; ++round) {
            const QList<char32_t> codes = randomCodes(random, 1 + random.bounded(24));
            const std::vector<qsizetype> expected = unicodeBoundaryUnits(codes);
            const std::vector<qsizetype> found = finderBoundaries(textOf(codes));
            if (found != expected)
                QFAIL(qPrintable(QStringLiteral("found %1\nexpected %2").arg(described(codes, found), described(codes, expected))));
        }
    }

    // A caret's steps and the places other rules find moved onto the characters: from every
    // place of random texts (inside surrogate pairs, joined emoji, flag rows, Indic syllables
    // too), the next and the previous place between characters, and the start and the end of the
    // character a place is in, are where the rules put them, beside lone surrogate halves and at
    // the text's ends too.
    void stepsLandBetweenCharacters()
    {
        QRandomGenerator random(75);
        for (int round = 0; round < 4000; ++round) {
            const QList<char32_t> codes = round % 2 ? randomEmojiCodes(random, 1 + random.bounded(12))
                                                    : randomCodes(random, 1 + random.bounded(24));
            QString text = textOf(codes);
            if (round % 7 == 0)
                text.insert(random.bounded(text.size() + 1), QChar(char16_t(0xD800 + random.bounded(0x800))));
            const std::vector<bool> reference = test::characterBoundaries(text);
            for (qsizetype at = 0; at <= text.size(); ++at) {
                qsizetype next = std::min(at + 1, text.size());
                while (!reference[size_t(next)])
                    ++next;
                qsizetype previous = std::max<qsizetype>(at - 1, 0);
                while (!reference[size_t(previous)])
                    --previous;
                const qsizetype start = reference[size_t(at)] ? at : previous;
                const qsizetype end = reference[size_t(at)] ? at : next;
                const auto found = [&](qsizetype f(QStringView, qsizetype)) { return f(text, at); };
                const QString where = QStringLiteral("at %1 of %2").arg(at).arg(described(test::codePoints(text), {}));
                QVERIFY2(found(text::nextCharacterBoundary) == next, qPrintable(where));
                QVERIFY2(found(text::previousCharacterBoundary) == previous, qPrintable(where));
                QVERIFY2(found(text::characterStartAt) == start, qPrintable(where));
                QVERIFY2(found(text::characterEndAt) == end, qPrintable(where));
            }
        }
    }

    // The leading characters of a text, and whether it holds more than some: as a walk over the
    // whole text by the standard's rules answers, at every count, on texts long in few characters
    // (families, skin tones, flags, letters under many marks), whose parts read first end anywhere
    // in them.
    void prefixesAgreeWithTheWholeText()
    {
        QRandomGenerator random(5);
        int compared = 0;
        for (int round = 0; round < 500; ++round) {
            QList<char32_t> codes = round % 2 ? randomEmojiCodes(random, 10 + random.bounded(60))
                                              : randomCodes(random, 20 + random.bounded(120));
            // Now and then a character as long as the longest kept, or longer.
            for (int i = random.bounded(3); i > 0; --i) {
                const QList<char32_t> longOne = randomLongCharacter(random);
                const qsizetype at = random.bounded(int(codes.size()) + 1);
                codes = codes.first(at) + longOne + codes.sliced(at);
            }
            const QString text = textOf(codes);
            const std::vector<qsizetype> boundaries = unicodeBoundaryUnits(codes);
            const qsizetype characters = qsizetype(boundaries.size()) - 1;
            for (qsizetype count = 0; count <= characters + 1; ++count) {
                const QString prefix = unicodePrefix(text, boundaries, count);
                const bool samePrefix = text::graphemePrefix(text, count) == prefix
                    && text::shortened(text, count) == (prefix.size() < text.size() ? prefix + u'…' : text);
                const bool sameExcess = text::longerThan(text, count) == (prefix.size() < text.size());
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

    // One character of any length shows as its first units: a message of one letter under a
    // megabyte of marks, or of an emoji joined to itself over and over, costs what a short one
    // does. The cut never falls between the halves of a pair; characters up to the longest kept
    // stay whole.
    void longCharactersAreCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<qsizetype>("kept");
        const qsizetype longest = text::longestCharacter;
        const QString letterUnderMarks = u'a' + QString(1 << 20, QChar(0x0301));
        QTest::newRow("one letter under a megabyte of marks") << letterUnderMarks << qsizetype(300) << longest;
        QString joined = QStringLiteral("\U0001F468");
        while (joined.size() < 100000)
            joined += QStringLiteral("\u200D\U0001F469");
        QTest::newRow("an emoji joined over and over") << joined << qsizetype(300) << longest;
        // A mark outside the basic plane at units 31 and 32: a cut after 32 units would split it.
        QTest::newRow("the cut moves back out of a pair")
            << u'a' + QString(longest - 2, QChar(0x0301)) + QStringLiteral("\U0001D167") + QString(100, QChar(0x0301))
            << qsizetype(300) << longest - 1;
        QTest::newRow("after two short characters")
            << QStringLiteral("b\U0001F44D\U0001F3FD") + letterUnderMarks << qsizetype(3) << 5 + longest;
        QTest::newRow("the longest kept stays whole") << u'a' + QString(longest - 1, QChar(0x0301)) + u'z' << qsizetype(1)
                                                      << longest;
        QTest::newRow("one unit more is cut") << u'a' + QString(longest, QChar(0x0301)) + u'z' << qsizetype(2) << longest;
        const QString couple = QStringLiteral("\U0001F469\U0001F3FB\u200D\u2764\uFE0F\u200D\U0001F468\U0001F3FD");
        QTest::newRow("couples with skin tones stay whole") << couple.repeated(40) << qsizetype(40) << couple.size() * 40;
        QTest::newRow("a row of flags") << QStringLiteral("\U0001F1E9\U0001F1EA").repeated(2500) << qsizetype(300)
                                        << qsizetype(1200);
    }
    void longCharactersAreCut()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, count);
        QFETCH(qsizetype, kept);
        const QString prefix = text::graphemePrefix(text, count);
        QCOMPARE(prefix.size(), kept);
        QVERIFY(text.startsWith(prefix));
        QCOMPARE(text::longerThan(text, count), kept < text.size());
        QCOMPARE(text::shortened(text, count), kept < text.size() ? prefix + u'…' : text);
    }

    // What a cut reads ends where `count` characters of the longest length kept would: a text
    // of one character of a megabyte, whose units after that lie on memory no one may read, is
    // cut without reading them.
    void cutsReadOnlyWhatTheyShow_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("unit");
        QTest::newRow("a letter under marks") << QStringLiteral("a") << QStringLiteral("\u0301");
        QTest::newRow("an emoji joined over and over") << QStringLiteral("\U0001F468")
                                                       << QStringLiteral("\u200D\U0001F469");
        QTest::newRow("flags") << QString() << QStringLiteral("\U0001F1E9\U0001F1EA");
    }
    void cutsReadOnlyWhatTheyShow()
    {
        QFETCH(QString, start);
        QFETCH(QString, unit);
        constexpr qsizetype count = 20;
        QString readable = start;
        while (readable.size() < (count + 1) * text::longestCharacter + 8)
            readable += unit;
        const test::TextWithUnreadableMiddle text(readable, 1 << 20, unit);
        QVERIFY(text.isValid());
        const QString prefix = text::graphemePrefix(text.text(), count);
        QVERIFY(!prefix.isEmpty());
        QVERIFY(readable.startsWith(prefix));
        QVERIFY(text::longerThan(text.text(), count));
        QCOMPARE(text::shortened(text.text(), count), prefix + u'…');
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
            codes.removeIf([](char32_t code) {
                const CharacterClass kind = test::classOf(code);
                return kind == CharacterClass::control || kind == CharacterClass::cr || kind == CharacterClass::lf
                    || QChar::isSpace(code);
            });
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
