// The identity service client against the real emulator and the real keychain.

#include "HeldWorkers.h"
#include "IdentityEmulator.h"
#include "LoopbackServer.h"
#include "platform/Catalog.h"
#include "ManualClock.h"
#include "RunTask.h"

#include "platform/IdentityService.h"
#include "platform/Keychain.h"
#include "platform/ServiceMessage.h"
#include "platform/Worker.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include "PatientWaits.h"

using namespace brevanto;

// The tests share one IdentityService singleton, one emulator and one keychain entry, so they stay
// independent only through init(), which Qt Test runs before each test function and again before
// each data row. Tests that need a scripted answer point FIREBASE_AUTH_EMULATOR_HOST at a local
// LoopbackServer for their duration and then put the emulator's address back.
class IdentityServiceTest : public QObject {
    Q_OBJECT

    IdentityService &identity = IdentityService::shared();
    // Together with sessionAccount this has to match the keychain entry the service itself writes;
    // otherwise storedSession() would find nothing and init() would clear the wrong entry.
    QString sessionService = QStringLiteral("Falkreth.brevanto.identity");
    QString sessionAccount;

    // Asks the keychain afresh at each call and waits for its answer, so it can be polled by
    // QTRY_VERIFY; nullopt means that no value came back.
    std::optional<QString> storedSession()
    {
        return test::await(Keychain::read(sessionService, sessionAccount)).value;
    }

private slots:
    void initTestCase()
    {
        // The project id is part of the account name, so the name can be built only from the
        // options the emulator is configured with.
        sessionAccount = QStringLiteral("session.") + test::IdentityEmulator::options().projectId;
    }

    // The order matters: configure() restores a user from the keychain, so the entry has to be
    // gone before it runs. With the entry left in place, a test would start signed in as the user
    // of the test before it, whose account has just been wiped.
    void init()
    {
        test::IdentityEmulator::wipeAccounts();
        test::await(Keychain::remove(sessionService, sessionAccount));
        identity.resetForTesting();
        test::await(identity.configure(test::IdentityEmulator::options()));
    }

    // The emulator the test command runs writes its debug log beside its configuration in the
    // build folder, not into the checkout, where the application's file dialogs open.
    void emulatorLeavesTheCheckoutAlone()
    {
        // Without this variable the emulator was not set up for the run, and the missing log below
        // would prove nothing.
        QVERIFY(!qEnvironmentVariableIsEmpty("FIREBASE_AUTH_EMULATOR_HOST"));
        QVERIFY(!QFileInfo::exists(QStringLiteral(BREVANTO_SOURCE_DIR "/firebase-debug.log")));
    }

    void plistTable_data()
    {
        QTest::addColumn<QByteArray>("dict");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("projectId");
        QTest::newRow("complete") << QByteArray("<key>API_KEY</key><string>k</string><key>PROJECT_ID</key><string>p</string>"
                                                "<key>CLIENT_ID</key><string>c</string>")
                                  << true << "p";
        // The IS_ADS_ENABLED key is followed by an element that is not a string. The reader has to
        // step over that pair and still match the later keys with their own values.
        QTest::newRow("other value types skipped")
            << QByteArray("<key>IS_ADS_ENABLED</key><false/><key>API_KEY</key><string>k</string>"
                          "<key>PROJECT_ID</key><string>p</string>")
            << true << "p";
        // An unreadable row leaves the project id empty because plistTable() compares it only when
        // options came back.
        QTest::newRow("no project id") << QByteArray("<key>API_KEY</key><string>k</string>") << false << "";
        QTest::newRow("no api key") << QByteArray("<key>PROJECT_ID</key><string>p</string>") << false << "";
    }

