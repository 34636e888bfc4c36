/*
 * Drives the API client against a scripted HTTP server on the loopback interface and checks both
 * sides: what the caller gets back and what went over the wire. Each test scripts its answers
 * first, then awaits a request, upload or download, and finally compares the result, the recorded
 * requests and the waits noted by a manual clock. Server, clock and client are made anew for each
 * test and data row, so counts start at zero. Failures are told apart by type: API errors with a
 * kind, transport errors for broken exchanges, and file errors for unreadable uploads.
 */
#include "service/APIClient.h"
#include "service/TransportError.h"

#include "model/Responses.h"
#include "model/RunLog.h"

#include "platform/Catalog.h"
#include "platform/FileError.h"
#include "platform/FileReader.h"
#include "platform/Json.h"
#include "platform/Uuid.h"

#include "ClientOnLoopback.h"
#include "RunTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace brevanto;
using namespace brevanto::test;
using namespace std::chrono_literals;

namespace {

// A small answer record, read the way every record of the agent API is read.
struct Named {
    QString name;
    // A missing "name" makes the reader throw, which the client reports as a decoding error; the
    // tests use this record wherever an answer must hold something.
    static Named fromJson(const QJsonValue &value, const QString &path = {})
    {
        JsonObjectReader reader(value, path);
        return Named{reader.string(u"name")};
    }
};

// Fractions of a second are cut off, so only whole seconds of a wait are compared.
QList<int> sleepSeconds(const ManualClock &clock)
{
    QList<int> out;
    for (const auto &wait : clock.sleeps())
        out.append(int(std::chrono::duration_cast<std::chrono::seconds>(wait).count()));
    return out;
}

} // namespace

// QtTest runs init() and cleanup() around each data row as well as each plain test, so a key or
// timeout changed in one does not reach the next.
class APIClientTest : public QObject {
    Q_OBJECT

private:
    std::optional<ClientOnLoopback> setup;
    // These three are borrowed from setup and hold only between init() and cleanup().
    LoopbackServer *server = nullptr;
    ManualClock *clock = nullptr;
    APIClient *client = nullptr;

    // Turns the way a call ends into a word that a data row can hold. The call is awaited to its
    // end in here, so the closure behind a coroutine lambda, and what it captured, outlives the
    // coroutine. Exceptions of other types, such as FileError, pass through and fail the test.
    QString errorKind(const std::function<QCoro::Task<>()> &call)
    {
        try {
            await(call());
            return QStringLiteral("ok");
        } catch (const APIError &error) {
            return APIError::kindName(error.kind());
        } catch (const TransportError &error) {
            return QStringLiteral("transport");
        }
    }

private Q_SLOTS:
    void init()
    {
        setup.emplace();
        server = setup->server.get();
        clock = setup->clock.get();
        client = setup->client.get();
    }

    void cleanup() { setup.reset(); }

    // Waits double from 2 s. A 429 is retried for any method listed here, while a 5xx is retried
    // for GET, PUT and DELETE but not for POST or PATCH, where a repeat could carry out the change
    // twice.
    void retries_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QList<int>>("waits");

