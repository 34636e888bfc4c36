// Every read of one record that the client shows a copy of, answered late: an environment's page
// and its storage use, a thread a notification opened, the open thread's messages, the signed-in
// user's name, an integration's status, the balance, the daily briefing. One loopback peer plays the agent API, the
// web-app API and the identity service's user; it answers each read as the record was when the
// read was asked, and holds the reads a row asks it to. Either a change lands while the read is
// held (a save made here, or a stop), or a newer read of the record answers before it. Once the
// newer state shows, nothing takes it back.
#include "AccountTestBed.h"
#include "ManualClock.h"
#include "PatientWaits.h"

#include "account/BillingManager.h"
#include "app/MacToolbarCTBadge.h"
#include "app/state/AppState.h"
#include "app/state/MacNotifications.h"
#include "environments/EnvironmentDetailView.h"
#include "environments/EnvironmentEditView.h"
#include "environments/EnvironmentsView.h"
#include "platform/NotificationBus.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/RecordRow.h"
#include "service/EnvironmentsManager.h"
#include "settings/AccountFormViews.h"
#include "settings/IntegrationsView.h"
#include "thread_screen/VorlixView.h"
#include "threads/ThreadsManager.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

#include <type_traits>
#include <utility>

using namespace brevanto;
using namespace brevanto::test;

namespace {

enum class Record { environment, storage, notifiedThread, messages, displayName, integration, balance, briefing };
// saveMeanwhile: a change lands here while the read is held. newerFirst: the record changes at
// the service (another window or device), a second read asked after that answers first.
// olderFailsLast: as newerFirst, but the held read fails. failsAfterSave: as saveMeanwhile, but
// the held read fails: asked before the change, it says nothing of what shows now.
enum class Timing { saveMeanwhile, newerFirst, olderFailsLast, failsAfterSave };

QJsonObject environmentJson(const QString &id, const QString &name)
{
    return {{"id", id},           {"name", name},
            {"description", ""},  {"isDefault", false},
            {"internetAccess", true}, {"createdAt", "2026-01-01T00:00:00Z"},
            {"updatedAt", "2026-01-01T00:00:00Z"}};
}

QJsonObject envelope(const QJsonArray &data)
{
    return {{"object", "list"}, {"data", data}, {"has_more", false}, {"total_count", data.size()}};
}

} // namespace

class LateRecordsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AccountTestBed> bed = std::make_unique<AccountTestBed>();
    AuthManager &auth = AuthManager::shared();
    ThreadsManager &threads = ThreadsManager::shared();
    std::unique_ptr<AppState> appState;
    std::unique_ptr<NotificationBus> bus;

    // What the peer holds now.
    QString labName;
    qint64 labBytes = 0;
    QHash<QString, QString> threadTitles;
    QString replyText;
    bool telegramLinked = false;
    bool briefingReady = false;
    double totalCost = 0;
    QString displayName;
    // Reads of `holdKey` are held while `holdReads` counts, after `passReads` more have been
    // answered; `failHeld` makes a held read fail.
    QString holdKey;
    int passReads = 0;
    int holdReads = 0;
    bool failHeld = false;

    std::unique_ptr<QWidget> screen;
    std::unique_ptr<QWidget> secondScreen;
    std::unique_ptr<ManualClock> clock;
    std::function<QString()> shown;
    std::function<void()> restoreIdentity;
    QStringList history;
    QTimer sampler;

    // The answer to a read of `key`, as the record is now; held when the row asks for it.
    ScriptedAnswer readAnswer(const QString &key, const QJsonObject &body)
    {
        if (holdReads > 0 && key == holdKey && passReads-- <= 0) {
            --holdReads;
            ScriptedAnswer answer = failHeld ? ScriptedAnswer::json(503, QJsonObject{{"error", "busy"}})
                                             : ScriptedAnswer::json(200, body);
            // Closed by the client once it has read the answer: release() waits for that.
            answer.header("Connection", "close").pauseBeforeHead();
            return answer;
        }
        return ScriptedAnswer::json(200, body);
    }

    void release(LoopbackServer::Held which)
    {
        QVERIFY(bed->server->resumeUntilClosed(which));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    void record()
    {
        if (!shown)
            return;
        const QString now = shown();
        if (history.isEmpty() || history.last() != now)
            history.append(now);
    }

    void serve()
    {
        LoopbackServer &peer = *bed->server;
        peer.handle("GET", "/api/briefing/url", [this](const RecordedRequest &) {
            return readAnswer("briefing", briefingReady ? QJsonObject{{"url", "https://briefing.example/today"}, {"date", "2026-01-15"}}
                                                        : QJsonObject{});
        });
        peer.always("GET", "/v1/agents", ScriptedAnswer::json(200, envelope({})));
        peer.always("GET", "/v1/schedules", ScriptedAnswer::json(200, envelope({})));
        peer.handle("GET", "/v1/threads", [this](const RecordedRequest &) {
            QJsonArray data;
            for (auto it = threadTitles.cbegin(); it != threadTitles.cend(); ++it)
                data.append(QJsonObject{{"id", it.key()}, {"title", it.value()}, {"createdAt", "2026-01-15T08:00:00Z"}});
            return ScriptedAnswer::json(200, envelope(data));
        });
        peer.handle("GET", "/v1/environments", [this](const RecordedRequest &) {
            return ScriptedAnswer::json(200, envelope({environmentJson("E1", "Sandbox"), environmentJson("E2", labName)}));
        });
        peer.handle("GET", "/v1/environments/E2", [this](const RecordedRequest &) {
            return readAnswer("environment", {{"environment", environmentJson("E2", labName)}});
        });
        for (const char *method : {"PUT", "PATCH"}) {
            peer.handle(method, "/v1/environments/E2", [this](const RecordedRequest &request) {
                const QJsonObject body = QJsonDocument::fromJson(request.body).object();
                if (body.contains("name"))
                    labName = body.value("name").toString();
                return ScriptedAnswer::json(200, QJsonObject{{"environment", environmentJson("E2", labName)}});
            });
        }
        peer.handle("GET", "/v1/environments/E2/files", [this](const RecordedRequest &) {
            const QJsonObject file{{"name", "data.bin"}, {"path", "data.bin"}, {"type", "file"}, {"size", labBytes}};
            return readAnswer("storage", {{"files", QJsonArray{file}}});
        });

        // Threads: a notification's thread, and a run followed by polling that Stop cancels.
        for (const char *id : {"T1", "T2", "T3"}) {
            const QByteArray path = QByteArray("/v1/threads/") + id;
            const QString threadId = QString::fromLatin1(id);
            peer.handle("GET", path, [this, threadId](const RecordedRequest &) {
                QJsonObject thread{{"id", threadId}, {"title", threadTitles.value(threadId)},
                                   {"createdAt", "2026-01-15T08:00:00Z"}};
                thread.insert("status", threadId == "T3" ? "running" : "completed");
                return readAnswer(QStringLiteral("thread:") + threadId, {{"thread", thread}});
            });
            peer.handle("PATCH", path, [this, threadId](const RecordedRequest &request) {
                threadTitles[threadId] = QJsonDocument::fromJson(request.body).object().value("title").toString();
                return ScriptedAnswer::json(200, QJsonObject{{"thread", QJsonObject{{"id", threadId}, {"title", threadTitles.value(threadId)}, {"createdAt", "2026-01-15T08:00:00Z"}}}});
            });
            peer.handle("GET", path + "/messages", [this, threadId](const RecordedRequest &) {
                QJsonArray data{QJsonObject{{"id", "u1"}, {"role", "user"}, {"content", "Long task"}}};
                if (threadId == "T3")
                    data.append(QJsonObject{{"id", "r1"}, {"role", "assistant"}, {"content", replyText}});
                return readAnswer(QStringLiteral("messages:") + threadId, envelope(data));
            });
            peer.always("GET", path + "/logs", ScriptedAnswer::json(200, QJsonObject{{"threadId", threadId}, {"logs", QJsonArray()}}));
        }
        peer.handle("POST", "/v1/threads/T3/cancel", [this](const RecordedRequest &) {
            // The run stops where it got to; the reply kept holds all it wrote.
            replyText = QStringLiteral("Step one, step two, and where it stopped.");
            return ScriptedAnswer::json(200, QJsonObject{});
        });

        // The web-app API: the integrations' statuses and the balance.
        peer.always("GET", "/api/user/email", ScriptedAnswer::json(200, QJsonObject{{"linked", false}, {"verified", false}}));
        peer.always("GET", "/api/user/discord", ScriptedAnswer::json(200, QJsonObject{{"linked", false}, {"verified", false}}));
        peer.handle("GET", "/api/user/telegram", [this](const RecordedRequest &) {
            return readAnswer("telegram", telegramStatus());
        });
        peer.handle("POST", "/api/user/telegram", [this](const RecordedRequest &) {
            telegramLinked = true;
            return ScriptedAnswer::json(200, telegramStatus());
        });
        peer.always("GET", "/api/projects/default/budget", ScriptedAnswer::json(200, AccountTestBed::budget(QStringLiteral("pro"))));
        peer.handle("GET", "/api/projects/default/costs/summary", [this](const RecordedRequest &) {
            return readAnswer("costs", {{"totals", QJsonObject{{"totalCost", totalCost}}}});
        });

        // The identity service's user, for the name: the name as it is, and its change.
        peer.handle("POST", "/identitytoolkit.googleapis.com/v1/accounts:lookup", [this](const RecordedRequest &) {
            const QJsonObject user{{"localId", auth.currentUser()->uid}, {"email", "ada@example.com"}, {"displayName", displayName}};
            return readAnswer("user", {{"users", QJsonArray{user}}});
        });
        peer.handle("POST", "/identitytoolkit.googleapis.com/v1/accounts:update", [this](const RecordedRequest &request) {
            displayName = QJsonDocument::fromJson(request.body).object().value("displayName").toString();
            return ScriptedAnswer::json(200, QJsonObject{{"localId", auth.currentUser()->uid}, {"displayName", displayName}});
        });
    }

    QJsonObject telegramStatus() const
    {
        QJsonObject status{{"linked", telegramLinked}, {"verified", telegramLinked}};
        if (telegramLinked)
            status.insert("telegramUsername", "ada");
        return status;
    }

    template <class T>
    T *showScreen(T *view, std::unique_ptr<QWidget> &holder)
    {
        holder.reset(view);
        view->resize(1100, 800);
        view->show();
        if (!QTest::qWaitForWindowExposed(view))
            return nullptr;
        if constexpr (std::is_base_of_v<Screen, T>)
            view->setOnScreen(true);
        return view;
    }

    static void reappear(Screen *view)
    {
        view->setOnScreen(false);
        view->setOnScreen(true);
    }

    EnvironmentDetailView *openLab()
    {
        auto *list = showScreen(new EnvironmentsView(EnvironmentsManager::shared(), *bus), screen);
        if (!list)
            return nullptr;
        RecordRow *lab = nullptr;
        (void)QTest::qWaitFor([&] {
            for (RecordRow *row : list->rows()) {
                if (row->title() == QLatin1String("Lab") && row->isVisible())
                    lab = row;
            }
            return lab != nullptr;
        });
        if (!lab)
            return nullptr;
        lab->click();
        (void)QTest::qWaitFor([&] { return list->detail() != nullptr; });
        return list->detail();
    }

    VorlixView *threadScreen() const { return static_cast<VorlixView *>(screen.get()); }

    // Opens the row's screen with its first read of the record held (answering as the record is
    // now), and says what the screen shows of the record.
    void openWithReadHeld(Record what)
    {
        switch (what) {
        case Record::environment:
        case Record::storage: {
            holdKey = what == Record::environment ? QStringLiteral("environment") : QStringLiteral("storage");
            holdReads = 1;
            EnvironmentDetailView *detail = openLab();
            QVERIFY(detail);
            QPointer<EnvironmentDetailView> page(detail);
            if (what == Record::environment)
                shown = [page] { return page ? page->nameText() : QString(); };
            else
                shown = [page] { return page ? page->storageText() : QString(); };
            break;
        }
        case Record::notifiedThread: {
            VorlixView *view = showScreen(new VorlixView(*appState, auth), screen);
            QVERIFY(view);
            holdKey = QStringLiteral("thread:T1");
            holdReads = 1;
            appState->setPendingNotificationThreadId(QStringLiteral("T1"));
            QPointer<VorlixView> host(view);
            shown = [host] {
                VorlixView *pushed = host ? host->pushedThreadScreen() : nullptr;
                if (!pushed || !pushed->model().existingThread())
                    return QString();
                const Thread &thread = *pushed->model().existingThread();
                return thread.id + QLatin1Char(' ') + thread.title.value_or(QString());
            };
            break;
        }
        case Record::messages: {
            // A run started elsewhere, opened and followed by reading it again; the poll's read
            // of the messages is held.
            clock = std::make_unique<ManualClock>();
            replyText = QStringLiteral("Step one");
            const Thread running = Thread::fromJson(QJsonObject{
                {"id", "T3"}, {"title", "Long task"}, {"status", "running"}, {"createdAt", "2026-01-15T08:00:00Z"}});
            // The screen's own read as it opens answers; the poll's first read is held.
            holdKey = QStringLiteral("messages:T3");
            passReads = 1;
            holdReads = 1;
            VorlixView *view = showScreen(new VorlixView(running, *appState, auth), screen);
            QVERIFY(view);
            QTRY_VERIFY(view->model().timeline().isPollingLogs());
            shown = [this] { return threads.messages().isEmpty() ? QString() : threads.messages().last().content; };
            break;
        }
        case Record::displayName: {
            // The name saved once; the read of the user that follows the save is held. The
            // identity service's user is the peer's from here on.
            const QByteArray emulator = qgetenv("FIREBASE_AUTH_EMULATOR_HOST");
            qputenv("FIREBASE_AUTH_EMULATOR_HOST", bed->server->baseUrl().mid(7).toUtf8());
            restoreIdentity = [emulator] { qputenv("FIREBASE_AUTH_EMULATOR_HOST", emulator); };
            auto *first = showScreen(new UpdateNameView(auth, *bus), screen);
            QVERIFY(first);
            holdKey = QStringLiteral("user");
            holdReads = 1;
            first->field()->selectAll();
            QTest::keyClicks(first->field(), "Ada One");
            QTest::mouseClick(first->button(), Qt::LeftButton);
            shown = [this] { return auth.currentUser() ? auth.currentUser()->displayName.value_or(QString()) : QString(); };
            break;
        }
        case Record::integration: {
            holdKey = QStringLiteral("telegram");
            holdReads = 1;
            auto *view = showScreen(new IntegrationsView(auth, UserAPIService::shared(), *bus), screen);
            QVERIFY(view);
            QPointer<IntegrationsView> page(view);
            shown = [page] { return page ? page->telegramCard()->statusLine()->text() : QString(); };
            break;
        }
        case Record::briefing: {
            // Today's briefing is ready when the new-task screen opens; the read is held.
            briefingReady = true;
            holdKey = QStringLiteral("briefing");
            holdReads = 1;
            VorlixView *view = showScreen(new VorlixView(*appState, auth), screen);
            QVERIFY(view);
            QPointer<VorlixView> host(view);
            shown = [host] {
                if (!host)
                    return QString();
                return host->model().welcome().briefingAvailable() ? QStringLiteral("briefing") : QStringLiteral("none");
            };
            break;
        }
        case Record::balance: {
            auto *badge = showScreen(new MacToolbarCTBadge(BillingManager::shared()), screen);
            QVERIFY(badge);
            // The month's costs, read after the budget: the older refresh's are held.
            holdKey = QStringLiteral("costs");
            holdReads = 1;
            BillingManager::shared().refresh();
            QPointer<MacToolbarCTBadge> shownBadge(badge);
            shown = [shownBadge] { return shownBadge ? shownBadge->text() : QString(); };
            break;
        }
        }
        QTRY_COMPARE(bed->server->pausedCount(), 1);
    }

    // A change made here, as a person makes it, that lands while the read is held.
    void changeHere(Record what)
    {
        switch (what) {
        case Record::environment: {
            auto *list = static_cast<EnvironmentsView *>(screen.get());
            bus->post(MacNotification::macEnvironmentEditRequested);
            auto *editor = qobject_cast<EnvironmentEditView *>(list->stack()->top());
            QVERIFY(editor);
            QTRY_COMPARE(editor->nameField()->text(), QStringLiteral("Lab"));
            editor->nameField()->setFocus();
            editor->nameField()->selectAll();
            QTest::keyClicks(editor->nameField(), "Lab 2");
            bus->post(MacNotification::macEnvironmentEditSave);
            QTRY_COMPARE(labName, QStringLiteral("Lab 2"));
            QTRY_VERIFY(list->stack()->top() == list->detail());
            break;
        }
        case Record::notifiedThread:
            // The thread list renames it (through the store it shares with this screen).
            test::await(threads.renameThread(QStringLiteral("T1"), QStringLiteral("Roadmap")));
            break;
        case Record::messages: {
            // Stop: the service stops the run; the screen reads the thread back.
            VorlixView *view = threadScreen();
            QCOMPARE(view->sendButton()->accessibleName(), QStringLiteral("Stop response"));
            QTest::mouseClick(view->sendButton(), Qt::LeftButton);
            QTRY_VERIFY(!view->model().timeline().isPollingLogs());
            break;
        }
        case Record::displayName: {
            // The screen opened again, the name saved once more: its own read answers.
            auto *second = showScreen(new UpdateNameView(auth, *bus), secondScreen);
            QVERIFY(second);
            second->field()->selectAll();
            QTest::keyClicks(second->field(), "Ada Two");
            QTest::mouseClick(second->button(), Qt::LeftButton);
            QTRY_VERIFY(!second->model().isLoading());
            break;
        }
        case Record::integration: {
            TelegramIntegrationCard *card = static_cast<IntegrationsView *>(screen.get())->telegramCard();
            card->model().setVerificationCode(QStringLiteral("4242"));
            test::await(card->model().verifyCode());
            QVERIFY(card->model().isLinked());
            break;
        }
        case Record::storage:
        case Record::balance:
        case Record::briefing:
            QFAIL("nothing is saved here to this record");
        }
    }

    // The record changes at the service, and is read again as a person does.
    void changeThereAndReadAgain(Record what)
    {
        switch (what) {
        case Record::environment:
            labName = QStringLiteral("Lab 2");
            reappear(static_cast<EnvironmentsView *>(screen.get())->detail());
            break;
        case Record::storage:
            labBytes = 3 * 1024 * 1024;
            reappear(static_cast<EnvironmentsView *>(screen.get())->detail());
            break;
        case Record::notifiedThread:
            appState->setPendingNotificationThreadId(QStringLiteral("T2"));
            break;
        case Record::integration:
            telegramLinked = true;
            reappear(static_cast<IntegrationsView *>(screen.get()));
            break;
        case Record::balance:
            totalCost = 2.5;
            BillingManager::shared().refresh();
            break;
        case Record::briefing: {
            // Taken down again, and the screen shown again. "None" is also what shows before any
            // answer, so wait for the newer answer itself to be taken before the older is let go.
            QSignalSpy taken(&threadScreen()->model().welcome(), &WelcomeModel::briefingChanged);
            briefingReady = false;
            reappear(threadScreen());
            QTRY_VERIFY(!taken.isEmpty());
            break;
        }
        case Record::messages:
        case Record::displayName:
            QFAIL("read again only after a change made here");
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        sampler.setInterval(0);
        connect(&sampler, &QTimer::timeout, this, &LateRecordsTest::record);
    }

    void init()
    {
        bed->reset();
        appState = std::make_unique<AppState>();
        bus = std::make_unique<NotificationBus>();
        labName = QStringLiteral("Lab");
        labBytes = 1024 * 1024;
        threadTitles = {{"T1", "Plan"}, {"T2", "Notes"}};
        replyText.clear();
        telegramLinked = false;
        briefingReady = false;
        totalCost = 1.0;
        displayName = QStringLiteral("Ada");
        holdKey.clear();
        passReads = 0;
        holdReads = 0;
        failHeld = false;
        history.clear();
        shown = nullptr;

        // Signed in: the identity emulator's account, the key exchanged on the peer.
        bed->scriptExchange(QStringLiteral("key-1"));
        IdentityEmulator::createAccount(QStringLiteral("ada@example.com"), QStringLiteral("secret12"));
        test::await(auth.signIn(QStringLiteral("ada@example.com"), QStringLiteral("secret12")));
        QTRY_VERIFY(!auth.isLoadingAPIKey());
        QTRY_VERIFY(BillingManager::shared().costSummary());
        serve();
    }

    void cleanup()
    {
        sampler.stop();
        if (restoreIdentity)
            std::exchange(restoreIdentity, nullptr)();
        holdReads = 0;
        while (bed->server->pausedCount() > 0)
            bed->server->resume();
        shown = nullptr;
        secondScreen.reset();
        screen.reset();
        QTest::qWait(0);
        clock.reset();
        bus.reset();
        appState.reset();
    }

    // Whichever way the reads answer, the newer state stays once it shows.
    void theNewerRecordStays_data()
    {
        QTest::addColumn<int>("what");
        QTest::addColumn<int>("timing");
        QTest::addColumn<QString>("after");
        const auto row = [](const char *name, Record what, Timing timing, const QString &after) {
            QTest::newRow(name) << int(what) << int(timing) << after;
        };
        row("environment page, saved meanwhile", Record::environment, Timing::saveMeanwhile, "Lab 2");
        row("environment page, newer read first", Record::environment, Timing::newerFirst, "Lab 2");
        row("storage use, newer read first", Record::storage, Timing::newerFirst, "3.0 MB / 4 GB");
        row("notified thread, renamed meanwhile", Record::notifiedThread, Timing::saveMeanwhile, "T1 Roadmap");
        row("notified thread, newer notification first", Record::notifiedThread, Timing::newerFirst, "T2 Notes");
        row("followed run's messages, stopped meanwhile", Record::messages, Timing::saveMeanwhile,
            "Step one, step two, and where it stopped.");
        row("display name, saved again meanwhile", Record::displayName, Timing::saveMeanwhile, "Ada Two");
        row("integration status, verified meanwhile", Record::integration, Timing::saveMeanwhile, "@ada");
        row("integration status, verified meanwhile, older read fails", Record::integration, Timing::failsAfterSave, "@ada");
        row("environment page, saved meanwhile, older read fails", Record::environment, Timing::failsAfterSave, "Lab 2");
        row("integration status, newer read first", Record::integration, Timing::newerFirst, "@ada");
        row("balance, newer refresh first", Record::balance, Timing::newerFirst, "750");
        row("balance, older refresh fails last", Record::balance, Timing::olderFailsLast, "750");
        row("daily briefing, newer read first", Record::briefing, Timing::newerFirst, "none");
    }
    void theNewerRecordStays()
    {
        QFETCH(int, what);
        QFETCH(int, timing);
        QFETCH(QString, after);
        const Record record = Record(what);
        const bool saveMeanwhile = Timing(timing) == Timing::saveMeanwhile || Timing(timing) == Timing::failsAfterSave;
        failHeld = Timing(timing) == Timing::olderFailsLast || Timing(timing) == Timing::failsAfterSave;
        openWithReadHeld(record);
        if (QTest::currentTestFailed())
            return;

        if (saveMeanwhile) {
            changeHere(record);
        } else {
            failHeld = false;
            changeThereAndReadAgain(record);
        }
        if (QTest::currentTestFailed())
            return;
        history.clear();
        this->record();
        sampler.start();
        // A newer read shows the newer state first.
        if (!saveMeanwhile)
            QTRY_COMPARE(shown(), after);
        // The held read answers last.
        release(LoopbackServer::Held::oldest);
        QTRY_COMPARE(bed->server->pausedCount(), 0);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QTRY_COMPARE(shown(), after);
        sampler.stop();
        // Once it showed, nothing took it back, not even for a moment.
        const qsizetype first = history.indexOf(after);
        QVERIFY(first >= 0);
        QVERIFY2(history.mid(first) == QStringList{after}, qPrintable(history.join(QStringLiteral(" | "))));
        if (record == Record::balance)
            QVERIFY(!BillingManager::shared().error());
    }
};

QTEST_MAIN(LateRecordsTest)
#include "tst_late_records.moc"
