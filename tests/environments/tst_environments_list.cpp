/*
 * Checks how the environments list model turns store state, search text and bus notifications into
 * what the list shows and which signals it sends. The table tests cover the choice of content and
 * the filter, setting store state by hand. The remaining tests follow a selection through the
 * options menu, back, edit and delete. Retry and delete go through the store to a scripted server,
 * whose answers must be set before the call. Each test builds its own store, bus and model, while
 * the fixture is shared and reset around every run.
 */
#include "StoreFixture.h"

#include "app/state/MacNotifications.h"
#include "environments/EnvironmentsListModel.h"
#include "platform/NotificationBus.h"
#include "service/EnvironmentsManager.h"

#include <QSignalSpy>
#include "PatientWaits.h"

using namespace brevanto;
using namespace brevanto::test;
using Content = EnvironmentsListModel::Content;
using Option = EnvironmentsListModel::Option;

namespace {

// Goes through fromJson() so that absent keys can be tested: an empty description is left out, and
// isSystem has three states, with nullopt meaning no key at all, which differs from false.
AgentEnvironment environment(const QString &id, const QString &name, const QString &description = {},
                             std::optional<bool> isSystem = std::nullopt)
{
    QJsonObject json{{"id", id}, {"name", name}};
    if (!description.isEmpty())
        json.insert("description", description);
    if (isSystem)
        json.insert("isSystem", *isSystem);
    return AgentEnvironment::fromJson(json);
}

// Reduces a list to its ids in order, so one comparison checks both membership and order.
QStringList ids(const QList<AgentEnvironment> &environments)
{
    QStringList out;
    for (const AgentEnvironment &e : environments)
        out.append(e.id);
    return out;
}

} // namespace

class EnvironmentsListTest : public QObject {
    Q_OBJECT

    StoreFixture f;

private Q_SLOTS:
    // Runs once before everything else, while init() and cleanup() run around each test and, in
    // the table tests, around each row.
    void initTestCase() { StoreFixture::useTemporaryDataRoot(); }
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // Supplies the rows for contentTable(), paired by name. The expected state travels as an int,
    // so the enum needs no metatype registration for QFETCH.
    void contentTable_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("hasError");
        QTest::addColumn<bool>("hasEnvironments");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("content");

