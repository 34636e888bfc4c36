#include "platform/ExternalBrowser.h"
#include "platform/GoogleSignIn.h"
#include "platform/OAuthPkce.h"
#include "platform/SignInFlowError.h"

#include "LoopbackServer.h"
#include "RunTask.h"

#include <QJsonObject>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

using namespace brevanto;
using namespace brevanto::test;

namespace {

const QString kClientId = QStringLiteral("1234-abcd.apps.googleusercontent.com");
// The scheme is kClientId with its dot-separated parts in reverse order. The tests hand over only
// kClientId and compare redirect_uri with this text, so the two constants must change together.
const QString kRedirect = QStringLiteral("com.googleusercontent.apps.1234-abcd:/oauth2redirect");

QUrlQuery formOf(const QByteArray &body)
{
    // Form bodies encode every reserved character; QUrlQuery reads them back.
    return QUrlQuery(QString::fromLatin1(body));
}

QString valueOf(const QUrlQuery &query, const char *key)
{
    // FullyDecoded turns "4%2F0AbCd" into "4/0AbCd", so expected values can be written plainly.
    // QUrlQuery does not read "+" as a space, so a scope joined with "+" would not match.
    return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

} // namespace

// The test plays the browser: the opener records Google's page and, on the next turn of the
// event loop, opens the answer address in the app the way the desktop hand-over would.
class GoogleSignInFlow : public QObject {
    Q_OBJECT

    LoopbackServer *m_google = nullptr;
    GoogleSignIn *m_signIn = nullptr;
    QList<QUrl> m_opened;
    // What the browser sends back, built from the page it was given.
    std::function<QString(const QUrlQuery &page)> m_answer;
    // Results of handleUrl() in call order; a test that offers several addresses compares the
    // whole list.
    QList<bool> m_handled;

private Q_SLOTS:
    // Qt Test calls this before every test function and again for every data row, so no state or
    // queued answer carries over.
    void init()
    {
        m_google = new LoopbackServer(this);
        m_signIn = new GoogleSignIn(this);
        m_signIn->setClientId(kClientId);
        // Both addresses point at the local server, but the opener only records the first one and
        // never fetches it. A request count of 1 therefore means the token endpoint alone was
        // reached.
        m_signIn->setEndpoints({QUrl(m_google->baseUrl() + QStringLiteral("/o/oauth2/v2/auth")),
                                QUrl(m_google->baseUrl() + QStringLiteral("/token"))});
        m_opened.clear();
        m_handled.clear();
        m_answer = [](const QUrlQuery &page) {
            // A single arg() fills only the lowest marker, %1, and leaves the %2 of "%2F" as text.
            // A second arg() call would overwrite it and spoil the code.
            return kRedirect + QStringLiteral("?state=%1&code=4%2F0AbCd&scope=email")
                                   .arg(QString::fromLatin1(QUrl::toPercentEncoding(valueOf(page, "state"))));
        };
        ExternalBrowser::setOpener([this](const QUrl &url) {
            m_opened.append(url);
            // The zero timer lets signIn() return and the test begin waiting before the answer
            // arrives. m_answer is read when the timer fires, not when the page opens.
            QTimer::singleShot(0, this, [this, url] {
                // An empty m_answer plays a browser that never comes back.
                if (m_answer)
                    m_handled.append(m_signIn->handleUrl(QUrl(m_answer(QUrlQuery(url)))));
            });
            return true;
        });
    }
    void cleanup()
    {
        // The opener's lambda holds this object and uses m_signIn, so it goes before what it
        // points to. The explicit deletes matter because the parent, the test object, lives on
        // through all the tests.
        ExternalBrowser::setOpener({});
        delete m_signIn;
        delete m_google;
    }

