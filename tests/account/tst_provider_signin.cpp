// Google, Microsoft and Apple sign-in of the account store, end to end: the test plays the
// browser, a loopback peer plays Google's token endpoint and the identity service's
// createAuthUri (which the emulator does not offer for providers), and every other identity call
// goes on to the real emulator, which accepts unsigned provider ID tokens.

#include "IdentityEmulator.h"
#include "LoopbackServer.h"
#include "ManualClock.h"
#include "RunTask.h"

#include "account/AuthManager.h"
#include "account/BrowserSignInWindow.h"
#include "platform/DomainError.h"
#include "platform/ExternalBrowser.h"
#include "platform/GoogleSignIn.h"
#include "platform/IdentityService.h"
#include "platform/Keychain.h"
#include "platform/ServiceMessage.h"
#include "platform/SignInNonce.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

using namespace brevanto;
using test::LoopbackServer;
using test::RecordedRequest;
using test::ScriptedAnswer;

namespace {

// A method name is appended straight after the colon, as in "accounts:" + "lookup". The production
// host name is the first part of the path, the form in which the emulator takes these calls.
const QByteArray kIdentityPath = "/identitytoolkit.googleapis.com/v1/accounts:";
// serveCreateAuthUri() puts this into the page address and returnToApp() sends it back, so both
// ends of the flow must use the same constant.
const QString kAuthState = QStringLiteral("service-state-7f3a");

// A provider's ID token as the emulator takes it: unsigned ("alg" none).
QString unsignedIdToken(const QJsonObject &claims)
{
    // JWT parts are base64url without padding; this alphabet also lets the token go into a query
    // string unescaped.
    const auto part = [](const QJsonObject &object) {
        return QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    // The result is header.claims. with a closing dot: the third part, the signature, is there but
    // empty.
    return QString::fromLatin1(part({{"alg", "none"}, {"typ", "JWT"}}) + '.' + part(claims) + '.');
}

// Without a name the claim is left out altogether rather than sent empty, which is how the Apple
// tests get an account that has no display name.
QJsonObject claims(const QString &sub, const QString &email, const QString &name = {})
{
    QJsonObject out{{"sub", sub}, {"email", email}, {"email_verified", true}};
    if (!name.isEmpty())
        out.insert("name", name);
    return out;
}

// A body that is not a JSON object gives an empty object, so a later comparison fails on a missing
// value instead of the test crashing.
QJsonObject jsonOf(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

// Plays the browser arriving at an address on this machine (the listener binds 127.0.0.1).
int visit(const QUrl &address)
{
    // The return address names "localhost", which may resolve to the IPv6 loopback first; the
    // numeric host reaches the listener for certain. Port, path and query stay as they were.
    QUrl local = address;
    local.setHost(QStringLiteral("127.0.0.1"));
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(local));
    // The reply needs this thread's events to make progress, so a nested loop runs until it has
    // finished.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Without an HTTP answer the attribute is invalid and the result is 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status;
}

// Hidden windows are passed over, so nullptr means that no sign-in window is on show; cleanup()
// relies on this to detect one left open.
BrowserSignInWindow *signInWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<BrowserSignInWindow *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// The failing QVERIFY leaves just this helper, but the failure is still recorded against the
// running test. It also keeps the null window from being used below.
void pressCancel()
{
    BrowserSignInWindow *window = signInWindow();
    QVERIFY(window);
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
}

} // namespace

// A test sets m_browser and the scripted answers, then starts a sign-in on its own AuthManager.
// The opener installed by init() records the page and runs m_browser on a later turn of the event
// loop, which sends the provider's answer back to the app. The recorded identity requests then
// show what was sent on.
class ProviderSignIn : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    test::ManualClock m_clock;
    // The emulator's real host and port. During a test the environment variable names m_identity
    // instead, so forward() must use this copy or it would send requests back to the peer they
    // came from.
    QString m_emulatorHost;
    // Shared by all tests; one that needs different options changes a copy.
    IdentityOptions m_options;
    // The three peers are made in init() and deleted in cleanup(), so recorded requests and
    // handlers do not carry over between tests.
    LoopbackServer *m_identity = nullptr; // in front of the emulator
    LoopbackServer *m_google = nullptr;   // Google's token endpoint
    LoopbackServer *m_web = nullptr;      // the service's web app and agent API: answers nothing
    // What the browser does with the page it is given, run on the next turn of the event loop.
    std::function<void(const QUrl &page)> m_browser;
    // Pages in the order they were opened; an empty list proves that a sign-in failed before
    // reaching the browser.
    QList<QUrl> m_opened;
    // Filled at the moment a page is opened and only if the window is already visible, so
    // comparing the titles also checks that the window comes up before the browser.
    QStringList m_windowTitles;
    // Edits the emulator's signInWithIdp answer on its way back (a provider's name parts).
    std::function<void(QJsonObject &)> m_editIdpAnswer;

