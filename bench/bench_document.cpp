// Cost of opening a 1 MB workspace markdown document (headings, lists, code, 200 image lines whose
// pictures a loopback peer serves):
//   document parse: our block parser with its inline spans, beside md4c's bare parse of the same
//     text (the goal is at most 3);
//   document open: our parse, layout and first painted frame, beside QTextDocument::setMarkdown,
//     its layout and the same frame painted (the goal is at most 1.5).
// Also checks that no picture was asked for before the first frame.
// Then the growth of the shapes that once cost more than their size: a line of image openers
// through the parser (10 MB against ten times 1 MB), one long word, a table row and a run of
// brackets, a line of digits, a line of dashes, trailing spaces, hidden blocks and a code block of
// one long line through the view (1 MB against ten times 100 KB).
// Prints "ratio document parse: X", "ratio document open: Y", "ratio document image openers
// growth: Z" and "ratio document layout growth: W".

#include "BenchTiming.h"
#include "DocumentParse.h"
#include "LoopbackServer.h"

#include "rendering/AttributedText.h"
#include "rendering/EnhancedMarkdown.h"
#include "rendering/EnhancedMarkdownText.h"
#include "rendering/MarkdownImageView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QTextDocument>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace brevanto;

namespace {

constexpr int width = 800;
constexpr int viewportHeight = 900;

QString sampleDocument(qsizetype targetBytes, const QString &imageBase)
{
    QString out;
    QTextStream stream(&out);
    stream << "# Quarterly engineering report\n\n";
    int images = 0;
    for (int section = 0; out.size() < targetBytes; ++section) {
        stream << "## Section " << section << "\n\n"
               << "The migration of **service " << section << "** finished after the `deploy` step; "
               << "see [the runbook](https://example.com/runbook/" << section << ") for details. "
               << "Every check passed, and the dashboards stayed green through the night.\n"
               << "A second line of the same paragraph keeps the prose going so that it wraps at the width "
               << "of the preview, as long documents do.\n\n"
               << "### Findings\n\n"
               << "- first point with `inline code`\n"
               << "- second point with **bold words** in it\n"
               << "1. numbered step one\n"
               << "2. numbered step two\n\n"
               << "```bash\n"
               << "kubectl rollout status deploy/service-" << section << "\n"
               << "```\n\n";
        if (images < 200 && section % 2 == 0) {
            stream << "![Chart " << images << "](" << imageBase << "/charts/" << images << ".png)\n\n";
            ++images;
        }
        stream << "---\n\n";
    }
    return out;
}

QByteArray pngBytes()
{
    QImage image(640, 360, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreen();
    QApplication app(argc, argv);

    test::LoopbackServer server;
    const QByteArray picture = pngBytes();
    int pictureRequests = 0;
    for (int i = 0; i < 200; ++i) {
        server.handle("GET", "/charts/" + QByteArray::number(i) + ".png", [&](const test::RecordedRequest &) {
            ++pictureRequests;
            return test::ScriptedAnswer::text(200, picture);
        });
    }
    const QString document = sampleDocument(1024 * 1024, server.baseUrl());
    const QByteArray utf8 = document.toUtf8();
    std::printf("document: %lld bytes, %lld blocks\n", qlonglong(utf8.size()),
                qlonglong(parseEnhancedMarkdown(document).size()));

    volatile int sink = 0;
    const double ours = bench::bestOf(10, [&] { sink = sink + parseDocumentText(document); });
    const double md4c = bench::bestOf(10, [&] { parseMd4c(utf8); });
    std::printf("parse: ours %.3f ms, md4c %.3f ms\n", ours / 1e6, md4c / 1e6);
    bench::printRatio("document parse", ours / md4c);

    // Open: from the text to the first frame of a preview window's viewport.
    QPixmap frame(width, viewportHeight);
    int requestsAtFirstFrame = -1;
    const double openOurs = bench::bestOf(3, [&] {
        auto *view = new EnhancedMarkdownText(document, std::nullopt, std::nullopt);
        view->resize(width, view->heightForWidth(width));
        frame.fill(Qt::black);
        view->render(&frame, QPoint(), QRegion(0, 0, width, viewportHeight));
        requestsAtFirstFrame = std::max(requestsAtFirstFrame, pictureRequests);
        delete view;
    });
    const double openQt = bench::bestOf(3, [&] {
        QTextDocument text;
        text.setMarkdown(document);
        text.setTextWidth(width);
        const qreal height = text.documentLayout()->documentSize().height();
        frame.fill(Qt::black);
        QPainter painter(&frame);
        text.drawContents(&painter, QRectF(0, 0, width, std::min<qreal>(height, viewportHeight)));
    });
    std::printf("open: ours %.3f ms, QTextDocument::setMarkdown %.3f ms\n", openOurs / 1e6, openQt / 1e6);
    bench::printRatio("document open", openOurs / openQt);
    std::printf("pictures asked for before the first frame: %d\n", requestsAtFirstFrame);

    // Shown in a scroll view, the pictures on screen load after the first frame.
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    auto *view = new EnhancedMarkdownText(document, std::nullopt, std::nullopt);
    scroll.setWidget(view);
    scroll.resize(width, viewportHeight);
    scroll.show();
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 3000) {
        app.processEvents(QEventLoop::AllEvents, 50);
        const auto images = view->imageViews();
        if (std::any_of(images.cbegin(), images.cend(), [](MarkdownImageView *image) { return image->showsImage(); }))
            break;
    }
    int loaded = 0;
    for (MarkdownImageView *image : view->imageViews())
        loaded += image->showsImage() ? 1 : 0;
    std::printf("after the first frame: %d pictures asked for, %d shown (of 200)\n", pictureRequests, loaded);

    // Shapes that once cost more than their size, against ten times a tenth of them (flat cost
    // gives 1). The parser on a line of image openers with one closer; the view laying out one
    // long word, a table row of many columns, a run of brackets, a line of digits or of dashes,
    // a line ending in spaces, a line of hidden blocks and a code block of one generated line.
    auto growth = [&](const QString &unit, const QString &tail, qsizetype small,
                      const std::function<void(const QString &)> &work) {
        auto timed = [&](qsizetype bytes) {
            const QString text = unit.repeated(bytes / unit.size()) + tail;
            return bench::bestOf(3, [&] { work(text); });
        };
        const double smallNanos = timed(small);
        const double largeNanos = timed(10 * small);
        return std::pair{double(largeNanos) / double(10 * smallNanos), largeNanos};
    };
    // The openers find no target before a real image at the line's end, so the line is one image
    // block and the time is the scan's. It takes well under a millisecond: 10 MB against ten
    // times 1 MB, so that neither fits the processor's cache and the ratio shows the scan.
    const auto openers = growth(QStringLiteral("!["), QStringLiteral("]![a](b.png)"), 1024 * 1024, [&](const QString &text) {
        sink = sink + parseEnhancedMarkdown(text).size();
    });
    std::printf("image openers: 10 MB parsed in %.3f ms\n", openers.second / 1e6);
    bench::printRatio("document image openers growth", openers.first);
    auto layOut = [&](const QString &text) {
        EnhancedMarkdownText shown(text, std::nullopt, std::nullopt);
        sink = sink + shown.heightForWidth(width);
    };
    struct LayoutShape {
        const char *name;
        QString head;
        QString unit;
    };
    const QString fence = QStringLiteral("```json\n");
    const LayoutShape layoutShapes[] = {
        {"one word", {}, QStringLiteral("abcdefgh")},
        {"table columns", {}, QStringLiteral("a|")},
        {"open brackets", {}, QStringLiteral("[")},
        {"one line of digits", {}, QStringLiteral("0123456789")},
        {"one line of dashes", {}, QStringLiteral("-")},
        {"trailing spaces", QStringLiteral("The table is ready."), QStringLiteral(" ")},
        {"closed <hidden> blocks", {}, QStringLiteral("Checked a table. <hidden>context for the agent</hidden> ")},
        {"one long code line", fence, QStringLiteral("{\"id\":1,\"name\":\"item\",\"tags\":[\"a\",\"b\"]},")},
    };
    double worstLayout = 0;
    for (const LayoutShape &layoutShape : layoutShapes) {
        const char *name = layoutShape.name;
        const QString &head = layoutShape.head;
        const auto shape = growth(layoutShape.unit, QString(), 100 * 1024,
                                  [&](const QString &text) { layOut(head + text); });
        std::printf("document view, %s: 1 MB laid out in %.3f ms (growth %.2f)\n", name, shape.second / 1e6,
                    shape.first);
        worstLayout = std::max(worstLayout, shape.first);
    }
    bench::printRatio("document layout growth", worstLayout);
    return requestsAtFirstFrame == 0 ? 0 : 1;
}