    void signInSendsPkceAndExchangesTheCode()
    {
        m_google->enqueue("POST", "/token",
                          ScriptedAnswer::json(200, QJsonObject{{"access_token", "ya29.access"},
                                                                {"id_token", "eyJ.id.token"},
                                                                {"expires_in", 3599},
                                                                {"token_type", "Bearer"}}));

        const GoogleSignInResult result = await(m_signIn->signIn());
        QCOMPARE(result.idToken, std::optional<QString>(QStringLiteral("eyJ.id.token")));
        QCOMPARE(result.accessToken, QStringLiteral("ya29.access"));
        QCOMPARE(m_handled, QList<bool>{true});
        QVERIFY(!m_signIn->isSigningIn());

        QCOMPARE(m_opened.size(), 1);
        const QUrl page = m_opened.first();
        QCOMPARE(page.path(), QStringLiteral("/o/oauth2/v2/auth"));
        const QUrlQuery pageQuery(page);
        QCOMPARE(valueOf(pageQuery, "client_id"), kClientId);
        QCOMPARE(valueOf(pageQuery, "redirect_uri"), kRedirect);
        QCOMPARE(valueOf(pageQuery, "response_type"), QStringLiteral("code"));
        QCOMPARE(valueOf(pageQuery, "scope"), QStringLiteral("openid email profile"));
        QCOMPARE(valueOf(pageQuery, "code_challenge_method"), QStringLiteral("S256"));
        QVERIFY(valueOf(pageQuery, "state").size() >= 43);

        QCOMPARE(m_google->requestCount(), 1);
        const RecordedRequest &token = m_google->requests().first();
        QCOMPARE(token.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        const QUrlQuery form = formOf(token.body);
        QCOMPARE(valueOf(form, "grant_type"), QStringLiteral("authorization_code"));
        // The code arrives percent-encoded and is encoded again for the form. Had it been
        // forwarded undecoded, this would read "4%2F0AbCd".
        QCOMPARE(valueOf(form, "code"), QStringLiteral("4/0AbCd"));
        QCOMPARE(valueOf(form, "client_id"), kClientId);
        QCOMPARE(valueOf(form, "redirect_uri"), kRedirect);
        // The verifier that only this process knew matches the challenge the browser carried.
        const QString verifier = valueOf(form, "code_verifier");
        // 43 characters is the shortest verifier PKCE permits.
        QVERIFY(verifier.size() >= 43);
        QCOMPARE(OAuthPkce::challengeFor(verifier), valueOf(pageQuery, "code_challenge"));
        QVERIFY(!token.body.contains(valueOf(pageQuery, "code_challenge").toLatin1()));
    }

    void foreignUrlsAreLeftAlone_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("wrong state") << kRedirect + "?state=forged&code=evil";
        QTest::newRow("no state") << kRedirect + "?code=evil";
        // Where a row has %1, the test puts in the real state, so only the scheme or path can be
        // the reason for refusal.
        QTest::newRow("another app's scheme") << "com.googleusercontent.apps.9999-other:/oauth2redirect?state=%1&code=evil";
        QTest::newRow("another path") << "com.googleusercontent.apps.1234-abcd:/elsewhere?state=%1&code=evil";
        QTest::newRow("deep link") << "brevanto://startThread?state=%1";
    }
    void foreignUrlsAreLeftAlone()
    {
        QFETCH(QString, url);
        // The browser first opens the foreign address, then the real answer.
        m_answer = [this, url](const QUrlQuery &page) {
            const QString state = valueOf(page, "state");
            // This append runs while the timer's own append is still working out its argument, so
            // the foreign result comes first: {false, true}. Rows without %1 skip arg(), which
            // would warn about a missing marker.
            m_handled.append(m_signIn->handleUrl(QUrl(url.contains("%1") ? url.arg(state) : url)));
            return kRedirect + "?code=good&state=" + state;
        };
        m_google->enqueue("POST", "/token",
                          ScriptedAnswer::json(200, QJsonObject{{"access_token", "a"}, {"id_token", "i"}}));

        await(m_signIn->signIn());
        QCOMPARE(m_handled, (QList<bool>{false, true}));
        QCOMPARE(valueOf(formOf(m_google->requests().first().body), "code"), QStringLiteral("good"));
    }

    void noPendingSignInHandlesNothing()
    {
        QVERIFY(!m_signIn->handleUrl(QUrl(kRedirect + "?state=x&code=y")));
    }

