// The tests lay out text with the project's own font set, so that a test reads the same on every
// machine: fontconfig offers those fonts and no others, and they draw every script the tests' texts
// hold with a glyph of their own.
#include "platform/ui/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

using namespace brevanto;

namespace {

bool pinned()
{
    return qEnvironmentVariable("BREVANTO_TEST_FONTS") == QLatin1String("pinned");
}

struct Shaped {
    QStringList families;
    int glyphs = 0;
    int missing = 0;
};

Shaped shape(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    Shaped out;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        if (!out.families.contains(run.rawFont().familyName()))
            out.families.append(run.rawFont().familyName());
        out.glyphs += int(run.glyphIndexes().size());
        out.missing += int(std::count(run.glyphIndexes().cbegin(), run.glyphIndexes().cend(), 0u));
    }
    return out;
}

} // namespace

class FontSetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        if (!pinned())
            QSKIP("this run uses the machine's own fonts (BREVANTO_TEST_FONTS=system)");
    }

    // No font of the machine leaks in, and none of the set is missing.
    void offersThePinnedFamiliesAlone()
    {
        // Qt names the generic families as fonts of their own.
        QStringList expected = QStringLiteral(BREVANTO_TEST_FONT_FAMILIES).split(u',')
            + QStringList{QStringLiteral("Sans Serif"), QStringLiteral("Serif"), QStringLiteral("Monospace")};
        QStringList offered = QFontDatabase::families();
        expected.sort();
        offered.sort();
        QCOMPARE(offered.join(u','), expected.join(u','));
    }

    // Every script the tests' texts use is drawn by the font meant for it, with real glyphs: as
    // many as it has characters, fewer where letters are drawn joined (ligatures, lam and alef,
    // emoji sequences).
    void everyScriptHasItsFont_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("glyphs");
        const QString sans = QStringLiteral("DejaVu Sans");
        const QString cjk = QStringLiteral("Droid Sans Fallback");
        const QString emoji = QStringLiteral("Noto Color Emoji");
        QTest::newRow("Latin with accents") << QStringLiteral("caf\u00e9 na\u0131\u0308ve") << sans << 11;
        QTest::newRow("ligatures") << QStringLiteral("office fluffy") << sans << 9;
        QTest::newRow("Greek and Cyrillic") << QStringLiteral("\u03b1\u03b2\u03b3 \u0436\u0437\u0438") << sans << 7;
        QTest::newRow("Hebrew") << QStringLiteral("\u05e9\u05dc\u05d5\u05dd") << sans << 4;
        QTest::newRow("Arabic, lam and alef joined") << QStringLiteral("\u0633\u0644\u0627\u0645") << sans << 3;
        QTest::newRow("CJK and kana") << QStringLiteral("\u6f22\u5b57\u30c6\u30b9\u30c8\u300c\u4e2d\u6587\u300d") << cjk << 9;
        QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x9A\x80") << emoji << 1;
        QTest::newRow("emoji with a skin tone") << QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD") << emoji << 1;
        QTest::newRow("emoji joined sequence")
            << QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7") << emoji << 1;
    }
    void everyScriptHasItsFont()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, glyphs);
        const Shaped shaped = shape(text, Fonts::system(15));
        QCOMPARE(shaped.missing, 0);
        QCOMPARE(shaped.families, QStringList{family});
        QCOMPARE(shaped.glyphs, glyphs);
    }

    // Code, bold text and the few serif lines find their faces in the set too.
    void theKitsFacesComeFromTheSet()
    {
        QCOMPARE(QFontInfo(Fonts::system(15)).family(), QStringLiteral("DejaVu Sans"));
        const QFontInfo code(Fonts::monospaced(14));
        QCOMPARE(code.family(), QStringLiteral("DejaVu Sans Mono"));
        QVERIFY(code.fixedPitch());
        QCOMPARE(QFontInfo(Fonts::monospaced(14, QFont::Bold)).bold(), true);
        QCOMPARE(QFontInfo(Fonts::system(15, QFont::Bold)).styleName(), QStringLiteral("Bold"));
        const QFontInfo serif(Fonts::serifItalic(15));
        QCOMPARE(serif.family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(serif.styleName(), QStringLiteral("Italic"));
    }
};

QTEST_MAIN(FontSetTest)
#include "tst_font_set.moc"
