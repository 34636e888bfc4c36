/*
 * Checks how a chat bubble turns a message into what a person sees, copies and reports, mostly by
 * building MessageBubble from Fields and reading its child widgets back. Small builders make
 * messages, replies and work log steps with fixed times, and init gives each run its own loopback
 * server, clock and API key. The cleaned text is the common thread: a table with written-out
 * results pins cleanContent, and the streaming tests then use cleanContent itself as the measure
 * for replies that arrive in pieces. Other tests follow the work log panel from streaming to
 * finished, the layout of chips and steps, and a report from dialog to confirmation. The last
 * table calls MessageWorkLogs directly, without a bubble.
 */
#include "rendering/AgentResponseHeader.h"
#include "rendering/AttachmentBubblePreview.h"
#include "rendering/CollapsibleWorkLogs.h"
#include "rendering/MarkdownText.h"
#include "rendering/MessageBubble.h"
#include "rendering/MessageWorkLogs.h"
#include "rendering/RowTextView.h"
#include "rendering/WorkLogsView.h"

#include "platform/Console.h"
#include "platform/Text.h"
#include "service/APIClient.h"

#include "ApiKeyScope.h"
#include "LongTexts.h"
#include "LoopbackServer.h"
#include "ManualClock.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtMath>
#include <QtTest>
#include "PatientWaits.h"

using namespace brevanto;
using namespace brevanto::test;

namespace {

// The time is fixed so that no result depends on the day of the run, while the id is new on each
// call. Callers that need attachments set them on the result afterwards.
ChatMessage message(ChatMessage::MessageRole role, const QString &content)
{
    return ChatMessage{QUuid::createUuid(), role, content, QDateTime(QDate(2026, 3, 2), QTime(14, 30), Qt::UTC), {}};
}

// Leaving logs out gives a reply with no log at all, which is not the same value as an empty list.
// Header names and the thread id keep their defaults, so tests that care about them change the
// returned Fields before building the bubble.
MessageBubble::Fields reply(const QString &content, std::optional<QList<WorkLogEntry>> logs = {},
                            bool isStreaming = false)
{
    MessageBubble::Fields fields;
    fields.message = message(ChatMessage::MessageRole::assistant, content);
    fields.workLogs = std::move(logs);
    fields.isStreaming = isStreaming;
    return fields;
}

// Steps are dated 14:29, one minute before the time message() gives, so that they come before the
// reply they belong to.
WorkLogEntry step(WorkLogType type, const QString &content)
{
    return WorkLogEntry::make(type, content, QDateTime(QDate(2026, 3, 2), QTime(14, 29), Qt::UTC));
}

QStringList contents(const QList<WorkLogEntry> &logs)
{
    QStringList out;
    for (const WorkLogEntry &log : logs)
        out.append(log.content);
    return out;
}

// Only the id and the role are filled in, since storedMessageWorkLogs chooses logs by role,
// position and id.
ThreadMessage stored(const QString &id, const QString &role)
{
    ThreadMessage out;
    out.id = id;
    out.role = role;
    return out;
}

// The text must match exactly. The result is null when no button carries it, or when the one that
// does is not a QPushButton.
QPushButton *buttonNamed(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text)
            return qobject_cast<QPushButton *>(button);
    }
    return nullptr;
}

} // namespace

