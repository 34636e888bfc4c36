#include "platform/ShapedRuns.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/StyleSheet.h"
#include "platform/ui/UncutTextDocument.h"
#include "platform/ui/UncutTextLayout.h"

#include "Graphemes.h"
#include "LongTexts.h"
#include "ShapedRuns.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>
#include "PatientWaits.h"

using namespace brevanto;
using namespace brevanto::test;

namespace {

// Lines of `width` one below the other.
template<class Layout>
void layOut(Layout &layout, qreal width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

// The runs a layout draws.
QStringList runsOf(const QTextLayout &layout)
{
    ShapedRunRecorder recorder(QSize(1000, 1000));
    QPainter painter(&recorder);
    layout.draw(&painter, QPointF(0, 0));
    painter.end();
    return recorder.runs();
}

QImage drawn(const QTextLayout &layout, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    layout.draw(&painter, QPointF(0, 0));
    return image;
}

QImage drawn(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    widget.render(&image);
    return image;
}

// Paragraphs of a character outside the basic plane at every unit near Qt's cut, in plain words
// and in letters under stacked accents.
void nearTheCut()
{
    QTest::addColumn<QString>("text");
    // Whether Qt's own layout of the text cuts a character: where unit 4096 lies inside one.
    QTest::addColumn<bool>("qtCuts");
    for (const Filler filler : {Filler::words, Filler::stackedAccents}) {
        for (qsizetype at = 4088; at <= 4100; ++at) {
            const QString text = fillerWithCharacterAt(filler, at);
            QTest::addRow("%s, at %lld", filler == Filler::words ? "words" : "stacked accents", qint64(at))
                << text << (text.at(4096).isLowSurrogate() || text.at(4096).category() == QChar::Mark_NonSpacing);
        }
    }
}

} // namespace

class UncutTextTest : public QObject {
    Q_OBJECT

private slots:
    // Every stretch between run starts, tabs and line separators is short enough for Qt to shape
    // whole, and every run begins between characters as a reader sees them: after a space where
    // there is one, never between letters that join where a place without that is near.
    void runStartsKeepRunsShortAndWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("afterSpaces");
        QTest::addRow("short") << QStringLiteral("a few words") << true;
        QTest::addRow("words") << fillerText(Filler::words, 50000) << true;
        QTest::addRow("stacked accents") << fillerText(Filler::stackedAccents, 50000) << true;
        QTest::addRow("one word") << QStringLiteral("abcdefghij").repeated(3000) << false;
        QTest::addRow("digits") << QStringLiteral("0123456789").repeated(3000) << false;
        QTest::addRow("emoji") << QString::fromUcs4(U"\U0001F44D\U0001F3FD\U0001F600").repeated(3000) << false;
        QTest::addRow("flags") << QString::fromUcs4(U"\U0001F1E9\U0001F1EA").repeated(5000) << false;
        // A row of flags across the place where a run must begin, no space near: a flag's two
        // letters pair from the row's first, at every place of the cut within a flag and either
        // half of a letter.
        for (qsizetype at = 1990; at < 1998; ++at)
            QTest::addRow("flags after words from %lld", qint64(at)) << flagsAfterWords(at, 600) << false;
        // The same row directly after an emoji, with and without a skin tone or a joiner.
        for (const QString &emoji : {QStringLiteral("\U0001F600"), QStringLiteral("\u2764"),
                                     QStringLiteral("\U0001F44D\U0001F3FD"), QStringLiteral("\U0001F468\u200D\U0001F469")}) {
            for (qsizetype at = 1990; at < 1994; ++at)
                QTest::addRow("flags after U+%X from %lld", emoji.toUcs4().first(), qint64(at))
                    << flagsAfterWords(at, 600, 9000, emoji) << false;
        }
        QTest::addRow("joined arabic") << QString::fromUtf8("\u0645\u0631\u062D\u0628\u0627\u0628\u0643").repeated(2000)
                                       << false;
        QTest::addRow("arabic words") << QString::fromUtf8("\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645 ").repeated(2000)
                                      << true;
        QTest::addRow("tabs between") << (QString(3000, u'x') + u'\t').repeated(10) << true;
        QTest::addRow("one letter under 5000 accents") << u'a' + QString(5000, QChar(0x0301)) << false;
    }
    void runStartsKeepRunsShortAndWhole()
    {
        QFETCH(QString, text);
        QFETCH(bool, afterSpaces);
        const QList<qsizetype> starts = shapedRunStarts(text);
        const std::vector<bool> boundaries = characterBoundaries(text);
        const bool oneCharacter = text.size() > 1 && std::find(boundaries.cbegin() + 1, boundaries.cend(), true) == boundaries.cend() - 1;
        qsizetype runStart = 0;
        qsizetype next = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (next < starts.size() && starts.at(next) == i) {
                QVERIFY(i > runStart);
                QVERIFY2(!text.at(i).isLowSurrogate(), qPrintable(QString::number(i)));
                if (!oneCharacter)
                    QVERIFY2(boundaries.at(size_t(i)), qPrintable(QString::number(i)));
                if (afterSpaces)
                    QCOMPARE(text.at(i - 1), u' ');
                if (!text.contains(u' ') && !oneCharacter && !text.startsWith(QChar(0x0645)))
                    QVERIFY(!joinsAcross(text, i));
                runStart = i;
                ++next;
            }
            if (i == text.size())
                break;
            if (text.at(i) == u'\t' || text.at(i) == QChar::LineSeparator)
                runStart = i + 1;
            QVERIFY2(i - runStart < longestShapedRun, qPrintable(QString::number(i)));
        }
        QCOMPARE(next, starts.size());
    }

    // Qt cuts its own layout of these texts (the fixture shows the fault); the layout that keeps
    // runs whole draws every character whole.
    void layoutShapesEveryCharacterWhole_data() { nearTheCut(); }
    void layoutShapesEveryCharacterWhole()
    {
        QFETCH(QString, text);
        QFETCH(bool, qtCuts);
        for (const qreal width : {500.0, 1e6}) {
            UncutTextLayout layout(text, Fonts::system(15));
            layOut(layout, width);
            const QStringList runs = runsOf(layout);
            QVERIFY2(firstCutRun(runs).isEmpty(), qPrintable(firstCutRun(runs)));
            if (width > 1e5)
                continue;
            // The line holding the character looks as its text laid out alone, which Qt cannot cut.
            const QTextLine line = layout.layout().lineForTextPosition(int(text.indexOf(QChar(0xD83D))));
            QTextLayout alone(text.mid(line.textStart(), line.textLength()), Fonts::system(15));
            layOut(alone, width);
            QCOMPARE(alone.lineCount(), 1);
            const QRect band(0, qFloor(line.y()), int(width), qCeil(line.height()));
            QImage expected(band.size(), QImage::Format_ARGB32);
            expected.fill(Qt::black);
            {
                QPainter painter(&expected);
                painter.setPen(Qt::white);
                alone.draw(&painter, QPointF(0, line.y() - band.top()));
            }
            QImage shown(band.size(), QImage::Format_ARGB32);
            shown.fill(Qt::black);
            {
                QPainter painter(&shown);
                painter.setPen(Qt::white);
                line.draw(&painter, QPointF(0, -band.top()));
            }
            QVERIFY(shown == expected);
        }
        QTextLayout qtLayout(text, Fonts::system(15));
        layOut(qtLayout, 1e6);
        QCOMPARE(!firstCutRun(runsOf(qtLayout)).isEmpty(), qtCuts);
    }

    // The runs change nothing that is drawn: a long paragraph of words in two directions with
    // styled spans, in which Qt's own cut falls where it cannot be seen, draws as Qt's layout does.
    void runsDrawAsOneLayout()
    {
        QString text;
        for (int i = 0; text.size() < 12000; ++i) {
            text += i % 3 == 2 ? QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ")
                               : QStringLiteral("plain words of a reply %1 ").arg(i);
        }
        QTextCharFormat bold;
        bold.setFont(Fonts::system(15, QFont::Bold), QTextCharFormat::FontPropertiesAll);
        const QList<QTextLayout::FormatRange> formats{{10, 40, bold}, {3990, 30, bold}, {8100, 700, bold}};
        QTextLayout qtLayout(text, Fonts::system(15));
        qtLayout.setFormats(formats);
        layOut(qtLayout, 600);
        UncutTextLayout layout(text, Fonts::system(15));
        layout.setFormats(formats);
        layOut(layout, 600);
        QVERIFY(!shapedRunStarts(text).isEmpty());
        // It answers with its text, as a layout does, also where it is taken for one.
        QCOMPARE(layout.text(), text);
        QCOMPARE(static_cast<const QTextLayout &>(layout).text(), text);
        QCOMPARE(layout.lineCount(), qtLayout.lineCount());
        const QSize size(600, qCeil(qtLayout.boundingRect().height()));
        QVERIFY(drawn(layout, size) == drawn(qtLayout, size));
        // Given a short text again, it is a layout of that text.
        layout.setText(QStringLiteral("short"));
        layOut(layout, 600);
        QCOMPARE(layout.lineCount(), 1);
        QCOMPARE(layout.lineAt(0).textLength(), 5);
    }

    // A plain label draws its text through the application's style: every character whole, and
    // otherwise as Qt draws it, whatever the alignment and wrapping.
    void labelsDrawEveryCharacterWhole_data() { nearTheCut(); }
    void labelsDrawEveryCharacterWhole()
    {
        QFETCH(QString, text);
        QLabel label(text);
        label.setWordWrap(true);
        label.setTextFormat(Qt::PlainText);
        label.resize(600, label.heightForWidth(600));
        const QStringList runs = shapedRunsOf(label);
        QVERIFY2(firstCutRun(runs).isEmpty(), qPrintable(firstCutRun(runs)));
    }
    void labelsDrawAsQtDraws_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("wrap");
        QTest::addRow("top left, wrapped") << int(Qt::AlignLeft | Qt::AlignTop) << true;
        QTest::addRow("centred, wrapped") << int(Qt::AlignCenter) << true;
        QTest::addRow("bottom right, wrapped") << int(Qt::AlignRight | Qt::AlignBottom) << true;
        QTest::addRow("left, one line") << int(Qt::AlignLeft | Qt::AlignVCenter) << false;
        QTest::addRow("right, one line") << int(Qt::AlignRight | Qt::AlignVCenter) << false;
    }
    void labelsDrawAsQtDraws()
    {
        QFETCH(int, alignment);
        QFETCH(bool, wrap);
        // Words whose cut Qt's own drawing hides, on lines of their own too.
        const QString text = fillerText(Filler::words, 9000) + QStringLiteral("\nlast line\n") + fillerText(Filler::words, 500);
        QLabel ours(text);
        QLabel qts(text);
        for (QLabel *label : {&ours, &qts}) {
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(wrap);
            label->setAlignment(Qt::Alignment(alignment));
            label->resize(700, wrap ? label->heightForWidth(700) + 40 : 200);
        }
        qts.setStyle(m_fusion.get());
        QCOMPARE(drawn(ours), drawn(qts));
    }

    // A label's one line, drawn from a layout kept between paints, draws as Qt draws it: in every
    // alignment and direction, after its text, font or enabled state change, and beside another
    // label of the same text in another font.
    void oneLineLabelsDrawAsQtDraws_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");
        const QString emoji = QString::fromUtf8("👩🏽‍❤️‍👨🏿 Standup 🚀");
        const QString hebrew = QString::fromUtf8("סיכום רבעוני (טיוטה) 2026");
        const QString mixed = QString::fromUtf8("Report «תקציב» نهائي 3.1");
        const QString spaced = QStringLiteral("  tabs\tand trailing spaces  ");
        for (const auto &[name, text] : {std::pair{"latin", QStringLiteral("Quarterly report")}, std::pair{"emoji", emoji},
                                         std::pair{"hebrew", hebrew}, std::pair{"mixed", mixed}, std::pair{"spaces", spaced}}) {
            QTest::addRow("%s, left", name) << text << int(Qt::AlignLeft | Qt::AlignVCenter);
            QTest::addRow("%s, right", name) << text << int(Qt::AlignRight | Qt::AlignVCenter);
            QTest::addRow("%s, centred", name) << text << int(Qt::AlignCenter);
            QTest::addRow("%s, bottom", name) << text << int(Qt::AlignLeft | Qt::AlignBottom);
        }
    }
    void oneLineLabelsDrawAsQtDraws()
    {
        QFETCH(QString, text);
        QFETCH(int, alignment);
        QLabel ours(text);
        QLabel qts(text);
        // Another label of the text in another font, drawn first: its layout is not the others'.
        QLabel other(text);
        other.setFont(Fonts::system(21, QFont::Bold));
        for (QLabel *label : {&other, &ours, &qts}) {
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::Alignment(alignment));
            label->resize(420, 44);
        }
        qts.setStyle(m_fusion.get());
        drawn(other);
        const auto same = [&](const char *when) {
            // Twice: laid out, then from the layout kept.
            for (int paint = 0; paint < 2; ++paint) {
                const QImage expected = drawn(qts);
                QVERIFY2(drawn(ours) == expected, when);
            }
        };
        same("as made");
        for (QLabel *label : {&ours, &qts})
            label->setFont(Fonts::system(17, QFont::Medium));
        same("in another font");
        for (QLabel *label : {&ours, &qts})
            label->setText(text + QStringLiteral(" 2"));
        same("with another text");
        for (QLabel *label : {&ours, &qts})
            label->setEnabled(false);
        same("disabled");
        QLabel otherQts(text);
        otherQts.setFont(other.font());
        otherQts.setTextFormat(Qt::PlainText);
        otherQts.setAlignment(Qt::Alignment(alignment));
        otherQts.resize(other.size());
        otherQts.setStyle(m_fusion.get());
        QVERIFY2(drawn(other) == drawn(otherQts), "the other font");
    }

    // One line drawn straight on a device, as a row draws its name, is drawn as Qt draws it: in
    // rooms of every fraction of a pixel, in each alignment, on devices of other resolutions (its
    // kept layout is the device's own), whatever the painter's direction.
    void oneLineDrawsAsQtDrawsInAnyRoom()
    {
        const QString text = QString::fromUtf8("Sandbox 🌍 סביבה");
        const QList<int> alignments{int(Qt::AlignLeft | Qt::AlignVCenter), int(Qt::AlignRight | Qt::AlignVCenter),
                                    int(Qt::AlignCenter), int(Qt::AlignHCenter | Qt::AlignBottom)};
        for (const int dotsPerMeter : {3780, 7559, 5669, 3780}) {
            for (const int alignment : alignments) {
                for (const int direction : {0, int(Qt::TextForceLeftToRight), int(Qt::TextForceRightToLeft)}) {
                    for (const qreal step : {0.0, 0.25, 0.5, 0.75, 1.0, 1.5}) {
                        QImage ours(360, 70, QImage::Format_ARGB32);
                        ours.setDotsPerMeterX(dotsPerMeter);
                        ours.setDotsPerMeterY(dotsPerMeter);
                        ours.fill(Qt::black);
                        QImage qts = ours;
                        const QRectF room(4 + step, 4 + step, 340 + step, 50 + step);
                        const int flags = alignment | direction;
                        for (QImage *image : {&ours, &qts}) {
                            QPainter painter(image);
                            painter.setFont(Fonts::system(13));
                            painter.setPen(Qt::white);
                            if (image == &ours)
                                drawUncutText(painter, room, flags, text);
                            else
                                painter.drawText(room, flags, text);
                        }
                        QVERIFY2(ours == qts, qPrintable(QStringLiteral("%1 dots a meter, flags %2, room %3,%4 %5x%6")
                                                             .arg(dotsPerMeter).arg(flags, 0, 16)
                                                             .arg(room.x()).arg(room.y()).arg(room.width()).arg(room.height())));
                    }
                }
            }
        }
    }

    // An editor keeps every character whole as a person pastes and types into a long paragraph,
    // undoes and redoes: its text and its signals are those of the edits alone.
    void editorsKeepEveryCharacterWhole_data() { nearTheCut(); }
    void editorsKeepEveryCharacterWhole()
    {
        QFETCH(QString, text);
        QPlainTextEdit editor;
        UncutTextDocument::keep(&editor);
        editor.resize(600, 400);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QSignalSpy changes(&editor, &QPlainTextEdit::textChanged);
        QApplication::clipboard()->setText(text);
        QTest::keyClick(&editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor.toPlainText(), text);
        QCOMPARE(changes.size(), 1);
        const auto wholeEverywhere = [&] {
            // The view shows part of the paragraph: look at all of it (the plain text layout
            // counts its height in lines).
            const int lines = qCeil(editor.document()->size().height());
            editor.resize(600, lines * editor.fontMetrics().lineSpacing() + 40);
            const QStringList runs = shapedRunsOf(*editor.viewport());
            editor.resize(600, 400);
            return firstCutRun(runs);
        };
        QVERIFY2(wholeEverywhere().isEmpty(), qPrintable(wholeEverywhere()));
        // A few letters typed early in the paragraph move every run start after them. The caret
        // goes between two characters, the only places an editor keeps it.
        const std::vector<bool> between = test::characterBoundaries(text);
        int early = 7;
        while (!between[size_t(early)])
            ++early;
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(early);
        editor.setTextCursor(cursor);
        QTest::keyClicks(&editor, QStringLiteral("xyz"));
        QVERIFY2(wholeEverywhere().isEmpty(), qPrintable(wholeEverywhere()));
        QCOMPARE(changes.size(), 4);
        const QString typed = editor.toPlainText();
        QCOMPARE(typed, QString(text).insert(early, QStringLiteral("xyz")));
        // Undone step by step to the pasted text, and redone: each text exactly, and whole.
        QStringList undone;
        while (editor.toPlainText() != text && undone.size() < 3) {
            editor.undo();
            undone.append(editor.toPlainText());
            QVERIFY2(wholeEverywhere().isEmpty(), qPrintable(wholeEverywhere()));
        }
        QCOMPARE(editor.toPlainText(), text);
        QVERIFY(editor.document()->isRedoAvailable());
        while (editor.document()->isRedoAvailable())
            editor.redo();
        QCOMPARE(editor.toPlainText(), typed);
        QVERIFY2(wholeEverywhere().isEmpty(), qPrintable(wholeEverywhere()));
        while (editor.document()->isUndoAvailable())
            editor.undo();
        QVERIFY(editor.toPlainText().isEmpty());
    }

    // A label a person can select shows its text from a document of its own, made when the text
    // comes; set again, the new text is whole too.
    void selectableLabelsKeepEveryCharacterWhole_data() { nearTheCut(); }
    void selectableLabelsKeepEveryCharacterWhole()
    {
        QFETCH(QString, text);
        // Watched before it has a text, and watched once it already shows one from a document
        // of its own (the label's other children must not pass for the watch).
        for (const bool watchedFirst : {true, false}) {
            QLabel label;
            label.setTextFormat(Qt::PlainText);
            label.setWordWrap(true);
            if (!watchedFirst)
                label.setText(QStringLiteral("short"));
            label.setTextInteractionFlags(Qt::TextSelectableByMouse);
            UncutTextDocument::keep(&label);
            for (const QString &shown : {text, QStringLiteral("first ") + text}) {
                label.setText(shown);
                label.resize(600, label.heightForWidth(600));
                label.show();
                QVERIFY(QTest::qWaitForWindowExposed(&label));
                const QStringList runs = shapedRunsOf(label);
                QVERIFY2(firstCutRun(runs).isEmpty(),
                         qPrintable(QStringLiteral("watched %1: ").arg(watchedFirst ? "first" : "later") + firstCutRun(runs)));
            }
        }
    }

    // A one-line field keeps a pasted line whole, wherever Qt would cut it; a click in it puts the
    // cursor where the field draws the place clicked, and the text scrolls to show the cursor.
    void fieldsKeepEveryCharacterWhole_data() { nearTheCut(); }
    void fieldsKeepEveryCharacterWhole()
    {
        QFETCH(QString, text);
        QLineEdit field;
        field.resize(400, field.sizeHint().height());
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        field.setFocus();
        QApplication::clipboard()->setText(text);
        QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field.text(), text);
        QVERIFY2(firstCutRun(shapedRunsOf(field)).isEmpty(), qPrintable(firstCutRun(shapedRunsOf(field))));
        // The cursor is drawn where a click put it: the first column that changes when it moves
        // on by a character. (In letters under thirty accents each, Qt places a point as it
        // does.)
        for (const int x : {40, 200, 350}) {
            if (QByteArray(QTest::currentDataTag()).startsWith("stacked"))
                break;
            QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(x, field.height() / 2));
            const QImage before = drawn(field);
            QTest::keyClick(&field, Qt::Key_Right);
            const QImage after = drawn(field);
            int column = -1;
            for (int at = 0; at < before.width() && column < 0; ++at) {
                for (int y = 0; y < before.height(); ++y) {
                    if (before.pixel(at, y) != after.pixel(at, y)) {
                        column = at;
                        break;
                    }
                }
            }
            QVERIFY2(qAbs(column - x) <= 8, qPrintable(QStringLiteral("clicked at %1, the cursor drawn at %2").arg(x).arg(column)));
        }
        // Home and End show either end of the text, whole.
        for (const Qt::Key key : {Qt::Key_Home, Qt::Key_End}) {
            QTest::keyClick(&field, key);
            QCOMPARE(field.cursorPosition(), key == Qt::Key_Home ? 0 : text.size());
            QVERIFY2(firstCutRun(shapedRunsOf(field)).isEmpty(), qPrintable(firstCutRun(shapedRunsOf(field))));
        }
    }

private:
    std::unique_ptr<QStyle> m_fusion{QStyleFactory::create(QStringLiteral("Fusion"))};
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StyleSheet::install(app);
    UncutTextTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_uncut_text.moc"
