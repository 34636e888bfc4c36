/*
 * Tests the pieces of a browser sign-in one by one: the nonce and its hash, the PKCE pair and
 * state, the opening of the external browser, the loopback listener that takes the redirect, and
 * the wait that passes the redirect on. No real browser takes part: a callback stands in for the
 * opener, and send() makes the requests a browser would make. The listener tests follow a fixed
 * order: start the listener, watch its signal, set the expected state, then send. The random
 * source and the opener are shared static hooks, so a test that replaces one must not leave it
 * behind.
 */
#include "CallbackScope.h"
#include "platform/BrowserRedirectWait.h"
#include "platform/ExternalBrowser.h"
#include "platform/LoopbackRedirectListener.h"
#include "platform/OAuthPkce.h"
#include "platform/SignInNonce.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QtTest>

using namespace brevanto;

namespace {

struct Answer {
    // Stays 0 when no HTTP response came, because the missing attribute converts to 0. A failed
    // connection therefore cannot pass for a 200 or a 400.
    int status = 0;
    QByteArray body;
};

// Plays the browser: one request to the listener on 127.0.0.1, whatever host the address names.
Answer send(const QByteArray &method, quint16 port, const QString &pathAndQuery)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(pathAndQuery)));
    // waitFor() runs an event loop until the task ends, which lets the listener on this same
    // thread accept and answer. A plain blocking wait would stall both sides. It also keeps the
    // locals captured by reference alive for the whole coroutine.
    return QCoro::waitFor([&]() -> QCoro::Task<Answer> {
        QNetworkReply *reply = co_await network.sendCustomRequest(request, method);
        // A 400 finishes the reply like a 200 does, so its body can be read here too. Both values
        // are copied out before the reply is scheduled for deletion.
        Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                      reply->readAll()};
        reply->deleteLater();
        co_return answer;
    }());
}

} // namespace

