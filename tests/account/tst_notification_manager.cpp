// Push-token registration against the agent API on a loopback peer, with the injectable clock.

#include "ApiKeyScope.h"
#include "LoopbackServer.h"
#include "ManualClock.h"
#include "RunTask.h"

#include "account/NotificationManager.h"
#include "service/APIClient.h"

#include <QJsonDocument>
#include <QTest>
#include "PatientWaits.h"

using namespace brevanto;
using namespace std::chrono_literals;
using test::LoopbackServer;
using test::ScriptedAnswer;

namespace {
// Registration sends POST and unregistration sends DELETE to this one path, so scripted answers
// are told apart by method.
const QByteArray pushPath = "/v1/notifications/push-token";
// The status is 200 either way; with success false the refusal is in the body alone, which a check
// of the HTTP status would miss.
ScriptedAnswer accepted(bool success = true)
{
    return ScriptedAnswer::json(200, QJsonObject{{"success", success}, {"tokenId", "tok-1"}});
}
} // namespace

class NotificationManagerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LoopbackServer> server;
    // Its sleeps() list holds the waits asked for, in order, so the tests compare durations such
    // as 5s as values.
    std::unique_ptr<test::ManualClock> clock;
    // Created anew in init(), so a token or pending thread from one test does not reach the next.
    std::unique_ptr<NotificationManager> notifications;
    // Optional so that init() can start the scope and cleanup() can end it at a chosen point;
    // set(std::nullopt) puts the client in the signed-out state during a test.
    std::optional<test::ApiKeyScope> apiKey;