    // Passes the request on to the emulator and its answer back.
    ScriptedAnswer forward(const RecordedRequest &request, const std::function<void(QJsonObject &)> &edit = {})
    {
        QNetworkAccessManager network;
        // The target already starts with a slash and is appended unchanged, so a query string
        // travels along with the path.
        QNetworkRequest onward(QUrl(QStringLiteral("http://") + m_emulatorHost + QString::fromLatin1(request.target)));
        onward.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = network.post(onward, request.body);
        // Runs inside the peer's request handler; the nested loop lets the emulator's reply arrive
        // before the handler returns its answer.
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QByteArray body = reply->readAll();
        delete reply;
        // An empty function counts as false, so most calls return the body byte for byte. Refusals
        // are left alone too, because an edit is meant for a successful answer.
        if (edit && status == 200) {
            QJsonObject object = jsonOf(body);
            edit(object);
            body = QJsonDocument(object).toJson(QJsonDocument::Compact);
        }
        return ScriptedAnswer(status).header("Content-Type", "application/json").body(body);
    }

    // Counts what reached the peer, whether it was answered by a script or forwarded, so an empty
    // result proves the call was not made.
    QList<RecordedRequest> identityRequests(const QByteArray &method) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &request : m_identity->requests()) {
            if (request.path() == kIdentityPath + method)
                out.append(request);
        }
        return out;
    }

    // The address the identity service would make, carrying its state and our return address.
    void serveCreateAuthUri(const QString &providerHost)
    {
        // Replaces the missing provider support with one fixed exchange: the continueUri from the
        // request comes back as redirect_uri, where returnToApp() finds it, and "session-42" is
        // what the app must repeat in signInWithIdp. The host is free to choose, since no page is
        // loaded from it.
        m_identity->handle("POST", kIdentityPath + "createAuthUri", [providerHost](const RecordedRequest &request) {
            const QJsonObject body = jsonOf(request.body);
            QUrl authUri(QStringLiteral("https://%1/authorize").arg(providerHost));
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("state"), kAuthState);
            query.addQueryItem(QStringLiteral("redirect_uri"), body.value("continueUri").toString());
            authUri.setQuery(query);
            return ScriptedAnswer::json(200, QJsonObject{{"authUri", authUri.toString()},
                                                         {"providerId", body.value("providerId")},
                                                         {"sessionId", "session-42"}});
        });
    }

    // The browser coming back to the loopback listener the way the hosted handler sends it.
    static std::function<void(const QUrl &)> returnToApp(const QString &extraQuery)
    {
        // Returns a function rather than acting at once, because the return address is not known
        // until the app has opened its page.
        return [extraQuery](const QUrl &page) {
            // The address sits percent-encoded inside another address's query; it must be fully
            // decoded to parse as a URL with its own host and port.
            QUrl back(QUrlQuery(page).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
            // For extraQuery "error=access_denied" the query becomes
            // "state=service-state-7f3a&error=access_denied". The extra part is inserted as it is,
            // so callers must pass text that is already valid in a query.
            back.setQuery(QStringLiteral("state=%1&%2").arg(kAuthState, extraQuery));
            visit(back);
        };
    }

    static QString idpAnswer(const QString &providerId, const QJsonObject &claims)
    {
        // The token needs no escaping here: it consists of base64url characters and dots.
        return QStringLiteral("id_token=%1&providerId=%2").arg(unsignedIdToken(claims), providerId);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sets the data root to a temporary directory, which is removed together with this object.
        qputenv("BREVANTO_DATA_ROOT", m_data.path().toUtf8());
        // Must be read here, before the first init() points the variable at the peer.
        m_emulatorHost = qEnvironmentVariable("FIREBASE_AUTH_EMULATOR_HOST");
        m_options = test::IdentityEmulator::options();
        // The redirect addresses in the Google tests use this ID with its parts reversed as their
        // scheme, com.googleusercontent.apps.1234-abcd, so the two must be changed together.
        m_options.clientId = QStringLiteral("1234-abcd.apps.googleusercontent.com");
    }

    void init()
    {
        // Done while the variable still names the emulator itself; further down it is switched to
        // m_identity, which has no handler for this.
        test::IdentityEmulator::wipeAccounts();
        // Removes a session stored by an earlier test, so that no user is restored when the
        // service is configured below.
        test::await(Keychain::remove(QStringLiteral("Falkreth.brevanto.identity"), QStringLiteral("session.") + m_options.projectId));

        m_identity = new LoopbackServer(this);
        m_google = new LoopbackServer(this);
        m_web = new LoopbackServer(this);
        // createAuthUri is left out on purpose: the tests that need it script it themselves.
        for (const QByteArray method : {"signInWithIdp", "lookup", "update"}) {
            // The method is captured by value because the loop variable is gone when a request
            // arrives. The edit function is read from the member at that time, so a test can set
            // it after init().
            m_identity->handle("POST", kIdentityPath + method, [this, method](const RecordedRequest &request) {
                return forward(request, method == "signInWithIdp" ? m_editIdpAnswer : nullptr);
            });
        }
        m_identity->handle("POST", "/securetoken.googleapis.com/v1/token",
                           [this](const RecordedRequest &request) { return forward(request); });
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", m_identity->baseUrl().mid(7).toUtf8());
        qputenv("BREVANTO_WEB_URL", m_web->baseUrl().toUtf8());
        qputenv("BREVANTO_API_URL", m_web->baseUrl().toUtf8());

        // The service is one shared object, so what the previous test left in it has to go before
        // it is configured again.
        IdentityService::shared().resetForTesting();
        test::await(IdentityService::shared().configure(m_options));
        // The first address is just handed to the opener and not fetched; the second is where the
        // code is exchanged, and it leads to m_google.
        GoogleSignIn::shared().setEndpoints({QUrl(QStringLiteral("https://accounts.example.com/auth")),
                                             QUrl(m_google->baseUrl() + QStringLiteral("/token"))});

        m_opened.clear();
        m_windowTitles.clear();
        m_editIdpAnswer = nullptr;
        m_browser = nullptr;
        // From here on no real browser starts. The function captures this, which is why cleanup()
        // takes it out again.
        ExternalBrowser::setOpener([this](const QUrl &url) {
            m_opened.append(url);
            if (BrowserSignInWindow *window = signInWindow())
                m_windowTitles.append(window->windowTitle());
            // A real browser answers after the call that opened it has returned. Answering from
            // inside the opener would deliver the redirect before the sign-in has got as far as
            // waiting for it.
            QTimer::singleShot(0, this, [this, url] {
                if (m_browser)
                    m_browser(url);
            });
            return true;
        });
    }

    void cleanup()
    {
        ExternalBrowser::setOpener({});
        // The next init() wipes the accounts through this variable, so it must name the emulator
        // again.
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", m_emulatorHost.toUtf8());
        delete m_identity;
        delete m_google;
        delete m_web;
        // Holds for each test, failed sign-ins included: the window must be closed by the time the
        // sign-in has ended.
        QVERIFY(!signInWindow());
    }

    void googleSignsInWithTheExchangedTokens()
    {
        // The ID token carries the identity and the access token goes along with it; both have to
        // show up in the signInWithIdp request checked below.
        m_google->enqueue("POST", "/token", ScriptedAnswer::json(200, QJsonObject{
            {"access_token", "ya29.access"},
            {"id_token", unsignedIdToken(claims("g-1", "grace@example.com", "Grace Hopper"))}}));
        m_browser = [](const QUrl &page) {
            const QString state = QUrlQuery(page).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
            // The state is taken from the opened page, as the real provider would repeat it. The
            // code contains an encoded slash, 4%2F0Ab, as these codes can.
            QVERIFY(GoogleSignIn::shared().handleUrl(QUrl(
                QStringLiteral("com.googleusercontent.apps.1234-abcd:/oauth2redirect?code=4%2F0Ab&state=") + state)));
        };
        AuthManager auth;
        test::await(auth.signInWithGoogle());

        QVERIFY(auth.isAuthenticated());
        QCOMPARE(auth.currentUser()->email, QStringLiteral("grace@example.com"));
        QCOMPARE(auth.currentUser()->displayName, QStringLiteral("Grace Hopper"));
        QCOMPARE(m_windowTitles, QStringList{QStringLiteral("Sign in with Google")});
        QCOMPARE(QUrlQuery(m_opened.first()).queryItemValue(QStringLiteral("client_id")), m_options.clientId);

        const QList<RecordedRequest> idp = identityRequests("signInWithIdp");
        QCOMPARE(idp.size(), 1);
        const QJsonObject body = jsonOf(idp.first().body);
        // postBody is a query string held in a JSON field, so it has to be parsed a second time.
        const QUrlQuery postBody(body.value("postBody").toString());
        QCOMPARE(postBody.queryItemValue(QStringLiteral("providerId")), QStringLiteral("google.com"));
        QCOMPARE(postBody.queryItemValue(QStringLiteral("access_token")), QStringLiteral("ya29.access"));
        QVERIFY(!postBody.queryItemValue(QStringLiteral("id_token")).isEmpty());
        QCOMPARE(body.value("returnSecureToken").toBool(), true);
    }

    void googleAnswerWithoutIdTokenFails()
    {
        // The exchange itself succeeds with status 200; what is missing is the token that says who
        // signed in.
        m_google->enqueue("POST", "/token", ScriptedAnswer::json(200, QJsonObject{{"access_token", "ya29.access"}}));
        m_browser = [](const QUrl &page) {
            GoogleSignIn::shared().handleUrl(QUrl(QStringLiteral("com.googleusercontent.apps.1234-abcd:/oauth2redirect?code=c&state=")
                                                  + QUrlQuery(page).queryItemValue(QStringLiteral("state"))));
        };
        AuthManager auth;
        const AuthError error = test::expectThrow<AuthError>(auth.signInWithGoogle());
        QCOMPARE(error.kind(), AuthError::Kind::unknown);
        QCOMPARE(error.description(), QStringLiteral("Google did not confirm the sign-in. Please try again."));
        QVERIFY(!auth.isAuthenticated());
        // The sign-in ends in the app: an access token alone is not passed on to the identity
        // service.
        QVERIFY(identityRequests("signInWithIdp").isEmpty());
    }

    // Google's words on why it refused reach the sign-in screens' error box as every service's
    // do: on one line and cut to what a person reads, from its token answer (read on a worker
    // when long) or from its redirect. Shown whole, a megabyte of them held the window.
    void googleRefusalWordsAreCut_data()
    {
        QTest::addColumn<bool>("inTheRedirect");
        QTest::newRow("the token answer") << false;
        QTest::newRow("the redirect") << true;
    }
    void googleRefusalWordsAreCut()
    {
        QFETCH(bool, inTheRedirect);
        // The phrase is 31 characters long, so 40,000 repeats make 1,240,000. The line break in
        // its middle shows whether the text is joined into one line.
        const QString words = QStringLiteral("the project's quota\nis used up ").repeated(40 * 1000);
        if (!inTheRedirect)
            m_google->enqueue("POST", "/token", ScriptedAnswer::json(400, QJsonObject{{"error", "invalid_grant"},
                                                                                     {"error_description", words}}));
        m_browser = [inTheRedirect, words](const QUrl &page) {
            QUrlQuery answer;
            if (inTheRedirect) {
                answer.addQueryItem(QStringLiteral("error"), QStringLiteral("server_error"));
                // addQueryItem() reads percent signs as encoding, so the words are encoded
                // beforehand. The redirect gets 20,000 characters, a shorter text than the token
                // answer but still long enough to be cut.
                answer.addQueryItem(QStringLiteral("error_description"), QString::fromLatin1(QUrl::toPercentEncoding(words.left(20 * 1000))));
            } else {
                answer.addQueryItem(QStringLiteral("code"), QStringLiteral("c"));
            }
            // Both variants need the matching state, or the answer would not belong to this
            // sign-in.
            answer.addQueryItem(QStringLiteral("state"), QUrlQuery(page).queryItemValue(QStringLiteral("state")));
            GoogleSignIn::shared().handleUrl(
                QUrl(QStringLiteral("com.googleusercontent.apps.1234-abcd:/oauth2redirect?") + answer.query(QUrl::FullyEncoded)));
        };
        AuthManager auth;
        const AuthError error = test::expectThrow<AuthError>(auth.signInWithGoogle());
        const QString shown = error.description();
        // The line break between "quota" and "is" has become a single space.
        QVERIFY2(shown.startsWith(QStringLiteral("the project's quota is used up the project's quota")), qPrintable(shown.left(100)));
        QVERIFY2(shown.endsWith(QStringLiteral("\u2026")), qPrintable(shown.right(100)));
        QVERIFY(!shown.contains(u'\n'));
        // The extra one is the ellipsis, which is added after the cut and takes one QChar.
        QVERIFY(shown.size() <= ServiceMessage::longest + 1);
        QVERIFY(!auth.isAuthenticated());
    }

    void microsoftSignsInThroughTheServiceFlow()
    {
        serveCreateAuthUri(QStringLiteral("login.microsoftonline.com"));
        m_browser = returnToApp(idpAnswer("microsoft.com", claims("m-1", "mia@example.com", "Mia Wong")));
        AuthManager auth;
        test::await(auth.signInWithMicrosoft());

        QVERIFY(auth.isAuthenticated());
        QCOMPARE(auth.currentUser()->email, QStringLiteral("mia@example.com"));
        QCOMPARE(m_windowTitles, QStringList{QStringLiteral("Sign in with Microsoft")});

        // The first request of this flow asks the service for the page to open; the checks cover
        // what the app contributes to it.
        const QJsonObject create = jsonOf(identityRequests("createAuthUri").first().body);
        QCOMPARE(create.value("providerId").toString(), QStringLiteral("microsoft.com"));
        QCOMPARE(create.value("oauthScope").toString(), QStringLiteral("email profile"));
        QCOMPARE(create.value("customParameter").toObject(), (QJsonObject{{"prompt", "select_account"}}));
        const QUrl continueUri(create.value("continueUri").toString());
        // The listener is reached under the name localhost, with a port that is compared further
        // down instead of being fixed here.
        QCOMPARE(continueUri.host(), QStringLiteral("localhost"));
        QCOMPARE(continueUri.path(), QStringLiteral("/signin/callback"));

        const QJsonObject idp = jsonOf(identityRequests("signInWithIdp").first().body);
        QCOMPARE(idp.value("sessionId").toString(), QStringLiteral("session-42"));
        const QUrl requestUri(idp.value("requestUri").toString());
        // The same port in both shows that the address handed to the service is the one the
        // browser came back to.
        QCOMPARE(requestUri.port(), continueUri.port());
        QCOMPARE(QUrlQuery(requestUri).queryItemValue(QStringLiteral("state")), kAuthState);
        // Unlike in the Google flow, the provider's answer travels inside requestUri, so there are
        // no separate credentials to send.
        QVERIFY(!idp.contains("postBody"));
    }

    void appleSignsInWithTheHashedNonce()
    {
        serveCreateAuthUri(QStringLiteral("appleid.apple.com"));
        // No name among the claims and no name parts in the answer, so there is nothing to save:
        // the checks expect no display name and no update call.
        m_browser = returnToApp(idpAnswer("apple.com", claims("a-1", "ann@privaterelay.example.com")));
        AuthManager auth;
        test::await(auth.signInWithApple());

        QVERIFY(auth.isAuthenticated());
        QCOMPARE(auth.currentUser()->email, QStringLiteral("ann@privaterelay.example.com"));
        QCOMPARE(auth.currentUser()->displayName, std::nullopt);
        QVERIFY(identityRequests("update").isEmpty());

        // The plain nonce can still be read after the sign-in, which lets the test compute the
        // hash the service must have received.
        const QString nonce = *auth.currentNonce();
        QCOMPARE(nonce.size(), 32);
        const RecordedRequest create = identityRequests("createAuthUri").first();
        const QJsonObject body = jsonOf(create.body);
        QCOMPARE(body.value("providerId").toString(), QStringLiteral("apple.com"));
        QCOMPARE(body.value("oauthScope").toString(), QStringLiteral("name email"));
        QCOMPARE(body.value("customParameter").toObject(), (QJsonObject{{"nonce", SignInNonce::sha256(nonce)}}));
        // Looks through the body and target of each request the peer recorded, since the plain
        // value must not leave the app, not even in the later signInWithIdp call.
        for (const RecordedRequest &request : m_identity->requests())
            QVERIFY(!request.body.contains(nonce.toUtf8()) && !request.target.contains(nonce.toUtf8()));
        QVERIFY(!m_opened.first().toString().contains(nonce));
    }

    void appleNameBecomesTheDisplayName_data()
    {
        QTest::addColumn<bool>("commitFails");
        QTest::newRow("committed and reloaded") << false;
        // Saving the name is an extra step: when it is refused, the account stays signed in and
        // just has no name.
        QTest::newRow("commit fails, still signed in") << true;
    }
    void appleNameBecomesTheDisplayName()
    {
        QFETCH(bool, commitFails);
        serveCreateAuthUri(QStringLiteral("appleid.apple.com"));
        m_browser = returnToApp(idpAnswer("apple.com", claims("a-2", "ada@example.com")));
        m_editIdpAnswer = [](QJsonObject &answer) {
            answer.insert("firstName", "Ada");
            answer.insert("lastName", "Lovelace");
        };
        if (commitFails) {
            // Takes the place of the forwarding handler that init() set for this method, so the
            // emulator does not see the update.
            m_identity->handle("POST", kIdentityPath + "update", [](const RecordedRequest &) {
                return ScriptedAnswer::json(400, QJsonObject{{"error", QJsonObject{{"message", "INTERNAL_ERROR"}}}});
            });
        }
        AuthManager auth;
        test::await(auth.signInWithApple());

        QVERIFY(auth.isAuthenticated());
        const QList<RecordedRequest> updates = identityRequests("update");
        // One update in both rows: a refused save is not tried again.
        QCOMPARE(updates.size(), 1);
        QCOMPARE(jsonOf(updates.first().body).value("displayName").toString(), QStringLiteral("Ada Lovelace"));
        // Signing in reads the user once; only a committed name is read back again.
        QCOMPARE(identityRequests("lookup").size(), commitFails ? 1 : 2);
        QCOMPARE(auth.currentUser()->displayName,
                 commitFails ? std::nullopt : std::optional<QString>(QStringLiteral("Ada Lovelace")));
    }

    // Signing out while the provider's name is being saved ends that sign-in for good: the user
    // is not published after the sign-out.
    void appleSignOutDuringTheNameSave_data()
    {
        QTest::addColumn<QByteArray>("heldCall");
        QTest::newRow("while the name is saved") << QByteArray("update");
        QTest::newRow("while the user is read back") << QByteArray("lookup");
    }
    void appleSignOutDuringTheNameSave()
    {
        QFETCH(QByteArray, heldCall);
        serveCreateAuthUri(QStringLiteral("appleid.apple.com"));
        m_browser = returnToApp(idpAnswer("apple.com", claims("a-3", "ida@example.com")));
        m_editIdpAnswer = [](QJsonObject &answer) {
            answer.insert("firstName", "Ida");
            answer.insert("lastName", "Noddack");
        };
        // The sign-in reads the user once before the name is saved; the read after it is held.
        int lookups = 0;
        // The request is forwarded before the pause, so the emulator has already done the work and
        // just its answer is held back. The counter is captured by reference to last across calls.
        m_identity->handle("POST", kIdentityPath + heldCall, [this, heldCall, &lookups](const RecordedRequest &request) {
            ScriptedAnswer answer = forward(request);
            // For "update" the first call is held and the counter is not touched. For "lookup" the
            // first call makes it 1 and passes, the second makes it 2 and is held.
            if (heldCall == "update" || ++lookups == 2)
                answer.pauseBeforeHead();
            return answer;
        });
        AuthManager auth;
        // A QCoro task starts running when it is created, so the sign-in is under way while this
        // function goes on. Keeping the task allows its end to be awaited later.
        QCoro::Task<> signIn = auth.signInWithApple();
        QVERIFY(m_identity->waitForPause());

        // Has to complete while the answer is still held; it must not wait for the sign-in it
        // interrupts.
        test::await(auth.signOut());
        QVERIFY(!auth.isAuthenticated());
        m_identity->resume();
        // The task is awaited to its end before the checks, since a user published late would
        // otherwise appear after they had passed. It also must not outlive auth, which it works
        // on.
        try {
            test::await(std::move(signIn));
        } catch (const std::exception &) {
            // Whether the held call fails after the sign-out does not matter; what it leaves does.
        }
        QVERIFY(!auth.isAuthenticated());
        QVERIFY(!auth.currentUser());
        // The shared service is checked as well as the store, because it could keep the user even
        // though the store shows none.
        QVERIFY(!IdentityService::shared().currentUser());
    }

    void appleDisplayNameTable_data()
    {
        QTest::addColumn<std::optional<QString>>("given");
        QTest::addColumn<std::optional<QString>>("family");
        QTest::addColumn<std::optional<QString>>("name");
        // A typed empty optional, because the type streamed into a row must match its column
        // exactly.
        const std::optional<QString> none;
        QTest::newRow("both") << std::optional<QString>("Ada") << std::optional<QString>("Lovelace") << std::optional<QString>("Ada Lovelace");
        QTest::newRow("given only") << std::optional<QString>("Ada") << none << std::optional<QString>("Ada");
        QTest::newRow("family only") << none << std::optional<QString>("Lovelace") << std::optional<QString>("Lovelace");
        // An empty part counts as missing, so the result is "Lovelace" and not " Lovelace" with a
        // leading space.
        QTest::newRow("empty given") << std::optional<QString>("") << std::optional<QString>("Lovelace") << std::optional<QString>("Lovelace");
        // The result is no name at all rather than an empty one.
        QTest::newRow("both empty") << std::optional<QString>("") << std::optional<QString>("") << none;
        QTest::newRow("no parts") << none << none << none;
    }
    void appleDisplayNameTable()
    {
        QFETCH(std::optional<QString>, given);
        QFETCH(std::optional<QString>, family);
        QFETCH(std::optional<QString>, name);
        QCOMPARE(AuthManager::appleDisplayName(given, family), name);
    }

    void cancelledCases_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("failure"); // empty: ends quietly
        // Three providers with two ways to cancel give six rows. Only Apple reports a cancellation
        // as an error; for the other two the call returns normally.
        for (const QString provider : {"google", "microsoft", "apple"}) {
            const QString failure = provider == "apple" ? QStringLiteral("User cancelled") : QString();
            QTest::newRow(qPrintable(provider + ", Cancel in the window")) << provider << "window" << failure;
            QTest::newRow(qPrintable(provider + ", declined in the browser")) << provider << "declined" << failure;
        }
    }
    void cancelledCases()
    {
        QFETCH(QString, provider);
        QFETCH(QString, how);
        QFETCH(QString, failure);
        if (how == "window") {
            // Runs from the opener's timer, when the window is up and the sign-in is waiting.
            m_browser = [](const QUrl &) { pressCancel(); };
        } else if (provider == "google") {
            m_browser = [](const QUrl &page) {
                GoogleSignIn::shared().handleUrl(QUrl(QStringLiteral("com.googleusercontent.apps.1234-abcd:/oauth2redirect?error=access_denied&state=")
                                                      + QUrlQuery(page).queryItemValue(QStringLiteral("state"))));
            };
        } else {
            // Apple has its own error word for a person who declines, so both words must be
            // understood as a cancellation.
            m_browser = returnToApp(QStringLiteral("error=%1").arg(provider == "apple" ? "user_cancelled_authorize" : "access_denied"));
        }
        // The Google rows do not depend on this; the other two providers need it to get a page to
        // open.
        serveCreateAuthUri(QStringLiteral("provider.example.com"));

        AuthManager auth;
        QSignalSpy userChanges(&auth, &AuthManager::currentUserChanged);
        userChanges.clear();
        // Starts the task when called, so it must be called in one branch only. It is a plain
        // function that passes the task on, not a coroutine itself.
        const auto run = [&]() -> QCoro::Task<> {
            if (provider == "google")
                return auth.signInWithGoogle();
            if (provider == "microsoft")
                return auth.signInWithMicrosoft();
            return auth.signInWithApple();
        };
        if (failure.isEmpty()) {
            test::await(run());
        } else {
            const AuthError error = test::expectThrow<AuthError>(run());
            QCOMPARE(error.description(), failure);
        }
        // Exactly one page shows that the flow got as far as the browser and did not start over
        // after the cancellation.
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(!auth.isAuthenticated());
        QVERIFY(!auth.currentUser());
        // A cancelled answer carries no credentials, so the service must not be asked to sign
        // anyone in.
        QVERIFY(identityRequests("signInWithIdp").isEmpty());
        QVERIFY(!signInWindow());
    }

    void notConfiguredFailsBeforeAnyBrowserOpens_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("configured"); // configured, but without the Google client ID
        QTest::newRow("google, no configuration") << "google" << false;
        QTest::newRow("google, no client ID") << "google" << true;
        QTest::newRow("microsoft") << "microsoft" << false;
        QTest::newRow("apple") << "apple" << false;
    }
    void notConfiguredFailsBeforeAnyBrowserOpens()
    {
        QFETCH(QString, provider);
        QFETCH(bool, configured);
        // Undoes the configuration from init(); the rows with configured false go on from this
        // state.
        IdentityService::shared().resetForTesting();
        if (configured) {
            // A copy, because m_options is used again by the init() of the following tests.
            IdentityOptions options = m_options;
            options.clientId.clear();
            test::await(IdentityService::shared().configure(options));
        }
        AuthManager auth;
        QString description;
        // The flows may fail with either error type and only the text is compared. If nothing is
        // thrown, the description stays empty and the comparison fails.
        try {
            if (provider == "google")
                test::await(auth.signInWithGoogle());
            else if (provider == "microsoft")
                test::await(auth.signInWithMicrosoft());
            else
                test::await(auth.signInWithApple());
        } catch (const AuthError &error) {
            description = error.description();
        } catch (const DomainError &error) {
            description = error.description();
        }
        // Google gives the same message for both of its rows, whether the whole configuration or
        // just the client ID is missing.
        if (provider == "google")
            QCOMPARE(description, QStringLiteral("Sign-in is not set up in this copy of Brevanto."));
        else
            QCOMPARE(description, QStringLiteral("The identity service is not configured."));
        QVERIFY(m_opened.isEmpty());
        // Not even createAuthUri was asked for, so the check comes ahead of all traffic.
        QCOMPARE(m_identity->requestCount(), 0);
    }

    void serviceRefusals_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::newRow("microsoft: mapped to AuthError") << "microsoft";
        QTest::newRow("apple: the service's error unchanged") << "apple";
    }
    void serviceRefusals()
    {
        QFETCH(QString, provider);
        serveCreateAuthUri(QStringLiteral("provider.example.com"));
        // An answer the service cannot use: no provider and no token.
        m_browser = returnToApp(QStringLiteral("code=opaque"));
        AuthManager auth;
        if (provider == "microsoft") {
            // The service's code must survive the mapping, so that the text still tells what was
            // refused.
            const AuthError error = test::expectThrow<AuthError>(auth.signInWithMicrosoft());
            QCOMPARE(error.kind(), AuthError::Kind::unknown);
            QVERIFY2(error.description().contains("INVALID_CREDENTIAL_OR_PROVIDER_ID"), qPrintable(error.description()));
        } else {
            // The same refusal reaches the caller of the Apple flow as the identity service raised
            // it, recognisable by its domain.
            const DomainError error = test::expectThrow<DomainError>(auth.signInWithApple());
            QCOMPARE(error.domain(), QString::fromLatin1(IdentityService::errorDomain));
        }
        // The one request shows that the refusal came from the service and not from a check in the
        // app.
        QCOMPARE(identityRequests("signInWithIdp").size(), 1);
        QVERIFY(!auth.isAuthenticated());
    }

    void serviceAddressWithoutStateIsNeverOpened()
    {
        // Without the service's state the listener could not tell its answer from a forged one.
        m_identity->enqueue("POST", kIdentityPath + "createAuthUri", ScriptedAnswer::json(200, QJsonObject{
            {"authUri", "https://login.microsoftonline.com/authorize?client_id=x"}, {"sessionId", "session-42"}}));
        AuthManager auth;
        const AuthError error = test::expectThrow<AuthError>(auth.signInWithMicrosoft());
        QCOMPARE(error.description(), QStringLiteral("The sign-in did not return an account. Please try again."));
        QVERIFY(m_opened.isEmpty());
    }

    void emailOfAnotherAccountNeedsConfirmation()
    {
        // An unverified password account already holds the address the provider reports.
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", m_emulatorHost.toUtf8());
        // Created directly at the emulator, which is why the variable is switched around this
        // call; it must name the peer again before the sign-in starts.
        test::IdentityEmulator::createAccount(QStringLiteral("sam@example.com"), QStringLiteral("secret12"));
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", m_identity->baseUrl().mid(7).toUtf8());
        serveCreateAuthUri(QStringLiteral("login.microsoftonline.com"));
        QJsonObject samClaims = claims("m-9", "sam@example.com");
        // Replaces the true that claims() puts in. With neither side verified, the emulator does
        // not link the two accounts and reports the conflict instead.
        samClaims.insert("email_verified", false);
        m_browser = returnToApp(idpAnswer("microsoft.com", samClaims));
        AuthManager auth;
        const AuthError error = test::expectThrow<AuthError>(auth.signInWithMicrosoft());
        QVERIFY2(error.description().startsWith("An account already exists"), qPrintable(error.description()));
        QVERIFY(!auth.isAuthenticated());
        // The refusal must leave no half signed-in user behind in the shared service either.
        QVERIFY(!IdentityService::shared().currentUser());
    }
};

// The sign-in window and the simulated click need a full widget application, unlike a test that
// only uses the network.
QTEST_MAIN(ProviderSignIn)
#include "tst_provider_signin.moc"