// QtTest runs the private slots as tests and calls a slot ending in _data first, to fill the rows
// for its namesake.
class BrowserSignIn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this after every test function and data row, even when a check failed, so a
    // fixed random source cannot leak into later tests.
    void cleanup()
    {
        SignInNonce::setRandomSource({});
        ExternalBrowser::setOpener({});
    }

    void nonceAlphabet()
    {
        const QString alphabet = SignInNonce::alphabet();
        QCOMPARE(alphabet.size(), 64);
        QCOMPARE(QSet<QChar>(alphabet.begin(), alphabet.end()).size(), 64);
        QVERIFY(!alphabet.contains(QLatin1Char('W')));
        // 10 digits, 25 capitals without W, 26 small letters and 3 signs make 64. As 64 divides
        // 256 evenly, each character answers to exactly four byte values and none is favoured.
        QCOMPARE(alphabet, QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVXYZ"
                                          "abcdefghijklmnopqrstuvwxyz-._"));

        for (int round = 0; round < 20; ++round) {
            const QString nonce = SignInNonce::randomNonceString(32);
            QCOMPARE(nonce.size(), 32);
            for (QChar c : nonce)
                QVERIFY2(alphabet.contains(c), qPrintable(nonce));
        }
    }

    void nonceMapsEachByteModulo64_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("character");
        QTest::newRow("0") << 0 << "0";
        QTest::newRow("10 is A") << 10 << "A";
        // The digits take 0 to 9 and A to V take 10 to 31, so 32 falls on X.
        QTest::newRow("32 is the letter after V, skipping W") << 32 << "X";
        QTest::newRow("34 is Z") << 34 << "Z";
        QTest::newRow("35 is a") << 35 << "a";
        QTest::newRow("63 is _") << 63 << "_";
        QTest::newRow("64 wraps to 0") << 64 << "0";
        // 255 % 64 is 63. This row also catches a byte read as signed, which would be -1 and give
        // no valid index.
        QTest::newRow("255 is _") << 255 << "_";
    }
    void nonceMapsEachByteModulo64()
    {
        QFETCH(int, byte);
        QFETCH(QString, character);
        SignInNonce::setRandomSource([byte](qsizetype count) -> std::optional<QByteArray> {
            // Every byte is the same however many are asked for, so the nonce must be one
            // character repeated.
            return QByteArray(count, char(byte));
        });
        QCOMPARE(SignInNonce::randomNonceString(3), character.repeated(3));
    }

    void nonceFallsBackToTwoUuidsWhenRandomFails()
    {
        SignInNonce::setRandomSource([](qsizetype) { return std::optional<QByteArray>(); });
        const QString nonce = SignInNonce::randomNonceString(32);
        // A UUID without braces has 32 hex digits and 4 hyphens, 36 characters, and two make 72.
        // The requested length of 32 does not apply on this path.
        QCOMPARE(nonce.size(), 72);
        static const QRegularExpression twoUuids(QStringLiteral(
            "^([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}){2}$"));
        QVERIFY2(twoUuids.match(nonce).hasMatch(), qPrintable(nonce));
        // The hash of the longer nonce is as good as any other.
        QCOMPARE(SignInNonce::sha256(nonce).size(), 64);
    }

    void sha256Vectors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("abc") << "abc"
                             << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        QTest::newRow("empty") << ""
                               << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        // UTF-8 bytes, not Latin-1 or UTF-16.
        QTest::newRow("non-ASCII") << QString::fromUtf8("é")
                                   << "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c";
    }
    void sha256Vectors()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        // The exact comparison also fixes the form of the digest: lowercase hex.
        QCOMPARE(SignInNonce::sha256(text), digest);
    }

    void pkce()
    {
        // Challenge of a known verifier: base64url of its SHA-256, no padding.
        QCOMPARE(OAuthPkce::challengeFor(QStringLiteral("dBjftJeZ4CVP-mJ92K9QzM4mVOnfAxHBp1T7eAVADHBs")),
                 QStringLiteral("rU29mEId2kYYSzhSvHe-wP0FAA8S3ZczjCnlh4mnPg8"));

        static const QRegularExpression unreserved(QStringLiteral("^[A-Za-z0-9._~-]{43,128}$"));
        const OAuthPkce first = OAuthPkce::make();
        const OAuthPkce second = OAuthPkce::make();
        QVERIFY2(unreserved.match(first.codeVerifier).hasMatch(), qPrintable(first.codeVerifier));
        // The challenge is computed again from the verifier, so a pair whose halves do not belong
        // together fails.
        QCOMPARE(first.codeChallenge, OAuthPkce::challengeFor(first.codeVerifier));
        QVERIFY(first.codeVerifier != second.codeVerifier);
        QVERIFY(makeOAuthState() != makeOAuthState());
        // 43 characters is what 32 random bytes take in unpadded base64url: 256 bits at 6 bits
        // each, rounded up.
        QVERIFY(makeOAuthState().size() >= 43);
    }

    void browserOpensOnlyWebAndMail_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://accounts.example.com/auth?x=1" << true;
        QTest::newRow("http") << "http://localhost:8080/" << true;
        QTest::newRow("mailto") << "mailto:help@example.com" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("custom scheme") << "brevanto://startThread" << false;
        // QUrl parses this as a relative path with an empty scheme, so it is refused like the
        // others.
        QTest::newRow("no scheme") << "accounts.example.com" << false;
    }
    void browserOpensOnlyWebAndMail()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        QList<QUrl> seen;
        // Declared after the list it captures by reference, so it is destroyed first.
        const test::CallbackScope opener(ExternalBrowser::setOpener, [&](const QUrl &u) {
            seen.append(u);
            // Always reports success, so a false from open() can only come from the scheme check.
            return true;
        });
        QCOMPARE(ExternalBrowser::open(QUrl(url)), opened);
        QCOMPARE(seen.size(), opened ? 1 : 0);
    }

    void listenerBindsLoopbackOnly()
    {
        LoopbackRedirectListener listener;
        QVERIFY(listener.start());
        QVERIFY(listener.port() != 0);
        QCOMPARE(listener.redirectUri(),
                 QUrl(QStringLiteral("http://localhost:%1/signin/callback").arg(listener.port())));
        // Without this check the loop below would pass on an empty list.
        QVERIFY(!listener.servers().isEmpty());
        for (QTcpServer *server : listener.servers())
            QVERIFY2(server->serverAddress().isLoopback(), qPrintable(server->serverAddress().toString()));
    }

    void listenerRefusesAnythingButTheExpectedCallback_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("pathAndQuery");
        QTest::newRow("wrong state") << QByteArray("GET") << "/signin/callback?state=guess&code=c";
        QTest::newRow("no state") << QByteArray("GET") << "/signin/callback?code=c";
        // Both values are right, yet a repeated state is refused.
        QTest::newRow("state twice") << QByteArray("GET") << "/signin/callback?state=S1&state=S1";
        QTest::newRow("other path") << QByteArray("GET") << "/favicon.ico?state=S1";
        // Path and state are right here, so the method alone causes the refusal.
        QTest::newRow("POST") << QByteArray("POST") << "/signin/callback?state=S1";
    }
    void listenerRefusesAnythingButTheExpectedCallback()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, pathAndQuery);
        LoopbackRedirectListener listener;
        QVERIFY(listener.start());
        listener.setExpectedState(QStringLiteral("S1"));
        QSignalSpy received(&listener, &LoopbackRedirectListener::callbackReceived);

        const Answer refused = send(method, listener.port(), pathAndQuery);
        QCOMPARE(refused.status, 400);
        QVERIFY(refused.body.contains("not valid"));
        QCOMPARE(received.count(), 0);
        // A refused request must not use up the listener, or a stray request could end the
        // sign-in.
        QVERIFY(listener.isListening());

        // The real callback still gets through afterwards.
        QCOMPARE(send("GET", listener.port(), QStringLiteral("/signin/callback?state=S1&code=c")).status, 200);
        QCOMPARE(received.count(), 1);
    }

    void listenerTakesOneCallbackThenCloses()
    {
        LoopbackRedirectListener listener;
        QVERIFY(listener.start());
        QSignalSpy received(&listener, &LoopbackRedirectListener::callbackReceived);

        // Before the expected state is known nothing is accepted.
        QCOMPARE(send("GET", listener.port(), QStringLiteral("/signin/callback?state=")).status, 400);

        // Holds characters that are escaped in a query, so the match must be made on the decoded
        // value: %2B has to become a plus, not a space.
        listener.setExpectedState(QStringLiteral("a+b/c="));
        const Answer answer = send("GET", listener.port(),
                                   QStringLiteral("/signin/callback?state=a%2Bb%2Fc%3D&code=4%2F0Ab&scope=email"));
        QCOMPARE(answer.status, 200);
        QVERIFY(answer.body.contains("return to Brevanto"));
        QCOMPARE(received.count(), 1);
        const QUrl callback = received.first().first().toUrl();
        QCOMPARE(callback.host(), QStringLiteral("localhost"));
        QCOMPARE(callback.port(), int(listener.port()));
        QCOMPARE(QUrlQuery(callback).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded),
                 QStringLiteral("4/0Ab"));
        QVERIFY(!listener.isListening());

        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, listener.port());
        // False comes at once when the connection is refused, or after two seconds without an
        // answer.
        QVERIFY(!late.waitForConnected(2000));
        QCOMPARE(received.count(), 1);
    }

    void redirectWaitSettlesOnce()
    {
        // Settled before anyone waits: the first result is kept, and neither the cancel nor the
        // second address replaces it.
        BrowserRedirectWait delivered;
        delivered.deliver(QUrl(QStringLiteral("http://localhost/a")));
        delivered.cancel();
        delivered.deliver(QUrl(QStringLiteral("http://localhost/b")));
        QCOMPARE(QCoro::waitFor(delivered.wait()), std::optional<QUrl>(QUrl(QStringLiteral("http://localhost/a"))));

        BrowserRedirectWait cancelled;
        // The timer fires only once waitFor() runs the event loop, so the cancel reaches a wait
        // already in progress.
        QTimer::singleShot(0, &cancelled, [&] { cancelled.cancel(); });
        QCOMPARE(QCoro::waitFor(cancelled.wait()), std::optional<QUrl>());
        cancelled.deliver(QUrl(QStringLiteral("http://localhost/late")));
        // A second wait gives the same empty result, so the late address was dropped.
        QCOMPARE(QCoro::waitFor(cancelled.wait()), std::optional<QUrl>());
    }
};

// Runs with a QCoreApplication, which gives the event loop that sockets and timers need without a
// display.
QTEST_GUILESS_MAIN(BrowserSignIn)
#include "tst_browser_signin.moc"
