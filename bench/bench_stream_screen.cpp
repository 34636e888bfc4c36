// One long reply streamed into the open thread screen (offscreen): 100 KB of markdown in events
// of 20 characters, each handled by the thread store and painted as the window would paint it.
// Prints "ratio stream growth: X" (the median cost of the last 100 events over that of the
// first 100: flat is 1) and "ratio stream event: Y" (one event's median cost over appending the same
// delta to a QString and repainting a QLabel of the screen's size with it).
//
// Then replies of the shapes a reply takes stream in events of 64 characters (the size of a
// typical delta): many short blocks, one long paragraph, one open code block (an agent writing a
// file), one code line without a break (a minified or generated file), short blocks after an
// early "#include <system_error>", one word without a space, one line of digits, one line of
// dashes, a reply ending in a long run of spaces, many hidden blocks that close as they come,
// one right-to-left paragraph with asides in parentheses, and one paragraph of Chinese and
// Japanese with emoji joined by zero-width joiners.
// Each shape streams to 100 KB and to 1 MB, each in a process of its own started afresh (what a
// process touched before weighs on what fresh memory costs it); its growth is the median cost of
// the last 800 events (50 KB) of the 1 MB reply over that of the 100 KB reply: flat is 1. The
// 100 KB reply streams once before and once after the 1 MB one and counts with the mean of the
// two, so that a change in what else runs on the machine weighs on both sizes alike. "ratio
// stream growth worst: W" is the largest. Then a shorter reply streams once under no step and once under
// 400 live steps (commands, results, file changes): "ratio text event with 400 steps: Z" is one
// text event's median cost with the steps over that without them (steps are left alone by text:
// flat is 1). Last, 100 KB of Chinese and Japanese with joined emoji streams beside the same
// sentences in plain Latin words: "ratio CJK with joined emoji event: C" is one event's median
// cost in the first over that in the second.
//
// The machine may be shared: two costs that are compared are measured in pairs, one event of each
// in turn on two screens of their own (each with its own thread store, the reply under the
// person's task and an earlier exchange), so that whatever else runs weighs on both alike.
//
// With --cjk-only it runs the last comparison alone (a few seconds instead of minutes).

#include "thread_screen/VorlixView.h"
#include "thread_screen/VorlixViewModel.h"

#include "account/AuthManager.h"
#include "threads/ThreadsManager.h"

#include "BenchTiming.h"
#include "RunTask.h"
#include "ServiceBench.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <cstdio>
#include <vector>

using namespace brevanto;

