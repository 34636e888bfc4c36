#include "StoreFixture.h"

#include "environments/EnvironmentDetailModel.h"
#include "environments/EnvironmentDetailView.h"
#include "platform/Console.h"
#include "platform/NotificationBus.h"
#include "service/EnvironmentsManager.h"

#include <QAbstractButton>
#include <QSignalSpy>

#include <limits>
#include "CallbackScope.h"
#include "PatientWaits.h"

using namespace brevanto;
using namespace brevanto::test;

namespace {

AgentEnvironment environmentFrom(const QString &json)
{
    return AgentEnvironment::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
}

QJsonObject wrapped(const QJsonObject &environment)
{
    return QJsonObject{{"environment", environment}};
}

} // namespace

class EnvironmentDetailTest : public QObject {
    Q_OBJECT

    StoreFixture f;

private Q_SLOTS:
    void initTestCase() { StoreFixture::useTemporaryDataRoot(); }
    void init() { f.setUp(); }
    void cleanup()
    {
        Console::setSink({});
        f.tearDown();
    }

    void storageTable_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("litOfHundred");
        QTest::addColumn<int>("litOfFifty");
        QTest::addColumn<QString>("accessibleValue");

        QTest::newRow("nothing") << qint64(0) << "0.0 MB / 4 GB" << 0 << 0 << "0 percent used";
        QTest::newRow("one byte lights the first segment") << qint64(1) << "0.0 MB / 4 GB" << 1 << 1
                                                           << "0 percent used";
        QTest::newRow("just under a hundredth of a GB") << qint64(10737418) << "10.2 MB / 4 GB" << 1 << 1
                                                        << "0 percent used";
        QTest::newRow("a hundredth of a GB") << qint64(10737419) << "0.01 GB / 4 GB" << 1 << 1 << "0 percent used";
        QTest::newRow("one and a half GB") << qint64(3) * (qint64(1) << 29) << "1.50 GB / 4 GB" << 38 << 19
                                           << "38 percent used";
        QTest::newRow("the whole quota") << (qint64(1) << 32) << "4.00 GB / 4 GB" << 100 << 50 << "100 percent used";
        QTest::newRow("over the quota") << qint64(6) * (qint64(1) << 30) << "6.00 GB / 4 GB" << 100 << 50
                                        << "100 percent used";
    }
    void storageTable()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QFETCH(int, litOfHundred);
        QFETCH(int, litOfFifty);
        QFETCH(QString, accessibleValue);

        QCOMPARE(EnvironmentDetailModel::storageText(bytes), text);
        const double percentage = EnvironmentDetailModel::storagePercentage(bytes);
        const auto lit = [percentage](int count) {
            int out = 0;
            for (int i = 0; i < count; ++i)
                out += EnvironmentDetailModel::isSegmentLit(i, count, percentage) ? 1 : 0;
            return out;
        };
        QCOMPARE(lit(EnvironmentDetailModel::metrics(false).segmentCount), litOfHundred);
        QCOMPARE(lit(EnvironmentDetailModel::metrics(true).segmentCount), litOfFifty);
        QCOMPARE(EnvironmentDetailModel::storageAccessibleValue(percentage), accessibleValue);
    }

    void estimateClamps_data()
    {
        QTest::addColumn<double>("megabytes");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("2.5 MB") << 2.5 << qint64(2621440);
        QTest::newRow("fraction of a byte is cut") << 1e-7 << qint64(0);
        QTest::newRow("far too large") << 1e300 << std::numeric_limits<qint64>::max();
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << std::numeric_limits<qint64>::max();
        QTest::newRow("far too small") << -1e300 << std::numeric_limits<qint64>::min();
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    }
    void estimateClamps()
    {
        QFETCH(double, megabytes);
        QFETCH(qint64, bytes);
        QCOMPARE(EnvironmentDetailModel::estimatedBytes(megabytes), bytes);
    }

    void sectionVisibility_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("firstRows");

        QTest::newRow("nothing configured: the default runtimes only")
            << R"({"id":"e","name":"n"})" << QStringList{"Runtime Versions"}
            << "Python=3.12|Node.js=22|Go=1.23|Rust=stable|Java=21|Ruby=3.3";
        QTest::newRow("every runtime taken out: none, not the defaults")
            << R"({"id":"e","name":"n","runtimes":{}})" << QStringList{"Runtime Versions"} << "";
        QTest::newRow("empty runtimes fall back to package versions")
            << R"({"id":"e","name":"n","runtimes":{"python":"","go":""},"packageVersions":{"python":"3.9"}})"
            << QStringList{"Runtime Versions"} << "Python=3.9";
        QTest::newRow("only PHP") << R"({"id":"e","name":"n","runtimes":{"php":"8.3"}})"
                                  << QStringList{"Runtime Versions"} << "PHP=8.3";
        QTest::newRow("empty lists hide their sections")
            << R"({"id":"e","name":"n","runtimes":{"go":"1.22"},"packages":{"system":[],"python":[],"node":[]},
                  "environmentVariables":[],"secrets":[],"mcpServers":[],"setupScripts":[],"documentation":[],
                  "dockerfileExtensions":""})"
            << QStringList{"Runtime Versions"} << "Go=1.22";
        QTest::newRow("everything, in order; blanks count as text")
            << R"({"id":"e","name":"n","runtimes":{"go":"1.22"},"packages":{"node":["a","b"]},
                  "environmentVariables":[{"key":"K","value":"V"}],"secrets":[{"key":"S","value":""}],
                  "mcpServers":[{"id":"m","name":"fs","type":"stdio","enabled":false},{"name":"web","type":"http"}],
                  "setupScripts":["make"],"documentation":[{"id":"d","name":"README","content":"x"}],
                  "dockerfileExtensions":"  "})"
            << QStringList{"Runtime Versions", "Packages", "Environment Variables", "Secrets", "MCP Servers",
                           "Setup Scripts", "Context Files", "Dockerfile Extensions"}
            << "Go=1.22";
    }
    void sectionVisibility()
    {
        QFETCH(QString, environment);
        QFETCH(QStringList, titles);
        QFETCH(QString, firstRows);

        const QList<ConfigurationSection> sections = EnvironmentDetailModel::sections(environmentFrom(environment));
        QStringList shown;
        for (const ConfigurationSection &section : sections)
            shown.append(section.title);
        QCOMPARE(shown, titles);
        QStringList runtimes;
        for (const ConfigurationSection::Row &row : sections.first().rows)
            runtimes.append(row.key + '=' + row.value);
        QCOMPARE(runtimes.join('|'), firstRows);
    }

    void sectionRows()
    {
        const auto sections = EnvironmentDetailModel::sections(environmentFrom(
            R"({"id":"e","name":"n","packages":{"node":["a","b"]},"secrets":[{"key":"S","value":"plain"}],
                "mcpServers":[{"id":"m","name":"fs","type":"stdio","enabled":false},{"name":"web","type":"http"}]})"));
        QCOMPARE(sections.at(1).rows.first().key, QStringLiteral("Node.js (npm)"));
        QCOMPARE(sections.at(1).rows.first().value, QStringLiteral("a, b"));
        // Whatever a secret's value, the mask is shown.
        QCOMPARE(sections.at(2).rows.first().value, secretMask());
        QCOMPARE(sections.at(3).rows.at(0).disabled, true);
        QCOMPARE(sections.at(3).rows.at(1).disabled, false);
        QCOMPARE(sections.at(3).rows.at(1).value, QStringLiteral("http"));
    }

    void switchSendsOnlyItsFlagAndRevertsOnFailure()
    {
        f.server->always("PATCH", "/v1/environments/env-a", ScriptedAnswer::text(500, "down"));
        EnvironmentsManager store;
        EnvironmentDetailModel model(store, environmentFrom(R"({"id":"env-a","name":"A"})"));
        QVERIFY(!model.internetAccess());
        QSignalSpy failed(&model, &EnvironmentDetailModel::internetAccessFailed);
        model.setInternetAccessByUser(true);
        QVERIFY(model.internetAccess());
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(!model.internetAccess());
        QVERIFY(!failed.first().first().toString().isEmpty());
        QVERIFY(f.server->requestCount() >= 1);
        for (const RecordedRequest &request : f.server->requests()) {
            QCOMPARE(request.method, QByteArray("PATCH"));
            QCOMPARE(StoreFixture::bodyOf(request), (QJsonObject{{"internetAccess", true}}));
        }
    }

    void switchSendsOnePatchAndTheLatestPositionWins()
    {
        f.server->enqueue("PATCH", "/v1/environments/env-a",
                          ScriptedAnswer::json(200, wrapped({{"id", "env-a"}, {"name", "A"}, {"internetAccess", true}}))
                              .pauseBeforeHead());
        f.server->always("PATCH", "/v1/environments/env-a",
                         ScriptedAnswer::json(200, wrapped({{"id", "env-a"}, {"name", "A"}, {"internetAccess", false}})));
        EnvironmentsManager store;
        EnvironmentDetailModel model(store, environmentFrom(R"({"id":"env-a","name":"A"})"));
        model.setInternetAccessByUser(true);
        QVERIFY(f.server->waitForPause());
        // Two more flips while the first is on its way: only the last position follows.
        model.setInternetAccessByUser(false);
        model.setInternetAccessByUser(true);
        model.setInternetAccessByUser(false);
        f.server->resume();
        QTRY_COMPARE(f.server->requestCount(), 2);
        QTRY_VERIFY(!store.isLoading());
        QCOMPARE(StoreFixture::bodyOf(f.server->requests().at(0)), (QJsonObject{{"internetAccess", true}}));
        QCOMPARE(StoreFixture::bodyOf(f.server->requests().at(1)), (QJsonObject{{"internetAccess", false}}));
        QVERIFY(!model.internetAccess());
    }

    void fetchedValueIsShownButNotSentBack()
    {
        f.server->always("GET", "/v1/environments/env-a",
                         ScriptedAnswer::json(200, wrapped({{"id", "env-a"}, {"name", "Fresh"}, {"internetAccess", true},
                                                            {"estimatedStorageMB", 2.5}})));
        f.server->always("GET", "/v1/environments/env-a/files", ScriptedAnswer::text(500, "no"));
        QStringList console;
        const test::CallbackScope sink(Console::setSink, [&console](const QString &line) { console.append(line); });
        EnvironmentsManager store;
        EnvironmentDetailModel model(store, environmentFrom(R"({"id":"env-a","name":"A","estimatedStorageMB":1})"));
        model.appear();
        QVERIFY(model.isLoadingStorage());
        // The details arrive first: the estimate comes from the fresh copy.
        QTRY_COMPARE(model.environment().name, QStringLiteral("Fresh"));
        QTRY_VERIFY(!model.isLoadingStorage());
        QVERIFY(model.internetAccess());
        QCOMPARE(EnvironmentDetailModel::storageText(model.storageBytes()), QStringLiteral("2.5 MB / 4 GB"));
        for (const RecordedRequest &request : f.server->requests())
            QCOMPARE(request.method, QByteArray("GET"));
        QVERIFY(console.join('\n').contains("Failed to fetch storage: "));
    }

    // The storage use of an environment without an estimate, when it cannot be read, is not
    // known: the card shows no figure for it (not an empty workspace), and Retry reads it again.
    void storageThatCannotBeReadIsUnknown()
    {
        f.server->always("GET", "/v1/environments/env-a", ScriptedAnswer::json(200, wrapped({{"id", "env-a"}, {"name", "A"}})));
        f.server->always("GET", "/v1/environments/env-a/files", ScriptedAnswer::text(500, "no"));
        EnvironmentsManager store;
        NotificationBus bus;
        EnvironmentDetailView view(store, bus, environmentFrom(R"({"id":"env-a","name":"A"})"), nullptr);
        view.resize(900, 700);
        view.show();
        view.setOnScreen(true);
        QTRY_COMPARE(view.storageText(), EnvironmentDetailModel::unknownStorageText());
        QVERIFY(view.storageRetryButton()->isVisible());

        const QJsonObject file{{"name", "a"}, {"size", 10737419}};
        f.server->always("GET", "/v1/environments/env-a/files", ScriptedAnswer::json(200, QJsonObject{{"files", QJsonArray{file}}}));
        QTest::mouseClick(view.storageRetryButton(), Qt::LeftButton);
        QTRY_COMPARE(view.storageText(), QStringLiteral("0.01 GB / 4 GB"));
        QVERIFY(!view.storageRetryButton()->isVisible());
    }

    void reloadAfterEditFallsBackToTheStore()
    {
        f.server->always("GET", "/v1/environments/env-a", ScriptedAnswer::text(404, "gone"));
        EnvironmentsManager store;
        store.setEnvironments({environmentFrom(R"({"id":"env-a","name":"Saved"})")});
        EnvironmentDetailModel model(store, environmentFrom(R"({"id":"env-a","name":"A"})"));
        await(model.reloadAfterEdit());
        QCOMPARE(model.environment().name, QStringLiteral("Saved"));
    }
};

QTEST_MAIN(EnvironmentDetailTest)
#include "tst_environment_detail.moc"
