// The service's stand-in as the local trial and the end-to-end tests use it: every account sees
// only its own data, and it answers in the shapes the client reads.
#include "FileRoutes.h"
#include "StandinService.h"
#include "ThreadRoutes.h"
#include "TaskRuns.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "PatientWaits.h"

#include <csignal>

using namespace brevanto;

namespace {

// Both the tokens and the services under test are made with this id, so a token's audience matches
// by default. A token for another audience, such as "elsewhere", is answered with 401.
const QString project = QStringLiteral("demo-standin-test");

// An identity token as the emulator makes them: unsigned, for the demo project.
QByteArray identityToken(const QString &user, const QString &audience = project)
{
    const QByteArray header = QByteArray(R"({"alg":"none"})").toBase64(QByteArray::Base64UrlEncoding);
    // The user goes into both "sub" and "user_id". The same name serves as the account id when a
    // test reaches into the service directly, as with "jo" or "dave".
    const QByteArray claims = QJsonDocument(QJsonObject{{"aud", audience}, {"sub", user}, {"user_id", user}})
                                  .toJson(QJsonDocument::Compact)
                                  .toBase64(QByteArray::Base64UrlEncoding);
    // The closing dot leaves the third part, where a signature would go, empty. A token is thus
    // header, claims and nothing, still in three parts.
    return header + '.' + claims + '.';
}

// What came back from one request, in several readings. The body is an empty object when the
// answer is not a JSON object, so event streams, pages and downloaded files are checked through
// the raw bytes. A status of 0 means that no HTTP answer arrived.
struct Answer {
    int status = 0;
    QJsonObject body;
    QByteArray bytes;
    QByteArray contentType;
};

} // namespace

// Tests that need no special settings share one service through call(). Those that change its
// pace, choose runs by words or restart it make their own and use callOn(). The shared service
// keeps its data from one test to the next, so a test that counts or lists things needs an account
// name whose data no other test on that service changes.
class StandinTest : public QObject {
    Q_OBJECT

    standin::StandinService service{project};
    QNetworkAccessManager network;
    // Empty until initTestCase() has the service listening; call() depends on it.
    QString address;

    // The same as callOn(), aimed at the shared service.
    Answer call(const QByteArray &method, const QString &path, const QByteArray &token,
                const QJsonObject &body = {})
    {
        return callOn(address, method, path, token, body);
    }

    // Sends one request and returns only when its reply has finished or the wait has run out. For
    // a message posted to a thread this means the whole event stream: once it returns, the run is
    // over and its files, log and messages can be checked. A test that has to act during a run
    // must post by hand instead.
    Answer callOn(const QString &origin, const QByteArray &method, const QString &path, const QByteArray &token,
                  const QJsonObject &body = {})
    {
        QNetworkRequest request(QUrl(origin + path));
        // An empty token still sends the header, with nothing after "Bearer". That is how the rows
        // without a key or credentials are made.
        request.setRawHeader("Authorization", "Bearer " + token);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // An empty object means no payload at all, not "{}". The POST that asks for the Discord
        // link goes out this way.
        const QByteArray payload = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson();
        QNetworkReply *reply = network.sendCustomRequest(request, method, payload);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // The spy only counts signals sent after it was made. A reply that had already finished
        // would never signal again, and the wait would run until its limit.
        if (!reply->isFinished())
            (void)brevanto::test::waitForSignal(finished);
        const QByteArray bytes = reply->readAll();
        // The bytes are read once and kept, because a second readAll() would find nothing. Text
        // that is not JSON parses to a null document, whose object is empty, and a missing status
        // attribute converts to 0.
        Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                      QJsonDocument::fromJson(bytes).object(), bytes,
                      reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
        // The reply is left for the event loop to delete, as Qt asks for network replies. The
        // answer holds its own copies by then.
        reply->deleteLater();
        return answer;
    }

    // Trades an identity token for the account's API key. The two are not interchangeable: paths
    // under /api take the identity token, those under /v1 take the key. If the answer holds no key
    // the result is empty, and later calls with it are refused. An empty origin stands for the
    // shared service.
    QByteArray apiKey(const QString &user, const QString &origin = {})
    {
        return callOn(origin.isEmpty() ? address : origin, "GET", QStringLiteral("/api/user/streaming-key"),
                      identityToken(user))
            .body.value("apiKey")
            .toString()
            .toUtf8();
    }

