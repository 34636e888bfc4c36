// Every view whose content comes from a read, with that read failing: the composer's agent and
// environment pickers, the Files screen's environment picker, a thread's messages, an
// environment's page, the API keys. Each says why where the content would stand and offers
// Retry, never an empty account ("No Environments", "No API keys yet") or what it showed before;
// Retry reads again and shows what the service holds. And every write that succeeded is told as
// done whatever the read after it does: a revoked key, a copied thread, a saved name.
#include "AccountTestBed.h"
#include "ManualClock.h"
#include "PatientWaits.h"
#include "Popups.h"
#include "ThreadRows.h"

#include "account/BillingManager.h"
#include "app/navigation/ThreadRowView.h"
#include "app/navigation/ThreadsView.h"
#include "app/navigation/UsageChartView.h"
#include "app/state/AppState.h"
#include "app/state/MacNotifications.h"
#include "environments/EnvironmentDetailView.h"
#include "agents/AgentsView.h"
#include "environments/EnvironmentsView.h"
#include "files/FilesViewModel.h"
#include "schedules/ScheduleRowView.h"
#include "schedules/SchedulesView.h"
#include "files/FilesView.h"
#include "pickers/PickerSheet.h"
#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "platform/ui/Banner.h"
#include "platform/ui/OneLineLabel.h"
#include "platform/ui/TextPrompt.h"
#include "platform/ui/ReadStateView.h"
#include "platform/ui/ListScreen.h"
#include "platform/ui/RecordRow.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"
#include "service/FilesManager.h"
#include "service/SchedulesManager.h"
#include "settings/APIKeysView.h"
#include "settings/AccountFormViews.h"
#include "thread_screen/MacInputTextView.h"
#include "thread_screen/MessageListView.h"
#include "thread_screen/MacTaskInputView.h"
#include "thread_screen/TimelineView.h"
#include "thread_screen/VorlixView.h"
#include "threads/ThreadsManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>

using namespace brevanto;
using namespace brevanto::test;

namespace {

// A value names one case of openFailing, which puts the view up with its read failing, and one of
// shownAfterRetry, which reads back what the view lists. A new value needs a branch in both and a
// row in aFailedReadSaysWhyAndReadsAgain_data. Without the first branch openFailing returns false
// and the row fails at once.
enum class View {
    environmentPicker,
    agentPicker,
    filesPicker,
    threadMessages,
    environmentPage,
    apiKeys,
    usage,
    environmentsList,
    agentsList,
    schedulesList,
    threadList,
    filesListing,
};

// has_more is false, so the answer says no page follows, and total_count is taken from the array:
// two environments give 2, an empty array gives 0.
QJsonObject envelope(const QJsonArray &data)
{
    return {{"object", "list"}, {"data", data}, {"has_more", false}, {"total_count", data.size()}};
}

// The list route and the single-record route both build E2 with this, so the row that is clicked
// and the page it opens carry the same name and dates.
QJsonObject environmentJson(const QString &id, const QString &name)
{
    return {{"id", id}, {"name", name}, {"description", ""}, {"isDefault", false}, {"internetAccess", true},
            {"createdAt", "2026-01-01T00:00:00Z"}, {"updatedAt", "2026-01-01T00:00:00Z"}};
}

// The prefix is derived from the id, so K1 is served with "bv_K1" and K2 with "bv_K2", and the two
// keys stay distinct.
QJsonObject keyJson(const QString &id, const QString &name)
{
    return {{"id", id}, {"name", name}, {"keyPrefix", "bv_" + id}, {"isActive", true},
            {"createdAt", "2026-01-01T00:00:00Z"}};
}

// The picker sheet shown now, if any.
PickerSheet *shownPicker()
{
    return shownWidget<PickerSheet>();
}

} // namespace

