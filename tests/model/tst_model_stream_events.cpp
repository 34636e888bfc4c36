/*
 * Checks how JSON events from a stream are decoded into StreamEvent, and where decoding is lenient
 * or strict. An item's content may take several shapes, and an unusable one is recorded as an
 * empty kind while the event survives. Elsewhere a missing required field or a wrong type throws
 * JsonDecodeError, whose path names the field, and unknown keys are ignored. The remaining tests
 * pin optional fields and the exact spelling of keys.
 */
#include "model/StreamEvent.h"
#include "platform/Json.h"

#include <QtTest>

using namespace brevanto;

namespace {

// Splices the content into the event as raw JSON text, so a string has to bring its own quotes.
// The surrounding event is complete, which leaves the content as the only thing that can vary.
StreamEvent eventWithContent(const QByteArray &content)
{
    return StreamEvent::fromJson(json::parse("{\"type\":\"response.item.completed\",\"item\":{\"type\":\"message\",\"content\":"
                                             + content + "}}"));
}

} // namespace

class ModelStreamEvents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An item's content in every shape it arrives in; reading it never costs the event.
    void itemContentShapes_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text"); // "<none>": absent
        using K = ItemContent::Kind;
        QTest::newRow("text") << QByteArray("\"hello\"") << int(K::string) << "hello";
        QTest::newRow("empty text") << QByteArray("\"\"") << int(K::string) << "";
        // A block without text adds nothing, not even a blank line: the three blocks give "a" and
        // "b" joined by one line break.
        QTest::newRow("blocks with and without text")
            << QByteArray(R"([{"type":"t","text":"a"},{"type":"t"},{"text":"b"}])") << int(K::array) << "a\nb";
        QTest::newRow("empty block list") << QByteArray("[]") << int(K::array) << "";
        // An empty text is still a text, so it takes part in the join and leaves a line break in
        // front of "b".
        QTest::newRow("empty first block") << QByteArray(R"([{"text":""},{"text":"b"}])") << int(K::array) << "\nb";
        // The value of the type doesn't matter, but its JSON type does: a numeric one, further
        // down, makes the content unusable.
        QTest::newRow("block type is never looked at")
            << QByteArray(R"([{"type":"image","text":"x"}])") << int(K::array) << "x";
        QTest::newRow("object with text") << QByteArray(R"({"text":"o"})") << int(K::object) << "o";
        QTest::newRow("empty object") << QByteArray("{}") << int(K::object) << "<none>";
        QTest::newRow("object with null text") << QByteArray(R"({"text":null})") << int(K::object) << "<none>";
        // From here on the shape can't be used. The content is still present, with kind empty and
        // no text, which sets it apart from a missing or null content.
        QTest::newRow("number") << QByteArray("3") << int(K::empty) << "<none>";
        QTest::newRow("flag") << QByteArray("true") << int(K::empty) << "<none>";
        QTest::newRow("list of texts") << QByteArray(R"(["a","b"])") << int(K::empty) << "<none>";
        // One bad field spoils the whole list: the readable text "a" is not rescued.
        QTest::newRow("block with numeric type") << QByteArray(R"([{"type":1,"text":"a"}])") << int(K::empty) << "<none>";
        QTest::newRow("object with numeric text") << QByteArray(R"({"text":5})") << int(K::empty) << "<none>";
    }
    void itemContentShapes()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, kind);
        QFETCH(QString, text);
        const StreamEvent event = eventWithContent(content);
        // QVERIFY leaves the function on failure, so the dereferences below are reached only when
        // there is content.
        QVERIFY(event.item->content);
        QCOMPARE(int(event.item->content->kind), kind);
        QCOMPARE(event.item->content->textValue().value_or("<none>"), text);
    }

    // A null content reads just like a missing one: no content object is made, not even one of
    // kind empty.
    void itemWithoutContent_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::newRow("missing") << QByteArray(R"({"type":"message"})");
        QTest::newRow("null") << QByteArray(R"({"type":"message","content":null})");
    }
    void itemWithoutContent()
    {
        QFETCH(QByteArray, item);
        const StreamEvent event = StreamEvent::fromJson(json::parse("{\"type\":\"x\",\"item\":" + item + "}"));
        QVERIFY(!event.item->content);
    }

    void eventStrictness_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure"); // "" reads
        QTest::newRow("type only") << QByteArray(R"({"type":"ping"})") << "";
        QTest::newRow("empty object") << QByteArray("{}") << "type";
        QTest::newRow("type null") << QByteArray(R"({"type":null})") << "type";
        QTest::newRow("item without type") << QByteArray(R"({"type":"x","item":{"content":"a"}})") << "item.type";
        QTest::newRow("run without status") << QByteArray(R"({"type":"x","run":{"id":"r"}})") << "run.status";
        // Tokens may be left out, but once they are there both counts are needed. The path lists
        // each level down to the missing field.
        QTest::newRow("tokens without output")
            << QByteArray(R"({"type":"x","run":{"id":"r","status":"done","tokens":{"input":1}}})") << "run.tokens.output";
        QTest::newRow("input tokens as text")
            << QByteArray(R"({"type":"x","response":{"inputTokens":"3"}})") << "response.inputTokens";
        QTest::newRow("exit code as text")
            << QByteArray(R"({"type":"x","item":{"type":"t","tool":{"exit_code":"1"}}})") << "item.tool.exit_code";
        QTest::newRow("delta as text") << QByteArray(R"({"type":"x","delta":"d"})") << "delta";
        QTest::newRow("tool input query as number")
            << QByteArray(R"({"type":"tool.started","input":{"query":1}})") << "input.query";
        // Here exitCode holds a text, yet nothing fails: the tool's key is exit_code, so this
        // spelling is just another unknown key and its value is not checked.
        QTest::newRow("unknown keys at every depth")
            << QByteArray(R"({"type":"x","extra":1,"item":{"type":"t","more":[1],"tool":{"exitCode":"no"}},"run":{"id":"r","status":"s","x":{}}})")
            << "";
    }
    void eventStrictness()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        QString path;
        // The path stays empty when decoding succeeds, so one comparison covers both outcomes. An
        // exception of another type isn't caught here.
        try {
            StreamEvent::fromJson(json::parse(body));
        } catch (const JsonDecodeError &error) {
            path = error.path();
        }
        QCOMPARE(path, failure);
    }

    void typeOnlyEventHasNothingElse()
    {
        const StreamEvent e = StreamEvent::fromJson(json::parse(R"({"type":"ping"})"));
        QCOMPARE(e.type, QStringLiteral("ping"));
        QVERIFY(!e.response && !e.item && !e.run && !e.error && !e.message && !e.content && !e.text
                && !e.delta && !e.tool && !e.toolId && !e.description && !e.input);
    }

    void toolKeysAreSnakeCase()
    {
        // Both spellings are given with different values, so reading the wrong key would show: 3
        // instead of 0, or "no" instead of "/w/a".
        const StreamEvent e = StreamEvent::fromJson(json::parse("{\"type\":\"response.item.completed\",\"item\":{\"type\":\"tool_result\","
            "\"tool\":{\"name\":\"bash\",\"command\":\"ls\",\"exit_code\":0,\"file_path\":\"/w/a\",\"file_content\":\"x\",\"exitCode\":3,\"filePath\":\"no\"}}}"));
        const ToolData &tool = *e.item->tool;
        // Zero has to arrive as a present value, because an absent exit code means something else.
        QCOMPARE(tool.exitCode, std::optional<qint64>(0));
        QCOMPARE(tool.filePath, std::optional<QString>("/w/a"));
        QCOMPARE(tool.fileContent, std::optional<QString>("x"));

        // With the camel-case key alone the exit code stays absent, so there is no fallback to
        // that spelling.
        const StreamEvent camel = StreamEvent::fromJson(json::parse(R"({"type":"x","item":{"type":"t","tool":{"exitCode":3}}})"));
        QVERIFY(!camel.item->tool->exitCode);
    }

    void startedToolAndRun()
    {
        // At the top level "tool" is a plain name, while inside an item it is an object. Also,
        // toolId is in camel case here, unlike the keys inside an item's tool.
        const StreamEvent started = StreamEvent::fromJson(json::parse("{\"type\":\"tool.started\",\"tool\":\"web_search\","
            "\"toolId\":\"c1\",\"description\":\"Searching\",\"input\":{\"query\":\"qt\",\"url\":\"https://x\"}}"));
        QCOMPARE(*started.tool, QStringLiteral("web_search"));
        QCOMPARE(*started.input->query, QStringLiteral("qt"));
        QVERIFY(!started.input->command);

        const StreamEvent done = StreamEvent::fromJson(json::parse("{\"type\":\"run.completed\","
            "\"run\":{\"id\":\"r\",\"status\":\"completed\",\"tokens\":{\"input\":10,\"output\":20}},\"delta\":{\"text\":\"t\"}}"));
        QCOMPARE(done.run->tokens->output, 20);
        QCOMPARE(*done.delta->text, QStringLiteral("t"));
    }
};

// Decoding needs no window system, so a core application is enough.
QTEST_GUILESS_MAIN(ModelStreamEvents)
#include "tst_model_stream_events.moc"
