// The account store against the identity emulator, the real keychain and a loopback peer.

#include "AccountTestBed.h"
#include "ManualClock.h"
#include "RunTask.h"

#include "account/AuthManager.h"
#include "account/BillingManager.h"
#include "account/NotificationManager.h"
#include "app/state/AppState.h"
#include "platform/ApiKeyProvider.h"
#include "platform/Catalog.h"
#include "platform/DomainError.h"
#include "platform/ResetRegistry.h"
#include "service/APICache.h"
#include "service/EnvironmentsManager.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QTimer>
#include <QTest>
#include "CallbackScope.h"
#include "PatientWaits.h"

using namespace brevanto;
using namespace std::chrono_literals;
using test::IdentityEmulator;
using test::ScriptedAnswer;

class AuthManagerTest : public QObject {
    Q_OBJECT

    // Before the store: the identity service is configured before the store first starts.
    std::unique_ptr<test::AccountTestBed> bed = std::make_unique<test::AccountTestBed>();
    std::unique_ptr<test::ManualClock> clock;
    AuthManager &auth = AuthManager::shared();

    void signIn(const QString &email = QStringLiteral("ada@example.com"))
    {
        IdentityEmulator::createAccount(email, QStringLiteral("secret12"));
        test::await(auth.signIn(email, QStringLiteral("secret12")));
        // The state listener heard of the sign-in first and runs the exchange; the sign-in's own
        // request for a key returned at once.
        QTRY_VERIFY(!auth.isLoadingAPIKey());
    }

private slots:
    void initTestCase()
    {
        QTRY_VERIFY(!auth.isLoading());
    }

    void init()
    {
        bed->reset();
        clock = std::make_unique<test::ManualClock>();
    }

    void cleanup()
    {
        clock.reset();
    }

    void signInFailures_data()
    {
        QTest::addColumn<bool>("signUp");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<AuthError::Kind>("kind");
        QTest::newRow("wrong password") << false << "taken@example.com" << "wrong-one" << AuthError::Kind::wrongPassword;
        QTest::newRow("unknown user") << false << "nobody@example.com" << "secret12" << AuthError::Kind::userNotFound;
        QTest::newRow("malformed address") << false << "not-an-address" << "secret12" << AuthError::Kind::invalidEmail;
        QTest::newRow("address taken") << true << "taken@example.com" << "secret12" << AuthError::Kind::emailAlreadyInUse;
        QTest::newRow("weak password") << true << "new@example.com" << "123" << AuthError::Kind::weakPassword;
    }

    void signInFailures()
    {
        QFETCH(bool, signUp);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(AuthError::Kind, kind);
        IdentityEmulator::createAccount(QStringLiteral("taken@example.com"), QStringLiteral("secret12"));
        const AuthError error = signUp ? test::expectThrow<AuthError>(auth.signUp(email, password, QStringLiteral("Ada")))
                                       : test::expectThrow<AuthError>(auth.signIn(email, password));
        QCOMPARE(error.kind(), kind);
        QCOMPARE(error.description(), AuthError(kind).description());
        QVERIFY(!auth.currentUser());
        QVERIFY(!auth.isAuthenticated());
        QCOMPARE(bed->server->requestCount(), 0);
    }