// The fields below are the service's state, and the handlers set up by serve look at them when a
// request arrives, not when they are registered. A test therefore steers the service by changing a
// field between two steps: fill `failing` before a view is built to spoil its first read, or after
// its rows are shown to spoil only the read that follows a write.
class ReadsNotReadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AccountTestBed> bed = std::make_unique<AccountTestBed>();
    AuthManager &auth = AuthManager::shared();
    std::unique_ptr<AppState> appState;
    std::unique_ptr<NotificationBus> bus;
    std::unique_ptr<QWidget> screen;
    std::unique_ptr<ManualClock> clock;

    // The reads that fail while `failing` holds their key ("environments", "agents", "messages",
    // "environment", "keys", "threads", "user"); the record of "environment" may be gone instead.
    QSet<QString> failing;
    // Affects two routes: the environment list leaves E2 out, and E2's own record answers 404,
    // which is a different failure from the 503 that `failing` brings.
    bool labGone = false;
    // What the API key route lists, in this order. The revoke handler removes K1 from it, so a
    // read that succeeds after a revoke finds one key fewer.
    QList<QJsonObject> keys;
    // What the thread list route serves. The copy handler puts the new thread at the front.
    QList<QJsonObject> threadList;
    // The name the service holds: the update handler writes it and the lookup handler returns it.
    QString displayName;

    // The key is looked up at each request, so clearing `failing` is enough for the next read to
    // succeed, with no route registered again. Keys are plain strings that must match between a
    // test and serve ("schedules", "files" and "budget" are in use too); one that matches no route
    // leaves the reads succeeding.
    ScriptedAnswer read(const QString &key, const QJsonObject &body) const
    {
        // shownReason searches the window for these words, so the two texts have to change
        // together.
        if (failing.contains(key))
            return ScriptedAnswer::json(503, QJsonObject{{"error", "The service is busy."}});
        return ScriptedAnswer::json(200, body);
    }

    // Routes set with handle compute their answer per request and can follow the fields; those set
    // with always have one fixed answer and cannot be made to fail through `failing`. init calls
    // this after signing in, because the identity handlers use the signed-in user's id.
    void serve()
    {
        LoopbackServer &peer = *bed->server;
        peer.handle("GET", "/v1/environments", [this](const RecordedRequest &) {
            QJsonArray data{environmentJson("E1", "Sandbox")};
            if (!labGone)
                data.append(environmentJson("E2", "Lab"));
            return read("environments", envelope(data));
        });
        peer.handle("GET", "/v1/environments/E2", [this](const RecordedRequest &) {
            // Checked before read, so a deleted environment answers 404 even if `failing` also
            // holds "environment".
            if (labGone)
                return ScriptedAnswer::json(404, QJsonObject{{"error", "not found"}});
            return read("environment", {{"environment", environmentJson("E2", "Lab")}});
        });
        peer.handle("GET", "/v1/environments/E1/files", [this](const RecordedRequest &) {
            const QJsonObject file{{"path", "notes.txt"}, {"size", 10}, {"lastModified", "2026-01-01T00:00:00Z"}, {"type", "file"}};
            return read("files", {{"environmentId", "E1"}, {"path", ""}, {"depth", 1}, {"files", QJsonArray{file}}, {"count", 1}});
        });
        // Only E2 gets a fixed, empty file listing here. E1 keeps the handler above, which lists
        // notes.txt and can fail under "files"; both environments can be started.
        for (const char *id : {"E1", "E2"}) {
            if (QByteArray(id) == "E2")
                peer.always("GET", QByteArray("/v1/environments/") + id + "/files",
                            ScriptedAnswer::json(200, QJsonObject{{"files", QJsonArray{}}}));
            peer.always("POST", QByteArray("/v1/environments/") + id + "/start", ScriptedAnswer::json(200, QJsonObject{}));
        }
        peer.handle("GET", "/v1/agents", [this](const RecordedRequest &) {
            return read("agents", envelope({QJsonObject{{"id", "A1"}, {"name", "Writer"}, {"model", "m"}}}));
        });
        peer.handle("GET", "/v1/schedules", [this](const RecordedRequest &) {
            return read("schedules", envelope({QJsonObject{{"id", "S1"}, {"name", "Standup"}, {"task", "t"},
                                                           {"environmentId", "E1"}, {"agentId", "A1"},
                                                           {"scheduleType", "recurring"}, {"cronExpression", "0 9 * * 1-5"},
                                                           {"timezone", "UTC"}, {"enabled", true},
                                                           {"createdAt", "2026-01-01T00:00:00Z"}}}));
        });
        peer.handle("GET", "/v1/threads", [this](const RecordedRequest &) {
            QJsonArray data;
            for (const QJsonObject &thread : std::as_const(threadList))
                data.append(thread);
            return read("threads", envelope(data));
        });
        peer.handle("GET", "/v1/threads/T1/messages", [this](const RecordedRequest &) {
            return read("messages", envelope({QJsonObject{{"id", "u1"}, {"role", "user"}, {"content", "Plan the week"}},
                                              QJsonObject{{"id", "r1"}, {"role", "assistant"}, {"content", "Here is the plan."}}}));
        });
        peer.always("GET", "/v1/threads/T1/logs", ScriptedAnswer::json(200, QJsonObject{{"threadId", "T1"}, {"logs", QJsonArray()}}));
        // The write does not look at `failing`, so it succeeds while reads of "threads" fail. The
        // copy is dated a day after T1 and put first, and the same record goes into the answer, so
        // a client can show T9 without reading the list.
        peer.handle("POST", "/v1/threads/T1/copy", [this](const RecordedRequest &) {
            const QJsonObject copy{{"id", "T9"}, {"title", "Plan (Copy)"}, {"createdAt", "2026-01-16T08:00:00Z"}, {"status", "completed"}};
            threadList.prepend(copy);
            return ScriptedAnswer::json(200, QJsonObject{{"thread", copy}});
        });
        peer.handle("GET", "/api/user/api-keys", [this](const RecordedRequest &) {
            QJsonArray data;
            for (const QJsonObject &key : std::as_const(keys))
                data.append(key);
            return read("keys", {{"keys", data}});
        });
        // Succeeds whatever `failing` holds. The route exists for K1 alone, so a test has to
        // revoke the row of that key, which init puts first.
        peer.handle("POST", "/api/user/api-keys/K1/revoke", [this](const RecordedRequest &) {
            keys.removeIf([](const QJsonObject &key) { return key.value("id") == QLatin1String("K1"); });
            return ScriptedAnswer::json(200, QJsonObject{{"success", true}});
        });
        peer.always("GET", "/api/briefing/url", ScriptedAnswer::json(200, QJsonObject{}));
        // Of the two billing reads, only the budget can be made to fail; the cost summary below
        // answers 200 throughout.
        peer.handle("GET", "/api/projects/default/budget", [this](const RecordedRequest &) {
            return read("budget", AccountTestBed::budget(QStringLiteral("pro")));
        });
        peer.always("GET", "/api/projects/default/costs/summary",
                    ScriptedAnswer::json(200, QJsonObject{{"totals", QJsonObject{{"totalCost", 1.0}}}}));
        // The identity service's user, for the name.
        peer.handle("POST", "/identitytoolkit.googleapis.com/v1/accounts:lookup", [this](const RecordedRequest &) {
            const QJsonObject user{{"localId", auth.currentUser()->uid}, {"email", "ada@example.com"}, {"displayName", displayName}};
            return read("user", {{"users", QJsonArray{user}}});
        });
        // With the Firebase emulator setting, the identity service's host name becomes the first
        // part of the path, which is why these two routes begin with it. They are reached only
        // while FIREBASE_AUTH_EMULATOR_HOST points at this server, as
        // aSavedNameShowsWhateverTheReadAfterIt arranges.
        peer.handle("POST", "/identitytoolkit.googleapis.com/v1/accounts:update", [this](const RecordedRequest &request) {
            displayName = QJsonDocument::fromJson(request.body).object().value("displayName").toString();
            return ScriptedAnswer::json(200, QJsonObject{{"localId", auth.currentUser()->uid}, {"displayName", displayName}});
        });
    }

    // Hands the view to `screen`, which owns it from then on and deletes the one held before, so
    // callers keep only a borrowed pointer that is valid until cleanup. Returns null if the window
    // is not exposed in time; the view is owned by `screen` in that case too.
    template <class T>
    T *showScreen(T *view)
    {
        screen.reset(view);
        view->resize(1100, 800);
        view->show();
        if (!QTest::qWaitForWindowExposed(view))
            return nullptr;
        // Decided at compile time, because not every type passed here need derive from Screen, and
        // setOnScreen is called only on those that do.
        if constexpr (std::is_base_of_v<Screen, T>)
            view->setOnScreen(true);
        return view;
    }

    // Opens the view of `what` as a person does, with its read failing, and waits until its read
    // has failed.
    bool openFailing(View what)
    {
        // Every branch fills `failing` before it builds the view, so the view's own first read
        // already meets the failure.
        switch (what) {
        case View::environmentPicker:
        case View::agentPicker: {
            failing.insert(what == View::environmentPicker ? QStringLiteral("environments") : QStringLiteral("agents"));
            VorlixView *view = showScreen(new VorlixView(*appState, auth));
            if (!view)
                return false;
            QAbstractButton *chip = what == View::environmentPicker ? view->environmentChip() : view->agentChip();
            // The list's read has failed (its attempts spent) before the chip is clicked.
            ServiceStore &store = what == View::environmentPicker ? static_cast<ServiceStore &>(EnvironmentsManager::shared())
                                                                  : static_cast<ServiceStore &>(AgentsManager::shared());
            if (!QTest::qWaitFor([&] { return store.listState().isNotRead(); }))
                return false;
            // The click comes after the store has given up, so the sheet opens on a list known to
            // be unread and not on one still loading.
            QTest::mouseClick(chip, Qt::LeftButton);
            return QTest::qWaitFor([] { return shownPicker() != nullptr; });
        }
        case View::filesPicker: {
            failing.insert(QStringLiteral("environments"));
            FilesView *view = showScreen(new FilesView(*appState, FilesManager::shared(), EnvironmentsManager::shared()));
            if (!view || !QTest::qWaitFor([] { return EnvironmentsManager::shared().listState().isNotRead(); }))
                return false;
            // Posted on the shared bus and not on `bus`: FilesView is not handed a bus when it is
            // built, unlike the list screens. The notification opens the picker without a click.
            NotificationBus::shared().post(MacNotification::macFilesChangeEnvironment);
            return QTest::qWaitFor([] { return shownPicker() != nullptr; });
        }
        case View::threadMessages: {
            failing.insert(QStringLiteral("messages"));
            const Thread thread = Thread::fromJson(QJsonObject{{"id", "T1"}, {"title", "Plan"}, {"status", "completed"},
                                                               {"createdAt", "2026-01-15T08:00:00Z"}});
            VorlixView *view = showScreen(new VorlixView(thread, *appState, auth));
            if (!view)
                return false;
            auto *timeline = view->findChild<TimelineView *>();
            // The timeline shows one of several widgets at a time, so the failure is on screen
            // when notReadView is the current one.
            return timeline && QTest::qWaitFor([&] { return timeline->currentWidget() == timeline->notReadView(); });
        }
        // Only the single record fails here. The list read succeeds, which is what gives the Lab
        // row to click; the row is looked up again on each poll until it exists and is visible.
        case View::environmentPage: {
            failing.insert(QStringLiteral("environment"));
            auto *list = showScreen(new EnvironmentsView(EnvironmentsManager::shared(), *bus));
            RecordRow *lab = nullptr;
            if (!list || !QTest::qWaitFor([&] {
                    for (RecordRow *row : list->rows()) {
                        if (row->title() == QLatin1String("Lab") && row->isVisible())
                            lab = row;
                    }
                    return lab != nullptr;
                }))
                return false;
            lab->click();
            if (!QTest::qWaitFor([&] { return list->detail() != nullptr; }))
                return false;
            auto *line = list->detail()->findChild<ReadStateView *>();
            return line && QTest::qWaitFor([&] { return line->isVisible(); });
        }
        case View::apiKeys: {
            failing.insert(QStringLiteral("keys"));
            auto *view = showScreen(new APIKeysView(auth, UserAPIService::shared(), *bus));
            auto *line = view ? view->findChild<ReadStateView *>() : nullptr;
            return line && QTest::qWaitFor([&] { return line->isVisible(); });
        }
        case View::usage: {
            // The sidebar's usage card, its figures read once more after a run, and failing.
            failing.insert(QStringLiteral("budget"));
            auto *chart = showScreen(new UsageChartView(BillingManager::shared(), Qt::blue, Qt::green));
            if (!chart)
                return false;
            BillingManager::shared().refresh();
            return QTest::qWaitFor([&] { return chart->readStateView()->isVisible(); });
        }
        // The list screens return as soon as their window is exposed, without waiting for the read
        // to fail. The calling test does that waiting when it polls for the reason and the Retry
        // button.
        case View::environmentsList:
            failing.insert(QStringLiteral("environments"));
            return showScreen(new EnvironmentsView(EnvironmentsManager::shared(), *bus)) != nullptr;
        case View::agentsList:
            failing.insert(QStringLiteral("agents"));
            return showScreen(new AgentsView(AgentsManager::shared(), *bus)) != nullptr;
        case View::schedulesList:
            failing.insert(QStringLiteral("schedules"));
            return showScreen(new SchedulesView(SchedulesManager::shared(), *bus)) != nullptr;
        case View::threadList: {
            failing.insert(QStringLiteral("threads"));
            ThreadListModel::Host host;
            return showScreen(new ThreadsView(ThreadsManager::shared(), *bus,
                                              [] { return std::optional<QString>(QStringLiteral("key-1")); }, host,
                                              [](const Thread &) { return new Screen; }))
                   != nullptr;
        }
        case View::filesListing:
            failing.insert(QStringLiteral("files"));
            // E1 is chosen in the saved settings so that the screen has an environment to list,
            // and it must be E1 because only its listing can fail. init removes the setting, so
            // the choice does not reach the next test.
            Defaults::standard().setValue(QStringLiteral("selectedEnvironmentId"), QStringLiteral("E1"));
            return showScreen(new FilesView(*appState, FilesManager::shared(), EnvironmentsManager::shared())) != nullptr;
        }
        // Reached only for a value without a case, which is possible because the test casts a
        // plain int to View.
        return false;
    }

    // Where the window says why the read failed: the visible text naming the service's words,
    // and the visible Retry beside it.
    QLabel *shownReason() const
    {
        // findChildren returns hidden descendants too, hence the visibility check. Either wording
        // counts as a reason: the service's own words or the app's general server error text. Null
        // means none is shown yet, and callers poll.
        for (QLabel *label : screen->window()->findChildren<QLabel *>()) {
            if (label->isVisible() && (label->text().contains(QStringLiteral("The service is busy"))
                                       || label->text().contains(L("error_server"))))
                return label;
        }
        return nullptr;
    }
    // Gives the first visible button with either of the two Retry texts, or null if there is none.
    // It searches again on each call, so a button rebuilt by the view between two polls is not
    // kept as a stale pointer.
    QAbstractButton *shownRetry() const
    {
        for (QAbstractButton *button : screen->window()->findChildren<QAbstractButton *>()) {
            if (button->isVisible() && (button->text() == L("Retry") || button->text() == L("files_retry")))
                return button;
        }
        return nullptr;
    }

    // What the view shows once the read succeeded: the names it lists.
    QStringList shownAfterRetry(View what)
    {
        // An empty list stands for "not there yet", so the caller can poll until the names match.
        // The casts of `screen` rely on openFailing having been called with the same value, since
        // that decides which type of view it holds.
        switch (what) {
        case View::environmentPicker:
        case View::agentPicker:
        case View::filesPicker: {
            PickerSheet *sheet = shownPicker();
            QStringList names;
            if (!sheet)
                return names;
            for (QAbstractButton *row : sheet->rows())
                names.append(row->accessibleName());
            return names;
        }
        case View::threadMessages: {
            auto *timeline = screen->findChild<TimelineView *>();
            // The contents below come from the shared manager, not from widgets, so this check is
            // what ties them to the display: messages that were read but are still hidden behind
            // another page give an empty list.
            if (!timeline || timeline->currentWidget() != static_cast<QWidget *>(timeline->messageList()))
                return {};
            QStringList contents;
            for (const ThreadMessage &message : ThreadsManager::shared().messages())
                contents.append(message.content);
            return contents;
        }
        case View::environmentPage: {
            auto *list = static_cast<EnvironmentsView *>(screen.get());
            auto *line = list->detail() ? list->detail()->findChild<ReadStateView *>() : nullptr;
            // The name counts only once the read-state line is hidden. A page that has a name but
            // still shows that line gives an empty list, and the caller goes on waiting.
            return line && !line->isVisible() ? QStringList{list->detail()->nameText()} : QStringList{};
        }
        case View::apiKeys: {
            QStringList names;
            for (const APIKeyRow *row : static_cast<APIKeysView *>(screen.get())->rows())
                names.append(row->findChild<OneLineLabel *>()->text());
            return names;
        }
        case View::usage: {
            auto *chart = static_cast<UsageChartView *>(screen.get());
            return chart->readStateView()->isVisible() ? QStringList{} : QStringList{chart->remainingText()};
        }
        case View::environmentsList:
        case View::agentsList: {
            QStringList names;
            // Both screens are reached through their ListScreen base, so one loop serves
            // environments and agents.
            for (RecordRow *row : static_cast<ListScreen *>(screen.get())->rows())
                names.append(row->title());
            return names;
        }
        case View::schedulesList: {
            QStringList names;
            for (ScheduleRowView *row : static_cast<SchedulesView *>(screen.get())->rows())
                names.append(row->nameLabel()->text());
            return names;
        }
        case View::threadList: {
            QStringList titles;
            for (ThreadRowView *row : static_cast<ThreadsView *>(screen.get())->rows())
                titles.append(row->titleText());
            return titles;
        }
        case View::filesListing: {
            QStringList paths;
            // Taken from the view's model after its filtering, by full path, so a file at the top
            // level appears as just "notes.txt".
            for (const FileListItem &item : static_cast<FilesView *>(screen.get())->model().visibleItems())
                paths.append(item.fullPath);
            return paths;
        }
        }
        return {};
    }

