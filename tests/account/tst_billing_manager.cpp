// Billing figures and their refresh against the loopback peer; keychain copies in the real
// keychain.

#include "AccountTestBed.h"
#include "RunTask.h"

#include "account/BillingManager.h"

#include <QTest>

#include <limits>
#include "PatientWaits.h"

using namespace brevanto;
using test::IdentityEmulator;
using test::ScriptedAnswer;

// Each case drives the single instance from BillingManager::shared(), whose figures outlive a
// case, so a new case has to start from the state that init() leaves. Qt Test runs the private
// slots in the order they are declared.
class BillingManagerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::AccountTestBed> bed = std::make_unique<test::AccountTestBed>();
    // Members are initialised in the order they are declared, so the bed is fully built before
    // shared() is called here. Keep this member below the bed.
    BillingManager &billing = BillingManager::shared();

    // The exchange answer is scripted first because signing in goes on to fetch an API key.
    // Awaiting signIn() does not cover that fetch, so QTRY_VERIFY runs the event loop until the
    // loading flag drops. By then the billing figures have been loaded once too, which
    // refreshFailures() relies on.
    void signIn()
    {
        bed->scriptExchange(QStringLiteral("key-1"));
        IdentityEmulator::createAccount(QStringLiteral("ada@example.com"), QStringLiteral("secret12"));
        test::await(AuthManager::shared().signIn(QStringLiteral("ada@example.com"), QStringLiteral("secret12")));
        QTRY_VERIFY(!AuthManager::shared().isLoadingAPIKey());
    }

