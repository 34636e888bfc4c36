/*
 * Drives the thread screen's view model through whole user actions and checks what they leave
 * behind: its composer, timeline, selection, welcome and navigation models, the process-wide
 * stores, the requests the loopback peer recorded and the captured console lines. A case scripts
 * the peer's answers first, then builds a screen, acts on it and waits for its coroutines with the
 * QTRY macros. The stores are singletons that outlive a case, so init() empties them and swaps in
 * a new clock, app state and peer. The sign-in is kept from case to case, which makes the order of
 * the slots matter: the case without a key has to come before the first call of signIn().
 */
#include "../account/AccountTestBed.h"
#include "ApiKeyScope.h"
#include "IdentityEmulator.h"
#include "LoopbackServer.h"
#include "ManualClock.h"
#include "RunTask.h"

#include "thread_screen/StoredSelection.h"
#include "thread_screen/VorlixViewModel.h"
#include "thread_screen/WelcomeView.h"

#include "account/AuthManager.h"
#include "account/BillingManager.h"
#include "account/UserAPIService.h"
#include "app/state/AppState.h"
#include "app/state/MacNotifications.h"
#include "platform/AppPaths.h"
#include "platform/Catalog.h"
#include "platform/Console.h"
#include "platform/NotificationBus.h"
#include "service/APICache.h"
#include "service/APIClient.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"
#include "threads/ThreadsManager.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QCoroTimer>
#include <QScopeGuard>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include "PatientWaits.h"

using namespace brevanto;
using test::ScriptedAnswer;
using SheetKind = NavigationModel::SheetKind;

namespace {

// The default Undefined leaves the key out altogether, while an explicit Null is inserted as a
// JSON null. The polling cases need both forms: an absent status on an opened thread, and a null
// one that ends a poll as "nil".
QJsonObject threadJson(const QString &id, const QJsonValue &status = QJsonValue::Undefined)
{
    // The title and the environment are read back by cases: "Stored" is the expected header of a
    // stored thread, and env_1 is the environment that opening one must select.
    QJsonObject thread{{"id", id}, {"environmentId", "env_1"}, {"title", "Stored"}, {"createdAt", "2026-01-15T09:00:00Z"},
                       {"messageCount", 2}, {"totalTokens", 0}, {"totalCT", 0}};
    if (!status.isUndefined())
        thread.insert("status", status);
    return thread;
}

// The envelope describes itself as complete: has_more is false and total_count is the size of the
// array, so list({}) is a valid empty page with a count of 0.
QJsonObject list(const QJsonArray &data)
{
    return {{"object", "list"}, {"data", data}, {"has_more", false}, {"total_count", data.size()}};
}

QJsonObject message(const QString &id, const QString &role, const QString &content)
{
    return {{"id", id}, {"role", role}, {"content", content}, {"createdAt", "2026-01-15T09:00:00Z"}};
}

// A stored run log of `steps` reasoning entries.
QJsonObject logs(const QString &threadId, int steps)
{
    QJsonArray entries;
    // The index is both the text and the last digit of the seconds, so entry 1 is "Step 1" at
    // 09:00:01. The digit follows a fixed "0", which keeps the time well formed for up to ten
    // steps; an eleventh would read 09:00:010.
    for (int i = 0; i < steps; ++i)
        entries.append(QJsonObject{{"time", "2026-01-15T09:00:0" + QString::number(i) + "Z"},
                                   {"message", "Step " + QString::number(i)}, {"type", "info"}, {"isReasoning", true}});
    return {{"logs", entries}, {"threadId", threadId}};
}

// Builds an event stream body: one "data:" line for an event, ended by a blank line. The JSON has
// to be compact, because indented output holds line breaks that would split one event over several
// lines. An empty list gives an empty body, a stream that ends without any event.
QByteArray sse(const QList<QJsonObject> &events)
{
    QByteArray out;
    for (const QJsonObject &event : events)
        out += "data: " + QJsonDocument(event).toJson(QJsonDocument::Compact) + "\n\n";
    return out;
}

} // namespace

// The thread screen's logic against the real stores, a loopback peer playing the service and
// the identity emulator for the signed-in account.
class VorlixViewModelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::AccountTestBed> bed = std::make_unique<test::AccountTestBed>();
    // Made after the account store, whose key source it stands in for.
    test::ApiKeyScope apiKey;
    // Replaced for each case, so sleeps() holds just the waits of the running case and a check
    // for, say, 250 ms cannot be met by an earlier one.
    std::unique_ptr<test::ManualClock> clock;
    // Screens are built on a reference to this object. They are locals of the cases, so they are
    // gone before init() replaces it; a screen kept in a member would be left with a dangling
    // reference.
    std::unique_ptr<AppState> appState;
    // Console output of the running case, filled by the sink set in initTestCase() and emptied by
    // init().
    QStringList lines;
    AuthManager &auth = AuthManager::shared();
    ThreadsManager &threads = ThreadsManager::shared();

    // Looks the peer up on each call because freshServer() replaces the object. A reference held
    // across signIn() or freshServer() may point at a destroyed server.
    test::LoopbackServer &server() { return *bed->server; }

    // Returns at once while the account store holds a key, so the full sign-in runs for the first
    // case that needs it and again after a sign-out. Call it before scripting any answer: the long
    // path ends with a new peer, and answers queued on the old one are lost with it.
    void signIn()
    {
        if (auth.apiKey())
            return;
        // The key exchange follows from the sign-in, so its answer has to be in place before
        // signIn() is awaited. It hands out the same "key-1" that freshServer() sets.
        bed->scriptExchange(QStringLiteral("key-1"));
        test::IdentityEmulator::createAccount(QStringLiteral("ada@example.com"), QStringLiteral("secret12"));
        test::await(auth.signIn(QStringLiteral("ada@example.com"), QStringLiteral("secret12")));
        // The awaited sign-in does not promise that the key is there yet, so the key and the end
        // of its loading are polled for separately.
        QTRY_VERIFY(auth.apiKey().has_value());
        QTRY_VERIFY(!auth.isLoadingAPIKey());
        // The exchange went to the previous peer; the case gets a fresh one.
        freshServer();
    }

    // Replaces the peer and everything that names it. A new server has its own base URL, so both
    // the web-app service and the API client must be pointed at it after it is made; requests
    // recorded by the old peer go with it, and count() starts again from zero.
    void freshServer()
    {
        bed->server = std::make_unique<test::LoopbackServer>();
        UserAPIService::shared().setWebAppBaseURL(bed->server->baseUrl());
        APIClient::shared().setEndpoint(bed->server->baseUrl());
        apiKey.set(QStringLiteral("key-1"));
        // Billing is refreshed after every send; its figures do not matter here.
        bed->server->always("GET", "/api/projects/default/budget", ScriptedAnswer::json(200, test::AccountTestBed::budget("pro")));
        bed->server->always("GET", "/api/projects/default/costs/summary",
                            ScriptedAnswer::json(200, QJsonObject{{"totals", QJsonObject{{"totalCost", 0.5}}}}));
    }

    // Compares the whole path, not a prefix: counting "/v1/threads" leaves out
    // "/v1/threads/t_1/messages". The comparison yields 0 or 1, which is added to the sum.
    int count(const QByteArray &method, const QByteArray &path) const
    {
        int n = 0;
        for (const test::RecordedRequest &request : bed->server->requests())
            n += request.method == method && request.path() == path;
        return n;
    }

    // Walks the requests in the order of the list and lets a later match overwrite an earlier one.
    // With no match, or a body that is not a JSON object, the result is an empty object, so a
    // check that a key is missing proves something only next to a check that another key is there.
    QJsonObject lastBody(const QByteArray &method, const QByteArray &path) const
    {
        QJsonObject body;
        for (const test::RecordedRequest &request : bed->server->requests()) {
            if (request.method == method && request.path() == path)
                body = QJsonDocument::fromJson(request.body).object();
        }
        return body;
    }

    std::unique_ptr<VorlixViewModel> newTaskScreen()
    {
        return std::make_unique<VorlixViewModel>(*appState, auth);
    }

    std::unique_ptr<VorlixViewModel> storedScreen(const QJsonObject &thread)
    {
        return std::make_unique<VorlixViewModel>(Thread::fromJson(thread), *appState, auth);
    }

    // Queues the two answers one send needs: the created thread, then the event stream for its
    // first message. The id in the first answer decides the path of the second request, so both
    // are built from the same threadId.
    void scriptSend(const QString &threadId, const QByteArray &stream)
    {
        server().enqueue("POST", "/v1/threads",
                         ScriptedAnswer::json(200, QJsonObject{{"thread", threadJson(threadId)}}));
        server().enqueue("POST", "/v1/threads/" + threadId.toUtf8() + "/messages",
                         ScriptedAnswer(200).header("Content-Type", "text/event-stream").chunk(stream));
    }

    // Either place may be left out. The environment matters beyond the file itself:
    // newTaskRequestTakesTheFilesAndAlwaysLowersTheFlag() expects a file that carries one to move
    // the selection to it.
    static PendingAttachment pending(const QString &name, std::optional<QString> path, std::optional<QString> environment)
    {
        PendingAttachment out;
        out.name = name;
        out.workspacePath = std::move(path);
        out.environmentId = std::move(environment);
        return out;
    }