private slots:
    void init()
    {
        server = std::make_unique<LoopbackServer>();
        clock = std::make_unique<test::ManualClock>();
        notifications = std::make_unique<NotificationManager>();
        // Needs the server from above, because the address comes from the running peer.
        APIClient::shared().setEndpoint(server->baseUrl());
        apiKey.emplace(QStringLiteral("key-1"));
    }

    void cleanup()
    {
        // The manager goes first, while the key, clock and server it works with still exist.
        notifications.reset();
        apiKey.reset();
        clock.reset();
        server.reset();
    }

    void deliveredTokenIsPostedAtOnce()
    {
        server->enqueue("POST", pushPath, accepted());
        // Two raw bytes become two lowercase hex digits apiece: 0x0a gives "0a" with its leading
        // zero, 0xff gives "ff", so the token reads "0aff".
        notifications->registerDeviceToken(QByteArray("\x0a\xff", 2));
        QCOMPARE(notifications->deviceToken(), QStringLiteral("0aff"));
        // Has to stay directly after the call: the flag turns true once the answer has been
        // handled, and the waiting check below lets events run.
        QVERIFY(!notifications->tokenRegisteredWithBackend());
        QTRY_VERIFY(notifications->tokenRegisteredWithBackend());

        const auto &sent = server->requests().at(0);
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer key-1"));
        QCOMPARE(QJsonDocument::fromJson(sent.body).object(),
                 (QJsonObject{{"token", "0aff"}, {"platform", "ios"}, {"bundleId", "Falkreth.brevanto"}}));
        // An empty list shows that the first attempt is made without a delay.
        QVERIFY(clock->sleeps().isEmpty());
    }

    // A refused post and an answer whose "success" is false both count as a failed attempt:
    // one more try after 5 seconds, then nothing.
    void failedRegistrationIsRepeatedOnceAfterFiveSeconds_data()
    {
        QTest::addColumn<int>("firstStatus");
        QTest::addColumn<bool>("secondSucceeds");
        QTest::addColumn<bool>("registered");
        QTest::newRow("refused twice") << 400 << false << false;
        QTest::newRow("success false, then accepted") << 200 << true << true;
    }

    void failedRegistrationIsRepeatedOnceAfterFiveSeconds()
    {
        QFETCH(int, firstStatus);
        QFETCH(bool, secondSucceeds);
        QFETCH(bool, registered);
        // firstStatus also selects the kind of answer: 200 sends JSON with success false, while
        // 400 sends a plain text refusal.
        server->enqueue("POST", pushPath, firstStatus == 200 ? accepted(false) : ScriptedAnswer::text(firstStatus, "no"));
        server->enqueue("POST", pushPath, secondSucceeds ? accepted() : ScriptedAnswer::text(400, "no"));
        // The 0 is the attempt number of a first look. The await covers the repeat as well, so the
        // counts below can be checked without further waiting.
        test::await(notifications->registerPushToken(QStringLiteral("abc"), 0));
        QCOMPARE(server->requestCount(), 2);
        QCOMPARE(clock->sleeps(), (QList<std::chrono::milliseconds>{5s}));
        QCOMPARE(notifications->tokenRegisteredWithBackend(), registered);
    }

    // Sixteen looks have fifteen waits between them: 1 + 2 + 13 × 3 = 42 seconds.
    void withoutAKeyTheRegistrationLooks16TimesOver42Seconds()
    {
        apiKey->set(std::nullopt);
        test::await(notifications->registerPushToken(QStringLiteral("abc"), 0));
        QList<std::chrono::milliseconds> expected{1s, 2s};
        for (int i = 0; i < 13; ++i)
            expected.append(3s);
        QCOMPARE(clock->sleeps(), expected);
        QCOMPARE(server->requestCount(), 0);
    }

    // Only a failure on the very first look is tried again: one that came after waiting for the
    // key (attempt 2 here) ends the registration.
    void aRegistrationThatWaitedForTheKeyIsNotRepeated()
    {
        server->enqueue("POST", pushPath, ScriptedAnswer::text(400, "no"));
        test::await(notifications->registerPushToken(QStringLiteral("abc"), 2));
        QCOMPARE(server->requestCount(), 1);
        QVERIFY(clock->sleeps().isEmpty());
        QVERIFY(!notifications->tokenRegisteredWithBackend());
    }

    void unregistration()
    {
        // A standing answer for POST; the DELETE scripted further down is matched separately by
        // its method.
        server->always("POST", pushPath, accepted());
        notifications->registerDeviceToken(QByteArray("\x01", 1));
        QTRY_VERIFY(notifications->tokenRegisteredWithBackend());

        // Signed out: no key, nothing sent, the token stays.
        apiKey->set(std::nullopt);
        test::await(notifications->unregisterPushToken());
        QCOMPARE(notifications->deviceToken(), QStringLiteral("01"));
        // The one request is still the registration from the start of the test.
        QCOMPARE(server->requestCount(), 1);

        // A key handed in for the call is used even though the client has none any more; the
        // token is forgotten although the service refused.
        server->enqueue("DELETE", pushPath, ScriptedAnswer::text(400, "no"));
        test::await(notifications->unregisterPushToken(QStringLiteral("old-key"), notifications->deviceToken()));
        // Index 0 is the registration's POST, so the DELETE is at 1.
        const auto &sent = server->requests().at(1);
        QCOMPARE(sent.method, QByteArray("DELETE"));
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer old-key"));
        QCOMPARE(QJsonDocument::fromJson(sent.body).object(), (QJsonObject{{"token", "01"}}));
        QVERIFY(!notifications->deviceToken());
    }

    void tappedNotification_data()
    {
        QTest::addColumn<QVariantMap>("userInfo");
        QTest::addColumn<std::optional<QString>>("pending");
        QTest::newRow("thread id") << QVariantMap{{"threadId", "thr_1"}} << std::optional<QString>("thr_1");
        // A QVariant holding 42 would convert to the text "42", so this row pins down that the
        // value must really be a string.
        QTest::newRow("thread id as a number") << QVariantMap{{"threadId", 42}} << std::optional<QString>();
        QTest::newRow("no thread id") << QVariantMap{{"other", "x"}} << std::optional<QString>();
    }

    void tappedNotification()
    {
        QFETCH(QVariantMap, userInfo);
        QFETCH(std::optional<QString>, pending);
        notifications->handleNotificationTap(userInfo);
        QCOMPARE(notifications->pendingThreadId(), pending);
    }
};

// Runs on a core application without a GUI, which is enough for the event loop and the network.
QTEST_GUILESS_MAIN(NotificationManagerTest)
#include "tst_notification_manager.moc"
