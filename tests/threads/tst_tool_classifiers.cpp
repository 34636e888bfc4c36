/*
 * Checks the text classifiers that recognise web searches, research runs, image generation and
 * skills in tool commands, descriptions and outputs. Qt Test calls the slot ending in _data first
 * to fill a table, then runs the slot of the same name once for each row, which fetches its cells
 * by column name and compares. Optional results pass through cell on the way out and optional tool
 * names through toolNameCell on the way in, so one marker text means "absent" in both directions.
 * Rows share no changing state, so each can be run alone.
 */
#include "threads/ToolClassifiers.h"

#include <QtTest>

#include <optional>

using namespace brevanto;

namespace {

// Table cells cannot hold an optional; "<none>" stands for no result (an empty QString would
// compare equal to a null one).
const QString none = QStringLiteral("<none>");

// A present but empty result stays empty text and so differs from the marker. A classifier that
// really returned the marker text would look like one that found nothing, so no row should use it
// as a query or name.
QString cell(const std::optional<QString> &value)
{
    return value ? *value : none;
}

// Half of a character outside the basic plane, alone, as a JSON "\ud83d" escape gives it: the
// regular expressions once refused the whole text around it.
const QString unpaired(QChar(0xD83D));

// The reverse of cell, for inputs: only the exact marker becomes an absent name. An empty name
// would still reach the classifier as a present one.
std::optional<QString> toolNameCell(const QString &name)
{
    return name == none ? std::nullopt : std::optional<QString>(name);
}

} // namespace