        QTest::newRow("429 then 200") << QByteArray("GET") << QList<int>{429, 200} << 3 << "ok" << QList<int>{2};
        QTest::newRow("429 on every attempt waits after the last too")
            << QByteArray("GET") << QList<int>{429, 429, 429} << 3 << "rateLimited" << QList<int>{2, 4, 8};
        QTest::newRow("429 is retried for POST") << QByteArray("POST") << QList<int>{429, 201} << 3 << "ok" << QList<int>{2};
        // Together with the single 503 below, this shows the difference between the two waits: a
        // 429 is waited out even when no attempt is left, a 5xx only when another attempt follows.
        QTest::newRow("one attempt, 429") << QByteArray("GET") << QList<int>{429} << 1 << "rateLimited" << QList<int>{2};
        QTest::newRow("three 503 for GET") << QByteArray("GET") << QList<int>{503, 503, 503} << 3 << "serverError" << QList<int>{2, 4};
        QTest::newRow("503 then 200 for PUT") << QByteArray("PUT") << QList<int>{503, 200} << 3 << "ok" << QList<int>{2};
        // 599 still belongs to the server errors and is retried; the row with 600 shows where that
        // range ends.
        QTest::newRow("500 then 599 then 200 for DELETE")
            << QByteArray("DELETE") << QList<int>{500, 599, 200} << 3 << "ok" << QList<int>{2, 4};
        // Two attempts are left unused here: the method decides, not the count.
        QTest::newRow("503 for POST fails at once") << QByteArray("POST") << QList<int>{503} << 3 << "serverError" << QList<int>{};
        QTest::newRow("502 for PATCH fails at once") << QByteArray("PATCH") << QList<int>{502} << 3 << "serverError" << QList<int>{};
        QTest::newRow("one attempt, 503") << QByteArray("GET") << QList<int>{503} << 1 << "serverError" << QList<int>{};
        QTest::newRow("401") << QByteArray("GET") << QList<int>{401} << 3 << "unauthorized" << QList<int>{};
        QTest::newRow("402") << QByteArray("POST") << QList<int>{402} << 3 << "paymentRequired" << QList<int>{};
        QTest::newRow("404 makes one request") << QByteArray("GET") << QList<int>{404} << 3 << "notFound" << QList<int>{};
        QTest::newRow("418") << QByteArray("GET") << QList<int>{418} << 3 << "httpError" << QList<int>{};
        // Qt's network layer reports a 407 as a proxy error of its own, so the client has to look
        // at the status before it takes the reply for a broken connection.
        QTest::newRow("407 is an answer, not a failed connection")
            << QByteArray("GET") << QList<int>{407} << 3 << "httpError" << QList<int>{};
        // Just below 400 but outside the successes, so it must not be read as a record.
        QTest::newRow("399") << QByteArray("GET") << QList<int>{399} << 3 << "httpError" << QList<int>{};
        QTest::newRow("600") << QByteArray("GET") << QList<int>{600} << 3 << "httpError" << QList<int>{};
        QTest::newRow("201 reads like 200") << QByteArray("POST") << QList<int>{201} << 3 << "ok" << QList<int>{};
    }
    void retries()
    {
        QFETCH(QByteArray, method);
        QFETCH(QList<int>, statuses);
        QFETCH(int, attempts);
        QFETCH(QString, outcome);
        QFETCH(QList<int>, waits);

        // There is exactly one answer per expected request. Each carries a readable record, even
        // the error statuses, so the outcome can only come from the status.
        for (int status : statuses)
            server->enqueue(method, "/v1/things", ScriptedAnswer::json(status, QJsonObject{{"name", "n"}}));

        // Filled from inside the coroutine, because errorKind() hands back only how the call
        // ended.
        QString name;
        const QString result = errorKind([&]() -> QCoro::Task<> {
            name = (co_await client->request<Named>("/things", QString::fromLatin1(method), {}, attempts)).name;
        });
        // The name is set only after a success; on other outcomes it stays empty and is not
        // compared.
        if (result == QLatin1String("ok"))
            QCOMPARE(name, QStringLiteral("n"));
        QCOMPARE(result, outcome);
        QCOMPARE(sleepSeconds(*clock), waits);
        // Fewer requests would mean a scripted answer was never fetched, more would mean a retry
        // too many.
        QCOMPARE(server->requestCount(), int(statuses.size()));
        QVERIFY(server->unmatched().isEmpty());
    }

    // A broken exchange follows the 5xx rule: GET is repeated with waits of 2 s and 4 s and none
    // after the third try, while POST stops at once, since the service may already have acted on
    // it.
    void transportFailures_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QList<int>>("waits");
        QTest::newRow("GET tries three times") << QByteArray("GET") << 3 << QList<int>{2, 4};
        QTest::newRow("POST tries once") << QByteArray("POST") << 1 << QList<int>{};
    }
    void transportFailures()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, requests);
        QFETCH(QList<int>, waits);
        // Announces more than it sends, then resets the connection.
        server->always(method, "/v1/things",
                       ScriptedAnswer(200).header("Content-Length", "100").closeDelimited().chunk("{\"na").drop());

        // Once the attempts are used up, the transport error itself reaches the caller, not an
        // APIError.
        const auto error = expectThrow<TransportError>(
            client->request<Named>("/things", QString::fromLatin1(method), QJsonObject{}, 3));
        // The error must carry the network code of the failure, although a status 200 had already
        // arrived.
        QVERIFY(error.code() != QNetworkReply::NoError);
        QCOMPARE(server->requestCount(), requests);
        QCOMPARE(sleepSeconds(*clock), waits);
    }

    void headersAndBodyOnTheWire()
    {
        // The client gets paths without "/v1", which its base address adds. The script names the
        // path alone, while the recorded target below also has the query.
        server->enqueue("PATCH", "/v1/agents/a1", ScriptedAnswer::json(200, QJsonObject{{"name", "x"}}));
        const QJsonObject body{{"name", "Dev"}, {"enabled", true}};
        await(client->request<Named>("/agents/a1?x=1", "PATCH", body, 3));

        QCOMPARE(server->requestCount(), 1);
        const RecordedRequest &sent = server->requests().first();
        QCOMPARE(sent.method, QByteArray("PATCH"));
        QCOMPARE(sent.target, QByteArray("/v1/agents/a1?x=1"));
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer key-1"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(!sent.hasHeader("Accept"));
        // QJsonObject keeps its keys sorted, so the compact form is the same bytes on both sides
        // whatever order the keys were given in.
        QCOMPARE(sent.body, QJsonDocument(body).toJson(QJsonDocument::Compact));

        // A request without a body still says it speaks JSON, and sends nothing.
        server->enqueue("GET", "/v1/agents", ScriptedAnswer::json(200, QJsonObject{{"name", "x"}}));
        await(client->request<Named>("/agents", "GET"));
        QCOMPARE(server->requests().at(1).header("Content-Type"), QByteArray("application/json"));
        QVERIFY(server->requests().at(1).body.isEmpty());
    }

    // A key may change while a request waits to be retried, so each attempt has to ask for it
    // again instead of reusing the first header.
    void keyIsReadAfreshEachAttempt()
    {
        int seen = 0;
        // The handler runs while the first request is being answered. That request already carries
        // key-1, so the new key can show only in the second one.
        server->handle("GET", "/v1/things", [&](const RecordedRequest &) {
            if (++seen == 1)
                setup->apiKey.set(QStringLiteral("key-2"));
            // The 503 makes the GET come back for another attempt; the second time, seen is 2 and
            // the answer is 200.
            return ScriptedAnswer::json(seen == 1 ? 503 : 200, QJsonObject{{"name", "n"}});
        });
        await(client->request<Named>("/things", "GET"));
        QCOMPARE(server->requests().at(0).header("Authorization"), QByteArray("Bearer key-1"));
        QCOMPARE(server->requests().at(1).header("Authorization"), QByteArray("Bearer key-2"));

        // Signed out while a request waits to retry: the next attempt sends nothing.
        server->handle("GET", "/v1/other", [&](const RecordedRequest &) {
            setup->apiKey.set(std::nullopt);
            return ScriptedAnswer::json(503, QJsonObject{});
        });
        const auto error = expectThrow<APIError>(client->request<Named>("/other", "GET"));
        // The caller hears about the missing key, not about the 503 that came before it.
        QCOMPARE(error.kind(), APIError::Kind::unauthorized);
        // Two requests to /things and one to /other; the attempt without a key never reached the
        // server.
        QCOMPARE(server->requestCount(), 3);
    }

    // A call can bring its own key, which is needed to take back a push token after the stored key
    // is gone.
    void keyForOneCall()
    {
        setup->apiKey.set(std::nullopt);
        server->enqueue("DELETE", "/v1/notifications/push-token", ScriptedAnswer::json(200, QJsonObject{}));
        await(client->request<EmptyResponse>("/notifications/push-token", "DELETE", QJsonObject{{"token", "t"}}, 3,
                                         QStringLiteral("old-key")));
        QCOMPARE(server->requests().first().header("Authorization"), QByteArray("Bearer old-key"));
        // The key given to the call must not end up as the client's own.
        QVERIFY(!client->apiKey().has_value());
    }

    // Each of these fails without a request and without a wait, even where several attempts are
    // allowed.
    void failsBeforeSending_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("no key") << "/agents" << false << 3 << "unauthorized";
        // Both the space and the missing key are wrong here; the outcome shows that the address is
        // checked first.
        QTest::newRow("bad address, no key") << "/agents/a b" << false << 3 << "invalidURL";
        QTest::newRow("bad percent-encoding") << "/agents/%zz" << true << 3 << "invalidURL";
        // Under the usual URL rules, /environments/../agents shrinks to /agents, so a file or
        // folder name could turn the call into one for another resource. Such paths are refused,
        // not shortened.
        QTest::newRow("dot-dot segment") << "/environments/../agents" << true << 3 << "invalidURL";
        // %2E and %2e both stand for a dot, so the check has to see through the encoding in either
        // letter case.
        QTest::newRow("encoded dot-dot segment") << "/environments/%2E%2e/agents" << true << 3 << "invalidURL";
        QTest::newRow("dot segment") << "/environments/./files" << true << 3 << "invalidURL";
        // With zero attempts nothing is ever tried, yet the call must still end in an error and
        // not in an empty success.
        QTest::newRow("no attempts") << "/agents" << true << 0 << "networkError";
    }
    void failsBeforeSending()
    {
        QFETCH(QString, path);
        QFETCH(bool, withKey);
        QFETCH(int, attempts);
        QFETCH(QString, outcome);
        if (!withKey)
            setup->apiKey.set(std::nullopt);
        const QString result = errorKind([&]() -> QCoro::Task<> {
            co_await client->request<EmptyResponse>(path, "GET", {}, attempts);
        });
        QCOMPARE(result, outcome);
        QCOMPARE(server->requestCount(), 0);
        QVERIFY(clock->sleeps().isEmpty());
    }

    // A success answer that is not the record: a decoding failure, which says the service's
    // words when the answer holds them (its JSON error, or one short line of plain text) and
    // never shows anything else of it.
    void answersThatDoNotDecode_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Whether the same bytes satisfy a call that expects nothing: blank bodies, null and any
        // of these objects do, other text does not.
        QTest::addColumn<bool>("emptyResponseReads");
        QTest::addColumn<QString>("said"); // empty: the answer says nothing a person reads
        QTest::newRow("empty body") << QByteArray() << true << "";
        QTest::newRow("only a line feed") << QByteArray("\n") << true << "";
        QTest::newRow("not JSON") << QByteArray("<html>") << false << "";
        QTest::newRow("missing field") << QByteArray("{\"other\":1}") << true << "";
        QTest::newRow("bare null") << QByteArray("null") << true << "";
        // The line end is trimmed before the text is quoted, so a trailing break does not make it
        // two lines.
        QTest::newRow("a line of text") << QByteArray("overloaded\r\n") << false << "overloaded";
        // EmptyResponse accepts any of the objects here, this one too, while Named misses its
        // field and the error then quotes "busy".
        QTest::newRow("the service's JSON error") << QByteArray(R"({"error":"busy"})") << true << "busy";
        QTest::newRow("two lines of text") << QByteArray("overloaded\ntry again later") << false << "";
        // 2000 characters are too many for one short line, so none of them is shown, not even the
        // beginning.
        QTest::newRow("a long text") << QByteArray(2000, 'x') << false << "";
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe over") << false << "";
        // The leading space must not hide that this is markup.
        QTest::newRow("a page without its markup start") << QByteArray(" <p>Bad gateway</p>") << false << "";
    }
    void answersThatDoNotDecode()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, emptyResponseReads);
        QFETCH(QString, said);
        // The answer stays in place for two calls, first as a Named and then as an EmptyResponse.
        server->always("GET", "/v1/x", ScriptedAnswer(200).body(body));

        const auto error = expectThrow<APIError>(client->request<Named>("/x", "GET"));
        QCOMPARE(error.kind(), APIError::Kind::decodingError);
        // The service did answer, so a body that cannot be read is not asked for again.
        QCOMPARE(server->requestCount(), 1);
        const QString words = QStringLiteral("The service said “%1”.").arg(said);
        // Without words to quote, the message must not hold the quoting sentence at all, not even
        // around an empty string.
        if (said.isEmpty())
            QVERIFY2(!error.description().contains(QStringLiteral("The service said")), qPrintable(error.description()));
        else
            QCOMPARE(error.description(), L("error_decoding %@", {words}));

        const QString any = errorKind([&]() -> QCoro::Task<> { co_await client->request<EmptyResponse>("/x", "GET"); });
        QCOMPARE(any, emptyResponseReads ? QStringLiteral("ok") : QStringLiteral("decodingError"));
    }

    // An answer with texts of megabytes (a run's whole output) is read on a worker and kept out of
    // Qt's JSON values there: each record holds its text whole, as the service wrote it, and a
    // broken answer that size still fails as one that does not decode.
    void answersWithLongTexts()
    {
        QString output;
        // Quotes, backslashes, line feeds, an accented letter and an emoji, which takes two UTF-16
        // units, make the reader undo every sort of escape the text needs. The size is counted in
        // UTF-16 units and passes five million.
        for (int line = 0; output.size() < 5 * 1024 * 1024; ++line)
            output += QStringLiteral("%1 [build] \"unit_%1.cpp\" \\ compiled é 😀\n").arg(line);
        // The metadata repeats the text with "!" at its end, so a reader that mixed up the two
        // long strings would be noticed.
        const QJsonObject log{{"threadId", "t"},
                              {"logs", QJsonArray{QJsonObject{{"time", "1"}, {"type", "info"}, {"message", output},
                                                              {"eventType", "tool_result"},
                                                              {"metadata", QJsonObject{{"output", output + "!"}}}}}}};
        const QByteArray body = QJsonDocument(log).toJson(QJsonDocument::Compact);
        server->always("GET", "/v1/threads/t/logs", ScriptedAnswer(200).body(body));
        const ThreadLogsResponse read = await(client->request<ThreadLogsResponse>("/threads/t/logs", "GET"));
        QCOMPARE(read.logs.size(), 1);
        // Compared with == inside QVERIFY, so a mismatch does not put megabytes of text into the
        // test log.
        QVERIFY(read.logs.first().message == output);
        QVERIFY(read.logs.first().metadata->output == output + "!");
        QCOMPARE(read.threadId, QStringLiteral("t"));

        // Without its last byte the outermost object is never closed, although both long texts are
        // complete.
        server->always("GET", "/v1/threads/u/logs", ScriptedAnswer(200).body(body.chopped(1)));
        const auto error = expectThrow<APIError>(client->request<ThreadLogsResponse>("/threads/u/logs", "GET"));
        QCOMPARE(error.kind(), APIError::Kind::decodingError);
    }

    // "No content" (204, or 201 without a body) is success for a call that reads nothing, and
    // still a decoding failure for one that expects a record.
    void noContentStatuses_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::newRow("DELETE 204") << QByteArray("DELETE") << 204;
        QTest::newRow("POST 204") << QByteArray("POST") << 204;
        QTest::newRow("POST 201 without a body") << QByteArray("POST") << 201;
    }
    void noContentStatuses()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        // No body is scripted, and the answer stays in place for both calls below.
        server->always(method, "/v1/x", ScriptedAnswer(status));

        await(client->request<EmptyResponse>("/x", QString::fromLatin1(method)));
        const auto error = expectThrow<APIError>(client->request<Named>("/x", QString::fromLatin1(method)));
        // The status is a success, so this is no HTTP error: what is missing is the record.
        QCOMPARE(error.kind(), APIError::Kind::decodingError);
        // Neither is worth another attempt.
        QCOMPARE(server->requestCount(), 2);
        QVERIFY(clock->sleeps().isEmpty());
    }

    void httpErrorText()
    {
        // The body is kept in responseText(), while the description names only the status.
        server->enqueue("GET", "/v1/tea", ScriptedAnswer::text(418, "short and stout"));
        auto error = expectThrow<APIError>(client->request<Named>("/tea", "GET"));
        QCOMPARE(error.kind(), APIError::Kind::httpError);
        QCOMPARE(error.statusCode(), 418);
        QCOMPARE(error.responseText(), QStringLiteral("short and stout"));
        // The %lld placeholder stands for a 64-bit number, hence the qint64.
        QCOMPARE(error.description(), L("error_http %lld", {qint64(418)}));
        QVERIFY(error.description().contains(QStringLiteral("418")));

        // The bytes 0xff and 0xfe cannot occur in UTF-8, so the body is not taken as text and the
        // fixed wording stands in for it.
        server->enqueue("GET", "/v1/tea", ScriptedAnswer(400).body("\xff\xfe broken"));
        error = expectThrow<APIError>(client->request<Named>("/tea", "GET"));
        QCOMPARE(error.statusCode(), 400);
        QCOMPARE(error.responseText(), QStringLiteral("Unknown error"));
    }

    void everyErrorHasItsCatalogText()
    {
        // A new kind of error has to be added here by hand. The two checks after the loop pick
        // entries by position, so new ones belong at the end.
        const QList<APIError> errors{
            APIError::decodingError(JsonDecodeError(QStringLiteral("data[0].id"), QStringLiteral("missing"))),
            APIError::httpError(418, QStringLiteral("t")),
            APIError::networkError(APIError::Underlying::invalidResponse()),
            APIError::streamError(QStringLiteral("boom")),
            APIError::invalidURL(), APIError::noData(), APIError::unauthorized(), APIError::paymentRequired(),
            APIError::notFound(), APIError::rateLimited(), APIError::serverError(),
        };
        for (const APIError &error : errors) {
            const QString text = error.description();
            // A key without a catalog entry would come out as the key itself, and these keys begin
            // with "error_".
            QVERIFY2(!text.startsWith(QStringLiteral("error_")), qPrintable(text));
            // A placeholder left over would mean that the argument was never filled in.
            QVERIFY(!text.contains(QStringLiteral("%@")) && !text.contains(QStringLiteral("%lld")));
        }
        QVERIFY(errors.at(0).description().contains(QStringLiteral("data[0].id")));
        QVERIFY(errors.at(3).description().contains(QStringLiteral("boom")));
    }

    void redirectsAreNotFollowed()
    {
        // A second server on its own port counts as another host. Following the redirect would
        // carry the request, and possibly the key, over there.
        LoopbackServer elsewhere;
        elsewhere.always("", "/steal", ScriptedAnswer::json(200, QJsonObject{{"name", "stolen"}}));
        // A 307 asks for the same method and body to be sent again, so a client that followed it
        // would repeat the POST elsewhere.
        server->enqueue("POST", "/v1/away",
                        ScriptedAnswer(307).header("Location", elsewhere.baseUrl().toUtf8() + "/steal"));
        // This one stays on the same server and must not be followed either; no answer is scripted
        // for the new address.
        server->enqueue("GET", "/v1/old", ScriptedAnswer(302).header("Location", "/v1/new"));

        auto error = expectThrow<APIError>(client->request<Named>("/away", "POST", QJsonObject{}));
        QCOMPARE(error.kind(), APIError::Kind::httpError);
        QCOMPARE(error.statusCode(), 307);
        error = expectThrow<APIError>(client->request<Named>("/old", "GET"));
        QCOMPARE(error.statusCode(), 302);

        QCOMPARE(elsewhere.requestCount(), 0);
        QCOMPARE(server->requestCount(), 2);
    }

    // The first limit is for silence, the second for the whole exchange. In each half the other
    // limit is 10 s, so it cannot be the one that ends the call. POST is used because it is not
    // retried, which keeps each half to a single time-out.
    void timeOuts()
    {
        // Silence: nothing at all comes back.
        client->setTimeouts(100ms, 10s);
        server->always("POST", "/v1/quiet", ScriptedAnswer::silent());
        auto error = expectThrow<TransportError>(client->request<Named>("/quiet", "POST", QJsonObject{}));
        QVERIFY2(error.isTimeout(), error.what());

        // An exchange that keeps the line open past the whole-exchange limit.
        client->setTimeouts(10s, 150ms);
        // The first byte of a body arrives and then nothing more, so the exchange has begun but
        // never ends.
        server->always("POST", "/v1/slow", ScriptedAnswer(200).chunk("{").hang());
        error = expectThrow<TransportError>(client->request<Named>("/slow", "POST", QJsonObject{}));
        QVERIFY2(error.isTimeout(), error.what());
    }

    void downloadAndUpload()
    {
        // Each byte value occurs once, zero included, so a detour through text would change the
        // data.
        QByteArray bytes;
        for (int i = 0; i < 256; ++i)
            bytes.append(char(i));
        // The escaped space has to reach the server as it was given, neither decoded nor escaped a
        // second time.
        server->enqueue("GET", "/v1/environments/e1/files/download/a%20b/c.bin", ScriptedAnswer(200).body(bytes));
        QCOMPARE(await(client->downloadData("/environments/e1/files/download/a%20b/c.bin")), bytes);
        const RecordedRequest &get = server->requests().last();
        QCOMPARE(get.header("Authorization"), QByteArray("Bearer key-1"));
        QCOMPARE(get.header("Content-Type"), QByteArray("application/json"));

        // An empty file is a valid download, unlike an empty answer where a record is expected.
        server->enqueue("GET", "/v1/empty", ScriptedAnswer(200));
        QCOMPARE(await(client->downloadData("/empty")), QByteArray());

        // One attempt only, whatever the status.
        for (int status : {429, 503, 404}) {
            server->enqueue("GET", "/v1/gone", ScriptedAnswer::text(status, "x"));
            // Earlier downloads have been counted too, so only the difference tells how many
            // requests this one made.
            const int before = server->requestCount();
            const QString result = errorKind([&]() -> QCoro::Task<> { co_await client->downloadData("/gone"); });
            QCOMPARE(result, status == 429 ? QStringLiteral("rateLimited")
                             : status == 503 ? QStringLiteral("serverError")
                                             : QStringLiteral("notFound"));
            QCOMPARE(server->requestCount(), before + 1);
        }
        QVERIFY(clock->sleeps().isEmpty());
    }

    // What the service receives of an upload, byte for byte, whether the file comes from the disk
    // in pieces or from bytes in hand, and however many pieces it takes: the form of the fixture,
    // its file part holding the file.
    void uploadBodyIsByteExact_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<qsizetype>("size"); // -1: the fixture's own 258 bytes
        QTest::newRow("from the disk") << "disk" << qsizetype(-1);
        QTest::newRow("bytes in hand") << "bytes" << qsizetype(-1);
        // Five full pieces and a shorter sixth one.
        QTest::newRow("from the disk, many pieces") << "disk" << qsizetype(5 * FileReader::pieceSize + 12345);
        // The file ends just where a piece ends, so the reader must neither send an extra piece
        // nor lose the last one.
        QTest::newRow("from the disk, one piece exactly") << "disk" << qsizetype(FileReader::pieceSize);
        // The last piece is a single byte.
        QTest::newRow("bytes in hand, many pieces") << "bytes" << qsizetype(3 * FileReader::pieceSize + 1);
    }
    void uploadBodyIsByteExact()
    {
        QFETCH(QString, source);
        QFETCH(qsizetype, size);
        QByteArray fixtureData;
        for (int i = 0; i < 256; ++i)
            fixtureData.append(char(i));
        // The data ends in the same line break that the form puts after a file, so 258 bytes must
        // arrive and not 256.
        fixtureData.append("\r\n");
        QFile fixture(qEnvironmentVariable("BREVANTO_TEST_FIXTURES") + "/service/upload_body.bin");
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QByteArray form = fixture.readAll();
        // The form around the file, as the fixture holds it.
        const qsizetype at = form.indexOf(fixtureData);
        QVERIFY(at > 0);
        const QByteArray head = form.first(at);
        const QByteArray tail = form.sliced(at + fixtureData.size());

        QByteArray data = fixtureData;
        if (size >= 0) {
            data.resize(size);
            // Seeding with the size gives the same bytes on every run, so a failure can be
            // repeated.
            QRandomGenerator random(size);
            for (char &byte : data)
                byte = char(random.bounded(256));
        }
        QTemporaryDir dir;
        std::shared_ptr<FileReader> content;
        if (source == QLatin1String("disk")) {
            QFile file(dir.filePath(QStringLiteral("data.bin")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(data);
            // Closing flushes the data to the disk before the reader opens the file and takes its
            // length.
            file.close();
            content = await(FileReader::open(file.fileName()));
        } else {
            content = FileReader::ofBytes(data);
        }

        // The boundary is normally a new UUID for each form. It is fixed here because the fixture
        // was written with this one.
        Uuid::setGenerator([] { return QStringLiteral("0F1E2D3C-4B5A-4978-8796-A5B4C3D2E1F0"); });
        server->enqueue("POST", "/v1/environments/e1/files/upload", ScriptedAnswer::json(200, QJsonObject{{"ok", true}}));
        QList<std::pair<qint64, qint64>> progress;
        // A quote or line break in the name must not end the parameter or the header line.
        await(client->uploadFile("/environments/e1/files/upload", QString::fromUtf8("docs/Caf\u00e9"),
                                 QString::fromUtf8("r\u00e9sum\u00e9 \"final\"\r\n.txt"), std::move(content),
                                 [&](qint64 sent, qint64 total) { progress.append({sent, total}); }));
        // Puts the usual generator back, since the setting is shared by the whole process and
        // later tests expect boundaries that differ.
        Uuid::setGenerator({});

        const RecordedRequest &sent = server->requests().first();
        // A plain == avoids printing a large form when the bytes differ.
        QVERIFY(sent.body == head + data + tail);
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("multipart/form-data; boundary=0F1E2D3C-4B5A-4978-8796-A5B4C3D2E1F0"));
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer key-1"));
        QVERIFY(!sent.hasHeader("Accept"));
        // The progress told only grows, and ends at the whole form.
        QVERIFY(!progress.isEmpty());
        for (qsizetype i = 1; i < progress.size(); ++i)
            QVERIFY(progress.at(i).first > progress.at(i - 1).first);
        // The total counts the whole form with its headers and boundaries, not just the file.
        QCOMPARE(progress.last(), std::make_pair(qint64(sent.body.size()), qint64(sent.body.size())));
    }

    void uploadEdges()
    {
        server->always("POST", "/v1/up", ScriptedAnswer::json(200, QJsonObject{}));
        QTemporaryDir dir;
        QFile empty(dir.filePath(QStringLiteral("a.txt")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        // An empty file from the disk and empty bytes in hand have to give the same form, apart
        // from the boundary.
        await(client->uploadFile("/up", QString(), QStringLiteral("a.txt"), await(FileReader::open(empty.fileName()))));
        await(client->uploadFile("/up", QString(), QStringLiteral("a.txt"), FileReader::ofBytes(QByteArray())));

        QStringList boundaries;
        for (const RecordedRequest &sent : server->requests()) {
            // A UUID holds no equals sign, so what follows the last one is the whole boundary.
            const QString boundary = QString::fromLatin1(sent.header("Content-Type").split('=').last());
            QVERIFY(Uuid::isCanonical(boundary));
            boundaries.append(boundary);
            const QByteArray d = "--" + boundary.toLatin1();
            // The empty "path" value and the empty file each leave just their line ends.
            QCOMPARE(sent.body, d + "\r\nContent-Disposition: form-data; name=\"path\"\r\n\r\n\r\n" + d
                                   + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n"
                                     "Content-Type: application/octet-stream\r\n\r\n\r\n"
                                   + d + "--\r\n");
            // Each of the three delimiters is 2 dashes and 36 characters, 114 in all. The rest is
            // 51 for the "path" part, 65 + 44 for the file's two header lines and its line ends,
            // and 4 to close: 278, of which 5 are the name "a.txt".
            QCOMPARE(sent.body.size(), 273 + 5);
        }
        // With the generator left alone, no two forms share a boundary.
        QVERIFY(boundaries.at(0) != boundaries.at(1));

        // Failures are mapped once, without retrying.
        server->enqueue("POST", "/v1/full", ScriptedAnswer::text(503, "busy"));
        QCOMPARE(expectThrow<APIError>(client->uploadFile("/full", "", "a", FileReader::ofBytes("x"))).kind(),
                 APIError::Kind::serverError);
        setup->apiKey.set(std::nullopt);
        QCOMPARE(expectThrow<APIError>(client->uploadFile("/up", "", "a", FileReader::ofBytes("x"))).kind(),
                 APIError::Kind::unauthorized);
        // Two empty uploads and one 503; without a key nothing was sent.
        QCOMPARE(server->requestCount(), 3);
    }

    // A file that cannot be read to the length announced for it (it shrank after it was opened)
    // fails the upload in the file's words, and the service never gets a whole form: a shorter
    // file passed off as the one chosen would be a wrong file taken as written.
    void aFileThatShrinksIsNeverSentShort()
    {
        server->always("POST", "/v1/up", ScriptedAnswer::json(200, QJsonObject{}));
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("log.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4 * FileReader::pieceSize, 'x'));
        file.close();
        // The length is taken now, at four pieces, and announced to the service before the file
        // shrinks.
        std::shared_ptr<FileReader> content = await(FileReader::open(file.fileName()));
        // Cuts the file that the reader already has open. One piece can still be read in full, so
        // the shortage shows only once the upload is under way.
        QVERIFY(file.resize(FileReader::pieceSize + 10));
        // The file's own error comes through, not a transport error from the connection that was
        // given up.
        const FileError error = expectThrow<FileError>(client->uploadFile("/up", "", "log.txt", std::move(content)));
        QCOMPARE(error.description(), L("error_file_changed"));
        // The peer got the head and part of the form, never the whole of it.
        QCOMPARE(server->requestCount(), 0);
    }

    // A download to the disk: the file arrives whole in its place, or nothing is there, also when
    // the answer is cut, reset or refused; what was at the place before stays until the whole
    // file replaces it.
    void downloadToFileIsWholeOrNothing_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("outcome"); // "ok", "transport" or an APIError kind
        QTest::newRow("whole, with its length") << "length" << "ok";
        QTest::newRow("whole, chunked") << "chunked" << "ok";
        QTest::newRow("cut before its end") << "cut" << "transport";
        QTest::newRow("reset in the middle") << "reset" << "transport";
        QTest::newRow("refused") << "refused" << "httpError";
        QTest::newRow("not found") << "missing" << "notFound";
    }
    void downloadToFileIsWholeOrNothing()
    {
        QFETCH(QString, answer);
        QFETCH(QString, outcome);
        // 3 MiB and 7 bytes, so the body spans many network reads and does not end on a round
        // size.
        QByteArray body(3 * 1024 * 1024 + 7, Qt::Uninitialized);
        QRandomGenerator random(7);
        for (char &byte : body)
            byte = char(random.bounded(256));
        const QByteArray path = "/v1/environments/e1/files/download/big.bin";
        if (answer == QLatin1String("length"))
            server->enqueue("GET", path, ScriptedAnswer::text(200, body));
        else if (answer == QLatin1String("chunked"))
            server->enqueue("GET", path, ScriptedAnswer(200).chunk(body.first(1000000)).chunk(body.sliced(1000000)));
        else if (answer == QLatin1String("cut"))
            server->enqueue("GET", path, ScriptedAnswer::text(200, body).cutAt(body.size() - 100));
        else if (answer == QLatin1String("reset"))
            server->enqueue("GET", path, ScriptedAnswer(200).chunk(body.first(2000000)).reset());
        else if (answer == QLatin1String("refused"))
            server->enqueue("GET", path, ScriptedAnswer::text(409, "storage is asleep"));
        else
            server->enqueue("GET", path, ScriptedAnswer::text(404, "gone"));

        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("big.bin"));
        QFile before(target);
        // An older file already sits at the target, so a failed download can be seen to leave it
        // alone, and a good one to replace it.
        QVERIFY(before.open(QIODevice::WriteOnly));
        before.write("what was there");
        before.close();
        QList<std::pair<qint64, qint64>> progress;
        const std::function<void(qint64, qint64)> told = [&](qint64 done, qint64 total) { progress.append({done, total}); };
        // The target and the progress function are locals of the test, so they outlive the
        // coroutine that refers to them.
        const QString result = errorKind([&]() -> QCoro::Task<> {
            co_await client->downloadToFile("/environments/e1/files/download/big.bin", target,
                                            FileWriter::Reader::person, told);
        });
        QCOMPARE(result, outcome);
        QFile after(target);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QVERIFY(after.readAll() == (outcome == QLatin1String("ok") ? body : QByteArray("what was there")));
        // Nothing half-written beside it, also once the writer has gone.
        QTRY_COMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.bin"});
        // After a failure the number of progress reports depends on how far the answer got, so
        // they are compared only for whole files.
        if (outcome == QLatin1String("ok")) {
            QCOMPARE(progress.last().first, body.size());
            // A chunked answer has no known total, which is reported as -1.
            QCOMPARE(progress.last().second, answer == QLatin1String("length") ? body.size() : -1);
        }
    }
};

// Awaiting the coroutines and the loopback sockets needs an event loop, which the core application
// provides without a display.
QTEST_GUILESS_MAIN(APIClientTest)
#include "tst_api_client.moc"
