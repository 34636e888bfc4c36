// The service's stand-in as the local trial and the end-to-end tests use it: every account sees
// only its own data, and it answers in the shapes the client reads.
#include "StandinService.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

using namespace brevanto;

namespace {

const QString project = QStringLiteral("demo-standin-test");

// An identity token as the emulator makes them: unsigned, for the demo project.
QByteArray identityToken(const QString &user, const QString &audience = project)
{
    const QByteArray header = QByteArray(R"({"alg":"none"})").toBase64(QByteArray::Base64UrlEncoding);
    const QByteArray claims = QJsonDocument(QJsonObject{{"aud", audience}, {"sub", user}, {"user_id", user}})
                                  .toJson(QJsonDocument::Compact)
                                  .toBase64(QByteArray::Base64UrlEncoding);
    return header + '.' + claims + '.';
}

struct Answer {
    int status = 0;
    QJsonObject body;
};

} // namespace

class StandinTest : public QObject {
    Q_OBJECT

    standin::StandinService service{project};
    QNetworkAccessManager network;
    QString address;

    Answer call(const QByteArray &method, const QString &path, const QByteArray &token,
                const QJsonObject &body = {})
    {
        QNetworkRequest request(QUrl(address + path));
        request.setRawHeader("Authorization", "Bearer " + token);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        const QByteArray payload = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson();
        QNetworkReply *reply = network.sendCustomRequest(request, method, payload);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished())
            finished.wait(10000);
        Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                      QJsonDocument::fromJson(reply->readAll()).object()};
        reply->deleteLater();
        return answer;
    }

    QByteArray apiKey(const QString &user)
    {
        return call("GET", QStringLiteral("/api/user/streaming-key"), identityToken(user)).body.value("apiKey")
            .toString().toUtf8();
    }

    static QStringList titles(const Answer &list)
    {
        QStringList titles;
        for (const QJsonValue &thread : list.body.value("data").toArray())
            titles.append(thread.toObject().value("title").toString());
        return titles;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const quint16 port = service.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port != 0);
        address = QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

    void eachAccountSeesOnlyItsOwnThreads()
    {
        const QByteArray ada = apiKey(QStringLiteral("ada")), bob = apiKey(QStringLiteral("bob"));
        QVERIFY(!ada.isEmpty());
        QVERIFY(ada != bob);
        const QJsonObject task{{"environmentId", "env-standin"}, {"title", "Ada's task"}};
        const Answer made = call("POST", QStringLiteral("/v1/threads"), ada, task);
        QCOMPARE(made.status, 200);
        const QString id = made.body.value("thread").toObject().value("id").toString();
        QVERIFY(!id.isEmpty());

        QCOMPARE(titles(call("GET", QStringLiteral("/v1/threads?limit=50"), ada)), QStringList{"Ada's task"});
        QCOMPARE(titles(call("GET", QStringLiteral("/v1/threads?limit=50"), bob)), QStringList());
        // Another account's thread is not there for it, neither to read nor to delete.
        QCOMPARE(call("GET", QStringLiteral("/v1/threads/") + id, bob).status, 404);
        QCOMPARE(call("DELETE", QStringLiteral("/v1/threads/") + id, bob).status, 404);
        QCOMPARE(call("GET", QStringLiteral("/v1/threads/") + id, ada).status, 200);
    }

    void threadOperationsAnswerWithTheThread()
    {
        const QByteArray key = apiKey(QStringLiteral("carol"));
        const QString id = call("POST", QStringLiteral("/v1/threads"), key, {{"environmentId", "env-standin"}})
                               .body.value("thread").toObject().value("id").toString();

        const Answer renamed = call("PATCH", QStringLiteral("/v1/threads/") + id, key, {{"title", "Renamed"}});
        QCOMPARE(renamed.status, 200);
        QCOMPARE(renamed.body.value("thread").toObject().value("title").toString(), QStringLiteral("Renamed"));
        QCOMPARE(call("PATCH", QStringLiteral("/v1/threads/") + id, key, {{"title", "  "}}).status, 400);

        const Answer copied = call("POST", QStringLiteral("/v1/threads/") + id + QStringLiteral("/copy"), key,
                                   {{"title", "Copy of Renamed"}});
        QCOMPARE(copied.status, 200);
        const QJsonObject copy = copied.body.value("thread").toObject();
        QVERIFY(copy.value("id").toString() != id);
        QCOMPARE(titles(call("GET", QStringLiteral("/v1/threads"), key)),
                 (QStringList{"Copy of Renamed", "Renamed"}));

        QCOMPARE(call("DELETE", QStringLiteral("/v1/threads/") + id, key).status, 200);
        QCOMPARE(titles(call("GET", QStringLiteral("/v1/threads"), key)), QStringList{"Copy of Renamed"});
    }

    // A planned task's life: made, listed, renamed, run now (which leaves a finished thread with
    // the instructions and an answer), deleted; another account never sees it.
    void plannedTaskRunsNowIntoAThread()
    {
        const QByteArray key = apiKey(QStringLiteral("dora"));
        const Answer made = call("POST", QStringLiteral("/v1/schedules"), key,
                                 {{"name", "Morning digest"}, {"task", "Summarise the inbox"},
                                  {"environmentId", "env-standin"}, {"scheduleType", "recurring"},
                                  {"cronExpression", "0 9 * * *"}, {"timezone", "UTC"}, {"enabled", true}});
        QCOMPARE(made.status, 201);
        const QJsonObject schedule = made.body.value("schedule").toObject();
        const QString id = schedule.value("id").toString();
        QVERIFY(!id.isEmpty());
        QVERIFY(schedule.contains("createdAt") && schedule.contains("nextRunAt"));
        QCOMPARE(call("POST", QStringLiteral("/v1/schedules"), key, {{"name", "No task"}}).status, 400);
        QCOMPARE(call("GET", QStringLiteral("/v1/schedules"), apiKey(QStringLiteral("erin"))).body.value("data").toArray().size(), 0);
        QCOMPARE(call("POST", QStringLiteral("/v1/schedules/") + id + QStringLiteral("/trigger"), apiKey(QStringLiteral("erin"))).status, 404);

        const Answer renamed = call("PATCH", QStringLiteral("/v1/schedules/") + id, key, {{"name", "Inbox digest"}});
        QCOMPARE(renamed.body.value("schedule").toObject().value("name").toString(), QStringLiteral("Inbox digest"));
        QCOMPARE(renamed.body.value("schedule").toObject().value("cronExpression").toString(), QStringLiteral("0 9 * * *"));

        QCOMPARE(call("POST", QStringLiteral("/v1/schedules/") + id + QStringLiteral("/trigger"), key).status, 200);
        const QJsonObject listed = call("GET", QStringLiteral("/v1/schedules"), key).body.value("data").toArray().first().toObject();
        QCOMPARE(listed.value("runCount").toInt(), 1);
        QVERIFY(listed.contains("lastRunAt"));
        const Answer threads = call("GET", QStringLiteral("/v1/threads"), key);
        QCOMPARE(titles(threads), QStringList{"Inbox digest"});
        const QString threadId = threads.body.value("data").toArray().first().toObject().value("id").toString();
        const QJsonArray messages = call("GET", QStringLiteral("/v1/threads/") + threadId + QStringLiteral("/messages"), key)
                                        .body.value("data").toArray();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.first().toObject().value("content").toString(), QStringLiteral("Summarise the inbox"));

        QCOMPARE(call("DELETE", QStringLiteral("/v1/schedules/") + id, key).status, 200);
        QCOMPARE(call("GET", QStringLiteral("/v1/schedules"), key).body.value("data").toArray().size(), 0);
    }

    // E-mail links after the code, Telegram at once; each account has its own links.
    void integrationsLinkPerAccount()
    {
        const QByteArray fay = identityToken(QStringLiteral("fay"));
        QCOMPARE(call("GET", QStringLiteral("/api/user/email"), fay).body, QJsonObject({{"linked", false}, {"verified", false}}));
        const Answer linked = call("POST", QStringLiteral("/api/user/email"), fay, {{"email", "fay@example.com"}});
        QCOMPARE(linked.status, 202);
        QCOMPARE(linked.body.value("verified").toBool(), false);
        QCOMPARE(call("PATCH", QStringLiteral("/api/user/email"), fay, {{"verificationCode", "000000"}}).status, 400);
        const Answer verified = call("PATCH", QStringLiteral("/api/user/email"), fay, {{"verificationCode", "123456"}});
        QCOMPARE(verified.body.value("verified").toBool(), true);
        QCOMPARE(verified.body.value("email").toString(), QStringLiteral("fay@example.com"));
        QCOMPARE(call("GET", QStringLiteral("/api/user/email"), identityToken(QStringLiteral("gus"))).body.value("linked").toBool(), false);
        QCOMPARE(call("POST", QStringLiteral("/api/user/telegram"), fay, {{"code", "42"}}).body.value("verified").toBool(), true);
        QVERIFY(call("POST", QStringLiteral("/api/user/discord"), fay).body.value("oauthUrl").toString().startsWith("https://"));
        QCOMPARE(call("DELETE", QStringLiteral("/api/user/email"), fay).status, 200);
        QCOMPARE(call("GET", QStringLiteral("/api/user/email"), fay).body.value("linked").toBool(), false);
    }

    void credentialsAreChecked_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<int>("status");
        QTest::newRow("agent API without a key") << QByteArray("GET") << "/v1/threads" << QByteArray() << 401;
        QTest::newRow("agent API with an unknown key")
            << QByteArray("GET") << "/v1/threads" << QByteArray("sk-standin-made-up") << 401;
        QTest::newRow("agent API with an identity token")
            << QByteArray("GET") << "/v1/threads" << identityToken("dave") << 401;
        QTest::newRow("web app with another project's token")
            << QByteArray("GET") << "/api/user/streaming-key" << identityToken("dave", "elsewhere") << 401;
        QTest::newRow("web app signed in") << QByteArray("GET") << "/api/user/email" << identityToken("dave") << 200;
        QTest::newRow("briefing without credentials") << QByteArray("GET") << "/api/briefing/url" << QByteArray() << 200;
        QTest::newRow("unknown room") << QByteArray("GET") << "/v1/nothing-here" << QByteArray() << 401;
        QTest::newRow("unknown route signed in") << QByteArray("GET") << "/api/nothing-here" << identityToken("dave") << 404;
    }

    void credentialsAreChecked()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, token);
        QFETCH(int, status);
        QCOMPARE(call(method, path, token).status, status);
    }
};

QTEST_GUILESS_MAIN(StandinTest)
#include "tst_standin.moc"
