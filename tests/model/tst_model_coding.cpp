/*
 * Pins down how the model types turn JSON into values and back: which bodies are refused and at
 * which field path, which gaps are filled with defaults or fresh identifiers, and which keys a
 * request writes. Most tests are table-driven: a slot ending in _data fills rows, and the slot of
 * the same name fetches the columns by name and runs once per row. The strictness table goes
 * through failurePath, which turns a decoding error into a string that can be compared. Round-trip
 * tests compare toJson output with the object that was read; key order plays no part there, but an
 * added or lost key does. The tests share nothing but the constant JSON fragments and helpers at
 * the top.
 */
#include "model/ContentReport.h"
#include "model/Responses.h"
#include "model/RunLog.h"
#include "platform/Uuid.h"

#include <QJsonDocument>
#include <QSet>
#include <QTimeZone>
#include <QtTest>

#include <functional>

using namespace brevanto;

namespace {

QJsonObject object(const char *json)
{
    // toObject() gives an empty object when the text is valid JSON of another kind, so a fixture
    // that is a list would show up as missing fields.
    return json::parse(QByteArray(json)).toObject();
}

QStringList keysOf(const QJsonObject &o)
{
    // Expected lists must be written in this same case-sensitive order, capitals before small
    // letters: "totalCT" comes before "totalTokens".
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

// Reads `body` as the named answer type; "" on success, else the path of the failing field.
QString failurePath(const QString &type, const QByteArray &body)
{
    // The keys are the words used in the "type" column of the strictness table. The decoded value
    // is thrown away, since the test needs to know just whether reading threw. A word missing here
    // yields an empty std::function, whose call throws std::bad_function_call, which the handler
    // below doesn't catch.
    static const QHash<QString, std::function<void(const QJsonValue &)>> readers = {
        {"threads", [](const QJsonValue &v) { ListThreadsResponse::fromJson(v); }},
        {"thread", [](const QJsonValue &v) { CreateThreadResponse::fromJson(v); }},
        {"messages", [](const QJsonValue &v) { ListMessagesResponse::fromJson(v); }},
        {"logs", [](const QJsonValue &v) { ThreadLogsResponse::fromJson(v); }},
        {"environments", [](const QJsonValue &v) { ListEnvironmentsResponse::fromJson(v); }},
        {"environment", [](const QJsonValue &v) { AgentEnvironment::fromJson(v); }},
        {"agents", [](const QJsonValue &v) { ListAgentsResponse::fromJson(v); }},
        {"agent", [](const QJsonValue &v) { Agent::fromJson(v); }},
        {"schedules", [](const QJsonValue &v) { ListSchedulesResponse::fromJson(v); }},
        {"schedule", [](const QJsonValue &v) { ScheduleResponse::fromJson(v); }},
        {"report", [](const QJsonValue &v) { ContentReportResponse::fromJson(v); }},
        {"briefing", [](const QJsonValue &v) { BriefingUrlResponse::fromJson(v); }},
        {"pushToken", [](const QJsonValue &v) { PushTokenResponse::fromJson(v); }},
    };
    // Parsing sits inside the try as well, so a JsonDecodeError raised there is reported in the
    // same way as one raised by a reader.
    try {
        readers.value(type)(json::parse(body));
        return {};
    } catch (const JsonDecodeError &error) {
        // An error at the root has an empty path, which would look just like success, so it gets a
        // name of its own. Reading "[]" as a thread list ends here.
        return error.path().isEmpty() ? QStringLiteral("<top>") : error.path();
    }
}

const char *const kThread = R"({"id":"t1","createdAt":"2026-01-02T03:04:05Z"})";
// Left without its closing brace so that rows can append further fields; whoever uses it must add
// the "}", as in schedule + ",\"enabled\":\"yes\"}".
const char *const kSchedule =
    "{\"id\":\"s1\",\"name\":\"n\",\"task\":\"t\",\"environmentId\":\"e\",\"scheduleType\":\"recurring\",\"createdAt\":\"c\"";

// Builds a list answer around `data`, which is zero or more objects already joined by commas,
// without the brackets. `extra` replaces both has_more and total_count and must begin with a
// comma. Without it the count is 1 whatever `data` holds, so rows with two items or none that keep
// the default carry a count that doesn't match.
QByteArray envelope(const QByteArray &data, const QByteArray &extra = {})
{
    QByteArray out = "{\"object\":\"list\",\"data\":[" + data + "]";
    if (extra.isEmpty())
        out += R"(,"has_more":false,"total_count":1)";
    else
        out += extra;
    return out + "}";
}

} // namespace

// QtTest finds the tests through the private slots and runs them in the order they are declared.
// There are no init or cleanup slots, so a test has to build what it needs itself.
class ModelCoding : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One strict reader serves every answer: the failing field's path or "" for success.
    void strictness_data()
    {
        // Column names and types must match the QFETCH calls in strictness(). A bare string
        // literal is streamed in as a QString, which suits "type" and "failure" but not "body";
        // that is why the bodies are wrapped in QByteArray.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");

        const QByteArray thread(kThread);
        QTest::newRow("thread list reads") << "threads" << envelope(thread) << "";
        // For thread counters null means the same as a missing key, unlike the envelope's has_more
        // further down, where null is a failure.
        QTest::newRow("counters null read as 0")
            << "threads" << envelope(R"({"id":"t","createdAt":"c","messageCount":null,"totalCT":null})") << "";
        // One bad element fails the whole list instead of being skipped. The index in the path
        // counts from 0, so the second thread is data[1].
        QTest::newRow("one thread without createdAt fails the list")
            << "threads" << envelope(thread + R"(,{"id":"t2"})") << "data[1].createdAt";
        QTest::newRow("counter as text fails")
            << "threads" << envelope(R"({"id":"t","createdAt":"c","messageCount":"3"})")
            << "data[0].messageCount";
        // A fraction is refused, not rounded: 1.5 tokens must not become 1 or 2.
        QTest::newRow("counter with a fraction fails")
            << "threads" << envelope(R"({"id":"t","createdAt":"c","totalTokens":1.5})")
            << "data[0].totalTokens";
        // Optional covers a missing or null field. A value that is present with the wrong type,
        // here 7 for a title, still fails.
        QTest::newRow("optional of the wrong type fails")
            << "thread" << QByteArray(R"({"thread":{"id":"t","createdAt":"c","title":7}})") << "thread.title";
        QTest::newRow("thread answer without thread") << "thread" << QByteArray("{}") << "thread";
        // The envelope's own fields are required even when there are no items to page through.
        QTest::newRow("envelope without total_count, empty data")
            << "threads" << QByteArray(R"({"object":"list","data":[],"has_more":false})") << "total_count";
        // total_count is present and valid here, so the reported path can come from has_more
        // alone.
        QTest::newRow("envelope with has_more null")
            << "agents" << envelope("", R"(,"has_more":null,"total_count":0)") << "has_more";
        // The extra part is spelled out because the default would claim a total_count of 1 for an
        // empty list.
        QTest::newRow("envelope with empty data reads")
            << "schedules" << envelope("", R"(,"has_more":false,"total_count":0)") << "";
        QTest::newRow("envelope data not a list")
            << "environments" << QByteArray(R"({"object":"list","data":{},"has_more":false,"total_count":0})")
            << "data";
        QTest::newRow("envelope that is a list") << "threads" << QByteArray("[]") << "<top>";

        // Attachments directly on a message are read strictly, and the path carries both indexes.
        // Those inside logMetadata follow the lenient rule shown a few rows below.
        QTest::newRow("message attachment without type")
            << "messages" << envelope(R"({"role":"user","content":"c","attachments":[{"id":"a","name":"n"}]})")
            << "data[0].attachments[0].type";
        // Leniency starts inside logMetadata, not at it: text in its place fails, null counts as
        // absent, and a malformed attachment within it is swallowed.
        QTest::newRow("logMetadata as text")
            << "messages" << envelope(R"({"role":"user","content":"c","logMetadata":"x"})") << "data[0].logMetadata";
        QTest::newRow("logMetadata null")
            << "messages" << envelope(R"({"role":"user","content":"c","logMetadata":null})") << "";
        QTest::newRow("bad recorded attachment is absorbed")
            << "messages" << envelope(R"({"role":"user","content":"c","logMetadata":{"attachments":[{"name":5}]}})")
            << "";
        QTest::newRow("message without content")
            << "messages" << envelope(R"({"role":"user"})") << "data[0].content";

        // An empty log list doesn't excuse the missing threadId.
        QTest::newRow("log without threadId") << "logs" << QByteArray(R"({"logs":[]})") << "threadId";
        QTest::newRow("log duration as number")
            << "logs" << QByteArray(R"({"logs":[],"threadId":"t","duration":12})") << "duration";
        QTest::newRow("log flag as text")
            << "logs" << QByteArray(R"({"threadId":"t","logs":[{"time":"1","message":"m","type":"x","isReasoning":"true"}]})")
            << "logs[0].isReasoning";
        // filePaths is strict although it sits in the same metadata object as the lenient
        // attachments; compare the row where attachments is also the text "a" and reading
        // succeeds.
        QTest::newRow("log filePaths as text")
            << "logs" << QByteArray(R"({"threadId":"t","logs":[{"time":"1","message":"m","type":"x","metadata":{"filePaths":"a"}}]})")
            << "logs[0].metadata.filePaths";
        QTest::newRow("log sourcesCount with a fraction")
            << "logs" << QByteArray(R"({"threadId":"t","logs":[{"time":"1","message":"m","type":"x","metadata":{"deepResearch":{"sourcesCount":2.5}}}]})")
            << "logs[0].metadata.deepResearch.sourcesCount";
        // Elements of a plain string list are checked one by one: "a" passes, and the number 2 at
        // index 1 gives sources[1].
        QTest::newRow("log source as number")
            << "logs" << QByteArray(R"({"threadId":"t","logs":[{"time":"1","message":"m","type":"x","metadata":{"deepResearch":{"sources":["a",2]}}}]})")
            << "logs[0].metadata.deepResearch.sources[1]";
        QTest::newRow("log attachments as text are absorbed")
            << "logs" << QByteArray(R"({"threadId":"t","logs":[{"time":"1","message":"m","type":"x","metadata":{"attachments":"a"}}]})")
            << "";
        QTest::newRow("log entry without type")
            << "logs" << QByteArray(R"({"threadId":"t","logs":[{"time":"1","message":"m"}]})") << "logs[0].type";

        // The failure climbs from the secret through its environment to the list, so one
        // incomplete secret makes the whole answer unreadable.
        QTest::newRow("secret without value fails the list")
            << "environments" << envelope(R"({"id":"e","name":"n","secrets":[{"key":"K"}]})")
            << "data[0].secrets[0].value";
        // A missing or null server id is filled in, as serversWithoutIdGetOneAndWriteIt shows, but
        // a number is a type error and not a gap to fill.
        QTest::newRow("server id as number")
            << "environment" << QByteArray(R"({"id":"e","name":"n","mcpServers":[{"id":1,"name":"m","type":"stdio"}]})")
            << "mcpServers[0].id";
        // Entries of a string map appear in the path by key, not by index: env.A.
        QTest::newRow("server env value as number")
            << "environment" << QByteArray(R"({"id":"e","name":"n","mcpServers":[{"name":"m","type":"stdio","env":{"A":1}}]})")
            << "mcpServers[0].env.A";
        QTest::newRow("storage estimate as text")
            << "environment" << QByteArray(R"({"id":"e","name":"n","estimatedStorageMB":"5"})") << "estimatedStorageMB";
        QTest::newRow("documentation without content")
            << "environment" << QByteArray(R"({"id":"e","name":"n","documentation":[{"id":"d","name":"r"}]})")
            << "documentation[0].content";

        QTest::newRow("agent flag as text") << "agent" << QByteArray(R"({"id":"a","name":"n","isDefault":"yes"})") << "isDefault";
        QTest::newRow("agent skills as text") << "agent" << QByteArray(R"({"id":"a","name":"n","enabledSkills":"web"})") << "enabledSkills";
        QTest::newRow("agent list, one agent without name")
            << "agents" << envelope(R"({"id":"a","name":"n"},{"id":"b"})") << "data[1].name";

        const QByteArray schedule(kSchedule);
        // kSchedule is open, so the first brace closes the schedule and the second closes the
        // wrapping object.
        QTest::newRow("schedule reads") << "schedule" << QByteArray("{\"schedule\":" + schedule + "}}") << "";
        // replace() edits in place and `schedule` is const, hence the copy. The type has to match
        // exactly, including case.
        QTest::newRow("schedule type in other case")
            << "schedules" << envelope(QByteArray(schedule).replace("recurring", "Recurring") + "}") << "data[0].scheduleType";
        // "once" is not an accepted spelling; the value for a single run is "one-time", used in
        // scheduleDefaultsAreFilledAndWritten.
        QTest::newRow("schedule type once")
            << "schedules" << envelope(QByteArray(schedule).replace("recurring", "once") + "}") << "data[0].scheduleType";
        QTest::newRow("schedule enabled as text")
            << "schedules" << envelope(schedule + ",\"enabled\":\"yes\"}") << "data[0].enabled";
        QTest::newRow("schedule count with a fraction")
            << "schedules" << envelope(schedule + ",\"runCount\":1.5}") << "data[0].runCount";
        // A missing time zone falls back to the system's, but 0 is not taken as missing.
        QTest::newRow("schedule timezone as number")
            << "schedules" << envelope(schedule + ",\"timezone\":0}") << "data[0].timezone";
        // The leading comma is removed together with the pair; otherwise the body would end in
        // ",}" and fail as bad JSON instead of as a missing createdAt.
        QTest::newRow("schedule without createdAt")
            << "schedules" << envelope(QByteArray(schedule).replace(R"(,"createdAt":"c")", "") + "}")
            << "data[0].createdAt";

        QTest::newRow("report without success") << "report" << QByteArray(R"({"reportId":"r"})") << "success";
        // The field must be present, but its value is not judged: false is a normal result that
        // the caller has to look at, not a decoding error.
        QTest::newRow("report success false reads") << "report" << QByteArray(R"({"success":false})") << "";
        QTest::newRow("report id as number") << "report" << QByteArray(R"({"success":true,"reportId":3})") << "reportId";
        // An answer without a url reads without error, so success here doesn't mean there is a
        // briefing to open. A field with the wrong type still fails, as the date row shows.
        QTest::newRow("briefing empty object") << "briefing" << QByteArray("{}") << "";
        QTest::newRow("briefing url null") << "briefing" << QByteArray(R"({"url":null})") << "";
        QTest::newRow("briefing date as number") << "briefing" << QByteArray(R"({"date":20260101})") << "date";
        QTest::newRow("push token without success") << "pushToken" << QByteArray(R"({"tokenId":"t"})") << "success";
    }
    void strictness()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        // An empty expected string demands success, so a row fails both when an error is missing
        // and when it names another field.
        QCOMPARE(failurePath(type, body), failure);
    }

    void threadCountersAreAlwaysWritten()
    {
        // Covers both kinds of gap at once: messageCount is null, while totalTokens and totalCT
        // are missing.
        const Thread thread = Thread::fromJson(object(R"({"id":"t","createdAt":"c","messageCount":null})"));
        QCOMPARE(thread.messageCount, 0);
        QCOMPARE(thread.totalTokens, 0);
        QVERIFY(!thread.title);
        const QJsonObject written = thread.toJson();
        // The counters appear although the input had no numbers, while the absent title leaves no
        // key. Reading and writing a sparse thread therefore adds keys, which is why the
        // round-trip test below starts from a full one.
        QCOMPARE(keysOf(written), QStringList({"createdAt", "id", "messageCount", "totalCT", "totalTokens"}));
        // The fallback of -1 tells a missing or non-integer value apart from a written 0.
        QCOMPARE(written.value("totalCT").toInteger(-1), 0);
    }

    void threadWritesBackWhatItRead()
    {
        // 9007199254740993 is 2^53 + 1, which a double cannot hold; passing through one would give
        // 9007199254740992 and break the comparison. The counters must stay integers from reading
        // to writing.
        const QJsonObject full = object("{\"id\":\"t\",\"environmentId\":\"e\",\"agentId\":\"a\",\"appId\":\"ios\","
            R"("title":"T","status":"running","messageCount":4,"totalTokens":9007199254740993,"totalCT":2,)"
            "\"createdAt\":\"c\",\"updatedAt\":\"u\",\"environmentName\":\"E\",\"agentName\":\"A\",\"lastMessagePreview\":\"p\"}");
        QCOMPARE(Thread::fromJson(full).toJson(), full);
    }

    void messageWithoutIdGetsFreshIdentifier_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("missing") << QByteArray(R"({"role":"user","content":"c"})");
        QTest::newRow("null") << QByteArray(R"({"id":null,"role":"user","content":"c"})");
    }
    void messageWithoutIdGetsFreshIdentifier()
    {
        QFETCH(QByteArray, body);
        // Parsed once and read twice, so a difference between the two identifiers can come from
        // fromJson alone.
        const QJsonValue value = json::parse(body);
        const ThreadMessage first = ThreadMessage::fromJson(value);
        const ThreadMessage second = ThreadMessage::fromJson(value);
        QVERIFY(Uuid::isCanonical(first.id));
        // 36 characters are 32 hex digits and four hyphens, with no surrounding braces. The next
        // check requires capital letters.
        QCOMPARE(first.id.size(), 36);
        QCOMPARE(first.id, first.id.toUpper());
        // Since an identifier is made at every reading, messages that arrive without one can't be
        // matched by id across two readings.
        QVERIFY(first.id != second.id);
        // The made identifier is written like one from the service.
        QCOMPARE(first.toJson().value("id").toString(), first.id);
    }

    void messageRoles_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("expected");
        QTest::newRow("user") << "user" << int(ThreadMessageRole::user);
        QTest::newRow("assistant") << "assistant" << int(ThreadMessageRole::assistant);
        QTest::newRow("system") << "system" << int(ThreadMessageRole::system);
        // Role names are matched exactly, and whatever isn't recognised falls back to user instead
        // of failing.
        QTest::newRow("assistant in other case") << "Assistant" << int(ThreadMessageRole::user);
        QTest::newRow("unknown") << "tool" << int(ThreadMessageRole::user);
        QTest::newRow("empty") << "" << int(ThreadMessageRole::user);
    }
    void messageRoles()
    {
        QFETCH(QString, role);
        QFETCH(int, expected);
        ThreadMessage message;
        message.role = role;
        QCOMPARE(int(message.messageRole()), expected);
        // messageRole() hides unknown text behind the fallback, while fromRawValue must report it.
        // For "tool" the expected role is user, whose raw value "user" differs from "tool", so no
        // value may come back; for "user" the two agree and there must be one.
        QCOMPARE(fromRawValue<ThreadMessageRole>(role).has_value(), rawValue(ThreadMessageRole(expected)) == role);
    }

    // "logMetadata" -> "attachments" is read leniently: absent, empty or mapped, never failing.
    void recordedAttachments_data()
    {
        QTest::addColumn<QByteArray>("attachments");
        QTest::addColumn<int>("count"); // -1: absent
        // A null QByteArray stands for leaving the key out altogether, as opposed to the four
        // letters of JSON null in the next row.
        QTest::newRow("missing") << QByteArray() << -1;
        QTest::newRow("null") << QByteArray("null") << -1;
        // An empty list stays a present list of size 0 and is not folded into "absent".
        QTest::newRow("empty list") << QByteArray("[]") << 0;
        QTest::newRow("text") << QByteArray("\"a\"") << -1;
        // An empty object is a valid record by itself, so the number 3 is what spoils this list;
        // good entries are not kept when one is bad.
        QTest::newRow("list holding a number") << QByteArray("[{},3]") << -1;
        QTest::newRow("name as number drops every record") << QByteArray(R"([{"name":"ok"},{"name":5}])") << -1;
        QTest::newRow("two records") << QByteArray(R"([{"name":"a"},{"filename":"b"}])") << 2;
    }
    void recordedAttachments()
    {
        QFETCH(QByteArray, attachments);
        QFETCH(int, count);
        // isNull() and not isEmpty() picks out the missing row. The result is still an object, so
        // logMetadata itself is present in every row.
        const QByteArray metadata = attachments.isNull() ? QByteArray("{}") : "{\"attachments\":" + attachments + "}";
        const QByteArray body = "{\"role\":\"user\",\"content\":\"c\",\"logMetadata\":" + metadata + "}";
        const ThreadMessage message = ThreadMessage::fromJson(json::parse(body));
        // Dropping the attachments must not drop the metadata around them. This check also guards
        // the dereference in the next line.
        QVERIFY(message.logMetadata);
        QCOMPARE(message.logMetadata->attachments ? int(message.logMetadata->attachments->size()) : -1, count);

        // Run-log metadata reads its attachments the same way, after its other fields.
        const QByteArray log = "{\"threadId\":\"t\",\"logs\":[{\"time\":\"1\",\"message\":\"m\",\"type\":\"x\",\"metadata\":" + metadata + "}]}";
        // The metadata is copied out because the response is a temporary that ends with this
        // statement; a reference into it would dangle.
        const LogMetadata logMetadata = *ThreadLogsResponse::fromJson(json::parse(log)).logs[0].metadata;
        QCOMPARE(logMetadata.attachments ? int(logMetadata.attachments->size()) : -1, count);
    }

    void attachmentFromRecord_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("id"); // "*": a fresh identifier
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("workspacePath"); // "-": absent
        // Shows all the fallbacks together: a fresh id, "Unknown" as name, "file" as type and no
        // path.
        QTest::newRow("empty record") << QByteArray("{}") << "*" << "Unknown" << "file" << "-";
        QTest::newRow("filename and path")
            << QByteArray(R"({"filename":"f.txt","path":"/w/f.txt"})") << "*" << "f.txt" << "file" << "/w/f.txt";
        // An empty string counts as a given name. The fallback to filename happens for a missing
        // or null name, as the last row confirms.
        QTest::newRow("empty name wins over filename")
            << QByteArray(R"({"id":"a","name":"","filename":"f"})") << "a" << "" << "file" << "-";
        QTest::newRow("workspacePath wins over path")
            << QByteArray(R"({"id":"a","name":"n","type":"image","workspacePath":"/w","path":"/p","url":"u"})")
            << "a" << "n" << "image" << "/w";
        QTest::newRow("null fields fall back")
            << QByteArray(R"({"id":null,"name":null,"filename":"f","type":null})") << "*" << "f" << "file" << "-";
    }
    void attachmentFromRecord()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, workspacePath);
        // Works in two steps: fromJson reads the raw record, then fromRecord applies the fallbacks
        // and the order of precedence.
        const MessageAttachment a = MessageAttachment::fromRecord(APIAttachment::fromJson(json::parse(record)));
        // A fresh identifier can't be predicted, so its form is checked instead of its value.
        if (id == "*")
            QVERIFY(Uuid::isCanonical(a.id));
        else
            QCOMPARE(a.id, id);
        QCOMPARE(a.name, name);
        QCOMPARE(a.type, type);
        // "-" stands in for an absent path, so no row may use it as a real one.
        QCOMPARE(a.workspacePath.value_or("-"), workspacePath);
        QVERIFY(!a.imageData);
    }

    void imageBytesStayOnTheDevice()
    {
        // The escape ends after 89 because P is not a hex digit; a letter from A to F there would
        // be taken into it.
        MessageAttachment a{"A", "photo.png", "image", std::nullopt, QByteArray("\x89PNG")};
        const QJsonObject written = a.toJson();
        // Two keys are missing for different reasons: workspacePath because it is unset here,
        // imageData because it is never written even though it holds bytes.
        QCOMPARE(keysOf(written), QStringList({"id", "name", "type"}));
        QJsonObject withBytes = written;
        withBytes.insert("imageData", "aGVsbG8=");
        // The rule holds in the other direction too: image data found in JSON is ignored on
        // reading, so the bytes do not survive a round trip.
        QVERIFY(!MessageAttachment::fromJson(withBytes).imageData);

        // Written recorded attachments read back through the mapping unchanged.
        a.workspacePath = "/workspace/photo.png";
        const MessageLogMetadata metadata{QList<MessageAttachment>{a}};
        // at(0) refers into a temporary, and `back` copies the attachment before that temporary
        // goes away. The id "A" is not a canonical UUID and is still kept, so a given id is not
        // replaced.
        const MessageAttachment back = MessageLogMetadata::fromJson(metadata.toJson()).attachments->at(0);
        QCOMPARE(back.id, a.id);
        QCOMPARE(back.workspacePath, a.workspacePath);
    }

    void requestBodies_data()
    {
        QTest::addColumn<QJsonObject>("written");
        QTest::addColumn<QJsonObject>("expected");
        // toJson() runs while the table is being filled, and the test slot merely compares. Unset
        // optionals leave no key, but an isFollowUp of false is set and therefore written.
        QTest::newRow("send without attachments")
            << SendMessageRequest{"hi", std::nullopt, std::nullopt, false}.toJson()
            << object(R"({"content":"hi","isFollowUp":false})");
        // An empty list and an unset one are different requests: the first writes
        // "attachments":[], the second leaves the key out.
        QTest::newRow("send with empty attachments")
            << SendMessageRequest{"hi", QList<SendMessageRequest::Attachment>{}, std::nullopt, std::nullopt}.toJson()
            << object(R"({"content":"hi","attachments":[]})");
        // These initialisers are positional, so reordering members of the same type in the request
        // structs would still compile and put values under the wrong keys.
        SendMessageRequest full{"hi", QList<SendMessageRequest::Attachment>{{"A", "a.py", "file", "/w/a.py", "text/x-python", std::nullopt, std::nullopt}},
                                SendMessageRequest::AgentConfig{"claude-haiku-4-5", std::nullopt, std::nullopt}, true};
        QTest::newRow("send with attachment and model")
            << full.toJson()
            << object("{\"content\":\"hi\",\"isFollowUp\":true,\"agentConfig\":{\"model\":\"claude-haiku-4-5\"},"
                "\"attachments\":[{\"id\":\"A\",\"filename\":\"a.py\",\"type\":\"file\",\"workspacePath\":\"/w/a.py\",\"mimeType\":\"text/x-python\"}]}");
        QTest::newRow("empty agent config") << SendMessageRequest::AgentConfig{}.toJson() << QJsonObject();
        // Expecting "ios" relies on it being the first listed application, which
        // clientApplications() checks.
        QTest::newRow("create thread")
            << CreateThreadRequest{"e", std::nullopt, "T", rawValue(clientApplicationCases().first())}.toJson()
            << object(R"({"environmentId":"e","title":"T","appId":"ios"})");
        QTest::newRow("report without thread")
            << ContentReportRequest{std::nullopt, "", "r", "c"}.toJson()
            << object(R"({"messageContent":"","reason":"r","category":"c"})");
        // Fields not named in a designated initialiser keep their defaults and are not written, so
        // an update carries just what changes; an update with nothing set is an empty object.
        QTest::newRow("agent update with a name") << UpdateAgentRequest{.name = "N"}.toJson() << object(R"({"name":"N"})");
        QTest::newRow("agent update with nothing") << UpdateAgentRequest{}.toJson() << QJsonObject();
        QTest::newRow("agent create with a name") << CreateAgentRequest{.name = "N"}.toJson() << object(R"({"name":"N"})");
        // Turning access off has to reach the body as false. Treating false like unset would make
        // the request say nothing.
        QTest::newRow("environment update, access off")
            << UpdateEnvironmentRequest{.internetAccess = false}.toJson() << object(R"({"internetAccess":false})");
        QTest::newRow("environment update with nothing") << UpdateEnvironmentRequest{}.toJson() << QJsonObject();
        // Emptiness is kept at every level: a set but empty RuntimeConfig gives {}, an empty list
        // gives [], and inside packages the lists that were not set leave no key.
        QTest::newRow("environment update, empty runtimes and lists")
            << UpdateEnvironmentRequest{.runtimes = RuntimeConfig{}, .setupScripts = QStringList{}, .packages = PackagesConfig{.system = QStringList{}}}.toJson()
            << object(R"({"runtimes":{},"setupScripts":[],"packages":{"system":[]}})");
        QTest::newRow("environment create")
            << CreateEnvironmentRequest{"N", std::nullopt, RuntimeConfig{.python = "3.12"}, true}.toJson()
            << object(R"({"name":"N","runtimes":{"python":"3.12"},"internetAccess":true})");
        QTest::newRow("schedule update, disabled")
            << UpdateScheduleRequest{.enabled = false}.toJson() << object(R"({"enabled":false})");
        QTest::newRow("schedule create")
            << CreateScheduleRequest{"N", std::nullopt, "do", "a", "A", "e", std::nullopt, ScheduleType::recurring, "0 9 * * *", std::nullopt, "UTC", true}.toJson()
            << object("{\"name\":\"N\",\"task\":\"do\",\"agentId\":\"a\",\"agentName\":\"A\",\"environmentId\":\"e\","
                "\"scheduleType\":\"recurring\",\"cronExpression\":\"0 9 * * *\",\"timezone\":\"UTC\",\"enabled\":true}");
    }
    void requestBodies()
    {
        QFETCH(QJsonObject, written);
        QFETCH(QJsonObject, expected);
        QCOMPARE(written, expected);
    }

    void clientApplications()
    {
        const QList<ClientApplication> &cases = clientApplicationCases();
        QCOMPARE(cases.size(), 11);
        QCOMPARE(rawValue(cases.first()), QStringLiteral("ios"));
        QSet<QString> seen;
        static const QRegularExpression shape("^[a-z]{3,8}$");
        for (ClientApplication application : cases) {
            const QString raw = rawValue(application);
            QVERIFY2(shape.match(raw).hasMatch(), qPrintable(raw));
            // Text and value must convert both ways without loss, since the text is what goes into
            // the appId of a request.
            QCOMPARE(fromRawValue<ClientApplication>(raw), application);
            seen.insert(raw);
        }
        // The set drops repeats, so 11 distinct texts prove that no two applications share one.
        // Adding an application means changing both counts.
        QCOMPARE(seen.size(), 11);
        // Matching is exact: other capitals, a trailing space or an empty string give no value.
        for (const char *other : {"", "IOS", "Ios", "ios ", "iphone"})
            QVERIFY2(!fromRawValue<ClientApplication>(other), other);
    }

    void emptyResponseFromAnyJson_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        // The content is irrelevant as long as it is JSON, bare values and null included. An empty
        // body is not JSON and fails like plain text does.
        QTest::newRow("object") << QByteArray(R"({"deleted":true})") << true;
        QTest::newRow("array") << QByteArray("[1]") << true;
        QTest::newRow("text") << QByteArray("\"ok\"") << true;
        QTest::newRow("number") << QByteArray("204") << true;
        QTest::newRow("null") << QByteArray("null") << true;
        QTest::newRow("empty body") << QByteArray() << false;
        QTest::newRow("not JSON") << QByteArray("OK") << false;
    }
    void emptyResponseFromAnyJson()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        bool read = true;
        try {
            EmptyResponse::fromJson(json::parse(body));
        } catch (const JsonDecodeError &) {
            // Just JsonDecodeError counts as a refusal; another exception type would escape and
            // fail the test.
            read = false;
        }
        QCOMPARE(read, ok);
    }

    void logAnswerWithoutEntries()
    {
        const ThreadLogsResponse logs = ThreadLogsResponse::fromJson(object(R"({"logs":[],"threadId":"t","totalCost":3})"));
        QVERIFY(logs.logs.isEmpty());
        // The cost is written as the integer 3 in the body and still reads as a floating-point
        // value.
        QCOMPARE(logs.totalCost, 3.0);
        QVERIFY(!logs.status && !logs.duration && !logs.inputTokens && !logs.outputTokens);

        // An entry with just time, message and type is enough; the flags, event type and metadata
        // stay unset and are not reported as errors.
        const LogEntry entry = LogEntry::fromJson(object(R"({"time":"1","message":"m","type":"x"})"));
        QVERIFY(!entry.isUserMessage && !entry.isReasoning && !entry.isActionSummary && !entry.isPlanning
                && !entry.isLLMResponse && !entry.eventType && !entry.metadata);
    }

    // MARK: environments

    void environmentWithOnlyIdAndName()
    {
        const QJsonObject minimal = object(R"({"id":"e","name":"n"})");
        // Nothing is filled in here, in contrast to thread counters and schedule defaults: what
        // was absent on reading stays absent on writing.
        QCOMPARE(AgentEnvironment::fromJson(minimal).toJson(), minimal);
    }

    void environmentWritesBackWhatItRead()
    {
        const QString mask = secretMask();
        // Counts UTF-8 bytes, not characters, so the length holds for the encoded form that goes
        // into a body.
        QCOMPARE(mask.toUtf8().size(), 24);
        QJsonObject full = object("{\"id\":\"e\",\"name\":\"n\",\"description\":\"d\",\"runtimes\":{\"python\":\"\"},"
            R"("packageVersions":{"nodejs":"22"},"internetAccess":false,"estimatedStorageMB":512,"isDefault":true,)"
            R"("isSystem":false,"createdAt":"c","updatedAt":"u","environmentVariables":[{"key":"K","value":"V"}],)"
            R"("secrets":[{"key":"S","value":"MASK"}],"setupScripts":["make"],)"
            R"("mcpServers":[{"id":"m","name":"srv","type":"http","url":"https://x","bearerToken":"MASK","env":{"A":"1"},"enabled":false}],)"
            R"("documentation":[{"id":"d","name":"README","content":"x","mimeType":"text/plain"}],)"
            "\"packages\":{\"system\":[],\"python\":[\"requests\"]},\"dockerfileExtensions\":\"RUN true\"}");
        // Puts the real mask in both places marked MASK by editing the serialised text. This works
        // as long as the mask has no quote or backslash, which would need escaping in JSON.
        const QByteArray withMask = QJsonDocument(full).toJson().replace("MASK", mask.toUtf8());
        full = QJsonDocument::fromJson(withMask).object();
        const AgentEnvironment environment = AgentEnvironment::fromJson(full);
        QCOMPARE(environment.estimatedStorageMB, 512.0);
        QCOMPARE(environment.secrets->at(0).value, mask);
        // Values that are easily lost must survive: the empty python runtime, the empty system
        // list and the flags that are false.
        QCOMPARE(environment.toJson(), full);
    }

    void variablesGetFreshIdsAtEveryReading()
    {
        const QJsonObject variable = object(R"({"key":"K","value":"V"})");
        const EnvironmentVariable a = EnvironmentVariable::fromJson(variable);
        const EnvironmentVariable b = EnvironmentVariable::fromJson(variable);
        QVERIFY(Uuid::isCanonical(a.id) && Uuid::isCanonical(b.id));
        QVERIFY(a.id != b.id);
        // Key and value are the same, so the row id takes part in the comparison. Two readings of
        // one variable are therefore unequal, and the id is not written either.
        QVERIFY(!(a == b));
        QCOMPARE(a.toJson(), variable);

        // Read twice from a cache file: new row ids, but the same environment.
        const QJsonObject cached = object(R"({"id":"e","name":"n","updatedAt":"u","secrets":[{"key":"K","value":"V"}]})");
        const AgentEnvironment first = AgentEnvironment::fromJson(cached);
        const AgentEnvironment second = AgentEnvironment::fromJson(cached);
        QVERIFY(first.secrets->at(0).id != second.secrets->at(0).id);
        // The secrets inside differ by row id, yet the environments are equal, because their
        // comparison doesn't descend into the secrets. Otherwise reloading a cached environment
        // would look like a change.
        QCOMPARE(first, second);
    }

    void serversWithoutIdGetOneAndWriteIt()
    {
        const McpServer server = McpServer::fromJson(object(R"({"id":null,"name":"m","type":"stdio"})"));
        QVERIFY(Uuid::isCanonical(server.id));
        // Unlike the row id of a variable, the made server id is written, so the server keeps it
        // when the JSON is read again.
        QCOMPARE(server.toJson(), (QJsonObject{{"id", server.id}, {"name", "m"}, {"type", "stdio"}}));

        McpServer other = server;
        other.url = "https://elsewhere";
        // A changed url doesn't make a different server. Code that needs to notice an edit can't
        // rely on == here, and the hash has to ignore the url too.
        QCOMPARE(other, server);
        QCOMPARE(qHash(other), qHash(server));
    }

    void environmentEquality_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        // Two absent update times count as equal, so differences in name or flags go unnoticed
        // without one. A time on just one side makes the pair unequal.
        QTest::newRow("same id, no update time, other names")
            << QByteArray(R"({"id":"e","name":"a"})") << QByteArray(R"({"id":"e","name":"b","isDefault":true})") << true;
        QTest::newRow("same id, update time on one side")
            << QByteArray(R"({"id":"e","name":"a","updatedAt":"u"})") << QByteArray(R"({"id":"e","name":"a"})") << false;
        QTest::newRow("same update time, other id")
            << QByteArray(R"({"id":"e","name":"a","updatedAt":"u"})") << QByteArray(R"({"id":"f","name":"a","updatedAt":"u"})") << false;
        QTest::newRow("changed update time")
            << QByteArray(R"({"id":"e","name":"a","updatedAt":"u1"})") << QByteArray(R"({"id":"e","name":"a","updatedAt":"u2"})") << false;
    }
    void environmentEquality()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        const AgentEnvironment x = AgentEnvironment::fromJson(json::parse(a));
        const AgentEnvironment y = AgentEnvironment::fromJson(json::parse(b));
        QCOMPARE(x == y, equal);
        // Stricter than a hash has to be: the rows with times "u1" and "u2" are unequal but share
        // an id, and their hashes must still agree. The hash therefore can't take in updatedAt.
        if (x.id == y.id)
            QCOMPARE(qHash(x), qHash(y));
        // A QSet keeps one value per equal pair.
        QCOMPARE(QSet<AgentEnvironment>({x, y}).size(), equal ? 1 : 2);
    }

    // MARK: agents and schedules

    void agentRecords()
    {
        const QJsonObject minimal = object(R"({"id":"a","name":"n"})");
        QCOMPARE(Agent::fromJson(minimal).toJson(), minimal);

        const QJsonObject full = object("{\"id\":\"a\",\"name\":\"n\",\"description\":\"d\",\"model\":\"m\",\"instructions\":\"i\","
            "\"reasoningEffort\":\"high\",\"enabledSkills\":[\"web\",\"code\"],\"isDefault\":true,\"isSystem\":false,\"createdAt\":\"c\",\"updatedAt\":\"u\"}");
        const Agent agent = Agent::fromJson(full);
        QCOMPARE(agent.toJson(), full);
        // Comparing with a filled optional tells a given false apart from a missing flag; a plain
        // negation would also pass when the flag is absent.
        QCOMPARE(agent.isSystem, std::optional<bool>(false));

        Agent changed = agent;
        // As with environments, a new update time is enough to make two records of one agent
        // unequal.
        changed.updatedAt = "u2";
        QVERIFY(!(changed == agent));
        QCOMPARE(Agent::fromJson(full), agent);
        QCOMPARE(qHash(Agent::fromJson(full)), qHash(agent));

        const Skill skill{"s", "Search", "t", "d", "globe", "blue", {"a"}, {"b"}};
        Skill retold = skill;
        // For skills even the descriptive text takes part in equality, so one that differs in
        // tagline alone is another value.
        retold.tagline = "other";
        QVERIFY(!(retold == skill));
        QCOMPARE(QSet<Skill>({skill, skill}).size(), 1);
    }

    void scheduleDefaultsAreFilledAndWritten()
    {
        const Schedule schedule = Schedule::fromJson(object("{\"id\":\"s1\",\"name\":\"n\",\"task\":\"t\",\"environmentId\":\"e\","
            "\"scheduleType\":\"one-time\",\"createdAt\":\"c\",\"enabled\":null}"));
        // The expected zone is asked for at run time, so the result follows the machine. A
        // schedule without a zone thus gets the zone of the device that reads it.
        QCOMPARE(schedule.timezone, QString::fromUtf8(QTimeZone::systemTimeZoneId()));
        // null is taken as missing, and a missing flag means enabled; the second schedule below
        // shows that an explicit false is respected.
        QVERIFY(schedule.enabled);
        QCOMPARE(schedule.runCount + schedule.successCount + schedule.failureCount, 0);
        const QJsonObject written = schedule.toJson();
        // Defaults become explicit once written, including the zone. A later reading on a device
        // in another zone then keeps the first one instead of choosing again.
        QCOMPARE(written.value("enabled"), QJsonValue(true));
        QCOMPARE(written.value("timezone").toString(), schedule.timezone);
        for (const char *key : {"runCount", "successCount", "failureCount"})
            QCOMPARE(written.value(key), QJsonValue(0));
        QCOMPARE(Schedule::fromJson(written), schedule);

        const Schedule disabled = Schedule::fromJson(object("{\"id\":\"s1\",\"name\":\"n\",\"task\":\"t\",\"environmentId\":\"e\","
            "\"scheduleType\":\"recurring\",\"createdAt\":\"c\",\"enabled\":false,\"timezone\":\"Asia/Tokyo\",\"runCount\":3}"));
        QVERIFY(!disabled.enabled);
        QCOMPARE(disabled.scheduleType, ScheduleType::recurring);
        // Both share the id "s1", so equality of schedules looks at more than the id.
        QVERIFY(!(disabled == schedule));
    }
};

// Starts a QCoreApplication without a GUI, so the tests run with no display. The include below
// pulls in the moc output, which a Q_OBJECT class defined in a .cpp file needs in order to link.
QTEST_GUILESS_MAIN(ModelCoding)
#include "tst_model_coding.moc"
