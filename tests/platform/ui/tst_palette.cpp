/*
 * Checks the theme's colours without opening a window: a data table feeds hex strings, many of
 * them malformed, to colorFromHex and compares each channel, and a second test pins the values of
 * the AppTheme constants. Malformed text is expected to give a definite colour, usually opaque
 * black, rather than an error.
 */
#include "platform/ui/AppTheme.h"

#include <QtTest>

using namespace brevanto;

class Palette : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void colorFromHexTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");
        QTest::addColumn<int>("alpha");
        QTest::newRow("six digits") << "1A1A1A" << 26 << 26 << 26 << 255;
        QTest::newRow("number sign, lower case") << "#1a1a1a" << 26 << 26 << 26 << 255;
        QTest::newRow("accent") << "0080F7" << 0 << 128 << 247 << 255;
        QTest::newRow("three digits white") << "#FFF" << 255 << 255 << 255 << 255;
        QTest::newRow("three digits repeat each digit") << "F80" << 255 << 136 << 0 << 255;
        QTest::newRow("eight digits read AARRGGBB") << "80FF0000" << 255 << 0 << 0 << 128;
        QTest::newRow("no hex digit at all") << "zzzzzz" << 0 << 0 << 0 << 255;
        QTest::newRow("scan stops at first non-digit") << "12zz56" << 0 << 0 << 18 << 255;
        // The prefix makes the text eight characters long, so it is read with alpha first:
        // 0x001A2B3C has a top byte of 0, giving a fully transparent colour.
        QTest::newRow("0x prefix counts towards eight") << "0x1A2B3C" << 26 << 43 << 60 << 0;
        QTest::newRow("empty") << "" << 0 << 0 << 0 << 255;
        // Length decides before the digits do: read as a number, 0x12345 would give 1, 35, 69
        // instead of black.
        QTest::newRow("five characters") << "12345" << 0 << 0 << 0 << 255;
        QTest::newRow("surrounding junk trimmed") << "  #0080F7;" << 0 << 128 << 247 << 255;
        // Trimming leaves "12 456", still six characters, but the scan ends at the space, so 0x12
        // = 18 lands in the lowest byte, blue.
        QTest::newRow("inner junk kept in the length") << "#12 456" << 0 << 0 << 18 << 255;
        QTest::newRow("non-ASCII letters count as alphanumeric") << "ééé" << 0 << 0 << 0 << 255;
    }
    void colorFromHexTable()
    {
        QFETCH(QString, text);
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        QFETCH(int, alpha);
        const QColor c = colorFromHex(text);
        // An invalid QColor also reads as 0, 0, 0 with alpha 255, so only the spec tells it from
        // the black the malformed rows expect.
        QCOMPARE(c.spec(), QColor::Rgb);
        QCOMPARE(c.red(), red);
        QCOMPARE(c.green(), green);
        QCOMPARE(c.blue(), blue);
        QCOMPARE(c.alpha(), alpha);
    }

    void paletteConstants()
    {
        QCOMPARE(AppTheme::background(), QColor(26, 26, 26));
        QCOMPARE(AppTheme::card(), QColor(36, 36, 36));
        QCOMPARE(AppTheme::elevated(), QColor(42, 42, 42));
        QCOMPARE(AppTheme::divider(), AppTheme::elevated());
        QCOMPARE(AppTheme::accent(), QColor(0, 128, 247));
        QCOMPARE(AppTheme::textPrimary(), QColor(Qt::white));
        QCOMPARE(AppTheme::textSecondary().alpha(), qRound(0.6 * 255));
        QCOMPARE(AppTheme::textTertiary().alpha(), qRound(0.4 * 255));
        // The screens' quieter fills and marks, each a shade of white or black over the background.
        const QList<std::pair<const QColor *, qreal>> shades = {
            {&AppTheme::hoverFill(), 0.06}, {&AppTheme::selectedFill(), 0.2}, {&AppTheme::stripeFill(), 0.05},
            {&AppTheme::hairline(), 0.1},   {&AppTheme::track(), 0.16},       {&AppTheme::timeline(), 0.15},
            {&AppTheme::levelUnlit(), 0.25}, {&AppTheme::meterUnlit(), 0.2},  {&AppTheme::symbolSecondary(), 0.7},
            {&AppTheme::scrim(), 0.5},      {&AppTheme::codeBackground(), 0.3},
        };
        // The tolerance absorbs rounding to 8-bit alpha: 0.05 * 255 = 12.75 becomes 13, which
        // reads back as about 0.051.
        for (const auto &[colour, opacity] : shades)
            QVERIFY2(qAbs(colour->alphaF() - opacity) < 0.01, qPrintable(colour->name(QColor::HexArgb)));
        // rgb() leaves the alpha out, so this compares the scrim's black alone.
        QCOMPARE(AppTheme::scrim().rgb(), qRgb(0, 0, 0));
        QCOMPARE(AppTheme::warning(), QColor(255, 159, 10));
        // Made once: every read hands out the same object.
        QCOMPARE(&AppTheme::accent(), &AppTheme::accent());
    }
};

QTEST_GUILESS_MAIN(Palette)
#include "tst_palette.moc"
