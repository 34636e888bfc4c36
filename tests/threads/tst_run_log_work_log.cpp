/*
 * Checks how a stored run log is turned back into work-log steps, created files and message
 * attachments, and that a step read from storage agrees with the one built from the live stream.
 * Entries start as JSON, either the run_log.json fixture or small objects written in the tests,
 * and pass through LogEntry::fromJson before they reach RunLogStepBuilder or RunLogFiles. Live
 * events go through StreamEvent::fromJson and StreamStepBuilder. Steps from both sides are reduced
 * to "type: content" strings by describe(), so kind and title are compared together. The
 * attachment rules are tested with single cases and also against a plain reference search over
 * random threads.
 */
#include "threads/RunLogFiles.h"
#include "threads/RunLogStepBuilder.h"
#include "threads/StreamStepBuilder.h"

#include "platform/Json.h"
#include "platform/Uuid.h"

#include <QJsonDocument>
#include <QSet>
#include <QtTest>

#include "ThreadsTestSupport.h"

using namespace brevanto;
using namespace brevanto::test;

namespace {

// Malformed JSON gives a null document and so an empty object here, with no parse error: a typo in
// a data row reaches fromJson as an entry without fields.
LogEntry entryFromJson(const QByteArray &json)
{
    return LogEntry::fromJson(QJsonDocument::fromJson(json).object());
}

// Reads and parses the fixture anew on each call, so no test can disturb the entries another one
// sees.
ThreadLogsResponse storedRun()
{
    return ThreadLogsResponse::fromJson(json::parse(threadsFixture(QStringLiteral("run_log.json"))));
}

// Leaves attachments unset, which the attachment tests rely on: a value found there afterwards
// must have come from restoreMessageAttachments.
ThreadMessage message(const QString &role, const QString &content)
{
    ThreadMessage m;
    m.id = Uuid::make();
    m.role = role;
    m.content = content;
    return m;
}

} // namespace

