// Cost of the chat markdown path against two references, on a 200 KB reply:
//   parse:  our block parser with its inline spans, beside md4c's bare parse of the same text;
//   layout: our rendered reply laid out at a fixed width, beside a QTextDocument laying out the
//           same text as plain text.
//   hostile shapes: about 1 MB each of runs of backticks, stars, underscores, brackets and image
//           openers, code and bold spans, unclosed link targets, one word, a table row of 100,000
//           columns, deeply nested lists and quotes, through the chat view and the document view:
//           each parse beside md4c's parse of the same text, each layout beside a plain
//           QTextDocument layout of the same text at the same width (wrapping anywhere: at word
//           boundaries only, Qt's own layout of an unbroken run is quadratic).
//   link hit test: which link is under the pointer at every point of a grid over a reply, in our
//           layout beside a QTextDocument holding the same markdown; once for a reply of plain
//           lines, once for one whose lines read from left to right with right-to-left words
//           and keycaps in and around the links (there ours reads the glyphs drawn under the point).
// Prints "ratio markdown parse: X", "ratio markdown layout: Y", "ratio markdown worst: W",
// "ratio markdown link hit test: H" and "ratio markdown link hit test mixed: M" (ours / reference,
// lower is better; the goals are 3, 2, 5, 1 and 6).
//
// On the mixed lines ours costs three to four times Qt's hit test, whose answer is wrong there (it
// takes the nearer half of a character, so the edges of a right-to-left word or a keycap in a
// link open the wrong thing): tens of microseconds a point, far below what a move of the pointer
// may take.
//
// The worst shapes are the paragraphs of code or bold spans (about 3.5 to 4 here). Qt shapes each
// styled run as an item of its own, resolving its font and calling the shaper for it: 1 MB of
// "`ab` " is some 420,000 items against a few hundred for the same text plain, and that cost,
// about a microsecond an item, is nearly all of what remains. Ours on top of it (the parse, the
// formats, the windows) is under a tenth.

#include "BenchTiming.h"
#include "DocumentParse.h"

#include "rendering/AttributedText.h"
#include "rendering/EnhancedMarkdown.h"
#include "rendering/EnhancedMarkdownText.h"
#include "rendering/MarkdownBlock.h"
#include "rendering/MarkdownLayout.h"

#include <QElapsedTimer>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextDocument>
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

// A reply whose paragraphs read from left to right and hold Hebrew words and keycaps, in links
// and beside them.
QString mixedReply(qsizetype targetBytes)
{
    QString out;
    for (int section = 0; out.size() < targetBytes; ++section) {
        const QString n = QString::number(section);
        out += QStringLiteral("## Section %1\n\n"
                              "The build of **module %1** finished after the \u05e9\u05dc\u05d1 step; see "
                              "[the log \u05e9\u05dc \u05d4\u05e9\u05e8\u05ea](https://example.com/logs/%1) for the "
                              "details, or [1\ufe0f\u20e3 the summary](https://example.com/summary/%1) "
                              "\u05d1\u05e2\u05d1\u05e8\u05d9\u05ea. Every target compiled without warnings "
                              "(\u05dc\u05dc\u05d0 \u05d0\u05d6\u05d4\u05e8\u05d5\u05ea), and the tests ran in a "
                              "fresh container.\n\n"
                              "- first point with `inline code` and #\ufe0f\u20e3 three\n"
                              "- second point linking [\u05de\u05e1\u05de\u05da](https://docs.example.com/%1)\n\n")
                   .arg(n);
    }
    return out;
}