namespace {

constexpr qsizetype replyBytes = 100 * 1024;
constexpr qsizetype eventSize = 20;
constexpr int window = 100;

QString sampleReply(qsizetype bytes = replyBytes)
{
    QString out;
    QTextStream stream(&out);
    for (int section = 0; out.size() < bytes; ++section) {
        stream << "## Step " << section << "\n\n"
               << "The build of **module " << section << "** finished after the `cmake --build` step; "
               << "see [the log](https://example.com/logs/" << section << ") for the details. "
               << "Every target compiled without warnings.\n\n"
               << "- first point with `inline code`\n"
               << "- second point with **bold words** in it\n\n"
               << "```python\ndef handler(event):\n    return " << section << "\n```\n\n";
    }
    out.truncate(bytes);
    return out;
}

constexpr qsizetype shapeEventSize = 64;
constexpr qsizetype shortShape = 100 * 1024;
constexpr qsizetype longShape = 1024 * 1024;
constexpr size_t lastEvents = 800;

QString longParagraph(qsizetype shapeBytes)
{
    QString out;
    QTextStream stream(&out);
    for (int sentence = 0; out.size() < shapeBytes; ++sentence) {
        stream << "The pipeline step " << sentence << " read the **input table**, joined it with `orders_"
               << sentence << "` and wrote the result, which the next step checks against "
               << "[the schema](https://example.com/schema/" << sentence << ") before it goes on. ";
    }
    out.truncate(shapeBytes);
    return out;
}

QString openCodeBlock(qsizetype shapeBytes)
{
    QString out;
    QTextStream stream(&out);
    stream << "I'll write the module now.\n\n```python\n";
    for (int line = 0; out.size() < shapeBytes; ++line) {
        if (line % 12 == 0)
            stream << "\ndef handler_" << line << "(event, context):\n";
        stream << "    value_" << line << " = compute(event[\"field_" << line << "\"], scale=" << line
               << ")  # keep `value`\n";
    }
    out.truncate(shapeBytes);
    return out;
}

// An agent writing a generated file whose content is a single line: the code block's one line
// grows to the end, and no newline ever makes any of it final.
QString longCodeLine(qsizetype shapeBytes)
{
    QString out;
    QTextStream stream(&out);
    stream << "I'll write the data file now.\n\n```json\n[";
    for (int item = 0; out.size() < shapeBytes; ++item)
        stream << "{\"id\":" << item << ",\"name\":\"item_" << item << "\",\"tags\":[\"a\",\"b\"],\"score\":0." << item % 97
               << "},";
    out.truncate(shapeBytes);
    return out;
}

QString systemMentionedEarly(qsizetype shapeBytes)
{
    return QStringLiteral("Add `#include <system_error>` at the top, then:\n\n")
        + sampleReply(shapeBytes - 64);
}

// One word that never ends: no space to break a line at or to cut its spans after.
QString oneLongWord(qsizetype shapeBytes)
{
    return QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis").repeated(shapeBytes / 45 + 1).left(shapeBytes);
}

// A line that may still turn into something else as long as it grows: digits may yet end in ". "
// and become a numbered item, dashes stay a rule.
QString lineOfDigits(qsizetype shapeBytes)
{
    return QStringLiteral("0123456789").repeated(shapeBytes / 10);
}

QString lineOfDashes(qsizetype shapeBytes)
{
    return QString(shapeBytes, u'-');
}

// A reply that ends in a long run of spaces: the shown text is trimmed, so none of it shows.
QString trailingSpaces(qsizetype shapeBytes)
{
    return QStringLiteral("The table is ready; the rest of the output is padding.") + QString(shapeBytes, u' ');
}

// Hidden blocks that open and close all through the reply: each shows as written until it closes,
// then leaves the shown text.
QString closedHiddenBlocks(qsizetype shapeBytes)
{
    QString out;
    QTextStream stream(&out);
    for (int step = 0; out.size() < shapeBytes; ++step) {
        stream << "Checked table " << step << " of the export. <hidden>context for step " << step
               << ": rows 0 to 4096 of sales.csv, for the agent only</hidden> ";
        if (step % 8 == 7)
            stream << "\n\n";
    }
    out.truncate(shapeBytes);
    return out;
}

// Right-to-left prose in one paragraph, with English terms and asides in parentheses: short ones,
// long ones held open over several sentences, and now and then one that never closes. A streamed
// piece starts only where no bracket pair is open, and a closing bracket that comes later makes
// the pieces from its opening one on read otherwise.
QString rightToLeftWithAsides(qsizetype shapeBytes)
{
    QString out;
    for (int sentence = 0; out.size() < shapeBytes; ++sentence) {
        out += QStringLiteral("\u05d4\u05de\u05e2\u05e8\u05db\u05ea \u05e9\u05d5\u05de\u05e8\u05ea (config_%1.json) "
                              "\u05d1\u05ea\u05d9\u05e7\u05d9\u05d9\u05d4 /workspace/output ")
                   .arg(sentence);
        if (sentence % 7 == 0)
            out += QStringLiteral("(\u05e8\u05d0\u05d5 \u05d0\u05ea \u05d4\u05d4\u05e2\u05e8\u05d5\u05ea, npm run build ");
        if (sentence % 7 == 3)
            out += QStringLiteral("\u05d1\u05e1\u05d5\u05e3) ");
        // Now and then an aside that goes on for pages.
        if (sentence % 97 == 5)
            out += QStringLiteral("[\u05dc\u05e4\u05e8\u05d8\u05d9\u05dd: ");
        if (sentence % 97 == 60)
            out += QStringLiteral("\u05e1\u05d5\u05e3] ");
        if (sentence % 53 == 0)
            out += QStringLiteral("(\u0648\u0627\u0644\u0646\u062a\u064a\u062c\u0629 ");
        out += QStringLiteral("\u0641\u064a \u0645\u0644\u0641 report.pdf \u062c\u0627\u0647\u0632\u0629. ");
    }
    out.truncate(shapeBytes);
    return out;
}

// One paragraph of Chinese and Japanese sentences with emoji joined by zero-width joiners (a
// family, a person at a laptop, a flag, a skin tone) among them; or (`plain`) the same sentences
// in plain Latin words, to weigh it against.
QString cjkWithJoinedEmoji(qsizetype shapeBytes, bool plain)
{
    static const QString ideographs = QStringLiteral(
        "\u6570\u636e\u5904\u7406\u5b8c\u6210\u4e86\u6211\u4eec\u68c0\u67e5\u8868\u683c\u7ed3\u679c\u6b63\u786e"
        "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8\u3092\u78ba\u8a8d\u3057\u307e\u3059\u3002\u4e2d\u6587");
    static const QStringList emoji{QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"),
                                   QStringLiteral("\U0001F469\U0001F3FB\u200D\U0001F4BB"),
                                   QStringLiteral("\U0001F3F3\uFE0F\u200D\U0001F308"), QStringLiteral("\U0001F44D\U0001F3FD"),
                                   QStringLiteral("\u2764\uFE0F\u200D\U0001F525")};
    QRandomGenerator random(59);
    QString out;
    while (out.size() < shapeBytes) {
        const int length = 8 + int(random.bounded(30));
        for (int i = 0; i < length; ++i) {
            const QChar c = ideographs.at(random.bounded(int(ideographs.size())));
            out += plain ? QChar(u'a' + c.unicode() % 26) : c;
            if (plain && i % 6 == 5)
                out += u' ';
        }
        if (random.bounded(3) == 0) {
            const QString joined = emoji.at(random.bounded(int(emoji.size())));
            out += plain ? QString(joined.size(), u'x') : joined;
        }
        out += plain ? QStringLiteral(". ") : QStringLiteral("\u3002");
    }
    out.truncate(shapeBytes);
    return out;
}

struct Shape {
    const char *name;
    QString (*reply)(qsizetype bytes);
};
const Shape shapes[] = {{"many short blocks", [](qsizetype bytes) { return sampleReply(bytes); }},
                        {"one long paragraph", longParagraph},
                        {"one open code block", openCodeBlock},
                        {"one long code line", longCodeLine},
                        {"<system mentioned early", systemMentionedEarly},
                        {"one long word", oneLongWord},
                        {"one line of digits", lineOfDigits},
                        {"one line of dashes", lineOfDashes},
                        {"trailing spaces", trailingSpaces},
                        {"closed <hidden> blocks", closedHiddenBlocks},
                        {"right to left with asides in parentheses", rightToLeftWithAsides},
                        {"Chinese and Japanese with joined emoji", [](qsizetype bytes) { return cjkWithJoinedEmoji(bytes, false); }}};

StreamEvent textEvent(const QString &delta)
{
    StreamEvent event;
    event.type = QStringLiteral("response.item.completed");
    event.item = ItemData::fromJson(QJsonObject{{"type", "text"}, {"content", delta}});
    return event;
}

StreamEvent stepEvent(int index)
{
    static const char *const kinds[] = {"tool_result", "file_change", "reasoning"};
    QString content = QStringLiteral("step %1: ").arg(index);
    for (int line = 0; line < 6; ++line)
        content += QStringLiteral("/workspace/src/module_%1/file_%2.cpp | 12 ++++--\n").arg(index).arg(line);
    StreamEvent event;
    event.type = QStringLiteral("response.item.completed");
    event.item = ItemData::fromJson(QJsonObject{{"type", kinds[index % 3]}, {"content", content}});
    return event;
}

} // namespace

