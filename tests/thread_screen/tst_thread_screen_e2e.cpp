// The thread screen end to end: a signed-in account of the identity emulator, the service's
// stand-in behind both APIs, and the real screen under the offscreen platform. The stand-in streams
// its reply event by event; here without pauses, except where a run must still be going.
//
// With BREVANTO_SCREENSHOT_DIR set, the cases also save what the screen shows at their main steps.

#include "AnimationsOff.h"
#include "FileDialogs.h"
#include "HeldWorkers.h"
#include "IdentityEmulator.h"
#include "RunTask.h"
#include "SignInFixture.h"
#include "StandinService.h"

#include "thread_screen/AttachFilesSheet.h"
#include "thread_screen/AttachmentPreview.h"
#include "thread_screen/ComposerDrafts.h"
#include "thread_screen/DestinationScreens.h"
#include "thread_screen/MacInputTextView.h"
#include "thread_screen/PlusMenuSheet.h"
#include "thread_screen/MacTaskInputView.h"
#include "thread_screen/MessageListView.h"
#include "thread_screen/VorlixView.h"

#include "account/AuthManager.h"
#include "files/FileBrowserForAttachment.h"
#include "service/FilesManager.h"
#include "account/UserAPIService.h"
#include "app/state/AppState.h"
#include "app/state/MacNotifications.h"
#include "platform/Catalog.h"
#include "platform/Console.h"
#include "platform/IdentityService.h"
#include "platform/NotificationBus.h"
#include "platform/ui/Animations.h"
#include "platform/Clock.h"
#include "platform/SignalWait.h"
#include "platform/Text.h"
#include "platform/ui/Banner.h"
#include "platform/ui/FewLinesText.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/StyleSheet.h"
#include "rendering/MarkdownText.h"
#include "rendering/WorkLogPanel.h"
#include "service/APIClient.h"
#include "threads/ThreadsManager.h"

#include "Graphemes.h"
#include "LongTexts.h"
#include "LoopbackServer.h"
#include "Screenshot.h"
#include "ShapedRuns.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <limits>
#include <tuple>
#include "CallbackScope.h"
#include "PatientWaits.h"

using namespace brevanto;

namespace {

// Sees every event the application delivers, before its receiver does, for as long as it lives.
class EventWatch : public QObject {
public:
    explicit EventWatch(std::function<void(QObject *, QEvent *)> seen)
        : m_seen(std::move(seen))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EventWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        m_seen(watched, event);
        return false;
    }

private:
    std::function<void(QObject *, QEvent *)> m_seen;
};

// The system's clock, except that waits of `held` or longer end only when the case lets them, one
// by one in the order they were asked: a case reads what shows while they wait, however busy the
// machine, and lets time pass when it says.
class LongWaitsHeld : public SystemClock {
public:
    explicit LongWaitsHeld(std::chrono::milliseconds held)
        : m_held(held)
    {
        m_release.setSingleShot(true);
        Clock::setShared(this);
    }
    ~LongWaitsHeld() override { Clock::setShared(nullptr); }

    QCoro::Task<> sleep(std::chrono::milliseconds duration) override
    {
        if (duration < m_held) {
            co_await SystemClock::sleep(duration);
            co_return;
        }
        const int mine = m_asked++;
        while (m_released <= mine) {
            SignalWait turn(&m_release, &QTimer::timeout);
            // The clock went with its case: nothing of it is touched any more.
            if (!co_await turn)
                co_return;
        }
    }
    // The long waits asked for so far, and those let go.
    int asked() const { return m_asked; }
    int released() const { return m_released; }
    void releaseOne()
    {
        ++m_released;
        m_release.start(0);
    }
    void releaseAll()
    {
        m_released = std::numeric_limits<int>::max();
        m_release.start(0);
    }

private:
    const std::chrono::milliseconds m_held;
    QTimer m_release;
    int m_asked = 0;
    int m_released = 0;
};

// The agent API answered by a loopback peer for as long as it lives, then by the stand-in again.
class ServiceOnPeer {
public:
    explicit ServiceOnPeer(const test::LoopbackServer &peer)
        : m_before(APIClient::shared().endpoint())
    {
        APIClient::shared().setEndpoint(peer.baseUrl());
    }
    ~ServiceOnPeer() { APIClient::shared().setEndpoint(m_before); }
    ServiceOnPeer(const ServiceOnPeer &) = delete;
    ServiceOnPeer &operator=(const ServiceOnPeer &) = delete;

private:
    const QString m_before;
};

} // namespace

class ThreadScreenEndToEndTest : public QObject {
    Q_OBJECT

    standin::StandinService &service;
    AppState appState;
    ThreadsManager &threads = ThreadsManager::shared();
    // Cases of replyEndedWithoutTheRunsEndIsConfirmed so far: each has a thread of its own.
    int unendedCases = 0;

    // The composer on show, its lists loaded and the stand-in's environment chosen.
    [[nodiscard]] static bool showComposer(VorlixView &view, QSize size = {1280, 820})
    {
        view.resize(size);
        view.show();
        view.setOnScreen(true);
        return QTest::qWaitFor([&] {
            return view.model().selection().selectedEnvironmentId() == std::optional<QString>(QStringLiteral("env-standin"));
        });
    }

    static void type(VorlixView &view, const QString &text)
    {
        MacInputTextView *input = view.taskInput()->textView();
        input->setFocus();
        QTest::keyClicks(input, text);
    }

    // The message typed into the composer and sent with Return.
    static void send(VorlixView &view, const QString &text)
    {
        type(view, text);
        QTest::keyClick(view.taskInput()->textView(), Qt::Key_Return);
    }

    // A thread whose run another window started, as the service keeps it: its record (running),
    // returned, and its one message, the task, whose reads are scripted here.
    static QJsonObject scriptFollowedThread(test::LoopbackServer &peer)
    {
        const QJsonArray messages{QJsonObject{{"id", "s1"}, {"role", "user"}, {"content", "Long task"}}};
        peer.always("GET", "/v1/threads/t_far/messages",
                    test::ScriptedAnswer::json(200, QJsonObject{{"object", "list"}, {"data", messages},
                                                                {"has_more", false}, {"total_count", 1}}));
        return QJsonObject{{"id", "t_far"}, {"environmentId", "env-standin"}, {"title", "Long task"},
                           {"status", "running"}, {"createdAt", "2026-01-15T09:00:00Z"}};
    }

    // An address on this machine where nothing listens: the service gone away.
    static QString addressNobodyListensAt()
    {
        QTcpServer gone;
        if (!gone.listen(QHostAddress::LocalHost))
            qFatal("no port for the gone service");
        const quint16 port = gone.serverPort();
        gone.close();
        return QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

    // What the reply `id` says of its own end, under its text; none while it says nothing.
    static std::optional<QString> replyNotice(VorlixView &view, const QString &id)
    {
        MessageListView *list = view.messageList();
        list->scrollToBottom(id);
        const MessageBubble *bubble = list->bubble(id);
        if (!bubble || !bubble->notice() || !bubble->notice()->isVisible())
            return std::nullopt;
        return bubble->notice()->message();
    }

    // The thread `threadId` as the service lists it now, or none.
    std::optional<Thread> storedThread(const QString &threadId)
    {
        test::await(threads.fetchThreads());
        for (const Thread &thread : threads.threads())
            if (thread.id == threadId)
                return thread;
        return std::nullopt;
    }

    // A stored thread opened as the thread list opens it: shown, on screen, read in.
    std::unique_ptr<VorlixView> openStored(const Thread &thread)
    {
        auto view = std::make_unique<VorlixView>(thread, appState, AuthManager::shared());
        view->resize(1280, 820);
        view->show();
        view->setOnScreen(true);
        if (!QTest::qWaitFor([&] { return !view->model().timeline().isLoadingThread(); }))
            return nullptr;
        return view;
    }

    // A send the service takes as thread `id` (running), whose stream brings "The first part" and
    // is held there until the peer resumes it, then reset. Returns the thread's record.
    static QJsonObject scriptSendCutAfterText(test::LoopbackServer &peer, const QString &id)
    {
        const QByteArray path = "/v1/threads/" + id.toLatin1();
        const QJsonObject thread{{"id", id}, {"environmentId", "env-standin"}, {"title", "Explain it"},
                                 {"status", "running"}, {"createdAt", "2026-01-15T09:00:00Z"}};
        peer.enqueue("POST", "/v1/threads", test::ScriptedAnswer::json(200, QJsonObject{{"thread", thread}}));
        const QJsonObject text{{"type", "response.item.completed"},
                               {"item", QJsonObject{{"type", "text"}, {"content", "The first part"}}}};
        peer.enqueue("POST", path + "/messages",
                     test::ScriptedAnswer(200)
                         .header("Content-Type", "text/event-stream")
                         .chunk("data: " + QJsonDocument(text).toJson(QJsonDocument::Compact) + "\n\n")
                         .pause()
                         .reset());
        return thread;
    }

    // What a screen asks of the agent API besides its thread, when a loopback peer plays it: the
    // lists of environments and agents, and the start of the chosen environment.
    static void scriptScreenLists(test::LoopbackServer &peer)
    {
        const QJsonObject environment{{"id", "env-standin"}, {"name", "Stand-in"}, {"createdAt", "2026-01-01T00:00:00Z"},
                                      {"updatedAt", "2026-01-01T00:00:00Z"}};
        peer.always("GET", "/v1/environments",
                    test::ScriptedAnswer::json(200, QJsonObject{{"object", "list"}, {"data", QJsonArray{environment}},
                                                                {"has_more", false}, {"total_count", 1}}));
        peer.always("POST", "/v1/environments/env-standin/start", test::ScriptedAnswer::json(200, QJsonObject()));
        const QJsonObject agent{{"id", "agent-standin"}, {"name", "Stand-in agent"}, {"model", "m"},
                                {"createdAt", "2026-01-01T00:00:00Z"}};
        peer.always("GET", "/v1/agents",
                    test::ScriptedAnswer::json(200, QJsonObject{{"object", "list"}, {"data", QJsonArray{agent}},
                                                                {"has_more", false}, {"total_count", 1}}));
    }

public:
    explicit ThreadScreenEndToEndTest(standin::StandinService &standin)
        : service(standin)
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        test::SignInFixture::signIn(QStringLiteral("ada@example.com"));
    }

    void typeSendAndWatchTheReply()
    {
        VorlixView view(appState, AuthManager::shared());
        view.resize(1280, 820);
        view.show();
        view.setOnScreen(true);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The lists load and the stand-in's environment becomes the selection.
        QTRY_COMPARE(view.model().selection().selectedEnvironmentId(), std::optional<QString>(QStringLiteral("env-standin")));
        QTRY_VERIFY(view.model().welcome().showInputBar());
        test::keepScreenshot(&view, QStringLiteral("new-task"));

        send(view, QStringLiteral("Say hello"));
        QCOMPARE(view.model().composer().taskInput(), QString());
        QTRY_COMPARE(threads.messages().size(), 2);
        QTRY_VERIFY(!threads.isStreaming());
        QCOMPARE(threads.currentThread()->title, std::optional<QString>(QStringLiteral("Say hello")));

        MessageListView *list = view.messageList();
        QCOMPARE(view.contentPage(), list);
        const QString replyId = threads.messages().last().id;
        list->scrollToBottom(replyId);
        MessageBubble *reply = list->bubble(replyId);
        QVERIFY(reply);
        QVERIFY(reply->replyText()->content().contains(QStringLiteral("Hello from the stand-in")));
        // The finished run keeps its steps under the reply.
        QVERIFY(reply->workLogPanel());
        test::keepScreenshot(&view, QStringLiteral("finished-reply"));
        view.setOnScreen(false);
        threads.clearCurrentThread();
    }

    void openAStoredThread()
    {
        // The thread of the case before, as the thread list would open it.
        test::await(threads.fetchThreads());
        QVERIFY(!threads.threads().isEmpty());
        const std::unique_ptr<VorlixView> opened = openStored(threads.threads().first());
        QVERIFY(opened);
        VorlixView &view = *opened;
        QCOMPARE(threads.messages().size(), 2);
        QCOMPARE(view.headerTitle()->text(), QStringLiteral("Say hello"));
        // The stored run log gives back the run's steps: its reasoning and its command.
        QVERIFY(!view.model().composer().isShowingError());
        QCOMPARE(threads.currentWorkLogs().size(), 2);
        QCOMPARE(threads.currentWorkLogs().at(1).type, WorkLogType::toolCall);
        test::keepScreenshot(&view, QStringLiteral("stored-thread"));
        view.setOnScreen(false);
        QVERIFY(!threads.currentThread());
    }

    // A stored thread whose run printed a long output opens with the window answering: its log
    // is read and its steps built on a worker while the person types, and the steps show once
    // they are ready.
    void storedThreadWithALongLogOpensWhileThePersonTypes()
    {
        test::LoopbackServer peer;
        const ServiceOnPeer onPeer(peer);
        scriptScreenLists(peer);
        const QString threadId = QStringLiteral("t_long_log");
        const QString task = QStringLiteral("Run the build and keep its log");
        const auto entry = [](const char *eventType, const QString &message) {
            return QJsonObject{{"time", "2026-01-15T09:00:00Z"}, {"type", "info"}, {"eventType", eventType}, {"message", message}};
        };
        QString output;
        for (int line = 1; output.size() < 2 * APIClient::readHereBytes; ++line)
            output += QStringLiteral("%1 [build] compiled unit_%1.cpp\n").arg(line);
        const QJsonArray logs{QJsonObject{{"time", "2026-01-15T09:00:00Z"}, {"type", "info"}, {"isUserMessage", true},
                                          {"message", task}},
                              entry("reasoning", QStringLiteral("Running the build.")), entry("tool_result", output),
                              entry("agent_message", QStringLiteral("The build finished."))};
        const QJsonArray messages{QJsonObject{{"id", "m1"}, {"role", "user"}, {"content", task}},
                                  QJsonObject{{"id", "m2"}, {"role", "assistant"}, {"content", "The build finished."}}};
        peer.always("GET", "/v1/threads/t_long_log/messages",
                    test::ScriptedAnswer::json(200, QJsonObject{{"object", "list"}, {"data", messages},
                                                                {"has_more", false}, {"total_count", 2}}));
        peer.enqueue("GET", "/v1/threads/t_long_log/logs",
                     test::ScriptedAnswer(200)
                         .header("Connection", "close")
                         .pauseBeforeHead()
                         .body(QJsonDocument(QJsonObject{{"threadId", threadId}, {"logs", logs}}).toJson()));
        Thread thread;
        thread.id = threadId;
        thread.title = QStringLiteral("Build with its log");
        thread.status = QStringLiteral("completed");

        test::HeldWorkers workers;
        VorlixView view(thread, appState, AuthManager::shared());
        view.resize(1280, 820);
        view.show();
        view.setOnScreen(true);
        QVERIFY(peer.waitForPause());
        QVERIFY(peer.resumeUntilClosed(test::LoopbackServer::Held::oldest));
        type(view, QStringLiteral("while it loads"));
        QCOMPARE(view.model().composer().taskInput(), QStringLiteral("while it loads"));
        QVERIFY(view.model().timeline().isLoadingThread());
        QVERIFY(threads.currentWorkLogs().isEmpty());

        workers.release();
        QTRY_VERIFY(!view.model().timeline().isLoadingThread());
        QCOMPARE(threads.currentWorkLogs().size(), 2);
        QCOMPARE(threads.currentWorkLogs().at(1).content, output);
        view.setOnScreen(false);
        QVERIFY(!threads.currentThread());
    }

