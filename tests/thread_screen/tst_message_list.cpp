#include "AnimationsOff.h"
#include "ApiKeyScope.h"
#include "LongTexts.h"
#include "LoopbackServer.h"
#include "ManualClock.h"
#include "WholeText.h"

#include "thread_screen/MessageListView.h"

#include "rendering/MessageBubble.h"

#include "platform/Catalog.h"
#include "platform/Console.h"
#include "rendering/CreatedFilesPreview.h"
#include "rendering/WorkLogPanel.h"
#include "platform/ui/Animations.h"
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
        const QLabel *expected = builtInside->bubble(QStringLiteral("person"))->userText();
        const QLabel *shown = builtApart->bubble(QStringLiteral("person"))->userText();
        QCOMPARE(shown->contentsMargins(), expected->contentsMargins());
        QVERIFY(!expected->contentsMargins().isNull());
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
        const bool animations = Animations::isEnabled();
        Animations::setEnabled(true);
        const auto restore = qScopeGuard([animations] { Animations::setEnabled(animations); });
        MessageListView list;
        list.resize(800, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setRows({personRow(QStringLiteral("task"), QStringLiteral("Look into it"))});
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

    // The end of the list shows the last row whole, however the end was reached and whatever the
    // last row does once it is there: the created-files strip that comes after the thread opened,
    // the reply's work log opened or folded again.
    void theEndShowsTheLastRowWhole_data()
    {
        QTest::addColumn<QString>("reach");
        QTest::addColumn<QString>("grows");
        for (const char *reach : {"bar dragged", "page down", "wheel"}) {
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
