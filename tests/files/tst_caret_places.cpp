#include "Graphemes.h"

#include "files/TextFileView.h"
#include "platform/ShapedRuns.h"
#include "platform/ui/StyleSheet.h"
#include "rendering/LogItemBox.h"
#include "rendering/StepTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

using namespace brevanto;

namespace {

// A text a person selects in, as the test reaches it: the widget that takes the mouse and the
// keys, the text it shows, and where its first two lines stand.
struct Surface {
    std::unique_ptr<QWidget> owner;
    QWidget *widget = nullptr;
    QString text;
    // Left of the first character, and the middles of the first and the second line's height.
    qreal left = 0;
    qreal firstLine = 0;
    qreal secondLine = 0;
    std::function<qsizetype()> selectionStart;
};

// The text the views show: the sample on the first line, and a second line of letters wider than
// the first, for the arrow that moves the caret up onto the sample (and a text long enough for a
// tool's result to open).
constexpr int secondLineLength = 60;
QString viewText(const QString &sample)
{
    return sample + u'\n' + QString(secondLineLength, u'i');
}

// A text file in the preview.
Surface preview(const QString &sample)
{
    Surface out;
    auto *view = new TextFileView(viewText(sample).toUtf8());
    out.owner.reset(view);
    out.widget = view;
    out.text = viewText(sample);
    view->resize(600, 300);
    view->show();
    const QRect column = view->textColumn();
    out.left = column.left() + TextFileView::margin;
    out.firstLine = column.top() + TextFileView::margin + 0.5 * view->rowHeight();
    out.secondLine = out.firstLine + view->rowHeight();
    out.selectionStart = [view] { return view->selectionStart(); };
    return out;
}

// A tool's result opened below its step in the work log.
Surface toolResult(const QString &sample)
{
    Surface out;
    auto *box = new LogItemBox(WorkLogEntry::make(WorkLogType::toolResult, viewText(sample), QDateTime::currentDateTime()), true);
    out.owner.reset(box);
    out.text = viewText(sample);
    box->resize(600, box->heightForWidth(600));
    box->show();
    auto *full = box->findChild<StepTextView *>();
    out.widget = full;
    if (full) {
        out.firstLine = StepTextView::topInset + 0.5 * full->rowHeight();
        out.secondLine = out.firstLine + full->rowHeight();
        out.selectionStart = [full] { return full->selectionStart(); };
    }
    return out;
}

// A one-line field holding a pasted line longer than Qt shapes in one run, which the field draws
// from a layout of its own.
Surface longField(const QString &sample)
{
    Surface out;
    auto *window = new QWidget;
    out.owner.reset(window);
    auto *field = new QLineEdit(window);
    (new QVBoxLayout(window))->addWidget(field);
    window->resize(600, 60);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return out;
    QString text = sample + u' ';
    while (text.size() <= longestShapedRun)
        text += QStringLiteral("lorem ipsum dolor sit amet ");
    out.text = text;
    out.widget = field;
    field->setFocus();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Home);
    field->repaint();
    out.firstLine = field->height() / 2.0;
    // Where the caret at the start stands, as the field tells an input method.
    QInputMethodQueryEvent query(Qt::ImCursorRectangle);
    QApplication::sendEvent(field, &query);
    out.left = query.value(Qt::ImCursorRectangle).toRect().center().x();
    out.selectionStart = [field] { return qsizetype(field->selectionStart()); };
    return out;
}

QString copied(QWidget *widget)
{
    QApplication::clipboard()->setText(QString());
    QTest::keyClick(widget, Qt::Key_C, Qt::ControlModifier);
    return QApplication::clipboard()->text();
}

QPoint point(qreal x, qreal y)
{
    return QPointF(x, y).toPoint();
}

// Where the caret stands on the first line, as a copy tells it: Shift and a click before the
// text's start select from the caret back to the start.
qsizetype caretOnFirstLine(const Surface &surface)
{
    QTest::mouseClick(surface.widget, Qt::LeftButton, Qt::ShiftModifier, point(0, surface.firstLine));
    return copied(surface.widget).size();
}