private Q_SLOTS:
    void init()
    {
        // The order matters: the bed is reset before anything is built on it, the shared stores
        // are emptied, then the account is signed in, and only then are the routes of serve
        // registered.
        bed->reset();
        appState = std::make_unique<AppState>();
        bus = std::make_unique<NotificationBus>();
        failing.clear();
        labGone = false;
        // The order is relied on: the revoke test clicks the first row, which must be K1, and
        // expects "Build server" to be left.
        keys = {keyJson("K1", "Laptop"), keyJson("K2", "Build server")};
        threadList = {QJsonObject{{"id", "T1"}, {"title", "Plan"}, {"createdAt", "2026-01-15T08:00:00Z"}, {"status", "completed"}}};
        displayName = QStringLiteral("Ada");
        // Nothing cached and nothing chosen: every list is read afresh.
        Defaults::standard().remove(QStringLiteral("selectedEnvironmentId"));
        Defaults::standard().remove(QStringLiteral("selectedAgentId"));
        // The managers are shared by the whole process and outlive a test, so a list read by one
        // test would otherwise still be there for the next and hide a failing read.
        EnvironmentsManager::shared().reset();
        AgentsManager::shared().reset();
        SchedulesManager::shared().reset();
        FilesManager::shared().reset();
        // Signed in: the identity emulator's account, the key exchanged on the peer.
        bed->scriptExchange(QStringLiteral("key-1"));
        IdentityEmulator::createAccount(QStringLiteral("ada@example.com"), QStringLiteral("secret12"));
        test::await(auth.signIn(QStringLiteral("ada@example.com"), QStringLiteral("secret12")));
        // Signing in and fetching the API key end separately, so the key is waited for as well
        // before any view is built.
        QTRY_VERIFY(!auth.isLoadingAPIKey());
        serve();
        // Emptied a second time, now that the routes stand: whatever the store took in during
        // sign-in does not count as the test's first read.
        EnvironmentsManager::shared().reset();
        // The client's retries of a failing read wait on this clock: they pass at once.
        clock = std::make_unique<ManualClock>();
    }

    void cleanup()
    {
        // Runs after a failed test too, which may have stopped with a message box or menu still
        // open. Closing them keeps them from standing in the next test.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox *>(widget) || qobject_cast<QMenu *>(widget))
                widget->close();
        }
        // The screen goes first because the views hold references to the app state and the bus.
        // Events still queued are then handled while both exist, and only after that are they
        // destroyed.
        screen.reset();
        QTest::qWait(0);
        clock.reset();
        bus.reset();
        appState.reset();
    }

    // The view says why, where the content would stand, with Retry; Retry reads again.
    void aFailedReadSaysWhyAndReadsAgain_data()
    {
        // The view travels as an int and is cast back in the test. The second column is compared
        // as a whole, so the order of the names counts as well as their number.
        QTest::addColumn<int>("what");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("composer's environment picker") << int(View::environmentPicker) << QStringList{"Sandbox", "Lab"};
        QTest::newRow("composer's agent picker") << int(View::agentPicker) << QStringList{"Writer"};
        QTest::newRow("Files screen's environment picker") << int(View::filesPicker) << QStringList{"Sandbox", "Lab"};
        QTest::newRow("a thread's messages") << int(View::threadMessages) << QStringList{"Plan the week", "Here is the plan."};
        QTest::newRow("an environment's page") << int(View::environmentPage) << QStringList{"Lab"};
        QTest::newRow("API keys") << int(View::apiKeys) << QStringList{"Laptop", "Build server"};
        QTest::newRow("usage card") << int(View::usage) << QStringList{"900 CT"};
        QTest::newRow("environments list") << int(View::environmentsList) << QStringList{"Sandbox", "Lab"};
        QTest::newRow("agents list") << int(View::agentsList) << QStringList{"Writer"};
        QTest::newRow("planned tasks list") << int(View::schedulesList) << QStringList{"Standup"};
        QTest::newRow("thread list") << int(View::threadList) << QStringList{"Plan"};
        QTest::newRow("Files screen's listing") << int(View::filesListing) << QStringList{"notes.txt"};
    }
    void aFailedReadSaysWhyAndReadsAgain()
    {
        QFETCH(int, what);
        QFETCH(QStringList, after);
        const View view = View(what);
        QVERIFY(openFailing(view));
        // Both have to be there in the same poll; a reason without a button, or a button without a
        // reason, keeps waiting and in the end fails.
        QTRY_VERIFY(shownReason() && shownRetry());
        // Nothing says the account is empty.
        for (QLabel *label : screen->window()->findChildren<QLabel *>()) {
            if (!label->isVisible())
                continue;
            // Compared with the complete translated text, and only for visible labels, so an
            // empty-state label that exists but is hidden does not fail the test.
            for (const char *empty : {"No Environments", "No agents available", "No API keys yet"})
                QVERIFY2(label->text() != L(empty), empty);
        }

        // Cleared before the click, so the request that Retry sends is answered with 200.
        failing.clear();
        // Clicked once it is laid out where a person sees it.
        QTRY_VERIFY(!shownRetry()->rect().isEmpty() && shownRetry()->isEnabled());
        QTest::mouseClick(shownRetry(), Qt::LeftButton);
        QTRY_COMPARE(shownAfterRetry(view), after);
    }

    // Send with no environment to send to says why: the list could not be read.
    void sendSaysTheEnvironmentsWereNotRead()
    {
        failing.insert(QStringLiteral("environments"));
        VorlixView *view = showScreen(new VorlixView(*appState, auth));
        QVERIFY(view);
        // Waits until the list is known to be unread, so that Send meets a finished failure and
        // not a read still under way.
        QTRY_VERIFY(EnvironmentsManager::shared().listState().isNotRead());
        view->taskInput()->textView()->setFocus();
        QTest::keyClicks(view->taskInput()->textView(), "Plan the week");
        QTest::mouseClick(view->sendButton(), Qt::LeftButton);
        QTRY_VERIFY(view->errorBanner()->isVisible());
        // Filling the placeholder with an empty string leaves just the fixed start of the
        // sentence, so the check holds whatever reason follows it.
        QVERIFY2(view->errorBanner()->message().startsWith(L("The environments could not be loaded: %@", {QString()})),
                 qPrintable(view->errorBanner()->message()));
    }

    // An environment deleted elsewhere: its page says so, with nothing to read again, and it
    // leaves the list.
    void aPageForAGoneRecordSaysSo()
    {
        auto *list = showScreen(new EnvironmentsView(EnvironmentsManager::shared(), *bus));
        QVERIFY(list);
        RecordRow *lab = nullptr;
        QTRY_VERIFY([&] {
            for (RecordRow *row : list->rows()) {
                if (row->title() == QLatin1String("Lab") && row->isVisible())
                    lab = row;
            }
            return lab != nullptr;
        }());
        // Set between the list read and the click: the row was listed while E2 existed, and the
        // page then asks for a record that answers 404.
        labGone = true;
        lab->click();
        QTRY_VERIFY(list->detail());
        auto *line = list->detail()->findChild<ReadStateView *>();
        QVERIFY(line);
        QTRY_VERIFY(line->isVisible());
        QCOMPARE(line->reasonText(), L("Couldn't load this environment") + QStringLiteral(": ")
                                         + L("This environment no longer exists."));
        // Unlike the 503 cases, a missing record offers no Retry, since reading it again could not
        // bring it back.
        QVERIFY(!line->retryButton()->isVisible());
        // Looks in the shared store and not only at the rows, and polls, because the page can say
        // the record is gone before the list has dropped it.
        QTRY_VERIFY(std::none_of(EnvironmentsManager::shared().environments().cbegin(),
                                 EnvironmentsManager::shared().environments().cend(),
                                 [](const AgentEnvironment &e) { return e.id == QLatin1String("E2"); }));
    }

    // A revoked key leaves the list though the read after it fails; the read says so itself.
    void aRevokeIsDoneWhateverTheReadAfterIt()
    {
        auto *view = showScreen(new APIKeysView(auth, UserAPIService::shared(), *bus));
        QVERIFY(view);
        QTRY_COMPARE(view->rows().size(), 2);
        // Set only after both rows are shown, so the first read succeeds and the one after the
        // revoke fails.
        failing.insert(QStringLiteral("keys"));
        QTest::mouseClick(view->rows().first()->revokeButton(), Qt::LeftButton);
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = shownAlert()) != nullptr);
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == L("Revoke"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        auto *line = view->findChild<ReadStateView *>();
        QVERIFY(line);
        QTRY_VERIFY(line->isVisible());
        // "keys" is still failing, so the shorter list cannot come from a new read: the view has
        // dropped the revoked key itself.
        QTRY_COMPARE(view->rows().size(), 1);
        QCOMPARE(view->rows().first()->findChild<OneLineLabel *>()->text(), QStringLiteral("Build server"));
        // The failed read is told by the read-state line alone and must not appear as an error of
        // the revoke.
        QVERIFY(!view->model().errorMessage());
    }

    // A copied thread shows at once and is told as copied though the list read after it fails.
    void aCopyIsDoneWhateverTheReadAfterIt()
    {
        ThreadListModel::Host host;
        auto *view = showScreen(new ThreadsView(ThreadsManager::shared(), *bus,
                                                [] { return std::optional<QString>(QStringLiteral("key-1")); }, host,
                                                [](const Thread &) { return new Screen; }));
        QVERIFY(view);
        ThreadRowView *plan = nullptr;
        QTRY_VERIFY((plan = threadRowTitled(view, u"Plan")) != nullptr);
        failing.insert(QStringLiteral("threads"));
        QVERIFY(chooseFromRowMenu(plan, u"Copy Thread"));
        TextPrompt *prompt = nullptr;
        QTRY_VERIFY((prompt = shownWidget<TextPrompt>()) != nullptr);
        // Return accepts the prompt with the title it holds. The scripted copy ignores what is
        // sent and answers with T9, "Plan (Copy)".
        QTest::keyClick(prompt->field(), Qt::Key_Return);
        const QString said = takeAlert();
        QVERIFY2(said.startsWith(L("Thread Copied") + QLatin1Char('\n')), qPrintable(said));
        // The list read after the copy fails, so T9 can have reached the manager only from the
        // copy's own answer.
        QVERIFY(std::any_of(ThreadsManager::shared().threads().cbegin(), ThreadsManager::shared().threads().cend(),
                            [](const Thread &t) { return t.id == QLatin1String("T9"); }));
    }

    // A saved name shows in the menu though the read of the account after it fails.
    void aSavedNameShowsWhateverTheReadAfterIt()
    {
        const QByteArray emulator = qgetenv("FIREBASE_AUTH_EMULATOR_HOST");
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", bed->server->baseUrl().mid(7).toUtf8());
        // A failed QVERIFY returns from the function at once, so the old value is put back by the
        // guard and not by a last line that might be skipped.
        const auto restore = qScopeGuard([emulator] { qputenv("FIREBASE_AUTH_EMULATOR_HOST", emulator); });
        auto *view = showScreen(new UpdateNameView(auth, *bus));
        QVERIFY(view);
        failing.insert(QStringLiteral("user"));
        view->field()->selectAll();
        QTest::keyClicks(view->field(), "Ada Lovelace");
        QTest::mouseClick(view->button(), Qt::LeftButton);
        const QString said = takeAlert();
        QVERIFY2(said.startsWith(L("Success") + QLatin1Char('\n') + L("Your name has been updated.")), qPrintable(said));
        // One message carries both outcomes: the success comes first, and the failed read is added
        // to it without replacing it.
        QVERIFY2(said.contains(L("Your account could not be read again: %@", {QString()})), qPrintable(said));
        // The lookup that would return the new name answers 503 here, so the signed-in user must
        // have been given the name without that read.
        QCOMPARE(auth.currentUser()->displayName.value_or(QString()), QStringLiteral("Ada Lovelace"));
    }
};

// Runs each private slot, and each data row, between its own init and cleanup. The moc file is
// included below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(ReadsNotReadTest)
#include "tst_reads_not_read.moc"
