// The web-app API client against a real HTTP peer on loopback, and its reply records.

#include "HeldWorkers.h"
#include "LoopbackServer.h"
#include "RunTask.h"

#include "account/UserAPIService.h"
#include "platform/Json.h"
#include "service/TransportError.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace brevanto;
using test::LoopbackServer;
using test::ScriptedAnswer;

namespace {

// Runs one named call and reports "ok", "decode" (the decoder's own error) or the description
// of the UserAPIError it failed with.
using CallRunner = std::function<QCoro::Task<>(UserAPIService &)>;

// Pairs the path a scripted server has to answer on with a closure that makes the call, so a data
// row can pick a call by name. Looking up a name that is not in the table gives an empty closure,
// and running that throws std::bad_function_call. The API's results are dropped here; only success
// or failure counts.
const QHash<QString, std::pair<QByteArray, CallRunner>> &calls()
{
    // The lambdas are coroutines without captures, so a running task needs nothing from the
    // closure object. The service is held by reference in the coroutine and must outlive the task.
    static const QHash<QString, std::pair<QByteArray, CallRunner>> table{
        {QStringLiteral("streamingKey"),
         {"/api/user/streaming-key", [](UserAPIService &s) -> QCoro::Task<> { co_await s.fetchStreamingKey(QStringLiteral("t")); }}},
        {QStringLiteral("budget"),
         {"/api/projects/default/budget", [](UserAPIService &s) -> QCoro::Task<> { co_await s.fetchBudget(QStringLiteral("t"), QStringLiteral("default")); }}},
        {QStringLiteral("createAPIKey"),
         {"/api/user/api-keys", [](UserAPIService &s) -> QCoro::Task<> { co_await s.createAPIKey(QStringLiteral("t"), QStringLiteral("n"), std::nullopt); }}},
        {QStringLiteral("unlinkEmail"),
         {"/api/user/email", [](UserAPIService &s) -> QCoro::Task<> { co_await s.unlinkEmail(QStringLiteral("t")); }}},
        {QStringLiteral("confirmEmailLink"),
         {"/api/user/email", [](UserAPIService &s) -> QCoro::Task<> { co_await s.confirmEmailLink(QStringLiteral("t"), QStringLiteral("123")); }}},
        {QStringLiteral("linkTelegram"),
         {"/api/user/telegram", [](UserAPIService &s) -> QCoro::Task<> { co_await s.linkTelegram(QStringLiteral("t"), QStringLiteral("c")); }}},
        {QStringLiteral("startDiscordLink"),
         {"/api/user/discord", [](UserAPIService &s) -> QCoro::Task<> { co_await s.startDiscordLink(QStringLiteral("t")); }}},
        {QStringLiteral("listAPIKeys"),
         {"/api/user/api-keys", [](UserAPIService &s) -> QCoro::Task<> { co_await s.listAPIKeys(QStringLiteral("t")); }}},
        {QStringLiteral("revokeAPIKey"),
         {"/api/user/api-keys/k1/revoke",
          [](UserAPIService &s) -> QCoro::Task<> { co_await s.revokeAPIKey(QStringLiteral("t"), QStringLiteral("k1")); }}},
        {QStringLiteral("unlinkTelegram"),
         {"/api/user/telegram", [](UserAPIService &s) -> QCoro::Task<> { co_await s.unlinkTelegram(QStringLiteral("t")); }}},
        {QStringLiteral("unlinkDiscord"),
         {"/api/user/discord", [](UserAPIService &s) -> QCoro::Task<> { co_await s.unlinkDiscord(QStringLiteral("t")); }}},
    };
    return table;
}

// Waits for the task to finish and turns its end into a string that a data row can state. An
// exception of another type, such as a TransportError, is not turned into an outcome by these
// handlers and passes on to the test.
QString outcomeOf(QCoro::Task<> task)
{
    try {
        test::await(std::move(task));
        return QStringLiteral("ok");
    } catch (const UserAPIError &error) {
        return error.description();
    } catch (const JsonDecodeError &error) {
        // Not the record: "decode", unless the answer held the service's words, which it then says.
        return error.description().contains(QStringLiteral("The service said")) ? error.description()
                                                                                 : QStringLiteral("decode");
    }
}

// Shared by the status rows, the e-mail confirmation and the short answer in
// longAnswersAreReadOnAWorker, which relies on "linked" being true here.
const QByteArray statusJson = "{\"linked\":true,\"verified\":false}";

} // namespace

