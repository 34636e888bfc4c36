#include "AnimationsOff.h"
#include "ApiKeyScope.h"
#include "LongTexts.h"
#include "LoopbackServer.h"
#include "ManualClock.h"
#include "WholeText.h"

#include "thread_screen/MessageListView.h"

#include "rendering/AgentStepItem.h"
#include "rendering/AgentStepsContainer.h"
#include "rendering/EnhancedMarkdownText.h"
#include "rendering/LogItemBox.h"
#include "rendering/MarkdownLayout.h"
#include "rendering/MarkdownText.h"
#include "rendering/MessageBubble.h"
#include "rendering/RowTextView.h"

#include "platform/Catalog.h"
#include "platform/Console.h"
#include "rendering/CreatedFilesPreview.h"
#include "rendering/WorkLogPanel.h"
#include "platform/ui/Animations.h"
#include "platform/ui/Banner.h"
#include "platform/ui/StyleSheet.h"
#include "service/APIClient.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QtTest>
#include "PatientWaits.h"
#include "ScrollBars.h"

using namespace brevanto;
using namespace brevanto::test;

namespace {

using test::prose;

MessageListView::Row personRow(const QString &id, const QString &content)
{
    MessageListView::Row row;
    row.id = id;
    row.bubble.message.role = ChatMessage::MessageRole::user;
    row.bubble.message.content = content;
    return row;
}

MessageListView::Row replyRow(const QString &id, const QString &content, std::optional<QList<WorkLogEntry>> steps = {},
                              bool streaming = false)
{
    MessageListView::Row row;
    row.id = id;
    row.bubble.message.role = ChatMessage::MessageRole::assistant;
    row.bubble.message.content = content;
    row.bubble.showHeader = true;
    row.bubble.agentName = QStringLiteral("Research agent");
    row.bubble.environmentName = QStringLiteral("Default environment");
    row.bubble.workLogs = std::move(steps);
    row.bubble.isStreaming = streaming;
    return row;
}

// A long reply as agents write them: sections with headings, paragraphs with bold words, code
// spans and links, lists, code and rules, to about `size` characters.
QString longReply(qsizetype size)
{
    QString out;
    for (int section = 0; out.size() < size; ++section) {
        out += QStringLiteral("## %1. Service %1 and its rollout\n\n").arg(section + 1);
        out += QStringLiteral("The service **%1** moved to the new cluster. Its owners checked the dashboards, the "
                              "`deploy` job and [the runbook](https://example.com/runbook/%1) before they switched "
                              "the traffic over, and nothing in the logs pointed to a problem.\n\n")
                   .arg(section);
        out += QStringLiteral("- drain the old nodes with `kubectl drain`\n- watch the **latency** panel\n"
                              "1. tag the release\n2. roll it out\n\n");
        out += QStringLiteral("```bash\nkubectl rollout status deploy/service-%1\ncurl -fsS https://service-%1/health\n```\n\n")
                   .arg(section);
        if (section % 5 == 4)
            out += QStringLiteral("---\n\n");
    }
    return out;
}

// Streams `text` into the list's trailing row "streaming" in pieces of `piece` characters, the
// list following the reply's end as it grows.
void streamFollowed(MessageListView &list, const QString &text, qsizetype piece)
{
    for (qsizetype at = 0; at < text.size(); at += piece) {
        list.appendToTrailingRow(QStringLiteral("streaming"), text.mid(at, piece));
        list.scrollToBottom(QStringLiteral("streaming"));
    }
    QCoreApplication::processEvents();
}

// The person's task "Write the handbook" (its row) and a reply of `length` characters streamed
// into the list's trailing row (with `steps`) in pieces of `piece`, the list shown at `size` and
// following it to its end; the reply's text as it shows, without the white space at its ends.
struct FollowedReply {
    MessageListView::Row ask;
    QString text;
};
std::optional<FollowedReply> showFollowedReply(MessageListView &list, QSize size, qsizetype length, qsizetype piece,
                                               std::optional<QList<WorkLogEntry>> steps = {})
{
    list.resize(size);
    list.show();
    if (!QTest::qWaitForWindowExposed(&list))
        return std::nullopt;
    FollowedReply followed{personRow(QStringLiteral("ask"), QStringLiteral("Write the handbook")),
                           longReply(length).trimmed()};
    list.setRows({followed.ask});
    list.setTrailingRow(replyRow(QStringLiteral("streaming"), QString(), std::move(steps), true));
    streamFollowed(list, followed.text, piece);
    return followed;
}

// The list on screen under the person's task, as a run begins.
bool showUnderTask(MessageListView &list, const QString &task)
{
    list.resize(800, 600);
    list.show();
    if (!QTest::qWaitForWindowExposed(&list))
        return false;
    list.setRows({personRow(QStringLiteral("task"), task)});
    return true;
}

// A long text in `list` read as a person reads it: six pages up, eight wheel notches up, then
// the window wider and narrower, with `check` (what is wrong, or nothing) after each. What the
// person reads keeps its place: the part (block or row) at the view's middle moves by what the
// wheel turns, however parts above it turn from estimated heights into laid-out ones, and stays
// in view, near where it stood, across a resize.
void pageTurnAndResize(MessageListView &list, const std::function<QString(const QString &)> &check,
                       const std::function<int()> &partAtMiddle, const std::function<int(int)> &partShownAt)
{
    QString problem;
    for (int page = 0; page < 6; ++page) {
        QTest::keyClick(&list, Qt::Key_PageUp);
        problem = check(QStringLiteral("page up %1").arg(page + 1));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    const int notch = QApplication::wheelScrollLines() * list.verticalScrollBar()->singleStep();
    for (int turn = 0; turn < 8; ++turn) {
        const int part = partAtMiddle();
        const int top = partShownAt(part);
        turnWheel(list.viewport(), QPoint(500, 400), -1);
        problem = check(QStringLiteral("wheel %1").arg(turn + 1));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const int shownAt = partShownAt(part);
        QVERIFY2(qAbs(shownAt - top - notch) <= 1,
                 qPrintable(QStringLiteral("part %1 moved %2 px for a turn of %3 px").arg(part).arg(shownAt - top).arg(notch)));
    }
    for (const int width : {1400, 700, 1000}) {
        const int before = partAtMiddle();
        list.resize(width, 800);
        problem = check(QStringLiteral("%1 px wide").arg(width));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const int part = partAtMiddle();
        QVERIFY2(qAbs(part - before) <= 3,
                 qPrintable(QStringLiteral("part %1 read at %2 px, part %3 before").arg(part).arg(width).arg(before)));
    }
}

} // namespace

// The thread's list is where a reply's report leaves the bubble: the threads store sends it to
// the service, and the bubble thanks the person only when the service took it.
class MessageListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<ManualClock> clock;
    std::optional<ApiKeyScope> apiKey;
    QStringList consoleLines;
    QTemporaryDir dataRoot;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("BREVANTO_DATA_ROOT", dataRoot.path().toUtf8());
        // Rows measured as the app draws them: its style sheet sizes their parts.
        StyleSheet::install(*qApp);
    }

    void init()
    {
        server = std::make_unique<LoopbackServer>();
        clock = std::make_unique<ManualClock>();
        apiKey.emplace(QStringLiteral("key-1"));
        APIClient::shared().setEndpoint(server->baseUrl());
        consoleLines.clear();
        Console::setSink([this](const QString &line) { consoleLines.append(line); });
    }
    void cleanup()
    {
        Console::setSink({});
        apiKey.reset();
        clock.reset();
        server.reset();
    }

    // Whatever a row shows, the list measures it at the width it is painted at: from a one-line
    // message to one of 100,000 characters, with files, a reply with its work log open or
    // folded, and "Thinking...", in lists from a compact window's width to a wide one's. No text
    // is cut off: every part has the height its lines need, inside its row.
    void everyRowShowsWholeAtEveryWidth_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("width");
        // Each width reached from the one before it, the first narrowed to from the list's start.
        int from = 1000;
        for (const int width : {600, 700, 768, 850, 900, 1000, 1033, 1100, 1200, 1280, 1400, 1500, 1600}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 px").arg(width))) << from << width;
            from = width;
        }
    }
    void everyRowShowsWholeAtEveryWidth()
    {
        QFETCH(int, from);
        QFETCH(int, width);
        const test::AnimationsOff animationsOff;
        QList<WorkLogEntry> steps;
        for (int i = 0; i < 6; ++i) {
            steps.append(WorkLogEntry::make(i % 2 ? WorkLogType::toolCall : WorkLogType::reasoning,
                                            i % 2 ? QStringLiteral("ls -la /workspace/src/%1").arg(i) : prose(300 + 40 * i, "plan")));
        }
        MessageListView::Row withFiles = personRow(QStringLiteral("files"), prose(1500, "attachedEnd"));
        withFiles.bubble.message.attachments = QList<MessageAttachment>{{"a1", "plan.pdf", "file", {}, {}},
                                                                        {"a2", "notes.txt", "file", {}, {}}};
        const QString markdown = "# Findings\n\n" + prose(900, "first.") + "\n\n- " + prose(200, "item") + "\n- two\n\n```\n"
            + prose(300, "code") + "\n```\n\n" + prose(1200, "replyEnd");
        const QList<MessageListView::Row> rows{
            personRow(QStringLiteral("one line"), QStringLiteral("Hi")),
            personRow(QStringLiteral("110"), prose(110, "secondLine")),
            personRow(QStringLiteral("1500"), prose(1500, "end1500")),
            personRow(QStringLiteral("6000"), prose(6000, "end6000")),
            personRow(QStringLiteral("100000"), prose(100000, "end100000")),
            withFiles,
            replyRow(QStringLiteral("reply"), markdown),
            replyRow(QStringLiteral("folded log"), prose(800, "folded"), steps),
        };
        MessageListView list;
        list.resize(1000, 900);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setRows(rows);
        MessageListView::Row live = replyRow(QStringLiteral("streaming"), prose(700, "live"), steps, true);
        MessageListView::Row thinking;
        thinking.id = QStringLiteral("loading");
        thinking.kind = MessageListView::Row::Kind::thinking;

        list.resize(from, 900);
        QCoreApplication::processEvents();
        list.resize(width, 900);
        for (const MessageListView::Row &trailing : {live, thinking}) {
            list.setTrailingRow(trailing);
            QStringList ids;
            for (const MessageListView::Row &row : rows)
                ids.append(row.id);
            ids.append(trailing.id);
            for (const QString &id : ids) {
                list.scrollToBottom(id);
                QCoreApplication::processEvents();
                QWidget *row = list.rowWidget(id);
                QVERIFY2(row, qPrintable(id));
                const QString cut = cutOffPart(row);
                QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1 at %2: %3").arg(id).arg(width).arg(cut)));
                QCOMPARE(row->height(), row->hasHeightForWidth() ? row->heightForWidth(row->width())
                                                                 : row->sizeHint().height());
            }
        }
    }

    // A thread opened from the thread list has its list built before the list joins the window
    // on screen, where its rows are polished again: a person's message looks as it does in a list
    // built inside the window, its text inset in its bubble.
    void personBubbleLooksTheSameWhereverItsListWasBuilt_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("one line") << QStringLiteral("Hello there");
        QTest::newRow("wrapped") << prose(600, "wrappedEnd");
    }
    void personBubbleLooksTheSameWhereverItsListWasBuilt()
    {
        QFETCH(QString, content);
        // The application's style sheet, whose style polishes the rows again.
        qApp->setStyleSheet(StyleSheet::application());
        const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        const QList<MessageListView::Row> rows{personRow(QStringLiteral("person"), content)};
        QWidget window;
        window.resize(1000, 900);
        auto *column = new QHBoxLayout(&window);
        auto *builtInside = new MessageListView(&window);
        column->addWidget(builtInside);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        builtInside->setRows(rows);
        auto *builtApart = new MessageListView;
        builtApart->setRows(rows);
        builtApart->setParent(&window);
        column->addWidget(builtApart);
        builtApart->show();
        QTRY_COMPARE(builtApart->size(), builtInside->size());
        for (MessageListView *list : {builtInside, builtApart})
            list->scrollToBottom(QStringLiteral("person"));
        QCoreApplication::processEvents();
        const RowTextView *expected = builtInside->bubble(QStringLiteral("person"))->userText();
        const RowTextView *shown = builtApart->bubble(QStringLiteral("person"))->userText();
        QCOMPARE(shown->textMargins(), expected->textMargins());
        QVERIFY(!expected->textMargins().isNull());
        QCOMPARE(shown->size(), expected->size());
    }

    // "Thinking..." leaves with a fade where it stood, as a reply comes in over it or as a run
    // ends with nothing to show; it takes no room meanwhile and is gone once faded.
    void thinkingFadesOutWhereItStood_data()
    {
        QTest::addColumn<bool>("replyComes");
        QTest::newRow("a reply comes in") << true;
        QTest::newRow("the run ends with nothing") << false;
    }
    void thinkingFadesOutWhereItStood()
    {
        QFETCH(bool, replyComes);
        const test::AnimationsOn animationsOn;
        MessageListView list;
        QVERIFY(showUnderTask(list, QStringLiteral("Look into it")));
        MessageListView::Row thinking;
        thinking.id = QStringLiteral("loading");
        thinking.kind = MessageListView::Row::Kind::thinking;
        list.setTrailingRow(thinking);
        QPointer<QWidget> row = list.rowWidget(QStringLiteral("loading"));
        QVERIFY(row);
        // In, and settled: a row whose entrance is over carries no effect.
        QTRY_VERIFY(!row->graphicsEffect());
        const QPoint place = row->pos();

        if (replyComes)
            list.setTrailingRow(replyRow(QStringLiteral("streaming"), QStringLiteral("First words"), {}, true));
        else
            list.setTrailingRow(std::nullopt);
        QVERIFY(!list.rowWidget(QStringLiteral("loading")));
        QVERIFY(row);
        QVERIFY(row->isVisible());
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(row->graphicsEffect());
        QVERIFY(effect);
        QTRY_VERIFY(row && effect->opacity() < 0.9 && effect->opacity() > 0.0);
        QCOMPARE(row->pos(), place);
        QTRY_VERIFY(!row);
    }

    // A reply that is taller than the view while it still comes in is in at once: its fade would
    // draw the whole row through a picture of its size at every frame (a reply whose events were
    // read in a burst, tens of thousands of pixels tall, held the window for 0.1 s a frame).
    void aReplyTallerThanTheViewEndsItsEntrance_data()
    {
        QTest::addColumn<bool>("appended");
        QTest::newRow("its text appended") << true;
        QTest::newRow("its row given again") << false;
    }
    void aReplyTallerThanTheViewEndsItsEntrance()
    {
        QFETCH(bool, appended);
        const test::AnimationsOn animationsOn;
        MessageListView list;
        QVERIFY(showUnderTask(list, QStringLiteral("Write the handbook")));
        list.setTrailingRow(replyRow(QStringLiteral("streaming"), QStringLiteral("First words"), {}, true));
        QWidget *row = list.rowWidget(QStringLiteral("streaming"));
        QVERIFY(row);
        QVERIFY(row->graphicsEffect());
        const QString more = QStringLiteral(" and more").repeated(2000);
        if (appended)
            QVERIFY(list.appendToTrailingRow(QStringLiteral("streaming"), more));
        else
            list.setTrailingRow(replyRow(QStringLiteral("streaming"), QStringLiteral("First words") + more, {}, true));
        QCOMPARE(list.rowWidget(QStringLiteral("streaming")), row);
        // A text given whole may be read on a worker first; its entrance runs for 0.25 s.
        QTRY_VERIFY(row->height() > list.viewport()->height());
        QVERIFY(!row->graphicsEffect());
    }

    // The end of the list shows the last row whole, however the end was reached and whatever the
    // last row does once it is there: the created-files strip that comes after the thread opened,
    // the reply's work log opened or folded again.
    void theEndShowsTheLastRowWhole_data()
    {
        QTest::addColumn<QString>("reach");
        QTest::addColumn<QString>("grows");
        for (const char *reach : {"bar dragged", "page down", "end key", "wheel"}) {
            for (const char *grows : {"nothing", "created files arrive", "work log opens", "work log folds"})
                QTest::addRow("%s, %s", reach, grows) << QString::fromLatin1(reach) << QString::fromLatin1(grows);
        }
    }
    void theEndShowsTheLastRowWhole()
    {
        QFETCH(QString, reach);
        QFETCH(QString, grows);
        const test::AnimationsOff animationsOff;
        QList<WorkLogEntry> steps;
        for (int i = 0; i < 6; ++i) {
            steps.append(WorkLogEntry::make(i % 2 ? WorkLogType::toolCall : WorkLogType::reasoning,
                                            i % 2 ? QStringLiteral("ls /workspace/src/%1").arg(i) : prose(120, "plan")));
        }
        QList<MessageListView::Row> rows;
        for (int i = 0; i < 24; ++i) {
            rows.append(i % 2 ? replyRow(QStringLiteral("m%1").arg(i), prose(500 + 37 * i, "end"))
                              : personRow(QStringLiteral("m%1").arg(i), prose(120 + 11 * i, "ask")));
        }
        MessageListView::Row last = replyRow(QStringLiteral("last"), prose(160, "done."), steps);
        const QList<CreatedFile> files{{"f1", "/workspace/report.md", "created"},
                                       {"f2", "/workspace/summary.txt", "created"},
                                       {"f3", "/workspace/data.csv", "modified"}};
        MessageListView::Row withFiles = last;
        withFiles.createdFiles = files;
        withFiles.createdFilesEnvironmentId = QStringLiteral("env-1");
        rows.append(grows == QLatin1String("created files arrive") ? last : withFiles);

        MessageListView list;
        list.resize(800, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setRows(rows);
        QCoreApplication::processEvents();
        QScrollBar *bar = list.verticalScrollBar();
        QVERIFY(bar->maximum() > 3000);
        const auto panel = [&list]() -> WorkLogPanel * {
            MessageBubble *bubble = list.bubble(QStringLiteral("last"));
            return bubble ? bubble->workLogPanel() : nullptr;
        };
        if (grows == QLatin1String("work log folds")) {
            // Opened while the row is in sight, before the end is reached.
            list.scrollToBottom(QStringLiteral("last"));
            QTRY_VERIFY(panel());
            QTest::mouseClick(panel()->header(), Qt::LeftButton);
            QTRY_VERIFY(panel()->isExpanded());
            bar->setValue(0);
            QCoreApplication::processEvents();
        }

        // The end reached as a person reaches it.
        const auto atEnd = [bar] {
            QCoreApplication::processEvents();
            return bar->value() == bar->maximum();
        };
        int moves = 0;
        if (reach == QLatin1String("bar dragged")) {
            // The handle taken and moved down a little at a time, past the bar's end.
            QPoint at = handleOf(bar);
            QTest::mousePress(bar, Qt::LeftButton, {}, at);
            while (at.y() < bar->height() + 40 && moves++ < 400) {
                at.ry() += 9;
                QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(bar, &move);
                QCoreApplication::processEvents();
            }
            QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
        } else if (reach == QLatin1String("page down")) {
            while (!atEnd() && moves++ < 200)
                QTest::keyClick(&list, Qt::Key_PageDown);
        } else if (reach == QLatin1String("end key")) {
            QTest::keyClick(&list, Qt::Key_End);
        } else {
            while (!atEnd() && moves++ < 400)
                turnWheel(list.viewport(), QPoint(400, 300), 1);
        }
        QVERIFY(atEnd());

        if (grows == QLatin1String("created files arrive")) {
            rows.last() = withFiles;
            list.setRows(rows);
        } else if (grows == QLatin1String("work log opens") || grows == QLatin1String("work log folds")) {
            QTRY_VERIFY(panel());
            const bool open = !panel()->isExpanded();
            QTest::mouseClick(panel()->header(), Qt::LeftButton);
            QTRY_COMPARE(panel()->isExpanded(), open);
        }

        // The strip shows (parts added to a shown row appear a turn later) and the row has its
        // height; then the last row ends where the list's end shows it, with the strip's cards whole.
        QTRY_VERIFY([&list] {
            QWidget *row = list.rowWidget(QStringLiteral("last"));
            auto *strip = row ? row->findChild<CreatedFilesPreview *>() : nullptr;
            return strip && strip->isVisible() && row->height() == row->heightForWidth(row->width());
        }());
        const auto lastBottom = [&list] {
            QCoreApplication::processEvents();
            QWidget *row = list.rowWidget(QStringLiteral("last"));
            return row ? row->geometry().bottom() + 1 : -1;
        };
        QTRY_COMPARE(lastBottom(), list.viewport()->height() - 20);
        QCOMPARE(bar->value(), bar->maximum());
        auto *strip = list.rowWidget(QStringLiteral("last"))->findChild<CreatedFilesPreview *>();
        QVERIFY(strip);
        QCOMPARE(strip->cards().size(), 3);
        for (CreatedFileCard *card : strip->cards()) {
            const QRect shown(card->mapTo(list.viewport(), QPoint(0, 0)), card->size());
            QVERIFY2(list.viewport()->rect().contains(shown), qPrintable(card->file().path));
        }
    }

    // A list that is not on screen (a thread's screen shown once and left behind another) takes a
    // streamed reply's pieces without laying the reply out again, and places the grown row once it
    // shows. Left narrower than the row can be, such a list had the reply laid out whole at a few
    // widths in turn at every piece (506 layouts for these 100 pieces): a long reply held the
    // window as it streamed.
    void hiddenListPlacesTheStreamedRowWhenItShows()
    {
        const test::AnimationsOff animationsOff;
        MessageListView list;
        // As a run's reply shows: its steps above its text.
        const QList<WorkLogEntry> steps{
            WorkLogEntry::make(WorkLogType::reasoning, QStringLiteral("Running the build and keeping its log.")),
            WorkLogEntry::make(WorkLogType::toolCall, QStringLiteral("make all 2>&1 | tee logs/build.log")),
            WorkLogEntry::make(WorkLogType::toolResult, QStringLiteral("1 [build] step 1: compiled unit_1.cpp\n").repeated(200)
                                                            + QStringLiteral("x").repeated(2000)),
            WorkLogEntry::make(WorkLogType::reasoning, QStringLiteral("Writing the handbook out in full."))};
        list.setTrailingRow(replyRow(QStringLiteral("streaming"), QStringLiteral("Writing it out.\n\n"), steps, true));
        MessageBubble *bubble = list.bubble(QStringLiteral("streaming"));
        QVERIFY(bubble);
        // Its steps open, and the command's output opened on a line wider than the list.
        auto *panel = bubble->findChild<WorkLogPanel *>();
        QVERIFY(panel);
        panel->setExpanded(true);
        QVERIFY(panel->stepsContainer());
        auto *output = qobject_cast<LogItemBox *>(panel->stepsContainer()->item(2)->box());
        QVERIFY(output);
        QWidget *outputRow = output->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(outputRow);
        QTest::mouseClick(outputRow, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(output->isShowingDetail());
        // The screen was shown once at a size narrower than the reply's row can be, and left.
        list.resize(100, 30);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.hide();
        QCoreApplication::processEvents();
        const MarkdownText *text = bubble->replyText();
        QVERIFY(text);
        const int passes = text->markdownLayout().layoutPasses();
        const QString reply = longReply(40000);
        for (qsizetype at = 0; at < reply.size(); at += 400)
            list.appendToTrailingRow(QStringLiteral("streaming"), reply.mid(at, 400));
        // A step of the run arrives meanwhile: the row is filled again, and still not placed.
        QList<WorkLogEntry> moreSteps = steps;
        moreSteps.append(WorkLogEntry::make(WorkLogType::toolCall, QStringLiteral("ls output/")));
        list.setTrailingRow(replyRow(QStringLiteral("streaming"), QStringLiteral("Writing it out.\n\n") + reply, moreSteps, true));
        QCoreApplication::processEvents();
        QVERIFY2(text->markdownLayout().layoutPasses() - passes <= 2,
                 qPrintable(QStringLiteral("%1 whole layouts for 100 pieces and a step").arg(text->markdownLayout().layoutPasses() - passes)));

        list.resize(900, 700);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(text->content().trimmed(), (QStringLiteral("Writing it out.\n\n") + reply).trimmed());
        QWidget *row = list.rowWidget(QStringLiteral("streaming"));
        QVERIFY(row);
        QTRY_VERIFY(row->width() > 800);
        QTRY_COMPARE(row->height(), row->heightForWidth(row->width()));
        QTRY_VERIFY(text->height() > 1000);
    }

    // A long reply costs what shows: opened at the list's end, paged up through, and in a window
    // made wider and narrower, its text lays out the blocks in and near the view and stands the
    // rest at estimated heights, each block under the one before it as one layout of the whole
    // reply puts it. What the person reads keeps its place while blocks above it are laid out.
    // The whole reply of 600 KB was laid out as the row was built, and again at every width.
    void longReplyLaysOutWhatShows()
    {
        const test::AnimationsOff animationsOff;
        const QString text = longReply(600 * 1000);
        MessageListView list;
        list.resize(1000, 800);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setRows({personRow(QStringLiteral("ask"), QStringLiteral("Write the handbook")),
                      replyRow(QStringLiteral("reply"), text)});
        list.scrollToBottom(QStringLiteral("reply"));
        const auto replyText = [&list]() -> MarkdownText * {
            MessageBubble *bubble = list.bubble(QStringLiteral("reply"));
            return bubble ? bubble->replyText() : nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(replyText() && replyText()->document(), 30000);
        QScrollBar *bar = list.verticalScrollBar();
        MarkdownLayout whole(replyText()->content());
        // Laid out, standing where they should, as far as the view shows; the rest not laid out.
        const auto check = [&](const QString &after) -> QString {
            MarkdownText *shown = replyText();
            if (!shown || !shown->document())
                return after + QStringLiteral(": the reply's text is not built");
            EnhancedMarkdownText *document = shown->document();
            QWidget *row = list.rowWidget(QStringLiteral("reply"));
            // Once the layout the change asked for has run (a loaded machine may take several
            // turns to get there): as tall as its parts.
            const auto settled = [&] {
                return row->height() == row->heightForWidth(row->width())
                    && shown->height() == shown->heightForWidth(shown->width());
            };
            QCoreApplication::processEvents();
            if (!QTest::qWaitFor(settled))
                return after + QStringLiteral(": the row is not as tall as its parts");
            if (document->laidOutCharacters() > text.size() / 10)
                return after + QStringLiteral(": %1 characters laid out").arg(document->laidOutCharacters());
            whole.heightForWidth(document->layoutWidth());
            const QList<QRectF> expected = whole.blockRects();
            if (expected.size() != document->blockCount())
                return after + QStringLiteral(": %1 blocks, not %2").arg(document->blockCount()).arg(expected.size());
            const int textTop = shown->mapTo(list.viewport(), QPoint(0, 0)).y();
            const qreal viewTop = -textTop;
            const qreal viewBottom = viewTop + list.viewport()->height();
            int inView = 0;
            for (int i = 0; i < document->blockCount(); ++i) {
                const qreal top = document->blockTop(i);
                const qreal bottom = top + document->blockHeight(i);
                if (bottom < viewTop || top > viewBottom)
                    continue;
                ++inView;
                const QString where = after + QStringLiteral(": block %1 at %2").arg(i).arg(top);
                if (!document->isLaidOutDownTo(i, std::numeric_limits<qreal>::infinity()))
                    return where + QStringLiteral(" shows, not laid out");
                if (qAbs(document->blockHeight(i) - expected.at(i).height()) > 0.01)
                    return where + QStringLiteral(" is %1 px tall, not %2").arg(document->blockHeight(i)).arg(expected.at(i).height());
                if (i > 0 && document->isLaidOutDownTo(i - 1, std::numeric_limits<qreal>::infinity())) {
                    const qreal gap = top - document->blockTop(i - 1) - document->blockHeight(i - 1);
                    const qreal expectedGap = expected.at(i).top() - expected.at(i - 1).bottom();
                    if (qAbs(gap - expectedGap) > 0.01)
                        return where + QStringLiteral(" stands %1 px below the block before it, not %2").arg(gap).arg(expectedGap);
                }
            }
            if (inView == 0)
                return after + QStringLiteral(": no block of the reply shows");
            return {};
        };
        QString problem = check(QStringLiteral("opened"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(bar->value(), bar->maximum());

        // The block at the view's middle, and where a block shows.
        const auto blockAtMiddle = [&] {
            const int textTop = replyText()->mapTo(list.viewport(), QPoint(0, 0)).y();
            return replyText()->document()->blockAt(list.viewport()->height() / 2 - textTop);
        };
        const auto blockShownAt = [&](int block) {
            return replyText()->mapTo(list.viewport(), QPoint(0, 0)).y() + qRound(replyText()->document()->blockTop(block));
        };
        pageTurnAndResize(list, check, blockAtMiddle, blockShownAt);
    }

    // The person's own long message costs what shows, as a reply does: a log of 600 KB opened at
    // the list's end, paged up through, turned by the wheel and resized lays out the rows in and
    // near the view, each as tall as its text laid out alone, one under the other; the rest stand
    // at estimated heights. What the person reads keeps its place while rows above it are laid
    // out. The whole message was laid out at every size request of its row (12 s for 1 MB).
    void longPersonMessageLaysOutWhatShows_data()
    {
        QTest::addColumn<QString>("content");
        QString log;
        for (int line = 0; log.size() < 600 * 1000; ++line)
            log += QStringLiteral("09:%1 [build] step %2: compiling src/module_%3/unit_%4.cpp with -O2 -Wall\n")
                       .arg(line % 60, 2, 10, QLatin1Char('0'))
                       .arg(line)
                       .arg(line % 97)
                       .arg(line % 1013);
        QTest::newRow("a build's log") << log;
        // Lines that wrap over many lines each, with words of other scripts.
        QTest::newRow("long paragraphs") << (prose(3000, QString::fromUtf8("סוף 终")) + QStringLiteral("\n")).repeated(150);
    }
    void longPersonMessageLaysOutWhatShows()
    {
        QFETCH(QString, content);
        const test::AnimationsOff animationsOff;
        MessageListView list;
        list.resize(1000, 800);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setRows({personRow(QStringLiteral("ask"), content), replyRow(QStringLiteral("reply"), QStringLiteral("Looking."))});
        list.scrollToBottom(QStringLiteral("reply"));
        const auto personText = [&list]() -> RowTextView * {
            MessageBubble *bubble = list.bubble(QStringLiteral("ask"));
            return bubble ? bubble->userText() : nullptr;
        };
        QTRY_VERIFY(personText() && personText()->isComplete());
        QScrollBar *bar = list.verticalScrollBar();
        // Where row `row` of the text begins, in the text.
        const auto rowTop = [&](RowTextView *text, int row) {
            WindowedText::Place place = text->placeAt(0);
            place.block = row;
            place.offset = 0;
            return text->yOf(place);
        };
        const auto check = [&](const QString &after) -> QString {
            RowTextView *shown = personText();
            if (!shown)
                return after + QStringLiteral(": the message is not built");
            QWidget *row = list.rowWidget(QStringLiteral("ask"));
            const auto settled = [&] {
                return row->height() == row->heightForWidth(row->width())
                    && shown->height() == shown->heightForWidth(shown->width());
            };
            QCoreApplication::processEvents();
            if (!QTest::qWaitFor(settled))
                return after + QStringLiteral(": the row is not as tall as its parts");
            if (shown->laidOutRowCount() > shown->rowCount() / 4)
                return after + QStringLiteral(": %1 of %2 rows laid out").arg(shown->laidOutRowCount()).arg(shown->rowCount());
            // Each row that shows as tall as its text laid out alone, in the message's font.
            RowTextView alone(shown->font());
            alone.setWrapsRows(true);
            alone.setLineSpacing(shown->rowHeight() - alone.rowHeight());
            const int textWidth = shown->textColumn().width() - shown->textMargins().left() - shown->textMargins().right();
            const int textTop = shown->mapTo(list.viewport(), QPoint(0, 0)).y();
            const qreal viewTop = std::max(0, -textTop);
            const qreal viewBottom = std::min(shown->height() - 1, list.viewport()->height() - textTop);
            if (viewBottom <= viewTop)
                return after + QStringLiteral(": no row of the message shows");
            const int first = std::max(1, shown->placeAt(viewTop).block);
            const int last = std::min(shown->rowCount() - 2, shown->placeAt(viewBottom).block);
            for (int r = first; r <= last; ++r) {
                const auto [start, length] = shown->rowSpan(r);
                alone.setText(shown->text().sliced(start, length));
                const qreal height = rowTop(shown, r + 1) - rowTop(shown, r);
                const int expected = alone.heightForWidth(textWidth);
                if (qAbs(height - expected) > 0.01)
                    return after + QStringLiteral(": row %1 is %2 px tall, not %3").arg(r).arg(height).arg(expected);
            }
            return {};
        };
        QString problem = check(QStringLiteral("opened"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(bar->value(), bar->maximum());

        // The row at the view's middle, and where a row shows.
        const auto rowAtMiddle = [&] {
            const int textTop = personText()->mapTo(list.viewport(), QPoint(0, 0)).y();
            return personText()->placeAt(list.viewport()->height() / 2 - textTop).block;
        };
        const auto rowShownAt = [&](int row) {
            return personText()->mapTo(list.viewport(), QPoint(0, 0)).y() + qRound(rowTop(personText(), row));
        };
        pageTurnAndResize(list, check, rowAtMiddle, rowShownAt);
    }

    // A reply that streamed long, laid out piece by piece as it came, ends without laying its
    // whole text out again: its pieces show until the text is read on a worker, then the document
    // takes their place, the list still at its end. A step that comes while it streams leaves the
    // text's pieces alone. Each step laid the whole text out anew, and the end froze the window
    // (1.2-1.7 s for a reply of 1 MB).
    void longStreamedReplyEndsAtTheCostOfWhatShows()
    {
        const test::AnimationsOff animationsOff;
        const QList<WorkLogEntry> oneStep{WorkLogEntry::make(WorkLogType::reasoning, QStringLiteral("Reading the notes"))};
        QList<WorkLogEntry> twoSteps = oneStep;
        twoSteps.append(WorkLogEntry::make(WorkLogType::toolCall, QStringLiteral("ls /workspace")));
        MessageListView list;
        const std::optional<FollowedReply> followed = showFollowedReply(list, QSize(1000, 800), 200 * 1000, 2000, oneStep);
        QVERIFY(followed);
        const auto &[ask, text] = *followed;
        MarkdownText *shown = list.bubble(QStringLiteral("streaming"))->replyText();
        QCOMPARE(shown->content(), text);
        const MarkdownLayout &pieces = shown->markdownLayout();
        const qint64 shaped = pieces.shapedCharacters();
        const qint64 parsed = pieces.parsedBlockCount();

        list.setTrailingRow(replyRow(QStringLiteral("streaming"), text, twoSteps, true));
        QCoreApplication::processEvents();
        QCOMPARE(pieces.shapedCharacters(), shaped);
        QCOMPARE(pieces.parsedBlockCount(), parsed);

        // Where its last line shows, at the list's end.
        const auto lastLine = [&] { return shown->mapTo(list.viewport(), QPoint(0, shown->height())).y(); };
        const int endedAt = lastLine();
        QCOMPARE(endedAt, list.viewport()->height() - 20);
        list.setRows({ask, replyRow(QStringLiteral("r1"), text, twoSteps)});
        list.setTrailingRow(std::nullopt);
        QCOMPARE(list.bubble(QStringLiteral("r1"))->replyText(), shown);
        QVERIFY(shown->isReading());
        QCOMPARE(shown->markdownLayout().shapedCharacters(), shaped);
        QTRY_VERIFY(shown->document());
        QVERIFY(shown->markdownLayout().content().isEmpty());
        QCOMPARE(shown->content(), text);
        QVERIFY(shown->document()->laidOutCharacters() < text.size() / 10);
        QCoreApplication::processEvents();
        // (A block's top may fall between two pixels otherwise in the two layouts.)
        QVERIFY2(qAbs(lastLine() - endedAt) <= 1, qPrintable(QString::number(lastLine())));
    }

    // A reply followed to its end that ends cut off says so where the person is looking: the
    // notice under its last line comes into sight, as the end of the list, and the line read last
    // moves up only by the notice's room.
    void cutReplyFollowedToItsEndShowsItsNotice_data()
    {
        QTest::addColumn<bool>("noticeLater");
        QTest::addRow("notice with the end") << false;
        QTest::addRow("notice once the thread could not be read again") << true;
    }
    void cutReplyFollowedToItsEndShowsItsNotice()
    {
        QFETCH(bool, noticeLater);
        const test::AnimationsOff animationsOff;
        MessageListView list;
        const std::optional<FollowedReply> followed = showFollowedReply(list, QSize(900, 600), 20 * 1000, 500);
        QVERIFY(followed);
        const auto &[ask, text] = *followed;
        QScrollBar *bar = list.verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());

        MessageListView::Row cut = replyRow(QStringLiteral("r1"), text);
        if (noticeLater) {
            list.setRows({ask, cut});
            list.setTrailingRow(std::nullopt);
            QCoreApplication::processEvents();
        }
        cut.bubble.notice = QStringLiteral("The reply may be cut off: the connection closed before the end of the run.");
        list.setRows({ask, cut});
        list.setTrailingRow(std::nullopt);
        QCoreApplication::processEvents();
        MessageBubble *bubble = list.bubble(QStringLiteral("r1"));
        QVERIFY(bubble);
        QPointer<Banner> notice = bubble->notice();
        QVERIFY(notice);
        const int noticeBottom = notice->mapTo(list.viewport(), QPoint(0, notice->height())).y();
        QVERIFY2(noticeBottom <= list.viewport()->height(),
                 qPrintable(QStringLiteral("the notice ends at %1 of %2").arg(noticeBottom).arg(list.viewport()->height())));
        const int lastLine = bubble->replyText()->mapTo(list.viewport(), QPoint(0, bubble->replyText()->height())).y();
        QVERIFY(lastLine > 0);
    }

    // A reply followed to its end keeps its last line in view as the window changes: made
    // shorter, narrower or both, the line read last still shows above the view's bottom. The line
    // kept its distance from the view's top, so a shorter window put it under the composer.
    void aReplyFollowedToItsEndStaysInViewAsTheWindowChanges_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addRow("shorter") << QSize(900, 420);
        QTest::addRow("narrower") << QSize(520, 600);
        QTest::addRow("shorter and narrower") << QSize(520, 420);
        QTest::addRow("taller") << QSize(900, 760);
    }
    void aReplyFollowedToItsEndStaysInViewAsTheWindowChanges()
    {
        QFETCH(QSize, size);
        const test::AnimationsOff animationsOff;
        MessageListView list;
        const std::optional<FollowedReply> followed = showFollowedReply(list, QSize(900, 600), 20 * 1000, 500);
        QVERIFY(followed);
        const auto &[ask, text] = *followed;
        list.setRows({ask, replyRow(QStringLiteral("r1"), text)});
        list.setTrailingRow(std::nullopt);
        QCoreApplication::processEvents();
        MessageBubble *bubble = list.bubble(QStringLiteral("r1"));
        QVERIFY(bubble);
        const auto lastLine = [&] {
            return bubble->replyText()->mapTo(list.viewport(), QPoint(0, bubble->replyText()->height())).y();
        };
        QVERIFY(lastLine() <= list.viewport()->height());

        list.resize(size);
        QCoreApplication::processEvents();
        QVERIFY2(lastLine() > 0 && lastLine() <= list.viewport()->height(),
                 qPrintable(QStringLiteral("the last line ends at %1 of %2").arg(lastLine()).arg(list.viewport()->height())));
    }

    // A report is thanked when the service took it; otherwise the bubble says why, with the
    // service's words where it sent any.
    void reportGoesOutThroughTheStore_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("told"); // empty: thanked
        QTest::newRow("taken") << 200 << QByteArray(R"({"success":true,"reportId":"r1"})") << "";
        QTest::newRow("refused") << 400 << QByteArray(R"({"error":"already reported"})")
                                 << "The service said “already reported”.";
        // The service may have kept a report it failed to answer: it is not sent twice.
        QTest::newRow("server error") << 503 << QByteArray("no") << L("error_server");
        QTest::newRow("a line of text in place of the answer")
            << 200 << QByteArray("overloaded\n")
            << "The server's answer could not be read. The service said “overloaded”.";
    }
    void reportGoesOutThroughTheStore()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, told);
        const bool thanked = told.isEmpty();
        server->enqueue("POST", "/v1/reports", ScriptedAnswer::text(status, answer));

        MessageListView list;
        list.resize(800, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        MessageListView::Row row;
        row.id = QStringLiteral("m1");
        row.bubble.message.role = ChatMessage::MessageRole::assistant;
        row.bubble.message.content = QStringLiteral("<hidden>ctx</hidden>The answer is 4.");
        row.bubble.threadId = QStringLiteral("thr_1");
        list.setRows({row});
        MessageBubble *bubble = list.bubble(QStringLiteral("m1"));
        QVERIFY(bubble);

        bubble->openReportDialog();
        // The dialog is a layer of the window, not of the bubble.
        auto *dialog = list.findChild<QMessageBox *>(QStringLiteral("reportDialog"));
        QVERIFY(dialog);
        QAbstractButton *inaccurate = nullptr;
        for (QAbstractButton *button : dialog->buttons()) {
            if (button->text() == QLatin1String("Inaccurate or misleading"))
                inaccurate = button;
        }
        QVERIFY(inaccurate);
        inaccurate->click();
        QVERIFY(server->waitForRequests(1));

        if (thanked) {
            QTRY_VERIFY(bubble->showReportConfirmation());
            QVERIFY(consoleLines.isEmpty());
        } else {
            QTRY_COMPARE(consoleLines.size(), 1);
            QVERIFY(consoleLines.at(0).startsWith(QStringLiteral("Failed to submit report: ")));
            QVERIFY(!bubble->showReportConfirmation());
            QMessageBox *failure = nullptr;
            QTRY_VERIFY((failure = list.findChild<QMessageBox *>(QStringLiteral("reportFailure"))));
            QVERIFY(failure->isVisible());
            QCOMPARE(failure->text(), QStringLiteral("Could not send the report"));
            QCOMPARE(failure->informativeText(), told);
        }
        QCOMPARE(server->requestCount(), 1);
        const RecordedRequest &sent = server->requests().at(0);
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer key-1"));
        QCOMPARE(QJsonDocument::fromJson(sent.body).object(),
                 (QJsonObject{{"threadId", "thr_1"},
                              {"messageContent", "The answer is 4."},
                              {"reason", "Inaccurate or misleading"},
                              {"category", "inaccurate"}}));
    }
};

QTEST_MAIN(MessageListTest)
#include "tst_message_list.moc"