// Qt Test finds tests through the meta-object, as private slots. A new test has to be declared
// among them, and a helper placed there would be run as a test too.
class ToolClassifiersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Column names and types have to match the QFETCH lines of searchQuery, since the lookup
    // happens by text at run time, not when compiling. Columns must also be added before the first
    // row.
    void searchQuery_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("expected");
        QTest::newRow("searching web") << "Searching web: solar panel prices" << "solar panel prices";
        QTest::newRow("web search") << "Web search: weather in Paris" << "weather in Paris";
        QTest::newRow("searching") << "searching:\tbest tents " << "best tents";
        // A lower-case first letter is accepted in the row above, but a capital inside the label
        // is not, so the match is not simply case-insensitive.
        QTest::newRow("other letters upper case") << "web Search: x" << none;
        QTest::newRow("rest of the first line only") << "Searching web: tide tables\nthen more" << "tide tables";
        QTest::newRow("carriage return ends the line") << "Searching web: tides\r\nmore" << "tides";
        // Whatever follows the first label belongs to the query, even when it looks like a second
        // label.
        QTest::newRow("first pattern wins") << "Searching web: a; Web search: b" << "a; Web search: b";
        QTest::newRow("only spaces left") << "Searching web:   " << "";
        QTest::newRow("nothing") << "Reading files" << none;
        QTest::newRow("no-break space after the colon") << QString::fromUtf8("Searching web:\u00a0solar prices") << "solar prices";
        // The wide space U+3000 stands in three places: inside the label, after the colon and at
        // the end. The classifier must take it as white space in matching the label as well as in
        // trimming the query.
        QTest::newRow("ideographic spaces around the query")
            << QString::fromUtf8("Web\u3000search:\u3000\u6771\u4eac\u3000") << QString::fromUtf8("\u6771\u4eac");
        QTest::newRow("unpaired surrogate before") << unpaired + "Searching web: solar panel prices" << "solar panel prices";
        // The query holds the half as the replacement character it is drawn as.
        QTest::newRow("unpaired surrogate inside")
            << "Searching web: solar" + unpaired + " prices" << QStringLiteral("solar\uFFFD prices");
    }
    void searchQuery()
    {
        QFETCH(QString, description);
        QFETCH(QString, expected);
        QCOMPARE(cell(ToolClassifiers::searchQuery(description)), expected);
    }

    // Every row goes through all three classifiers, so it also shows that a command of one kind is
    // not claimed by another. At most one flag is true in a row.
    void kinds_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("toolName");
        QTest::addColumn<bool>("webSearch");
        QTest::addColumn<bool>("deepResearch");
        QTest::addColumn<bool>("imageGeneration");
        QTest::newRow("tool name lower-cased") << "" << "Web_Search" << true << false << false;
        QTest::newRow("tool name containing websearch") << "" << "MyWebSearchTool" << true << false << false;
        QTest::newRow("script without tool name") << "python3 web-search.py 'x'" << none << true << false << false;
        // Either sign is enough: the script in the command makes this a web search although the
        // tool name says otherwise.
        QTest::newRow("script with other tool name") << "python3 web-search.py 'x'" << "Bash" << true << false << false;
        QTest::newRow("skill folder") << "cat .claude/skills/web-search/SKILL.md" << none << true << false << false;
        QTest::newRow("plain search tool") << "ls" << "search" << false << false << false;
        QTest::newRow("research script") << "python deep-research.py 'x'" << none << false << true << false;
        QTest::newRow("research folder") << ".claude/skills/deep-research/run.py" << none << false << true << false;
        QTest::newRow("image script") << "python generate-image.py 'x'" << none << false << false << true;
        QTest::newRow("image folder") << ".claude/skills/image-generation/x" << none << false << false << true;
        // Tool names are compared without regard to case, folder names in a command are not.
        QTest::newRow("folder letter case matters") << ".claude/skills/Deep-Research/run.py" << none << false << false << false;
    }
    void kinds()
    {
        QFETCH(QString, command);
        QFETCH(QString, toolName);
        QFETCH(bool, webSearch);
        QFETCH(bool, deepResearch);
        QFETCH(bool, imageGeneration);
        // Only the web search check takes a tool name; the other two judge by the command alone. A
        // failed QCOMPARE leaves the function, so the checks after it do not run for that row.
        QCOMPARE(ToolClassifiers::isWebSearch(command, toolNameCell(toolName)), webSearch);
        QCOMPARE(ToolClassifiers::isDeepResearch(command), deepResearch);
        QCOMPARE(ToolClassifiers::isImageGeneration(command), imageGeneration);
    }

    void deepResearchTopic_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("expected");
        QTest::newRow("single quotes") << "run deep-research.py 'quantum batteries' --depth 2" << "quantum batteries";
        QTest::newRow("double quotes") << "run deep-research.py \"quantum batteries\" --depth 2" << "quantum batteries";
        // The command names no research script and still yields a topic: deepResearchTopic takes
        // the first quoted text and leaves the question of kind to isDeepResearch.
        QTest::newRow("first quoted text") << "x 'one' 'two'" << "one";
        QTest::newRow("no quotes") << "run deep-research.py quantum" << none;
        QTest::newRow("unpaired surrogate") << "run deep-research.py 'quantum batteries' " + unpaired << "quantum batteries";
    }
    void deepResearchTopic()
    {
        QFETCH(QString, command);
        QFETCH(QString, expected);
        QCOMPARE(cell(ToolClassifiers::deepResearchTopic(command)), expected);
    }

    // The rows cover several ways to a query: a JSON field, a field picked out of broken JSON, the
    // whole text as typed, and the quoted argument of a script.
    void webSearchQuery_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("toolName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("JSON input") << R"({"limit": 5, "query": "best pizza", "lang": "en"})" << "WebSearch" << "best pizza";
        // This does not parse as JSON, with words before the brace and no end, so the query has to
        // be found by its key and quotes.
        QTest::newRow("JSON-like input") << R"(input {"query": "tide tables", broken)" << "web_search" << "tide tables";
        QTest::newRow("JSON query not text") << R"({"query": 5})" << "WebSearch" << none;
        QTest::newRow("plain input") << "best pizza near me" << "WebSearch" << "best pizza near me";
        QTest::newRow("plain input trimmed") << "\n  tides \n" << "WEB_SEARCH" << "tides";
        // The limit for plain input is exclusive: 199 characters are still a query, 200 are not.
        QTest::newRow("199 characters") << QString(199, u'a') << "WebSearch" << QString(199, u'a');
        QTest::newRow("200 characters") << QString(200, u'a') << "WebSearch" << none;
        // 150 emoji with a skin tone: 600 UTF-16 units, but 150 characters as a reader counts.
        QTest::newRow("counted in characters") << QString::fromUtf8("👍🏽").repeated(150) << "WebSearch"
                                               << QString::fromUtf8("👍🏽").repeated(150);
        // A brace marks the input as structured, so it is not taken whole as a query even though
        // it is short.
        QTest::newRow("brace in plain input") << "weather {today}" << "WebSearch" << none;
        QTest::newRow("script without tool name") << "run web-search.py 'llm evals'" << none << "llm evals";
        QTest::newRow("script, double quotes") << "python3 web-search.py \"a b\" --n 3" << none << "a b";
        // A search tool's input that gives no query is not the end: the brace rules out plain text
        // and there is no query key, so the script's quoted argument is used.
        QTest::newRow("script after failed input") << "{ web-search.py 'x y' }" << "WebSearch" << "x y";
        QTest::newRow("other tool, plain text") << "best pizza" << "Bash" << none;
        QTest::newRow("script, unpaired surrogate") << "run web-search.py 'llm evals' " + unpaired << none << "llm evals";
        QTest::newRow("JSON-like input, unpaired surrogate")
            << unpaired + R"( {"query": "tide tables", broken)" << "web_search" << "tide tables";
    }
    void webSearchQuery()
    {
        QFETCH(QString, command);
        QFETCH(QString, toolName);
        QFETCH(QString, expected);
        QCOMPARE(cell(ToolClassifiers::webSearchQuery(command, toolNameCell(toolName))), expected);
    }

    void imagePrompt_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("expected");
        // The file path has 18 characters and the prompt 17, so length alone would choose the
        // path. File names must be dropped before the longest text is picked.
        QTest::newRow("prompt and output file")
            << "generate-image.py 'a red fox in snow' --output '/workspace/fox.png'" << "a red fox in snow";
        QTest::newRow("only file names and options") << "generate-image.py 'fox.png' '-v' 'out.jpg'" << none;
        // Two characters are refused, while three, as in 'abc' below, are enough.
        QTest::newRow("too short") << "generate-image.py 'ab'" << none;
        QTest::newRow("longest wins") << "generate-image.py 'a cat' \"a cat on a mat\"" << "a cat on a mat";
        // On a tie the earlier text stays, so a later one must be strictly longer to replace it.
        QTest::newRow("first of equal length") << "generate-image.py 'abc' 'xyz'" << "abc";
        QTest::newRow("unpaired surrogate") << unpaired + "generate-image.py 'a red fox in snow'" << "a red fox in snow";
    }
    void imagePrompt()
    {
        QFETCH(QString, command);
        QFETCH(QString, expected);
        QCOMPARE(cell(ToolClassifiers::imagePrompt(command)), expected);
    }

    void skillName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("skill folder") << "python .claude/skills/deep-research/run.py" << "Deep Research";
        // The display name is built word by word: hyphens become spaces, and each word gets a
        // capital first letter with the rest lowered, so "PDF" turns into "Pdf".
        QTest::newRow("folder capitalised") << "cat .claude/skills/PDF-tools/SKILL.md" << "Pdf Tools";
        QTest::newRow("launching line") << "Launching skill: pdf-tools" << "Pdf Tools";
        QTest::newRow("launching, lower case l") << "launching skill:data-viz now" << "Data Viz";
        QTest::newRow("known skill mentioned") << "Saving this to memory" << "Memory";
        QTest::newRow("known skill, any case") << "Using WEB-SEARCH" << "Web Search";
        // Precedence goes by kind of evidence, not by position: the folder wins although the
        // launching line comes first in the text.
        QTest::newRow("folder before launching line")
            << "Launching skill: memory .claude/skills/pdf-tools/x.py" << "Pdf Tools";
        QTest::newRow("launching line before known skills") << "Launching skill: data-viz after web-search"
                                                            << "Data Viz";
        QTest::newRow("launching line letter case") << "LAUNCHING SKILL: pdf" << none;
        QTest::newRow("nothing") << "ls -la" << none;
        QTest::newRow("launching line with a no-break space") << QString::fromUtf8("Launching skill:\u00a0pdf-tools") << "Pdf Tools";
        QTest::newRow("skill folder, unpaired surrogate") << unpaired + " python .claude/skills/deep-research/run.py" << "Deep Research";
        QTest::newRow("launching line, unpaired surrogate") << "Launching skill: pdf-tools " + unpaired << "Pdf Tools";
    }
    void skillName()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(cell(ToolClassifiers::skillName(text)), expected);
    }

    void isWebSearchResult_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("expected");
        QTest::newRow("header") << "Web search results for query: 'x'\n1. ..." << true;
        QTest::newRow("header letter case") << "web search results for query: 'x'" << false;
        QTest::newRow("results and sources") << "## Search Results\n...\n## Sources\n..." << true;
        // Some marks count only in pairs: a results heading needs its sources heading, and a
        // summary its sources.
        QTest::newRow("results without sources") << "## Search Results\n..." << false;
        QTest::newRow("links") << "Links: [{\"url\": \"https://example.org\"}]" << true;
        QTest::newRow("summary and sources") << "SUMMARY: ...\nSOURCES: ..." << true;
        QTest::newRow("summary only") << "SUMMARY: ..." << false;
        QTest::newRow("plain output") << "total 12" << false;
        // A search's marks are looked for in the first megabyte of an output: a command that
        // printed them further down is no search.
        const QString megabyte(ToolClassifiers::webSearchResultReach, u'x');
        // The 29 characters of both headings replace 36 starting 40 before the end, so they finish
        // inside the reach. The change is made on a copy because the rows below need the filler at
        // full length.
        QTest::newRow("results within the first megabyte")
            << QString(megabyte).replace(megabyte.size() - 40, 36, QStringLiteral("## Search Results\n## Sources\n")) << true;
        // The first heading lies within reach but the second starts 18 characters beyond it, so
        // the pair is incomplete.
        QTest::newRow("sources past the first megabyte") << "## Search Results\n" + megabyte + "## Sources\n" << false;
        // The header starts at exactly the first position outside the reach.
        QTest::newRow("header past the first megabyte") << megabyte + "Web search results for query: 'x'" << false;
    }
    void isWebSearchResult()
    {
        QFETCH(QString, output);
        QFETCH(bool, expected);
        QCOMPARE(ToolClassifiers::isWebSearchResult(output), expected);
    }
};

// Makes a main with a QCoreApplication, so the tests run without a display. The moc include below
// is needed because a Q_OBJECT class is defined in a source file, and it has to come after that
// class.
QTEST_GUILESS_MAIN(ToolClassifiersTest)
#include "tst_tool_classifiers.moc"