// Checks the copy of the selection that starts at `start`: it is the text's own from there, and
// both its edges lie between characters.
bool copiedBetweenCharacters(const QString &text, const std::vector<bool> &boundaries, qsizetype start,
                             const QString &copy, const QString &act, QString *failure)
{
    const qsizetype end = start + copy.size();
    if (start < 0 || end > text.size() || QStringView(text).sliced(start, copy.size()) != copy) {
        *failure = QStringLiteral("%1: the copy \"%2\" is not the text's from %3").arg(act, copy).arg(start);
        return false;
    }
    for (const qsizetype at : {start, end}) {
        if (!boundaries[size_t(at)]) {
            *failure = QStringLiteral("%1: an edge at %2 inside a character:%3").arg(act).arg(at).arg(test::unitsAround(text, at));
            return false;
        }
    }
    return true;
}

using Act = std::function<void(Surface &, const QString &sample)>;

// The caret's places after each press of an arrow key, in the order the key reaches them.
std::vector<qsizetype> boundaryList(const QString &sample)
{
    const std::vector<bool> marks = test::characterBoundaries(sample);
    std::vector<qsizetype> out;
    for (qsizetype at = 0; at <= sample.size(); ++at) {
        if (marks[size_t(at)])
            out.push_back(at);
    }
    return out;
}

// The pixels across the sample on its line, and a little past its end.
QList<int> across(const Surface &surface, const QString &sample)
{
    const int right = qCeil(surface.left + QFontMetricsF(surface.widget->font()).horizontalAdvance(sample)) + 12;
    QList<int> out;
    for (int x = 0; x <= right; ++x)
        out.append(x);
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Act)

