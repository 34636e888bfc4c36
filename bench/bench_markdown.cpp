// Cost of the chat markdown path against two references, on a 200 KB reply:
//   parse:  our block parser with its inline spans, beside md4c's bare parse of the same text;
//   layout: our rendered reply laid out at a fixed width, beside a QTextDocument laying out the
//           same text as plain text.
//   hostile shapes: 1 MB paragraphs of code spans, bold spans, unclosed link targets and open
//           brackets, and one 1 MB word laid out, each beside md4c's parse of the same text (and,
//           for the word, Qt laying it out on one line).
// Prints "ratio markdown parse: X", "ratio markdown layout: Y" and "ratio markdown worst: W"
// (ours / reference, lower is better; the goals are 3, 2 and 5).

#include "rendering/AttributedText.h"
#include "rendering/MarkdownBlock.h"
#include "rendering/MarkdownLayout.h"

#include <md4c.h>

#include <QElapsedTimer>
#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace brevanto;

namespace {

// A reply shaped like the agents' long answers: headings, prose with inline spans, lists, code.
QString sampleReply(qsizetype targetBytes)
{
    QString out;
    QTextStream stream(&out);
    for (int section = 0; out.size() < targetBytes; ++section) {
        stream << "## Section " << section << "\n\n"
               << "The build of **module " << section << "** finished after the `cmake --build` step; "
               << "see [the log](https://example.com/logs/" << section << ") for the details. "
               << "Every target compiled without warnings, and the tests ran in a fresh container.\n"
               << "A second line of the same paragraph carries more plain prose to wrap at the width "
               << "of the message column, as real answers do.\n\n"
               << "- first point with `inline code`\n"
               << "- second point with **bold words** in it\n"
               << "1. numbered step one\n"
               << "2. numbered step two, linking [docs](https://docs.example.com/page)\n\n"
               << "```python\n"
               << "def handler(event):\n"
               << "    return {\"status\": 200, \"section\": " << section << "}\n"
               << "```\n\n"
               << "---\n\n";
    }
    return out;
}

qint64 bestOf(int rounds, const std::function<void()> &work)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed());
    }
    return best;
}

int parseOurs(const QString &text)
{
    int runs = 0;
    for (const MarkdownBlock &block : parseMarkdownBlocks(text)) {
        if (block.type == MarkdownBlockType::codeBlock || block.type == MarkdownBlockType::horizontalRule)
            continue;
        runs += int(inlineAttributedText(block.content).runs.size());
    }
    return runs;
}

int noBlock(MD_BLOCKTYPE, void *, void *) { return 0; }
int noSpan(MD_SPANTYPE, void *, void *) { return 0; }
int noText(MD_TEXTTYPE, const MD_CHAR *, MD_SIZE, void *) { return 0; }

void parseMd4c(const QByteArray &utf8)
{
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = 0;
    parser.enter_block = noBlock;
    parser.leave_block = noBlock;
    parser.enter_span = noSpan;
    parser.leave_span = noSpan;
    parser.text = noText;
    md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);

    const QString reply = sampleReply(200 * 1024);
    const QByteArray utf8 = reply.toUtf8();
    std::printf("reply: %lld bytes, %lld blocks\n", qlonglong(utf8.size()),
                qlonglong(parseMarkdownBlocks(reply).size()));

    volatile int sink = 0;
    const qint64 ours = bestOf(30, [&] { sink = sink + parseOurs(reply); });
    const qint64 md4c = bestOf(30, [&] { parseMd4c(utf8); });
    std::printf("parse: ours %.3f ms, md4c %.3f ms\n", ours / 1e6, md4c / 1e6);
    std::printf("ratio markdown parse: %.2f\n", double(ours) / double(md4c));

    // Both sides start from the reply's text and end with its height at the message column's width.
    constexpr qreal width = 700;
    qreal oursHeight = 0;
    qreal plainHeight = 0;
    const qint64 oursLayout = bestOf(8, [&] {
        MarkdownLayout layout(reply);
        oursHeight = layout.heightForWidth(width);
    });
    const qint64 plainLayout = bestOf(8, [&] {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setPlainText(reply);
        document.setTextWidth(width);
        plainHeight = document.documentLayout()->documentSize().height();
    });
    std::printf("layout: ours %.3f ms (%.0f px), plain QTextDocument %.3f ms (%.0f px)\n", oursLayout / 1e6,
                oursHeight, plainLayout / 1e6, plainHeight);
    std::printf("ratio markdown layout: %.2f\n", double(oursLayout) / double(plainLayout));

    // Shapes an agent's reply can take that a careless scanner pays for dearly: one paragraph of
    // 1 MB each, and one 1 MB word laid out. Each against md4c on the same text.
    constexpr qsizetype hostileSize = 1024 * 1024;
    auto repeated = [](const QString &unit) {
        QString out;
        out.reserve(hostileSize + unit.size());
        while (out.size() < hostileSize)
            out += unit;
        return out;
    };
    struct Shape {
        const char *name;
        QString text;
        bool laidOut;
    };
    const Shape shapes[] = {
        {"code spans", repeated(QStringLiteral("`ab` ")), false},
        {"bold spans", repeated(QStringLiteral("**ab** ")), false},
        {"unclosed link targets", repeated(QStringLiteral("[a](b ")), false},
        {"open brackets", repeated(QStringLiteral("[")), false},
        {"one word, laid out", repeated(QStringLiteral("abcdefgh")), true},
    };
    double worst = 0;
    for (const Shape &shape : shapes) {
        const QByteArray bytes = shape.text.toUtf8();
        const qint64 oursShape = bestOf(3, [&] {
            if (shape.laidOut) {
                MarkdownLayout layout(shape.text);
                layout.heightForWidth(width);
            } else {
                sink = sink + parseOurs(shape.text);
            }
        });
        // md4c only parses: for the shape that is laid out, the reference adds Qt laying out the
        // same text on one line, the least any renderer must do with it.
        const qint64 md4cShape = bestOf(3, [&] {
            parseMd4c(bytes);
            if (shape.laidOut) {
                QTextLayout plain(shape.text, QFont());
                QTextOption option;
                option.setWrapMode(QTextOption::NoWrap);
                plain.setTextOption(option);
                plain.beginLayout();
                plain.createLine();
                plain.endLayout();
            }
        });
        const double ratio = double(oursShape) / double(md4cShape);
        worst = std::max(worst, ratio);
        std::printf("hostile %s: ours %.3f ms, md4c %.3f ms (%.2f)\n", shape.name, oursShape / 1e6, md4cShape / 1e6,
                    ratio);
    }
    std::printf("ratio markdown worst: %.2f\n", worst);
    return 0;
}