// Qt Test calls a slot's _data partner first to fill the table, then runs the slot once per row.
// The class has no members, so the tests share no state and may run in any order.
class RunLogWorkLogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storedRunGivesTheSteps()
    {
        const QList<WorkLogEntry> steps = RunLogStepBuilder::build(storedRun().logs);
        const QStringList expected = {
            "reasoning: I'll read the CSV first and look at its columns.",
            "toolCall: head -5 data/sales.csv", // titled by its command, as when it streamed
            "webSearch: retail sales seasonality 2025",
            "webSearch: holiday demand",
            "deepResearch: Retail demand drivers",
            "imageGeneration: a bar chart of monthly revenue, flat style",
            "skill: Using Pdf Tools Skill",
            "skill: Using Memory Skill",
            "fileChange: Updated 3 files",
            "fileChange: Updated report",
            "fileChange: File changed",
            // Differs from the answer by its missing full stop, so it stays.
            "reasoning: Revenue peaks in December; the chart is in chart.png",
            "toolResult: Container idle",
        };
        // Comes before the indexed checks below: QCOMPARE leaves the function on failure, so
        // steps[10] is reached only when all thirteen steps are there.
        QCOMPARE(describe(steps), expected);

        // A set drops duplicates, so equal sizes mean that no two steps share an id.
        QSet<QUuid> ids;
        for (const WorkLogEntry &step : steps)
            ids.insert(step.id);
        QCOMPARE(ids.size(), steps.size());

        QCOMPARE(steps[1].command, QString("head -5 data/sales.csv"));
        QCOMPARE(steps[1].output, QString("region,month,revenue\nnorth,2025-01,1200\n"));
        QVERIFY(steps[2].output->startsWith("Web search results for query:"));
        QCOMPARE(steps[4].deepResearch->sessionId, QString("dr_1"));
        QCOMPARE(steps[4].deepResearch->sourcesCount, 12);
        // The skill name comes from the folder in the command: pdf-tools becomes "Pdf Tools", and
        // the step's title wraps it as "Using Pdf Tools Skill".
        QCOMPARE(steps[6].skillName, QString("Pdf Tools"));
        QVERIFY(!steps[6].output);
        QCOMPARE(steps[6].command, QString("python3 .claude/skills/pdf-tools/make_pdf.py report.md"));
        QVERIFY(!steps[10].command && !steps[10].output);
    }

    // The raw strings below hold no escaped quotation marks: moc loses its way in them.
    void singleEntries_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        // Null rather than empty: singleEntries() tells the two apart with isNull() and passes
        // std::nullopt for a null answer.
        const QString noAnswer;
        QTest::newRow("user message even with a command")
            << QByteArray(R"({"time":"t","type":"i","message":"m","isUserMessage":true,"eventType":"command_execution"})")
            << noAnswer << "";
        // The command by itself would mark a web search, so the row shows that turn_completed is
        // decided first.
        QTest::newRow("turn completed whatever else")
            << QByteArray(R"({"time":"t","type":"i","message":"m","eventType":"turn_completed","metadata":{"command":"web-search.py 'x'"}})")
            << noAnswer << "";
        QTest::newRow("model response")
            << QByteArray(R"({"time":"t","type":"i","message":"m","isLLMResponse":true})") << noAnswer << "";
        // The \n is a JSON escape, so the message really ends in a line break. It equals the
        // answer "Done." only once the whitespace around it is trimmed, and the step is then
        // dropped as a repeat.
        QTest::newRow("reasoning repeating the answer")
            << QByteArray(R"({"time":"t","type":"i","message":" Done.\n","isReasoning":true})") << "Done." << "";
        // The comparison with the answer respects letter case: "done." is not "Done.", so the step
        // is kept.
        QTest::newRow("reasoning in another letter case")
            << QByteArray(R"({"time":"t","type":"i","message":"done.","eventType":"reasoning"})") << "Done."
            << "reasoning: done.";
        QTest::newRow("no answer, no dropped reasoning")
            << QByteArray(R"({"time":"t","type":"i","message":"Done.","eventType":"reasoning"})") << noAnswer
            << "reasoning: Done.";
        QTest::newRow("reasoning flag beats event type")
            << QByteArray(R"({"time":"t","type":"i","message":"think","isReasoning":true,"eventType":"command_execution"})")
            << noAnswer << "reasoning: think";
        QTest::newRow("no event type, no flags")
            << QByteArray(R"({"time":"t","type":"i","message":"hello"})") << noAnswer << "toolResult: hello";
        QTest::newRow("deep research without metadata")
            << QByteArray(R"({"time":"t","type":"i","message":"m","eventType":"deep_research"})") << noAnswer
            << "deepResearch: Deep Research";
        // With no event type, the script name in the command decides the kind, and its quoted
        // argument becomes the title.
        QTest::newRow("deep research topic from the command")
            << QByteArray(R"({"time":"t","type":"i","message":"m","metadata":{"command":"deep-research.py 'ocean heat'"}})")
            << noAnswer << "deepResearch: ocean heat";
        // Here the tool name decides the kind. The command holds no script and no quotation marks,
        // so the whole of it serves as the phrase.
        QTest::newRow("web search by tool name")
            << QByteArray(R"({"time":"t","type":"i","message":"m","eventType":"mcp_tool_call","metadata":{"toolName":"WebSearch","command":"tide tables"}})")
            << noAnswer << "webSearch: tide tables";
        // The headings in the output are enough to recognise a search, but they hold no phrase, so
        // the fixed title is used.
        QTest::newRow("web search without a phrase")
            << QByteArray(R"({"time":"t","type":"i","message":"m","metadata":{"output":"## Search Results\n## Sources"}})")
            << noAnswer << "webSearch: Web Search";
        // The only quoted argument is an image file name, which must not be taken for the prompt.
        QTest::newRow("image generation without a prompt")
            << QByteArray(R"({"time":"t","type":"i","message":"m","metadata":{"command":"generate-image.py 'a.png'"}})")
            << noAnswer << "imageGeneration: Image Generation";
        QTest::newRow("using skill in any letter case")
            << QByteArray(R"({"time":"t","type":"i","message":"USING SKILL now"})") << noAnswer << "skill: Using Skill";
        // An event type with no kind of its own falls back to toolResult, titled by the message.
        QTest::newRow("other event type")
            << QByteArray(R"({"time":"t","type":"i","message":"m","eventType":"todo_list"})") << noAnswer
            << "toolResult: m";
        // Half of an emoji, alone in the output: the phrase after it is still found.
        QTest::newRow("search phrase after an unpaired surrogate")
            << QByteArray(R"({"time":"t","type":"i","message":"m","metadata":{"output":"\ud83d Web search results for query: 'tide tables'"}})")
            << noAnswer << "webSearch: tide tables";
    }
    void singleEntries()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        const std::optional<WorkLogEntry> step = RunLogStepBuilder::workLogEntry(
            entryFromJson(entry), answer.isNull() ? std::nullopt : std::optional<QString>(answer));
        // A missing step becomes "". It can't be confused with a step whose content is empty,
        // since describe() would still give its type and a colon.
        QCOMPARE(step ? describe({*step}).constFirst() : QString(""), expected);
    }

    // The answer ends in a full stop that the last reasoning step in storedRunGivesTheSteps()
    // lacks, which is why build() keeps that step. An empty log gives neither an answer nor steps.
    void finalAnswerIsTheFirstAnswerTrimmed()
    {
        QCOMPARE(RunLogStepBuilder::finalAnswer(storedRun().logs),
                 QString("Revenue peaks in December; the chart is in chart.png."));
        QVERIFY(!RunLogStepBuilder::finalAnswer({}));
        QVERIFY(RunLogStepBuilder::build({}).isEmpty());
    }

    void createdFilesArePairedAndListedOnce()
    {
        const QList<CreatedFile> files = RunLogFiles::createdFiles(storedRun().logs);
        QStringList got;
        QSet<QString> ids;
        for (const CreatedFile &file : files) {
            // Path and kind go into one string, so the comparison below covers both of them and
            // the order of the files.
            got.append(file.path + QStringLiteral(" ") + file.kind);
            QVERIFY(Uuid::isCanonical(file.id));
            ids.insert(file.id);
        }
        // The user's Sales.csv is left out wherever a run touched it; report.md keeps the kind
        // of its first appearance; Report.md differs in letter case and is listed apart.
        const QStringList expected = {
            "/workspace/chart.png created",
            "/workspace/out/thumb.webp created",
            "/workspace/report.md created",
            "/workspace/out/summary.json modified",
            "/workspace/Report.md modified",
        };
        QCOMPARE(got, expected);
        QCOMPARE(ids.size(), files.size());
        QVERIFY(RunLogFiles::createdFiles({}).isEmpty());
    }

    // A text holding half of an emoji alone (a JSON "\ud83d" escape) is cleaned and searched
    // like any other: the half stays where it was, the blocks and the saved image are found.
    void unpairedSurrogatesDoNotStopTheCleaning()
    {
        // 0xD83D is a high surrogate, which is valid UTF-16 only when a low surrogate follows it.
        const QString half(QChar(0xD83D));
        // The line break left behind by the hidden block goes too, while the space after the half
        // stays, because it is inside the text and not at its edge.
        QCOMPARE(RunLogFiles::cleanedText("<hidden>files: a.txt</hidden>\n" + half + " Plot it<system>s</system>"),
                 half + " Plot it");
        // The two raw literals are joined into one JSON object. The output names the image by a
        // relative path, and the expected result places it under /workspace.
        const LogEntry entry = entryFromJson(
            R"({"time":"t","type":"i","message":"m","eventType":"command_execution",)"
            R"("metadata":{"command":"generate-image.py 'a fox'","output":"\ud83d ready\n✓ Image saved to: fox.png"}})");
        const QList<CreatedFile> files = RunLogFiles::createdFiles({entry});
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.at(0).path, QStringLiteral("/workspace/fox.png"));
    }

    void attachmentsReturnToTheirMessages()
    {
        const QList<LogEntry> logs = storedRun().logs;
        // The assistant message has exactly the wanted text but the wrong role, and "Hello" has
        // the right role but another text. Only the third one fits, once its system block is
        // removed.
        QList<ThreadMessage> messages = {
            message("assistant", "Summarise sales.csv and draw a chart"),
            message("user", "Hello"),
            message("user", "<system>ctx</system> Summarise sales.csv and draw a chart"),
        };
        // The return value tells whether any message received attachments; attachmentMatching()
        // checks the false case too.
        QVERIFY(RunLogFiles::restoreMessageAttachments(logs, messages));
        QVERIFY(!messages[0].attachments);
        QVERIFY(!messages[1].attachments);
        QCOMPARE(messages[2].attachments->size(), 1);
        QCOMPARE(messages[2].attachments->constFirst().name, QString("Sales.csv"));
    }

    // Matching works both ways: either cleaned text may contain the other. The rows cover
    // equality, both directions, blocks on either side and texts that must not match.
    void attachmentMatching_data()
    {
        QTest::addColumn<QString>("logText");
        QTest::addColumn<QString>("messageText");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same text") << "Plot it" << "Plot it" << true;
        QTest::newRow("message holds the log text") << "Plot it" << "Please: Plot it now" << true;
        QTest::newRow("log text holds the message") << "<hidden>x</hidden>Plot it now" << "Plot it" << true;
        // The hidden block spans two lines, so the cleaning has to work across line breaks.
        QTest::newRow("hidden block on the message") << "Plot it" << "<hidden>a\nb</hidden>\n Plot it" << true;
        QTest::newRow("different") << "Plot it" << "Chart it" << false;
        // An empty text is part of every text; it must not hand files to whatever comes first.
        QTest::newRow("log text empty after cleaning") << "<hidden>files</hidden>  " << "Plot it" << false;
        QTest::newRow("message empty after cleaning") << "Plot it" << "<system>s</system>" << false;
    }
    void attachmentMatching()
    {
        QFETCH(QString, logText);
        QFETCH(QString, messageText);
        QFETCH(bool, matches);
        // The entry is flagged as a user message and carries one attachment, so the texts alone
        // decide whether anything is restored.
        QJsonObject entry{{"time", "t"}, {"type", "i"}, {"message", logText}, {"isUserMessage", true},
                          {"metadata", QJsonObject{{"attachments", QJsonArray{QJsonObject{{"name", "a.png"}}}}}}};
        QList<ThreadMessage> messages = {message("user", messageText)};
        QCOMPARE(RunLogFiles::restoreMessageAttachments({LogEntry::fromJson(entry)}, messages), matches);
        // Without a match the optional has to stay unset, not hold an empty list.
        QCOMPARE(messages[0].attachments.has_value(), matches);
    }

    // Both entries match the one message. The second replaces the first one's attachments and does
    // not add to them, so the order of the log matters.
    void laterEntryWinsTheSameMessage()
    {
        auto entry = [](const QString &name) {
            return LogEntry::fromJson(QJsonObject{
                {"time", "t"}, {"type", "i"}, {"message", "Plot it"}, {"isUserMessage", true},
                {"metadata", QJsonObject{{"attachments", QJsonArray{QJsonObject{{"name", name}}}}}}});
        };
        QList<ThreadMessage> messages = {message("user", "Plot it")};
        RunLogFiles::restoreMessageAttachments({entry("first.png"), entry("second.png")}, messages);
        QCOMPARE(messages[0].attachments->constFirst().name, QString("second.png"));
    }

    // Threads whose texts equal, hold or sit inside one another in many ways (short and long
    // texts, shared beginnings, repeats, hidden context, runs of one letter): each entry's files
    // go to the first user message that matches it, as comparing the entry with every message in
    // turn finds, and a later entry for the same message wins.
    void attachmentsGoToTheFirstMessageThatMatches_data()
    {
        QTest::addColumn<QStringList>("words");
        // Such short words make many texts contain one another, and a text of spaces alone should
        // count as empty after cleaning.
        QTest::newRow("few short words") << QStringList{"a", "b", "ab", " "};
        QTest::newRow("sentences sharing beginnings")
            << QStringList{"Please summarise ", "the quarterly figures ", "and chart them", ". ", "Please ", "chart "};
        // A run of the letter is part of any longer run, so one entry can match many messages and
        // their order alone picks the right one.
        QTest::newRow("runs of one letter") << QStringList{"a", "aaaa", "aaaaaaaaaaaaaaaaaaaa", "b"};
        // Texts made only of blocks and line breaks clean to nothing and must be passed over, on
        // the log side as well as on the message side.
        QTest::newRow("with hidden context")
            << QStringList{"<hidden>ctx</hidden>", "<system>s</system>", "plot", " it", "\n", "sales.csv "};
    }
    void attachmentsGoToTheFirstMessageThatMatches()
    {
        QFETCH(QStringList, words);
        // The plain reference: it compares entry by entry with message by message and stops at the
        // first match. Assigning overwrites, so the later of two entries for one message wins. It
        // reads entry.metadata unchecked, which holds because the entries built below all have
        // metadata.
        const auto walk = [](const QList<LogEntry> &logs, QList<ThreadMessage> &messages) {
            for (const LogEntry &entry : logs) {
                const QString logText = RunLogFiles::cleanedText(entry.message);
                // contains() is true for an empty string, so without this check an empty log text
                // would match the first user message that has any text.
                if (logText.isEmpty())
                    continue;
                for (ThreadMessage &message : messages) {
                    const QString text = RunLogFiles::cleanedText(message.content);
                    if (message.role != u"user" || text.isEmpty())
                        continue;
                    if (text.contains(logText) || logText.contains(text)) {
                        message.attachments = entry.metadata->attachments;
                        break;
                    }
                }
            }
        };
        // Fixed seeds make a failure repeatable, and the failure message names the seed.
        for (quint32 seed = 1; seed <= 40; ++seed) {
            QRandomGenerator random(seed);
            const auto text = [&] {
                QString out;
                // bounded(n) gives 0 to n - 1, so texts have 1 to 8 words, and 1 to 60 when the
                // seed is a multiple of 4. At least one word, and no word in the tables is empty,
                // so a text has at least one character; the slicing below needs that.
                const int count = 1 + int(random.bounded(seed % 4 == 0 ? 60 : 8));
                for (int i = 0; i < count; ++i)
                    out += words.at(random.bounded(int(words.size())));
                return out;
            };
            QList<ThreadMessage> messages;
            const int count = 1 + int(random.bounded(30));
            // About one message in four is from the assistant and must be passed over even if its
            // text fits.
            for (int i = 0; i < count; ++i)
                messages.append(message(random.bounded(4) == 0 ? "assistant" : "user", text()));
            QList<LogEntry> logs;
            // Twice as many entries as messages, so that several compete for the same message and
            // the rule about the later entry is put to work.
            for (int j = 0; j < 2 * count; ++j) {
                // Mostly a message's own text, a part of it or more around it; now and then another.
                QString logText = text();
                // A reference into the list, which stays valid because messages is not changed in
                // this loop.
                const QString &some = messages.at(random.bounded(int(messages.size()))).content;
                switch (random.bounded(4)) {
                case 0:
                    logText = some;
                    break;
                case 1:
                    // Keeps the end of the text from a random position: "ab" gives "ab" or "b".
                    // The cut may fall inside a <hidden> tag; the reference cleans with
                    // RunLogFiles::cleanedText itself, so no result for a broken tag has to be
                    // spelled out here.
                    logText = some.sliced(random.bounded(int(some.size())));
                    break;
                case 2:
                    logText = text() + some + text();
                    break;
                // Keeps the unrelated random text made above.
                default:
                    break;
                }
                // The file is named after the entry's index, so the name found on a message tells
                // which entry won: 7.png came from logs[7].
                logs.append(LogEntry::fromJson(QJsonObject{
                    {"time", "t"}, {"type", "i"}, {"message", logText}, {"isUserMessage", true},
                    {"metadata", QJsonObject{{"attachments", QJsonArray{QJsonObject{{"name", QString("%1.png").arg(j)}}}}}}}));
            }
            // Both searches work on their own copy of the same messages, so neither sees what the
            // other attached.
            QList<ThreadMessage> expected = messages;
            walk(logs, expected);
            QList<ThreadMessage> restored = messages;
            RunLogFiles::restoreMessageAttachments(logs, restored);
            for (qsizetype i = 0; i < messages.size(); ++i) {
                // A message without attachments gives a null string. The file names are never
                // empty, so files that are missing and files that should not be there both count
                // as a difference.
                const auto names = [](const ThreadMessage &m) {
                    return m.attachments ? m.attachments->constFirst().name : QString();
                };
                QVERIFY2(names(restored.at(i)) == names(expected.at(i)),
                         qPrintable(QString("seed %1, message %2: %3 instead of %4")
                                        .arg(seed).arg(i).arg(names(restored.at(i)), names(expected.at(i)))));
            }
        }
    }

    // A thread followed live and the same thread read back later show the same kind and title.
    void liveAndStoredAgree_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("toolName");
        QTest::addColumn<QString>("step"); // "kind: title"
        QTest::newRow("web search script")
            << "python3 .claude/skills/web-search/web-search.py 'tide tables'" << "Bash" << "webSearch: tide tables";
        // Double quotation marks work like single ones, and the option after the phrase stays out
        // of the title.
        QTest::newRow("deep research script")
            << "python3 deep-research.py \"ocean heat\" --depth 2" << "Bash" << "deepResearch: ocean heat";
        // Two arguments are quoted; the first is the prompt, and the value of --output is not
        // used.
        QTest::newRow("image script")
            << "python3 generate-image.py 'a red fox in snow' --output 'fox.png'" << "Bash" << "imageGeneration: a red fox in snow";
        QTest::newRow("skill folder")
            << "cat /workspace/.claude/skills/pdf-tools/SKILL.md" << "Bash" << "skill: Using Pdf Tools Skill";
        // The path ends at the skills folder, so the kind is still recognised but there is no name
        // to put in the title.
        QTest::newRow("skill without a name") << "ls .claude/skills/" << "Bash" << "skill: Using Skill";
        QTest::newRow("launching line") << "Launching skill: pdf-tools" << "Skill" << "skill: Using Pdf Tools Skill";
        // The tool name alone makes this a skill step. The bare command is not read as a skill
        // name, unlike the "Launching skill:" line in the row before.
        QTest::newRow("the skill tool") << "pdf-tools" << "Skill" << "skill: Using Skill";
        QTest::newRow("plain command") << "ls -la" << "Bash" << "toolCall: ls -la";
        QTest::newRow("searching line") << "Searching web: tide tables" << "Bash" << "webSearch: tide tables";
    }
    void liveAndStoredAgree()
    {
        QFETCH(QString, command);
        QFETCH(QString, toolName);
        QFETCH(QString, step);
        // The same command and tool name go into both forms: nested under item.tool in the live
        // event, and in metadata in the stored entry.
        const StreamEvent event = StreamEvent::fromJson(QJsonObject{
            {"type", "response.item.completed"},
            {"item", QJsonObject{{"type", "tool_call"}, {"tool", QJsonObject{{"name", toolName}, {"command", command}}}}}});
        // The list of earlier steps is empty, so there is none the event could update and a new
        // step has to be appended.
        const StreamStep live = StreamStepBuilder::step(event, WorkLogList());
        QCOMPARE(live.action, StreamStep::Action::appendStep);

        // The message matches none of the expected titles, so a title taken from it instead of
        // from the command would fail the row.
        const LogEntry entry = LogEntry::fromJson(QJsonObject{
            {"time", "t"}, {"type", "i"}, {"message", "Ran a command"}, {"eventType", "command_execution"},
            {"metadata", QJsonObject{{"command", command}, {"toolName", toolName}}}});
        const std::optional<WorkLogEntry> stored = RunLogStepBuilder::workLogEntry(entry, std::nullopt);
        // Has to come before *stored below: QVERIFY returns on failure, and dereferencing an empty
        // optional is undefined.
        QVERIFY(stored);
        QCOMPARE(describe({live.entry}), QStringList{step});
        QCOMPARE(describe({*stored}), QStringList{step});
        // The rows have no column for the skill name, so the two sides are checked against each
        // other.
        QCOMPARE(stored->skillName, live.entry.skillName);
    }

    // The kind of a step comes from what the entry is, not from whether it carries a command: a
    // file change or a tool result that names the command behind it stays what it is, live and
    // stored alike.
    void kindsLiveAndStored_data()
    {
        QTest::addColumn<QByteArray>("liveItem");
        QTest::addColumn<QByteArray>("storedEntry");
        QTest::addColumn<QString>("step"); // "kind: title"
        // The title is the content or message, "Updated a.txt"; the sed command on both sides
        // changes neither kind nor title.
        QTest::newRow("file change with a command")
            << QByteArray(R"({"type":"file_change","content":"Updated a.txt","tool":{"name":"Bash","command":"sed -i s/x/y/ a.txt"}})")
            << QByteArray(R"({"time":"t","type":"i","message":"Updated a.txt","eventType":"file_change","metadata":{"command":"sed -i s/x/y/ a.txt"}})")
            << "fileChange: Updated a.txt";
        QTest::newRow("tool result with a command")
            << QByteArray(R"({"type":"tool_result","content":"3 files","tool":{"name":"Bash","command":"ls"}})")
            << QByteArray(R"({"time":"t","type":"i","message":"3 files","eventType":"tool_result","metadata":{"command":"ls","output":"3 files"}})")
            << "toolResult: 3 files";
        // Only the stored side carries a command here. With no event type, a plain ls must not
        // turn the entry into a toolCall.
        QTest::newRow("result without an event type, with a command")
            << QByteArray(R"({"type":"tool_result","content":"3 files"})")
            << QByteArray(R"({"time":"t","type":"i","message":"3 files","metadata":{"command":"ls"}})")
            << "toolResult: 3 files";
        QTest::newRow("command")
            << QByteArray(R"({"type":"tool_call","tool":{"name":"Bash","command":"ls -la"}})")
            << QByteArray(R"({"time":"t","type":"i","message":"Ran ls","eventType":"command_execution","metadata":{"command":"ls -la"}})")
            << "toolCall: ls -la";
        // The stored mcp_tool_call and the live tool_call meet in the same kind, titled by the
        // command and not by the message "m".
        QTest::newRow("tool call of a server")
            << QByteArray(R"({"type":"tool_call","tool":{"name":"Bash","command":"fetch_page"}})")
            << QByteArray(R"({"time":"t","type":"i","message":"m","eventType":"mcp_tool_call","metadata":{"command":"fetch_page"}})")
            << "toolCall: fetch_page";
        // A stored command does not outrank the reasoning event type, and the message remains the
        // title.
        QTest::newRow("reasoning with a command")
            << QByteArray(R"({"type":"reasoning","content":"Look first"})")
            << QByteArray(R"({"time":"t","type":"i","message":"Look first","eventType":"reasoning","metadata":{"command":"ls"}})")
            << "reasoning: Look first";
    }
    void kindsLiveAndStored()
    {
        QFETCH(QByteArray, liveItem);
        QFETCH(QByteArray, storedEntry);
        QFETCH(QString, step);
        // The row holds just the item, so it is wrapped in a completed event here.
        const StreamEvent event = StreamEvent::fromJson(
            QJsonObject{{"type", "response.item.completed"}, {"item", QJsonDocument::fromJson(liveItem).object()}});
        const StreamStep live = StreamStepBuilder::step(event, WorkLogList());
        QCOMPARE(live.action, StreamStep::Action::appendStep);
        const std::optional<WorkLogEntry> stored = RunLogStepBuilder::workLogEntry(entryFromJson(storedEntry), std::nullopt);
        QVERIFY(stored);
        QCOMPARE(describe({live.entry}), QStringList{step});
        QCOMPARE(describe({*stored}), QStringList{step});
    }
};

// Builds main() around a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(RunLogWorkLogTest)
#include "tst_run_log_work_log.moc"
