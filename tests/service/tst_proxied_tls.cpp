/*
 * Drives APIClient over TLS on loopback with a CONNECT proxy in between, and checks what the
 * caller gets: a decoded value, an APIError kind or a TransportError. One certificate authority
 * serves the whole class, while init() builds server, proxy, clock, key, client and environment
 * anew for each data row and cleanup() takes them down, client first. The data function supplies
 * call, status and expected outcome; the test scripts one answer, makes the matching client call,
 * and then reads the records of proxy and server to prove which way the request went.
 */
#include "service/APIClient.h"
#include "service/TransportError.h"

#include "model/Responses.h"
#include "platform/Json.h"

#include "ApiKeyScope.h"
#include "ConnectProxy.h"
#include "LoopbackServer.h"
#include "ManualClock.h"
#include "RunTask.h"
#include "TestCertificateAuthority.h"

#include <QJsonObject>
#include <QtTest>

using namespace brevanto;
using namespace brevanto::test;

// The agent-API client behind an HTTPS proxy, the way it runs in a company network: the proxy
// variable of the environment sends every request through a CONNECT tunnel to a TLS peer that a
// test authority signed. The proxy's own "200 Connection established" is no answer of the
// service: every status must still reach the client as the service sent it.

namespace {

// A reply with one field, matching the JSON object that the scripted answers carry, so that a 200
// has something to decode.
struct Named {
    QString name;
    static Named fromJson(const QJsonValue &value, const QString &path = {})
    {
        JsonObjectReader reader(value, path);
        return Named{reader.string(u"name")};
    }
};

// Awaits the task and drops its value, so that calls with different result types fit the one
// QCoro::Task<> variable of the test. An exception thrown in the inner task passes through the
// co_await, which expectThrow() below relies on.
template <class T>
QCoro::Task<> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Sets an environment variable for the life of the scope, or removes it; puts back what was there.
class EnvironmentScope {
public:
    // The old value is read in the initialiser list, before apply() overwrites it. A variable that
    // was not set is kept as nullopt, so the destructor removes it again instead of leaving an
    // empty one behind.
    EnvironmentScope(const char *name, const std::optional<QByteArray> &value)
        : m_name(name)
        , m_previous(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        apply(value);
    }
    ~EnvironmentScope() { apply(m_previous); }
    // A copy would put the old value back a second time, at the end of its own life.
    EnvironmentScope(const EnvironmentScope &) = delete;
    EnvironmentScope &operator=(const EnvironmentScope &) = delete;

private:
    void apply(const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }
    // The pointer is kept, not the text, so the name must outlive the scope; the string literals
    // passed here do.
    const char *m_name;
    std::optional<QByteArray> m_previous;
};

} // namespace

class ProxiedTlsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestCertificateAuthority> authority;
    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<ConnectProxy> proxy;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<ApiKeyScope> apiKey;
    std::unique_ptr<APIClient> client;
    std::vector<std::unique_ptr<EnvironmentScope>> environment;