// Qt runs init() before every test function and again before every data row, so each row gets its
// own server with no recorded requests. The functions ending in _data fill the rows for the test
// of the same name, and the columns are fetched there by the names given here.
class UserAPIServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LoopbackServer> server;
    // One instance serves the whole run, so a setting made in one row is still there in the next
    // unless it is undone. init() resets just the base URL.
    UserAPIService service;

private slots:
    // The base URL has to be set again each time, because the service would otherwise keep
    // pointing at the server that was just replaced.
    void init()
    {
        server = std::make_unique<LoopbackServer>();
        service.setWebAppBaseURL(server->baseUrl());
    }

    // The briefing lookup is public: no credentials of any kind, only the body counts whatever
    // the status, and no redirect is followed.
    void briefingLookup_data()
    {
        // The outcome column is the address, a space and the date, with "-" for a missing date;
        // "none" stands for an object without an address and "decode" for a body that cannot be
        // read.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("address and date") << 200 << QByteArray() << QByteArray("{\"url\":\"https://b.example/t\",\"date\":\"Monday\"}")
                                          << "https://b.example/t Monday";
        // An empty object is a valid answer: the call returns a record whose url is unset, which
        // differs from returning no record at all.
        QTest::newRow("no briefing") << 200 << QByteArray() << QByteArray("{}") << "none";
        QTest::newRow("error status that decodes") << 500 << QByteArray() << QByteArray("{\"url\":\"https://b.example/x\"}")
                                                   << "https://b.example/x -";
        QTest::newRow("not JSON") << 200 << QByteArray() << QByteArray("<html>") << "decode";
        QTest::newRow("redirect is not followed") << 302 << QByteArray("/api/briefing/moved") << QByteArray() << "decode";
    }
    void briefingLookup()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, location);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        ScriptedAnswer answer = ScriptedAnswer::text(status, body);
        if (!location.isEmpty())
            answer.header("Location", location);
        server->enqueue("GET", "/api/briefing/url", answer);
        // A good answer waits at the redirect target, so following the redirect would show up as a
        // wrong outcome instead of passing as some other failure.
        server->always("GET", "/api/briefing/moved", ScriptedAnswer::text(200, "{\"url\":\"https://b.example/moved\"}"));
        // A token keeper is in place, as in the application; the lookup must not use it.
        service.setTokenKeeper({[](QString token) -> QCoro::Task<QString> { co_return token + QStringLiteral("-fresh"); },
                                {}});

        QString result;
        try {
            const std::optional<BriefingUrlResponse> found = test::await(service.fetchBriefingURL());
            QVERIFY(found);
            result = found->url ? *found->url + QLatin1Char(' ') + found->date.value_or(QStringLiteral("-"))
                                : QStringLiteral("none");
        } catch (const JsonDecodeError &) {
            result = QStringLiteral("decode");
        }
        // Removed because the service outlives this row. It comes before the comparisons because a
        // failing QCOMPARE returns from the function at once and would leave the keeper in place
        // for later tests.
        service.setTokenKeeper({});
        QCOMPARE(result, outcome);
        // Exactly one request also rules out a second try after the 500 or the unreadable body.
        QCOMPARE(server->requestCount(), 1);
        const test::RecordedRequest &sent = server->requests().at(0);
        QCOMPARE(sent.target, QByteArray("/api/briefing/url"));
        QVERIFY(!sent.hasHeader("Authorization"));
        QVERIFY(!sent.hasHeader("Cookie"));
    }

    void briefingLookupFailures()
    {
        // No usable origin: nothing is asked.
        service.setWebAppBaseURL(QStringLiteral("no origin"));
        QVERIFY(!test::await(service.fetchBriefingURL()));
        QCOMPARE(server->requestCount(), 0);

        // A cut answer is a transport failure, not an answer.
        service.setWebAppBaseURL(server->baseUrl());
        // The body stops in the middle of the JSON and the connection drops. The partial text must
        // not reach the decoder, or the caller would see a JsonDecodeError and take a network
        // fault for a bad answer.
        server->enqueue("GET", "/api/briefing/url", ScriptedAnswer(200).chunk("{\"url\":").drop());
        QVERIFY_THROWS_EXCEPTION(TransportError, test::await(service.fetchBriefingURL()));
    }

    void bothHeadersCarryTheSameToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("token") << "id.token.1";
        // An empty token does not suppress the headers: the call still goes out, with "__session="
        // as its cookie.
        QTest::newRow("empty token") << "";
    }

    void bothHeadersCarryTheSameToken()
    {
        QFETCH(QString, token);
        server->enqueue("GET", "/api/user/streaming-key", ScriptedAnswer::json(200, QJsonObject{{"apiKey", "k"}}));
        QCOMPARE(test::await(service.fetchStreamingKey(token)), QStringLiteral("k"));
        const auto &sent = server->requests().at(0);
        QCOMPARE(sent.header("Cookie"), "__session=" + token.toUtf8());
        // HTTP drops a header value's trailing blank, so an empty token arrives as "Bearer".
        QCOMPARE(sent.header("Authorization"), ("Bearer " + token.toUtf8()).trimmed());
        // A GET carries no body, so it must not announce a type for one.
        QVERIFY(!sent.hasHeader("Content-Type"));
    }

    void statusTable_data()
    {
        // The expected outcome depends on the call as well as on the status: the same status can
        // succeed for one call and fail for another, and the wording differs too. Outcomes are
        // spelled as outcomeOf returns them.
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        // A null backendUrl is accepted, whereas the later row without apiKey fails: one field is
        // optional and the other required.
        QTest::newRow("key 200") << "streamingKey" << 200 << QByteArray("{\"apiKey\":\"k\",\"backendUrl\":null}") << "ok";
        QTest::newRow("key 401") << "streamingKey" << 401 << QByteArray("x") << "Please sign in again";
        QTest::newRow("key 403") << "streamingKey" << 403 << QByteArray("x") << "Access denied";
        QTest::newRow("key 404") << "streamingKey" << 404 << QByteArray("x") << "User not found";
        QTest::newRow("key 429") << "streamingKey" << 429 << QByteArray("slow down") << "Server error (429).";
        QTest::newRow("key without apiKey") << "streamingKey" << 200 << QByteArray("{\"backendUrl\":\"b\"}") << "decode";
        // The special wordings for 403 and 404 in the rows above belong to the streaming key. The
        // budget call reports the same statuses by number.
        QTest::newRow("budget 403 is no forbidden") << "budget" << 403 << QByteArray("no") << "Server error (403).";
        QTest::newRow("budget 404 is no notFound") << "budget" << 404 << QByteArray("") << "Server error (404).";
        // Everything but tierQuota is filled in, so the failure can be put down to that one field.
        QTest::newRow("budget without tierQuota") << "budget" << 200
            << QByteArray("{\"budget\":1,\"totalSpent\":0,\"totalAdded\":1,\"canExecuteTasks\":true,\"lowBudgetWarning\":false,\"tier\":\"pro\",\"usagePercentage\":0}")
            << "decode";
        // These bytes are not valid UTF-8. The error must still be reported by its status, with
        // nothing of the body quoted.
        QTest::newRow("body not UTF-8") << "budget" << 500 << QByteArray("\xff\xfe") << "Server error (500).";
        // Success is not "any 2xx": unlinking accepts 200, and its body is then ignored as the
        // next two rows show, but a 204 is reported as an error.
        QTest::newRow("unlink 204") << "unlinkEmail" << 204 << QByteArray() << "Server error (204).";
        QTest::newRow("unlink 200 any body") << "unlinkEmail" << 200 << QByteArray("not json") << "ok";
        QTest::newRow("unlink 200 empty body") << "unlinkEmail" << 200 << QByteArray() << "ok";
        // A key revoked or a messenger unlinked meanwhile (another window, another device): what
        // was asked for holds already.
        QTest::newRow("revoke 404 is done") << "revokeAPIKey" << 404 << QByteArray("{\"error\":\"no such key\"}") << "ok";
        QTest::newRow("revoke 409") << "revokeAPIKey" << 409 << QByteArray() << "Server error (409).";
        QTest::newRow("unlink e-mail 404 is done") << "unlinkEmail" << 404 << QByteArray() << "ok";
        QTest::newRow("unlink Telegram 404 is done") << "unlinkTelegram" << 404 << QByteArray() << "ok";
        QTest::newRow("unlink Discord 404 is done") << "unlinkDiscord" << 404 << QByteArray() << "ok";
        QTest::newRow("unlink Discord 500") << "unlinkDiscord" << 500 << QByteArray() << "Server error (500).";
        QTest::newRow("create 201") << "createAPIKey" << 201 << QByteArray("{\"key\":\"sk-1\"}") << "ok";
        // Confirming accepts 202, while the next row sends the same readable body with 201 to
        // linkTelegram and expects an error. The accepted statuses are set per call, so a shared
        // range check would break one of these rows.
        QTest::newRow("confirm 202") << "confirmEmailLink" << 202 << statusJson << "ok";
        QTest::newRow("telegram 201") << "linkTelegram" << 201 << statusJson << "Server error (201).";
        // Markup gets the fixed message, while a plain line of text, as in the next row, is quoted
        // to the user as the service's own words.
        QTest::newRow("discord not json") << "startDiscordLink" << 200 << QByteArray("<html>") << "Invalid response from server";
        QTest::newRow("discord a line of text") << "startDiscordLink" << 200 << QByteArray("overloaded")
                                                << "The server's answer could not be read. The service said “overloaded”.";
        // The newline at the end of the body is not part of the quoted text. This call shares the
        // wording with the Discord one, and outcomeOf passes it on whichever of its two error
        // types carries it.
        QTest::newRow("budget a line of text") << "budget" << 200 << QByteArray("overloaded\n")
                                               << "The server's answer could not be read. The service said “overloaded”.";
        QTest::newRow("discord array") << "startDiscordLink" << 200 << QByteArray("[]") << "Invalid response from server";
        QTest::newRow("discord url a number") << "startDiscordLink" << 200 << QByteArray("{\"oauthUrl\":1}") << "Invalid response from server";
        QTest::newRow("discord url") << "startDiscordLink" << 200 << QByteArray("{\"oauthUrl\":\"https://d.example/a\"}") << "ok";
        // The first key is complete and the second has just an id. The list is not shortened to
        // the readable entries; the whole call fails.
        QTest::newRow("one bad key fails the list") << "listAPIKeys" << 200
            << QByteArray("{\"keys\":[{\"id\":\"1\",\"name\":\"a\",\"keyPrefix\":\"sk\",\"isActive\":true,\"createdAt\":\"c\"},{\"id\":\"2\"}]}")
            << "decode";
    }

    void statusTable()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        // value() returns a copy of the pair, and binding it to a const reference keeps that copy
        // alive to the end of the function.
        const auto &[path, run] = calls().value(call);
        // The table stores no HTTP method, and the calls use different ones, so the answer is
        // scripted with an empty method. requestsOnTheWire checks methods by scripting them
        // explicitly.
        server->enqueue("", path, ScriptedAnswer(status).body(body));
        QCOMPARE(outcomeOf(run(service)), outcome);
        // No status in the table causes a second attempt, not even 429 or 500.
        QCOMPARE(server->requestCount(), 1);
    }

    // The requests are looked up by their position in the recording: 0 to 2 are the cost
    // summaries, then 3 the key creation, 4 the revocation, 5 the Discord link and 6 the e-mail
    // confirmation. A call added in between shifts every later index.
    void requestsOnTheWire()
    {
        server->always("", "/api/projects/default/costs/summary", ScriptedAnswer::json(200, QJsonObject{{"totals", QJsonObject{{"totalCost", 1.5}}}}));
        test::await(service.fetchCostSummary("t", "default", std::nullopt, std::nullopt));
        test::await(service.fetchCostSummary("t", "default", std::nullopt, QStringLiteral("2026-01-31")));
        // The end date here is a present but empty string, which is sent as "endDate=". The
        // std::nullopt in the calls above leaves the parameter out entirely.
        test::await(service.fetchCostSummary("t", "default", QStringLiteral("a&b=c"), QString()));
        QCOMPARE(server->requests().at(0).target, QByteArray("/api/projects/default/costs/summary?period=month"));
        QCOMPARE(server->requests().at(1).target, QByteArray("/api/projects/default/costs/summary?period=month&endDate=2026-01-31"));
        // Outside values cannot add query parameters of their own.
        QCOMPARE(server->requests().at(2).target,
                 QByteArray("/api/projects/default/costs/summary?period=month&startDate=a%26b%3Dc&endDate="));

        server->enqueue("POST", "/api/user/api-keys", ScriptedAnswer::json(200, QJsonObject{{"key", "sk-new"}}));
        QCOMPARE(test::await(service.createAPIKey("t", "laptop", std::nullopt)), QStringLiteral("sk-new"));
        const auto &create = server->requests().at(3);
        QCOMPARE(create.header("Content-Type"), QByteArray("application/json"));
        // A description that was not given is sent as an empty string instead of being left out,
        // and the permission list is filled in by the service, as the caller passes none.
        QCOMPARE(QJsonDocument::fromJson(create.body).object(),
                 (QJsonObject{{"name", "laptop"}, {"description", ""}, {"permissions", QJsonArray{"full_access"}}}));

        // An id is one path segment, whatever it holds.
        server->enqueue("POST", "/api/user/api-keys/a%2Fb/revoke", ScriptedAnswer(200));
        test::await(service.revokeAPIKey("t", "a/b"));
        const auto &revoke = server->requests().at(4);
        QCOMPARE(revoke.method, QByteArray("POST"));
        QVERIFY(revoke.body.isEmpty());
        QVERIFY(!revoke.hasHeader("Content-Type"));

        server->enqueue("POST", "/api/user/discord", ScriptedAnswer::json(200, QJsonObject{{"oauthUrl", "https://d.example/a"}}));
        QCOMPARE(test::await(service.startDiscordLink("t")), QStringLiteral("https://d.example/a"));
        const auto &discord = server->requests().at(5);
        QCOMPARE(discord.header("Content-Type"), QByteArray("application/json"));
        // Unlike the revocation above, this POST declares a JSON content type although its body is
        // empty, so the two cannot share one rule of "no body, no Content-Type".
        QVERIFY(discord.body.isEmpty());

        server->enqueue("PATCH", "/api/user/email", ScriptedAnswer(200).body(statusJson));
        test::await(service.confirmEmailLink("t", "424242"));
        QCOMPARE(QJsonDocument::fromJson(server->requests().at(6).body).object(), (QJsonObject{{"verificationCode", "424242"}}));
    }

    // A text that lost half of a surrogate pair (an editor cut it) leaves without the half: the
    // service read each lone half as a replacement mark and stored it in the name.
    void sentTextsHoldNoHalfCharacter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sent");
        // Each of these characters takes two UTF-16 units, so at(0) is the first half of the pair
        // and at(1) the second. Indexing is how the rows make their lone halves.
        const QString thumb = QStringLiteral("👍");
        const QString tone = QStringLiteral("🏽");
        // The lone first half is followed directly by the first half of a whole pair. Just the
        // stray unit may go; dropping two units at once would tear the tone character apart.
        QTest::newRow("first half alone") << QStringLiteral("नमस्ते ") + thumb.at(0) + tone + QStringLiteral(" दुनिया")
                                          << QStringLiteral("नमस्ते ") + tone + QStringLiteral(" दुनिया");
        // Both halves of the thumb are present but separated by "x", so neither forms a pair and
        // both go, leaving "x" and the tone.
        QTest::newRow("second half alone, a letter typed inside") << thumb.at(0) + QStringLiteral("x") + thumb.at(1) + tone
                                                                  << QStringLiteral("x") + tone;
        QTest::newRow("half at each end") << thumb.at(1) + QStringLiteral("key") + thumb.at(0) << QStringLiteral("key");
        // Guards against removing too much: the flag is two whole pairs in a row, and all of it
        // must arrive unchanged.
        QTest::newRow("whole pairs stay") << QStringLiteral("key 👍🏽 🇮🇳") << QStringLiteral("key 👍🏽 🇮🇳");
    }
    void sentTextsHoldNoHalfCharacter()
    {
        QFETCH(QString, name);
        QFETCH(QString, sent);
        server->enqueue("POST", "/api/user/api-keys", ScriptedAnswer::json(200, QJsonObject{{"key", "sk-new"}}));
        // The same text goes in as name and as description, so both fields are shown to be
        // cleaned.
        QCOMPARE(test::await(service.createAPIKey("t", name, name)), QStringLiteral("sk-new"));
        QCOMPARE(server->requests().size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(server->requests().at(0).body).object();
        QCOMPARE(body.value("name").toString(), sent);
        QCOMPARE(body.value("description").toString(), sent);
    }

    void tokenGoesOnlyToHttpsOrLoopback_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::newRow("plain http elsewhere") << "http://example.com";
        QTest::newRow("no scheme") << "example.com";
        // A loopback host is not enough by itself; the scheme is checked too. Plain http to
        // loopback is accepted, as the other tests here depend on it.
        QTest::newRow("other scheme") << "ftp://127.0.0.1";
    }

    void tokenGoesOnlyToHttpsOrLoopback()
    {
        QFETCH(QString, origin);
        service.setWebAppBaseURL(origin);
        // The temporary closure lives until the whole expression ends, and outcomeOf has finished
        // waiting by then.
        QCOMPARE(outcomeOf(calls().value("streamingKey").second(service)), QStringLiteral("Invalid URL"));
    }

    void dotSegmentIdIsRefused()
    {
        // Escaping cannot help here as it does for "a/b", since dots are not escaped in a URL and
        // ".." would climb out of the key's path. The lambda captures by reference, which holds
        // because its closure lasts until outcomeOf has returned.
        QCOMPARE(outcomeOf([&]() -> QCoro::Task<> { co_await service.revokeAPIKey("t", ".."); }()), QStringLiteral("Invalid URL"));
        QCOMPARE(server->requestCount(), 0);
    }

    void keyCreationGoesOutOnceWhenTheConnectionCloses()
    {
        // A kept-alive connection first, so a silent resend on it would be possible.
        server->enqueue("GET", "/api/user/api-keys", ScriptedAnswer::json(200, QJsonObject{{"keys", QJsonArray{}}}));
        test::await(service.listAPIKeys("t"));
        // The server reads the POST and closes without answering, so the client cannot tell
        // whether the key was made. A resend could create a second key.
        server->handle("POST", "/api/user/api-keys", [](const test::RecordedRequest &) { return ScriptedAnswer::closeAfterRequest(); });
        bool failed = false;
        try {
            test::await(service.createAPIKey("t", "laptop", std::nullopt));
        } catch (const TransportError &) {
            failed = true;
        }
        QVERIFY(failed);
        // Counted by method because the listing request is in the recording as well. The
        // TransportError alone would not reveal a resend that failed too.
        int posts = 0;
        for (const test::RecordedRequest &request : server->requests())
            posts += request.method == "POST" ? 1 : 0;
        QCOMPARE(posts, 1);
    }

    void redirectWithinTheWebAppIsFollowed()
    {
        server->enqueue("GET", "/api/user/streaming-key", ScriptedAnswer(302).header("Location", "/api/v2/streaming-key"));
        server->enqueue("GET", "/api/v2/streaming-key", ScriptedAnswer::json(200, QJsonObject{{"apiKey", "k-1"}}));
        QCOMPARE(test::await(service.fetchStreamingKey("secret-token")), QStringLiteral("k-1"));
        // The last request is the one to the new path, so this shows that the token goes along
        // when the redirect stays within the same origin.
        QCOMPARE(server->requests().last().header("Authorization"), QByteArray("Bearer secret-token"));
    }

    void redirectToAnotherOriginIsNotFollowed()
    {
        LoopbackServer elsewhere;
        // The other server would answer with a perfectly readable key, so a followed redirect
        // would make the call succeed and leave "failed" false.
        elsewhere.always("", "/api/user/streaming-key", ScriptedAnswer::json(200, QJsonObject{{"apiKey", "stolen"}}));
        server->enqueue("GET", "/api/user/streaming-key",
                        ScriptedAnswer(302).header("Location", (elsewhere.baseUrl() + "/api/user/streaming-key").toUtf8()));
        bool failed = false;
        try {
            test::await(service.fetchStreamingKey("secret-token"));
        } catch (const std::exception &) {
            failed = true;
        }
        QVERIFY(failed);
        // Checked apart from the failure, because a request that reached the other server would
        // already have carried something there, whatever the call returned afterwards. Both
        // servers are on loopback, so a loopback address does not make a redirect target
        // acceptable.
        QCOMPARE(elsewhere.requestCount(), 0);
    }

    void recordsRead_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        // A null list counts as absent, whereas null totals make the record unreadable. A day
        // without its cost fails the whole record and is not skipped.
        QTest::newRow("byDay null") << QByteArray("{\"totals\":{\"totalCost\":1},\"byDay\":null}") << true;
        QTest::newRow("totals null") << QByteArray("{\"totals\":null}") << false;
        QTest::newRow("day without cost") << QByteArray("{\"totals\":{\"totalCost\":1},\"byDay\":[{\"date\":\"d\"}]}") << false;
    }

    void recordsRead()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        bool read = true;
        try {
            const auto summary = WebAppCostSummaryResponse::fromJson(json::parse(json));
            // The one row that reads has no days. A new readable row with a filled byDay would
            // fail here.
            QVERIFY(!summary.byDay);
        } catch (const JsonDecodeError &) {
            read = false;
        }
        QCOMPARE(read, reads);
    }

    // An answer longer than the main thread reads is read on a worker, as the agent API's are:
    // with the workers held it stays unread while a short answer after it is read at once, and
    // once they go on it reads whole, or fails as a short one would.
    void longAnswersAreReadOnAWorker_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QByteArray keys = "{\"keys\":[";
        int count = 0;
        // Entries are added until the text is at least twice the limit for reading on the main
        // thread, so the row stays long if that limit changes. The count is raised after each
        // entry and ends as the number of keys, which the outcome then requires in full.
        for (; keys.size() < 2 * worker::readHereBytes; ++count) {
            if (count)
                keys += ',';
            keys += "{\"id\":\"k" + QByteArray::number(count) + "\",\"name\":\"Build server\",\"description\":\""
                + QByteArray(200, 'd') + "\",\"keyPrefix\":\"bv_\",\"isActive\":true,\"createdAt\":\"2026-01-15\"}";
        }
        keys += "]}";
        const QByteArray padding(2 * worker::readHereBytes, 'x');
        QTest::newRow("a long list of keys") << QByteArray("GET") << QByteArray("/api/user/api-keys") << keys
                                             << QStringLiteral("%1 keys").arg(count);
        // "keys" holds a string instead of a list, so decoding fails on the worker and the error
        // has to travel back to the waiting caller.
        QTest::newRow("a long answer that is not the list")
            << QByteArray("GET") << QByteArray("/api/user/api-keys") << "{\"keys\":\"" + padding + "\"}" << "decode";
        // The padding sits in a field that the result does not use. It makes the answer long
        // without changing the link that is returned.
        QTest::newRow("a long Discord link answer")
            << QByteArray("POST") << QByteArray("/api/user/discord")
            << "{\"oauthUrl\":\"https://discord.example/authorize\",\"note\":\"" + padding + "\"}"
            << "https://discord.example/authorize";
    }
    void longAnswersAreReadOnAWorker()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        // The coroutine reaches the service through the captured this, which lives in the closure,
        // so the closure must outlive the task. It does: the task is declared later and is
        // therefore destroyed first. The path is taken by value and so is kept in the coroutine
        // itself.
        const auto call = [this](QByteArray path) -> QCoro::Task<QString> {
            try {
                if (path == "/api/user/discord")
                    co_return co_await service.startDiscordLink(QStringLiteral("t"));
                const QList<APIKey> keys = co_await service.listAPIKeys(QStringLiteral("t"));
                co_return QStringLiteral("%1 keys").arg(keys.size());
            } catch (const JsonDecodeError &) {
                co_return QStringLiteral("decode");
            }
        };
        server->enqueue(method, path, ScriptedAnswer(200).header("Connection", "close").pauseBeforeHead().body(body));
        // The workers must be held before the call starts, or the long answer could be read before
        // the test looks.
        test::HeldWorkers workers;
        // A QCoro task starts running when it is created, so the request goes out now although the
        // task is not awaited until the end.
        QCoro::Task<QString> reading = call(path);
        QVERIFY(server->waitForPause());
        // The answer asks for the connection to be closed, which gives the test a definite end to
        // wait for. The long body has then been sent, and what is outstanding is the reading of
        // it.
        QVERIFY(server->resumeUntilClosed(LoopbackServer::Held::oldest));
        server->enqueue("GET", "/api/user/email", ScriptedAnswer::text(200, statusJson));
        QVERIFY(test::await(service.fetchEmailStatus(QStringLiteral("t"))).linked);
        // The await just above ran the event loop, so a long answer read on the main thread would
        // have had its chance to finish. Still being unready shows that it waits for a worker.
        QVERIFY(!reading.isReady());
        // Must come before the await below, which could not finish while the workers are held.
        workers.release();
        QCOMPARE(test::await(std::move(reading)), outcome);
    }

    void formattedDate_data()
    {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole seconds, Z") << "2026-01-15T09:30:00Z" << "15 Jan 2026";
        // 23:30 at two hours behind UTC is 01:30 UTC on the following day, so the date is shown in
        // UTC and not in the offset it was written with.
        QTest::newRow("offset moves the day") << "2026-01-15T23:30:00-02:00" << "16 Jan 2026";
        // From here on the text is not in the one accepted form of whole seconds with a zone, and
        // it is shown unchanged instead of as an error or a blank.
        QTest::newRow("fractional seconds") << "2026-01-15T09:30:00.123Z" << "2026-01-15T09:30:00.123Z";
        QTest::newRow("date only") << "2026-01-15" << "2026-01-15";
        QTest::newRow("no zone") << "2026-01-15T09:30:00" << "2026-01-15T09:30:00";
    }

    void formattedDate()
    {
        QFETCH(QString, createdAt);
        QFETCH(QString, shown);
        APIKey key;
        key.createdAt = createdAt;
        QCOMPARE(key.formattedDate(), shown);
    }

    void telegramDisplayName_data()
    {
        QTest::addColumn<std::optional<QString>>("username");
        QTest::addColumn<std::optional<QString>>("first");
        QTest::addColumn<std::optional<QString>>("last");
        QTest::addColumn<QString>("name");
        const std::optional<QString> none;
        QTest::newRow("username wins") << std::optional<QString>("ada") << std::optional<QString>("Ada") << none << "@ada";
        // A username that is present but empty still wins over the first name: the choice depends
        // on whether the value is set, not on whether it holds text.
        QTest::newRow("empty username") << std::optional<QString>("") << std::optional<QString>("Ada") << none << "@";
        QTest::newRow("first and last") << none << std::optional<QString>("Ada") << std::optional<QString>("L") << "Ada L";
        QTest::newRow("first alone") << none << std::optional<QString>("Ada") << none << "Ada";
        // A last name counts just as an addition to a first name. Alone it is ignored, and the
        // general word is shown.
        QTest::newRow("last alone") << none << none << std::optional<QString>("L") << "User";
    }

    void telegramDisplayName()
    {
        QFETCH(std::optional<QString>, username);
        QFETCH(std::optional<QString>, first);
        QFETCH(std::optional<QString>, last);
        QFETCH(QString, name);
        TelegramIntegrationStatus status;
        status.telegramUsername = username;
        status.telegramFirstName = first;
        status.telegramLastName = last;
        QCOMPARE(status.displayName(), name);
    }
};

// Supplies main() with a QCoreApplication, which gives the network calls an event loop without
// needing a display. The moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(UserAPIServiceTest)
#include "tst_user_api_service.moc"