    // Someone who started a multi-line task keeps Return for line breaks until the task goes:
    // Control+Return sends it, and after the send Return alone sends again.
    void returnAfterShiftReturnBreaksTheLineUntilTheSend()
    {
        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view));
        QTRY_VERIFY(view.model().welcome().showInputBar());
        MacInputTextView *input = view.taskInput()->textView();

        type(view, QStringLiteral("First line"));
        QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(input, QStringLiteral("Second line"));
        QTest::keyClick(input, Qt::Key_Return);
        QCOMPARE(view.model().composer().taskInput(), QStringLiteral("First line\nSecond line\n"));
        QVERIFY(threads.messages().isEmpty());
        QVERIFY(!threads.isStreaming());

        QTest::keyClick(input, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(view.model().composer().taskInput(), QString());
        QTRY_COMPARE(threads.messages().size(), 2);
        QCOMPARE(threads.messages().first().content, QStringLiteral("First line\nSecond line\n"));
        QTRY_VERIFY(!threads.isStreaming());
        QVERIFY(!view.model().composer().hasUsedShiftEnter());

        type(view, QStringLiteral("And one more"));
        QTest::keyClick(input, Qt::Key_Return);
        QCOMPARE(view.model().composer().taskInput(), QString());
        QTRY_COMPARE(threads.messages().size(), 4);
        QTRY_VERIFY(!threads.isStreaming());
        view.setOnScreen(false);
        threads.clearCurrentThread();
    }

    void stopARunThatIsStillGoing()
    {
        // A run that takes its time: the stand-in sends the first piece and holds the rest back.
        auto text = [](const char *piece) {
            return QJsonObject{{"type", "response.item.completed"},
                               {"item", QJsonObject{{"type", "text"}, {"content", piece}}}};
        };
        service.setScriptedReply({text("Working on **it**"), text(" and on."), text(" Done.")});
        service.setEventPause(std::chrono::hours(1));

        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view));
        send(view, QStringLiteral("Long task"));
        QTRY_COMPARE(threads.streamingContent(), QStringLiteral("Working on **it**"));
        QVERIFY(view.messageList()->bubble(QStringLiteral("streaming")));
        QCOMPARE(view.sendButton()->accessibleName(), QStringLiteral("Stop response"));
        test::keepScreenshot(&view, QStringLiteral("streaming-run"));
        const QString threadId = threads.currentThread()->id;

        QTest::mouseClick(view.sendButton(), Qt::LeftButton);
        // While the stop is on its way the button spins and takes no clicks.
        QVERIFY(threads.isStopping());
        QVERIFY(!view.sendButton()->isEnabled());
        QVERIFY(view.stoppingIndicator()->isVisible());
        QCOMPARE(view.sendButton()->accessibleName(), QStringLiteral("Stopping"));
        test::keepScreenshot(&view, QStringLiteral("stopping-run"));
        QTRY_VERIFY(!threads.isStopping());
        QTRY_VERIFY(!threads.isStreaming());
        QVERIFY(!view.stoppingIndicator()->isVisible());
        QVERIFY(!view.model().composer().isShowingError());
        // The screen reloads the thread and shows what the service kept of the stopped run.
        QTRY_COMPARE(threads.messages().size(), 2);
        QCOMPARE(threads.messages().last().role, QStringLiteral("assistant"));
        QVERIFY(threads.messages().last().content.startsWith(QStringLiteral("Working on **it**")));
        QTRY_VERIFY(view.messageList()->bubble(threads.messages().last().id));
        // The service counts the run as cancelled.
        const std::optional<Thread> stopped = storedThread(threadId);
        QVERIFY(stopped);
        QCOMPARE(stopped->status, std::optional<QString>(QStringLiteral("cancelled")));
        view.setOnScreen(false);
        threads.clearCurrentThread();
    }

    // A stop the service refuses is told in the banner in the service's words; the run goes on,
    // and Stop stays offered.
    void aRefusedStopIsToldAndTheRunGoesOn()
    {
        auto text = [](const char *piece) {
            return QJsonObject{{"type", "response.item.completed"},
                               {"item", QJsonObject{{"type", "text"}, {"content", piece}}}};
        };
        service.setScriptedReply({text("Working on it"), text(" Done.")});
        service.setEventPause(std::chrono::hours(1));

        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view));
        send(view, QStringLiteral("An unstoppable task"));
        QTRY_COMPARE(threads.streamingContent(), QStringLiteral("Working on it"));
        QTest::mouseClick(view.sendButton(), Qt::LeftButton);
        QTRY_VERIFY(!threads.isStopping());
        QTRY_VERIFY(view.errorBanner()->isVisible());
        QCOMPARE(view.errorBanner()->message(),
                 QStringLiteral("Failed to stop: The service said \u201cThis run cannot be stopped now\u201d."));
        QVERIFY(threads.isStreaming());
        QCOMPARE(view.sendButton()->accessibleName(), QStringLiteral("Stop response"));
        QVERIFY(view.sendButton()->isEnabled());
        test::keepScreenshot(&view, QStringLiteral("refused-stop"));
        view.setOnScreen(false);
        threads.clearCurrentThread();
    }

    // A stopped run keeps its steps as a finished one does, whether it was stopped before any
    // text or after some: its reply shows them, also after a follow-up, and the thread opened
    // again from the list shows what the service kept.
    void stoppedRunKeepsItsSteps_data()
    {
        QTest::addColumn<bool>("withText");
        QTest::newRow("stopped before any text") << false;
        QTest::newRow("stopped after text") << true;
    }
    void stoppedRunKeepsItsSteps()
    {
        QFETCH(bool, withText);
        auto item = [](QJsonObject item) { return QJsonObject{{"type", "response.item.completed"}, {"item", item}}; };
        QList<QJsonObject> reply{item({{"type", "reasoning"}, {"content", "Looking at the workspace first."}})};
        if (withText) {
            reply.append(item({{"type", "tool_call"},
                               {"tool", QJsonObject{{"name", "Bash"}, {"command", "ls /workspace"}, {"output", "a.txt\n"}}}}));
            reply.append(item({{"type", "text"}, {"content", "Half of the answer"}}));
        }
        reply.append(item({{"type", "text"}, {"content", " and never the rest."}}));
        service.setScriptedReply(reply);
        service.setEventPause(std::chrono::hours(1), int(reply.size()) - 1);
        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view));
        send(view, QStringLiteral("Stop me"));
        const int stepCount = withText ? 2 : 1;
        QTRY_COMPARE(threads.currentWorkLogs().size(), stepCount);
        if (withText)
            QTRY_COMPARE(threads.streamingContent(), QStringLiteral("Half of the answer"));
        MessageListView *list = view.messageList();
        QTRY_VERIFY(list->bubble(QStringLiteral("streaming")) && list->bubble(QStringLiteral("streaming"))->workLogPanel());

        QTest::mouseClick(view.sendButton(), Qt::LeftButton);
        QTRY_VERIFY(!threads.isStreaming() && !threads.isStopping());
        // Read back: the person's message carries the service's own id.
        QTRY_VERIFY(threads.messages().first().id.startsWith(u"msg"));
        QTRY_COMPARE(threads.messages().size(), 2);
        const QString stopped = threads.messages().last().id;
        const auto stepsOf = [&](const QString &id) {
            MessageBubble *bubble = list->bubble(id);
            return bubble && bubble->workLogPanel() ? bubble->workLogPanel()->logs().size() : -1;
        };
        QTRY_COMPARE(stepsOf(stopped), stepCount);
        QVERIFY(!list->bubble(QStringLiteral("streaming")));
        test::keepScreenshot(&view, withText ? QStringLiteral("stopped-after-text") : QStringLiteral("stopped-before-text"));

        // The follow-up runs on its own log; the stopped reply keeps its steps.
        service.setScriptedReply(standin::StandinService::defaultReply());
        service.setEventPause(std::chrono::milliseconds(0));
        send(view, QStringLiteral("Now go on"));
        QTRY_COMPARE(threads.messages().size(), 4);
        QTRY_VERIFY(!threads.isStreaming());
        const QString followUp = threads.messages().last().id;
        list->scrollToBottom(followUp);
        QTRY_COMPARE(stepsOf(followUp), 2);
        list->scrollToBottom(stopped);
        QCOMPARE(stepsOf(stopped), stepCount);
        QCOMPARE(threads.messageWorkLogs().value(stopped).size(), stepCount);
        test::keepScreenshot(&view, QStringLiteral("follow-up-after-stop"));
        const QString threadId = threads.currentThread()->id;
        view.setOnScreen(false);
        threads.clearCurrentThread();

        // Opened again, as the thread list opens it: the last reply shows the thread's log, the
        // stopped run's steps among them.
        const std::optional<Thread> record = storedThread(threadId);
        QVERIFY(record);
        const std::unique_ptr<VorlixView> opened = openStored(*record);
        QVERIFY(opened);
        VorlixView &reopened = *opened;
        QTRY_COMPARE(threads.messages().size(), withText ? 4 : 3);
        const QString last = threads.messages().last().id;
        reopened.messageList()->scrollToBottom(last);
        MessageBubble *lastReply = nullptr;
        QTRY_VERIFY((lastReply = reopened.messageList()->bubble(last)) && lastReply->workLogPanel());
        QStringList logged;
        for (const WorkLogEntry &step : lastReply->workLogPanel()->logs())
            logged.append(step.content);
        QVERIFY2(logged.contains(QStringLiteral("Looking at the workspace first.")), qPrintable(logged.join(u'|')));
        test::keepScreenshot(&reopened, QStringLiteral("reopened-after-stop"));
        reopened.setOnScreen(false);
    }

    // Stop a run in a stored thread with an earlier answer: the stopped reply's log holds its own
    // turn's steps, not the earlier turn's again; the thread opened afresh shows its whole log.
    void stoppedReplyInAStoredThreadListsItsOwnSteps()
    {
        VorlixView first(appState, AuthManager::shared());
        QVERIFY(showComposer(first));
        send(first, QStringLiteral("First task"));
        QTRY_COMPARE(threads.messages().size(), 2);
        QTRY_VERIFY(!threads.isStreaming());
        const QString threadId = threads.currentThread()->id;
        first.setOnScreen(false);
        threads.clearCurrentThread();

        const std::optional<Thread> record = storedThread(threadId);
        QVERIFY(record);
        const std::unique_ptr<VorlixView> opened = openStored(*record);
        QVERIFY(opened);
        VorlixView &view = *opened;
        QTRY_COMPARE(threads.currentWorkLogs().size(), 2);

        auto item = [](QJsonObject item) { return QJsonObject{{"type", "response.item.completed"}, {"item", item}}; };
        const QList<QJsonObject> reply{item({{"type", "reasoning"}, {"content", "Looking at the second task."}}),
                                       item({{"type", "text"}, {"content", "Half of the second answer"}}),
                                       item({{"type", "text"}, {"content", " and never the rest."}})};
        service.setScriptedReply(reply);
        service.setEventPause(std::chrono::hours(1), int(reply.size()) - 1);
        send(view, QStringLiteral("Second task"));
        QTRY_COMPARE(threads.streamingContent(), QStringLiteral("Half of the second answer"));
        QTest::mouseClick(view.sendButton(), Qt::LeftButton);
        QTRY_VERIFY(!threads.isStreaming() && !threads.isStopping());
        // Read back: the service's ids, and the stopped run's log.
        QTRY_VERIFY(threads.messages().last().id.startsWith(u"msg"));
        QTRY_COMPARE(threads.messages().size(), 4);
        MessageListView *list = view.messageList();
        const QString stopped = threads.messages().last().id;
        list->scrollToBottom(stopped);
        QTRY_VERIFY(list->bubble(stopped) && list->bubble(stopped)->workLogPanel());
        WorkLogPanel *log = list->bubble(stopped)->workLogPanel();
        QTest::mouseClick(log->header(), Qt::LeftButton);
        QTRY_VERIFY(log->isExpanded());
        QStringList logged;
        for (const WorkLogEntry &step : log->logs())
            logged.append(step.content);
        QCOMPARE(logged, QStringList{QStringLiteral("Looking at the second task.")});
        test::keepScreenshot(&view, QStringLiteral("stored-thread-stopped"));
        view.setOnScreen(false);
    }

    // Stop with the run's steps open above its text: the steps fold away, and the line the
    // person reads stays where it was on the screen, read mid-reply or at its end, with or
    // without steps above it.
    void stopKeepsTheReadLineInPlace_data()
    {
        QTest::addColumn<int>("stepCount");
        QTest::addColumn<bool>("atTheEnd");
        QTest::newRow("six steps, reading mid-reply") << 6 << false;
        QTest::newRow("six steps, following the end") << 6 << true;
        QTest::newRow("no steps, reading mid-reply") << 0 << false;
    }
    void stopKeepsTheReadLineInPlace()
    {
        QFETCH(int, stepCount);
        QFETCH(bool, atTheEnd);
        // Measured on a still screen: with the list's slides and scrolls easing, the place came
        // out a pixel off now and then.
        const test::AnimationsOff animationsOff;
        auto item = [](QJsonObject item) { return QJsonObject{{"type", "response.item.completed"}, {"item", item}}; };
        QList<QJsonObject> reply;
        for (int i = 0; i < stepCount; ++i) {
            reply.append(i % 2 ? item({{"type", "tool_call"},
                                       {"tool", QJsonObject{{"name", "Bash"}, {"command", QStringLiteral("ls /workspace/%1").arg(i)},
                                                            {"output", "a.txt\n"}}}})
                               : item({{"type", "reasoning"}, {"content", QStringLiteral("Step %1: looking further.").arg(i)}}));
        }
        QString longText;
        for (int line = 1; line <= 120; ++line)
            longText += QStringLiteral("Line %1 of a long answer that keeps going.\n\n").arg(line);
        reply.append(item({{"type", "text"}, {"content", longText}}));
        reply.append(item({{"type", "text"}, {"content", "The end."}}));
        service.setScriptedReply(reply);
        service.setEventPause(std::chrono::hours(1), int(reply.size()) - 1);
        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view, {1000, 700}));
        send(view, QStringLiteral("Write a lot"));
        QTRY_COMPARE(threads.streamingContent(), longText);
        MessageListView *list = view.messageList();
        QTRY_VERIFY(list->bubble(QStringLiteral("streaming")));
        QScrollBar *bar = list->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 1500);
        QTRY_VERIFY(!list->rowWidget(QStringLiteral("streaming"))->graphicsEffect());
        if (stepCount > 0)
            QTRY_VERIFY(list->bubble(QStringLiteral("streaming"))->workLogPanel()
                        && list->bubble(QStringLiteral("streaming"))->workLogPanel()->height() > 200);
        QTRY_COMPARE(bar->value(), bar->maximum());
        if (!atTheEnd)
            bar->setValue(bar->maximum() - 900);
        QCoreApplication::processEvents();
        // Where the reply's text stands on the screen: its top, and its end.
        const auto textPlace = [list](MessageBubble *bubble) {
            QWidget *text = bubble->replyText();
            const QPoint top = text->mapTo(list->viewport(), QPoint(0, 0));
            return std::pair<int, int>(top.y(), top.y() + text->height());
        };
        const auto before = textPlace(list->bubble(QStringLiteral("streaming")));
        test::keepScreenshot(&view, QStringLiteral("before-stop"));

        QTest::mouseClick(view.sendButton(), Qt::LeftButton);
        QTRY_VERIFY(!threads.isStreaming() && !threads.isStopping());
        // Read back: the person's message carries the service's own id.
        QTRY_VERIFY(threads.messages().first().id.startsWith(u"msg"));
        QTRY_COMPARE(threads.messages().size(), 2);
        const QString kept = threads.messages().last().id;
        QTRY_VERIFY(list->bubble(kept));
        QCoreApplication::processEvents();
        MessageBubble *bubble = list->bubble(kept);
        if (stepCount > 0) {
            QVERIFY(bubble->workLogPanel());
            QVERIFY(!bubble->workLogPanel()->isExpanded());
        }
        // Where the screen comes to rest: on a slow run the read-back is seen in two steps.
        if (atTheEnd)
            QTRY_COMPARE(textPlace(bubble).second, before.second);
        else
            QTRY_COMPARE(textPlace(bubble).first, before.first);
        test::keepScreenshot(&view, QStringLiteral("after-stop"));
        view.setOnScreen(false);
        threads.clearCurrentThread();
    }

    // Stop, and the thread read back from the service while the person reads: the stopped reply
    // hands its text and its steps to the service's reply of the same turn in one change, so the
    // line being read stands still at every frame from Stop until the screen rests, also when the
    // read-back answer is slow and the stopped stream ends meanwhile; a log the person opened
    // meanwhile stays open.
    void stopReadBackNeverMovesTheReadLine_data()
    {
        QTest::addColumn<bool>("atTheEnd");
        QTest::addColumn<bool>("opensTheLog");
        QTest::newRow("reading mid-reply") << false << false;
        QTest::newRow("following the end") << true << false;
        QTest::newRow("log opened before the read-back") << false << true;
    }
    void stopReadBackNeverMovesTheReadLine()
    {
        QFETCH(bool, atTheEnd);
        QFETCH(bool, opensTheLog);
        const test::AnimationsOff animationsOff;
        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view, {1000, 700}));
        test::LoopbackServer peer;
        const ServiceOnPeer onPeer(peer);
        const QJsonObject thread{{"id", "t_read"}, {"environmentId", "env-standin"}, {"title", "Write a lot"},
                                 {"status", "running"}, {"createdAt", "2026-01-15T09:00:00Z"}};
        peer.enqueue("POST", "/v1/threads", test::ScriptedAnswer::json(200, QJsonObject{{"thread", thread}}));
        const auto event = [](const QJsonObject &item) {
            return "data: "
                + QJsonDocument(QJsonObject{{"type", "response.item.completed"}, {"item", item}}).toJson(QJsonDocument::Compact)
                + "\n\n";
        };
        QByteArray steps;
        for (int i = 0; i < 6; ++i) {
            steps += i % 2 ? event({{"type", "tool_call"},
                                    {"tool", QJsonObject{{"name", "Bash"}, {"command", QStringLiteral("ls /workspace/%1").arg(i)},
                                                         {"output", "a.txt\n"}}}})
                           : event({{"type", "reasoning"}, {"content", QStringLiteral("Step %1: looking further.").arg(i)}});
        }
        QString longText;
        for (int line = 1; line <= 120; ++line)
            longText += QStringLiteral("Line %1 of a long answer that keeps going.\n\n").arg(line);
        // The run stalls after its text; once stopped, its stream ends while the read-back is on
        // its way, and the read-back answers last.
        peer.enqueue("POST", "/v1/threads/t_read/messages",
                     test::ScriptedAnswer(200)
                         .header("Content-Type", "text/event-stream")
                         .chunk(steps + event({{"type", "text"}, {"content", longText}}))
                         .pause()
                         .drop());
        peer.enqueue("POST", "/v1/threads/t_read/cancel", test::ScriptedAnswer::json(200, QJsonObject{}));
        const QJsonArray kept{QJsonObject{{"id", "s1"}, {"role", "user"}, {"content", "Write a lot"}},
                              QJsonObject{{"id", "s2"}, {"role", "assistant"}, {"content", longText.trimmed()}}};
        peer.enqueue("GET", "/v1/threads/t_read/messages",
                     test::ScriptedAnswer(200).pauseBeforeHead().body(QJsonDocument(QJsonObject{
                         {"object", "list"}, {"data", kept}, {"has_more", false}, {"total_count", 2}}).toJson()));
        peer.always("GET", "/v1/threads/t_read/logs",
                    test::ScriptedAnswer::json(200, QJsonObject{{"threadId", "t_read"}, {"logs", QJsonArray()}}));

        send(view, QStringLiteral("Write a lot"));
        QVERIFY(peer.waitForPause());
        QTRY_COMPARE(threads.streamingContent(), longText);
        MessageListView *list = view.messageList();
        QTRY_VERIFY(list->bubble(QStringLiteral("streaming")) && list->bubble(QStringLiteral("streaming"))->workLogPanel()
                    && list->bubble(QStringLiteral("streaming"))->workLogPanel()->height() > 200);
        QScrollBar *bar = list->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 1500);
        QTRY_COMPARE(bar->value(), bar->maximum());
        if (!atTheEnd)
            bar->setValue(bar->maximum() - 900);
        QCoreApplication::processEvents();

        // The reply's text on the screen: its top when read mid-reply, its end when followed.
        QPointer<QWidget> text = list->bubble(QStringLiteral("streaming"))->replyText();
        const auto place = [&]() -> std::optional<int> {
            if (!text || !text->isVisible()) {
                MessageBubble *reply = threads.messages().isEmpty() ? nullptr : list->bubble(threads.messages().last().id);
                text = reply ? reply->replyText() : nullptr;
            }
            if (!text || !text->isVisible())
                return std::nullopt;
            const int top = text->mapTo(list->viewport(), QPoint(0, 0)).y();
            return atTheEnd ? top + text->height() : top;
        };
        const std::optional<int> before = place();
        QVERIFY(before);
        struct Seen {
            QString when;
            std::optional<int> place;
            std::optional<int> expected;
        };
        QList<Seen> seen;
        // Where the text belongs: where it stood at Stop, or where the person's own click put it.
        std::optional<int> expected = before;
        bool watching = true;
        // Looked at as each layout request and each paint inside the list is delivered: what
        // stands then is what a frame may show, however slow the run.
        EventWatch watch([&](QObject *watched, QEvent *event) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (!watching || !widget || (widget != list->viewport() && !list->viewport()->isAncestorOf(widget)))
                return;
            if (event->type() == QEvent::Paint)
                seen.append({QStringLiteral("paint ") + QString::fromLatin1(widget->metaObject()->className()), place(), expected});
            else if (event->type() == QEvent::LayoutRequest)
                seen.append({QStringLiteral("layout ") + QString::fromLatin1(widget->metaObject()->className()), place(), expected});
        });
        const auto settle = [&](const QString &when) {
            for (int turn = 0; turn < 20; ++turn) {
                QTest::qWait(10);
                seen.append({when, place(), expected});
            }
        };

        QTest::mouseClick(view.sendButton(), Qt::LeftButton);
        QTRY_VERIFY(!threads.isStreaming() && !threads.isStopping());
        // Held: the stopped stream, and the read-back's answer.
        QTRY_COMPARE(peer.pausedCount(), 2);
        settle(QStringLiteral("stopped"));
        peer.resume();
        QTRY_COMPARE(peer.pausedCount(), 1);
        settle(QStringLiteral("stream ended"));
        if (opensTheLog) {
            WorkLogPanel *log = list->bubble(threads.messages().last().id)->workLogPanel();
            QVERIFY(log && !log->isExpanded());
            watching = false;
            QTest::mouseClick(log->header(), Qt::LeftButton);
            QTRY_VERIFY(log->isExpanded());
            // Where the text rests once the list has laid the opened log out: the same place
            // at three looks in a row, with the events between them handled.
            std::optional<int> last;
            int still = 0;
            QTRY_VERIFY([&] {
                const std::optional<int> now = place();
                still = now == last ? still + 1 : 0;
                last = now;
                return still >= 3;
            }());
            expected = place();
            watching = true;
            settle(QStringLiteral("log opened"));
        }
        peer.resume();
        QTRY_COMPARE(threads.messages().last().id, QStringLiteral("s2"));
        settle(QStringLiteral("read back"));
        QTRY_VERIFY(list->bubble(QStringLiteral("s2")) && list->bubble(QStringLiteral("s2"))->workLogPanel());
        settle(QStringLiteral("at rest"));
        QCOMPARE(list->bubble(QStringLiteral("s2"))->workLogPanel()->logs().size(), 6);
        QCOMPARE(list->bubble(QStringLiteral("s2"))->workLogPanel()->isExpanded(), opensTheLog);

        QStringList moved;
        for (const Seen &s : std::as_const(seen)) {
            if (s.place != s.expected)
                moved.append(s.when + QStringLiteral(": ") + (s.place ? QString::number(*s.place) : QStringLiteral("not shown")));
        }
        QVERIFY2(moved.isEmpty(), qPrintable(QStringLiteral("the text stood at %1 (%2 after the click), then elsewhere at %3 of %4 moments, first:\n")
                                                 .arg(*before).arg(expected.value_or(-1)).arg(moved.size()).arg(seen.size())
                                             + moved.mid(0, 8).join(u'\n')));
        view.setOnScreen(false);
        threads.clearCurrentThread();
    }

    // However a reply ends once the service has taken the task, what it showed stays, with its
    // steps, and the thread is read back for what the service kept. How it ended is told in the
    // words that fit: the service's own error or that no reply came at all in the banner; a reply
    // that may be cut off (a cut with its cause, or an answer closed without the run's end, also
    // before any event) says so on itself until the read-back confirms its end; nothing for a run
    // the service ended (with its completion event or an end marker).
    void replyEndIsToldAsItHappened_data()
    {
        QTest::addColumn<QString>("end");
        // The words the banner holds, and the whole banner when it says more than the service
        // said; no banner when both are empty.
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("banner");
        // What the reply says of its end until the read-back answers.
        QTest::addColumn<QString>("notice");
        // What the reply showed: "text" (a thought, then text), "steps" (a thought and a
        // command), or "nothing".
        QTest::addColumn<QString>("shown");
        const QString unended = "The reply may be cut off: the connection closed before the end of the run.";
        QTest::newRow("error event with a message") << "error" << "upstream exploded" << QString() << QString() << "text";
        QTest::newRow("error event without a message")
            << "error without message" << "Unknown error" << QString() << QString() << "text";
        QTest::newRow("stream.error") << "stream.error" << "gone" << QString() << QString() << "text";
        QTest::newRow("text items, then stream.completed") << "completed" << QString() << QString() << QString() << "text";
        QTest::newRow("steps only, then stream.completed") << "completed" << QString() << QString() << QString() << "steps";
        QTest::newRow("text items, then an end marker") << "done marker" << QString() << QString() << QString() << "text";
        QTest::newRow("closed without the run's completion") << "end" << QString() << QString() << unended << "text";
        QTest::newRow("closed, delimited by the close") << "end, close-delimited" << QString() << QString() << unended << "text";
        QTest::newRow("no events at all") << "end" << QString() << QString() << unended << "nothing";
        QTest::newRow("an end marker alone")
            << "done marker" << QString() << "The service ended its answer without a reply." << QString() << "nothing";
        QTest::newRow("closed after text")
            << "drop" << QString() << QString()
            << "The reply was cut off before it finished: the connection closed before the whole answer arrived." << "text";
        QTest::newRow("reset after text")
            << "reset" << QString() << QString() << "The reply was cut off before it finished: the connection was lost." << "text";
        QTest::newRow("stalled after text")
            << "stall" << QString() << QString() << "The reply was cut off before it finished: the request timed out." << "text";
        QTest::newRow("timed out after text")
            << "time-out" << QString() << QString() << "The reply was cut off before it finished: the request timed out." << "text";
    }
    void replyEndIsToldAsItHappened()
    {
        QFETCH(QString, end);
        QFETCH(QString, words);
        QFETCH(QString, banner);
        QFETCH(QString, notice);
        QFETCH(QString, shown);
        const bool withText = shown == "text";
        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view));
        // From here the agent API is a peer that misbehaves as a network can.
        test::LoopbackServer peer;
        const ServiceOnPeer onPeer(peer);
        const auto restore = qScopeGuard(
            [] { APIClient::shared().setTimeouts(APIClient::defaultRequestTimeout, APIClient::defaultExchangeTimeout); });
        const QJsonObject thread{{"id", "t_end"}, {"environmentId", "env-standin"}, {"title", "Explain it"},
                                 {"status", "running"}, {"createdAt", "2026-01-15T09:00:00Z"}};
        peer.enqueue("POST", "/v1/threads", test::ScriptedAnswer::json(200, QJsonObject{{"thread", thread}}));
        const auto event = [](const QJsonObject &object) {
            return "data: " + QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n\n";
        };
        const auto item = [&](const QJsonObject &item) { return event({{"type", "response.item.completed"}, {"item", item}}); };
        QByteArray events;
        if (shown != "nothing")
            events = item({{"type", "reasoning"}, {"content", "Reading the question."}});
        if (withText)
            events += item({{"type", "text"}, {"content", "The first part of the answer"}});
        else if (shown == "steps")
            events += item({{"type", "tool_call"},
                            {"tool", QJsonObject{{"name", "Bash"}, {"command", "ls /workspace"}, {"output", "a.txt\n"}}}});
        test::ScriptedAnswer stream = test::ScriptedAnswer(200).header("Content-Type", "text/event-stream");
        if (end == "end, close-delimited")
            stream.closeDelimited();
        if (end == "error")
            events += event({{"type", "error"}, {"message", "upstream exploded"}});
        else if (end == "error without message")
            events += event({{"type", "error"}});
        else if (end == "stream.error")
            events += event({{"type", "stream.error"}, {"message", "gone"}});
        else if (end == "completed")
            events += event({{"type", "stream.completed"}, {"run", QJsonObject{{"id", "run_1"}, {"status", "completed"}}}});
        else if (end == "done marker")
            events += "data: [DONE]\n\n";
        // An empty chunk would end a chunked answer: an answer without events has no body.
        if (!events.isEmpty())
            stream.chunk(events);
        // A connection that fails does so once the reply shows, not before the client read it.
        const bool failsAfterText = end == "drop" || end == "reset";
        if (failsAfterText)
            stream.pause();
        if (end == "drop")
            stream.drop();
        else if (end == "reset")
            stream.reset();
        else if (end == "stall" || end == "time-out")
            stream.hang();
        peer.enqueue("POST", "/v1/threads/t_end/messages", stream);
        // The screen's pre-warming of the environment may reach this peer too.
        peer.always("POST", "/v1/environments/env-standin/start", test::ScriptedAnswer::json(200, QJsonObject()));
        const QJsonArray kept{QJsonObject{{"id", "s1"}, {"role", "user"}, {"content", "Explain it"}},
                              QJsonObject{{"id", "s2"}, {"role", "assistant"}, {"content", "The answer, as kept"}}};
        peer.enqueue("GET", "/v1/threads/t_end/messages",
                     test::ScriptedAnswer(200).pauseBeforeHead().body(QJsonDocument(QJsonObject{
                         {"object", "list"}, {"data", kept}, {"has_more", false}, {"total_count", 2}}).toJson()));
        peer.always("GET", "/v1/threads/t_end/logs",
                    test::ScriptedAnswer::json(200, QJsonObject{{"threadId", "t_end"}, {"logs", QJsonArray()}}));
        // An answer closed without the run's end is confirmed by the thread's record: it is over.
        QJsonObject finished = thread;
        finished.insert("status", "completed");
        peer.always("GET", "/v1/threads/t_end", test::ScriptedAnswer::json(200, QJsonObject{{"thread", finished}}));

        send(view, QStringLiteral("Explain it"));
        if (failsAfterText) {
            QVERIFY(peer.waitForPause());
            QTRY_COMPARE(threads.currentWorkLogs().size(), withText ? 1 : 2);
            QTRY_VERIFY(!withText || !threads.streamingContent().isEmpty());
            peer.resume();
        } else if (end == "stall" || end == "time-out") {
            // Once the text shows, the stream meets the time-out for silence, or the one for the
            // whole exchange; the requests after it have the usual ones again.
            QTRY_COMPARE(threads.streamingContent(), QStringLiteral("The first part of the answer"));
            if (end == "stall")
                APIClient::shared().setTimeouts(std::chrono::milliseconds(0), APIClient::defaultExchangeTimeout);
            else
                APIClient::shared().setTimeouts(APIClient::defaultRequestTimeout, std::chrono::milliseconds(0));
            APIClient::shared().setTimeouts(APIClient::defaultRequestTimeout, APIClient::defaultExchangeTimeout);
        }
        // The run has ended when the thread is read back; the reply stays as it showed until then.
        QVERIFY(peer.waitForPause());
        QTRY_VERIFY(!threads.isStreaming());
        QCOMPARE(view.sendButton()->accessibleName(), L("Send message"));
        if (words.isEmpty() && banner.isEmpty()) {
            QVERIFY2(!view.errorBanner()->isVisible(), qPrintable(view.errorBanner()->message()));
            QCOMPARE(view.model().composer().errorMessage(), QString());
        } else {
            QTRY_VERIFY(view.errorBanner()->isVisible());
            const QString said = view.errorBanner()->message();
            if (!banner.isEmpty())
                QCOMPARE(said, banner);
            if (!words.isEmpty()) {
                QVERIFY2(said.contains(words), qPrintable(said));
                QVERIFY2(!said.contains(QStringLiteral("cut off")), qPrintable(said));
            }
        }
        MessageListView *list = view.messageList();
        // The service took the task: the person's message stays, and the composer is empty.
        QCOMPARE(threads.messages().first().role, QStringLiteral("user"));
        QCOMPARE(view.model().composer().taskInput(), QString());
        if (shown == "nothing" && notice.isEmpty()) {
            QCOMPARE(threads.messages().size(), 1);
        } else {
            QCOMPARE(threads.messages().size(), 2);
            const QString reply = threads.messages().last().id;
            QCOMPARE(threads.messages().last().role, QStringLiteral("assistant"));
            QTRY_VERIFY(list->bubble(reply));
            QCOMPARE(list->bubble(reply)->replyText()->content(), withText ? QStringLiteral("The first part of the answer") : QString());
            if (shown != "nothing") {
                QTRY_VERIFY(list->bubble(reply)->workLogPanel());
                QCOMPARE(list->bubble(reply)->workLogPanel()->logs().size(), withText ? 1 : 2);
            }
            QCOMPARE(replyNotice(view, reply), notice.isEmpty() ? std::nullopt : std::optional<QString>(notice));
        }
        test::keepScreenshot(&view, QStringLiteral("reply-end-") + QString::fromLatin1(QTest::currentDataTag()));

        // Read back: the reply as the service kept it, in the same row, with the run's steps.
        peer.resume();
        QTRY_COMPARE(threads.messages().last().id, QStringLiteral("s2"));
        QTRY_VERIFY(list->bubble(QStringLiteral("s2")));
        QCOMPARE(list->bubble(QStringLiteral("s2"))->replyText()->content(), QStringLiteral("The answer, as kept"));
        if (shown != "nothing") {
            QTRY_VERIFY(list->bubble(QStringLiteral("s2"))->workLogPanel());
            QCOMPARE(list->bubble(QStringLiteral("s2"))->workLogPanel()->logs().size(), withText ? 1 : 2);
        }
        // Its end is confirmed: the reply says nothing more of it.
        QCOMPARE(replyNotice(view, QStringLiteral("s2")), std::nullopt);
        QVERIFY(!view.errorBanner()->isVisible() || !banner.isEmpty() || !words.isEmpty());
        QByteArrayList unmatched;
        for (const test::RecordedRequest &request : peer.unmatched())
            unmatched.append(request.method + ' ' + request.target);
        QVERIFY2(unmatched.isEmpty(), unmatched.join(", ").constData());
        view.setOnScreen(false);
        threads.clearCurrentThread();
    }

    // The service answers the send with its stream's head, and the connection ends in the
    // "Thinking..." stretch, before the run's first event. The service has the task and its run
    // goes on: the task stays in the thread (not back in the composer, no second send), the reply
    // keeps its place and says at once that it may be cut off, and the thread's record is read
    // until the run is over; then the reply shows as the service kept it.
    void takenTaskStaysWhenCutBeforeItsFirstEvent_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("notice");
        QTest::newRow("reset") << "reset" << "The reply was cut off before it finished: the connection was lost.";
        QTest::newRow("orderly close")
            << "close" << "The reply may be cut off: the connection closed before the end of the run.";
        QTest::newRow("chunk cut short")
            << "cut" << "The reply was cut off before it finished: the connection closed before the whole answer arrived.";
    }
    void takenTaskStaysWhenCutBeforeItsFirstEvent()
    {
        QFETCH(QString, end);
        QFETCH(QString, notice);
        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view));
        test::LoopbackServer peer;
        const ServiceOnPeer onPeer(peer);
        const QString id = QStringLiteral("t_taken_") + end;
        const QByteArray path = "/v1/threads/" + id.toLatin1();
        QJsonObject thread{{"id", id}, {"environmentId", "env-standin"}, {"title", "Explain it"},
                           {"status", "running"}, {"createdAt", "2026-01-15T09:00:00Z"}};
        peer.enqueue("POST", "/v1/threads", test::ScriptedAnswer::json(200, QJsonObject{{"thread", thread}}));
        peer.always("POST", "/v1/environments/env-standin/start", test::ScriptedAnswer::json(200, QJsonObject()));
        // The head, then nothing of the run.
        test::ScriptedAnswer stream = test::ScriptedAnswer(200).header("Content-Type", "text/event-stream");
        if (end == "reset")
            stream.pause().reset();
        else if (end == "cut")
            stream.chunk(": thinking\n\n").cutAt(5);
        peer.enqueue("POST", path + "/messages", stream);
        // The record, read as the answer ends: held, then the run still going; then it is over.
        peer.enqueue("GET", path, test::ScriptedAnswer::json(200, QJsonObject{{"thread", thread}}).pauseBeforeHead());
        QJsonObject finished = thread;
        finished.insert("status", "completed");
        peer.always("GET", path, test::ScriptedAnswer::json(200, QJsonObject{{"thread", finished}}));
        const QJsonArray kept{QJsonObject{{"id", "s1"}, {"role", "user"}, {"content", "Explain it"}},
                              QJsonObject{{"id", "s2"}, {"role", "assistant"}, {"content", "The whole answer"}}};
        peer.always("GET", path + "/messages",
                    test::ScriptedAnswer::json(200, QJsonObject{{"object", "list"}, {"data", kept},
                                                                {"has_more", false}, {"total_count", 2}}));
        peer.always("GET", path + "/logs", test::ScriptedAnswer::json(200, QJsonObject{{"threadId", id}, {"logs", QJsonArray()}}));
        const auto sent = [&](const QByteArray &method, const QByteArray &route) {
            return std::count_if(peer.requests().cbegin(), peer.requests().cend(), [&](const test::RecordedRequest &r) {
                return r.method == method && r.path() == route;
            });
        };

        send(view, QStringLiteral("Explain it"));
        if (end == "reset") {
            QVERIFY(peer.waitForPause());
            peer.resume();
        }
        // The record's read is held: what shows now is what the cut left.
        QVERIFY(peer.waitForPause());
        QTRY_VERIFY(!threads.isStreaming());
        QCOMPARE(view.model().composer().taskInput(), QString());
        QCOMPARE(threads.messages().size(), 2);
        QCOMPARE(threads.messages().first().content, QStringLiteral("Explain it"));
        const QString reply = threads.messages().last().id;
        QCOMPARE(threads.messages().last().role, QStringLiteral("assistant"));
        QTRY_COMPARE(replyNotice(view, reply), std::optional<QString>(notice));
        QVERIFY2(!view.errorBanner()->isVisible(), qPrintable(view.errorBanner()->message()));
        test::keepScreenshot(&view, QStringLiteral("taken-then-") + end);

        // The run goes on; the reply keeps saying so until the record says the run is over.
        peer.resume();
        QTRY_COMPARE(threads.messages().last().id, QStringLiteral("s2"));
        QTRY_VERIFY(view.messageList()->bubble(QStringLiteral("s2")));
        QCOMPARE(view.messageList()->bubble(QStringLiteral("s2"))->replyText()->content(), QStringLiteral("The whole answer"));
        QCOMPARE(replyNotice(view, QStringLiteral("s2")), std::nullopt);
        QTRY_COMPARE(sent("GET", path + "/logs"), 1);
        QVERIFY(sent("GET", path) >= 2);
        QCOMPARE(sent("POST", path + "/messages"), 1);
        QVERIFY(!view.errorBanner()->isVisible());
        QCOMPARE(view.model().composer().taskInput(), QString());
        view.setOnScreen(false);
        threads.clearCurrentThread();
    }

    // An answer that ends mid-reply without the run's end: a service that dies closes its answer
    // as orderly as one that ends it. The reply says at once, on itself, that it may be cut off;
    // the thread's record, read back, says which it was: a run that is over shows the reply as
    // the service kept it and the reply says nothing more; a run still going, or a thread that
    // cannot be read, keeps it saying so, with why; a thread that is gone is told in the banner.
    // A reset, or a cut inside a chunk, is a cut whatever the read-back answers.
    void replyEndedWithoutTheRunsEndIsConfirmed_data()
    {
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QString>("readBack");
        // What the reply says of its end once the read-back has answered; empty for nothing.
        QTest::addColumn<QString>("notice");
        // Every banner shown, in order.
        QTest::addColumn<QStringList>("told");
        const QString gone = L("thread_gone");
        const QString reset = "The reply was cut off before it finished: the connection was lost.";
        const QString inChunk = "The reply was cut off before it finished: the connection closed before the whole answer arrived.";
        const QString unread = "the connection closed before the answer arrived.";
        const QList<std::tuple<QString, QString, QString, QStringList>> rows{
            {"orderly close", "finished", {}, {}},
            {"orderly close", "still running",
             "The reply may be cut off: the connection closed while the agent is still working on the task.", {}},
            {"orderly close", "failing",
             "The reply may be cut off: the connection closed before the end of the run, and the thread could not be "
             "read again: " + unread, {}},
            {"orderly close", "gone", {}, {gone}},
            {"reset", "finished", {}, {}},
            {"reset", "still running", reset, {}},
            {"reset", "failing", reset + " The thread could not be read again: " + unread, {}},
            {"reset", "gone", {}, {gone}},
            {"cut inside a chunk", "finished", {}, {}},
            {"cut inside a chunk", "still running", inChunk, {}},
            {"cut inside a chunk", "failing", inChunk + " The thread could not be read again: " + unread, {}},
            {"cut inside a chunk", "gone", {}, {gone}},
        };
        for (const auto &[cut, readBack, notice, told] : rows)
            QTest::addRow("%s, read back %s", qPrintable(cut), qPrintable(readBack)) << cut << readBack << notice << told;
    }
    void replyEndedWithoutTheRunsEndIsConfirmed()
    {
        QFETCH(QString, cut);
        QFETCH(QString, readBack);
        QFETCH(QString, notice);
        QFETCH(QStringList, told);
        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view));
        test::LoopbackServer peer;
        const ServiceOnPeer onPeer(peer);
        QStringList console;
        const test::CallbackScope sink(Console::setSink, [&](const QString &line) { console.append(line); });
        QStringList banners;
        connect(&view.model().composer(), &ComposerModel::errorChanged, &view, [&](bool shown, const QString &message) {
            if (shown)
                banners.append(message);
        });
        // A thread of its own for each case: a read of an earlier case that retries after its
        // peer went says nothing of this one.
        const QString id = QStringLiteral("t_cut%1").arg(++unendedCases);
        const QByteArray path = "/v1/threads/" + id.toLatin1();
        QJsonObject thread{{"id", id}, {"environmentId", "env-standin"}, {"title", "Explain it"},
                           {"status", "running"}, {"createdAt", "2026-01-15T09:00:00Z"}};
        peer.enqueue("POST", "/v1/threads", test::ScriptedAnswer::json(200, QJsonObject{{"thread", thread}}));
        peer.always("POST", "/v1/environments/env-standin/start", test::ScriptedAnswer::json(200, QJsonObject()));
        const auto event = [](const QJsonObject &object) {
            return "data: " + QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n\n";
        };
        const auto item = [&](const QJsonObject &item) { return event({{"type", "response.item.completed"}, {"item", item}}); };
        const QByteArray shown = item({{"type", "reasoning"}, {"content", "Reading the question."}})
            + item({{"type", "text"}, {"content", "The first part of the answer"}});
        // Held once the reply shows, so that the connection ends after the client read it.
        test::ScriptedAnswer stream = test::ScriptedAnswer(200).header("Content-Type", "text/event-stream");
        if (cut == "orderly close") {
            stream.closeDelimited().chunk(shown).pause();
        } else if (cut == "reset") {
            stream.chunk(shown).pause().reset();
        } else {
            // The next chunk is on its way when the connection closes.
            const QByteArray more = item({{"type", "text"}, {"content", " and the rest of it"}});
            const qint64 firstChunk = QByteArray::number(shown.size(), 16).size() + 2 + shown.size() + 2;
            stream.chunk(shown).pause().chunk(more).cutAt(firstChunk + 12);
        }
        peer.enqueue("POST", path + "/messages", stream);
        const QJsonObject asked{{"id", "s1"}, {"role", "user"}, {"content", "Explain it"}};
        QJsonArray kept{asked};
        if (readBack == "finished") {
            thread.insert("status", "completed");
            kept.append(QJsonObject{{"id", "s2"}, {"role", "assistant"}, {"content", "The answer, as kept"}});
        }
        const auto list = [](const QJsonArray &data) {
            return QJsonObject{{"object", "list"}, {"data", data}, {"has_more", false}, {"total_count", data.size()}};
        };
        // The record's first answer is held, and says the run goes on: what the reply says until
        // then is said at once.
        QJsonObject stillRunning = thread;
        stillRunning.insert("status", "running");
        peer.enqueue("GET", path, test::ScriptedAnswer::json(200, QJsonObject{{"thread", stillRunning}}).pauseBeforeHead());
        for (const QByteArray &route : {path, path + "/messages", path + "/logs"}) {
            if (readBack == "failing")
                peer.always("GET", route, test::ScriptedAnswer::closeAfterRequest());
            else if (readBack == "gone")
                peer.always("GET", route, test::ScriptedAnswer::json(404, QJsonObject{{"error", "thread not found"}}));
        }
        if (readBack == "finished" || readBack == "still running") {
            peer.always("GET", path, test::ScriptedAnswer::json(200, QJsonObject{{"thread", thread}}));
            peer.always("GET", path + "/messages", test::ScriptedAnswer::json(200, list(kept)));
            peer.always("GET", path + "/logs", test::ScriptedAnswer::json(200, QJsonObject{{"threadId", id}, {"logs", QJsonArray()}}));
        }

        send(view, QStringLiteral("Explain it"));
        QVERIFY(peer.waitForPause());
        QTRY_COMPARE(threads.streamingContent(), QStringLiteral("The first part of the answer"));
        peer.resume();
        QTRY_VERIFY(!threads.isStreaming());
        QCOMPARE(view.sendButton()->accessibleName(), L("Send message"));
        // The record's read is held: the reply says already that it may be cut off.
        QVERIFY(peer.waitForPause());
        const QString reply = threads.messages().last().id;
        QCOMPARE(threads.messages().size(), 2);
        const QString atOnce =
            cut == "reset"                ? QStringLiteral("The reply was cut off before it finished: the connection was lost.")
            : cut == "cut inside a chunk" ? QStringLiteral("The reply was cut off before it finished: the connection closed "
                                                           "before the whole answer arrived.")
                                          : QStringLiteral("The reply may be cut off: the connection closed before the end of the run.");
        QTRY_COMPARE(replyNotice(view, reply), std::optional<QString>(atOnce));
        QVERIFY(banners.isEmpty());
        peer.resume();

        // The read-back has answered: the service's reply in place and its log asked, the run
        // seen still going, the first read failed, or the thread gone.
        const auto requested = [&](const QByteArray &route) {
            return std::count_if(peer.requests().cbegin(), peer.requests().cend(),
                                 [&](const test::RecordedRequest &request) { return request.path() == route; });
        };
        if (readBack == "finished") {
            QTRY_COMPARE(threads.messages().last().id, QStringLiteral("s2"));
            QTRY_COMPARE(requested(path + "/logs"), 1);
        }
        else if (readBack == "still running")
            QTRY_VERIFY(!console.filter(QStringLiteral("still runs: ") + id).isEmpty());
        else if (readBack == "failing")
            QTRY_VERIFY(!console.filter(QStringLiteral("Failed to read the thread back: ") + id).isEmpty());
        if (banners.size() < told.size())
            QTRY_COMPARE(banners, told);
        QCOMPARE(banners, told);

        MessageListView *messages = view.messageList();
        const QString last = threads.messages().last().id;
        QCOMPARE(threads.messages().size(), 2);
        QTRY_VERIFY(messages->bubble(last));
        QCOMPARE(messages->bubble(last)->replyText()->content(), readBack == "finished"
                     ? QStringLiteral("The answer, as kept") : QStringLiteral("The first part of the answer"));
        QTRY_VERIFY(messages->bubble(last)->workLogPanel());
        QCOMPARE(messages->bubble(last)->workLogPanel()->logs().size(), 1);
        QTRY_COMPARE(replyNotice(view, last), notice.isEmpty() ? std::nullopt : std::optional<QString>(notice));
        test::keepScreenshot(&view, QStringLiteral("reply-unended-") + QString::fromLatin1(QTest::currentDataTag()));
        QByteArrayList unmatched;
        for (const test::RecordedRequest &request : peer.unmatched())
            if (request.target.contains(id.toLatin1()))
                unmatched.append(request.method + ' ' + request.target);
        QVERIFY2(unmatched.isEmpty(), unmatched.join(", ").constData());
        view.setOnScreen(false);
        threads.clearCurrentThread();
    }

    // A reply cut while the service cannot be read again says so on itself from the cut on, and
    // goes on saying so: the first failed read of the thread is told at once on the reply, the
    // read is tried again after waits of seconds, a minute in all, and the reply still says so
    // when they are over, unless a later read put it right (the reply then shows what the service
    // kept and says nothing more) or the person dismissed it.
    void cutReplyKeepsSayingSo_data()
    {
        QTest::addColumn<int>("failedReads");
        QTest::addColumn<bool>("dismissed");
        QTest::newRow("the service back at the third read") << 2 << false;
        QTest::newRow("the service away for good") << 1 + TimelineModel::replyReadRetries << false;
        QTest::newRow("dismissed, the service away for good") << 1 + TimelineModel::replyReadRetries << true;
    }
    void cutReplyKeepsSayingSo()
    {
        QFETCH(int, failedReads);
        QFETCH(bool, dismissed);
        // The waits between reads, and the banner's hide, end only when the case says; shorter
        // waits run.
        LongWaitsHeld clock(std::chrono::seconds(2));

        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view));
        test::LoopbackServer peer;
        const ServiceOnPeer onPeer(peer);
        QStringList console;
        const test::CallbackScope sink(Console::setSink, [&](const QString &line) { console.append(line); });
        const QString id = QStringLiteral("t_away%1").arg(failedReads + (dismissed ? 100 : 0));
        const QByteArray path = "/v1/threads/" + id.toLatin1();
        peer.always("POST", "/v1/environments/env-standin/start", test::ScriptedAnswer::json(200, QJsonObject()));
        QJsonObject thread = scriptSendCutAfterText(peer, id);
        // The service cannot be reached for `failedReads` reads of the record; then it is back,
        // the run over.
        for (int i = 0; i < failedReads; ++i)
            peer.enqueue("GET", path, test::ScriptedAnswer::closeAfterRequest());
        thread.insert("status", "completed");
        peer.always("GET", path, test::ScriptedAnswer::json(200, QJsonObject{{"thread", thread}}));
        const QJsonArray kept{QJsonObject{{"id", "s1"}, {"role", "user"}, {"content", "Explain it"}},
                              QJsonObject{{"id", "s2"}, {"role", "assistant"}, {"content", "The whole answer"}}};
        peer.always("GET", path + "/messages",
                    test::ScriptedAnswer::json(200, QJsonObject{{"object", "list"}, {"data", kept},
                                                                {"has_more", false}, {"total_count", 2}}));
        peer.always("GET", path + "/logs", test::ScriptedAnswer::json(200, QJsonObject{{"threadId", id}, {"logs", QJsonArray()}}));
        const auto reads = [&] {
            return std::count_if(peer.requests().cbegin(), peer.requests().cend(),
                                 [&](const test::RecordedRequest &r) { return r.method == "GET" && r.path() == path; });
        };

        send(view, QStringLiteral("Explain it"));
        QVERIFY(peer.waitForPause());
        QTRY_COMPARE(threads.streamingContent(), QStringLiteral("The first part"));
        peer.resume();
        QTRY_VERIFY(!threads.isStreaming());
        const QString reply = threads.messages().last().id;
        // The cut, and the first read that failed, are told on the reply before any wait is over.
        const QString cut = QStringLiteral("The reply was cut off before it finished: the connection was lost.");
        const QString unread = cut + QStringLiteral(" The thread could not be read again: the connection closed before "
                                                    "the answer arrived.");
        QTRY_COMPARE(replyNotice(view, reply), std::optional<QString>(unread));
        QCOMPARE(clock.released(), 0);
        QCOMPARE(reads(), 1);
        QVERIFY(!view.errorBanner()->isVisible());
        test::keepScreenshot(&view, QStringLiteral("cut-reply-unread"));
        if (dismissed) {
            Banner *notice = view.messageList()->bubble(reply)->notice();
            auto *close = notice->findChild<QAbstractButton *>();
            QVERIFY(close);
            QCOMPARE(close->accessibleName(), L("Dismiss"));
            QTest::mouseClick(close, Qt::LeftButton);
            QTRY_COMPARE(replyNotice(view, reply), std::nullopt);
        }

        // The waits between reads end one after another.
        for (int wait = 1; wait <= TimelineModel::replyReadRetries && wait < failedReads + 1; ++wait) {
            QTRY_COMPARE(clock.asked(), wait);
            clock.releaseOne();
            QTRY_COMPARE(reads(), wait + 1);
        }
        if (failedReads <= TimelineModel::replyReadRetries) {
            // A later read put it right: the reply as the service kept it, and nothing more said.
            QTRY_COMPARE(threads.messages().last().id, QStringLiteral("s2"));
            QCOMPARE(replyNotice(view, QStringLiteral("s2")), std::nullopt);
            QTRY_VERIFY(view.messageList()->bubble(QStringLiteral("s2")));
            QCOMPARE(view.messageList()->bubble(QStringLiteral("s2"))->replyText()->content(),
                     QStringLiteral("The whole answer"));
            // The read-back has read the log too: nothing of it is left on its way.
            QTRY_VERIFY(std::any_of(peer.requests().cbegin(), peer.requests().cend(), [&](const test::RecordedRequest &r) {
                return r.path() == path + "/logs";
            }));
        } else {
            // A minute of waits and reads later, the reply still says so (or nothing, dismissed);
            // no more reads are made.
            QTRY_COMPARE(console.filter(QStringLiteral("Failed to read the thread back: ") + id).size(), failedReads);
            QCOMPARE(threads.messages().last().id, reply);
            QCOMPARE(replyNotice(view, reply), dismissed ? std::nullopt : std::optional<QString>(unread));
            QCOMPARE(clock.asked(), TimelineModel::replyReadRetries);
            QCOMPARE(reads(), 1 + TimelineModel::replyReadRetries);
            QVERIFY(!view.errorBanner()->isVisible());
        }
        test::keepScreenshot(&view, QStringLiteral("cut-reply-later-") + QString::number(failedReads));
        view.setOnScreen(false);
        threads.clearCurrentThread();
    }

    // The person goes to the thread list while the reply streams and opens the same thread again:
    // that screen follows the run by reading it again. The service then goes away: the send's
    // cut is told on the reply on the screen that shows it, and that screen goes on following
    // the run (Stop stays) until the thread, read again once the service is back, shows it over.
    void cutWhileAnotherScreenFollowsTheRun()
    {
        // The waits between the reply's read-backs end only when the case says; the follow's run.
        LongWaitsHeld clock(std::chrono::seconds(2));
        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view));
        test::LoopbackServer peer;
        const ServiceOnPeer onPeer(peer);
        scriptScreenLists(peer);
        const QString id = QStringLiteral("t_followed_cut");
        const QByteArray path = "/v1/threads/" + id.toLatin1();
        QJsonObject thread = scriptSendCutAfterText(peer, id);
        // What the service holds: the run going on, then away, then back with the run over.
        enum class Held { running, away, over } held = Held::running;
        const auto answer = [&](const QJsonObject &body) {
            return held == Held::away ? test::ScriptedAnswer::closeAfterRequest() : test::ScriptedAnswer::json(200, body);
        };
        peer.handle("GET", path, [&](const test::RecordedRequest &) {
            QJsonObject now = thread;
            now.insert("status", held == Held::over ? "completed" : "running");
            return answer(QJsonObject{{"thread", now}});
        });
        peer.handle("GET", path + "/messages", [&](const test::RecordedRequest &) {
            QJsonArray kept{QJsonObject{{"id", "s1"}, {"role", "user"}, {"content", "Explain it"}}};
            if (held == Held::over)
                kept.append(QJsonObject{{"id", "s2"}, {"role", "assistant"}, {"content", "The whole answer"}});
            return answer(QJsonObject{{"object", "list"}, {"data", kept}, {"has_more", false}, {"total_count", kept.size()}});
        });
        peer.handle("GET", path + "/logs", [&](const test::RecordedRequest &) {
            return answer(QJsonObject{{"threadId", id}, {"logs", QJsonArray()}});
        });

        send(view, QStringLiteral("Explain it"));
        QVERIFY(peer.waitForPause());
        QTRY_COMPARE(threads.streamingContent(), QStringLiteral("The first part"));
        // Opened again from the thread list, as the list opens it.
        const std::unique_ptr<VorlixView> opened = openStored(Thread::fromJson(thread));
        QVERIFY(opened);
        VorlixView &followed = *opened;
        QTRY_VERIFY(followed.model().timeline().isPollingLogs());
        QCOMPARE(followed.sendButton()->accessibleName(), QStringLiteral("Stop response"));

        held = Held::away;
        peer.resume();
        // The send's end: its reply stays, and says on the screen that shows it that it may be cut off.
        QTRY_VERIFY(threads.messages().size() == 2 && threads.messages().last().messageRole() == ThreadMessageRole::assistant);
        const QString reply = threads.messages().last().id;
        const QString cut = QStringLiteral("The reply was cut off before it finished: the connection was lost.");
        QTRY_VERIFY(replyNotice(followed, reply).value_or(QString()).startsWith(cut));
        QCOMPARE(followed.messageList()->bubble(reply)->replyText()->content(), QStringLiteral("The first part"));
        // The follow goes on: Stop stays, and the reply's text shows once.
        QVERIFY(followed.model().timeline().isPollingLogs());
        QVERIFY(threads.isStreaming());
        QCOMPARE(followed.sendButton()->accessibleName(), QStringLiteral("Stop response"));
        QVERIFY(threads.streamingContent().isEmpty());
        test::keepScreenshot(&followed, QStringLiteral("cut-while-followed"));

        // The service is back with the run over: the follow ends, with the reply as kept.
        held = Held::over;
        QTRY_VERIFY(!followed.model().timeline().isPollingLogs());
        QTRY_COMPARE(threads.messages().last().id, QStringLiteral("s2"));
        QTRY_COMPARE(followed.sendButton()->accessibleName(), L("Send message"));
        QVERIFY(!threads.isStreaming());
        QCOMPARE(replyNotice(followed, QStringLiteral("s2")), std::nullopt);
        clock.releaseAll();
        followed.setOnScreen(false);
        view.setOnScreen(false);
        threads.clearCurrentThread();
    }

    // A success answer whose body is the service's JSON error, or a line of plain text, instead
    // of a stream ran nothing:
    // the banner holds the service's own words, as for its error event, never a cut; the task
    // goes back to the composer as for any refused task.
    void jsonErrorUnderSuccessIsTheServicesWords_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("banner");
        QTest::newRow("error") << QByteArray(R"({"error": "The agent is busy with another task"})")
                               << "The task stopped with an error: The agent is busy with another task";
        QTest::newRow("error object") << QByteArray("{\n  \"error\": {\"message\": \"Quota exceeded\", \"code\": 7}\n}\n")
                                      << "The task stopped with an error: Quota exceeded";
        QTest::newRow("message") << QByteArray(R"({"message": "Thread is archived"})")
                                 << "The task stopped with an error: Thread is archived";
        QTest::newRow("error without words") << QByteArray(R"({"error": {"code": 7}})")
                                             << "The task stopped with an error: Unknown error";
        // A line of plain text in place of the stream is the service's words too.
        QTest::newRow("a line of plain text") << QByteArray("overloaded\n")
                                              << "The task stopped with an error: overloaded";
    }
    void jsonErrorUnderSuccessIsTheServicesWords()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, banner);
        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view));
        test::LoopbackServer peer;
        const ServiceOnPeer onPeer(peer);
        const QJsonObject thread{{"id", "t_json"}, {"environmentId", "env-standin"}, {"title", "Explain it"},
                                 {"status", "idle"}, {"createdAt", "2026-01-15T09:00:00Z"}};
        peer.enqueue("POST", "/v1/threads", test::ScriptedAnswer::json(200, QJsonObject{{"thread", thread}}));
        peer.enqueue("POST", "/v1/threads/t_json/messages",
                     test::ScriptedAnswer(200).header("Content-Type", "application/json").body(body));
        peer.always("POST", "/v1/environments/env-standin/start", test::ScriptedAnswer::json(200, QJsonObject()));

        send(view, QStringLiteral("Explain it"));
        QTRY_VERIFY(view.errorBanner()->isVisible());
        QCOMPARE(view.errorBanner()->message(), banner);
        QTRY_VERIFY(!threads.isStreaming());
        QCOMPARE(view.model().composer().taskInput(), QStringLiteral("Explain it"));
        QVERIFY(threads.messages().isEmpty());
        QCOMPARE(view.sendButton()->accessibleName(), L("Send message"));
        QByteArrayList unmatched;
        for (const test::RecordedRequest &request : peer.unmatched())
            unmatched.append(request.method + ' ' + request.target);
        QVERIFY2(unmatched.isEmpty(), unmatched.join(", ").constData());
        view.setOnScreen(false);
        threads.clearCurrentThread();
    }

    // The service ends a run with an error whose message is anything from a few words to a
    // megabyte (a whole traceback): the banner keeps to a few lines inside the window, its dismiss
    // button in reach, shows the message's start cut between characters, and its context menu
    // copies the whole message.
    void longServiceErrorKeepsTheBannerSmall_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QSize>("window");
        const auto traceback = [](qsizetype size) {
            QString out = QStringLiteral("Traceback (most recent call last):\n");
            for (int frame = 0; out.size() < size; ++frame)
                out += QStringLiteral("  File \"/workspace/app/stage_%1.py\", line %2, in run\n"
                                      "    result = stage.execute(context)\n")
                           .arg(frame % 23)
                           .arg(100 + frame);
            return out + QStringLiteral("RuntimeError: the stage failed");
        };
        const QSize window(1280, 820);
        QTest::newRow("short") << QStringLiteral("upstream exploded") << window;
        QTest::newRow("2 KB traceback") << traceback(2048) << window;
        QTest::newRow("30 KB traceback") << traceback(30 * 1024) << window;
        QTest::newRow("30 KB traceback, small window") << traceback(30 * 1024) << QSize(760, 560);
        QTest::newRow("30 KB without a space") << QStringLiteral("aGVsbG8gd29ybGQ").repeated(2048) << window;
        QTest::newRow("1 MB traceback") << traceback(1024 * 1024) << window;
        QTest::newRow("families and flags across the cut")
            << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F600\U0001F1E9\U0001F1EA").repeated(400)
            << window;
        // One character of any length: Qt shapes one character whole, at a cost that grows faster
        // than its length (a megabyte of marks held the window for half a minute).
        QTest::newRow("one letter under a megabyte of marks") << u'a' + QString(1 << 20, QChar(0x0301)) << window;
        QString joined = QStringLiteral("\U0001F468");
        while (joined.size() < 10 * 1024)
            joined += QStringLiteral("\u200D\U0001F469");
        QTest::newRow("one emoji joined over and over") << joined << window;
        QTest::newRow("a word, then one letter under marks")
            << QStringLiteral("Failed: ") + u'x' + QString(100 * 1024, QChar(0x0323)) << window;
    }
    void longServiceErrorKeepsTheBannerSmall()
    {
        QFETCH(QString, message);
        QFETCH(QSize, window);
        // The banner's 5-second hide waits until the checks are done, however busy the machine.
        LongWaitsHeld clock(std::chrono::seconds(5));
        const test::AnimationsOff animationsOff;

        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view, window));
        test::LoopbackServer peer;
        const ServiceOnPeer onPeer(peer);
        const QJsonObject thread{{"id", "t_fail"}, {"environmentId", "env-standin"}, {"title", "Run the pipeline"},
                                 {"status", "running"}, {"createdAt", "2026-01-15T09:00:00Z"}};
        peer.enqueue("POST", "/v1/threads", test::ScriptedAnswer::json(200, QJsonObject{{"thread", thread}}));
        const auto event = [](const QJsonObject &object) {
            return "data: " + QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n\n";
        };
        peer.enqueue("POST", "/v1/threads/t_fail/messages",
                     test::ScriptedAnswer(200)
                         .header("Content-Type", "text/event-stream")
                         .chunk(event({{"type", "response.item.completed"},
                                       {"item", QJsonObject{{"type", "reasoning"}, {"content", "Running the stages."}}}})
                                + event({{"type", "error"}, {"message", message}})));
        peer.always("POST", "/v1/environments/env-standin/start", test::ScriptedAnswer::json(200, QJsonObject()));
        peer.always("GET", "/v1/threads/t_fail/messages",
                    test::ScriptedAnswer::json(200, QJsonObject{{"object", "list"}, {"data", QJsonArray()},
                                                                {"has_more", false}, {"total_count", 0}}));
        peer.always("GET", "/v1/threads/t_fail/logs",
                    test::ScriptedAnswer::json(200, QJsonObject{{"threadId", "t_fail"}, {"logs", QJsonArray()}}));

        send(view, QStringLiteral("Run the pipeline"));
        Banner *banner = view.errorBanner();
        QTRY_VERIFY(banner->isVisible());
        QTRY_VERIFY(!threads.isStreaming());
        const QString said = banner->message();
        QVERIFY(said.contains(message));

        // A few lines, inside the window, the dismiss button within it.
        auto *text = banner->findChild<FewLinesText *>();
        QVERIFY(text);
        QVERIFY2(text->shownLineCount() <= Banner::longestMessageLines, qPrintable(QString::number(text->shownLineCount())));
        const int fewLines = Banner::longestMessageLines * (QFontMetrics(text->font()).height() + 1) + 24;
        QVERIFY2(banner->height() <= fewLines, qPrintable(QStringLiteral("%1 px high").arg(banner->height())));
        const QRect inWindow(banner->mapTo(&view, QPoint(0, 0)), banner->size());
        QVERIFY2(view.rect().contains(inWindow), qPrintable(QStringLiteral("banner at %1,%2 %3x%4")
                                                                .arg(inWindow.x()).arg(inWindow.y())
                                                                .arg(inWindow.width()).arg(inWindow.height())));
        auto *dismiss = banner->findChild<QAbstractButton *>();
        QVERIFY(dismiss && dismiss->isVisible());
        QCOMPARE(dismiss->accessibleName(), L("Dismiss error"));
        QVERIFY(inWindow.contains(QRect(dismiss->mapTo(&view, QPoint(0, 0)), dismiss->size())));

        // What shows is the message's start, cut between two characters as a reader sees them,
        // or inside one too long to show whole, after its first units.
        const QString shown = banner->shownMessage();
        if (said.size() < 200) {
            QCOMPARE(shown, said);
        } else {
            QVERIFY2(shown.endsWith(u'…'), qPrintable(shown.left(200)));
            const QString start = shown.chopped(1);
            QVERIFY2(said.startsWith(start), qPrintable(shown.left(200)));
            const std::vector<bool> boundaries = test::characterBoundaries(said.left(start.size() + 8));
            qsizetype characterStart = start.size();
            while (!boundaries.at(size_t(characterStart)))
                --characterStart;
            QVERIFY2(characterStart == start.size() || start.size() - characterStart >= text::longestCharacter - 1,
                     qPrintable(QStringLiteral("cut %1 units into a character").arg(start.size() - characterStart)));
        }
        test::keepScreenshot(&view, QStringLiteral("long-error-") + QString::number(message.size()));

        // Its context menu copies the whole message.
        QGuiApplication::clipboard()->clear();
        // A right click as the window gets it, which makes the context menu's event of it.
        QWindow *windowHandle = view.window()->windowHandle();
        QTest::mouseClick(windowHandle, Qt::RightButton, {}, windowHandle->mapFromGlobal(text->mapToGlobal(QPoint(4, 4))));
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), L("Copy"));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().first()).center());
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(QGuiApplication::clipboard()->text(), said);

        // The dismiss button takes it away.
        QTest::mouseClick(dismiss, Qt::LeftButton);
        QVERIFY(!banner->isVisible());
        clock.releaseAll();
        view.setOnScreen(false);
        threads.clearCurrentThread();
    }

    // The person leaves a chat for a new one while its reply streams, and the connection is then
    // lost: the screen that sent it says the reply was cut off, and why, never the bare failure;
    // the new chat shows nothing of the old run.
    void cutAfterLeavingTheChatIsToldAsACut()
    {
        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view));
        test::LoopbackServer peer;
        const ServiceOnPeer onPeer(peer);
        const QJsonObject thread{{"id", "t_left"}, {"environmentId", "env-standin"}, {"title", "Explain it"},
                                 {"status", "running"}, {"createdAt", "2026-01-15T09:00:00Z"}};
        peer.enqueue("POST", "/v1/threads", test::ScriptedAnswer::json(200, QJsonObject{{"thread", thread}}));
        const QJsonObject text{{"type", "response.item.completed"},
                               {"item", QJsonObject{{"type", "text"}, {"content", "The first part"}}}};
        peer.enqueue("POST", "/v1/threads/t_left/messages",
                     test::ScriptedAnswer(200)
                         .header("Content-Type", "text/event-stream")
                         .chunk("data: " + QJsonDocument(text).toJson(QJsonDocument::Compact) + "\n\n")
                         .pause()
                         .reset());
        send(view, QStringLiteral("Explain it"));
        QVERIFY(peer.waitForPause());
        QTRY_COMPARE(threads.streamingContent(), QStringLiteral("The first part"));

        // The toolbar's New Chat.
        NotificationBus::shared().post(MacNotification::macNewChat);
        QTRY_VERIFY(threads.messages().isEmpty() && !threads.isStreaming());
        peer.resume();
        QTRY_VERIFY(view.errorBanner()->isVisible());
        QCOMPARE(view.errorBanner()->message(), QStringLiteral("The reply was cut off before it finished: the connection was lost."));
        QVERIFY(threads.messages().isEmpty());
        QVERIFY(!threads.currentThread());
        QCOMPARE(view.model().timeline().contentMode(), TimelineModel::ContentMode::welcome);
        view.setOnScreen(false);
    }

    // The person leaves a chat for a new one while its reply streams, and the answer then closes
    // without the run's end: a run still going is told on the screen that sent it, as a cut is; a
    // thread that is gone (deleted meanwhile) is no news to a chat the person has left.
    void unendedReplyAfterLeavingTheChat_data()
    {
        QTest::addColumn<int>("recordStatus");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("still running")
            << 200 << QStringList{"The reply may be cut off: the connection closed while the agent is still working on the task."};
        QTest::newRow("gone") << 404 << QStringList();
    }
    void unendedReplyAfterLeavingTheChat()
    {
        QFETCH(int, recordStatus);
        QFETCH(QStringList, told);
        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view));
        test::LoopbackServer peer;
        const ServiceOnPeer onPeer(peer);
        QStringList console;
        const test::CallbackScope sink(Console::setSink, [&](const QString &line) { console.append(line); });
        QStringList banners;
        connect(&view.model().composer(), &ComposerModel::errorChanged, &view, [&](bool shown, const QString &message) {
            if (shown)
                banners.append(message);
        });
        const QString id = recordStatus == 200 ? QStringLiteral("t_left_running") : QStringLiteral("t_left_gone");
        const QByteArray path = "/v1/threads/" + id.toLatin1();
        const QJsonObject thread{{"id", id}, {"environmentId", "env-standin"}, {"title", "Explain it"},
                                 {"status", "running"}, {"createdAt", "2026-01-15T09:00:00Z"}};
        peer.enqueue("POST", "/v1/threads", test::ScriptedAnswer::json(200, QJsonObject{{"thread", thread}}));
        peer.always("POST", "/v1/environments/env-standin/start", test::ScriptedAnswer::json(200, QJsonObject()));
        const QJsonObject text{{"type", "response.item.completed"},
                               {"item", QJsonObject{{"type", "text"}, {"content", "The first part"}}}};
        peer.enqueue("POST", path + "/messages",
                     test::ScriptedAnswer(200)
                         .header("Content-Type", "text/event-stream")
                         .closeDelimited()
                         .chunk("data: " + QJsonDocument(text).toJson(QJsonDocument::Compact) + "\n\n")
                         .pause());
        peer.always("GET", path,
                    recordStatus == 200 ? test::ScriptedAnswer::json(200, QJsonObject{{"thread", thread}})
                                        : test::ScriptedAnswer::json(404, QJsonObject{{"error", "thread not found"}}));
        send(view, QStringLiteral("Explain it"));
        QVERIFY(peer.waitForPause());
        QTRY_COMPARE(threads.streamingContent(), QStringLiteral("The first part"));

        // The toolbar's New Chat.
        NotificationBus::shared().post(MacNotification::macNewChat);
        QTRY_VERIFY(threads.messages().isEmpty() && !threads.isStreaming());
        peer.resume();
        // The thread's record has answered.
        QTRY_VERIFY(!console.filter(QStringLiteral("still runs: ") + id).isEmpty()
                    || !console.filter(QStringLiteral("Failed to read the thread back: ") + id).isEmpty());
        if (banners.size() < told.size())
            QTRY_COMPARE(banners, told);
        QCOMPARE(banners, told);
        QVERIFY(threads.messages().isEmpty());
        QCOMPARE(view.model().timeline().contentMode(), TimelineModel::ContentMode::welcome);
        view.setOnScreen(false);
    }

    // A reply is cut and the thread is read back; before the read-back's answer the person sends
    // a follow-up whose run ends with steps, and the answer already holds the follow-up and its
    // reply under the service's ids: the reply shows once, with its steps, whether the service
    // kept its text as it streamed or otherwise.
    void followUpDuringTheReadBackKeepsItsSteps_data()
    {
        QTest::addColumn<QString>("keptText");
        QTest::newRow("kept as it streamed") << "Both parts are done.";
        QTest::newRow("kept otherwise") << "Both parts are done, as kept.";
    }
    void followUpDuringTheReadBackKeepsItsSteps()
    {
        QFETCH(QString, keptText);
        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view));
        test::LoopbackServer peer;
        const ServiceOnPeer onPeer(peer);
        const QJsonObject thread{{"id", "t_race"}, {"environmentId", "env-standin"}, {"title", "First part"},
                                 {"status", "running"}, {"createdAt", "2026-01-15T09:00:00Z"}};
        peer.enqueue("POST", "/v1/threads", test::ScriptedAnswer::json(200, QJsonObject{{"thread", thread}}));
        const auto event = [](const QJsonObject &object) {
            return "data: " + QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n\n";
        };
        const auto item = [&](const QJsonObject &item) { return event({{"type", "response.item.completed"}, {"item", item}}); };
        // Reset once the reply shows: a reset that came before the client read the text would
        // be a refused send, which no read-back follows.
        peer.enqueue("POST", "/v1/threads/t_race/messages",
                     test::ScriptedAnswer(200)
                         .header("Content-Type", "text/event-stream")
                         .chunk(item({{"type", "text"}, {"content", "The first part"}}))
                         .pause()
                         .reset());
        const QJsonArray held{QJsonObject{{"id", "s1"}, {"role", "user"}, {"content", "First part"}},
                              QJsonObject{{"id", "s2"}, {"role", "assistant"}, {"content", "The first part"}},
                              QJsonObject{{"id", "s3"}, {"role", "user"}, {"content", "Now the second"}},
                              QJsonObject{{"id", "s4"}, {"role", "assistant"}, {"content", keptText}}};
        peer.enqueue("GET", "/v1/threads/t_race/messages",
                     test::ScriptedAnswer(200).pauseBeforeHead().body(QJsonDocument(QJsonObject{
                         {"object", "list"}, {"data", held}, {"has_more", false}, {"total_count", 4}}).toJson()));
        peer.always("GET", "/v1/threads/t_race/logs",
                    test::ScriptedAnswer::json(200, QJsonObject{{"threadId", "t_race"}, {"logs", QJsonArray()}}));
        // The cut run's thread record: the run is over.
        QJsonObject finished = thread;
        finished.insert("status", "completed");
        peer.always("GET", "/v1/threads/t_race", test::ScriptedAnswer::json(200, QJsonObject{{"thread", finished}}));
        peer.enqueue("POST", "/v1/threads/t_race/messages",
                     test::ScriptedAnswer(200)
                         .header("Content-Type", "text/event-stream")
                         .chunk(item({{"type", "reasoning"}, {"content", "Picking up where it stopped."}})
                                + item({{"type", "tool_call"},
                                        {"tool", QJsonObject{{"name", "Bash"}, {"command", "ls /workspace"},
                                                             {"output", "a.txt\n"}}}})
                                + item({{"type", "text"}, {"content", "Both parts are done."}})
                                + event({{"type", "response.completed"},
                                         {"response", QJsonObject{{"content", "Both parts are done."}}}})));

        send(view, QStringLiteral("First part"));
        QVERIFY(peer.waitForPause());
        QTRY_COMPARE(threads.streamingContent(), QStringLiteral("The first part"));
        peer.resume();
        // Cut: the read-back is on its way and held, and the reply says it was cut.
        QVERIFY(peer.waitForPause());
        QTRY_VERIFY(!threads.isStreaming());
        QTRY_VERIFY(replyNotice(view, threads.messages().last().id));

        send(view, QStringLiteral("Now the second"));
        QTRY_COMPARE(threads.messages().size(), 4);
        QTRY_VERIFY(!threads.isStreaming());
        const QString ours = threads.messages().last().id;
        QCOMPARE(threads.messageWorkLogs().value(ours).size(), 2);

        // The read-back's answer, which holds the follow-up and its reply.
        peer.resume();
        QTRY_COMPARE(threads.messages().last().id, QStringLiteral("s4"));
        QStringList ids;
        for (const ThreadMessage &message : threads.messages())
            ids.append(message.id);
        QCOMPARE(ids, (QStringList{"s1", "s2", "s3", "s4"}));
        MessageListView *list = view.messageList();
        list->scrollToBottom(QStringLiteral("s4"));
        QTRY_VERIFY(list->bubble(QStringLiteral("s4")));
        QTRY_VERIFY(list->bubble(QStringLiteral("s4"))->workLogPanel());
        QCOMPARE(list->bubble(QStringLiteral("s4"))->workLogPanel()->logs().size(), 2);
        QVERIFY(!threads.messageWorkLogs().contains(ours));
        view.setOnScreen(false);
        threads.clearCurrentThread();
    }

    // In a stored thread a follow-up ends without its whole reply and the thread is read back;
    // the read-back's log answers only after the person's next task has streamed its own steps
    // and completed. That log was read before the send and says nothing of its reply: the reply
    // keeps its own steps, and the earlier turn's stay where they were.
    void lateReadBackLeavesTheNextReplyItsSteps_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("cut") << "reset";
        QTest::newRow("error event") << "error";
        QTest::newRow("completed in text items") << "completed";
    }
    void lateReadBackLeavesTheNextReplyItsSteps()
    {
        QFETCH(QString, end);
        test::LoopbackServer peer;
        const ServiceOnPeer onPeer(peer);
        QStringList console;
        const test::CallbackScope sink(Console::setSink, [&](const QString &line) { console.append(line); });
        scriptScreenLists(peer);
        const auto event = [](const QJsonObject &object) {
            return "data: " + QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n\n";
        };
        const auto item = [&](const QJsonObject &item) { return event({{"type", "response.item.completed"}, {"item", item}}); };
        const auto list = [](const QJsonArray &data) {
            return test::ScriptedAnswer::json(200, QJsonObject{{"object", "list"}, {"data", data}, {"has_more", false},
                                                               {"total_count", data.size()}});
        };
        const auto logs = [](const QJsonArray &entries) {
            return QJsonObject{{"threadId", "t_late"}, {"logs", entries}};
        };
        const QJsonObject ask{{"time", "2026-01-15T09:00:00Z"}, {"type", "info"}, {"isUserMessage", true}, {"message", "Start"}};
        const QJsonObject opening{{"time", "2026-01-15T09:00:01Z"}, {"type", "info"}, {"eventType", "reasoning"},
                                  {"message", "The opening thought."}};
        const QJsonObject followUp{{"time", "2026-01-15T09:01:00Z"}, {"type", "info"}, {"isUserMessage", true},
                                   {"message", "First follow-up"}};
        const QJsonObject oldThought{{"time", "2026-01-15T09:01:01Z"}, {"type", "info"}, {"eventType", "reasoning"},
                                     {"message", "The earlier turn's thought."}};
        const QJsonObject oldFile{{"time", "2026-01-15T09:01:02Z"}, {"type", "info"}, {"eventType", "file_change"},
                                  {"message", "Wrote notes.md"},
                                  {"metadata", QJsonObject{{"filePaths", QJsonArray{"notes.md"}},
                                                           {"changeKinds", QJsonArray{"created"}}}}};
        const QJsonArray stored{QJsonObject{{"id", "s1"}, {"role", "user"}, {"content", "Start"}},
                                QJsonObject{{"id", "s2"}, {"role", "assistant"}, {"content", "Started."}}};
        QJsonArray readBack = stored;
        readBack.append(QJsonObject{{"id", "s3"}, {"role", "user"}, {"content", "First follow-up"}});
        readBack.append(QJsonObject{{"id", "s4"}, {"role", "assistant"}, {"content", "Partly done."}});
        peer.enqueue("GET", "/v1/threads/t_late/messages", list(stored));
        peer.enqueue("GET", "/v1/threads/t_late/logs", test::ScriptedAnswer::json(200, logs({ask, opening})));
        // The first follow-up: a thought and some text, then its end.
        QByteArray first = item({{"type", "reasoning"}, {"content", "The earlier turn's thought."}})
            + item({{"type", "text"}, {"content", "Partly done."}});
        if (end == "error")
            first += event({{"type", "error"}, {"message", "upstream exploded"}});
        else if (end == "completed")
            first += event({{"type", "stream.completed"}, {"run", QJsonObject{{"id", "run_1"}, {"status", "completed"}}}});
        test::ScriptedAnswer firstStream = test::ScriptedAnswer(200).header("Content-Type", "text/event-stream").chunk(first);
        // Reset once the reply shows (a reset before the client read it would refuse the send).
        if (end == "reset")
            firstStream.pause().reset();
        peer.enqueue("POST", "/v1/threads/t_late/messages", firstStream);
        // Its read-back: the messages at once, the log held until the next task has completed.
        peer.enqueue("GET", "/v1/threads/t_late/messages", list(readBack));
        peer.enqueue("GET", "/v1/threads/t_late/logs",
                     test::ScriptedAnswer(200).pauseBeforeHead().body(
                         QJsonDocument(logs({ask, opening, followUp, oldThought, oldFile})).toJson()));
        peer.enqueue("POST", "/v1/threads/t_late/messages",
                     test::ScriptedAnswer(200)
                         .header("Content-Type", "text/event-stream")
                         .chunk(item({{"type", "reasoning"}, {"content", "The new turn's thought."}})
                                + item({{"type", "tool_call"},
                                        {"tool", QJsonObject{{"name", "Bash"}, {"command", "ls /workspace"},
                                                             {"output", "a.txt\n"}}}})
                                + item({{"type", "text"}, {"content", "All done."}})
                                + event({{"type", "response.completed"}, {"response", QJsonObject{{"content", "All done."}}}})));

        const QJsonObject record{{"id", "t_late"}, {"environmentId", "env-standin"}, {"title", "Start"},
                                 {"status", "completed"}, {"createdAt", "2026-01-15T09:00:00Z"}};
        // A cut run's end is confirmed by the thread's record: the run is over.
        peer.always("GET", "/v1/threads/t_late", test::ScriptedAnswer::json(200, QJsonObject{{"thread", record}}));
        const std::unique_ptr<VorlixView> opened = openStored(Thread::fromJson(record));
        QVERIFY(opened);
        VorlixView &view = *opened;
        QTRY_COMPARE(threads.currentWorkLogs().size(), 1);

        send(view, QStringLiteral("First follow-up"));
        if (end == "reset") {
            QVERIFY(peer.waitForPause());
            QTRY_COMPARE(threads.streamingContent(), QStringLiteral("Partly done."));
            peer.resume();
        }
        QVERIFY(peer.waitForPause());
        QTRY_VERIFY(!threads.isStreaming());
        // The read-back's messages are in: the service's ids.
        QTRY_COMPARE(threads.messages().last().id, QStringLiteral("s4"));

        send(view, QStringLiteral("Second follow-up"));
        QTRY_COMPARE(threads.messages().last().content, QStringLiteral("All done."));
        QTRY_VERIFY(!threads.isStreaming());
        const QString reply = threads.messages().last().id;
        MessageListView *rows = view.messageList();
        const auto shownSteps = [&] {
            QStringList shown;
            rows->scrollToBottom(reply);
            if (MessageBubble *bubble = rows->bubble(reply); bubble && bubble->workLogPanel())
                for (const WorkLogEntry &step : bubble->workLogPanel()->logs())
                    shown.append(step.content);
            return shown;
        };
        const QStringList own{QStringLiteral("The new turn's thought."), QStringLiteral("ls /workspace")};
        QTRY_COMPARE(shownSteps().mid(0, 1), own.mid(0, 1));
        const QStringList before = shownSteps();

        // The old log arrives at last.
        QSignalSpy logChanges(&threads, &ThreadsManager::currentWorkLogsChanged);
        const auto dropped = [&] {
            return console.contains(QStringLiteral("Thread read back before a later send; its log is left to that send"));
        };
        peer.resume();
        QTRY_VERIFY(dropped() || logChanges.count() > 0);
        QCoreApplication::processEvents();
        QCOMPARE(shownSteps(), before);
        QCOMPARE(threads.messages().last().id, reply);
        // Nor does the old log's list of created files go under the new reply.
        QVERIFY(threads.createdFiles().isEmpty());
        // (A read-back of an earlier case that outlived its peer may arrive here too.)
        QByteArrayList unmatched;
        for (const test::RecordedRequest &request : peer.unmatched())
            if (request.target.contains("t_late"))
                unmatched.append(request.method + ' ' + request.target);
        QVERIFY2(unmatched.isEmpty(), unmatched.join(", ").constData());
        view.setOnScreen(false);
    }

    // A followed run whose reads fail (the service away, or answering with an error) says so on
    // its row as the first read fails, and goes on saying so until a read succeeds; closed by the
    // person, it stays closed while the reads keep failing, and comes back with the next failure
    // after a success. Following goes on throughout, and Stop stays.
    void followedRunTellsReadsThatFail_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("notice");
        QTest::newRow("unreachable") << 0
                                     << "The agent's progress could not be read: could not connect to the server. "
                                        "The steps shown may be behind.";
        QTest::newRow("server error") << 500
                                      << "The agent's progress could not be read: the server ran into a problem. "
                                         "Please try again later. The steps shown may be behind.";
    }
    void followedRunTellsReadsThatFail()
    {
        QFETCH(int, status);
        QFETCH(QString, notice);
        test::LoopbackServer peer;
        const ServiceOnPeer onPeer(peer);
        int failedCycles = 0;
        const test::CallbackScope sink(Console::setSink, [&](const QString &line) {
            failedCycles += line.startsWith(u"[LogPolling] Error fetching logs: ");
        });
        scriptScreenLists(peer);
        QString held = QStringLiteral("running");
        bool away = false;
        const QJsonObject record = scriptFollowedThread(peer);
        peer.always("GET", "/v1/threads/t_far/logs",
                    test::ScriptedAnswer::json(200, QJsonObject{{"threadId", "t_far"}, {"logs", QJsonArray()}}));
        peer.handle("GET", "/v1/threads/t_far", [&](const test::RecordedRequest &) {
            if (away)
                return test::ScriptedAnswer::json(500, QJsonObject{{"error", "the store is down"}});
            QJsonObject now = record;
            now.insert("status", held);
            return test::ScriptedAnswer::json(200, QJsonObject{{"thread", now}});
        });
        const auto goAway = [&] {
            if (status == 500) {
                away = true;
                return;
            }
            APIClient::shared().setEndpoint(addressNobodyListensAt());
        };
        const auto comeBack = [&] {
            away = false;
            APIClient::shared().setEndpoint(peer.baseUrl());
        };
        // The last read of a cycle: one that reached the peer after the service came back ends
        // a cycle that succeeded.
        const auto messageReads = [&] {
            int n = 0;
            for (const test::RecordedRequest &request : peer.requests())
                n += request.method == "GET" && request.path() == "/v1/threads/t_far/messages";
            return n;
        };

        const std::unique_ptr<VorlixView> opened = openStored(Thread::fromJson(record));
        QVERIFY(opened);
        VorlixView &view = *opened;
        const QString row = QStringLiteral("streaming");
        QTRY_VERIFY(view.model().timeline().isPollingLogs());
        QTRY_VERIFY(messageReads() >= 2);
        QCOMPARE(replyNotice(view, row), std::nullopt);

        // The first failed read is told at once: one attempt, not a cycle of retries.
        goAway();
        QTRY_COMPARE_WITH_TIMEOUT(replyNotice(view, row).value_or(QString()), notice, 4000);
        QCOMPARE(failedCycles, 1);
        QVERIFY(view.model().timeline().isPollingLogs());
        QCOMPARE(view.sendButton()->accessibleName(), QStringLiteral("Stop response"));
        test::keepScreenshot(&view, QStringLiteral("followed-run-unread-") + QString::fromLatin1(QTest::currentDataTag()));

        // Closed, it stays closed while the reads keep failing.
        auto *close = view.messageList()->bubble(row)->notice()->findChild<QAbstractButton *>();
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_COMPARE(replyNotice(view, row), std::nullopt);
        QTRY_VERIFY(failedCycles >= 3);
        QCOMPARE(replyNotice(view, row), std::nullopt);

        // A read that succeeds takes it back; the next failure is told again.
        const int readsBefore = messageReads();
        comeBack();
        QTRY_VERIFY(messageReads() > readsBefore);
        const int failedBefore = failedCycles;
        goAway();
        QTRY_VERIFY(failedCycles > failedBefore);
        QTRY_COMPARE(replyNotice(view, row), std::optional<QString>(notice));
        comeBack();
        QTRY_COMPARE(replyNotice(view, row), std::nullopt);
        QVERIFY(view.model().timeline().isPollingLogs());

        // The run ends: following ends with it, and nothing is left said.
        held = QStringLiteral("completed");
        QTRY_VERIFY(!view.model().timeline().isPollingLogs());
        QCOMPARE(view.sendButton()->accessibleName(), L("Send message"));
        QVERIFY(!view.errorBanner()->isVisible());
        view.setOnScreen(false);
    }

    // A thread opened while a run that another window or device started goes on: the screen
    // follows it by reading the thread again, and Stop asks the service to cancel that run, then
    // reads the thread back. A cancel the service refuses is told in the banner, in its words,
    // and the run goes on being followed.
    void stopAFollowedRun_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("banner");
        QTest::newRow("taken") << 200 << QString();
        QTest::newRow("refused") << 409
                                 << "Failed to stop: The service said \u201cthe run belongs to another session\u201d.";
        // The service cannot be reached at all: the cancel never got there, and that is told at
        // once, not after reading a record that cannot be read either.
        QTest::newRow("unreachable") << 0 << "Failed to stop: Could not connect to the server.";
    }
    void stopAFollowedRun()
    {
        QFETCH(int, status);
        QFETCH(QString, banner);
        // Waits of seconds (a retried read) end only when the case says.
        LongWaitsHeld clock(std::chrono::seconds(2));
        test::LoopbackServer peer;
        const ServiceOnPeer onPeer(peer);
        scriptScreenLists(peer);
        const QJsonObject record = scriptFollowedThread(peer);
        const QJsonArray entries{
            QJsonObject{{"time", "2026-01-15T09:00:00Z"}, {"type", "info"}, {"isUserMessage", true}, {"message", "Long task"}},
            QJsonObject{{"time", "2026-01-15T09:00:01Z"}, {"type", "info"}, {"eventType", "reasoning"},
                        {"message", "Working through it."}}};
        peer.always("GET", "/v1/threads/t_far/logs",
                    test::ScriptedAnswer::json(200, QJsonObject{{"threadId", "t_far"}, {"logs", entries}}));
        peer.always("GET", "/v1/threads/t_far", test::ScriptedAnswer::json(200, QJsonObject{{"thread", record}}));
        if (status == 200)
            peer.enqueue("POST", "/v1/threads/t_far/cancel", test::ScriptedAnswer::json(200, QJsonObject()));
        else if (status != 0)
            peer.enqueue("POST", "/v1/threads/t_far/cancel",
                         test::ScriptedAnswer::json(status, QJsonObject{{"error", "the run belongs to another session"}}));

        const std::unique_ptr<VorlixView> opened = openStored(Thread::fromJson(record));
        QVERIFY(opened);
        VorlixView &view = *opened;
        QTRY_VERIFY(view.model().timeline().isPollingLogs());
        QCOMPARE(view.sendButton()->accessibleName(), QStringLiteral("Stop response"));
        QVERIFY(view.sendButton()->isEnabled());
        const auto sent = [&](const QByteArray &method, const QByteArray &path) {
            int n = 0;
            for (const test::RecordedRequest &request : peer.requests())
                n += request.method == method && request.path() == path;
            return n;
        };
        const int readsBefore = sent("GET", "/v1/threads/t_far/messages");
        if (status == 0) {
            APIClient::shared().setEndpoint(addressNobodyListensAt());
        }

        QTest::mouseClick(view.sendButton(), Qt::LeftButton);
        if (status != 0)
            QTRY_COMPARE(sent("POST", "/v1/threads/t_far/cancel"), 1);
        QTRY_VERIFY(!threads.isStopping());
        if (banner.isEmpty()) {
            // Stopped: the screen no longer follows the run and reads the thread back once.
            QTRY_VERIFY(!view.model().timeline().isPollingLogs());
            QTRY_COMPARE(view.sendButton()->accessibleName(), L("Send message"));
            QTRY_VERIFY(sent("GET", "/v1/threads/t_far/messages") > readsBefore);
            QVERIFY(!view.errorBanner()->isVisible());
            QCOMPARE(threads.currentWorkLogs().size(), 1);
            // The service kept no reply of the stopped run: the step the person watched stays on
            // screen, folded under a reply of its own, through the read-back.
            QTRY_COMPARE(threads.messages().size(), 2);
            const ThreadMessage kept = threads.messages().last();
            QCOMPARE(kept.messageRole(), ThreadMessageRole::assistant);
            QVERIFY(kept.content.isEmpty());
            MessageBubble *reply = nullptr;
            QTRY_VERIFY((reply = view.messageList()->bubble(kept.id)));
            QTRY_VERIFY(reply->workLogPanel() && reply->workLogPanel()->isVisible());
            QVERIFY(reply->fields().workLogs);
            QCOMPARE(reply->fields().workLogs->size(), 1);
            QCOMPARE(reply->fields().workLogs->first().content, QStringLiteral("Working through it."));
        } else {
            QTRY_VERIFY(view.errorBanner()->isVisible());
            QCOMPARE(view.errorBanner()->message(), banner);
            QVERIFY(view.model().timeline().isPollingLogs());
            QCOMPARE(view.sendButton()->accessibleName(), QStringLiteral("Stop response"));
        }
        test::keepScreenshot(&view, QStringLiteral("stop-followed-run-") + QString::number(status));
        view.setOnScreen(false);
        QByteArrayList unmatched;
        for (const test::RecordedRequest &request : peer.unmatched())
            if (request.target.contains("t_far"))
                unmatched.append(request.method + ' ' + request.target);
        QVERIFY2(unmatched.isEmpty(), unmatched.join(", ").constData());
    }

    // A followed run whose thread the service no longer has (deleted in another window), or that
    // ends as Stop is pressed: the poll and the stop's answer meet a 404 or a run that is over.
    // A thread that is gone ends following and is told as gone, whichever meets it first; a
    // refusal to stop a run that the poll or the thread's record shows over says nothing.
    void followedRunThatGoesOrEnds_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("banner");
        QTest::newRow("deleted before it opens") << "deleted before" << L("thread_gone");
        QTest::newRow("deleted while followed") << "deleted" << L("thread_gone");
        QTest::newRow("deleted, then Stop") << "deleted, then stop" << L("thread_gone");
        QTest::newRow("Stop, refused after the poll saw the end") << "stop, ends, refused" << QString();
        QTest::newRow("Stop, refused as the run ends") << "stop as it ends, refused" << QString();
    }
    void followedRunThatGoesOrEnds()
    {
        QFETCH(QString, what);
        QFETCH(QString, banner);
        test::LoopbackServer peer;
        const ServiceOnPeer onPeer(peer);
        QStringList console;
        const test::CallbackScope sink(Console::setSink, [&](const QString &line) { console.append(line); });
        scriptScreenLists(peer);
        // What the service holds of the thread: its run "running" or "completed", or nothing.
        QString held = what == "deleted before" ? QStringLiteral("deleted") : QStringLiteral("running");
        const QJsonObject record{{"id", "t_gone"}, {"environmentId", "env-standin"}, {"title", "Long task"},
                                 {"status", "running"}, {"createdAt", "2026-01-15T09:00:00Z"}};
        const QJsonArray messages{QJsonObject{{"id", "s1"}, {"role", "user"}, {"content", "Long task"}}};
        const QJsonArray entries{
            QJsonObject{{"time", "2026-01-15T09:00:00Z"}, {"type", "info"}, {"isUserMessage", true}, {"message", "Long task"}},
            QJsonObject{{"time", "2026-01-15T09:00:01Z"}, {"type", "info"}, {"eventType", "reasoning"},
                        {"message", "Working through it."}}};
        const test::ScriptedAnswer notFound = test::ScriptedAnswer::json(404, QJsonObject{{"error", "thread not found"}});
        const auto held404 = [&](const test::ScriptedAnswer &answer) { return held == u"deleted" ? notFound : answer; };
        peer.handle("GET", "/v1/threads/t_gone", [&](const test::RecordedRequest &) {
            QJsonObject now = record;
            now.insert("status", held);
            return held404(test::ScriptedAnswer::json(200, QJsonObject{{"thread", now}}));
        });
        peer.handle("GET", "/v1/threads/t_gone/messages", [&](const test::RecordedRequest &) {
            return held404(test::ScriptedAnswer::json(
                200, QJsonObject{{"object", "list"}, {"data", messages}, {"has_more", false}, {"total_count", 1}}));
        });
        peer.handle("GET", "/v1/threads/t_gone/logs", [&](const test::RecordedRequest &) {
            return held404(test::ScriptedAnswer::json(200, QJsonObject{{"threadId", "t_gone"}, {"logs", entries}}));
        });
        const test::ScriptedAnswer refused = test::ScriptedAnswer::json(409, QJsonObject{{"error", "the run is not running"}});
        peer.handle("POST", "/v1/threads/t_gone/messages", [&](const test::RecordedRequest &) { return notFound; });
        peer.handle("POST", "/v1/threads/t_gone/cancel", [&](const test::RecordedRequest &) {
            if (what == "stop, ends, refused")
                return test::ScriptedAnswer(refused).pauseBeforeHead();
            // The run ends as the stop arrives: the service refuses to stop it.
            if (what == "stop as it ends, refused")
                held = QStringLiteral("completed");
            return held404(refused);
        });

        const std::unique_ptr<VorlixView> opened = openStored(Thread::fromJson(record));
        QVERIFY(opened);
        VorlixView &view = *opened;
        QStringList banners;
        connect(&view.model().composer(), &ComposerModel::errorChanged, &view, [&](bool shown, const QString &message) {
            if (shown)
                banners.append(message);
        });
        const auto sent = [&](const QByteArray &method, const QByteArray &path) {
            int n = 0;
            for (const test::RecordedRequest &request : peer.requests())
                n += request.method == method && request.path() == path;
            return n;
        };
        if (what == "deleted before") {
            // Opened from a list read before the thread was deleted: nothing to follow, and the
            // place of its messages says it is gone, with nothing to read again.
            QTRY_VERIFY(view.model().timeline().threadRead().isNotRead());
            QCOMPARE(view.model().timeline().threadRead().reason(), banner);
            QVERIFY(!view.model().timeline().threadRead().canReadAgain());
            QVERIFY(!view.model().timeline().isPollingLogs());
            QCOMPARE(sent("GET", "/v1/threads/t_gone/logs"), 0);
        } else {
            QTRY_VERIFY(view.model().timeline().isPollingLogs());
            QCOMPARE(view.sendButton()->accessibleName(), QStringLiteral("Stop response"));
        }

        if (what.startsWith(u"deleted"))
            held = QStringLiteral("deleted");
        if (what.startsWith(u"stop") || what == "deleted, then stop")
            QTest::mouseClick(view.sendButton(), Qt::LeftButton);
        if (what == "stop, ends, refused") {
            QVERIFY(peer.waitForPause());
            // The poll sees the run over before the service answers the stop.
            held = QStringLiteral("completed");
            QTRY_VERIFY(!view.model().timeline().isPollingLogs());
            peer.resume();
        }
        if (what.startsWith(u"stop") || what == "deleted, then stop")
            QTRY_COMPARE(sent("POST", "/v1/threads/t_gone/cancel"), 1);
        // Following ends, and the poll with it: the service is asked nothing more of the thread.
        if (what != "deleted before")
            QTRY_VERIFY(console.contains(QStringLiteral("[LogPolling] Polling stopped for thread: t_gone")));
        QTRY_VERIFY(!threads.isStopping());
        QVERIFY(!view.model().timeline().isPollingLogs());
        QVERIFY(!threads.isStreaming());
        QCOMPARE(view.sendButton()->accessibleName(), L("Send message"));
        if (banner.isEmpty()) {
            // The run is over as the poll read it: its step stays on screen.
            QCOMPARE(threads.currentWorkLogs().size(), 1);
            QCOMPARE(banners, QStringList());
        } else if (what != "deleted before") {
            QTRY_VERIFY(!banners.isEmpty());
            // Whichever met the 404 first, the person reads that the thread is gone, never the
            // bare failure of a poll or a stop.
            for (const QString &said : std::as_const(banners))
                QCOMPARE(said, banner);
            // The step the person watched stays on screen, folded under a reply of its own.
            QCOMPARE(threads.messages().size(), 2);
            const ThreadMessage kept = threads.messages().last();
            QCOMPARE(kept.messageRole(), ThreadMessageRole::assistant);
            MessageBubble *reply = nullptr;
            QTRY_VERIFY((reply = view.messageList()->bubble(kept.id)));
            QTRY_VERIFY(reply->workLogPanel() && reply->workLogPanel()->isVisible());
            QCOMPARE(reply->fields().workLogs->size(), 1);
            QCOMPARE(reply->fields().workLogs->first().content, QStringLiteral("Working through it."));
        }
        test::keepScreenshot(&view, QStringLiteral("followed-run-") + QString::fromLatin1(QTest::currentDataTag()));
        if (what.startsWith(u"deleted")) {
            // A message sent into it is told the same, and goes back to the composer.
            banners.clear();
            send(view, QStringLiteral("Anything new?"));
            QTRY_COMPARE(banners, QStringList{banner});
            QTRY_COMPARE(view.model().composer().taskInput(), QStringLiteral("Anything new?"));
            QCOMPARE(view.sendButton()->accessibleName(), L("Send message"));
        }
        view.setOnScreen(false);
        QByteArrayList unmatched;
        for (const test::RecordedRequest &request : peer.unmatched())
            if (request.target.contains("t_gone"))
                unmatched.append(request.method + ' ' + request.target);
        QVERIFY2(unmatched.isEmpty(), unmatched.join(", ").constData());
    }

    // Stop pressed as this window's own reply ends: the service refuses to stop a run that is
    // over, and the reply already shows as finished; the refusal says nothing.
    void stopRefusedAfterTheReplyEndedSaysNothing()
    {
        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view));
        test::LoopbackServer peer;
        const ServiceOnPeer onPeer(peer);
        QStringList banners;
        connect(&view.model().composer(), &ComposerModel::errorChanged, &view, [&](bool shown, const QString &message) {
            if (shown)
                banners.append(message);
        });
        const QJsonObject thread{{"id", "t_own"}, {"environmentId", "env-standin"}, {"title", "Explain it"},
                                 {"status", "running"}, {"createdAt", "2026-01-15T09:00:00Z"}};
        peer.enqueue("POST", "/v1/threads", test::ScriptedAnswer::json(200, QJsonObject{{"thread", thread}}));
        peer.always("POST", "/v1/environments/env-standin/start", test::ScriptedAnswer::json(200, QJsonObject()));
        const auto event = [](const QJsonObject &object) {
            return "data: " + QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n\n";
        };
        const QJsonObject text{{"type", "response.item.completed"},
                               {"item", QJsonObject{{"type", "text"}, {"content", "The whole answer."}}}};
        peer.enqueue("POST", "/v1/threads/t_own/messages",
                     test::ScriptedAnswer(200)
                         .header("Content-Type", "text/event-stream")
                         .chunk(event(text))
                         .pause()
                         .chunk(event({{"type", "stream.completed"}, {"run", QJsonObject{{"id", "r1"}, {"status", "completed"}}}})));
        peer.enqueue("POST", "/v1/threads/t_own/cancel",
                     test::ScriptedAnswer::json(409, QJsonObject{{"error", "the run is not running"}}).pauseBeforeHead());
        const QJsonArray kept{QJsonObject{{"id", "s1"}, {"role", "user"}, {"content", "Explain it"}},
                              QJsonObject{{"id", "s2"}, {"role", "assistant"}, {"content", "The whole answer."}}};
        peer.always("GET", "/v1/threads/t_own/messages",
                    test::ScriptedAnswer::json(200, QJsonObject{{"object", "list"}, {"data", kept},
                                                                {"has_more", false}, {"total_count", 2}}));
        peer.always("GET", "/v1/threads/t_own/logs",
                    test::ScriptedAnswer::json(200, QJsonObject{{"threadId", "t_own"}, {"logs", QJsonArray()}}));

        send(view, QStringLiteral("Explain it"));
        QVERIFY(peer.waitForPause());
        QTRY_COMPARE(threads.streamingContent(), QStringLiteral("The whole answer."));
        QTest::mouseClick(view.sendButton(), Qt::LeftButton);
        // The stop is on its way (held) when the run ends.
        QTRY_COMPARE(peer.pausedCount(), 2);
        peer.resume();
        QTRY_VERIFY(!threads.isStreaming());
        QCOMPARE(threads.messages().last().content, QStringLiteral("The whole answer."));
        peer.resume();
        QTRY_VERIFY(!threads.isStopping());
        QCOMPARE(banners, QStringList());
        QCOMPARE(view.sendButton()->accessibleName(), L("Send message"));
        view.setOnScreen(false);
        threads.clearCurrentThread();
    }

    // Stop while reading further up in a long reply: the reply the service kept takes the
    // streamed one's place, and the view stays on the lines the person was reading.
    void stopKeepsTheReadingPlace()
    {
        QString longText;
        for (int line = 1; line <= 80; ++line)
            longText += QStringLiteral("Line %1 of a long answer that keeps going.\n\n").arg(line);
        service.setScriptedReply({QJsonObject{{"type", "response.item.completed"},
                                              {"item", QJsonObject{{"type", "text"}, {"content", longText}}}},
                                  QJsonObject{{"type", "response.item.completed"},
                                              {"item", QJsonObject{{"type", "text"}, {"content", "The end."}}}}});
        service.setEventPause(std::chrono::hours(1));
        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view, {1000, 700}));
        send(view, QStringLiteral("Write a lot"));
        QTRY_COMPARE(threads.streamingContent(), longText);
        MessageListView *list = view.messageList();
        QTRY_VERIFY(list->bubble(QStringLiteral("streaming")));
        QScrollBar *bar = list->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 1500);
        // The row has come in (its entrance slide is over) and the person scrolls up into the
        // middle of the reply.
        QTRY_VERIFY(!list->rowWidget(QStringLiteral("streaming"))->graphicsEffect());
        bar->setValue(bar->maximum() - 900);
        QCoreApplication::processEvents();
        const int readingTop = list->rowWidget(QStringLiteral("streaming"))->y();

        QTest::mouseClick(view.sendButton(), Qt::LeftButton);
        QTRY_VERIFY(!threads.isStreaming() && !threads.isStopping());
        // Read back: the person's message carries the service's own id.
        QTRY_VERIFY(threads.messages().first().id.startsWith(u"msg"));
        QTRY_COMPARE(threads.messages().size(), 2);
        const QString kept = threads.messages().last().id;
        QTRY_VERIFY(list->rowWidget(kept));
        QTRY_VERIFY(!list->rowWidget(QStringLiteral("streaming")));
        QCoreApplication::processEvents();
        QCOMPARE(list->rowWidget(kept)->y(), readingTop);
        view.setOnScreen(false);
        threads.clearCurrentThread();
    }

    // A workspace file chosen in the picker and a file from the disk go with the task and show in
    // the sent bubble.
    void attachAWorkspaceFileAndOneFromDisk()
    {
        DestinationScreens::shared().fileBrowserForAttachment =
            [](std::optional<QString> environmentId, std::function<void(const QList<EnvironmentFile> &)> onFilesSelected,
               std::function<void()> onCancel) -> Screen * {
            return new FileBrowserForAttachment(std::move(environmentId), std::move(onFilesSelected), std::move(onCancel));
        };
        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view));
        QTRY_VERIFY(view.model().welcome().showInputBar());

        QTest::mouseClick(view.plusButton(), Qt::LeftButton);
        auto *plus = qobject_cast<PlusMenuSheet *>(view.presentedSheet()->content());
        QVERIFY(plus);
        test::keepScreenshot(view.window(), QStringLiteral("plus-menu"));
        QTest::mouseClick(plus->rows().at(0), Qt::LeftButton);
        QTRY_VERIFY(view.presentedSheet() && qobject_cast<AttachFilesSheet *>(view.presentedSheet()->content()));
        auto *attach = qobject_cast<AttachFilesSheet *>(view.presentedSheet()->content());
        test::keepScreenshot(view.window(), QStringLiteral("attach-sheet"));
        QTest::mouseClick(attach->rows().at(0), Qt::LeftButton);
        QTRY_VERIFY(view.presentedSheet() && qobject_cast<FileBrowserForAttachment *>(view.presentedSheet()->content()));
        auto *picker = qobject_cast<FileBrowserForAttachment *>(view.presentedSheet()->content());
        const auto rowFor = [picker](const QString &path) -> FileRowForAttachment * {
            for (FileRowForAttachment *row : picker->rows()) {
                if (row->file().path == path)
                    return row;
            }
            return nullptr;
        };
        QTRY_VERIFY(rowFor(QStringLiteral("docs")));
        QTest::mouseClick(rowFor(QStringLiteral("docs")), Qt::LeftButton);
        QTRY_VERIFY(rowFor(QStringLiteral("docs/guide.md")));
        QTest::mouseClick(rowFor(QStringLiteral("docs/guide.md")), Qt::LeftButton);
        QTest::mouseClick(rowFor(QStringLiteral("docs/meeting notes 2.txt")), Qt::LeftButton);
        test::keepScreenshot(view.window(), QStringLiteral("workspace-picker"));
        QTest::mouseClick(picker->attachButton(), Qt::LeftButton);
        QTRY_VERIFY(!view.presentedSheet());
        QCOMPARE(view.attachmentChips().size(), 2);
        // A chip can go again before the task is sent.
        QTest::mouseClick(view.attachmentChips().at(1)->removeButton(), Qt::LeftButton);

        // The file dialog hands its pick to the same call.
        QTemporaryDir disk;
        QFile file(disk.filePath(QStringLiteral("budget 2026.csv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("quarter,amount\nQ1,12\n");
        file.close();
        view.model().composer().handlePickedDocument(QUrl::fromLocalFile(file.fileName()));
        QTRY_COMPARE(view.attachmentChips().size(), 2);
        QCOMPARE(view.attachmentChips().at(1)->attachment().name, QStringLiteral("budget 2026.csv"));
        QVERIFY(!view.model().composer().isShowingError());
        test::keepScreenshot(view.window(), QStringLiteral("attachment-strip"));
        // The upload landed at the top of the stand-in's workspace.
        const QList<EnvironmentFile> top =
            test::await(FilesManager::shared().listFiles(QStringLiteral("env-standin"), QString(), 1));
        QVERIFY(std::any_of(top.cbegin(), top.cend(),
                            [](const EnvironmentFile &f) { return f.path == QStringLiteral("budget 2026.csv"); }));

        send(view, QStringLiteral("Sum up these files"));
        QVERIFY(view.model().composer().attachments().isEmpty());
        QTRY_COMPARE(threads.messages().size(), 2);
        QTRY_VERIFY(!threads.isStreaming());
        const ThreadMessage sent = threads.messages().first();
        QVERIFY(sent.attachments);
        QCOMPARE(sent.attachments->size(), 2);
        MessageBubble *bubble = view.messageList()->bubble(sent.id);
        QVERIFY(bubble);
        QCOMPARE(bubble->attachmentPreviews().size(), 2);
        test::keepScreenshot(view.window(), QStringLiteral("sent-with-attachments"));
        view.setOnScreen(false);
        threads.clearCurrentThread();
        DestinationScreens::shared().fileBrowserForAttachment = {};
    }

    // An attachment never replaces a file of the workspace: every message keeps what it was sent
    // with. "notes.txt" from the disk, twice, beside the workspace's own "notes.txt": each goes up
    // under a free name of its own, chosen through the composer's plus menu and the desktop's file
    // dialog as a person does, and its chip names it.
    void attachmentsOfOneNameKeepEveryFile()
    {
        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view));
        QTRY_VERIFY(view.model().welcome().showInputBar());
        const QString environment = QStringLiteral("env-standin");
        const QByteArray workspaceNotes = test::await(FilesManager::shared().downloadFile(environment, QStringLiteral("notes.txt")));

        QTemporaryDir disk;
        const QStringList sent{QStringLiteral("first draft"), QStringLiteral("second draft")};
        for (qsizetype i = 0; i < sent.size(); ++i) {
            QVERIFY(QDir(disk.path()).mkpath(QString::number(i)));
            QFile file(disk.filePath(QString::number(i) + QStringLiteral("/notes.txt")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(sent.at(i).toUtf8());
            file.close();
            QTest::mouseClick(view.plusButton(), Qt::LeftButton);
            auto *plus = qobject_cast<PlusMenuSheet *>(view.presentedSheet()->content());
            QVERIFY(plus);
            QTest::mouseClick(plus->rows().at(0), Qt::LeftButton);
            QTRY_VERIFY(view.presentedSheet() && qobject_cast<AttachFilesSheet *>(view.presentedSheet()->content()));
            QTest::mouseClick(qobject_cast<AttachFilesSheet *>(view.presentedSheet()->content())->rows().at(1), Qt::LeftButton);
            QVERIFY(test::chooseInFileDialog(file.fileName()));
            QTRY_COMPARE(view.attachmentChips().size(), i + 1);
        }
        QVERIFY(!view.model().composer().isShowingError());
        QCOMPARE(view.attachmentChips().at(0)->attachment().name, QStringLiteral("notes 2.txt"));
        QCOMPARE(view.attachmentChips().at(1)->attachment().name, QStringLiteral("notes 3.txt"));
        QCOMPARE(view.attachmentChips().at(1)->attachment().workspacePath, std::optional<QString>(QStringLiteral("notes 3.txt")));
        test::keepScreenshot(view.window(), QStringLiteral("attachments-same-name"));
        QCOMPARE(test::await(FilesManager::shared().downloadFile(environment, QStringLiteral("notes.txt"))), workspaceNotes);
        QCOMPARE(test::await(FilesManager::shared().downloadFile(environment, QStringLiteral("notes 2.txt"))),
                 sent.at(0).toUtf8());
        QCOMPARE(test::await(FilesManager::shared().downloadFile(environment, QStringLiteral("notes 3.txt"))),
                 sent.at(1).toUtf8());
        view.model().composer().clear();
        view.setOnScreen(false);
    }

    // A long message pasted into the composer and sent shows every character whole, in the
    // composer and in the person's bubble, with a character outside the basic plane where Qt cuts
    // a run of text.
    void longMessageShowsEveryCharacterWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("words") << test::fillerWithCharacterAt(test::Filler::words, 4095);
        QTest::addRow("stacked accents") << test::fillerWithCharacterAt(test::Filler::stackedAccents, 4095);
    }
    void longMessageShowsEveryCharacterWhole()
    {
        QFETCH(QString, text);
        VorlixView view(appState, AuthManager::shared());
        QVERIFY(showComposer(view));
        MacInputTextView *input = view.taskInput()->textView();
        input->setFocus();
        QApplication::clipboard()->setText(text);
        QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(view.model().composer().taskInput(), text);
        const QString inComposer = test::firstCutRun(test::shapedRunsOf(*input->viewport()));
        QVERIFY2(inComposer.isEmpty(), qPrintable(inComposer));

        QTest::keyClick(input, Qt::Key_Return);
        QTRY_COMPARE(threads.messages().size(), 2);
        QTRY_VERIFY(!threads.isStreaming());
        MessageListView *list = view.messageList();
        const QString sentId = threads.messages().first().id;
        list->scrollToBottom(sentId);
        MessageBubble *sent = list->bubble(sentId);
        QVERIFY(sent);
        QCOMPARE(sent->fields().message.content, text);
        const QString inBubble = test::firstCutRun(test::shapedRunsOf(*sent));
        QVERIFY2(inBubble.isEmpty(), qPrintable(inBubble));
        view.setOnScreen(false);
        threads.clearCurrentThread();
    }

    void cleanup()
    {
        service.setScriptedReply(standin::StandinService::defaultReply());
        service.setEventPause(std::chrono::milliseconds(0));
        // A case that failed half-way leaves no thread behind for the next one to send to.
        threads.clearCurrentThread();
        // Nor a draft: the cases open the same thread, and a text one case put back in its
        // composer would stand in the next one's.
        ComposerDrafts::shared().clear();
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    test::SignInFixture fixture;
    fixture.standin().setEventPause(std::chrono::milliseconds(0));
    ThreadScreenEndToEndTest test(fixture.standin());
    return QTest::qExec(&test, argc, argv);
}
#include "tst_thread_screen_e2e.moc"