private slots:
    void initTestCase()
    {
        // The per-event lines are off by default; these cases read them.
        QLoggingCategory::setFilterRules(QStringLiteral("brevanto.thread.events.debug=true"));
        // The account store may still be loading when the program starts. Waiting here keeps that
        // start-up work out of the first case, which checks that no request was made.
        QTRY_VERIFY(!auth.isLoading());
        Console::setSink([this](const QString &line) { lines.append(line); });
    }

    // Runs before each case, and before each row of a data-driven one, so a row cannot see the
    // thread, selection or log lines of the row before it.
    void init()
    {
        clock = std::make_unique<test::ManualClock>();
        appState = std::make_unique<AppState>();
        if (!bed->server)
            bed->reset();
        freshServer();
        threads.clearCurrentThread();
        threads.setStreaming(false);
        // The stored environment and agent have to be gone as well as the loaded lists.
        // sendWithoutEnvironmentShowsItsBanner() depends on it, since other cases select env_1.
        Defaults::standard().clear();
        AgentsManager::shared().setAgents({});
        EnvironmentsManager::shared().setEnvironments({});
        // The flag is static, so it outlives the screens. With false a new-task screen hides its
        // greeting until it appears; cases that need the greeting at once set it to true before
        // they build their screen.
        WelcomeModel::setGreetingRevealPlayed(false);
        lines.clear();
    }

    void cleanup()
    {
        // Let every started task finish against this case's peer before it goes.
        QTest::qWait(0);
        // Comes after the wait, because a task finishing there may still sleep on this clock.
        clock.reset();
    }

    // Runs first, before anybody signs in.
    void sendWithoutKeyShowsItsBannerAndKeepsTheComposer()
    {
        auto screen = newTaskScreen();
        // With an environment selected, the missing key is the one thing that can stop this send.
        StoredSelection::shared().setEnvironmentId(QStringLiteral("env_1"));
        screen->composer().setTaskInput(QStringLiteral("write a poem"));
        screen->composer().sendMessage();
        // Checked before the event loop runs again. The refusal happens inside sendMessage()
        // itself, and the banner is seen before its hiding time can pass.
        QVERIFY(screen->composer().isShowingError());
        QCOMPARE(screen->composer().errorMessage(), L("please_wait_account_setup"));
        QCOMPARE(screen->composer().taskInput(), QStringLiteral("write a poem"));
        QCOMPARE(server().requestCount(), 0);
        // The banner hides itself after five seconds.
        QTRY_VERIFY(!screen->composer().isShowingError());
        QVERIFY(clock->sleeps().contains(std::chrono::milliseconds(5000)));
    }

    // A second banner keeps its own five seconds: the first one's time running out hides nothing.
    void aNewerBannerOutlivesTheOlderOnesTime()
    {
        // Sleeps end only when the test lets the oldest one go.
        struct HeldClock : Clock {
            // The three counters steer the sleeps by number, not by duration: started hands out
            // the numbers, released is how many sleeps may end, and ended lets the test see that
            // one really has.
            int started = 0;
            int released = 0;
            int ended = 0;
            QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
            qint64 monotonicMs() const override { return 0; }
            QCoro::Task<> sleep(std::chrono::milliseconds) override
            {
                // The first sleep gets 0 and the second 1. With released at 1 the first leaves its
                // loop, since 1 <= 0 is false, while the second stays in it, since 1 <= 1 is true.
                const int mine = started++;
                while (released <= mine)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
                ++ended;
            }
        } held;
        Clock::setShared(&held);
        // The held clock lives on the stack, so the shared pointer has to go back to the case's
        // clock before this function ends. The guard does that on an early return from a failed
        // check too, and being declared after the clock it runs before the clock is destroyed.
        auto restore = qScopeGuard([this] { Clock::setShared(clock.get()); });
        auto screen = newTaskScreen();
        screen->composer().showError(QStringLiteral("first"));
        screen->composer().showError(QStringLiteral("second"));
        QCOMPARE(held.started, 2);
        // Lets the first banner's time run out and waits until that sleep has really ended.
        // Without the wait on ended, the next check could pass merely because the first timer had
        // not run yet.
        held.released = 1;
        QTRY_COMPARE(held.ended, 1);
        QVERIFY(screen->composer().isShowingError());
        QCOMPARE(screen->composer().errorMessage(), QStringLiteral("second"));
        held.released = 2;
        QTRY_VERIFY(!screen->composer().isShowingError());
    }

    void blankTextSendsNothingAndKeepsTheChips()
    {
        signIn();
        auto screen = newTaskScreen();
        screen->composer().processPendingAttachments({pending("a.txt", "a.txt", {}), pending("b.txt", {}, {}), pending("c.txt", {}, {})});
        // Spaces, a line break and a tab: not empty, but blank once trimmed. The text must also
        // come back exactly as typed, so the check for blankness may not alter it.
        screen->composer().setTaskInput(QStringLiteral("  \n\t "));
        screen->composer().sendMessage();
        QCOMPARE(screen->composer().attachments().size(), 3);
        QCOMPARE(screen->composer().taskInput(), QStringLiteral("  \n\t "));
        // No environment is selected in this case either, yet no banner shows: blank text is
        // turned away before the environment is looked at.
        QVERIFY(!screen->composer().isShowingError());
        QCOMPARE(server().requestCount(), 0);
    }

    void sendWithoutEnvironmentShowsItsBanner()
    {
        signIn();
        auto screen = newTaskScreen();
        // The account has its key and the text is not blank, so the missing environment is what
        // remains to refuse the send. The text stays for another try, as it does without a key.
        screen->composer().setTaskInput(QStringLiteral("hello"));
        screen->composer().sendMessage();
        QCOMPARE(screen->composer().errorMessage(), L("please_select_environment"));
        QCOMPARE(screen->composer().taskInput(), QStringLiteral("hello"));
    }

    void sendCreatesTheThreadWaitsAndStreamsTheReply()
    {
        signIn();
        Agent agent;
        agent.id = QStringLiteral("ag_1");
        agent.name = QStringLiteral("Coder");
        agent.model = QStringLiteral("claude-sonnet-4-5");
        // The agent is loaded but not selected. This separates the two uses checked below: the
        // thread carries no agent id, while the message still names a model.
        AgentsManager::shared().setAgents({agent});
        StoredSelection::shared().setEnvironmentId(QStringLiteral("env_1"));
        // Scripted as a standing answer because the case does not care how often the environment
        // is started, only that a start does not fail.
        server().always("POST", "/v1/environments/env_1/start", ScriptedAnswer::json(200, QJsonObject()));
        scriptSend(QStringLiteral("t_1"),
                   sse({{{"type", "response.item.completed"}, {"item", QJsonObject{{"type", "reasoning"}, {"content", "Plan"}}}},
                        {{"type", "response.item.completed"}, {"item", QJsonObject{{"type", "message"}, {"content", "Done!"}}}}}));

        auto screen = newTaskScreen();
        screen->composer().processPendingAttachments({pending("a.pdf", "/workspace/docs/a.pdf", {})});
        screen->composer().setTaskInput(QStringLiteral("  fix the login bug  "));
        screen->composer().sendMessage();
        // The composer empties before anything goes out.
        QCOMPARE(screen->composer().taskInput(), QString());
        QVERIFY(screen->composer().attachments().isEmpty());
        QVERIFY(!screen->welcome().showGreeting());

        // Two messages are the user's task and the reply. The reasoning item in the stream is not
        // a message of its own, or there would be three.
        QTRY_COMPARE(threads.messages().size(), 2);
        const QJsonObject created = lastBody("POST", "/v1/threads");
        // The title is trimmed, while the message further down keeps the two spaces on both sides
        // as they were typed. This check also proves that a body was found, which gives the one
        // for the missing agentId its meaning.
        QCOMPARE(created.value("title").toString(), QStringLiteral("fix the login bug"));
        // No agent was stored: the thread is created without one, the first agent's model travels.
        QVERIFY(!created.contains("agentId"));
        const QJsonObject sent = lastBody("POST", "/v1/threads/t_1/messages");
        // Only the end of the content is compared: whatever is put in front closes with the hidden
        // tag and a blank line, and the user's text follows unchanged.
        QVERIFY(sent.value("content").toString().endsWith("</hidden>\n\n  fix the login bug  "));
        QCOMPARE(sent.value("attachments").toArray().first().toObject().value("type").toString(), QStringLiteral("file"));
        QCOMPARE(sent.value("agentConfig").toObject().value("model").toString(), QStringLiteral("claude-sonnet-4-5"));
        // The thread came back at once, so the whole quarter second was waited, on the clock.
        QVERIFY(clock->sleeps().contains(std::chrono::milliseconds(250)));
        QTRY_VERIFY(screen->timeline().showThinkingIndicator());
        QCOMPARE(threads.messages().last().content, QStringLiteral("Done!"));
        QVERIFY(lines.contains(QStringLiteral("Event: response.item.completed")));
        // Polled for, because the refresh is a request of its own that may reach the peer after
        // the reply is shown. The exact 1 also catches a second refresh for the same send.
        QTRY_COMPARE(count("GET", "/api/projects/default/budget"), 1);
    }

    void sendOfAChatLeftMeanwhileGoesNowhere()
    {
        signIn();
        StoredSelection::shared().setEnvironmentId(QStringLiteral("env_1"));
        server().always("POST", "/v1/environments/env_1/start", ScriptedAnswer::json(200, QJsonObject()));
        // The peer takes the request but holds its whole answer until resume(). That opens a
        // stretch between asking and answering in which the test can act as the user.
        server().enqueue("POST", "/v1/threads",
                         ScriptedAnswer::json(200, QJsonObject{{"thread", threadJson(QStringLiteral("t_new"))}}).pauseBeforeHead());
        auto screen = newTaskScreen();
        screen->composer().setTaskInput(QStringLiteral("a task for the new chat"));
        screen->composer().sendMessage();
        // Returns once the request is at the peer. Changing the thread any earlier could hit the
        // send before it had asked for one, which is a different situation.
        QVERIFY(server().waitForPause());

        // The user opens a stored thread before the new one comes back.
        threads.setCurrentThread(Thread::fromJson(threadJson(QStringLiteral("t_other"))));
        server().resume();
        QTRY_VERIFY(!threads.isLoading());
        // One more turn of the event loop gives a wrongly sent message the chance to go out, so
        // the zero counts below mean something.
        QTest::qWait(0);
        QCOMPARE(threads.currentThread()->id, QStringLiteral("t_other"));
        QVERIFY(threads.messages().isEmpty());
        // Both targets are ruled out: the new thread, which is no longer on screen, and the one
        // opened meanwhile, which must not receive a task written for another chat.
        QCOMPARE(count("POST", "/v1/threads/t_new/messages"), 0);
        QCOMPARE(count("POST", "/v1/threads/t_other/messages"), 0);
        // The task is not lost: it is back in the composer.
        QCOMPARE(screen->composer().taskInput(), QStringLiteral("a task for the new chat"));
    }

    // New chat while the service still makes the thread of the last send: the service made it,
    // so nothing failed. It shows in the list, and nothing makes a second one.
    void newChatWhileTheThreadIsMade()
    {
        signIn();
        StoredSelection::shared().setEnvironmentId(QStringLiteral("env_1"));
        server().always("POST", "/v1/environments/env_1/start", ScriptedAnswer::json(200, QJsonObject()));
        server().enqueue("POST", "/v1/threads",
                         ScriptedAnswer::json(200, QJsonObject{{"thread", threadJson(QStringLiteral("t_made"))}}).pauseBeforeHead());
        // The list is read from the service, so this answer is what lets the made thread turn up
        // in it although its chat was left.
        server().always("GET", "/v1/threads", ScriptedAnswer::json(200, list({threadJson(QStringLiteral("t_made"))})));
        auto screen = newTaskScreen();
        screen->composer().setTaskInput(QStringLiteral("a task"));
        screen->composer().sendMessage();
        QVERIFY(server().waitForPause());

        // Clears the chat while the creation is still held, so the answer released next belongs to
        // a chat that no longer exists on the screen.
        screen->startNewChat();
        server().resume();
        QTRY_VERIFY(!threads.isLoading());
        QTRY_VERIFY(!screen->composer().isSendInFlight());
        QVERIFY2(!screen->composer().isShowingError(), qPrintable(screen->composer().errorMessage()));
        // The thread that came back must not become the current one. It is expected in the list
        // alone, with no message sent to it.
        QVERIFY(!threads.currentThread());
        QTRY_COMPARE(threads.threads().size(), 1);
        QCOMPARE(threads.threads().first().id, QStringLiteral("t_made"));
        QCOMPARE(count("POST", "/v1/threads"), 1);
        QCOMPARE(count("POST", "/v1/threads/t_made/messages"), 0);
    }

    void paymentRequiredShowsTheOutOfTokensBanner()
    {
        signIn();
        StoredSelection::shared().setEnvironmentId(QStringLiteral("env_1"));
        server().always("POST", "/v1/environments/env_1/start", ScriptedAnswer::json(200, QJsonObject()));
        server().enqueue("POST", "/v1/threads", ScriptedAnswer::json(402, QJsonObject{{"error", "no tokens"}}));
        auto screen = newTaskScreen();
        screen->composer().setTaskInput(QStringLiteral("one more task"));
        screen->composer().sendMessage();
        // A 402 takes a path of its own: it raises the out-of-tokens flag and leaves the general
        // error banner down, so the two are never shown together here.
        QTRY_VERIFY(screen->composer().showOutOfTokens());
        QVERIFY(!screen->composer().isShowingError());
        // The service took nothing: the task is back in the composer for another try.
        QCOMPARE(screen->composer().taskInput(), QStringLiteral("one more task"));
        // One request in total shows that the refusal is not retried and that giving the task back
        // does not send it again.
        QCOMPARE(count("POST", "/v1/threads"), 1);
    }

    // Until the service answers the send, the composer's task is not lost: a refused thread or
    // message gives it back with its files; a greeting hidden by the send returns with it.
    void refusedSendGivesTheTaskBack_data()
    {
        // A sendStatus of 0 means that no message answer is scripted, because the send ends at the
        // refused thread. The last row lets the thread through with 200 and refuses the message,
        // which reaches the later point of failure.
        QTest::addColumn<int>("threadStatus");
        QTest::addColumn<int>("sendStatus");
        QTest::addColumn<bool>("outOfTokens");
        QTest::newRow("thread refused") << 400 << 0 << false;
        QTest::newRow("thread needs payment") << 402 << 0 << true;
        QTest::newRow("message refused") << 200 << 404 << false;
    }

    void refusedSendGivesTheTaskBack()
    {
        QFETCH(int, threadStatus);
        QFETCH(int, sendStatus);
        QFETCH(bool, outOfTokens);
        signIn();
        StoredSelection::shared().setEnvironmentId(QStringLiteral("env_1"));
        server().always("POST", "/v1/environments/env_1/start", ScriptedAnswer::json(200, QJsonObject()));
        if (threadStatus == 200)
            server().enqueue("POST", "/v1/threads", ScriptedAnswer::json(200, QJsonObject{{"thread", threadJson("t_r")}}));
        else
            server().enqueue("POST", "/v1/threads", ScriptedAnswer::json(threadStatus, QJsonObject{{"error", "no"}}));
        if (sendStatus)
            server().enqueue("POST", "/v1/threads/t_r/messages", ScriptedAnswer::json(sendStatus, QJsonObject{{"error", "no"}}));
        // Set before the screen is built so that the greeting is there from the start. Only then
        // can the send hide it, and the last check see it return.
        WelcomeModel::setGreetingRevealPlayed(true);
        auto screen = newTaskScreen();
        screen->composer().processPendingAttachments({pending("a.pdf", "/workspace/a.pdf", {})});
        screen->composer().setTaskInput(QStringLiteral("keep me"));
        screen->composer().sendMessage();
        // Proves that the composer really was emptied. Without it, a send that never started would
        // also pass the checks that the task is there afterwards.
        QCOMPARE(screen->composer().taskInput(), QString());
        QVERIFY(screen->composer().isSendInFlight());
        QTRY_VERIFY(!screen->composer().isSendInFlight());
        // The banner hides itself at once on the test clock; its text stays.
        QTRY_VERIFY(!screen->composer().errorMessage().isEmpty() || screen->composer().showOutOfTokens());
        QCOMPARE(screen->composer().showOutOfTokens(), outOfTokens);
        QCOMPARE(screen->composer().taskInput(), QStringLiteral("keep me"));
        QCOMPARE(screen->composer().attachments().size(), 1);
        // The task is in the composer only: sending it again shows it once.
        QVERIFY(threads.messages().isEmpty());
        QVERIFY(screen->timeline().messageRows().isEmpty());
        // Checked only where the service made no thread. In the row with the refused message a
        // thread exists by then, and the case makes no claim about the greeting.
        if (threadStatus != 200)
            QVERIFY(screen->welcome().showGreeting());
    }

    // A second Return while the first send waits for its thread sends nothing.
    void aSendInFlightRefusesTheNext()
    {
        signIn();
        StoredSelection::shared().setEnvironmentId(QStringLiteral("env_1"));
        server().always("POST", "/v1/environments/env_1/start", ScriptedAnswer::json(200, QJsonObject()));
        server().enqueue("POST", "/v1/threads",
                         ScriptedAnswer(200).pauseBeforeHead().body(
                             QJsonDocument(QJsonObject{{"thread", threadJson("t_d")}}).toJson()));
        // An empty stream is enough: the case counts requests and needs the first send to end, not
        // a reply.
        server().enqueue("POST", "/v1/threads/t_d/messages",
                         ScriptedAnswer(200).header("Content-Type", "text/event-stream").chunk(sse({})));
        auto screen = newTaskScreen();
        screen->composer().setTaskInput(QStringLiteral("first"));
        screen->composer().sendMessage();
        QVERIFY(server().waitForPause());
        // Typing stays possible during the send. The text is there and the button is still
        // disabled, so it is the running send that blocks it and not an empty composer.
        screen->composer().setTaskInput(QStringLiteral("second"));
        QVERIFY(screen->composer().isSendButtonDisabled());
        screen->composer().sendMessage();
        QCOMPARE(screen->composer().taskInput(), QStringLiteral("second"));
        server().resume();
        // Both flags have to fall: one covers the reply's stream, the other the send as a whole.
        // Counting before that could miss a late second request.
        QTRY_VERIFY(!threads.isStreaming() && !screen->composer().isSendInFlight());
        QCOMPARE(count("POST", "/v1/threads"), 1);
        QCOMPARE(count("POST", "/v1/threads/t_d/messages"), 1);
        // The end of the first send must not clear the composer, since what it holds now was typed
        // after that send had started.
        QCOMPARE(screen->composer().taskInput(), QStringLiteral("second"));
    }

    void newChatAfterATaskShowsTheGreetingAgain()
    {
        signIn();
        StoredSelection::shared().setEnvironmentId(QStringLiteral("env_1"));
        server().always("POST", "/v1/environments/env_1/start", ScriptedAnswer::json(200, QJsonObject()));
        // handleAppear() looks up the briefing address. The empty object answers that lookup
        // without offering a briefing.
        server().always("GET", "/api/briefing/url", ScriptedAnswer::text(200, "{}"));
        scriptSend(QStringLiteral("t_g"), sse({{{"type", "response.item.completed"},
                                                {"item", QJsonObject{{"type", "message"}, {"content", "Done"}}}}}));
        WelcomeModel::setGreetingRevealPlayed(true);
        auto screen = newTaskScreen();
        screen->handleAppear();
        QVERIFY(screen->welcome().showGreeting());
        screen->composer().setTaskInput(QStringLiteral("a task"));
        screen->composer().sendMessage();
        QVERIFY(!screen->welcome().showGreeting());
        QTRY_COMPARE(threads.messages().size(), 2);
        // The stream has to be over before the new chat starts; leaving in the middle of a send is
        // the subject of other cases.
        QTRY_VERIFY(!threads.isStreaming());
        screen->startNewChat();
        QCOMPARE(screen->timeline().contentMode(), TimelineModel::ContentMode::welcome);
        QVERIFY(screen->welcome().showGreeting());
        QVERIFY(screen->welcome().showInputBar());
    }

    // An opened thread shows when each message and step was made, not when it was opened.
    void storedThreadShowsStoredTimes()
    {
        server().always("POST", "/v1/environments/env_1/start", ScriptedAnswer::json(200, QJsonObject()));
        // The second message has no creation time, which covers the fallback: it takes the clock's
        // current time, while the first keeps its own.
        QJsonObject untimed = message("m2", "assistant", "yo");
        untimed.remove("createdAt");
        server().enqueue("GET", "/v1/threads/t_s/messages", ScriptedAnswer::json(200, list({message("m1", "user", "hi"), untimed})));
        server().enqueue("GET", "/v1/threads/t_s/logs", ScriptedAnswer::json(200, logs("t_s", 2)));
        auto screen = storedScreen(threadJson("t_s"));
        screen->handleAppear();
        QTRY_VERIFY(!screen->timeline().isLoadingThread());
        const QList<TimelineModel::MessageRow> rows = screen->timeline().messageRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).bubble.message.timestamp, QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC));
        // The comparison can be exact because the model reads the time from the test clock and not
        // from the system.
        QCOMPARE(rows.at(1).bubble.message.timestamp, clock->now());
        // Entry 1 of the log was stamped 09:00:01 by logs(), one second after the message, so a
        // step that borrowed its message's time would be noticed.
        QCOMPARE(threads.currentWorkLogs().at(1).timestamp, QDateTime(QDate(2026, 1, 15), QTime(9, 0, 1), Qt::UTC));
        // Lets go of the opened thread, which lives in the shared store and not in the screen.
        screen->handleDisappear();
    }

    void sendButtonStates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("streaming");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<ComposerModel::SendSymbol>("symbol");
        QTest::addColumn<QString>("label");
        QTest::newRow("empty, idle") << "" << false << false << true << ComposerModel::SendSymbol::send << "Send message";
        // The button goes by the raw text, so two spaces enable it. Pressing it then still sends
        // nothing, as blankTextSendsNothingAndKeepsTheChips() shows.
        QTest::newRow("spaces count as text") << "  " << false << true << false << ComposerModel::SendSymbol::send << "Send message";
        // Streaming outweighs the text: even with an empty composer the button stays enabled,
        // since it now stops the reply.
        QTest::newRow("streaming, empty") << "" << true << true << false << ComposerModel::SendSymbol::stop << "Stop response";
        QTest::newRow("streaming, text") << "next" << true << true << false << ComposerModel::SendSymbol::stop << "Stop response";
    }

    void sendButtonStates()
    {
        QFETCH(QString, text);
        QFETCH(bool, streaming);
        QFETCH(bool, active);
        QFETCH(bool, disabled);
        QFETCH(ComposerModel::SendSymbol, symbol);
        QFETCH(QString, label);
        auto screen = newTaskScreen();
        screen->composer().setTaskInput(text);
        // Set after the text and without a real reply, so each row tests the button's rules alone,
        // with no request involved.
        threads.setStreaming(streaming);
        QCOMPARE(screen->composer().isSendButtonActive(), active);
        QCOMPARE(screen->composer().isSendButtonDisabled(), disabled);
        QCOMPARE(screen->composer().sendSymbol(), symbol);
        QCOMPARE(screen->composer().sendButtonAccessibilityLabel(), L(label.toUtf8().constData()));
        // While a reply streams, the button stops instead of sending, and Return sends nothing.
        if (streaming) {
            screen->composer().sendMessage();
            QCOMPARE(screen->composer().taskInput(), text);
        }
        // Lowered while the screen still exists, so it is not left believing that a reply is
        // running.
        threads.setStreaming(false);
    }

    void pollingStartsOnlyForRunningStatuses_data()
    {
        QTest::addColumn<QJsonValue>("status");
        QTest::addColumn<bool>("polls");
        QTest::newRow("running") << QJsonValue("running") << true;
        QTest::newRow("active") << QJsonValue("active") << true;
        // The comparison is exact: only the lower-case words start a poll, and a status in another
        // case counts as not running.
        QTest::newRow("Running in another case") << QJsonValue("Running") << false;
        QTest::newRow("completed") << QJsonValue("completed") << false;
        // Undefined makes threadJson() omit the field, so this row stands for a thread that tells
        // nothing about its run.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
    }

    void pollingStartsOnlyForRunningStatuses()
    {
        QFETCH(QJsonValue, status);
        QFETCH(bool, polls);
        server().always("POST", "/v1/environments/env_1/start", ScriptedAnswer::json(200, QJsonObject()));
        // The answers queued here serve the opening of the thread, and the standing ones below
        // serve the poll. The change from two steps to three is how the case tells which reading
        // was applied.
        server().enqueue("GET", "/v1/threads/t_1/messages",
                         ScriptedAnswer::json(200, list({message("m1", "user", "hi"), message("m2", "assistant", "yo")})));
        server().enqueue("GET", "/v1/threads/t_1/logs", ScriptedAnswer::json(200, logs("t_1", 2)));
        // The first cycle finds the run finished.
        server().always("GET", "/v1/threads/t_1", ScriptedAnswer::json(200, QJsonObject{{"thread", threadJson("t_1", "completed")}}));
        server().always("GET", "/v1/threads/t_1/logs", ScriptedAnswer::json(200, logs("t_1", 3)));
        server().always("GET", "/v1/threads/t_1/messages", ScriptedAnswer::json(200, list({})));

        auto screen = storedScreen(threadJson("t_1", status));
        screen->handleAppear();
        QVERIFY(screen->timeline().isLoadingThread());
        QTRY_VERIFY(!screen->timeline().isLoadingThread());
        QCOMPARE(threads.currentWorkLogs().size(), 2);
        // Opening a stored thread also selects its environment. Nothing was selected after init(),
        // so env_1 can only have come from the thread.
        QCOMPARE(StoredSelection::shared().environmentId(), std::optional<QString>("env_1"));
        if (!polls) {
            // Gives a poll that should not exist one turn of the event loop to send its first
            // request before the count is taken.
            QTest::qWait(0);
            QCOMPARE(count("GET", "/v1/threads/t_1"), 0);
            QVERIFY(!threads.isStreaming());
            return;
        }
        QVERIFY(lines.contains("[VorlixView] Thread is running, starting log polling"));
        QTRY_VERIFY(!screen->timeline().isPollingLogs());
        // The log re-read in the last cycle is applied before the poll ends.
        QCOMPARE(threads.currentWorkLogs().size(), 3);
        QVERIFY(lines.contains("[LogPolling] New logs: 3 (was 2)"));
        QVERIFY(lines.contains("[LogPolling] Thread completed (status: completed), stopping polling"));
        QVERIFY(lines.contains("[LogPolling] Polling stopped for thread: t_1"));
        QVERIFY(!threads.isStreaming());
        // One status request means the poll ended in the cycle that saw "completed", without a
        // further round to confirm it.
        QCOMPARE(count("GET", "/v1/threads/t_1"), 1);
        // The wait of a cycle goes through the clock, which is why the case does not take a second
        // and a half.
        QVERIFY(clock->sleeps().contains(std::chrono::milliseconds(1500)));
    }

    void aFailedCycleChangesNothingAndTheNextReadsAgain()
    {
        // A new-task screen reads no thread by itself. The poll is started by hand below, so the
        // queued answers meet the two cycles in order: status, log and messages for each.
        auto screen = newTaskScreen();
        threads.setCurrentThread(Thread::fromJson(threadJson("t_2", "running")));
        server().enqueue("GET", "/v1/threads/t_2", ScriptedAnswer::json(200, QJsonObject{{"thread", threadJson("t_2", "running")}}));
        server().enqueue("GET", "/v1/threads/t_2/logs", ScriptedAnswer::json(200, logs("t_2", 4)));
        // Messages fail (a 404 is not retried): the four steps of this cycle are dropped.
        server().enqueue("GET", "/v1/threads/t_2/messages", ScriptedAnswer::json(404, QJsonObject()));
        // In the second cycle the status is null, which ends the poll just as a finished one does.
        // The first cycle's "running" would have kept it going even without the failure.
        server().enqueue("GET", "/v1/threads/t_2", ScriptedAnswer::json(200, QJsonObject{{"thread", threadJson("t_2", QJsonValue::Null)}}));
        server().enqueue("GET", "/v1/threads/t_2/logs", ScriptedAnswer::json(200, logs("t_2", 5)));
        server().enqueue("GET", "/v1/threads/t_2/messages", ScriptedAnswer::json(200, list({})));

        // Attached after the thread is set, so a signal from switching threads is not counted.
        QSignalSpy applied(&threads, &ThreadsManager::currentWorkLogsChanged);
        screen->timeline().startLogPolling("t_2");
        QVERIFY(threads.isStreaming());
        QTRY_VERIFY(!screen->timeline().isPollingLogs());
        // One change in all: the first cycle's four steps were read but not applied, since its
        // messages failed, and the second cycle's five went in at once. Applying them early would
        // give a count of 2 with the same final size.
        QCOMPARE(applied.count(), 1);
        QCOMPARE(threads.currentWorkLogs().size(), 5);
        QVERIFY(std::any_of(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith("[LogPolling] Error fetching logs: "); }));
        QVERIFY(lines.contains("[LogPolling] Thread completed (status: nil), stopping polling"));
        QVERIFY(!threads.isStreaming());
    }

    void leavingStopsThePollAndLetsGoOfTheThread()
    {
        server().always("POST", "/v1/environments/env_1/start", ScriptedAnswer::json(200, QJsonObject()));
        server().enqueue("GET", "/v1/threads/t_3/messages", ScriptedAnswer::json(200, list({message("m1", "user", "hi")})));
        server().enqueue("GET", "/v1/threads/t_3/logs", ScriptedAnswer::json(200, logs("t_3", 1)));
        // The poll's first request is held until the screen is gone.
        server().enqueue("GET", "/v1/threads/t_3",
                         ScriptedAnswer(200).pause().body(QJsonDocument(QJsonObject{{"thread", threadJson("t_3", "running")}}).toJson()));
        auto screen = storedScreen(threadJson("t_3", "running"));
        screen->handleAppear();
        QVERIFY(server().waitForPause());
        // Stops the poll, lowers the streaming flag and clears the shared thread before it
        // returns; the checks that follow do not wait for anything.
        screen->handleDisappear();
        QVERIFY(lines.contains("[LogPolling] Polling stopped manually"));
        QVERIFY(!threads.isStreaming());
        QVERIFY(!threads.currentThread());
        QVERIFY(threads.messages().isEmpty());
        // Taken before the answer is released. The poll has to notice the stop when it wakes, so
        // the count must be the same afterwards: no log or message reading follows the status.
        const int before = server().requestCount();
        server().resume();
        // The second line is written by the poll itself when it ends, after the manual stop was
        // logged. Waiting for it makes sure that the task is done before the counts are compared.
        QTRY_VERIFY(lines.contains("[LogPolling] Polling stopped for thread: t_3"));
        QCOMPARE(server().requestCount(), before);
        QVERIFY(!threads.currentThread());
    }

    void leavingAScreenThatDidNotPollKeepsTheStreamingFlag()
    {
        auto screen = newTaskScreen();
        // Stands for a reply that this screen did not start by polling. Leaving writes the same
        // log line as in the case above, but the flag may be lowered only by a screen whose own
        // poll had raised it.
        threads.setStreaming(true);
        screen->handleDisappear();
        QVERIFY(lines.contains("[LogPolling] Polling stopped manually"));
        QVERIFY(threads.isStreaming());
        threads.setStreaming(false);
    }

    void staleSelectionsAreReplacedAndPrewarmedOnce()
    {
        // Neither id appears in the lists that the peer returns, so both have to be replaced. The
        // first entry is taken: env_a out of two environments, and the only agent there is.
        StoredSelection::shared().setEnvironmentId(QStringLiteral("env_gone"));
        StoredSelection::shared().setAgentId(QStringLiteral("ag_gone"));
        server().enqueue("GET", "/v1/environments",
                         ScriptedAnswer::json(200, list({QJsonObject{{"id", "env_a"}, {"name", "A"}},
                                                         QJsonObject{{"id", "env_b"}, {"name", "B"}}})));
        server().enqueue("GET", "/v1/agents",
                         ScriptedAnswer::json(200, list({QJsonObject{{"id", "ag_a"}, {"name", "Coder"}}})));
        server().always("POST", "/v1/environments/env_a/start", ScriptedAnswer::json(200, QJsonObject()));
        auto screen = newTaskScreen();
        test::await(screen->selection().restoreEnvironmentSelection());
        QCOMPARE(screen->selection().selectedEnvironmentId(), std::optional<QString>("env_a"));
        QCOMPARE(screen->selection().selectedEnvironmentName(), QStringLiteral("A"));
        test::await(screen->selection().restoreAgentSelection());
        QCOMPARE(screen->selection().selectedAgentId(), std::optional<QString>("ag_a"));
        QTRY_COMPARE(count("POST", "/v1/environments/env_a/start"), 2);
        // The restore, the environment change and the agent change all asked; the store sent one
        // start per environment and agent pair.
        QVERIFY(lines.contains("[VorlixView] Pre-warming container for default environment: env_a"));
        // The line about a restored agent belongs to a stored id that still exists. Here the agent
        // was replaced, so it must not appear.
        QVERIFY(!std::any_of(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith("[VorlixView] Restored persisted agent"); }));
        QCOMPARE(count("POST", "/v1/environments/env_a/start"), 2);
        // The last start names the agent: the pair of env_a and ag_a differs from env_a alone,
        // which is why a second start was due.
        QCOMPARE(lastBody("POST", "/v1/environments/env_a/start").value("agentId").toString(), QStringLiteral("ag_a"));
    }

    void storedAgentThatVanishedGivesNoAgent()
    {
        Agent first;
        first.id = QStringLiteral("ag_1");
        first.name = QStringLiteral("First");
        AgentsManager::shared().setAgents({first});
        auto screen = newTaskScreen();
        // Nothing is stored yet, so the first loaded agent serves as the default.
        QCOMPARE(screen->selection().agentChipText(), QStringLiteral("First"));
        StoredSelection::shared().setAgentId(QStringLiteral("ag_other"));
        // A stored id that matches no agent does not fall back to the first one, unlike an absent
        // id. The chip asks for a choice instead of quietly showing another agent.
        QVERIFY(!screen->selection().selectedAgent());
        QCOMPARE(screen->selection().agentChipText(), L("select_agent"));
        QCOMPARE(screen->selection().selectedEnvironmentName(), L("environment"));
    }

    void detailNamesSidebarAndNewChat()
    {
        auto screen = newTaskScreen();
        QStringList details;
        // Owns the subscription: as a local of this case it bounds how long the callback, which
        // refers to the local list, can be called.
        QObject observer;
        NotificationBus::shared().addObserver(MacNotification::macDetailViewChanged, &observer,
                                              [&](const QVariantMap &info) { details.append(info.value("detail").toString()); });
        screen->navigation().setHorizontalSizeClass(NavigationModel::SizeClass::regular);
        for (SidebarDestination destination : sidebarDestination::all())
            screen->navigation().selectDestination(destination);
        screen->navigation().selectDestination(SidebarDestination::settings);
        QCOMPARE(details, QStringList({"threads", "files", "schedules", "agents", "environments", "skills", "integrations",
                                       "settings"}));

        threads.setCurrentThread(Thread::fromJson(threadJson("t_9")));
        screen->composer().setTaskInput(QStringLiteral("draft"));
        screen->composer().setHasUsedShiftEnter(true);
        NotificationBus::shared().post(MacNotification::macNewChat);
        // New Chat posts an empty detail, the ninth entry, which tells listeners that no
        // destination is shown any more.
        QCOMPARE(details.last(), QString());
        QVERIFY(!threads.currentThread());
        QCOMPARE(screen->composer().taskInput(), QString());
        QVERIFY(!screen->composer().hasUsedShiftEnter());
        QCOMPARE(screen->navigation().sidebarVisibility(), NavigationModel::ColumnVisibility::detailOnly);
        NotificationBus::shared().post(MacNotification::macToggleSidebar);
        QCOMPARE(screen->navigation().sidebarVisibility(), NavigationModel::ColumnVisibility::doubleColumn);

        // In a compact window the sidebar is the profile panel: the toolbar's button opens and
        // closes it, and New Chat takes it away too.
        screen->navigation().setHorizontalSizeClass(NavigationModel::SizeClass::compact);
        const auto panelShown = [&] { return screen->navigation().isSheetShown(NavigationModel::SheetKind::profileMenu); };
        NotificationBus::shared().post(MacNotification::macToggleSidebar);
        QVERIFY(panelShown());
        // Unchanged from the regular window: in a compact one the same notification moves the
        // panel and leaves the sidebar's own state alone.
        QCOMPARE(screen->navigation().sidebarVisibility(), NavigationModel::ColumnVisibility::doubleColumn);
        NotificationBus::shared().post(MacNotification::macToggleSidebar);
        QVERIFY(!panelShown());
        // Opens the panel once more so that New Chat has something to take away.
        NotificationBus::shared().post(MacNotification::macToggleSidebar);
        screen->composer().setTaskInput(QStringLiteral("draft"));
        NotificationBus::shared().post(MacNotification::macNewChat);
        QVERIFY(!panelShown());
        QCOMPARE(screen->composer().taskInput(), QString());

        // A stored thread neither listens nor posts.
        auto stored = storedScreen(threadJson("t_8"));
        stored->navigation().setHorizontalSizeClass(NavigationModel::SizeClass::regular);
        stored->navigation().selectDestination(SidebarDestination::files);
        // Nine are the eight destinations and the one empty detail from New Chat in the regular
        // window. The later New Chat in the compact window and the stored screen's selection added
        // nothing.
        QCOMPARE(details.size(), 9);
    }

    void newTaskRequestTakesTheFilesAndAlwaysLowersTheFlag()
    {
        auto screen = newTaskScreen();
        screen->navigation().setHorizontalSizeClass(NavigationModel::SizeClass::regular);
        // Gives the sidebar a selection, so that the request has one to clear and the check for
        // nullopt below is not met from the start.
        screen->navigation().selectDestination(SidebarDestination::settings);
        server().always("POST", "/v1/environments/env_x/start", ScriptedAnswer::json(200, QJsonObject()));
        // The files have to be in place before the flag is raised, because raising it is what
        // makes the screen take them, within the setter. One file names no environment and the
        // other names env_x, which becomes the selection.
        appState->setPendingAttachments({pending("a.png", "/workspace/a.png", {}), pending("b.txt", {}, "env_x")});
        appState->setShouldNavigateToNewTask(true);
        QCOMPARE(screen->composer().attachments().size(), 2);
        QCOMPARE(screen->composer().attachments().first().type, AttachmentItem::AttachmentType::file);
        QCOMPARE(screen->selection().selectedEnvironmentId(), std::optional<QString>("env_x"));
        QVERIFY(appState->pendingAttachments().isEmpty());
        QVERIFY(!appState->shouldNavigateToNewTask());
        QCOMPARE(screen->navigation().sidebarSelection(), std::nullopt);
        QTRY_COMPARE(count("POST", "/v1/environments/env_x/start"), 1);

        // A request without files still lowers the flag.
        appState->setShouldNavigateToNewTask(true);
        QVERIFY(!appState->shouldNavigateToNewTask());
        // Still two: the files taken before were removed from the app state, so a second request
        // does not add them again.
        QCOMPARE(screen->composer().attachments().size(), 2);

        // A request that carries its files hands them over in one step.
        appState->requestNewTask({pending("c.txt", "/workspace/c.txt", {})});
        // The new file joins the two already in the composer; a request adds to the draft and does
        // not replace it.
        QCOMPARE(screen->composer().attachments().size(), 3);
        QVERIFY(appState->pendingAttachments().isEmpty());
        QVERIFY(!appState->shouldNavigateToNewTask());
    }

    void briefing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("failureLine");
        QTest::newRow("address without date") << QByteArray("{\"url\":\"https://b.example/today\"}") << true
                                              << "https://b.example/today" << "";
        // A valid answer without an address means there is no briefing now, and is no failure: the
        // earlier address stays, availability falls and no line is logged.
        QTest::newRow("no address keeps the earlier one") << QByteArray("{}") << false << "https://b.example/earlier" << "";
        QTest::newRow("not JSON") << QByteArray("<html>") << false << "https://b.example/earlier" << "[Briefing] URL load failed: ";
    }

    void briefing()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, available);
        QFETCH(QString, url);
        QFETCH(QString, failureLine);
        auto screen = newTaskScreen();
        server().enqueue("GET", "/api/briefing/url",
                         ScriptedAnswer::text(200, "{\"url\":\"https://b.example/earlier\",\"date\":\"Monday\"}"));
        // The first lookup leaves an address and a date behind. Only with those in place can the
        // second one show what it keeps and what it clears.
        test::await(screen->welcome().loadBriefingURL());
        server().enqueue("GET", "/api/briefing/url", ScriptedAnswer::text(200, body));
        test::await(screen->welcome().loadBriefingURL());
        QCOMPARE(screen->welcome().briefingAvailable(), available);
        QCOMPARE(screen->welcome().briefingUrl(), std::optional<QString>(url));
        // "Monday" belonged to the earlier address, so a new address without a date has to clear
        // it.
        if (available)
            QCOMPARE(screen->welcome().briefingDate(), std::nullopt);
        if (!failureLine.isEmpty())
            QVERIFY(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(failureLine); }));
        // The lookup carries no credentials.
        for (const test::RecordedRequest &request : server().requests()) {
            QVERIFY(!request.hasHeader("Authorization"));
            QVERIFY(!request.hasHeader("Cookie"));
        }
    }

    // The set-up error's text takes the width of the screen, up to a readable measure: a short
    // message stays on one line (it wrapped into a narrow column: "Could not connect / to the
    // server.").
    void setupErrorTakesItsWidth()
    {
        // An account left from earlier cases already has its key and would never reach the set-up
        // error, so it is signed out first.
        if (auth.isAuthenticated()) {
            test::await(auth.signOut());
            QTRY_VERIFY(!auth.isAuthenticated());
        }
        bed->reset();
        freshServer();
        // A web-app address nobody answers on: "Could not connect to the server."
        QString closed;
        {
            // Starts a server just to learn an address and closes it at the end of the block,
            // which leaves a well-formed URL with no listener behind it.
            test::LoopbackServer gone;
            closed = gone.baseUrl();
        }
        // Has to follow freshServer(), which points the web-app service at the live peer. In the
        // other order the key exchange would find a server and the error would not come from a
        // failed connection.
        UserAPIService::shared().setWebAppBaseURL(closed);
        test::IdentityEmulator::createAccount(QStringLiteral("set-up@example.com"), QStringLiteral("secret12"));
        test::await(auth.signIn(QStringLiteral("set-up@example.com"), QStringLiteral("secret12")));
        QTRY_VERIFY(auth.apiKeyError().has_value());
        // Removes the half-set-up account even when a check fails, so later cases can sign in
        // anew. Declared before the screen and the view, it runs after both are destroyed.
        const auto signedOut = qScopeGuard([this] {
            test::await(auth.signOut());
            bed->reset();
        });
        auto screen = newTaskScreen();
        QCOMPARE(screen->welcome().accountState(), WelcomeModel::AccountState::setupError);
        WelcomeView view(screen->welcome(), screen->navigation());
        view.resize(900, 600);
        // The label gets its real size only from a layout in a shown window, so the view is sized,
        // shown and waited for before anything is measured.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QLabel *text = nullptr;
        for (QLabel *label : view.findChildren<QLabel *>())
            if (label->isVisible() && label->text() == screen->welcome().setupErrorText())
                text = label;
        // Stops the case if no visible label carries the text; the lines below read through the
        // pointer.
        QVERIFY(text);
        const QMargins margins = text->contentsMargins();
        // The height without margins must be under two line spacings. At a spacing of 16 pixels
        // one line takes about 16, under the limit of 32, while text wrapped to two lines reaches
        // it. It is polled because the layout may still be settling.
        QTRY_VERIFY2(text->height() - margins.top() - margins.bottom() < 2 * text->fontMetrics().lineSpacing(),
                     qPrintable(QStringLiteral("\"%1\" shows on one line, not in a column %2 wide")
                                    .arg(text->text())
                                    .arg(text->width())));
    }

    void greetingAndAccountState()
    {
        signIn();
        auto screen = newTaskScreen();
        QCOMPARE(screen->welcome().accountState(), WelcomeModel::AccountState::greeting);
        // init() marked the reveal as not yet played, so the greeting waits for handleAppear().
        QVERIFY(!screen->welcome().showGreeting());
        server().always("GET", "/api/briefing/url", ScriptedAnswer::text(200, "{}"));
        screen->handleAppear();
        // The input bar is waited for since it comes with the reveal, and the 50 ms pause found on
        // the clock below is part of that. The screen made later skips the wait because the played
        // flag is static.
        QTRY_VERIFY(screen->welcome().showInputBar());
        QVERIFY(screen->welcome().showGreeting());
        QVERIFY(WelcomeModel::greetingRevealPlayed());
        QVERIFY(clock->sleeps().contains(std::chrono::milliseconds(50)));
        // The greeting line uses the first name wherever the text asks for it.
        const QString text = screen->welcome().greetingText();
        QVERIFY(!text.contains("<name>"));
        QVERIFY(WelcomeModel::greetingKeys().size() == 9);
        // A later screen shows both at once.
        auto later = newTaskScreen();
        later->handleAppear();
        QVERIFY(later->welcome().showGreeting());
        QVERIFY(later->welcome().showInputBar());
    }

    void remainingTokensAndHeader()
    {
        auto screen = newTaskScreen();
        QCOMPARE(screen->headerTitle(), L("select_agent"));
        // The count while billing is read; unknown ("–") before, never the plan's allowance.
        const BillingManager &billing = BillingManager::shared();
        // Billing is a shared store, and earlier cases may or may not have loaded it. The case
        // therefore checks the rule and not a figure: a count exists exactly when both the budget
        // and the cost summary are there.
        const std::optional<qint64> remaining = screen->welcome().remainingTokens();
        QCOMPARE(remaining.has_value(), billing.budget().has_value() && billing.costSummary().has_value());
        QCOMPARE(screen->welcome().remainingTokensText(), remaining ? formatTokenCount(*remaining) : QStringLiteral("–"));
        QJsonObject untitled = threadJson("t_5");
        untitled.remove("title");
        // A thread without a title falls back to the general word, whereas a new-task screen with
        // no agent shows the agent prompt as its header.
        QCOMPARE(storedScreen(untitled)->headerTitle(), L("thread"));
        QCOMPARE(storedScreen(threadJson("t_5"))->headerTitle(), QStringLiteral("Stored"));
        QVERIFY(!storedScreen(threadJson("t_5"))->showsProfileButton());
    }

    void compactProfileMenuAndEdgeSwipe()
    {
        auto screen = newTaskScreen();
        screen->navigation().setHorizontalSizeClass(NavigationModel::SizeClass::compact);
        // These two calls miss by one bound each, and both bounds are strict: the first value must
        // be below 30 and the second above 80. So (30, 200) and (10, 80) do nothing, and (29, 81)
        // opens the panel.
        screen->navigation().handleEdgeSwipe(30, 200);
        screen->navigation().handleEdgeSwipe(10, 80);
        QVERIFY(!screen->navigation().isSheetShown(SheetKind::profileMenu));
        screen->navigation().handleEdgeSwipe(29, 81);
        QVERIFY(screen->navigation().isSheetShown(SheetKind::profileMenu));
        QVERIFY(!screen->navigation().toolbarHasItems());
        screen->navigation().setSheetShown(SheetKind::profileMenu, false);
        QVERIFY(screen->navigation().toolbarHasItems());
        screen->navigation().setHorizontalSizeClass(NavigationModel::SizeClass::regular);
        // With room for a sidebar the same button works on the sidebar: the first press hides it
        // and the second brings it back, with no panel involved.
        screen->navigation().pressProfileButton();
        QCOMPARE(screen->navigation().sidebarVisibility(), NavigationModel::ColumnVisibility::detailOnly);
        screen->navigation().pressProfileButton();
        QCOMPARE(screen->navigation().sidebarVisibility(), NavigationModel::ColumnVisibility::doubleColumn);
    }

    void rowsHeadersAndWorkLogs()
    {
        auto screen = newTaskScreen();
        QCOMPARE(screen->timeline().contentMode(), TimelineModel::ContentMode::welcome);
        QVERIFY(!screen->timeline().isScrollEnabled());
        // The roles are mixed on purpose: repeated assistants, a system message and an unknown
        // role, to show how they are mapped and where a header is due.
        server().enqueue("GET", "/v1/threads/t_6/messages",
                         ScriptedAnswer::json(200, list({message("m1", "assistant", "first"), message("m2", "user", "q"),
                                                         message("m3", "assistant", "a"), message("m4", "assistant", "b"),
                                                         message("m5", "system", "s"), message("m6", "bot", "odd"),
                                                         message("m7", "assistant", "c")})));
        threads.setCurrentThread(Thread::fromJson(threadJson("t_6")));
        test::await(threads.fetchMessages("t_6", 50));
        const QList<TimelineModel::MessageRow> rows = screen->timeline().messageRows();
        QList<bool> headers;
        QList<ChatMessage::MessageRole> roles;
        for (const auto &row : rows) {
            headers.append(row.bubble.showHeader);
            roles.append(row.bubble.message.role);
        }
        // A header opens a run of assistant rows. m1 and m3 start one, m4 follows an assistant,
        // and m5 is mapped from system to assistant and so continues the run. m6 has an unknown
        // role and counts as the user's, which gets no header, so m7 starts a new run.
        QCOMPARE(headers, QList<bool>({true, false, true, false, false, false, true}));
        QCOMPARE(roles.at(4), ChatMessage::MessageRole::assistant);
        QCOMPARE(roles.at(5), ChatMessage::MessageRole::user);
        QCOMPARE(screen->timeline().contentMode(), TimelineModel::ContentMode::messages);

        threads.setStreaming(true);
        // The flag alone gives no row. It takes a poll having been started, which is what the next
        // lines add.
        QVERIFY(!screen->timeline().streamingRow());
        screen->timeline().startLogPolling("t_6");
        screen->timeline().stopLogPolling();
        // Raised again because stopping the poll lowered it. The row is then there with the
        // placeholder id "loading", although no poll is running any more.
        threads.setStreaming(true);
        QCOMPARE(screen->timeline().streamingRow()->id, QStringLiteral("loading"));
        threads.setStreaming(false);
    }
};

// The cases need an application object and its event loop, for the coroutines, the waits and the
// one real widget. The moc output is included below because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_MAIN(VorlixViewModelTest)
#include "tst_vorlix_view_model.moc"