    void plistTable()
    {
        QFETCH(QByteArray, dict);
        QFETCH(bool, readable);
        QFETCH(QString, projectId);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("GoogleService-Info.plist")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dict + "</dict></plist>\n");
        // Closing flushes the buffered write; fromPlist() opens the file by name and could
        // otherwise find it empty or cut short.
        file.close();
        const auto options = IdentityOptions::fromPlist(file.fileName());
        QCOMPARE(options.has_value(), readable);
        if (options)
            QCOMPARE(options->projectId, projectId);
        // A file that is not there gives an empty optional, the same answer as a file that lacks a
        // needed key.
        QVERIFY(!IdentityOptions::fromPlist(dir.filePath(QStringLiteral("missing.plist"))));
    }

    void sessionLivesOnlyInTheKeychainAndSurvivesARestart()
    {
        const IdentityUser created = test::await(identity.createUser(QStringLiteral("ada@example.com"), QStringLiteral("secret12")));
        QVERIFY(!created.uid.isEmpty());
        QCOMPARE(created.email, QStringLiteral("ada@example.com"));
        QCOMPARE(created.emailVerified, false);

        // The write runs on by itself; it is there once the keychain has answered.
        QTRY_VERIFY(storedSession());
        QVERIFY(storedSession()->contains(QStringLiteral("refreshToken")));

        // A new process: the configuration restores the user from the keychain, and the stored
        // refresh token still buys ID tokens.
        identity.resetForTesting();
        test::await(identity.configure(test::IdentityEmulator::options()));
        QVERIFY(identity.currentUser());
        QCOMPARE(identity.currentUser()->uid, created.uid);
        QVERIFY(!test::await(identity.idToken(false)).isEmpty());

        // The keychain is read once after this, without polling, so sign-out has to finish only
        // after the stored session is removed. Sign-up differs: its write may still be running
        // when createUser() returns.
        QVERIFY(test::await(identity.signOut()));
        QVERIFY(!identity.currentUser());
        QCOMPARE(test::await(Keychain::read(sessionService, sessionAccount)).status, Keychain::Status::NotFound);
    }

    void listenerHearsSignInAndSignOutButNotProfileEdits()
    {
        QList<std::optional<IdentityUser>> heard;
        QObject context;
        identity.addStateListener(&context, [&](const std::optional<IdentityUser> &user) { heard.append(user); });
        // Registering a listener is itself answered with the current state. Nobody is signed in
        // yet, so the first entry is an empty optional, and the counts below start from 1 rather
        // than 0.
        QTRY_COMPARE(heard.size(), 1);
        QVERIFY(!heard.at(0));

        test::await(identity.createUser(QStringLiteral("bo@example.com"), QStringLiteral("secret12")));
        QTRY_COMPARE(heard.size(), 2);
        QVERIFY(heard.at(1));

        test::await(identity.updateDisplayName(QStringLiteral("Bo")));
        QCOMPARE(test::await(identity.reloadUser()).displayName, QStringLiteral("Bo"));
        // Lets queued events run, so that a notification wrongly posted for the profile edit would
        // arrive before the count is checked again.
        QTest::qWait(0);
        QCOMPARE(heard.size(), 2);

        // Never inside the service's own operation: the sign-out has ended the session when the
        // listener hears of it, on a later turn.
        QCoro::Task<bool> signingOut = identity.signOut();
        QCOMPARE(heard.size(), 2);
        test::await(std::move(signingOut));
        QTRY_COMPARE(heard.size(), 3);
        QVERIFY(!heard.at(2));

        // Each change is heard once, with the user of that change.
        test::await(identity.signInWithPassword(QStringLiteral("bo@example.com"), QStringLiteral("secret12")));
        // Sign-out starts at once after sign-in, while the listener may not have heard of the
        // sign-in yet. Both changes still have to arrive, in order: the total goes from 3 to 5,
        // entry 3 holds the user and entry 4 is empty.
        QCoro::Task<bool> again = identity.signOut();
        test::await(std::move(again));
        QTRY_COMPARE(heard.size(), 5);
        QTest::qWait(0);
        QCOMPARE(heard.size(), 5);
        QCOMPARE(heard.at(3)->email, QStringLiteral("bo@example.com"));
        QVERIFY(!heard.at(4));
    }

    // The ID token is served from memory while it is fresh; once it nears its expiry the session
    // asks for a new one, and a deleted account ends the session then.
    void expiredTokenIsRefreshedAndADeletedAccountEndsTheSession()
    {
        // Stands in place before the account is created, so the token's age is measured on this
        // clock from the start and can be moved on without waiting.
        test::ManualClock clock;
        const IdentityUser user = test::await(identity.createUser(QStringLiteral("cy@example.com"), QStringLiteral("secret12")));
        const QString first = test::await(identity.idToken(false));
        // The account goes on the emulator's side alone, so the client learns of it only by
        // asking. Getting the same token back below shows that it did not ask.
        test::IdentityEmulator::deleteAccount(user.uid);

        QCOMPARE(test::await(identity.idToken(false)), first);

        QSignalSpy changes(&identity, &IdentityService::currentUserChanged);
        // Firebase ID tokens last an hour, so after 56 minutes about four are left: not yet
        // expired, but close enough that the service has to renew rather than hand out the token
        // it holds.
        clock.advance(std::chrono::minutes(56));
        const DomainError error = test::expectThrow<DomainError>(identity.idToken(false));
        QCOMPARE(error.domain(), QStringLiteral("FIRAuthErrorDomain"));
        QCOMPARE(error.code(), IdentityErrorCode::invalidUserToken);
        // The failed renewal has to announce the lost user exactly once. The keychain entry may
        // follow a little later, which is why it is polled below.
        QCOMPARE(changes.count(), 1);
        QVERIFY(!identity.currentUser());
        QTRY_VERIFY(!storedSession());
    }

    // Callers that ask while a renewal is under way share it, its failure too: none of them is
    // handed the old token to be refused with once more.
    void sharedRenewalFailsForEveryCaller()
    {
        test::await(identity.createUser(QStringLiteral("fay@example.com"), QStringLiteral("secret12")));
        // The token service reads the request and closes without an answer.
        test::LoopbackServer tokenService;
        tokenService.always("POST", "/securetoken.googleapis.com/v1/token", test::ScriptedAnswer::closeAfterRequest());
        const QByteArray emulator = qgetenv("FIREBASE_AUTH_EMULATOR_HOST");
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", tokenService.baseUrl().mid(7).toUtf8());
        // A failing QCOMPARE returns from the function at once, so the address is put back by a
        // guard; left as it was, the later tests would talk to a server that is gone.
        const auto backToTheEmulator = qScopeGuard([&] { qputenv("FIREBASE_AUTH_EMULATOR_HOST", emulator); });

        // All three calls are made before any is awaited, so the second and third find the renewal
        // of the first still under way. The argument true asks for a new token even though the one
        // in memory is fresh.
        QCoro::Task<QString> first = identity.idToken(true);
        QCoro::Task<QString> second = identity.idToken(true);
        QCoro::Task<QString> third = identity.idToken(true);
        // Turns either result into text, so that a caller wrongly given a token shows up in the
        // comparison as "token ..." instead of as a missing exception. The task can only be moved,
        // hence the std::move at each call.
        const auto outcome = [](QCoro::Task<QString> task) -> QString {
            try {
                return QStringLiteral("token ") + test::await(std::move(task));
            } catch (const DomainError &error) {
                return QStringLiteral("failed: ") + QString::number(int(error.code()));
            }
        };
        const QString failed = QStringLiteral("failed: ") + QString::number(int(IdentityErrorCode::networkError));
        QCOMPARE(outcome(std::move(first)), failed);
        QCOMPARE(outcome(std::move(second)), failed);
        QCOMPARE(outcome(std::move(third)), failed);
        // One request for three callers proves that the renewal was shared, and also that the
        // failure was not followed by a retry.
        QCOMPARE(tokenService.requestCount(), 1);

        // The session stands; the next renewal asks again and succeeds.
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", emulator);
        const QString renewed = test::await(identity.idToken(true));
        QVERIFY(!renewed.isEmpty());
        QVERIFY(identity.currentUser());
    }

    void reauthenticationWithAnotherUsersCredentialIsRefused()
    {
        // This account is made directly in the emulator, so the session stays with the user
        // created next. Its password is right, which makes the refusal one of identity and not of
        // a wrong credential.
        test::IdentityEmulator::createAccount(QStringLiteral("other@example.com"), QStringLiteral("secret12"));
        test::await(identity.createUser(QStringLiteral("dee@example.com"), QStringLiteral("secret12")));

        const DomainError mismatch = test::expectThrow<DomainError>(
            identity.reauthenticate(QStringLiteral("other@example.com"), QStringLiteral("secret12")));
        QCOMPARE(mismatch.code(), IdentityErrorCode::userMismatch);
        test::await(identity.reauthenticate(QStringLiteral("dee@example.com"), QStringLiteral("secret12")));
    }

    void passwordChangeKeepsTheSessionUsable()
    {
        test::await(identity.createUser(QStringLiteral("eve@example.com"), QStringLiteral("secret12")));
        test::await(identity.updatePassword(QStringLiteral("another34")));
        // Firebase withdraws the earlier refresh tokens when a password changes. A forced renewal
        // therefore succeeds only if the service took over the tokens that came with the change.
        QVERIFY(!test::await(identity.idToken(true)).isEmpty());
        test::await(identity.signOut());
        test::await(identity.signInWithPassword(QStringLiteral("eve@example.com"), QStringLiteral("another34")));
    }

    void withoutAUserTheUserOperationsFail()
    {
        const DomainError error = test::expectThrow<DomainError>(identity.idToken(false));
        QCOMPARE(error.code(), IdentityErrorCode::noSignedInUser);
    }

    // A success answer that is not the service's JSON: a line of plain text is what it said,
    // anything else is "unreadable".
    void aSuccessAnswerThatIsNotJsonSaysWhatItCan_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("said");
        // The line feed at the end of the body is not part of what is shown.
        QTest::newRow("a line of text") << QByteArray("overloaded\n") << "The service said “overloaded”.";
        QTest::newRow("a page") << QByteArray("<html><body>busy</body></html>") << "unreadable answer";
    }
    void aSuccessAnswerThatIsNotJsonSaysWhatItCan()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, said);
        test::LoopbackServer service;
        service.always("POST", "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword",
                       test::ScriptedAnswer(200).body(body));
        const QByteArray emulator = qgetenv("FIREBASE_AUTH_EMULATOR_HOST");
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", service.baseUrl().mid(7).toUtf8());
        const auto backToTheEmulator = qScopeGuard([&] { qputenv("FIREBASE_AUTH_EMULATOR_HOST", emulator); });
        const DomainError error = test::expectThrow<DomainError>(
            identity.signInWithPassword(QStringLiteral("x@example.com"), QStringLiteral("secret12")));
        QCOMPARE(error.code(), IdentityErrorCode::internalError);
        // The error code is the same for both rows; only the text filled into the catalog's
        // message tells them apart.
        QCOMPARE(error.description(), Catalog::text(QStringLiteral("identity_error_internal"), {said}));
    }

    // An answer longer than the main thread reads is read on a worker, as every answer from
    // outside is: with the workers held it stays unread while a short answer after it is read at
    // once, and once they go on it says what a short one would.
    void longAnswersAreReadOnAWorker_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("description");
        // The phrase is 31 characters long and repeated a tenth of readHereBytes times, so the
        // message alone is about three times the limit for reading on the main thread.
        const QString words = QStringLiteral("quota used up for this project ").repeated(int(worker::readHereBytes / 10));
        const QByteArray refusal = QJsonDocument(QJsonObject{{"error", QJsonObject{{"message", words}}}}).toJson();
        // The expected text is worked out by calling ServiceMessage::fromBody directly, so the row
        // checks that reading on a worker gives the same message as reading here.
        QTest::newRow("a long refusal") << 400 << refusal
                                        << Catalog::text(QStringLiteral("identity_error_internal"),
                                                         {*ServiceMessage::fromBody(refusal)});
        QTest::newRow("a long answer that is not JSON")
            << 200 << QByteArray(2 * worker::readHereBytes, '<')
            << Catalog::text(QStringLiteral("identity_error_internal"), {QStringLiteral("unreadable answer")});
    }
    void longAnswersAreReadOnAWorker()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, description);
        test::LoopbackServer service;
        const QByteArray path = "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword";
        // Answers are handed out in the order they are queued: the long one to the first request,
        // the short refusal to the second.
        service.enqueue("POST", path, test::ScriptedAnswer(status).body(body));
        service.enqueue("POST", path, test::ScriptedAnswer::json(400, QJsonObject{{"error", QJsonObject{{"message", "EMAIL_NOT_FOUND"}}}}));
        const QByteArray emulator = qgetenv("FIREBASE_AUTH_EMULATOR_HOST");
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", service.baseUrl().mid(7).toUtf8());
        const auto backToTheEmulator = qScopeGuard([&] { qputenv("FIREBASE_AUTH_EMULATOR_HOST", emulator); });

        test::HeldWorkers workers;
        QCoro::Task<IdentityUser> longOne = identity.signInWithPassword(QStringLiteral("x@example.com"), QStringLiteral("secret12"));
        // The second request may go out only after the first has reached the server; otherwise the
        // two could swap answers and the test would hold back the wrong one.
        QTRY_COMPARE(service.requestCount(), 1);
        const DomainError shortOne = test::expectThrow<DomainError>(
            identity.signInWithPassword(QStringLiteral("y@example.com"), QStringLiteral("secret12")));
        QCOMPARE(shortOne.code(), IdentityErrorCode::userNotFound);
        // Shows that the long answer is really waiting for a worker: the short one was sent later
        // and has already been read.
        QVERIFY(!longOne.isReady());
        workers.release();
        const DomainError error = test::expectThrow<DomainError>(std::move(longOne));
        QCOMPARE(error.code(), IdentityErrorCode::internalError);
        QCOMPARE(error.description(), description);
    }

    void unreachableServiceIsANetworkError()
    {
        // A closed port on loopback: nothing answers.
        const QByteArray emulator = qgetenv("FIREBASE_AUTH_EMULATOR_HOST");
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", "127.0.0.1:1");
        const DomainError error = test::expectThrow<DomainError>(
            identity.signInWithPassword(QStringLiteral("x@example.com"), QStringLiteral("secret12")));
        // Put back before the comparison, because a failing QCOMPARE would leave the function
        // here.
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", emulator);
        QCOMPARE(error.code(), IdentityErrorCode::networkError);
    }
};

// Runs on a QCoreApplication, which gives the awaits and polls an event loop without needing a
// display.
QTEST_GUILESS_MAIN(IdentityServiceTest)
#include "tst_identity_service.moc"