// The points of a grid over a layout `height` tall and `width` wide.
QList<QPointF> hitTestGrid(qreal width, qreal height)
{
    QList<QPointF> out;
    for (qreal y = 1; y < height; y += 3) {
        for (qreal x = 1; x < width; x += 5)
            out.append(QPointF(x, y));
    }
    return out;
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

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreen();
    QApplication app(argc, argv);

    const QString reply = sampleReply(200 * 1024);
    const QByteArray utf8 = reply.toUtf8();
    std::printf("reply: %lld bytes, %lld blocks\n", qlonglong(utf8.size()),
                qlonglong(parseMarkdownBlocks(reply).size()));

    volatile int sink = 0;
    const double ours = bench::bestOf(30, [&] { sink = sink + parseOurs(reply); });
    const double md4c = bench::bestOf(30, [&] { parseMd4c(utf8); });
    std::printf("parse: ours %.3f ms, md4c %.3f ms\n", ours / 1e6, md4c / 1e6);
    bench::printRatio("markdown parse", ours / md4c);

    // Both sides start from the reply's text and end with its height at the message column's width.
    constexpr qreal width = 700;
    qreal oursHeight = 0;
    qreal plainHeight = 0;
    const double oursLayout = bench::bestOf(8, [&] {
        MarkdownLayout layout(reply);
        oursHeight = layout.heightForWidth(width);
    });
    const double plainLayout = bench::bestOf(8, [&] {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setPlainText(reply);
        document.setTextWidth(width);
        plainHeight = document.documentLayout()->documentSize().height();
    });
    std::printf("layout: ours %.3f ms (%.0f px), plain QTextDocument %.3f ms (%.0f px)\n", oursLayout / 1e6,
                oursHeight, plainLayout / 1e6, plainHeight);
    bench::printRatio("markdown layout", oursLayout / plainLayout);

    // Which link is under the pointer, asked at every point of a grid over a reply of about 20 KB:
    // ours against QTextDocument's own answer for the same markdown at the same width. Both look
    // for the block under the point first, which costs them differently more on a longer reply:
    // the ratios hold for this length.
    const auto hitTestRatio = [&](const char *name, const QString &text) {
        MarkdownLayout ours(text);
        const qreal oursHeight = ours.heightForWidth(width);
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setMarkdown(text);
        document.setTextWidth(width);
        const qreal documentHeight = document.documentLayout()->documentSize().height();
        const QList<QPointF> oursPoints = hitTestGrid(width, oursHeight);
        const QList<QPointF> documentPoints = hitTestGrid(width, documentHeight);
        int oursLinks = 0;
        int documentLinks = 0;
        // The two take turns, each keeping its best round: a burst of load from elsewhere falls
        // on both alike.
        const std::vector<double> times = bench::bestTimesInTurns(3, {
            [&] {
                oursLinks = 0;
                for (const QPointF &point : oursPoints)
                    oursLinks += ours.linkAt(point) ? 1 : 0;
            },
            [&] {
                documentLinks = 0;
                for (const QPointF &point : documentPoints)
                    documentLinks += document.documentLayout()->anchorAt(point).isEmpty() ? 0 : 1;
            },
        });
        const double oursEach = times[0] / double(oursPoints.size());
        const double documentEach = times[1] / double(documentPoints.size());
        std::printf("link hit test %s: ours %.2f us a point (%lld points, %d on links), QTextDocument %.2f us a point "
                    "(%lld points, %d on links)\n",
                    name, oursEach / 1e3, qlonglong(oursPoints.size()), oursLinks, documentEach / 1e3,
                    qlonglong(documentPoints.size()), documentLinks);
        return oursEach / documentEach;
    };
    bench::printRatio("markdown link hit test", hitTestRatio("plain", sampleReply(20 * 1024)));
    bench::printRatio("markdown link hit test mixed", hitTestRatio("mixed", mixedReply(20 * 1024)));

    // Shapes a reply or a document can take that a careless scanner or Qt's line breaking pays
    // for dearly, about 1 MB each, through the chat view and the document view: the parse against
    // md4c's parse of the same text, the layout (parse included) at a fixed width against a plain
    // QTextDocument laying out the same text at that width, wrapping anywhere.
    constexpr qsizetype hostileSize = 1024 * 1024;
    auto repeated = [](const QString &unit, qsizetype size) {
        QString out;
        out.reserve(size + unit.size());
        while (out.size() < size)
            out += unit;
        return out;
    };
    auto nested = [&](const QString &marker, int depth) {
        // Lines that go one level deeper each time, back to the top after `depth` levels.
        QString out;
        for (int line = 0; out.size() < hostileSize; ++line) {
            const int level = line % depth;
            const bool quote = marker == u"> ";
            out += QString(quote ? 0 : level * 2, u' ') + marker.repeated(quote ? level + 1 : 1)
                + QStringLiteral("item at level ") + QString::number(level) + u'\n';
        }
        return out;
    };
    struct Shape {
        const char *name;
        QString text;
    };
    const Shape shapes[] = {
        {"backtick run", repeated(QStringLiteral("`"), hostileSize)},
        {"code spans", repeated(QStringLiteral("`ab` "), hostileSize)},
        {"star run", repeated(QStringLiteral("*"), hostileSize)},
        {"underscore run", repeated(QStringLiteral("_"), hostileSize)},
        {"bold spans", repeated(QStringLiteral("**ab** "), hostileSize)},
        {"open brackets", repeated(QStringLiteral("["), hostileSize)},
        {"image openers", repeated(QStringLiteral("!["), hostileSize) + u']'},
        {"unclosed link targets", repeated(QStringLiteral("[a](b "), hostileSize)},
        {"one word", repeated(QStringLiteral("abcdefgh"), hostileSize)},
        {"100000 table columns", u'|' + repeated(QStringLiteral("a|"), 200000)},
        {"nested lists", nested(QStringLiteral("- "), 200)},
        {"nested quotes", nested(QStringLiteral("> "), 200)},
    };
    // Wrapping only at word boundaries, QTextDocument itself takes time that grows with the square
    // of an unbroken run (a 200 KB word: 2.3 s, 1 MB about a minute), which would make a
    // quadratic layout of ours look cheap. The reference wraps anywhere: the same text and width,
    // the same height here, at the least cost Qt lays such text out for.
    QTextOption anywhere;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);
    double worst = 0;
    const char *worstName = "";
    // The measures of a shape take turns round after round, each keeping its best round: a burst
    // of load from elsewhere on the machine then falls on ours and the reference alike, instead of
    // on whichever happened to run during it.
    constexpr int hostileRounds = 5;
    for (const Shape &shape : shapes) {
        const QByteArray bytes = shape.text.toUtf8();
        // The parses take turns among themselves, the layouts among themselves: a document view
        // of a megabyte gives its freed memory back to the system as it goes, and a parse that
        // ran right after it would count faulting those pages in again, which md4c, allocating
        // next to nothing, never does.
        const std::vector<double> parses = bench::bestTimesInTurns(hostileRounds, {
            [&] { parseMd4c(bytes); },
            [&] { sink = sink + parseOurs(shape.text); },
            [&] { sink = sink + parseDocumentText(shape.text); },
        });
        const std::vector<double> layouts = bench::bestTimesInTurns(hostileRounds, {
            [&] {
                QTextDocument document;
                document.setDocumentMargin(0);
                document.setDefaultTextOption(anywhere);
                document.setPlainText(shape.text);
                document.setTextWidth(width);
                sink = sink + int(document.documentLayout()->documentSize().height());
            },
            [&] {
                MarkdownLayout layout(shape.text);
                sink = sink + int(layout.heightForWidth(width));
            },
            [&] {
                EnhancedMarkdownText view(shape.text, std::nullopt, std::nullopt);
                sink = sink + view.heightForWidth(int(width));
            },
        });
        const double md4cShape = parses[0];
        const double chatParse = parses[1];
        const double documentParse = parses[2];
        const double plainShape = layouts[0];
        const double chatLayout = layouts[1];
        const double documentLayout = layouts[2];
        const double ratios[] = {chatParse / md4cShape, documentParse / md4cShape, chatLayout / plainShape,
                                 documentLayout / plainShape};
        std::printf("hostile %s (%lld bytes): md4c %.1f ms, parse chat %.1f ms (%.2f), document %.1f ms (%.2f); "
                    "plain layout %.1f ms, layout chat %.1f ms (%.2f), document %.1f ms (%.2f)\n",
                    shape.name, qlonglong(bytes.size()), md4cShape / 1e6, chatParse / 1e6, ratios[0],
                    documentParse / 1e6, ratios[1], plainShape / 1e6, chatLayout / 1e6, ratios[2],
                    documentLayout / 1e6, ratios[3]);
        for (const double ratio : ratios) {
            if (ratio > worst) {
                worst = ratio;
                worstName = shape.name;
            }
        }
    }
    std::printf("worst shape: %s\n", worstName);
    bench::printRatio("markdown worst", worst);
    return 0;
}