    static QString listen(standin::StandinService &other)
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(other.listen(QHostAddress::LocalHost, 0));
    }

    // Starts the stand-in's program as the local trial does, keeping its data in `folder`; the
    // origin it listens on, once it says so.
    static QString startProgram(QProcess &program, const QString &folder)
    {
        // The program also gets port 0, so its address is not known beforehand and has to be read
        // from what it prints.
        program.start(QStringLiteral(BREVANTO_STANDIN_PROGRAM),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--project"), project,
                       QStringLiteral("--data"), folder});
        // Output can arrive in pieces, so reading goes on until a line is complete; otherwise half
        // a port number could be taken for the whole. The loop also ends when the program exits or
        // stays silent for 60 seconds, and the origin then comes out empty unless an address was
        // already read.
        QByteArray said;
        while (!said.contains('\n') && program.waitForReadyRead(60'000))
            said += program.readAllStandardOutput();
        const qsizetype at = said.indexOf("http://");
        return at < 0 ? QString() : QString::fromUtf8(said.mid(at).trimmed());
    }

    // Answers about a single thread wrap it in "thread". If any level is missing the id is empty,
    // so tests check for that before they compare ids.
    static QString threadIdOf(const Answer &made) { return made.body.value("thread").toObject().value("id").toString(); }

    // The names of the separately stored pieces, sorted so that two listings can be compared
    // directly. If the folder does not exist the list is empty.
    static QStringList partFiles(const QString &folder)
    {
        return QDir(QDir(folder).filePath(QStringLiteral("parts"))).entryList(QDir::Files, QDir::Name);
    }

    // Keeps the order of the answer, which lets the tests check that the newest thread comes
    // first.
    static QStringList titles(const Answer &list)
    {
        QStringList titles;
        for (const QJsonValue &thread : list.body.value("data").toArray())
            titles.append(thread.toObject().value("title").toString());
        return titles;
    }

private Q_SLOTS:
    // Qt Test runs this once before the test functions. A failure here stops the whole run, as
    // without a port none of the shared calls could work.
    void initTestCase()
    {
        const quint16 port = service.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port != 0);
        address = QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

    // Several rows hold words of more than one kind, and they fix which kind wins. Changing the
    // order in which kindFor() looks for its words can break them even when each word is still
    // known.
    void runKindByTaskWords_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("kind");
        QTest::newRow("research") << "Research grid batteries" << "research";
        // Holds both "research" and "search"; research has to win, although "web search" alone
        // gives a search.
        QTest::newRow("research before search") << "Research the web search market" << "research";
        QTest::newRow("web search") << "Do a web search on sodium-ion prices" << "search";
        QTest::newRow("search any case") << "SEARCH for flights" << "search";
        QTest::newRow("image") << "Draw an image of a lighthouse" << "image";
        QTest::newRow("picture") << "Make me a picture" << "image";
        QTest::newRow("report") << "Write the quarterly report" << "report";
        QTest::newRow("document") << "Draft a document about it" << "report";
        QTest::newRow("command") << "Run a command in the workspace" << "command";
        QTest::newRow("long code") << "Write the long code module" << "code";
        QTest::newRow("long line") << "Write the data file on one long line" << "line";
        QTest::newRow("long reply") << "Give me a long reply" << "reply";
        // "log" is in this task too, but the mixed scripts come first. The row with many steps
        // sets the same order against "log".
        QTest::newRow("mixed scripts") << "Fix it in mixed scripts and keep a log" << "mixed";
        QTest::newRow("chinese") << "Answer in Chinese" << "mixed";
        QTest::newRow("many steps") << "Fix it in many steps and keep a log" << "many";
        QTest::newRow("log") << "Build it and keep the log" << "log";
        QTest::newRow("right to left") << "Answer in Hebrew please" << "rtl";
        QTest::newRow("fail") << "Make it fail half-way" << "fail";
        QTest::newRow("error") << "Show me an error" << "fail";
        // The longer phrase wins over plain "error", which would give the "fail" kind.
        QTest::newRow("long error") << "Show me a long error" << "longError";
        QTest::newRow("pieces") << "Answer in pieces" << "pieces";
        QTest::newRow("steps only") << "Steps only, no answer" << "steps";
        QTest::newRow("think long") << "Think long about it" << "think";
        QTest::newRow("many photos") << "Copy many photos over" << "photos";
        QTest::newRow("short reply") << "Hello there" << "short";
        // Only whole words count: "imagery" is not "image" and "reportage" is not "report", so the
        // task falls back to the short reply.
        QTest::newRow("word inside another") << "The imagery of reportage" << "short";
    }
    // The kind depends on the task's text alone, so no service or account is needed here.
    void runKindByTaskWords()
    {
        QFETCH(QString, task);
        QFETCH(QString, kind);
        QCOMPARE(standin::TaskRuns::kindFor(task), kind);
    }

    // A task's words pick its run; the run leaves its files in the thread's workspace and its
    // log names them, which is where a reopened thread finds its created files.
    void aRunLeavesItsFiles()
    {
        standin::StandinService words(project);
        // Without a pause between events the run ends as fast as it can, and the blocking call
        // below returns at once.
        words.setEventPause(std::chrono::milliseconds(0));
        words.setRunsByTaskWords(true);
        const QString origin = listen(words);
        const QByteArray key = apiKey(QStringLiteral("erin"), origin);
        const QString id = callOn(origin, "POST", QStringLiteral("/v1/threads"), key, {{"environmentId", "env-standin"}})
                               .body.value("thread").toObject().value("id").toString();
        // "report" in the text selects the report run. The call returns after the stream has
        // closed, so the downloads below do not race with the run.
        const Answer streamed = callOn(origin, "POST", QStringLiteral("/v1/threads/%1/messages").arg(id), key,
                                       {{"content", "Write the quarterly report"}});
        QCOMPARE(streamed.status, 200);
        // The stream's last marker shows that the run came to its end and was not cut off.
        QVERIFY(streamed.bytes.contains("data: [DONE]"));

        const QString files = QStringLiteral("/v1/environments/env-standin/files/download/");
        const Answer page = callOn(origin, "GET", files + QStringLiteral("web/index.html"), key);
        QCOMPARE(page.status, 200);
        // The page names its style sheet and picture relative to itself. Both are fetched below as
        // web/style.css and web/images/hero.png, so the page's links lead to real files.
        QVERIFY(page.bytes.contains("href=\"style.css\""));
        QVERIFY(page.bytes.contains("src=\"images/hero.png\""));
        // The path is also the failure message, so a failing run says which file was missing.
        for (const char *path : {"web/style.css", "web/images/hero.png", "reports/summary.md",
                                 "reports/charts/revenue.png", "art/cover.png"})
            QVERIFY2(callOn(origin, "GET", files + QLatin1String(path), key).status == 200, path);
        // A PDF starts with these bytes, so this checks the content and not just that something
        // was served.
        QVERIFY(callOn(origin, "GET", files + QStringLiteral("reports/quarterly-report.pdf"), key).bytes.startsWith("%PDF-"));
        // Another account's workspace stays as it was.
        const QByteArray other = apiKey(QStringLiteral("fay"), origin);
        // Both accounts use the same environment id, "env-standin". The 404 shows that files are
        // kept by account as well as by environment.
        QCOMPARE(callOn(origin, "GET", files + QStringLiteral("web/index.html"), other).status, 404);

        // Gathers the paths across the log entries in the order they were logged. Entries without
        // file paths add nothing.
        QStringList logged;
        const Answer logs = callOn(origin, "GET", QStringLiteral("/v1/threads/%1/logs").arg(id), key);
        for (const QJsonValue &entry : logs.body.value("logs").toArray()) {
            const QJsonObject metadata = entry.toObject().value("metadata").toObject();
            for (const QJsonValue &path : metadata.value("filePaths").toArray())
                logged.append(path.toString());
        }
        // Paths in the log start with /workspace/, while the download route takes them without it:
        // "/workspace/web/index.html" is fetched as "web/index.html". The style sheet and pictures
        // are served too but are not named in the log.
        QCOMPARE(logged, (QStringList{"/workspace/reports/quarterly-report.pdf", "/workspace/web/index.html",
                                      "/workspace/reports/summary.md"}));
    }

    // The files sent along with a task stay with the person's message: the thread's messages and
    // its log both name them when read back.
    void sentAttachmentsStayWithTheMessage()
    {
        const QString origin = address;
        const QByteArray key = apiKey(QStringLiteral("gil"), origin);
        const QString id = callOn(origin, "POST", QStringLiteral("/v1/threads"), key, {{"environmentId", "env-standin"}})
                               .body.value("thread").toObject().value("id").toString();
        // The space in the file name is deliberate test data: name and path have to come back
        // exactly as they were sent.
        const QJsonArray sent{QJsonObject{{"id", "att-1"}, {"filename", "Meeting notes.txt"}, {"type", "document"},
                                          {"workspacePath", "/workspace/uploads/Meeting notes.txt"}}};
        QCOMPARE(callOn(origin, "POST", QStringLiteral("/v1/threads/%1/messages").arg(id), key,
                        {{"content", "Sum these up"}, {"attachments", sent}})
                     .status,
                 200);
        const QJsonArray messages = callOn(origin, "GET", QStringLiteral("/v1/threads/%1/messages").arg(id), key)
                                        .body.value("data").toArray();
        QVERIFY(!messages.isEmpty());
        // The person's message comes first in the thread and the answer after it, so the
        // attachments are looked for in the first entry.
        const QJsonArray kept = messages.first().toObject().value("attachments").toArray();
        QCOMPARE(kept.size(), 1);
        // The messages give the file's name as "name", although it was sent as "filename". The log
        // below keeps the sent objects unchanged, so the two need different checks.
        QCOMPARE(kept.first().toObject().value("name").toString(), QStringLiteral("Meeting notes.txt"));
        QCOMPARE(kept.first().toObject().value("workspacePath").toString(), QStringLiteral("/workspace/uploads/Meeting notes.txt"));
        const QJsonArray logs = callOn(origin, "GET", QStringLiteral("/v1/threads/%1/logs").arg(id), key)
                                    .body.value("logs").toArray();
        QVERIFY(!logs.isEmpty());
        // Compares the whole array, so a field that was dropped, added or renamed in the log fails
        // here.
        QCOMPARE(logs.first().toObject().value("attachments").toArray(), sent);
    }

    // A trial resumes where it stopped: threads, files, environments, planned tasks, linked
    // integrations and the API key are read back by the next stand-in that keeps its data in the same folder.
    void dataOutlivesTheStandin()
    {
        QTemporaryDir folder;
        QString threadId;
        QByteArray key;
        {
            standin::StandinService first(project);
            first.setEventPause(std::chrono::milliseconds(0));
            first.setRunsByTaskWords(true);
            // Set before listening, so that no request is taken before the data has its folder.
            QVERIFY(first.keepDataIn(folder.path()));
            const QString origin = listen(first);
            key = apiKey(QStringLiteral("gus"), origin);
            threadId = callOn(origin, "POST", QStringLiteral("/v1/threads"), key,
                              {{"environmentId", "env-standin"}, {"title", "Kept task"}})
                           .body.value("thread").toObject().value("id").toString();
            QCOMPARE(callOn(origin, "POST", QStringLiteral("/v1/threads/%1/messages").arg(threadId), key,
                            {{"content", "Draw an image of the coast"}})
                         .status,
                     200);
            QCOMPARE(callOn(origin, "POST", QStringLiteral("/v1/environments"), key, {{"name", "Kept environment"}}).status,
                     200);
            QCOMPARE(callOn(origin, "POST", QStringLiteral("/v1/schedules"), key,
                            {{"name", "Kept plan"}, {"task", "Say hi"}, {"environmentId", "env-standin"},
                             {"scheduleType", "recurring"}, {"cronExpression", "0 9 * * *"}, {"timezone", "UTC"},
                             {"enabled", true}})
                         .status,
                     201);
            const QByteArray gus = identityToken(QStringLiteral("gus"));
            // 202 means the address is noted but still waits for its code. The PATCH below
            // supplies the code and completes the link.
            QCOMPARE(callOn(origin, "POST", QStringLiteral("/api/user/email"), gus, {{"email", "gus@example.com"}}).status,
                     202);
            QCOMPARE(callOn(origin, "PATCH", QStringLiteral("/api/user/email"), gus, {{"verificationCode", "123456"}}).status,
                     200);
            QCOMPARE(callOn(origin, "POST", QStringLiteral("/api/user/telegram"), gus, {{"code", "42"}}).status, 200);
            // Written shortly after each change, without waiting for the stand-in to end.
            QTRY_VERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("standin.json"))));
            // The file can exist from an early change while later ones are still waiting to be
            // written. Saving now makes sure the last link is in it too.
            first.saveNow();
        }
        standin::StandinService second(project);
        QVERIFY(second.keepDataIn(folder.path()));
        const QString origin = listen(second);
        // The client still holds its key from the last launch.
        QCOMPARE(titles(callOn(origin, "GET", QStringLiteral("/v1/threads"), key)), QStringList{"Kept task"});
        const Answer messages = callOn(origin, "GET", QStringLiteral("/v1/threads/%1/messages").arg(threadId), key);
        // The person's message and the answer to it.
        QCOMPARE(messages.body.value("data").toArray().size(), 2);
        QCOMPARE(callOn(origin, "GET", QStringLiteral("/v1/environments/env-standin/files/download/art/storage-site.png"),
                        key)
                     .status,
                 200);
        // Collects names and only asks whether the made one is among them, so other environments
        // in the account do not matter.
        QStringList environments;
        for (const QJsonValue &environment :
             callOn(origin, "GET", QStringLiteral("/v1/environments"), key).body.value("data").toArray())
            environments.append(environment.toObject().value("name").toString());
        QVERIFY(environments.contains(QStringLiteral("Kept environment")));
        const Answer plans = callOn(origin, "GET", QStringLiteral("/v1/schedules"), key);
        QCOMPARE(plans.body.value("data").toArray().first().toObject().value("name").toString(),
                 QStringLiteral("Kept plan"));
        // Linked channels stay linked; the unlinked one stays as it was.
        const QByteArray gus = identityToken(QStringLiteral("gus"));
        // The identity token is made anew, yet it finds the same links: they belong to the user
        // named in the token, not to the token itself.
        const QJsonObject email = callOn(origin, "GET", QStringLiteral("/api/user/email"), gus).body;
        QCOMPARE(email.value("email").toString(), QStringLiteral("gus@example.com"));
        QVERIFY(email.value("linked").toBool() && email.value("verified").toBool());
        const QJsonObject telegram = callOn(origin, "GET", QStringLiteral("/api/user/telegram"), gus).body;
        QVERIFY(telegram.value("linked").toBool() && telegram.value("verified").toBool());
        QCOMPARE(telegram.value("telegramUsername").toString(), QStringLiteral("standin_user"));
        // The complete object is compared, so an unlinked channel must not carry leftover fields
        // such as a user name.
        QCOMPARE(callOn(origin, "GET", QStringLiteral("/api/user/discord"), gus).body,
                 QJsonObject({{"linked", false}, {"verified", false}}));
        // New ids never repeat the old ones.
        const QString next = callOn(origin, "POST", QStringLiteral("/v1/threads"), key, {{"environmentId", "env-standin"}})
                                 .body.value("thread").toObject().value("id").toString();
        // An empty id would also differ from the old one, so it is ruled out first.
        QVERIFY(!next.isEmpty());
        QVERIFY(next != threadId);
    }

    // The trial stops its stand-in with a signal (./dev sends SIGTERM; a terminal's Ctrl-C sends
    // SIGINT, and closing it SIGHUP). A thread made just before is there at the next start, and
    // its id is not given to the next thread.
    void aChangeAnsweredJustBeforeTheStopIsKept_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    // Needs the real program in its own process, since the signal would otherwise hit the test
    // itself. Each row starts with a fresh folder.
    void aChangeAnsweredJustBeforeTheStopIsKept()
    {
        QFETCH(int, signal);
        QTemporaryDir folder;
        QProcess first;
        const QString origin = startProgram(first, folder.path());
        // If no address was printed, the program's own error output becomes the failure message.
        QVERIFY2(!origin.isEmpty(), first.readAllStandardError().constData());
        const QByteArray key = apiKey(QStringLiteral("ida"), origin);
        // The signal follows this answer without a pause or a save. Whatever is still unwritten
        // has to be saved by the program on its way out.
        const QString sent = threadIdOf(callOn(origin, "POST", QStringLiteral("/v1/threads"), key,
                                               {{"environmentId", "env-standin"}, {"title", "Sent before the stop"}}));
        QVERIFY(!sent.isEmpty());
        ::kill(pid_t(first.processId()), signal);
        QVERIFY(first.waitForFinished(60'000));
        // A process killed by the signal would count as a crash exit. A normal exit with code 0
        // shows that the program caught the signal and ended by itself.
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);

        QProcess second;
        const QString again = startProgram(second, folder.path());
        QVERIFY(!again.isEmpty());
        // The second program listens on a port of its own, but the key from the first still opens
        // the account, so keys are kept along with threads.
        QCOMPARE(titles(callOn(again, "GET", QStringLiteral("/v1/threads"), key)), QStringList{"Sent before the stop"});
        const QString next = threadIdOf(callOn(again, "POST", QStringLiteral("/v1/threads"), key,
                                               {{"environmentId", "env-standin"}, {"title", "Next"}}));
        QVERIFY(!next.isEmpty());
        // The counter for ids has to survive the stop as well; starting it over could give the new
        // thread the old one's id.
        QVERIFY(next != sent);
        second.terminate();
        // Waits for the end so that the program no longer uses the folder when it is deleted.
        QVERIFY(second.waitForFinished(60'000));
    }

    // A large file of a workspace, a run's log and its messages lie in files of their own, written
    // when they change: a thread made afterwards writes the small main file again, not them, and
    // the next stand-in reads them all back.
    void aChangeWritesOnlyWhatChanged()
    {
        QTemporaryDir folder;
        // 4 << 20 is 4,194,304 bytes, far more than the rest of the data, so it shows at once if
        // the file's content lands in the main file.
        const QByteArray big(4 << 20, 'x');
        QString threadId;
        QByteArray key;
        QStringList pieces;
        {
            standin::StandinService first(project);
            first.setEventPause(std::chrono::milliseconds(0));
            QVERIFY(first.keepDataIn(folder.path()));
            const QString origin = listen(first);
            key = apiKey(QStringLiteral("jo"), origin);
            // Puts the file into the workspace directly, without a request. The account is named
            // as in the identity token, so the key for "jo" can download it later.
            first.routes<standin::FileRoutes>()->write(QStringLiteral("jo"), QStringLiteral("env-standin"),
                                                       QStringLiteral("logs/build.log"), big);
            threadId = threadIdOf(callOn(origin, "POST", QStringLiteral("/v1/threads"), key,
                                         {{"environmentId", "env-standin"}, {"title", "With a log"}}));
            QCOMPARE(callOn(origin, "POST", QStringLiteral("/v1/threads/%1/messages").arg(threadId), key,
                            {{"content", "Say hello"}})
                         .status,
                     200);
            // Writes what is pending, so that the folder's listing is settled before it is taken.
            first.saveNow();
            pieces = partFiles(folder.path());
            // The file's bytes, the thread's messages and its log at least (the workspace's
            // larger samples too).
            QVERIFY(pieces.size() >= 3);
            const QFileInfo main(folder.filePath(QStringLiteral("standin.json")));
            // The limit is 4,194,304 / 16 = 262,144 bytes. The main file could not stay below it
            // with the large file inside. On failure the actual size is printed.
            QVERIFY2(main.size() < big.size() / 16, qPrintable(QString::number(main.size())));

            QCOMPARE(callOn(origin, "POST", QStringLiteral("/v1/threads"), key,
                            {{"environmentId", "env-standin"}, {"title", "Later"}})
                         .status,
                     200);
            first.saveNow();
            // A changed piece gets a new file name, as the next step shows. The same names as
            // before therefore mean that the new thread did not cause any piece to be written
            // anew.
            QCOMPARE(partFiles(folder.path()), pieces);
            // A piece that changes is written anew, and the old one goes.
            first.routes<standin::FileRoutes>()->write(QStringLiteral("jo"), QStringLiteral("env-standin"),
                                                       QStringLiteral("logs/build.log"), big + "y");
            // One byte more is enough to make it a different piece.
            first.saveNow();
            const QStringList after = partFiles(folder.path());
            // The same count shows that the outdated piece was removed and not left beside the new
            // one.
            QCOMPARE(after.size(), pieces.size());
            // Sets make the difference countable both ways. If a, b, c became a, b, d, then c is
            // only in the first and d only in the second, one each.
            const QSet<QString> before(pieces.cbegin(), pieces.cend()), now(after.cbegin(), after.cend());
            QCOMPARE((before - now).size(), 1);
            QCOMPARE((now - before).size(), 1);
            pieces = after;
        }
        standin::StandinService second(project);
        QVERIFY(second.keepDataIn(folder.path()));
        const QString origin = listen(second);
        // The newest thread comes first, also after the data was read back.
        QCOMPARE(titles(callOn(origin, "GET", QStringLiteral("/v1/threads"), key)), (QStringList{"Later", "With a log"}));
        // Compares the full content, 4,194,305 bytes with the added "y", so neither the older
        // piece nor a shortened one would pass.
        QCOMPARE(callOn(origin, "GET", QStringLiteral("/v1/environments/env-standin/files/download/logs/build.log"), key)
                     .bytes,
                 big + "y");
        QCOMPARE(callOn(origin, "GET", QStringLiteral("/v1/threads/%1/messages").arg(threadId), key)
                     .body.value("data").toArray().size(),
                 2);
        QVERIFY(!callOn(origin, "GET", QStringLiteral("/v1/threads/%1/logs").arg(threadId), key)
                     .body.value("logs").toArray().isEmpty());
        // Read back, nothing changed: the next save keeps the same pieces.
        second.saveNow();
        // Loading and saving again must give the same names. Otherwise each start would rewrite
        // the large pieces.
        QCOMPARE(partFiles(folder.path()), pieces);
    }

    void helpAndLegalPagesAnswer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("help") << "/help" << "Help";
        QTest::newRow("support") << "/support" << "Support";
        QTest::newRow("privacy") << "/privacy" << "Privacy Policy";
        QTest::newRow("terms") << "/terms" << "Terms of Use";
        QTest::newRow("imprint") << "/imprint" << "Imprint";
    }
    // The pages are asked for with an empty token, as a browser without a sign-in would.
    void helpAndLegalPagesAnswer()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        const Answer page = call("GET", path, QByteArray());
        QCOMPARE(page.status, 200);
        // Only the start is compared, because a character set may follow the type.
        QVERIFY(page.contentType.startsWith("text/html"));
        QVERIFY(page.bytes.contains("<h1>" + title.toUtf8() + "</h1>"));
    }

    void eachAccountSeesOnlyItsOwnThreads()
    {
        const QByteArray ada = apiKey(QStringLiteral("ada")), bob = apiKey(QStringLiteral("bob"));
        QVERIFY(!ada.isEmpty());
        // If both accounts had the same key, the checks below could not tell them apart.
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
        // The answer is 404 as for a thread that does not exist, so it does not tell one account
        // about another's threads.
        QCOMPARE(call("DELETE", QStringLiteral("/v1/threads/") + id, bob).status, 404);
        // Still there for its owner, which proves that the refused delete changed nothing.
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
        // A title of blanks only counts as empty. The thread keeps "Renamed", as the list further
        // down confirms.
        QCOMPARE(call("PATCH", QStringLiteral("/v1/threads/") + id, key, {{"title", "  "}}).status, 400);

        const Answer copied = call("POST", QStringLiteral("/v1/threads/") + id + QStringLiteral("/copy"), key,
                                   {{"title", "Copy of Renamed"}});
        QCOMPARE(copied.status, 200);
        const QJsonObject copy = copied.body.value("thread").toObject();
        // The copy is a thread of its own, with its own id, and stands above the original in the
        // list.
        QVERIFY(copy.value("id").toString() != id);
        QCOMPARE(titles(call("GET", QStringLiteral("/v1/threads"), key)),
                 (QStringList{"Copy of Renamed", "Renamed"}));

        QCOMPARE(call("DELETE", QStringLiteral("/v1/threads/") + id, key).status, 200);
        // Deleting the original leaves the copy in place, so the copy does not depend on it.
        QCOMPARE(titles(call("GET", QStringLiteral("/v1/threads"), key)), QStringList{"Copy of Renamed"});
    }

    // A reply reported from the trial reaches the stand-in and is kept with its account; a
    // report without its words is refused in words.
    void aContentReportIsTaken()
    {
        const QByteArray key = apiKey(QStringLiteral("dave"));
        const QJsonObject report{{"threadId", "t-1"},
                                 {"messageContent", "The answer is 4."},
                                 {"reason", "Other"},
                                 {"category", "other"}};
        const Answer taken = call("POST", QStringLiteral("/v1/reports"), key, report);
        QCOMPARE(taken.status, 200);
        QCOMPARE(taken.body.value("success").toBool(), true);
        QVERIFY(!taken.body.value("reportId").toString().isEmpty());
        // Looks straight into the service's data for this account. The list must hold exactly this
        // one report, just as it was sent, so no other test may report as "dave" on the shared
        // service.
        QCOMPARE(service.routes<standin::ThreadRoutes>()->of(QStringLiteral("dave")).reports, QList<QJsonObject>{report});
        const Answer refused = call("POST", QStringLiteral("/v1/reports"), key, {{"reason", "Other"}});
        QCOMPARE(refused.status, 400);
        // The text names the missing field, and it is compared word for word.
        QCOMPARE(refused.body.value("error").toString(), QStringLiteral("messageContent is required"));
    }

    // A stop ends the thread's live run, from any connection of the account; a run whose task
    // says "unstoppable" refuses it in words and goes on, so a client's refused stop can be tried.
    void aStopEndsTheRunUnlessItRefuses_data()
    {
        // The columns are the task, the status and error text of the stop request, and the
        // thread's status afterwards. A stop that works has no error text.
        QTest::addColumn<QString>("task");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("threadStatus");
        QTest::newRow("slow run stops") << "Take it slow" << 200 << QString() << "cancelled";
        QTest::newRow("unstoppable run refuses")
            << "A slow unstoppable task" << 409 << "This run cannot be stopped now." << "running";
    }
    void aStopEndsTheRunUnlessItRefuses()
    {
        QFETCH(QString, task);
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(QString, threadStatus);
        // A service of its own, because the task's words have to choose the run. No pause is set
        // to zero here: the run must still be going when the stop arrives.
        standin::StandinService words(project);
        words.setRunsByTaskWords(true);
        const QString origin = listen(words);
        const QByteArray key = apiKey(QStringLiteral("hal"), origin);
        const QString id = callOn(origin, "POST", QStringLiteral("/v1/threads"), key, {{"environmentId", "env-standin"}})
                               .body.value("thread").toObject().value("id").toString();
        // The run's stream stays open while the stop is asked for on another connection.
        QNetworkRequest post(QUrl(origin + QStringLiteral("/v1/threads/%1/messages").arg(id)));
        post.setRawHeader("Authorization", "Bearer " + key);
        post.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // Posted by hand because callOn() would wait until the run was over, leaving nothing to
        // stop.
        QNetworkReply *stream = network.post(post, QJsonDocument(QJsonObject{{"content", task}}).toJson());
        QSignalSpy firstEvent(stream, &QIODevice::readyRead);
        // The first bytes of the stream show that the run has begun. A stop sent earlier might not
        // find one.
        QVERIFY(brevanto::test::waitForSignal(firstEvent));

        const Answer stop = callOn(origin, "POST", QStringLiteral("/v1/threads/%1/cancel").arg(id), key);
        QCOMPARE(stop.status, status);
        QCOMPARE(stop.body.value("error").toString(), error);
        const Answer thread = callOn(origin, "GET", QStringLiteral("/v1/threads/") + id, key);
        // Read on a separate request, so it shows what the service holds and not only what the
        // stop answered.
        QCOMPARE(thread.body.value("thread").toObject().value("status").toString(), threadStatus);
        // After a refused stop the run goes on and its stream is still open, so the test hangs up
        // before it lets go of the reply.
        stream->abort();
        stream->deleteLater();
    }

    // The service has a task once it answered: a client that hangs up mid-run (its connection
    // lost) leaves the run going, and the thread holds the whole reply once the run ends.
    void aRunGoesOnWhenItsClientHangsUp()
    {
        standin::StandinService paced(project);
        // The pause spreads the run out so that the client can leave in the middle of it, yet
        // keeps it short enough to end while the check below is polling.
        paced.setEventPause(std::chrono::milliseconds(20));
        const QString origin = listen(paced);
        const QByteArray key = apiKey(QStringLiteral("ivy"), origin);
        const QString id = callOn(origin, "POST", QStringLiteral("/v1/threads"), key, {{"environmentId", "env-standin"}})
                               .body.value("thread").toObject().value("id").toString();
        QNetworkRequest post(QUrl(origin + QStringLiteral("/v1/threads/%1/messages").arg(id)));
        post.setRawHeader("Authorization", "Bearer " + key);
        post.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *stream = network.post(post, QJsonDocument(QJsonObject{{"content", "Hello there"}}).toJson());
        QSignalSpy firstEvent(stream, &QIODevice::readyRead);
        QVERIFY(brevanto::test::waitForSignal(firstEvent));
        // Drops the connection after the first event, with the rest of the run still to come.
        stream->abort();
        stream->deleteLater();

        // Asks the service again on each call, so that the polling check below sees the status
        // change.
        const auto status = [&] {
            return callOn(origin, "GET", QStringLiteral("/v1/threads/") + id, key)
                .body.value("thread").toObject().value("status").toString();
        };
        QTRY_COMPARE(status(), QStringLiteral("completed"));
        const QJsonArray messages = callOn(origin, "GET", QStringLiteral("/v1/threads/%1/messages").arg(id), key)
                                        .body.value("data").toArray();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.last().toObject().value("role").toString(), QStringLiteral("assistant"));
        // The answer is read from the thread, not from the dropped stream, so it has to have been
        // stored without a client listening.
        QVERIFY(messages.last().toObject().value("content").toString().startsWith(QStringLiteral("Hello from the stand-in.")));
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
        // Neither time was sent with the request; the service adds both.
        QVERIFY(schedule.contains("createdAt") && schedule.contains("nextRunAt"));
        QCOMPARE(call("POST", QStringLiteral("/v1/schedules"), key, {{"name", "No task"}}).status, 400);
        QCOMPARE(call("GET", QStringLiteral("/v1/schedules"), apiKey(QStringLiteral("erin"))).body.value("data").toArray().size(), 0);
        // Another account gets 404 even with the right id. Had this started the run, the run count
        // checked further down would be 2 and not 1.
        QCOMPARE(call("POST", QStringLiteral("/v1/schedules/") + id + QStringLiteral("/trigger"), apiKey(QStringLiteral("erin"))).status, 404);

        const Answer renamed = call("PATCH", QStringLiteral("/v1/schedules/") + id, key, {{"name", "Inbox digest"}});
        QCOMPARE(renamed.body.value("schedule").toObject().value("name").toString(), QStringLiteral("Inbox digest"));
        // Only the name was sent, and the cron expression is unchanged: a PATCH leaves out what it
        // does not name.
        QCOMPARE(renamed.body.value("schedule").toObject().value("cronExpression").toString(), QStringLiteral("0 9 * * *"));

        QCOMPARE(call("POST", QStringLiteral("/v1/schedules/") + id + QStringLiteral("/trigger"), key).status, 200);
        const QJsonObject listed = call("GET", QStringLiteral("/v1/schedules"), key).body.value("data").toArray().first().toObject();
        QCOMPARE(listed.value("runCount").toInt(), 1);
        QVERIFY(listed.contains("lastRunAt"));
        const Answer threads = call("GET", QStringLiteral("/v1/threads"), key);
        // The thread takes the plan's name at the time of the run, so it is "Inbox digest" and no
        // longer "Morning digest".
        QCOMPARE(titles(threads), QStringList{"Inbox digest"});
        const QString threadId = threads.body.value("data").toArray().first().toObject().value("id").toString();
        const QJsonArray messages = call("GET", QStringLiteral("/v1/threads/") + threadId + QStringLiteral("/messages"), key)
                                        .body.value("data").toArray();
        // Both messages are there right after the trigger answered, without polling: the task's
        // text and the answer to it.
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.first().toObject().value("content").toString(), QStringLiteral("Summarise the inbox"));

        QCOMPARE(call("DELETE", QStringLiteral("/v1/schedules/") + id, key).status, 200);
        QCOMPARE(call("GET", QStringLiteral("/v1/schedules"), key).body.value("data").toArray().size(), 0);
    }

    // E-mail links after the code, Telegram at once; each account has its own links.
    void integrationsLinkPerAccount()
    {
        // Links are managed under /api, which takes the identity token and not an API key.
        const QByteArray fay = identityToken(QStringLiteral("fay"));
        QCOMPARE(call("GET", QStringLiteral("/api/user/email"), fay).body, QJsonObject({{"linked", false}, {"verified", false}}));
        const Answer linked = call("POST", QStringLiteral("/api/user/email"), fay, {{"email", "fay@example.com"}});
        QCOMPARE(linked.status, 202);
        QCOMPARE(linked.body.value("verified").toBool(), false);
        // A wrong code is refused but does not end the attempt: the right code is accepted next,
        // without the address being sent again.
        QCOMPARE(call("PATCH", QStringLiteral("/api/user/email"), fay, {{"verificationCode", "000000"}}).status, 400);
        const Answer verified = call("PATCH", QStringLiteral("/api/user/email"), fay, {{"verificationCode", "123456"}});
        QCOMPARE(verified.body.value("verified").toBool(), true);
        QCOMPARE(verified.body.value("email").toString(), QStringLiteral("fay@example.com"));
        // Asked as another account on the same service, so the link of "fay" must not show up
        // here.
        QCOMPARE(call("GET", QStringLiteral("/api/user/email"), identityToken(QStringLiteral("gus"))).body.value("linked").toBool(), false);
        QCOMPARE(call("POST", QStringLiteral("/api/user/telegram"), fay, {{"code", "42"}}).body.value("verified").toBool(), true);
        // Discord is not linked by this request. The answer gives a web address where the person
        // would go on.
        QVERIFY(call("POST", QStringLiteral("/api/user/discord"), fay).body.value("oauthUrl").toString().startsWith("https://"));
        QCOMPARE(call("DELETE", QStringLiteral("/api/user/email"), fay).status, 200);
        QCOMPARE(call("GET", QStringLiteral("/api/user/email"), fay).body.value("linked").toBool(), false);
    }

    // The rows cover both kinds of credential, each also used in the wrong place, and paths that
    // do not exist.
    void credentialsAreChecked_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<int>("status");
        QTest::newRow("agent API without a key") << QByteArray("GET") << "/v1/threads" << QByteArray() << 401;
        QTest::newRow("agent API with an unknown key")
            << QByteArray("GET") << "/v1/threads" << QByteArray("sk-standin-made-up") << 401;
        // The token is valid for /api, as a later row shows, but is no key for /v1.
        QTest::newRow("agent API with an identity token")
            << QByteArray("GET") << "/v1/threads" << identityToken("dave") << 401;
        // The user is the same as in the accepted row. Only the audience differs, and that alone
        // leads to 401.
        QTest::newRow("web app with another project's token")
            << QByteArray("GET") << "/api/user/streaming-key" << identityToken("dave", "elsewhere") << 401;
        QTest::newRow("web app signed in") << QByteArray("GET") << "/api/user/email" << identityToken("dave") << 200;
        QTest::newRow("briefing without credentials") << QByteArray("GET") << "/api/briefing/url" << QByteArray() << 200;
        // An unknown path under /v1 without a key gives 401, not 404: credentials are checked
        // before the path is looked up. The next row shows the 404 that a signed-in user gets
        // under /api.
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

// Gives the tests an event loop, which the network and the signals need, without needing a
// display.
QTEST_GUILESS_MAIN(StandinTest)
#include "tst_standin.moc"