// Qt Test finds the private slots by name: init and cleanup run around each test function, and
// around each row of one that has a matching _data slot. Rows therefore start from a fresh server
// with no requests counted.
class MessageBubbleTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<ManualClock> clock;
    // Held in an optional so that init can replace it: emplace destroys the old scope before it
    // builds the new one, so two scopes never overlap. The last one lives as long as the test
    // object.
    std::optional<ApiKeyScope> apiKey;
    QStringList consoleLines;

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<LoopbackServer>();
        clock = std::make_unique<ManualClock>();
        // The client is shared and keeps its endpoint between tests, while each test has a new
        // server, so the address is set again here. This must come after the server is built,
        // because the address comes from it.
        APIClient::shared().setEndpoint(server->baseUrl());
        apiKey.emplace(QStringLiteral("key-1"));
        consoleLines.clear();
        Console::setSink([this](const QString &line) { consoleLines.append(line); });
    }
    void cleanup()
    {
        // The sink captures this object and has to go before the object does, or a later console
        // line would be written into freed memory. The clock and the server then go in the reverse
        // of the order in which they were built.
        Console::setSink({});
        clock.reset();
        server.reset();
    }

    void cleanContent_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("only a hidden block") << "<hidden>files: a.txt</hidden>" << "";
        // White space that follows a block goes with it, so both line breaks disappear and the
        // word starts the text.
        QTest::newRow("hidden block before a word") << "<hidden>ctx</hidden>\n\nHello" << "Hello";
        // An opening tag without its closing tag is ordinary text. Only the spaces at the two ends
        // of the message are trimmed.
        QTest::newRow("unclosed tag stays") << "  <hidden>ctx and more  " << "<hidden>ctx and more";
        // A block ends at its nearest closing tag; reaching for the last one would take "keep"
        // along with it. The first block takes the line break after it, the second takes the two
        // after it, and the space before the second stays, which leaves "keep end".
        QTest::newRow("blocks are removed one by one")
            << "<hidden>x</hidden>\nkeep <hidden>y</hidden>\n\nend" << "keep end";
        QTest::newRow("block spans lines") << "<hidden>a\nb\n</hidden>c" << "c";
        QTest::newRow("tags are case-sensitive") << "<Hidden>x</Hidden>" << "<Hidden>x</Hidden>";
        QTest::newRow("system block") << "Answer<system>internal</system>   " << "Answer";
        QTest::newRow("both kinds") << "<system>s</system> <hidden>h</hidden> text" << "text";
        // Half of an emoji alone (a JSON "\ud83d" escape) anywhere in the text: the blocks go all
        // the same, and the half stays where it was.
        const QString high(QChar(0xD83D));
        const QString low(QChar(0xDE00));
        // A matcher that refuses invalid UTF-16 would find nothing in such a text and leave both
        // blocks readable, so the surrogate stands outside the blocks here and inside one in the
        // next row.
        QTest::newRow("unpaired high surrogate after the blocks")
            << "<hidden>ctx</hidden>\n\nHello " + high + "<system>s</system>" << "Hello " + high;
        QTest::newRow("unpaired low surrogate inside a block") << "<system>a" + low + "</system>Answer" << "Answer";
        // A low half followed by a high half is two unpaired halves, not a character. The space
        // before the block stays, and both halves keep their order.
        QTest::newRow("pair the wrong way round")
            << low + high + " <hidden>x</hidden>y" << low + high + " y";
    }
    void cleanContent()
    {
        QFETCH(QString, content);
        QFETCH(QString, expected);
        QCOMPARE(MessageBubble::cleanContent(content), expected);
    }

    // A streamed reply is cleaned piece by piece as it arrives, looking only at the new text, and
    // shows at every moment what cleaning the text so far shows, wherever the pieces are cut: a tag
    // split between two of them, blocks inside blocks and tags that a removed block pieces
    // together included.
    void streamedReplyIsCleanedAsItArrives_data()
    {
        // The rows carry no expected text: the test compares with cleanContent on whatever has
        // been received so far.
        QTest::addColumn<QString>("content");
        QTest::newRow("hidden block before a word") << "<hidden>ctx</hidden>\n\nHello";
        QTest::newRow("unclosed tag stays") << "  <hidden>ctx and more  ";
        QTest::newRow("blocks are removed one by one") << "<hidden>x</hidden>\nkeep <hidden>y</hidden>\n\nend";
        QTest::newRow("system block") << "Answer <system>internal</system>   and more";
        QTest::newRow("both kinds") << "<system>s</system> <hidden>h</hidden> text";
        // Nothing goes here: <system_error> is not the tag, <hidden> is never closed, and
        // </system> closes nothing. A streamed reply must not hold back or drop text just because
        // it resembles a tag.
        QTest::newRow("tag-like words stay") << "```cpp\n#include <system_error>\n#include <hidden>\n```\nok </system>";
        QTest::newRow("only a hidden block") << "<hidden>files: a.txt</hidden>";
        QTest::newRow("closing tag first") << "a </hidden> b <hidden>c</hidden> d";
        QTest::newRow("hidden block inside an unclosed system block") << "<system>note <hidden>secret</hidden> more";
        // The two blocks overlap, so the order of removal decides the result: taking the hidden
        // block first leaves "<system>ad e", taking the system block first leaves "c</hidden>d e".
        // Streaming has to come to the same one as cleanContent.
        QTest::newRow("hidden block across a system block's end") << "<system>a<hidden>b</system>c</hidden>d e";
        QTest::newRow("system opener inside a hidden block") << "<hidden>a<system>b</hidden>c</system> d";
        // With the hidden block gone, "<sys" and "tem>" touch and form an opening tag. Looking
        // only at newly arrived text is not enough here; the join with text that was already shown
        // matters too.
        QTest::newRow("tag pieced together by a removed block") << "x <sys<hidden>h</hidden>tem>y</system>z";
        QTest::newRow("closing tag pieced together") << "<system>a</sys<hidden>h</hidden>tem> b";
        QTest::newRow("opener inside an open block") << "<hidden>a<hidden>b</hidden>c</hidden>";
        QTest::newRow("system block closing inside a hidden block") << "<system>a <hidden>b </system> c </hidden> d";
        // QChar::isSpace counts U+0085, U+3000 and U+00A0 as space just as it does the breaks and
        // tabs of the next row, so code that uses it on one path and a narrower set on the other
        // would differ here.
        QTest::newRow("other spaces after a block stay")
            << QString::fromUtf8("a <hidden>x</hidden>\u0085b <system>y</system>\u3000c <hidden>z</hidden>\u00a0d");
        QTest::newRow("breaks and tabs after a block go") << "a <hidden>x</hidden>\t\v\f\r\n b";
        QTest::newRow("white space only around blocks") << QString::fromUtf8("  \n<hidden>x</hidden>  <system>y</system> \u3000 ");
        QTest::newRow("space before a block stays") << "a   <system>y</system>b   <hidden>z</hidden>";
        // The first block starts inside a link's text and holds a paragraph break and a list item,
        // the second holds an opening code fence. Either would change the Markdown structure
        // around it if it still counted after its removal.
        QTest::newRow("blocks across lines and paragraphs")
            << "Intro **bold** [a link <hidden>a\n\nb\n- c</hidden>](https://a.io) after\n\nnext <hidden>c\n```\nd"
               "</hidden>\n```\ncode\n```\n1. <hidden>x</hidden>item";
        // Spaces at the end of the text are trimmed, so after "Answer" the long run shows nothing
        // until "more" arrives, and then all of it has to come back. The last 100 spaces stay
        // trimmed.
        QTest::newRow("a long run of spaces") << "Answer" + QString(300, u' ') + "\n\t more " + QString(100, u' ');

        // Random texts of tags, pieces of tags, words, spaces of every kind and a character outside
        // the basic plane; the seeds are fixed so that a failure shows again.
        const QStringList tokens{"<hidden>", "</hidden>", "<system>", "</system>", "<sys", "tem>", "</hid", "den>",
                                 "<", ">", "/", "a", "bc", " ", "  ", "\n", "\t", "\r\n", QString(QChar(0x85)),
                                 QString(QChar(0x3000)), QString(QChar(0xa0)), QString::fromUtf8("\xF0\x9F\x98\x80")};
        for (quint32 seed = 1; seed <= 60; ++seed) {
            QRandomGenerator random(seed);
            QString text;
            // bounded(20) gives 0 to 19, so a text has 4 to 23 tokens.
            const int count = 4 + int(random.bounded(20));
            for (int i = 0; i < count; ++i)
                text += tokens.at(random.bounded(int(tokens.size())));
            // The seed in the row's name is enough to build the same text again.
            QTest::addRow("random %u", seed) << text;
        }
        // The same with halves of characters outside the basic plane, alone.
        const QStringList withHalves = tokens + QStringList{QString(QChar(0xD83D)), QString(QChar(0xDE00))};
        // The seeds start from 1 again, but the draws are spread over a list two tokens longer. A
        // high half may land right before a low one, and the two then count as one whole
        // character.
        for (quint32 seed = 1; seed <= 30; ++seed) {
            QRandomGenerator random(seed);
            QString text;
            const int count = 4 + int(random.bounded(20));
            for (int i = 0; i < count; ++i)
                text += withHalves.at(random.bounded(int(withHalves.size())));
            QTest::addRow("random with unpaired surrogates %u", seed) << text;
        }
    }
    // Feeds the same text through new streaming bubbles in several ways: character by character,
    // in two pieces at each possible cut, and in pieces of fixed sizes. The first two compare
    // after every piece, the last compares the finished text and its layout.
    void streamedReplyIsCleanedAsItArrives()
    {
        QFETCH(QString, content);
        // Returns whether the texts agree instead of using QCOMPARE, whose hidden return would
        // leave only the lambda. qFail records the failure without stopping the test, so callers
        // must return on false.
        const auto expectShown = [](const MessageBubble &bubble, const QString &received) {
            const QString shown = bubble.replyText()->content();
            const QString expected = MessageBubble::cleanContent(received);
            if (shown != expected) {
                QTest::qFail(qPrintable(QStringLiteral("after \"%1\": \"%2\", not \"%3\"").arg(received, shown, expected)),
                             __FILE__, __LINE__);
                return false;
            }
            return true;
        };
        // The stream never cuts a character in two.
        const auto betweenCharacters = [&](qsizetype at) { return !content.at(at - 1).isHighSurrogate(); };
        // One character after the other.
        {
            MessageBubble bubble(reply(QString(), {}, true));
            // at is the end of what has been sent and next the end of the piece being tried. A
            // refused cut only lengthens the piece, so an emoji arrives as two units at once. The
            // end of the text is always accepted, even after a lone high half.
            for (qsizetype at = 0, next = 1; next <= content.size(); ++next) {
                if (next < content.size() && !betweenCharacters(next))
                    continue;
                bubble.appendStreamedText(QStringView(content).sliced(at, next - at));
                at = next;
                if (!expectShown(bubble, content.first(at)))
                    return;
            }
        }
        // Two pieces, cut anywhere.
        for (qsizetype cut = 1; cut < content.size(); ++cut) {
            if (!betweenCharacters(cut))
                continue;
            MessageBubble bubble(reply(QString(), {}, true));
            bubble.appendStreamedText(QStringView(content).first(cut));
            if (!expectShown(bubble, content.first(cut)))
                return;
            bubble.appendStreamedText(QStringView(content).sliced(cut));
            if (!expectShown(bubble, content))
                return;
        }
        // These sizes count UTF-16 units and ignore surrogate pairs, so a piece may end inside a
        // character. That is why the content is compared only once everything has arrived.
        for (const int piece : {2, 3, 5, 8, 64}) {
            MessageBubble bubble(reply(QString(), {}, true));
            for (qsizetype at = 0; at < content.size(); at += piece) {
                bubble.appendStreamedText(QStringView(content).sliced(at, std::min<qsizetype>(piece, content.size() - at)));
                // The height itself is not used. Asking for it after each piece makes the reply
                // lay out as it grows, so that the comparison below is with a layout built up in
                // steps, not one made once at the end.
                bubble.replyText()->heightForWidth(bubble.replyText()->width());
            }
            QCOMPARE(bubble.replyText()->content(), MessageBubble::cleanContent(content));
            // What the reply shows is what the cleaned text shows, block for block and line for line.
            const MarkdownLayout &streamed = bubble.replyText()->markdownLayout();
            // A separate layout made from the cleaned text in one go is the measure. Both are laid
            // out at the same width before their rectangles are compared, and qCeil brings the
            // layout's height to the whole pixels a widget reports.
            MarkdownLayout whole(MessageBubble::cleanContent(content));
            const int width = bubble.replyText()->width();
            QCOMPARE(bubble.replyText()->heightForWidth(width), qCeil(whole.heightForWidth(width)));
            QCOMPARE(streamed.blocks(), whole.blocks());
            QCOMPARE(streamed.blockRects(), whole.blockRects());
            for (qsizetype i = 0; i < whole.blocks().size(); ++i)
                QCOMPARE(streamed.shownText(i), whole.shownText(i));
            // A refill in the middle of the stream (a new step) goes on where the stream was.
            qsizetype half = content.size() / 2;
            // half is 0 for a text shorter than two units, and betweenCharacters would then read
            // before its start. A middle that falls after a high half moves one unit on, which at
            // most reaches the end and leaves an empty second piece.
            if (half > 0 && !betweenCharacters(half))
                ++half;
            MessageBubble refilled(reply(content.first(half), {}, true));
            QCOMPARE(refilled.replyText()->content(), MessageBubble::cleanContent(content.first(half)));
            refilled.appendStreamedText(QStringView(content).sliced(half));
            QCOMPARE(refilled.replyText()->content(), MessageBubble::cleanContent(content));
        }
    }

    // A reply whose hidden blocks close as they come: each block leaves the reply where it began,
    // and what came before it keeps its lines, so the whole stream lays out about what it shows
    // (laying the reply out again at every close would shape several hundred times what it shows
    // here).
    void closedHiddenBlocksCostWhatTheyShow()
    {
        // arg fills both places of %1, so the visible and the hidden part of a step carry the same
        // number. The space after each closing tag goes with the block, which leaves one space
        // between sentences.
        QString content;
        for (int step = 0; step < 1200; ++step)
            content += QStringLiteral("Checked table %1 of the export. <hidden>context for step %1: rows 0 to 4096 of "
                                      "sales.csv, for the agent only</hidden> ").arg(step);
        MessageBubble bubble(reply(QString(), {}, true));
        MarkdownText *view = bubble.replyText();
        view->resize(500, 100);
        // Lays the empty reply out once before the counter is read, so that only work caused by
        // the stream is measured.
        view->heightForWidth(view->width());
        const qint64 shapedBefore = view->markdownLayout().shapedCharacters();
        // A hidden block with its tags is over 80 units long, so pieces of 64 always spread it
        // over at least two. Its opening part is in the reply as plain text before the closing tag
        // arrives and has to be taken back out.
        for (qsizetype at = 0; at < content.size(); at += 64) {
            bubble.appendStreamedText(QStringView(content).sliced(at, std::min<qsizetype>(64, content.size() - at)));
            view->heightForWidth(view->width());
        }
        const QString shown = MessageBubble::cleanContent(content);
        QCOMPARE(view->content(), shown);
        const qint64 shaped = view->markdownLayout().shapedCharacters() - shapedBefore;
        // About 39,700 characters are shown in the end, which puts the limit near 4 million shaped
        // characters. It is a bound on growth, not a measure of time.
        QVERIFY2(shaped < 100 * shown.size(), qPrintable(QString::number(shaped)));
    }

    void workLogFilter()
    {
        const QList<WorkLogEntry> logs{
            step(WorkLogType::text, QStringLiteral("partial answer")),
            step(WorkLogType::reasoning, QStringLiteral("  The answer is 4.\n")),
            step(WorkLogType::toolCall, QStringLiteral("python calc.py")),
            step(WorkLogType::toolResult, QStringLiteral("Run Summary")),
            step(WorkLogType::reasoning, QStringLiteral("Let me compute it first.")),
        };
        // The first reasoning step equals the reply once its outer white space is trimmed and the
        // reply's hidden block is removed, so it would only repeat the answer. The text step and
        // the "Run Summary" result go too, while the command and the other reasoning stay in
        // order.
        QCOMPARE(contents(MessageBubble::visibleWorkLogs(logs, QStringLiteral("<hidden>x</hidden>The answer is 4."))),
                 (QStringList{"python calc.py", "Let me compute it first."}));

        // Nothing left to show means no panel at all.
        MessageBubble bubble(reply(QStringLiteral("Done."), QList<WorkLogEntry>{logs.at(0), logs.at(3)}));
        // The list passed in has two entries, but both are ones the filter drops, so what counts
        // is the list after filtering.
        QVERIFY(!bubble.workLogPanel());
    }

    void assistantHeader()
    {
        MessageBubble::Fields fields = reply(QStringLiteral("Hi"));
        MessageBubble bubble(fields);
        QCOMPARE(bubble.header()->agentName(), QStringLiteral("Agent"));
        // No environment gives no chip at all, which nullopt tells apart from a chip with empty
        // text.
        QCOMPARE(bubble.header()->environmentChipText(), std::nullopt);

        fields.agentName = QStringLiteral("Builder");
        fields.environmentName = QStringLiteral("python-dev");
        bubble.setFields(fields);
        QCOMPARE(bubble.header()->agentName(), QStringLiteral("Builder"));
        QCOMPARE(bubble.header()->environmentChipText(), std::optional<QString>(QStringLiteral("python-dev")));

        fields.showHeader = false;
        bubble.setFields(fields);
        // The header is hidden, not removed, so header() still returns it. isHidden is asked
        // because this bubble is never shown, and isVisible would be false in any case.
        QVERIFY(bubble.header()->isHidden());
    }

    void replyRendersCleanedMarkdown()
    {
        // The system block stands right before the "#", so the line is a heading only if cleaning
        // comes before the Markdown is read. The two blocks are the heading and the paragraph.
        MessageBubble bubble(reply(QStringLiteral("<system>x</system># Title\n\nBody")));
        QCOMPARE(bubble.replyText()->content(), QStringLiteral("# Title\n\nBody"));
        QCOMPARE(bubble.replyText()->markdownLayout().blocks().size(), 2);
    }

    void streamingThenFinished()
    {
        // This tool result passes the work log filter, unlike "Run Summary" in workLogFilter, so
        // there is a panel to look at.
        const WorkLogEntry first = step(WorkLogType::toolResult, QString(80, u'r'));
        MessageBubble bubble(reply(QStringLiteral("Work"), QList<WorkLogEntry>{first}, true));
        auto *live = qobject_cast<WorkLogsView *>(bubble.workLogPanel());
        QVERIFY(live);
        QVERIFY(live->isExpanded());
        QVERIFY(live->isStreaming());
        QVERIFY(bubble.reportButton()->isHidden());

        // A streamed update keeps the panel and what the person folded.
        live->toggleExpanded();
        bubble.setFields(reply(QStringLiteral("Working on"), QList<WorkLogEntry>{first, step(WorkLogType::toolCall, "ls")},
                               true));
        // Comparing pointers shows that the panel was updated in place. It also has to come first,
        // since the lines after it still use live.
        QCOMPARE(bubble.workLogPanel(), live);
        QVERIFY(!live->isExpanded());
        QCOMPARE(live->logs().size(), 2);

        bubble.setFields(reply(QStringLiteral("Finished"), QList<WorkLogEntry>{first}, false));
        // The finished reply has a panel of another type, so it is fetched anew and live is not
        // used from here on.
        auto *folded = qobject_cast<CollapsibleWorkLogs *>(bubble.workLogPanel());
        QVERIFY(folded);
        QVERIFY(!folded->isExpanded());
        QCOMPARE(folded->title(), QStringLiteral("Working logs"));
        QVERIFY(!bubble.reportButton()->isHidden());
    }

    // A reply of steps alone (stopped before any text, or all of its text hidden) ends under its
    // steps: no empty line of text stands between them and the report button. Text that arrives
    // later shows.
    void stepsWithoutTextLeaveNoGap_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("no text") << QString();
        QTest::newRow("only a hidden block") << QStringLiteral("<hidden>files: a.txt</hidden>");
    }
    void stepsWithoutTextLeaveNoGap()
    {
        QFETCH(QString, content);
        const QList<WorkLogEntry> steps{step(WorkLogType::reasoning, QStringLiteral("Looking around"))};
        MessageBubble bubble(reply(content, steps));
        // The bubble gets exactly the height it asks for, because spare height could be shared out
        // between its parts and look like a gap.
        bubble.resize(700, bubble.heightForWidth(700));
        bubble.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bubble));
        // Both edges are mapped into the bubble's coordinates, since the panel and the button need
        // not have the same parent.
        const int stepsEnd = bubble.workLogPanel()->mapTo(&bubble, QPoint(0, bubble.workLogPanel()->height())).y();
        const int buttonTop = bubble.reportButton()->mapTo(&bubble, QPoint(0, 0)).y();
        QVERIFY2(buttonTop - stepsEnd <= 12, qPrintable(QStringLiteral("%1 px between").arg(buttonTop - stepsEnd)));

        MessageBubble live(reply(content, steps, true));
        live.resize(700, live.heightForWidth(700));
        live.show();
        QVERIFY(!live.replyText()->isVisible());
        // In the second row this text follows a closed hidden block, and the reply becomes visible
        // with the new words alone.
        live.appendStreamedText(u"Found it.");
        QVERIFY(live.replyText()->isVisible());
        QCOMPARE(live.replyText()->content(), QStringLiteral("Found it."));
    }

    void userBubble()
    {
        MessageBubble::Fields fields;
        fields.message = message(ChatMessage::MessageRole::user, QStringLiteral("<hidden>files</hidden>"));
        fields.message.attachments = QList<MessageAttachment>{};
        MessageBubble bubble(fields);
        // Hidden blocks are removed from a person's message as well, here leaving nothing. The <b>
        // tags further down are no such block and stay as typed.
        QCOMPARE(bubble.userText()->text(), QString());
        QVERIFY(bubble.attachmentPreviews().isEmpty());
        QVERIFY(!bubble.replyText());

        fields.message.content = QStringLiteral("<b>not bold</b>");
        fields.message.attachments = QList<MessageAttachment>{{"a1", "plan.pdf", "file", {}, {}},
                                                              {"a2", "shot.png", "image", {}, {}}};
        bubble.setFields(fields);
        QCOMPARE(bubble.userText()->text(), QStringLiteral("<b>not bold</b>"));
        QCOMPARE(bubble.attachmentPreviews().size(), 2);
        // Previews follow the order of the attachments, and a file and an image both get one.
        QCOMPARE(qobject_cast<AttachmentBubblePreview *>(bubble.attachmentPreviews().at(1))->attachment().name,
                 QStringLiteral("shot.png"));
    }

    // The person's message is what they wrote, never read as markup, and they take it back out of
    // the bubble as they would from any text: a word with a double click, all of it with the
    // keys, each copied whole.
    void personCopiesTheirMessage_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("markup") << QStringLiteral("Keep <b>this</b> **as written**\n\tand the tab\n\n# not a heading");
        QTest::newRow("right to left and emoji") << QString::fromUtf8("שלום עולם 👩🏽‍❤️‍👨🏿 and more\nsecond line");
        QTest::newRow("a pasted log") << test::prose(40000, "logEnd");
    }
    void personCopiesTheirMessage()
    {
        QFETCH(QString, content);
        MessageBubble::Fields fields;
        fields.message = message(ChatMessage::MessageRole::user, content);
        MessageBubble bubble(fields);
        bubble.resize(700, 600);
        bubble.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bubble));
        RowTextView *text = bubble.userText();
        // Being exposed does not mean the whole text is in place, so the event loop runs until the
        // view says it is complete.
        QTRY_VERIFY(text->isComplete());
        QCOMPARE(text->text(), content);

        // The first word, as a double click takes it.
        const QRect column = text->textColumn();
        // A point just inside the first row: two pixels past the left margin and half a row below
        // the top margin.
        const QPoint firstWord = column.topLeft() + QPoint(text->textMargins().left() + 2, text->textMargins().top() + text->rowHeight() / 2);
        // An emptied clipboard makes sure that the comparison below cannot pass on text left from
        // an earlier row.
        QGuiApplication::clipboard()->clear();
        QTest::mouseDClick(text, Qt::LeftButton, Qt::NoModifier, firstWord);
        QVERIFY(text->hasSelectedText());
        // In the right-to-left row the word at the left edge need not be the one the message
        // starts with, so any part of the message is accepted.
        QVERIFY2(content.startsWith(text->selectedText()) || content.contains(text->selectedText()),
                 qPrintable(text->selectedText()));
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), text->selectedText());

        // All of it, from the keys.
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), content);
    }

    // A document chip shows its whole name while the bubble has room for it; a longer name ends
    // in "…" at the edge of the room the bubble has, never past the width a person's bubble takes.
    void attachmentChipNamesFollowTheBubble_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow window") << 500;
        QTest::newRow("wide window") << 1600;
    }
    void attachmentChipNamesFollowTheBubble()
    {
        QFETCH(int, width);
        MessageBubble::Fields fields;
        fields.message = message(ChatMessage::MessageRole::user, QStringLiteral("The two files"));
        // 17 + 20 × 14 + 5 = 302 characters, too long to be shown whole even in the wide window.
        const QString longName = QStringLiteral("quarterly-report-") + QStringLiteral("final-version-").repeated(20)
            + QStringLiteral("2.pdf");
        fields.message.attachments = QList<MessageAttachment>{{"a1", "notes.txt", "file", {}, {}},
                                                              {"a2", longName, "file", {}, {}}};
        MessageBubble bubble(fields);
        bubble.resize(width, 400);
        bubble.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bubble));
        // Takes the first label with text, passing over labels without any. The cast gives both
        // returns the same type, which the lambda needs to work out its own.
        const auto shownName = [](QWidget *chip) {
            for (QLabel *label : chip->findChildren<QLabel *>()) {
                if (!label->text().isEmpty())
                    return label;
            }
            return static_cast<QLabel *>(nullptr);
        };
        QLabel *shortName = shownName(bubble.attachmentPreviews().at(0));
        QLabel *cutName = shownName(bubble.attachmentPreviews().at(1));
        QVERIFY(shortName && cutName);
        QCOMPARE(shortName->text(), QStringLiteral("notes.txt"));
        QVERIFY(cutName->text().endsWith(QChar(0x2026)));
        QVERIFY(longName.startsWith(cutName->text().chopped(1)));
        // The chips end inside the bubble's room, and the long name takes what is left of it.
        const int room = std::min(width, 800);
        QWidget *last = bubble.attachmentPreviews().at(1);
        const int left = bubble.attachmentPreviews().at(0)->mapTo(&bubble, QPoint(0, 0)).x();
        const int right = last->mapTo(&bubble, QPoint(last->width(), 0)).x();
        QVERIFY2(right <= width && right - left <= room, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
        // The lower limit catches a name cut too early: from the first chip's left edge to the
        // last one's right, the chips must take more than 380 pixels in the narrow window and more
        // than 680 in the wide one.
        QVERIFY2(right - left > room - 120, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
    }

    void assistantShowsNoAttachments()
    {
        MessageBubble::Fields fields = reply(QStringLiteral("Here"));
        fields.message.attachments = QList<MessageAttachment>{{"a1", "plan.pdf", "file", {}, {}}};
        MessageBubble bubble(fields);
        // Searches all of the bubble's descendants, so a preview built anywhere inside it would be
        // found.
        QVERIFY(bubble.findChildren<AttachmentBubblePreview *>().isEmpty());
    }

    // The bubble sends nothing itself: it asks for the report, and thanks the person once told
    // the service took it.
    void reportAsksWithTheCleanedCutText()
    {
        // 600 characters to a reader, each a flag of four UTF-16 units, behind a hidden block.
        QString flags;
        // A flag is two code points of two units each, so the 600 make 2400 units. Cutting at 500
        // units would keep only 125 flags; the 500 expected below are counted as a reader counts
        // them.
        for (int i = 0; i < 600; ++i)
            flags += QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
        MessageBubble bubble(reply(QStringLiteral("<hidden>secret</hidden>") + flags));
        QSignalSpy requested(&bubble, &MessageBubble::reportRequested);
        QSignalSpy confirmed(&bubble, &MessageBubble::showReportConfirmationChanged);

        bubble.openReportDialog();
        QVERIFY(bubble.showReportDialog());
        auto *dialog = bubble.findChild<QMessageBox *>(QStringLiteral("reportDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->buttons().size(), 5);
        buttonNamed(dialog, QStringLiteral("Privacy concern"))->click();
        // The dialog's answer may be handled only when the event loop runs, so this waits before
        // the signal is counted.
        QTRY_VERIFY(!bubble.showReportDialog());
        QCOMPARE(requested.size(), 1);
        QCOMPARE(server->requestCount(), 0);
        QVERIFY(!bubble.showReportConfirmation());

        const QJsonObject body = requested.at(0).at(0).value<ContentReportRequest>().toJson();
        // The key is left out altogether when the bubble has no thread id, not sent as an empty
        // string.
        QVERIFY(!body.contains(QStringLiteral("threadId")));
        const QString sent = body.value(QStringLiteral("messageContent")).toString();
        QCOMPARE(text::graphemeCount(sent), 500);
        QVERIFY(!sent.contains(QStringLiteral("secret")));
        QCOMPARE(body.value(QStringLiteral("reason")).toString(), QStringLiteral("Privacy concern"));
        QCOMPARE(body.value(QStringLiteral("category")).toString(), QStringLiteral("privacy"));

        // Stands in for the bubble's owner, who would call this after the service has taken the
        // report.
        bubble.reportAccepted();
        QCOMPARE(confirmed.size(), 1);
        QVERIFY(bubble.showReportConfirmation());
        QVERIFY(bubble.findChild<QMessageBox *>(QStringLiteral("reportConfirmation")));
    }

    // The report of a text holding half of an emoji alone carries no hidden block either.
    void reportOfATextWithAnUnpairedSurrogate()
    {
        MessageBubble bubble(reply(QStringLiteral("<hidden>secret</hidden>Answer ") + QChar(0xD83D)));
        const QJsonObject body = bubble.reportRequest(QStringLiteral("Other"), QStringLiteral("other")).toJson();
        const QString sent = body.value(QStringLiteral("messageContent")).toString();
        QVERIFY2(!sent.contains(QStringLiteral("secret")), qPrintable(sent));
        // Only the start is checked, which leaves open what becomes of the lone half in the
        // request.
        QVERIFY(sent.startsWith(QStringLiteral("Answer ")));
    }

    void reportCarriesTheThreadId()
    {
        MessageBubble::Fields fields = reply(QStringLiteral("Short reply"));
        fields.threadId = QStringLiteral("thr_1");
        MessageBubble bubble(fields);
        const QJsonObject body = bubble.reportRequest(QStringLiteral("Other"), QStringLiteral("other")).toJson();
        QCOMPARE(body.value(QStringLiteral("threadId")).toString(), QStringLiteral("thr_1"));
        QCOMPARE(body.value(QStringLiteral("messageContent")).toString(), QStringLiteral("Short reply"));
    }

    void cancelSendsNothing()
    {
        MessageBubble bubble(reply(QStringLiteral("Reply")));
        QSignalSpy requested(&bubble, &MessageBubble::reportRequested);
        bubble.openReportDialog();
        auto *dialog = bubble.findChild<QMessageBox *>(QStringLiteral("reportDialog"));
        buttonNamed(dialog, QStringLiteral("Cancel"))->click();
        // Lets anything the click has queued run first; otherwise a request sent a moment later
        // would go unnoticed by the checks that nothing happened.
        QCoreApplication::processEvents();
        QVERIFY(!bubble.showReportDialog());
        QVERIFY(requested.isEmpty());
        QCOMPARE(server->requestCount(), 0);
    }

    void storedMessageWorkLogs_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("existingThread");
        QTest::addColumn<bool>("currentEmpty");
        QTest::addColumn<QString>("expected");
        // Messages: user, assistant a1, user, assistant a2, system, "tool" (counts as user).
        QTest::newRow("user gets none") << 0 << true << false << "none";
        QTest::newRow("earlier reply gets none") << 1 << true << false << "none";
        // Index 3 is the last assistant message though two others follow it, so last means the
        // last reply and not the last message.
        QTest::newRow("last reply gets the current log") << 3 << true << false << "current";
        QTest::newRow("last reply with an empty log") << 3 << true << true << "none";
        QTest::newRow("system message") << 4 << true << false << "none";
        QTest::newRow("unknown role counts as user") << 5 << true << false << "none";
        // Outside an existing thread the steps come from those kept under the message's id, and
        // the current log plays no part: the next row gives the same result with that log empty,
        // and a2, with nothing kept, gets none.
        QTest::newRow("new task: reply with kept steps") << 1 << false << false << "kept a1";
        QTest::newRow("new task: earlier reply keeps its own") << 1 << false << true << "kept a1";
        QTest::newRow("new task: reply without kept steps") << 3 << false << false << "none";
    }
    void storedMessageWorkLogs()
    {
        QFETCH(int, index);
        QFETCH(bool, existingThread);
        QFETCH(bool, currentEmpty);
        QFETCH(QString, expected);
        // The order matters, because the rows refer to these messages by index.
        const QList<ThreadMessage> messages{stored("u1", "user"),   stored("a1", "assistant"), stored("u2", "user"),
                                            stored("a2", "assistant"), stored("s1", "system"),  stored("t1", "tool")};
        const QList<WorkLogEntry> current = currentEmpty ? QList<WorkLogEntry>()
                                                         : QList<WorkLogEntry>{step(WorkLogType::toolCall, "current")};
        const QHash<QString, QList<WorkLogEntry>> kept{{"a1", {step(WorkLogType::toolCall, "kept a1")}}};
        const auto result = MessageWorkLogs::workLogs(messages.at(index), index, existingThread,
                                                      {messages, current, kept});
        // An absent result reads "none", while a present but empty list would give an empty
        // string, so the rows expecting "none" also rule out an empty list.
        QCOMPARE(result ? contents(*result).join(u',') : QStringLiteral("none"), expected);
    }
};

QTEST_MAIN(MessageBubbleTest)
#include "tst_message_bubble.moc"