private Q_SLOTS:
    void initTestCase()
    {
        authority = std::make_unique<TestCertificateAuthority>();
        // When this fails, Qt Test skips the test functions, so init() does not run with an
        // authority that has no certificates to give.
        QVERIFY2(authority->error().isEmpty(), qPrintable(authority->error()));
    }

    void init()
    {
        server = std::make_unique<LoopbackServer>(authority->serverConfiguration());
        proxy = std::make_unique<ConnectProxy>();
        clock = std::make_unique<ManualClock>();
        apiKey = std::make_unique<ApiKeyScope>(QStringLiteral("key-1"));
        client = std::make_unique<APIClient>();
        client->setEndpoint(server->baseUrl());
        const QByteArray proxyUrl = proxy->url().toUtf8();
        // Both spellings are set, so that a value the machine has under the other one cannot send
        // the requests elsewhere.
        environment.push_back(std::make_unique<EnvironmentScope>("https_proxy", proxyUrl));
        environment.push_back(std::make_unique<EnvironmentScope>("HTTPS_PROXY", proxyUrl));
        // A machine that exempts loopback from its proxy would let the requests go around it.
        environment.push_back(std::make_unique<EnvironmentScope>("no_proxy", std::nullopt));
        environment.push_back(std::make_unique<EnvironmentScope>("NO_PROXY", std::nullopt));
        // Makes the test authority known to the client; without it the handshake fails, as
        // untrustedPeerIsRefused() shows.
        environment.push_back(std::make_unique<EnvironmentScope>("SSL_CERT_FILE", authority->caFile().toLocal8Bit()));
    }

    void cleanup()
    {
        // The client goes while the proxy and server it talks to still exist, and before the
        // variables it ran with change back.
        client.reset();
        environment.clear();
        apiKey.reset();
        clock.reset();
        proxy.reset();
        server.reset();
    }

    void statusesArriveThroughTheTunnel_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome"); // an APIError kind, or "ok"
        QTest::newRow("GET 200 is read") << "GET" << 200 << "ok";
        QTest::newRow("GET 401") << "GET" << 401 << "unauthorized";
        QTest::newRow("DELETE 404 is no success") << "DELETE" << 404 << "notFound";
        QTest::newRow("POST 402") << "POST" << 402 << "paymentRequired";
        QTest::newRow("GET 429 on its one attempt") << "GET" << 429 << "rateLimited";
        QTest::newRow("POST 503") << "POST" << 503 << "serverError";
        // 418 has no kind of its own and ends as httpError, the kind for which the test compares
        // the number too.
        QTest::newRow("DELETE 418") << "DELETE" << 418 << "httpError";
        QTest::newRow("stream 401") << "stream" << 401 << "unauthorized";
        QTest::newRow("stream 402") << "stream" << 402 << "paymentRequired";
        QTest::newRow("stream 404") << "stream" << 404 << "notFound";
        QTest::newRow("stream 429") << "stream" << 429 << "rateLimited";
        QTest::newRow("stream 500") << "stream" << 500 << "serverError";
        QTest::newRow("stream 409") << "stream" << 409 << "httpError";
        QTest::newRow("stream 200 is read") << "stream" << 200 << "ok";
    }
    void statusesArriveThroughTheTunnel()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QString, outcome);
        const QByteArray method = call == QLatin1String("stream") ? QByteArray("POST") : call.toLatin1();
        // A stream that succeeds needs an event line to read. The other calls, failed streams
        // included, get a plain JSON object.
        if (call == QLatin1String("stream") && status == 200) {
            server->enqueue(method, "/v1/x", ScriptedAnswer(200).chunk("data: {\"type\":\"delta\",\"content\":\"Hi\"}\n\n"));
        } else {
            server->enqueue(method, "/v1/x", ScriptedAnswer::json(status, QJsonObject{{"name", "from the service"}}));
        }

        // The trailing 1 of the request() calls allows one attempt, so a 429 or 503 comes out as
        // an error at once and the request count below stays at 1.
        QCoro::Task<> run;
        if (call == QLatin1String("stream"))
            run = discard(client->streamRequest("/x", QJsonObject{{"content", "hi"}}, {}));
        else if (call == QLatin1String("DELETE"))
            run = discard(client->request<EmptyResponse>("/x", "DELETE", {}, 1));
        else
            run = discard(client->request<Named>("/x", call, call == QLatin1String("POST") ? JsonBody(QJsonObject{}) : JsonBody(), 1));

        if (outcome == QLatin1String("ok")) {
            await(std::move(run));
        } else {
            const APIError error = expectThrow<APIError>(std::move(run));
            QCOMPARE(APIError::kindName(error.kind()), outcome);
            if (error.kind() == APIError::Kind::httpError)
                QCOMPARE(error.statusCode(), status);
        }
        // Through the proxy, to the TLS peer, once.
        QCOMPARE(proxy->targets(), QList<QByteArray>{"127.0.0.1:" + QByteArray::number(server->port())});
        QCOMPARE(server->requestCount(), 1);
    }

    void untrustedPeerIsRefused()
    {
        // Hides the file that init() named. This inner scope ends with the function, before
        // cleanup() clears the outer one, so the values are put back in the right order.
        EnvironmentScope noAuthority("SSL_CERT_FILE", std::nullopt);
        // An answer stands ready, so a handshake that went through would show as a 200 and a
        // counted request.
        server->always("GET", "/v1/x", ScriptedAnswer::json(200, QJsonObject{{"name", "n"}}));
        const TransportError error = expectThrow<TransportError>(client->request<Named>("/x", "GET", {}, 1));
        QCOMPARE(error.code(), QNetworkReply::SslHandshakeFailedError);
        QCOMPARE(server->requestCount(), 0);
    }
};

QTEST_GUILESS_MAIN(ProxiedTlsTest)
#include "tst_proxied_tls.moc"