int main(int argc, char **argv)
{
    bench::ServiceBench app(argc, argv);
    const auto message = [](const char *id, const char *role, const QString &content) {
        return QJsonObject{{"id", id}, {"role", role}, {"content", content}, {"createdAt", "2026-01-15T09:00:00Z"}};
    };
    const QJsonArray earlier{message("m1", "user", QStringLiteral("Set up the data pipeline for the sales tables.")),
                             message("m2", "assistant", sampleReply(3000)),
                             message("m3", "user", QStringLiteral("Now write the module and explain it."))};
    app.peer.script([&](test::LoopbackServer &server) {
        server.always("GET", "/v1/threads/t_bench/messages",
                      test::ScriptedAnswer::json(200, QJsonObject{{"object", "list"}, {"data", earlier},
                                                                  {"has_more", false}, {"total_count", earlier.size()}}));
    });
    ThreadsManager &threads = ThreadsManager::shared();
    AppState &state = app.state;

    // A screen of its own over a thread store of its own, streaming.
    struct Screen {
        std::unique_ptr<ThreadsManager> threads = std::make_unique<ThreadsManager>();
        VorlixView *view = nullptr;
        Screen(AppState &state, int place)
        {
            // The reply comes in a thread in use: under the person's task and an earlier exchange,
            // so the list follows the reply's end from its first line on, as it does later.
            Thread thread;
            thread.id = QStringLiteral("t_bench");
            threads->setCurrentThread(thread);
            test::await(threads->fetchMessages(thread.id, 50));
            ThreadScreenStores stores = ThreadScreenStores::shared();
            stores.threads = threads.get();
            view = new VorlixView(new VorlixViewModel(state, AuthManager::shared(), stores));
            view->setGeometry(place * 1250, 0, 1200, 800);
            view->show();
            view->setOnScreen(true);
            threads->setStreaming(true);
            // What a screen plays as it comes up ends before anything is timed.
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < 600)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ~Screen()
        {
            threads->setStreaming(false);
            delete view;
            QCoreApplication::processEvents();
        }
        double handle(const StreamEvent &event)
        {
            QElapsedTimer timer;
            timer.start();
            threads->handleStreamEvent(event);
            QCoreApplication::processEvents();
            return timer.nsecsElapsed() / 1e6;
        }
    };
    const auto eventsOf = [](const QString &reply, qsizetype size) {
        std::vector<StreamEvent> out;
        for (qsizetype at = 0; at < reply.size(); at += size)
            out.push_back(textEvent(reply.mid(at, size)));
        return out;
    };

    // One shape of one size, streamed into a screen of a fresh process: the median cost of its
    // last events and the whole stream's time.
    if (argc == 4 && qstrcmp(argv[1], "--stream") == 0) {
        const QString reply = shapes[std::atoi(argv[2])].reply(std::atoll(argv[3]));
        const std::vector<StreamEvent> events = eventsOf(reply, shapeEventSize);
        Screen screen(state, 0);
        QElapsedTimer whole;
        whole.start();
        std::vector<double> costs;
        costs.reserve(events.size());
        for (const StreamEvent &event : events)
            costs.push_back(screen.handle(event));
        const double seconds = whole.nsecsElapsed() / 1e9;
        std::printf("streamed %zu %.6f %.3f\n", events.size(),
                    bench::windowMedian(costs, costs.size() - lastEvents, lastEvents), seconds);
        return 0;
    }

    // Chinese and Japanese with joined emoji against plain Latin text of the same length, event
    // by event in turn on two screens.
    const auto compareCjk = [&](double &cjkEvent, double &plainEvent) {
        Screen plain(state, 0);
        Screen cjk(state, 1);
        const std::vector<StreamEvent> plainEvents = eventsOf(cjkWithJoinedEmoji(replyBytes, true), shapeEventSize);
        const std::vector<StreamEvent> cjkEvents = eventsOf(cjkWithJoinedEmoji(replyBytes, false), shapeEventSize);
        constexpr size_t untimed = 100;
        std::vector<double> plainCosts, cjkCosts;
        for (size_t i = 0; i < plainEvents.size() && i < cjkEvents.size(); ++i) {
            const double a = plain.handle(plainEvents.at(i));
            const double b = cjk.handle(cjkEvents.at(i));
            if (i >= untimed) {
                plainCosts.push_back(a);
                cjkCosts.push_back(b);
            }
        }
        plainEvent = bench::median(plainCosts);
        cjkEvent = bench::median(cjkCosts);
    };
    const auto printCjk = [](double cjkEvent, double plainEvent) {
        std::printf("event of %lld characters: %.3f ms in Chinese and Japanese with joined emoji, %.3f ms in plain text\n",
                    qlonglong(shapeEventSize), cjkEvent, plainEvent);
        bench::printRatio("CJK with joined emoji event", cjkEvent / plainEvent);
    };
    // Only that comparison, to follow its cost alone.
    if (argc == 2 && qstrcmp(argv[1], "--cjk-only") == 0) {
        double cjkEvent = 0;
        double plainEvent = 0;
        compareCjk(cjkEvent, plainEvent);
        printCjk(cjkEvent, plainEvent);
        return 0;
    }

    const QString reply = sampleReply();
    std::vector<QString> deltas;
    for (qsizetype at = 0; at < reply.size(); at += eventSize)
        deltas.push_back(reply.mid(at, eventSize));

    std::vector<double> ours;
    ours.reserve(deltas.size());
    {
        auto *view = new VorlixView(state, AuthManager::shared());
        view->resize(1200, 800);
        view->show();
        view->setOnScreen(true);
        threads.setStreaming(true);
        QCoreApplication::processEvents();
        for (const QString &delta : deltas) {
            const StreamEvent event = textEvent(delta);
            QElapsedTimer timer;
            timer.start();
            threads.handleStreamEvent(event);
            QCoreApplication::processEvents();
            ours.push_back(timer.nsecsElapsed() / 1e6);
        }
        threads.setStreaming(false);
        delete view;
        QCoreApplication::processEvents();
    }

    std::vector<double> reference;
    reference.reserve(deltas.size());
    {
        QLabel label;
        label.setWordWrap(true);
        label.setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        label.resize(1200, 800);
        label.show();
        QCoreApplication::processEvents();
        QString text;
        for (const QString &delta : deltas) {
            QElapsedTimer timer;
            timer.start();
            text.append(delta);
            // The label shows the end of the text, as much as the screen would.
            label.setText(text.right(2000));
            label.repaint();
            QCoreApplication::processEvents();
            reference.push_back(timer.nsecsElapsed() / 1e6);
        }
    }

    // The shapes, each streamed to each size in a process of its own.
    struct Streamed {
        double lastCost = 0;
        double seconds = 0;
    };
    const auto streamAfresh = [](size_t shape, qsizetype bytes) -> std::optional<Streamed> {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--stream"), QString::number(shape), QString::number(bytes)});
        child.waitForFinished(-1);
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || fields.size() != 4
            || fields.at(0) != "streamed")
            return std::nullopt;
        return Streamed{fields.at(2).toDouble(), fields.at(3).toDouble()};
    };
    double worstGrowth = 0;
    for (size_t shape = 0; shape < std::size(shapes); ++shape) {
        const std::optional<Streamed> before = streamAfresh(shape, shortShape);
        const std::optional<Streamed> long_ = streamAfresh(shape, longShape);
        const std::optional<Streamed> after = streamAfresh(shape, shortShape);
        if (!before || !long_ || !after) {
            std::fprintf(stderr, "stream %s: a streaming process gave no result\n", shapes[shape].name);
            return 1;
        }
        const double shortCost = (before->lastCost + after->lastCost) / 2;
        const double shortSeconds = (before->seconds + after->seconds) / 2;
        const double growth = long_->lastCost / shortCost;
        std::printf("stream %s: last %zu events %.3f ms each at 100 KB (%.2f s in all), %.3f ms each at 1 MB "
                    "(%.2f s in all, %.1f times the 100 KB time), growth %.2f\n",
                    shapes[shape].name, lastEvents, shortCost, shortSeconds, long_->lastCost, long_->seconds,
                    long_->seconds / shortSeconds, growth);
        worstGrowth = std::max(worstGrowth, growth);
    }

    // The same text events on two screens, one with no step and one under 400 live steps. Both are
    // scrolled to the reply's end by the same earlier text, so each event repaints the same; only
    // the steps above the text differ.
    double withoutSteps = 0;
    double withSteps = 0;
    {
        Screen plain(state, 0);
        Screen stepped(state, 1);
        const StreamEvent opening = textEvent(QStringLiteral("Starting the build. "));
        plain.handle(opening);
        stepped.handle(opening);
        for (int i = 0; i < 400; ++i) {
            stepped.threads->handleStreamEvent(stepEvent(i));
            if (i % 20 == 0)
                QCoreApplication::processEvents();
        }
        // The live panel grows with a short animation as steps arrive; it ends before the text.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        constexpr size_t untimed = 300;
        constexpr size_t timed = 400;
        std::vector<double> plainCosts, steppedCosts;
        for (size_t i = 0; i < untimed + timed && i < deltas.size(); ++i) {
            const StreamEvent event = textEvent(deltas.at(i));
            const double a = plain.handle(event);
            const double b = stepped.handle(event);
            if (i >= untimed) {
                plainCosts.push_back(a);
                steppedCosts.push_back(b);
            }
        }
        withoutSteps = bench::median(plainCosts);
        withSteps = bench::median(steppedCosts);
    }

    double plainEvent = 0;
    double cjkEvent = 0;
    compareCjk(cjkEvent, plainEvent);

    const double first = bench::windowMedian(ours, 0, window);
    const double last = bench::windowMedian(ours, ours.size() - window, window);
    std::printf("stream: %zu events of %lld characters, first %d %.3f ms each, last %d %.3f ms each\n",
                ours.size(), qlonglong(eventSize), window, first, window, last);
    std::printf("event: ours %.3f ms (median), QString and QLabel %.3f ms\n", bench::median(ours), bench::median(reference));
    bench::printRatio("stream growth", last / first);
    bench::printRatio("stream event", bench::median(ours) / bench::median(reference));
    bench::printRatio("stream growth worst", worstGrowth);
    std::printf("text event: %.3f ms with no step, %.3f ms under 400 live steps\n", withoutSteps, withSteps);
    bench::printRatio("text event with 400 steps", withSteps / withoutSteps);
    printCjk(cjkEvent, plainEvent);
    return 0;
}