    void authErrorMapping_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<AuthError::Kind>("kind");
        const QString identity = QStringLiteral("FIRAuthErrorDomain");
        QTest::newRow("invalid credential") << identity << 17004 << AuthError::Kind::wrongPassword;
        QTest::newRow("wrong password") << identity << 17009 << AuthError::Kind::wrongPassword;
        QTest::newRow("in use") << identity << 17007 << AuthError::Kind::emailAlreadyInUse;
        QTest::newRow("too many") << identity << 17010 << AuthError::Kind::tooManyRequests;
        QTest::newRow("network") << identity << 17020 << AuthError::Kind::networkError;
        QTest::newRow("disabled is unknown") << identity << 17005 << AuthError::Kind::unknown;
        QTest::newRow("another domain's 17008") << QStringLiteral("NSURLErrorDomain") << 17008 << AuthError::Kind::unknown;
    }

    void authErrorMapping()
    {
        QFETCH(QString, domain);
        QFETCH(int, code);
        QFETCH(AuthError::Kind, kind);
        const AuthError mapped = AuthManager::authError(std::make_exception_ptr(DomainError(domain, code, QStringLiteral("the description"))));
        QCOMPARE(mapped.kind(), kind);
        if (kind == AuthError::Kind::unknown)
            QCOMPARE(mapped.description(), QStringLiteral("the description"));
        // A mapped error passed in again keeps its text.
        QCOMPARE(AuthManager::authError(std::make_exception_ptr(mapped)).description(), mapped.description());
    }

    void signUpNamesTheUserAndSendsTheVerificationMail()
    {
        bed->scriptExchange(QStringLiteral("key-1"));
        test::await(auth.signUp(QStringLiteral("new@example.com"), QStringLiteral("secret12"), QStringLiteral("Ada")));
        QVERIFY(auth.isAuthenticated());
        QCOMPARE(auth.currentUser()->displayName, QStringLiteral("Ada"));
        QCOMPARE(auth.currentUser()->email, QStringLiteral("new@example.com"));
        QCOMPARE(auth.apiKey(), QStringLiteral("key-1"));

        const auto codes = IdentityEmulator::oobCodes();
        QCOMPARE(codes.size(), 1);
        QCOMPARE(codes.at(0).value("requestType").toString(), QStringLiteral("VERIFY_EMAIL"));
        QCOMPARE(codes.at(0).value("email").toString(), QStringLiteral("new@example.com"));
    }

    void exchangePublishesAndStoresTheKey()
    {
        bed->scriptExchange(QStringLiteral("key-1"));
        // Screens load their lists as soon as they hear of the key: the client must hold it then.
        std::optional<QString> clientKeyWhenPublished;
        QObject observer;
        connect(&auth, &AuthManager::apiKeyChanged, &observer,
                [&] { clientKeyWhenPublished = APIClient::shared().apiKey(); });
        signIn();
        QCOMPARE(clientKeyWhenPublished, std::optional<QString>(QStringLiteral("key-1")));
        QCOMPARE(auth.apiKey(), QStringLiteral("key-1"));
        QVERIFY(!auth.isLoadingAPIKey());
        QVERIFY(!auth.apiKeyError());
        QCOMPARE(APIClient::shared().apiKey(), QStringLiteral("key-1"));
        QCOMPARE(ApiKeyProvider::current(), QStringLiteral("key-1"));
        QCOMPARE(bed->keychainItem("apiKey"), QStringLiteral("key-1"));
        QCOMPARE(bed->keychainItem("sharedApiKey"), QStringLiteral("key-1"));
        QCOMPARE(Defaults::shared().value("defaultEnvironmentId").toString(), QStringLiteral("env_1"));
        // The default environment came through the environments store and joined its list.
        QVERIFY(std::any_of(EnvironmentsManager::shared().environments().cbegin(),
                            EnvironmentsManager::shared().environments().cend(),
                            [](const AgentEnvironment &e) { return e.id == QLatin1String("env_1"); }));
        QCOMPARE(BillingManager::shared().currentTier(), QStringLiteral("pro"));

        // The web-app API got the same ID token as cookie and bearer; the agent API got the key.
        const auto &exchange = bed->server->requests().at(0);
        QCOMPARE(exchange.header("Cookie"), "__session=" + auth.idToken()->toUtf8());
        QCOMPARE(exchange.header("Authorization"), "Bearer " + auth.idToken()->toUtf8());
        QCOMPARE(bed->server->requests().at(1).header("Authorization"), QByteArray("Bearer key-1"));
        // Costs are asked for over the budget's own period.
        QCOMPARE(bed->server->requests().at(3).target,
                 QByteArray("/api/projects/default/costs/summary?period=month&startDate=2026-01-01T00%3A00%3A00Z&endDate=2026-01-31T23%3A59%3A59Z"));
    }

    void failedDefaultEnvironmentStillStoresTheKey()
    {
        Defaults::shared().setValue("defaultEnvironmentId", "env_old");
        bed->server->enqueue("GET", "/api/user/streaming-key", ScriptedAnswer::json(200, QJsonObject{{"apiKey", "key-1"}}));
        bed->server->enqueue("GET", "/v1/environments/default", ScriptedAnswer::text(404, "none"));
        bed->scriptBilling(QStringLiteral("free"), 0, std::nullopt);
        signIn();
        QCOMPARE(bed->keychainItem("apiKey"), QStringLiteral("key-1"));
        QCOMPARE(Defaults::shared().value("defaultEnvironmentId").toString(), QStringLiteral("env_old"));
        QVERIFY(BillingManager::shared().budget());
    }

    void rateLimitedExchange_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<std::chrono::milliseconds>>("waits");
        QTest::addColumn<std::optional<QString>>("error");
        const QList<std::chrono::milliseconds> all{2s, 4s, 8s};
        QTest::newRow("429 three times, then the key") << 3 << 429 << QByteArray("slow down") << all << std::optional<QString>();
        QTest::newRow("429 four times") << 4 << 429 << QByteArray("slow down") << all
                                        << std::optional<QString>("Server error (429).");
        QTest::newRow("Too many in the text") << 1 << 503 << QByteArray("Too many requests") << QList<std::chrono::milliseconds>{2s}
                                              << std::optional<QString>();
        QTest::newRow("Rate with a capital is not retried") << 1 << 503 << QByteArray("Rate exceeded")
                                                            << QList<std::chrono::milliseconds>()
                                                            << std::optional<QString>("Server error (503).");
    }

    void rateLimitedExchange()
    {
        QFETCH(int, refusals);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QList<std::chrono::milliseconds>, waits);
        QFETCH(std::optional<QString>, error);
        for (int i = 0; i < refusals; ++i)
            bed->server->enqueue("GET", "/api/user/streaming-key", ScriptedAnswer::text(status, body));
        if (!error)
            bed->scriptExchange(QStringLiteral("key-1"));
        QList<bool> loadingStates;
        test::CallbackScope heard =
            connect(&auth, &AuthManager::isLoadingAPIKeyChanged, this, [&] { loadingStates.append(auth.isLoadingAPIKey()); });

        signIn();
        heard.end();
        QCOMPARE(clock->sleeps(), waits);
        QCOMPARE(auth.apiKeyError(), error);
        QCOMPARE(auth.apiKey().has_value(), !error);
        // The flag stays up through every wait and comes down once, at the very end.
        QVERIFY(!loadingStates.isEmpty());
        QCOMPARE(loadingStates.last(), false);
        QCOMPARE(loadingStates.count(false), 1);
    }

    void emptyKeyIsAFailure()
    {
        bed->server->enqueue("GET", "/api/user/streaming-key", ScriptedAnswer::json(200, QJsonObject{{"apiKey", ""}}));
        signIn();
        QCOMPARE(auth.apiKeyError(), Catalog::text(QStringLiteral("error_empty_api_key")));
        QVERIFY(!auth.apiKey());
        QVERIFY(!APIClient::shared().apiKey());
        QVERIFY(!bed->keychainItem("apiKey"));
        QVERIFY(!auth.isLoadingAPIKey());
        QCOMPARE(bed->server->requestCount(), 1);
    }

    void requestsWhileAKeyIsHeldOrAnExchangeRunsReturnAtOnce()
    {
        bed->scriptExchange(QStringLiteral("key-1"));
        signIn();
        const int requests = bed->server->requestCount();
        test::await(auth.fetchAPIKey(0));
        QCOMPARE(bed->server->requestCount(), requests);
    }

    void signOutClearsEverythingHeldForTheUser()
    {
        bed->scriptExchange(QStringLiteral("key-1"));
        signIn();
        bed->server->always("POST", "/v1/notifications/push-token", ScriptedAnswer::json(200, QJsonObject{{"success", true}}));
        bed->server->always("DELETE", "/v1/notifications/push-token", ScriptedAnswer::json(200, QJsonObject{{"success", true}}));
        NotificationManager::shared().registerDeviceToken(QByteArray("\xab", 1));
        QTRY_VERIFY(NotificationManager::shared().tokenRegisteredWithBackend());
        QFile cached(APICache::directory() + QStringLiteral("/threads.json"));
        QVERIFY(cached.open(QIODevice::WriteOnly));
        cached.close();

        QCOMPARE(test::await(auth.signOut()), std::optional<QString>());
        QVERIFY(!cached.exists());
        QVERIFY(!auth.isAuthenticated());
        QVERIFY(!auth.currentUser());
        QVERIFY(!auth.idToken());
        QVERIFY(!auth.apiKey());
        QVERIFY(!APIClient::shared().apiKey());
        QVERIFY(!BillingManager::shared().budget());
        QVERIFY(!bed->keychainItem("apiKey"));
        QVERIFY(!bed->keychainItem("sharedApiKey"));
        QVERIFY(!Defaults::shared().contains("defaultEnvironmentId"));
        QVERIFY(!IdentityService::shared().currentUser());

        // The push token is unregistered after sign-out, with the key it was registered under.
        QTRY_VERIFY(!NotificationManager::shared().deviceToken());
        const auto &unregister = bed->server->requests().last();
        QCOMPARE(unregister.method, QByteArray("DELETE"));
        QCOMPARE(unregister.header("Authorization"), QByteArray("Bearer key-1"));
        QCOMPARE(QJsonDocument::fromJson(unregister.body).object(), (QJsonObject{{"token", "ab"}}));
    }

    // A profile answer that arrives while sign-out waits for the keychain finds the session
    // already ended: nothing writes it back, and the next start signs nobody in.
    void signOutWhileAProfileAnswerIsOnItsWay()
    {
        bed->scriptExchange(QStringLiteral("key-1"));
        signIn();
        // The update goes to the loopback peer, which holds its answer until sign-out has begun.
        const QByteArray emulator = qgetenv("FIREBASE_AUTH_EMULATOR_HOST");
        bed->server->enqueue("POST", "/identitytoolkit.googleapis.com/v1/accounts:update",
                             ScriptedAnswer::json(200, QJsonObject{{"localId", auth.currentUser()->uid},
                                                                   {"displayName", "Ada L."}})
                                 .pauseBeforeHead());
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", bed->server->baseUrl().mid(int(qstrlen("http://"))).toUtf8());
        QCoro::Task<> update = IdentityService::shared().updateDisplayName(QStringLiteral("Ada L."));
        QVERIFY(bed->server->waitForPause());
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", emulator);
        QTimer::singleShot(0, bed->server.get(), [this] { bed->server->resume(); });
        QCOMPARE(test::await(auth.signOut()), std::optional<QString>());
        test::await(std::move(update));
        QTest::qWait(0);

        QVERIFY(!test::await(Keychain::read(QStringLiteral("Falkreth.brevanto.identity"),
                                            QStringLiteral("session.") + IdentityEmulator::options().projectId))
                     .value);
        IdentityService::shared().resetForTesting();
        test::await(IdentityService::shared().configure(IdentityEmulator::options()));
        AuthManager restarted;
        QTRY_VERIFY(!restarted.isLoading());
        QVERIFY(!restarted.isAuthenticated());
        QVERIFY(!IdentityService::shared().currentUser());
    }

    // A sign-out that comes while the exchange saves the key: nothing of the exchange is written
    // after it, in the keychain or the shared defaults.
    void signOutWhileTheExchangeSavesTheKey()
    {
        bed->scriptExchange(QStringLiteral("key-1"));
        QObject trigger;
        // The default environment joins the store's list just before the exchange saves the key.
        connect(&EnvironmentsManager::shared(), &EnvironmentsManager::environmentsChanged, &trigger, [&] {
            if (!EnvironmentsManager::shared().environments().isEmpty())
                QTimer::singleShot(0, &trigger, [this] { auth.signOut(); });
        });
        IdentityEmulator::createAccount(QStringLiteral("ada@example.com"), QStringLiteral("secret12"));
        test::await(auth.signIn(QStringLiteral("ada@example.com"), QStringLiteral("secret12")));
        QTRY_VERIFY(!IdentityService::shared().currentUser());
        QTRY_VERIFY(!auth.isLoadingAPIKey());
        // Whatever the keychain still had queued has run by the time a read gets its turn.
        QVERIFY(!bed->keychainItem("apiKey"));
        QVERIFY(!bed->keychainItem("sharedApiKey"));
        QVERIFY(!Defaults::shared().contains("defaultEnvironmentId"));
        QVERIFY(!auth.apiKey());
        QVERIFY(!APIClient::shared().apiKey());
    }

    // Sign-out, or another user signing in at the identity service, clears the account exactly
    // once, however the listener hears of it.
    void accountIsClearedOnce_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("sign-out") << false;
        QTest::newRow("another user at the listener") << true;
    }

    void accountIsClearedOnce()
    {
        QFETCH(bool, otherUser);
        bed->scriptExchange(QStringLiteral("key-1"));
        signIn();
        int resets = 0;
        QObject counter;
        ResetRegistry::add(&counter, [&] { ++resets; });
        if (otherUser) {
            bed->scriptExchange(QStringLiteral("key-2"));
            IdentityEmulator::createAccount(QStringLiteral("bo@example.com"), QStringLiteral("secret12"));
            test::await(IdentityService::shared().signInWithPassword(QStringLiteral("bo@example.com"), QStringLiteral("secret12")));
            QTRY_COMPARE(auth.currentUser()->email, QStringLiteral("bo@example.com"));
            QTRY_COMPARE(auth.apiKey(), QStringLiteral("key-2"));
            QTRY_VERIFY(!auth.isLoadingAPIKey());
            QCOMPARE(bed->keychainItem("apiKey"), QStringLiteral("key-2"));
            // The second exchange asked with the new user's token.
            QCOMPARE(bed->server->requests().at(4).header("Authorization"), "Bearer " + auth.idToken()->toUtf8());
        } else {
            test::await(auth.signOut());
        }
        QTest::qWait(0);
        QTest::qWait(0);
        QCOMPARE(resets, 1);
    }

    // What an earlier run left behind without a session to go with it is removed at start (the
    // stores forget the lists they read back); a file a link handed over in this run, while the
    // splash showed, waits for whoever signs in. The same when the earlier run's session is still
    // remembered but the service refuses it (the account was deleted meanwhile): the store never
    // reports it signed in and done loading, so no main screen shows for it.
    void startWithoutAnHonouredSession_data()
    {
        QTest::addColumn<bool>("remembered");
        QTest::newRow("nobody remembered") << false;
        QTest::newRow("remembered session refused") << true;
    }
    void startWithoutAnHonouredSession()
    {
        QFETCH(bool, remembered);
        const QString identityKeychain = QStringLiteral("Falkreth.brevanto.identity");
        const QString sessionAccount = QStringLiteral("session.") + IdentityEmulator::options().projectId;
        if (remembered) {
            bed->scriptExchange(QStringLiteral("key-1"));
            signIn();
            const QString uid = auth.currentUser()->uid;
            std::optional<QString> session;
            QTRY_VERIFY((session = bed->keychainItem(identityKeychain, sessionAccount)));
            // The earlier run ends signed in: its session stays in the keychain.
            test::await(auth.signOut());
            QVERIFY(test::await(Keychain::write(identityKeychain, sessionAccount, *session)) == Keychain::Status::Ok);
            IdentityEmulator::deleteAccount(uid);
        }
        QVERIFY(test::await(KeychainHelper::saveToKeychain(QStringLiteral("apiKey"), QStringLiteral("old"))));
        QVERIFY(test::await(KeychainHelper::saveToKeychain(QStringLiteral("sharedApiKey"), QStringLiteral("old"))));
        Defaults::shared().setValue("defaultEnvironmentId", "env_old");
        IdentityService::shared().resetForTesting();
        test::await(IdentityService::shared().configure(IdentityEmulator::options()));
        QObject store;
        int storeResets = 0;
        ResetRegistry::add(&store, [&] { ++storeResets; });
        AppState handOvers;
        handOvers.setPendingAttachments(
            {PendingAttachment{QStringLiteral("notes.txt"), "hello", PendingAttachment::AttachmentType::document, {}, {}}});
        handOvers.setShouldNavigateToNewTask(true);
        AuthManager restarted;
        bool mainScreenShown = false;
        for (auto signal : {&AuthManager::isLoadingChanged, &AuthManager::isAuthenticatedChanged}) {
            connect(&restarted, signal, &store, [&] {
                mainScreenShown = mainScreenShown || (!restarted.isLoading() && restarted.isAuthenticated());
            });
        }
        QTRY_VERIFY(!restarted.isLoading());
        QVERIFY(!restarted.isAuthenticated());
        QVERIFY(!mainScreenShown);
        QVERIFY(!Defaults::shared().contains("defaultEnvironmentId"));
        QTRY_VERIFY(!bed->keychainItem("apiKey"));
        QVERIFY(!bed->keychainItem("sharedApiKey"));
        QVERIFY(!bed->keychainItem(identityKeychain, sessionAccount));
        QCOMPARE(storeResets, 1);
        QCOMPARE(handOvers.pendingAttachments().size(), 1);
        QVERIFY(handOvers.shouldNavigateToNewTask());
    }

    // A token near the end of its lifetime is renewed before a web-app call goes out.
    void staleTokenIsRenewedBeforeAWebAppCall()
    {
        bed->scriptExchange(QStringLiteral("key-1"));
        signIn();
        const QDateTime expiry = IdentityService::shared().idTokenExpiry();
        clock->advance(std::chrono::minutes(58));
        bed->scriptBilling(QStringLiteral("pro"), 1, std::nullopt);
        const int before = bed->server->requestCount();
        test::await(BillingManager::shared().refresh());
        QVERIFY(!BillingManager::shared().error());
        QVERIFY(IdentityService::shared().idTokenExpiry() > expiry);
        QCOMPARE(bed->server->requestCount(), before + 2);
        QCOMPARE(bed->server->requests().at(before).header("Authorization"), "Bearer " + auth.idToken()->toUtf8());
    }

    // A 401 renews the token once and sends the call once more; a second 401 is the answer.
    void unauthorizedRenewsTheTokenAndRetriesOnce_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<int>("budgetRequests");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::newRow("refused once") << 1 << 2 << std::optional<QString>();
        QTest::newRow("refused twice") << 2 << 2 << std::optional<QString>(QStringLiteral("Please sign in again"));
    }

    void unauthorizedRenewsTheTokenAndRetriesOnce()
    {
        QFETCH(int, refusals);
        QFETCH(int, budgetRequests);
        QFETCH(std::optional<QString>, error);
        bed->scriptExchange(QStringLiteral("key-1"));
        signIn();
        const QDateTime expiry = IdentityService::shared().idTokenExpiry();
        // Still well inside its lifetime: only the refusal makes it go.
        clock->advance(std::chrono::minutes(10));
        for (int i = 0; i < refusals; ++i)
            bed->server->enqueue("GET", "/api/projects/default/budget", ScriptedAnswer::text(401, "expired"));
        bed->scriptBilling(QStringLiteral("pro"), 1, std::nullopt);
        const int before = bed->server->requestCount();
        test::await(BillingManager::shared().refresh());
        QCOMPARE(BillingManager::shared().error(), error);
        QVERIFY(IdentityService::shared().idTokenExpiry() > expiry);
        int budgets = 0;
        for (int i = before; i < bed->server->requestCount(); ++i)
            budgets += bed->server->requests().at(i).path() == "/api/projects/default/budget";
        QCOMPARE(budgets, budgetRequests);
        QCOMPARE(bed->server->requests().at(before + 1).header("Authorization"), "Bearer " + auth.idToken()->toUtf8());
    }

    // The account disappears at the identity service (deleted elsewhere, session revoked): the
    // next token refresh finds out, and everything held for it goes as at sign-out.
    void accountGoneRunsTheLocalSignOut()
    {
        bed->scriptExchange(QStringLiteral("key-1"));
        signIn();
        IdentityEmulator::deleteAccount(auth.currentUser()->uid);
        clock->advance(std::chrono::hours(1));
        test::await(auth.refreshIDToken());
        QTRY_VERIFY(!auth.isAuthenticated());
        QVERIFY(!auth.apiKey());
        QVERIFY(!APIClient::shared().apiKey());
        QVERIFY(!bed->keychainItem("apiKey"));
        QVERIFY(!Defaults::shared().contains("defaultEnvironmentId"));
        QVERIFY(!BillingManager::shared().budget());
    }

    void restartWithAStoredSessionWaitsForTheExchange()
    {
        bed->scriptExchange(QStringLiteral("key-1"));
        signIn();
        const QString uid = auth.currentUser()->uid;

        // A new process: the identity service finds its session in the keychain, and a fresh store
        // shows the user but keeps the splash until the key is there.
        IdentityService::shared().resetForTesting();
        test::await(IdentityService::shared().configure(IdentityEmulator::options()));
        bed->server->enqueue("GET", "/api/user/streaming-key",
                             ScriptedAnswer::json(200, QJsonObject{{"apiKey", "key-2"}}).pauseBeforeHead());
        bed->scriptAfterKey();
        AuthManager restarted;
        QVERIFY(restarted.isLoading());
        QVERIFY(bed->server->waitForPause());
        QCOMPARE(restarted.currentUser()->uid, uid);
        QVERIFY(restarted.isAuthenticated());
        QVERIFY(restarted.isLoading());
        QVERIFY(restarted.isLoadingAPIKey());

        bed->server->resume();
        QTRY_VERIFY(!restarted.isLoading());
        QCOMPARE(restarted.apiKey(), QStringLiteral("key-2"));
    }

    // A remembered session whose sign-in token cannot be had at start (the identity service out
    // of reach): the new-task screen says so with Retry (the exchange's error), where it showed
    // "Loading..." for good; Retry once the service answers asks for the token again and gets
    // the key.
    void restartWithoutATokenSaysSoAndRetries()
    {
        bed->scriptExchange(QStringLiteral("key-1"));
        signIn();

        IdentityService::shared().resetForTesting();
        const QByteArray emulator = qgetenv("FIREBASE_AUTH_EMULATOR_HOST");
        const auto backToTheEmulator = qScopeGuard([&] { qputenv("FIREBASE_AUTH_EMULATOR_HOST", emulator); });
        // The token's renewal goes to the loopback peer, which cannot answer it now.
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", bed->server->baseUrl().mid(7).toUtf8());
        bed->server->always("POST", "/securetoken.googleapis.com/v1/token",
                            ScriptedAnswer::json(503, QJsonObject{{"error", QJsonObject{{"code", 503}, {"message", "UNAVAILABLE"}}}}));
        test::await(IdentityService::shared().configure(IdentityEmulator::options()));
        AuthManager restarted;
        QTRY_VERIFY(!restarted.isLoading());
        QVERIFY(restarted.isAuthenticated());
        QVERIFY(!restarted.apiKey());
        QVERIFY2(restarted.apiKeyError().has_value(), "the missing token is told, not loaded for ever");
        QVERIFY(!restarted.isLoadingAPIKey());

        qputenv("FIREBASE_AUTH_EMULATOR_HOST", emulator);
        bed->server->enqueue("GET", "/api/user/streaming-key", ScriptedAnswer::json(200, QJsonObject{{"apiKey", "key-2"}}));
        bed->scriptAfterKey();
        restarted.fetchAPIKey(0);
        QTRY_COMPARE(restarted.apiKey(), std::optional<QString>(QStringLiteral("key-2")));
        QVERIFY(!restarted.apiKeyError());
        QVERIFY(restarted.idToken().has_value());
    }

    void withoutConfigurationNobodyIsSignedIn()
    {
        IdentityService::shared().resetForTesting();
        AuthManager unconfigured;
        QVERIFY(!unconfigured.isLoading());
        QVERIFY(!unconfigured.isAuthenticated());
        QCOMPARE(test::expectThrow<AuthError>(unconfigured.signIn(QStringLiteral("a@example.com"), QStringLiteral("secret12"))).kind(),
                 AuthError::Kind::unknown);
        test::await(IdentityService::shared().configure(IdentityEmulator::options()));
    }

    void reloadUserPublishesTheChangedName()
    {
        bed->scriptExchange(QStringLiteral("key-1"));
        signIn();
        test::await(IdentityService::shared().updateDisplayName(QStringLiteral("Ada L.")));
        test::await(auth.reloadUser());
        QCOMPARE(auth.currentUser()->displayName, QStringLiteral("Ada L."));
    }
};

QTEST_GUILESS_MAIN(AuthManagerTest)
#include "tst_auth_manager.moc"