        QTest::newRow("loading an empty list") << true << false << false << "" << int(Content::loading);
        // Loading counts only while there is nothing to show: with one environment present, the
        // same flag leaves the list in place.
        QTest::newRow("a refresh over a list keeps the list") << true << false << true << "" << int(Content::list);
        QTest::newRow("an error wins over the list") << false << true << true << "" << int(Content::error);
        // With the row above this fixes the precedence: loading on an empty list beats an error,
        // and an error beats a filled list.
        QTest::newRow("loading wins over an error while empty") << true << true << false << "" << int(Content::loading);
        QTest::newRow("nothing yet") << false << false << false << "" << int(Content::empty);
        QTest::newRow("a search without matches") << false << false << true << "zzz" << int(Content::noResults);
        QTest::newRow("a search that matches") << false << false << true << "LAB" << int(Content::list);
    }
    void contentTable()
    {
        QFETCH(bool, loading);
        QFETCH(bool, hasError);
        QFETCH(bool, hasEnvironments);
        QFETCH(QString, search);
        QFETCH(int, content);

        EnvironmentsManager store;
        NotificationBus bus;
        // The model is built before the state is set, so content() has to reflect later changes to
        // the store.
        EnvironmentsListModel model(store, bus);
        if (hasEnvironments)
            store.setEnvironments({environment("a", "Data lab")});
        store.setLoading(loading);
        if (hasError)
            store.setError(QStringLiteral("offline"));
        // The search text reaches the model only through the bus, and content() is read at once,
        // without waiting for events.
        bus.post(MacNotification::macSearchTextChanged, {{MacNotificationKey::text, search}});
        QCOMPARE(int(model.content()), content);
    }

    void filterTable_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("kept");

        QTest::newRow("empty keeps all in order") << "" << QStringList{"a", "b", "c"};
        QTest::newRow("upper case matches lower case") << "DATA" << QStringList{"a"};
        QTest::newRow("description only") << "gpu" << QStringList{"b"};
        // "Data lab" and "GPU runners" contain a space and "Plain" does not, so c drops out.
        // Trimming would turn the search into an empty one and keep all three.
        QTest::newRow("a blank is matched, not trimmed") << " " << QStringList{"a", "b"};
        // Environment c has no description, so a placeholder such as "None" must not be searched
        // in its place.
        QTest::newRow("no description never matches on it") << "none" << QStringList{};
    }
    void filterTable()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, kept);
        const QList<AgentEnvironment> all = {environment("a", "Data lab"), environment("b", "Build", "GPU runners"),
                                             environment("c", "Plain")};
        QCOMPARE(ids(EnvironmentsListModel::filter(all, search)), kept);
    }

    void optionsFollowIsSystem()
    {
        QCOMPARE(EnvironmentsListModel::options(environment("s", "System", {}, true)), QList<Option>{Option::cancel});
        const QList<Option> full{Option::edit, Option::remove, Option::cancel};
        QCOMPARE(EnvironmentsListModel::options(environment("c", "Mine", {}, false)), full);
        // A missing flag counts as not being a system environment, so edit and remove stay
        // available.
        QCOMPARE(EnvironmentsListModel::options(environment("m", "Missing flag")), full);
    }

    void toolbarNotifications()
    {
        EnvironmentsManager store;
        NotificationBus bus;
        EnvironmentsListModel model(store, bus);
        QSignalSpy create(&model, &EnvironmentsListModel::createRequested);
        QSignalSpy options(&model, &EnvironmentsListModel::optionsRequested);

        // An unknown action and a notification without any action are both ignored.
        bus.post(MacNotification::macEnvironmentsMenu, {{MacNotificationKey::action, "somethingElse"}});
        bus.post(MacNotification::macEnvironmentsMenu, {});
        QCOMPARE(create.size(), 0);
        bus.post(MacNotification::macEnvironmentsMenu, {{MacNotificationKey::action, "newEnvironment"}});
        QCOMPARE(create.size(), 1);

        bus.post(MacNotification::macSearchTextChanged, {{MacNotificationKey::text, "x"}});
        QCOMPARE(model.searchText(), QStringLiteral("x"));
        // A number is not converted to "5". The search falls back to empty, which also clears the
        // earlier "x".
        bus.post(MacNotification::macSearchTextChanged, {{MacNotificationKey::text, 5}});
        QCOMPARE(model.searchText(), QString());

        // Options and back only while a detail is open.
        bus.post(MacNotification::macEnvironmentOptionsMenu);
        QCOMPARE(options.size(), 0);
        model.select(environment("a", "A"));
        bus.post(MacNotification::macEnvironmentOptionsMenu);
        QCOMPARE(options.size(), 1);
        bus.post(MacNotification::macEnvironmentDetailBack);
        QVERIFY(!model.selectedEnvironment());
        model.select(environment("a", "A"));
        // Switching to the environments screen drops the selection just as the back notification
        // does.
        bus.post(MacNotification::macDetailViewChanged, {{MacNotificationKey::detail, "environments"}});
        QVERIFY(!model.selectedEnvironment());

        QStringList posted;
        QObject observer;
        bus.addObserver(MacNotification::macEnvironmentEditRequested, &observer,
                        [&posted](const QVariantMap &info) { posted.append(QString::number(info.size())); });
        model.requestEdit();
        QCOMPARE(posted, QStringList{"0"});
    }

    void retryClearsTheErrorAndRefreshes()
    {
        f.server->always("GET", "/v1/environments",
                         ScriptedAnswer::json(200, StoreFixture::envelope({QJsonObject{{"id", "a"}, {"name", "A"}}})));
        EnvironmentsManager store;
        NotificationBus bus;
        EnvironmentsListModel model(store, bus);
        store.setError(QStringLiteral("offline"));
        model.retry();
        // Checked without waiting: the old error has to be gone when retry() returns, and only the
        // new list is waited for.
        QVERIFY(!store.error());
        QTRY_COMPARE(store.environments().size(), 1);
        QCOMPARE(int(model.content()), int(Content::list));
    }

    void failedDeleteKeepsTheDetailAndSaysWhy()
    {
        // The refusal must leave everything as it was: one failure signal, the detail still
        // selected and the environment still in the store.
        f.server->always("DELETE", "/v1/environments/a", ScriptedAnswer::json(403, QJsonObject{{"error", "in use"}}));
        EnvironmentsManager store;
        store.setEnvironments({environment("a", "A")});
        NotificationBus bus;
        EnvironmentsListModel model(store, bus);
        model.select(store.environments().first());
        QSignalSpy failed(&model, &EnvironmentsListModel::deleteFailed);
        await(model.deleteSelected());
        QCOMPARE(failed.size(), 1);
        QVERIFY(model.selectedEnvironment());
        QCOMPARE(store.environments().size(), 1);
    }

    void deleteClosesTheDetail()
    {
        f.server->always("DELETE", "/v1/environments/a", ScriptedAnswer::json(200, QJsonObject{{"success", true}}));
        EnvironmentsManager store;
        // Two environments, so the final check shows that only the selected one was removed.
        store.setEnvironments({environment("a", "A"), environment("b", "B")});
        NotificationBus bus;
        EnvironmentsListModel model(store, bus);
        model.select(store.environments().first());
        await(model.deleteSelected());
        QVERIFY(!model.selectedEnvironment());
        QCOMPARE(ids(store.environments()), QStringList{"b"});
    }
};

// Supplies main(), which creates the application object and runs the private slots of one test
// instance.
QTEST_MAIN(EnvironmentsListTest)
#include "tst_environments_list.moc"
