/*
 * Follows deep research output, text with one JSON event per line, from parsing to what the log
 * box shows. parseDeepResearchOutput is checked against tables of expected fields, and then serves
 * as the yardstick for DeepResearchOutputReader, which keeps state between reads of a growing
 * text. DeepResearchFacts merges the parsed result with the step's own record, and
 * DeepResearchLogBox is built from whole steps and updated through setLog. The last cases cover
 * how a thought is formatted and which sources may be opened, with the browser opener replaced by
 * a recorder.
 */
#include "CallbackScope.h"
#include "RenderingFixtures.h"

#include "rendering/DeepResearchLogBox.h"
#include "rendering/DeepResearchOutput.h"

#include "platform/ExternalBrowser.h"

#include <QtTest>

using namespace brevanto;
using brevanto::test::renderingFixture;
using Status = ParsedDeepResearchOutput::DeepResearchStatus;

// Test data columns are stored through Qt's meta type system, so the custom types passed to
// addColumn and QFETCH are declared here.
Q_DECLARE_METATYPE(ParsedDeepResearchOutput)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Builds a step in memory. An output of nullopt means none has come yet, which differs from an
// empty string. The default content is the general title that is not taken as a topic;
// recordWinsOverParse checks this against the content "Solar".
WorkLogEntry researchStep(std::optional<QString> output, std::optional<DeepResearchMetadata> record = {},
                          const QString &content = QStringLiteral("Deep Research"))
{
    WorkLogEntry log = WorkLogEntry::make(WorkLogType::deepResearch, content);
    log.output = std::move(output);
    log.deepResearch = std::move(record);
    return log;
}

// Joins the items with newlines and puts none after the last, so the last line counts as
// unfinished. Callers that append more add a newline themselves or pass an empty last item.
QString lines(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out.append(QString::fromUtf8(item));
    return out.join(u'\n');
}

} // namespace