    void cancelledCases_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel in the waiting window") << "cancel";
        QTest::newRow("declined on Google's page") << "access_denied";
        QTest::newRow("sign-out while waiting") << "signOut";
    }
    void cancelledCases()
    {
        QFETCH(QString, how);
        m_answer = [this, how](const QUrlQuery &page) -> QString {
            if (how == "cancel")
                m_signIn->cancel();
            else if (how == "signOut")
                m_signIn->signOut();
            else
                return kRedirect + "?error=access_denied&state=" + valueOf(page, "state");
            // For the two local cancellations the browser brings back an empty address; its
            // handleUrl() result is not checked.
            return {};
        };
        expectThrow<SignInCancelled>(m_signIn->signIn());
        QVERIFY(!m_signIn->isSigningIn());
        QCOMPARE(m_google->requestCount(), 0);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("answer");  // what the browser brings back after "state=..."
        QTest::addColumn<int>("tokenStatus"); // 0: the token endpoint is not reached
        QTest::addColumn<QByteArray>("tokenBody");
        QTest::addColumn<QString>("description");
        // The provider's description is preferred; the next row shows the bare error code used
        // when there is none.
        QTest::newRow("provider error with description")
            << "&error=invalid_request&error_description=Missing%20scope" << 0 << QByteArray() << "Missing scope";
        QTest::newRow("provider error without description")
            << "&error=server_error" << 0 << QByteArray() << "server_error";
        QTest::newRow("answer without code") << "" << 0 << QByteArray() << "Google did not confirm the sign-in. Please try again.";
        QTest::newRow("token endpoint refuses")
            << "&code=c" << 400 << QByteArray(R"({"error":"invalid_grant","error_description":"Bad Request"})")
            << "Bad Request";
        QTest::newRow("token endpoint fails without JSON")
            << "&code=c" << 502 << QByteArray("<html>bad gateway</html>") << "Google refused the sign-in (status 502).";
        QTest::newRow("token answer without access token")
            << "&code=c" << 200 << QByteArray(R"({"id_token":"i"})") << "access_token: required value is missing";
    }
    void failures()
    {
        QFETCH(QString, answer);
        QFETCH(int, tokenStatus);
        QFETCH(QByteArray, tokenBody);
        QFETCH(QString, description);
        m_answer = [answer](const QUrlQuery &page) { return kRedirect + "?state=" + valueOf(page, "state") + answer; };
        // With status 0 nothing is queued, and the request count below must stay 0.
        if (tokenStatus)
            m_google->enqueue("POST", "/token", ScriptedAnswer::text(tokenStatus, tokenBody));

        const SignInFlowError error = expectThrow<SignInFlowError>(m_signIn->signIn());
        // Only the beginning is compared, so a row may leave out the rest of a longer message.
        QVERIFY2(error.description().startsWith(description), qPrintable(error.description()));
        QCOMPARE(m_google->requestCount(), tokenStatus ? 1 : 0);
    }

    void answerWithoutIdTokenIsPassedOn()
    {
        // Unlike access_token, whose absence is an error in failures(), a missing id_token leaves
        // the optional empty.
        m_google->enqueue("POST", "/token", ScriptedAnswer::json(200, QJsonObject{{"access_token", "a"}}));
        const GoogleSignInResult result = await(m_signIn->signIn());
        QCOMPARE(result.idToken, std::nullopt);
        QCOMPARE(result.accessToken, QStringLiteral("a"));
    }

    void browserThatCannotOpenFailsAtOnce()
    {
        // Replaces the opener from init(), so no page is recorded and no answer is scheduled.
        ExternalBrowser::setOpener([](const QUrl &) { return false; });
        const SignInFlowError error = expectThrow<SignInFlowError>(m_signIn->signIn());
        QCOMPARE(error.description(), QStringLiteral("Brevanto could not open the sign-in page in your browser."));
        QVERIFY(!m_signIn->isSigningIn());
    }

    void secondSignInReplacesTheFirst()
    {
        m_answer = nullptr;
        auto first = m_signIn->signIn();
        m_answer = [](const QUrlQuery &page) { return kRedirect + "?code=c&state=" + valueOf(page, "state"); };
        m_google->enqueue("POST", "/token", ScriptedAnswer::json(200, QJsonObject{{"access_token", "a"}}));
        await(m_signIn->signIn());
        // The first task is awaited last: it must already have been ended by the second signIn(),
        // as nothing else here cancels it.
        expectThrow<SignInCancelled>(std::move(first));
        QCOMPARE(m_opened.size(), 2);
    }
};

// No GUI is needed, but the timers and the local server need the event loop of the core
// application this macro creates.
QTEST_GUILESS_MAIN(GoogleSignInFlow)
#include "tst_google_signin.moc"