private slots:
    // Qt Test calls this before each test function and again before each data row.
    // refreshFailures() needs it: it expects to begin signed out, with the server's request count
    // at 0.
    void init()
    {
        bed->reset();
    }

    void formatTokenCount_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        // A negative count is printed in full, even when its size is past 1000.
        QTest::newRow("negative") << qint64(-1500) << "-1500";
        QTest::newRow("999") << qint64(999) << "999";
        QTest::newRow("1000") << qint64(1000) << "1k";
        QTest::newRow("1500") << qint64(1500) << "1.5k";
        // 1999 / 1000 is 1.999, which rounds to 2.0 at one decimal, and a decimal of zero is
        // dropped, giving "2k" and not "2.0k".
        QTest::newRow("1999 rounds up") << qint64(1999) << "2k";
        QTest::newRow("2000") << qint64(2000) << "2k";
        QTest::newRow("12345") << qint64(12345) << "12.3k";
    }

    void formatTokenCount()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(brevanto::formatTokenCount(count), text);
    }

    // What is left of the allowance: never below 0, and no wrap at the ends of the range.
    void remainingTokens_data()
    {
        QTest::addColumn<qint64>("allowance");
        QTest::addColumn<qint64>("spent");
        QTest::addColumn<qint64>("remaining");
        constexpr qint64 most = std::numeric_limits<qint64>::max();
        constexpr qint64 least = std::numeric_limits<qint64>::min();
        QTest::newRow("some spent") << qint64(1000) << qint64(250) << qint64(750);
        QTest::newRow("all spent") << qint64(150) << qint64(150) << qint64(0);
        QTest::newRow("over the allowance") << qint64(150) << qint64(400) << qint64(0);
        // A negative spend is a credit and adds to what is left: 150 - (-50) = 200.
        QTest::newRow("a credit") << qint64(150) << qint64(-50) << qint64(200);
        QTest::newRow("the largest cost") << qint64(150) << most << qint64(0);
        // 150 minus the least 64-bit value is 2^63 + 150, beyond the largest qint64, so the result
        // must stop at the largest value; a plain subtraction would overflow, which is undefined
        // for signed integers.
        QTest::newRow("the largest credit") << qint64(150) << least << most;
    }

    void remainingTokens()
    {
        QFETCH(qint64, allowance);
        QFETCH(qint64, spent);
        QFETCH(qint64, remaining);
        QCOMPARE(brevanto::remainingTokens(allowance, spent), remaining);
    }

    // With no sign-in and no refresh, the getters still give usable values: the free tier with its
    // allowance of 150, and zero costs.
    void figuresBeforeAnyRefresh()
    {
        QCOMPARE(billing.currentTier(), QStringLiteral("free"));
        QCOMPARE(billing.tierDisplayName(), QStringLiteral("Free"));
        QCOMPARE(billing.totalCostTokens(), 0);
        QCOMPARE(billing.agentCostTokens(), 0);
        QCOMPARE(billing.environmentCostTokens(), 0);
        QCOMPARE(billing.tierAllowance(), 150);
    }

    void figures_data()
    {
        QTest::addColumn<QString>("tier");
        QTest::addColumn<double>("totalCost");
        QTest::addColumn<std::optional<double>>("agentCost");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("allowance");
        QTest::addColumn<qint64>("totalTokens");
        QTest::addColumn<qint64>("agentTokens");
        // A cost becomes tokens at 100 to one, rounded to the nearest whole with halves going up:
        // 1.234 gives 123.4 and so 123, while 0.125 gives 12.5 and so 13. The tier is matched
        // whatever its case.
        QTest::newRow("pro in capitals") << "PRO" << 1.234 << std::optional<double>(0.125) << "Pro" << qint64(1000) << qint64(123) << qint64(13);
        // A tier that is not known keeps its own name, with each word capitalised, and gets the
        // same allowance of 150 as the free tier. A missing agent cost counts as 0 tokens.
        QTest::newRow("unknown tier") << "enterprise plus" << 0.0 << std::optional<double>() << "Enterprise Plus" << qint64(150)
                                      << qint64(0) << qint64(0);
        QTest::newRow("max, no agent cost") << "max" << 25.005 << std::optional<double>() << "Max" << qint64(5000) << qint64(2501)
                                            << qint64(0);
        // Costs beyond what a 64-bit count holds stay at its ends.
        constexpr qint64 most = std::numeric_limits<qint64>::max();
        constexpr qint64 least = std::numeric_limits<qint64>::min();
        // 9.3e16 * 100 is 9.3e18, just above the 64-bit limit of about 9.22e18.
        QTest::newRow("cost past the count's range") << "pro" << 9.3e16 << std::optional<double>(1e300) << "Pro"
                                                     << qint64(1000) << most << most;
        QTest::newRow("credit past the count's range") << "pro" << -9.3e16 << std::optional<double>(-1e300) << "Pro"
                                                       << qint64(1000) << least << least;
        // 9.2e16 * 100 is 9.2e18, still below the limit, so the exact product must come through
        // and not the limit itself.
        QTest::newRow("just inside the range") << "pro" << 9.2e16 << std::optional<double>() << "Pro" << qint64(1000)
                                               << qint64(9200000000000000000) << qint64(0);
    }

    // The row's answers are scripted after signIn(), because signing in loads billing figures of
    // its own. A failed refresh can leave older figures in place, so the error is checked before
    // the numbers are compared.
    void figures()
    {
        QFETCH(QString, tier);
        QFETCH(double, totalCost);
        QFETCH(std::optional<double>, agentCost);
        QFETCH(QString, label);
        QFETCH(qint64, allowance);
        QFETCH(qint64, totalTokens);
        QFETCH(qint64, agentTokens);
        signIn();
        bed->scriptBilling(tier, totalCost, agentCost);
        test::await(billing.refresh());
        QVERIFY(!billing.error());
        QCOMPARE(billing.tierDisplayName(), label);
        QCOMPARE(billing.tierAllowance(), allowance);
        QCOMPARE(billing.totalCostTokens(), totalTokens);
        QCOMPARE(billing.agentCostTokens(), agentTokens);
        QCOMPARE(billing.environmentCostTokens(), 0);
    }

    void refreshFailures()
    {
        // Signed out: no request, only the error text.
        test::await(billing.refresh());
        QCOMPARE(billing.error(), QStringLiteral("Not authenticated"));
        QVERIFY(!billing.isLoading());
        QCOMPARE(bed->server->requestCount(), 0);

        signIn();
        // No refresh has succeeded in this case yet; these costs came with the sign-in, and they
        // are the 123 tokens expected further down.
        QVERIFY(billing.costSummary());
        // Taken after the sign-in, whose own requests would otherwise be counted with those of the
        // two refreshes below.
        const int requests = bed->server->requestCount();

        // The budget arrives, the costs fail (refused again with a renewed token): the new budget
        // stays with the old costs.
        bed->server->enqueue("GET", "/api/projects/default/budget", ScriptedAnswer::json(200, test::AccountTestBed::budget("scale")));
        // One refresh uses up both 401 answers: the first leads to a second try, and only the
        // second refusal ends in the error text.
        bed->server->enqueue("GET", "/api/projects/default/costs/summary", ScriptedAnswer::text(401, ""));
        bed->server->enqueue("GET", "/api/projects/default/costs/summary", ScriptedAnswer::text(401, ""));
        test::await(billing.refresh());
        QCOMPARE(billing.error(), QStringLiteral("Please sign in again"));
        QCOMPARE(billing.currentTier(), QStringLiteral("scale"));
        QCOMPARE(billing.totalCostTokens(), 123);
        QVERIFY(!billing.isLoading());

        bed->server->enqueue("GET", "/api/projects/default/budget", ScriptedAnswer::text(500, "down"));
        test::await(billing.refresh());
        QCOMPARE(billing.error(), QStringLiteral("Server error (500)."));
        QCOMPARE(billing.currentTier(), QStringLiteral("scale"));
        // The first refresh made three requests, one for the budget and two for the costs. The
        // second made one, since a failed budget ends the refresh before the costs are asked for.
        QCOMPARE(bed->server->requestCount(), requests + 4);

        // reset() drops the error together with the figures, so no message from the last failure
        // lingers.
        billing.reset();
        QVERIFY(!billing.budget());
        QVERIFY(!billing.costSummary());
        QVERIFY(!billing.error());
    }

    void keychainCopies()
    {
        // The keychain outlives the process, so an item left by an earlier run may still be there.
        // The delete succeeds whether or not it finds one.
        QVERIFY(test::await(KeychainHelper::deleteFromKeychain(QStringLiteral("apiKey"))));
        QVERIFY(test::await(KeychainHelper::saveToKeychain(QStringLiteral("apiKey"), QStringLiteral("first"))));
        QVERIFY(test::await(KeychainHelper::saveToKeychain(QStringLiteral("sharedApiKey"), QStringLiteral("shared"))));
        // Saving under a name already in use replaces the value, where a plain insert would meet a
        // duplicate.
        QVERIFY(test::await(KeychainHelper::saveToKeychain(QStringLiteral("apiKey"), QStringLiteral("second"))));
        QCOMPARE(test::AccountTestBed::keychainItem("apiKey"), QStringLiteral("second"));
        QCOMPARE(test::AccountTestBed::keychainItem("sharedApiKey"), QStringLiteral("shared"));
        // Items are told apart by their full name, so removing this one must leave "apiKey" with
        // its second value.
        QVERIFY(test::await(KeychainHelper::deleteFromKeychain(QStringLiteral("sharedApiKey"))));
        QVERIFY(!test::AccountTestBed::keychainItem("sharedApiKey"));
        QCOMPARE(test::AccountTestBed::keychainItem("apiKey"), QStringLiteral("second"));
        // Deleting what is not there is no failure.
        QVERIFY(test::await(KeychainHelper::deleteFromKeychain(QStringLiteral("sharedApiKey"))));
    }
};

// Starts a QCoreApplication, which gives the awaited calls an event loop without needing a
// display.
QTEST_GUILESS_MAIN(BillingManagerTest)
#include "tst_billing_manager.moc"