// Qt Test pairs a slot with the _data slot of the same name and runs it once per row. Column names
// and types there must match the QFETCH lines.
class ResearchStepsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<std::optional<QString>>("output");
        QTest::addColumn<ParsedDeepResearchOutput>("expected");

        // Absent and empty output give the same default result; neither is an error.
        QTest::newRow("absent") << std::optional<QString>() << ParsedDeepResearchOutput{};
        QTest::newRow("empty") << std::optional<QString>(QString()) << ParsedDeepResearchOutput{};

        ParsedDeepResearchOutput mixed;
        // The error decides the status but does not wipe what was gathered: the report, the three
        // sources and the 42 seconds remain.
        mixed.status = Status::error;
        mixed.topic = QStringLiteral("Battery chemistries in 2026");
        // The broken line in the middle is skipped and the lines after it are read.
        mixed.thinkingSummaries = {QStringLiteral("**Strategy**: compare energy density first"), QString()};
        mixed.reportFile = QStringLiteral("/workspace/reports/batteries.md");
        mixed.sourcesCount = 3;
        mixed.elapsedSeconds = 42;
        mixed.errorMessage = QStringLiteral("Unknown error occurred");
        QTest::newRow("fixture with broken lines") << std::optional(renderingFixture("research_with_errors.jsonl"))
                                                   << mixed;

        // None of the three lines may change the default result, not even the first, which holds a
        // well-formed event behind its leading text.
        ParsedDeepResearchOutput skipped;
        QTest::newRow("text before the brace, array, empty object")
            << std::optional(lines({R"(note {"event":"content"})", R"(["event"])", "{}"})) << skipped;

        // A start event writes the topic even when it carries none, so "A" is replaced by nothing
        // and the result equals a default one.
        ParsedDeepResearchOutput cleared;
        QTest::newRow("a later start without topic clears it")
            << std::optional(lines({R"({"event":"start","topic":"A"})", R"({"event":"start"})"})) << cleared;

        // A timeout has no status of its own: it becomes an error and its message is kept.
        ParsedDeepResearchOutput timeout;
        timeout.status = Status::error;
        timeout.errorMessage = QStringLiteral("took too long");
        QTest::newRow("timeout with message")
            << std::optional(lines({R"({"event":"timeout","message":"took too long"})"})) << timeout;

        // The status goes back to thinking while the count, sources and seconds stay. The 9.0 is
        // read as 9 because its fraction is zero, and a thinking event without a summary adds no
        // thought.
        ParsedDeepResearchOutput again;
        again.status = Status::thinking;
        again.sourcesCount = 2;
        again.sources = {QStringLiteral("https://a.example"), QStringLiteral("https://b.example")};
        again.elapsedSeconds = 9;
        QTest::newRow("thinking after complete keeps what complete gathered")
            << std::optional(lines({R"({"event":"research_complete","sources_count":2,"sources":["https://a.example","https://b.example"],"elapsed_seconds":9.0})",
                                    R"({"event":"thinking"})"}))
            << again;

        // 4.5 is dropped, not rounded, so the seconds stay unset. The events still move the status
        // to researching.
        ParsedDeepResearchOutput fractional;
        fractional.status = Status::researching;
        QTest::newRow("fractional seconds are not a whole number")
            << std::optional(lines({R"({"event":"content"})", R"({"event":"status","elapsed_seconds":4.5})"}))
            << fractional;

        // Numbers beyond 64 bits are not read: the fields keep what the lines before gave.
        ParsedDeepResearchOutput huge;
        huge.status = Status::complete;
        huge.sourcesCount = 4;
        huge.elapsedSeconds = 5;
        // The 5 seconds survive 2^63, which is one above the largest signed value, then -1e19 and
        // 2^64. The count of 4 survives 1e300. The status still becomes complete.
        QTest::newRow("numbers of 2^63 and beyond are refused")
            << std::optional(lines({R"({"event":"status","elapsed_seconds":5})",
                                    R"({"event":"status","elapsed_seconds":9223372036854775808})",
                                    R"({"event":"status","elapsed_seconds":-1e19})",
                                    R"({"event":"complete","sources_count":4})",
                                    R"({"event":"complete","sources_count":1e300,"elapsed_seconds":18446744073709551616})"}))
            << huge;

        // A double cannot hold 2^63 - 1 and would round it up to 2^63, so this row fails if whole
        // numbers pass through floating point. The smallest value is accepted too, even as a
        // count.
        ParsedDeepResearchOutput largest;
        largest.elapsedSeconds = std::numeric_limits<qint64>::max();
        largest.sourcesCount = std::numeric_limits<qint64>::min();
        largest.status = Status::complete;
        QTest::newRow("the largest 64-bit numbers are read exactly")
            << std::optional(lines({R"({"event":"status","elapsed_seconds":9223372036854775807})",
                                    R"({"event":"complete","sources_count":-9223372036854775808})"}))
            << largest;

        // Neither the carriage return nor the tab before the second brace may count as stray text,
        // and the empty piece after the last line break is ignored.
        ParsedDeepResearchOutput crlf;
        crlf.status = Status::researching;
        crlf.elapsedSeconds = 7;
        QTest::newRow("carriage returns at line ends")
            << std::optional(QStringLiteral("{\"event\":\"content\"}\r\n\t{\"event\":\"status\",\"elapsed_seconds\":7}\r\n"))
            << crlf;
    }

    // Comparing field by field lets a failure name the field that differs; the status is cast to
    // int so that its value can be printed.
    void parse()
    {
        QFETCH(std::optional<QString>, output);
        QFETCH(ParsedDeepResearchOutput, expected);
        const ParsedDeepResearchOutput parsed = parseDeepResearchOutput(output);
        QCOMPARE(int(parsed.status), int(expected.status));
        QCOMPARE(parsed.topic, expected.topic);
        QCOMPARE(parsed.thinkingSummaries, expected.thinkingSummaries);
        QCOMPARE(parsed.reportFile, expected.reportFile);
        QCOMPARE(parsed.sourcesCount, expected.sourcesCount);
        QCOMPARE(parsed.sources, expected.sources);
        QCOMPARE(parsed.elapsedSeconds, expected.elapsedSeconds);
        QCOMPARE(parsed.errorMessage, expected.errorMessage);
    }

    // Streaming reads only the new lines; whatever the cut, the result is the full parse's.
    void incrementalReadMatchesFullParse()
    {
        const QString whole = renderingFixture("research_with_errors.jsonl");
        // This one reader serves the whole case. Each read starts from the state the previous one
        // left, so the order of the steps is part of what is tested.
        DeepResearchOutputReader reader;
        // Steps of 7 characters cut lines in the middle. The loop can stop short of the end, as
        // with 20 characters where it reads 0, 7 and 14, so the whole text is read once more after
        // it.
        for (qsizetype end = 0; end <= whole.size(); end += 7) {
            const QString part = whole.first(end);
            QVERIFY2(reader.read(part) == parseDeepResearchOutput(part), qPrintable(QString::number(end)));
        }
        QVERIFY(reader.read(whole) == parseDeepResearchOutput(whole));
        // An output that is not a continuation (a poll rebuilt it) starts over.
        const QString other = lines({R"({"event":"content"})"});
        QVERIFY(reader.read(other) == parseDeepResearchOutput(other));
        // Also when it is longer than what was read and differs in its lines.
        const QString read = lines({R"({"event":"thinking","summary":"a"})", R"({"event":"content"})", ""});
        QVERIFY(reader.read(read) == parseDeepResearchOutput(read));
        // This text is longer than the one before but does not begin with it. A reader that
        // compared lengths alone would keep thought "a" and miss the topic "Other".
        const QString rebuilt = lines({R"({"event":"start","topic":"Other"})", R"({"event":"thinking","summary":"b"})",
                                       R"({"event":"content"})"});
        QVERIFY(reader.read(rebuilt) == parseDeepResearchOutput(rebuilt));
        // An unfinished last line counts while it reads, and is read again as it grows.
        const QString grown = rebuilt + QStringLiteral("\n{\"event\":\"thinking\",\"summary\":\"c\"}");
        QVERIFY(reader.read(grown) == parseDeepResearchOutput(grown));
        // Reading the same text a second time must not add "c" twice.
        QCOMPARE(reader.read(grown).thinkingSummaries, QStringList({"b", "c"}));
        // Chopping three characters removes the c, the quote and the brace, so the summary is open
        // again and grows to "cd". The earlier "c" has to be replaced, not joined by a second
        // thought. The half-written error event after it has no effect yet.
        const QString longer = grown.chopped(3) + QStringLiteral("cd\"}\n{\"event\":\"error\"");
        QVERIFY(reader.read(longer) == parseDeepResearchOutput(longer));
        QCOMPARE(reader.read(longer).thinkingSummaries, QStringList({"b", "cd"}));
        // Losing the output altogether also resets the reader, whatever it had read before.
        QVERIFY(reader.read(std::nullopt) == ParsedDeepResearchOutput{});

        // Lines that grow a character at a time, as a stream writes them, with carriage returns
        // and spaces after their braces; and a poll that hands over another text of the same
        // length in between.
        const QString growing = lines({R"({"event":"start","topic":"Grown"})",
                                       R"({"event":"thinking","summary":"a long thought written out as it comes"}  )",
                                       "{\"event\":\"status\",\"elapsed_seconds\":12}\r",
                                       R"({"event":"thinking","summary":"another"} )"});
        for (qsizetype end = 0; end <= growing.size(); ++end) {
            const QString part = growing.first(end);
            QVERIFY2(reader.read(part) == parseDeepResearchOutput(part), qPrintable(QString::number(end)));
            if (end == growing.size() / 2) {
                // Swapping one letter for another keeps the length, so only the content tells the
                // texts apart. The next round returns to the growing text, which makes the reader
                // start over a second time.
                const QString other = QString(part).replace(u'a', u'b');
                QVERIFY(reader.read(other) == parseDeepResearchOutput(other));
            }
        }
    }

    // Minutes appear from 60 seconds on, and there are no hours: 125 is 2 times 60 plus 5, giving
    // "2m 5s", while 3600 stays "60m 0s".
    void formatElapsed_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0s";
        QTest::newRow("59") << qint64(59) << "59s";
        QTest::newRow("60") << qint64(60) << "1m 0s";
        QTest::newRow("125") << qint64(125) << "2m 5s";
        QTest::newRow("3600") << qint64(3600) << "60m 0s";
    }

    void formatElapsed()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        // The slot has the same name as the function under test and would hide it, so the call is
        // qualified with the namespace.
        QCOMPARE(brevanto::formatElapsed(seconds), text);
    }

    // The record's values come first and the parsed output fills the gaps. The count is the
    // record's 9, its thought stands before the parsed one, and the topic and the error message
    // come from the output.
    void recordWinsOverParse()
    {
        const QString failedOutput = lines({R"({"event":"start","topic":"From output"})",
                                            R"({"event":"thinking","summary":"parsed thought"})",
                                            R"({"event":"error","message":"boom"})"});
        DeepResearchMetadata record;
        record.event = QStringLiteral("research_complete");
        record.thinkingSummary = QStringLiteral("record thought");
        record.sourcesCount = 9;
        const DeepResearchFacts withRecord =
            DeepResearchFacts::of(researchStep(failedOutput, record), parseDeepResearchOutput(failedOutput));
        // Both flags can be true at once: completion comes from the record's event, the error from
        // the output. The same output without the record, below, is an error and not complete.
        QVERIFY(withRecord.isComplete);
        QVERIFY(withRecord.hasError);
        QCOMPARE(withRecord.researchTopic, std::optional<QString>(QStringLiteral("From output")));
        QCOMPARE(withRecord.thoughts, QStringList({QStringLiteral("record thought"), QStringLiteral("parsed thought")}));
        QCOMPARE(withRecord.sourcesCount, 9);
        QCOMPARE(withRecord.errorMessage, std::optional<QString>(QStringLiteral("boom")));

        const DeepResearchFacts withoutRecord =
            DeepResearchFacts::of(researchStep(failedOutput), parseDeepResearchOutput(failedOutput));
        QVERIFY(!withoutRecord.isComplete);
        QVERIFY(withoutRecord.hasError);

        // A connection_timeout in the record is not an error, unlike a timeout event in the
        // output.
        DeepResearchMetadata connection;
        connection.event = QStringLiteral("connection_timeout");
        const DeepResearchFacts notAnError = DeepResearchFacts::of(researchStep({}, connection), {});
        QVERIFY(!notAnError.hasError);
        QCOMPARE(notAnError.researchTopic, std::nullopt);
        QCOMPARE(DeepResearchFacts::of(researchStep({}, {}, QStringLiteral("Solar")), {}).researchTopic,
                 std::optional<QString>(QStringLiteral("Solar")));

        // The short view keeps the newest three thoughts in their order, so five become 3, 4 and
        // 5; passing true gives the full list.
        DeepResearchFacts five;
        five.thoughts = {"1", "2", "3", "4", "5"};
        QCOMPARE(five.visibleThoughts(false), QStringList({"3", "4", "5"}));
        QCOMPARE(five.visibleThoughts(true).size(), 5);
    }

    // With no output and no record the step counts as running. The chip shows "0s" although no
    // seconds were reported, and the topic and badge are absent.
    void freshStepWaits()
    {
        DeepResearchLogBox box(researchStep(std::nullopt));
        QVERIFY(box.showsProgress());
        QCOMPARE(box.elapsedChipText(), std::optional<QString>(QStringLiteral("0s")));
        QVERIFY(box.showsWaitingMessage());
        QVERIFY(!box.isCollapsed());
        QCOMPARE(box.topicText(), std::nullopt);
        QCOMPARE(box.sourcesBadgeText(), std::nullopt);
    }

    // The box follows the output as it grows: thoughts, then the finished sources and report.
    void boxFollowsStreamingOutput()
    {
        // The trailing newline finishes the second line, so that events appended later start on
        // lines of their own.
        QString output = lines({R"({"event":"start","topic":"Solar storage"})",
                                R"({"event":"thinking","summary":"first"})"}) + u'\n';
        WorkLogEntry log = researchStep(output);
        DeepResearchLogBox box(log);
        // Output ends the progress display even before a complete event. With no seconds reported,
        // the chip then disappears instead of showing zero.
        QVERIFY(!box.showsProgress());
        QCOMPARE(box.statusIconName(), QStringLiteral("scope"));
        QCOMPARE(box.elapsedChipText(), std::nullopt);
        QVERIFY(!box.showsWaitingMessage());
        QCOMPARE(box.topicText(), std::optional<QString>(QStringLiteral("Solar storage")));
        QCOMPARE(box.shownThoughts(), QStringList({"first"}));

        // Folded before the update, to check that setLog keeps the user's choice. The thoughts can
        // still be read while the box is folded.
        box.toggleCollapsed();
        for (const char *thought : {"second", "third", "fourth"})
            output += QStringLiteral(R"({"event":"thinking","summary":"%1"})").arg(QLatin1String(thought)) + u'\n';
        log.output = output;
        box.setLog(log);
        QVERIFY(box.isCollapsed());
        // Four thoughts have arrived and three are shown, which leaves one for the button text.
        QCOMPARE(box.shownThoughts(), QStringList({"second", "third", "fourth"}));
        QCOMPARE(box.moreButtonText(), std::optional<QString>(QStringLiteral("Show 1 more...")));
        box.toggleShowAllThoughts();
        QCOMPARE(box.shownThoughts().size(), 4);
        QCOMPARE(box.moreButtonText(), std::optional<QString>(QStringLiteral("Show less")));

        // This last line has no newline and must be read all the same. The 125 seconds become "2m
        // 5s", the report path loses its /workspace/ prefix, and each of the seven sources gets a
        // pill, even those that are not addresses.
        output += QStringLiteral("{\"event\":\"complete\",\"report_file\":\"/workspace/out/solar.md\",\"sources_count\":7,"
                                 "\"sources\":[\"https://www.a.example/x\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\"],"
                                 "\"elapsed_seconds\":125}");
        log.output = output;
        box.setLog(log);
        QCOMPARE(box.elapsedChipText(), std::optional<QString>(QStringLiteral("2m 5s")));
        QCOMPARE(box.sourcesBadgeText(), std::optional<QString>(QStringLiteral("7 sources")));
        QCOMPARE(box.sourcesHeading(), std::optional<QString>(QStringLiteral("Sources (7)")));
        QCOMPARE(box.sourcePills().size(), 7);
        QCOMPARE(box.reportPath(), std::optional<QString>(QStringLiteral("out/solar.md")));
    }

    // A count without a list is enough for the badge, which uses the singular for 1. The sources
    // heading needs actual sources, so it stays absent here.
    void finishedAndFailedSteps()
    {
        DeepResearchMetadata one;
        one.event = QStringLiteral("complete");
        one.sourcesCount = 1;
        DeepResearchLogBox done(researchStep(QString(), one));
        QCOMPARE(done.sourcesBadgeText(), std::optional<QString>(QStringLiteral("1 source")));
        QVERIFY(done.showsCompletedMessage());
        QCOMPARE(done.sourcesHeading(), std::nullopt);
        QCOMPARE(done.reportPath(), std::nullopt);

        DeepResearchLogBox failed(researchStep(lines({R"({"event":"error","message":"quota"})"})));
        QCOMPARE(failed.statusIconName(), QStringLiteral("exclamationmark.circle"));
        QVERIFY(failed.showsErrorBox());

        // An error without a message still sets the icon and ends the progress display, even with
        // no output, but there is no text to put in an error box.
        DeepResearchMetadata silent;
        silent.event = QStringLiteral("error");
        DeepResearchLogBox quiet(researchStep(std::nullopt, silent));
        QCOMPARE(quiet.statusIconName(), QStringLiteral("exclamationmark.circle"));
        QVERIFY(!quiet.showsErrorBox());
        QVERIFY(!quiet.showsProgress());
    }

    void thoughtFormatting_data()
    {
        QTest::addColumn<QString>("thought");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("boldText");
        QTest::addColumn<QString>("icon");
        // The outer spaces, the line break and the asterisks are removed. A pair of markers with
        // nothing between them, as in the next row, stays as plain text.
        QTest::newRow("bold word") << "  Use **cells** now \n" << "Use cells now" << "cells" << "lightbulb";
        QTest::newRow("four asterisks") << "a **** b" << "a **** b" << "" << "lightbulb";
        QTest::newRow("focus any case") << "FOCUS on costs" << "FOCUS on costs" << "" << "magnifyingglass";
        // Strategy is looked for ahead of focus, so it decides the icon even when it comes later
        // in the thought. Case does not matter for either word.
        QTest::newRow("strategy before focus") << "focus then Strategy" << "focus then Strategy" << ""
                                               << "point.topleft.down.to.point.bottomright.curvepath";
        // Half of a surrogate pair has to come through unchanged and must not disturb the bold run
        // before it.
        QTest::newRow("unpaired surrogate") << QStringLiteral("**Plan** ") + QChar(0xD83D) << QStringLiteral("Plan ") + QChar(0xD83D)
                                            << "Plan" << "lightbulb";
    }

    void thoughtFormatting()
    {
        QFETCH(QString, thought);
        QFETCH(QString, shown);
        QFETCH(QString, boldText);
        QFETCH(QString, icon);
        const AttributedText formatted = DeepResearchThoughtRow::formattedThought(thought);
        QCOMPARE(formatted.text, shown);
        // Runs index the text after its markers are gone. In "Use cells now" the run starts at 4
        // with length 5 and yields "cells"; offsets into the raw thought would give other letters.
        QString bold;
        for (const InlineRun &run : formatted.runs)
            bold += formatted.text.sliced(run.start, run.length);
        QCOMPARE(bold, boldText);
        QCOMPARE(DeepResearchThoughtRow::phaseIcon(thought), icon);
    }

    // Sources are outside text: only web and mail addresses leave the app.
    void sourceLinks_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("opened");
        QTest::newRow("web") << "https://www.news.example/a" << "news.example" << true;
        QTest::newRow("www inside host") << "https://sub.www.x.example" << "sub.x.example" << true;
        QTest::newRow("file") << "file:///etc/passwd" << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << "javascript:alert(1)" << false;
        QTest::newRow("not an address") << "some words" << "some words" << false;
    }

    void sourceLinks()
    {
        QFETCH(QString, source);
        QFETCH(QString, shown);
        QFETCH(bool, opened);
        // The callback writes to this list by reference, so the list is declared before the opener
        // and outlives it.
        QList<QUrl> asked;
        const test::CallbackScope opener(ExternalBrowser::setOpener, [&asked](const QUrl &url) {
            asked.append(url);
            return true;
        });
        DeepResearchSourcePill pill(source);
        QCOMPARE(DeepResearchSourcePill::displayText(source), shown);
        QCOMPARE(pill.activate(), opened);
        // The return value alone is not enough: a refused source must never reach the opener, and
        // an accepted one reaches it exactly once.
        QCOMPARE(asked.size(), opened ? 1 : 0);
    }
};

// The macro supplies a main that creates the application object before the cases run, which
// widgets such as the boxes need.
QTEST_MAIN(ResearchStepsTest)
#include "tst_research_steps.moc"