// Wherever a person puts the caret or the edge of a selection in text the application draws
// itself (the preview's text, a tool's result opened in the work log, a field holding a pasted
// line too long for Qt's own drawing), with the arrows, Shift and the arrows, a click, a drag or
// a double click, it stands between characters as a reader sees them, never inside an Indic
// syllable, an emoji sequence, a flag or a surrogate pair, and a copy takes whole characters.
class CaretPlacesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void caretsStandBetweenCharacters_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<Act>("act");
        QTest::addColumn<QString>("sample");

        const QList<std::pair<const char *, QString>> samples{
            {"Hindi and emoji", QStringLiteral("क 👨‍👩‍👧 भारत 👍🏽")},
            {"Thai and emoji", QStringLiteral("น้ำใจ 👩🏽‍💻 สวัสดี 👍🏿 ครับ")},
            {"flags after a Hindi letter", QStringLiteral("क🇮🇳🇯🇵🇺🇸 नमस्ते")},
            // One character by the rules that no font draws as one picture: two thumbs side by side.
            {"joined emoji drawn apart after a Hindi letter", QStringLiteral("क 👍‍👍 👍🏽‍👍🏿 भा")},
            {"Latin with marks", QStringLiteral("Cafe\u0301 naïve x\u0323\u0302 👍 ok")},
        };

        // Each Right moves on by one character; read where it stands after every press.
        const Act rightArrow = [](Surface &surface, const QString &sample) {
            const std::vector<qsizetype> places = boundaryList(sample);
            for (size_t k = 1; k < places.size(); ++k) {
                QTest::keyClick(surface.widget, Qt::Key_Home, Qt::ControlModifier);
                for (size_t press = 0; press < k; ++press)
                    QTest::keyClick(surface.widget, Qt::Key_Right);
                const qsizetype at = caretOnFirstLine(surface);
                QVERIFY2(at == places[k], qPrintable(QStringLiteral("after %1 presses at %2, not %3:%4").arg(k).arg(at).arg(places[k]).arg(test::unitsAround(sample, at))));
            }
        };
        const Act leftArrow = [](Surface &surface, const QString &sample) {
            const std::vector<qsizetype> places = boundaryList(sample);
            for (size_t k = 1; k < places.size(); ++k) {
                QTest::keyClick(surface.widget, Qt::Key_Home, Qt::ControlModifier);
                QTest::keyClick(surface.widget, Qt::Key_End);
                for (size_t press = 0; press < k; ++press)
                    QTest::keyClick(surface.widget, Qt::Key_Left);
                const qsizetype at = caretOnFirstLine(surface);
                const qsizetype expected = places[places.size() - 1 - k];
                QVERIFY2(at == expected, qPrintable(QStringLiteral("after %1 presses at %2, not %3:%4").arg(k).arg(at).arg(expected).arg(test::unitsAround(sample, at))));
            }
        };
        // Shift and Right select a character more at each press; a copy takes them whole.
        const Act shiftRightCopied = [](Surface &surface, const QString &sample) {
            const std::vector<qsizetype> places = boundaryList(sample);
            QTest::keyClick(surface.widget, Qt::Key_Home, Qt::ControlModifier);
            for (size_t k = 1; k < places.size(); ++k) {
                QTest::keyClick(surface.widget, Qt::Key_Right, Qt::ShiftModifier);
                QCOMPARE(copied(surface.widget), sample.left(places[k]));
            }
        };
        const Act shiftLeftCopied = [](Surface &surface, const QString &sample) {
            const std::vector<qsizetype> places = boundaryList(sample);
            QTest::keyClick(surface.widget, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClick(surface.widget, Qt::Key_End);
            for (size_t k = 1; k < places.size(); ++k) {
                QTest::keyClick(surface.widget, Qt::Key_Left, Qt::ShiftModifier);
                QCOMPARE(copied(surface.widget), sample.mid(places[places.size() - 1 - k]));
            }
        };
        // Up from each place of the line below comes to the place between characters nearest
        // above it.
        const Act upFromTheLineBelow = [](Surface &surface, const QString &) {
            const std::vector<bool> boundaries = test::characterBoundaries(surface.text);
            for (int k = 0; k <= secondLineLength; ++k) {
                QTest::keyClick(surface.widget, Qt::Key_Home, Qt::ControlModifier);
                QTest::keyClick(surface.widget, Qt::Key_Down);
                for (int press = 0; press < k; ++press)
                    QTest::keyClick(surface.widget, Qt::Key_Right);
                QTest::keyClick(surface.widget, Qt::Key_Up);
                const qsizetype at = caretOnFirstLine(surface);
                QVERIFY2(boundaries[size_t(at)], qPrintable(QStringLiteral("up from %1: at %2:%3").arg(k).arg(at).arg(test::unitsAround(surface.text, at))));
            }
        };
        // Home and End on each line that the sample, said over and over, wraps into, and Shift
        // with End and Home: every line begins and ends between characters.
        const Act homeAndEndOnWrappedLines = [](Surface &surface, const QString &) {
            const std::vector<bool> boundaries = test::characterBoundaries(surface.text);
            for (int line = 0; line < 4; ++line) {
                QTest::keyClick(surface.widget, Qt::Key_Home, Qt::ControlModifier);
                for (int press = 0; press < line; ++press)
                    QTest::keyClick(surface.widget, Qt::Key_Down);
                QTest::keyClick(surface.widget, Qt::Key_Home);
                QTest::keyClick(surface.widget, Qt::Key_End, Qt::ShiftModifier);
                QString copy = copied(surface.widget);
                QVERIFY2(!copy.isEmpty(), qPrintable(QStringLiteral("line %1 selected nothing").arg(line)));
                QString failure;
                QVERIFY2(copiedBetweenCharacters(surface.text, boundaries, surface.selectionStart(), copy,
                                                 QStringLiteral("Home, Shift+End on line %1").arg(line), &failure),
                         qPrintable(failure));
                QTest::keyClick(surface.widget, Qt::Key_Home, Qt::ShiftModifier);
                QTest::keyClick(surface.widget, Qt::Key_End);
                QTest::keyClick(surface.widget, Qt::Key_Home, Qt::ShiftModifier);
                copy = copied(surface.widget);
                QVERIFY2(copiedBetweenCharacters(surface.text, boundaries, surface.selectionStart(), copy,
                                                 QStringLiteral("End, Shift+Home on line %1").arg(line), &failure),
                         qPrintable(failure));
            }
        };
        // A click anywhere on the line puts the caret between characters.
        const Act click = [](Surface &surface, const QString &sample) {
            const std::vector<bool> boundaries = test::characterBoundaries(surface.text);
            for (const int x : across(surface, sample)) {
                QTest::mouseClick(surface.widget, Qt::LeftButton, {}, point(x, surface.firstLine));
                const qsizetype at = caretOnFirstLine(surface);
                QVERIFY2(boundaries[size_t(at)], qPrintable(QStringLiteral("a click at x %1: at %2:%3").arg(x).arg(at).arg(test::unitsAround(surface.text, at))));
            }
        };
        // A drag from the start to anywhere on the line selects whole characters.
        const Act drag = [](Surface &surface, const QString &sample) {
            const std::vector<bool> boundaries = test::characterBoundaries(surface.text);
            for (const int x : across(surface, sample)) {
                QTest::mousePress(surface.widget, Qt::LeftButton, {}, point(0, surface.firstLine));
                QTest::mouseMove(surface.widget, point(x, surface.firstLine));
                QTest::mouseRelease(surface.widget, Qt::LeftButton, {}, point(x, surface.firstLine));
                QString failure;
                QVERIFY2(copiedBetweenCharacters(surface.text, boundaries, 0, copied(surface.widget),
                                                 QStringLiteral("a drag to x %1").arg(x), &failure),
                         qPrintable(failure));
            }
        };
        // A double click selects whole characters. Two in a row at nearly the same place would
        // be a triple click: the places are visited far apart.
        const Act doubleClick = [](Surface &surface, const QString &sample) {
            const std::vector<bool> boundaries = test::characterBoundaries(surface.text);
            const QList<int> xs = across(surface, sample);
            constexpr int stride = 25;
            for (int first = 0; first < stride; ++first) {
                for (qsizetype i = first; i < xs.size(); i += stride) {
                    QTest::mouseDClick(surface.widget, Qt::LeftButton, {}, point(xs.at(i), surface.firstLine));
                    const QString copy = copied(surface.widget);
                    QString failure;
                    QVERIFY2(copiedBetweenCharacters(surface.text, boundaries, copy.isEmpty() ? 0 : surface.selectionStart(), copy,
                                                     QStringLiteral("a double click at x %1").arg(xs.at(i)), &failure),
                             qPrintable(failure));
                }
            }
        };

        const QList<std::pair<const char *, QList<std::pair<const char *, Act>>>> views{
            {"text preview",
             {{"Right", rightArrow},
              {"Left", leftArrow},
              {"Shift+Right copied", shiftRightCopied},
              {"Shift+Left copied", shiftLeftCopied},
              {"Up from the line below", upFromTheLineBelow},
              {"Home and End on wrapped lines", homeAndEndOnWrappedLines},
              {"click", click},
              {"drag", drag},
              {"double click", doubleClick}}},
            // Selected with the mouse; the arrows scroll what holds it.
            {"tool result", {{"click", click}, {"drag", drag}, {"double click", doubleClick}}},
            // The keys are the field's own (Qt's).
            {"long field", {{"click", click}, {"drag", drag}, {"double click", doubleClick}}},
        };
        for (const auto &[view, acts] : views) {
            for (const auto &[actName, act] : acts) {
                for (const auto &[sampleName, sample] : samples) {
                    const bool wraps = std::strcmp(actName, "Home and End on wrapped lines") == 0;
                    QTest::addRow("%s, %s, %s", view, actName, sampleName)
                        << QString::fromLatin1(view) << act << (wraps ? (sample + u' ').repeated(12) : sample);
                }
            }
        }
    }
    void caretsStandBetweenCharacters()
    {
        QFETCH(QString, view);
        QFETCH(Act, act);
        QFETCH(QString, sample);

        Surface surface = view == QLatin1String("text preview") ? preview(sample)
            : view == QLatin1String("tool result")              ? toolResult(sample)
                                                                : longField(sample);
        QVERIFY(surface.widget);
        QVERIFY(QTest::qWaitForWindowExposed(surface.widget->window()));
        if (auto *file = qobject_cast<TextFileView *>(surface.widget))
            QTRY_VERIFY(file->isComplete());
        if (auto *field = qobject_cast<QLineEdit *>(surface.widget))
            QCOMPARE(field->text(), surface.text);
        else
            QCOMPARE(qobject_cast<RowTextView *>(surface.widget)->text(), surface.text);
        surface.widget->setFocus();
        act(surface, sample);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StyleSheet::install(app);
    CaretPlacesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_caret_places.moc"
