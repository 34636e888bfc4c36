// What a big file costs the window while the file preview opens it: the longest time the window's
// event loop waits (a zero-timer that fires at every turn measures it), from the moment the preview
// is made until the whole file shows, for a big file against a small one of the same kind; best of
// three openings each, the two sizes taken in turn. Reading, parsing and rewriting a file happen away
// from the main thread, so the goal is at most 2 for each.
//
// Prints "ratio markdown preview main-thread block 100 MB/1 MB: X": a realistic markdown document
// (headings, paragraphs, lists, code) of 100 MB against one of 1 MB, until the document shows all of
// its blocks.
//
// Prints "ratio markdown preview memory kept after close/file size: M": the resident memory the
// window keeps once the 100 MB document's preview is closed (its blocks freed), against the file's
// size; at most 1.
//
// Prints "ratio markdown preview main-thread block one 10 MB line/1 MB: L": a markdown file that is
// one line of 10 MB of words with bold words and code spans in it (a dump written without line
// ends), against the realistic document of 1 MB, until the document shows its one paragraph whole.
// "--one-line" measures only this.
//
// Prints "ratio html preview main-thread block 20 MB/1 MB: Y": a web page of 20 MB (paragraphs with
// links, pictures and a style sheet at relative addresses) made by an agent in a workspace, against
// one of 1 MB, until the page, its addresses pointed at the workspace, is handed to the browser
// engine. The engine is started by a page opened first.
#include "BenchTiming.h"
#include "MarkdownDocuments.h"
#include "PreviewOpening.h"

#include "files/UnifiedFilePreviewView.h"
#include "platform/ui/StyleSheet.h"
#include "rendering/DocumentScrollView.h"
#include "rendering/EnhancedMarkdown.h"
#include "rendering/EnhancedMarkdownText.h"

#include <QApplication>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>

using namespace brevanto;

namespace {

// A web page of about `bytes` as a site's page is written, its pictures, style sheet and links at
// relative addresses (the pictures one file, which the engine asks for once).
QByteArray webPage(qsizetype bytes)
{
    QByteArray page = "<html><head><title>Operations handbook</title>"
                      "<link rel=\"stylesheet\" href=\"css/site.css?v=3\"></head><body>\n";
    page.reserve(bytes + 200);
    for (int section = 0; page.size() < bytes; ++section) {
        const QByteArray n = QByteArray::number(section);
        page += "<h2>Service " + n + "</h2>\n<p>The service <b>" + n + "</b> moved to the new cluster; see "
            + "<a href=\"runbook/" + n + ".html\">the runbook</a> and the <a href=\"https://example.com/status/" + n
            + "\">status page</a>.</p>\n<p><img src=\"../img/chart.png\" alt=\"latency of " + n + "\"></p>\n";
    }
    return page + "</body></html>\n";
}

// Whether the web page the preview shows is made ready and handed to the browser engine in a view
// of its own. (Then the engine loads it in processes of its own; a page of 20 MB takes it half a
// minute and more, with little of the window's time.)
bool pageHandedOver(UnifiedFilePreviewView &view)
{
    return view.viewer() && view.viewer()->findChild<QWebEngineView *>();
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreen();
    // The web viewer of the module built beside the application; its engine without a sandbox (as
    // root it refuses to start with one) and without a graphics card.
    if (qEnvironmentVariableIsEmpty("BREVANTO_VIEWERS_DIR"))
        qputenv("BREVANTO_VIEWERS_DIR", BREVANTO_APP_DIR);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    StyleSheet::install(app);
    QWidget window;
    window.resize(1200, 800);
    window.show();
    bench::settleWorkers();

    {
        std::printf("making a markdown file of one 10 MB line...\n");
        std::fflush(stdout);
        QString line;
        line.reserve(10 * 1000 * 1000 + 40);
        while (line.size() < 10 * 1000 * 1000)
            line += QStringLiteral("word and **bold** and `code` ");
        const QString smallText = bench::realisticDocument(1000 * 1000);
        const qsizetype smallBlocks = parseEnhancedMarkdown(smallText).size();
        bench::compareOpenings("markdown preview", "one 10 MB line/1 MB", line.toUtf8(), smallText.toUtf8(),
                               QStringLiteral("dump.md"), window, [&](UnifiedFilePreviewView &view, bool large) {
                    const auto *scroll = qobject_cast<DocumentScrollView *>(view.viewer());
                    if (!scroll)
                        return false;
                    // The start shows while the whole is read: the whole once the reading ended.
                    const int blocks = scroll->document()->blockCount();
                    return large ? blocks == 1 && !view.isReading() : blocks == smallBlocks;
                });
        if (app.arguments().contains(QStringLiteral("--one-line")))
            return 0;
    }

    {
        std::printf("making a 100 MB and a 1 MB markdown document...\n");
        std::fflush(stdout);
        const QString largeText = bench::realisticDocument(100 * 1000 * 1000);
        const QString smallText = bench::realisticDocument(1000 * 1000);
        const qsizetype largeBlocks = parseEnhancedMarkdown(largeText).size();
        const qsizetype smallBlocks = parseEnhancedMarkdown(smallText).size();
        const QByteArray largeBytes = largeText.toUtf8();
        // What the window keeps once the large preview is closed, measured first, while no
        // document was made in the window yet.
        const double before = bench::residentMb();
        double shownAfter = 0;
        bench::openingWait(largeBytes, QStringLiteral("handbook.md"), window, [&](UnifiedFilePreviewView &view) {
            const auto *scroll = qobject_cast<DocumentScrollView *>(view.viewer());
            return scroll && scroll->document()->blockCount() == largeBlocks;
        }, &shownAfter);
        bench::settleWorkers();
        const double kept = std::max(0.0, bench::residentMb() - before);
        std::printf("markdown preview memory kept after closing: %.0f MB for a file of %.0f MB\n", kept,
                    largeBytes.size() / 1e6);
        bench::printRatio("markdown preview memory kept after close/file size", kept / (largeBytes.size() / 1e6));
        bench::compareOpenings("markdown preview", "100 MB/1 MB", largeText.toUtf8(), smallText.toUtf8(),
                               QStringLiteral("handbook.md"), window, [&](UnifiedFilePreviewView &view, bool large) {
                    const auto *scroll = qobject_cast<DocumentScrollView *>(view.viewer());
                    return scroll && scroll->document()->blockCount() == (large ? largeBlocks : smallBlocks);
                });
    }
    {
        std::printf("making a 20 MB and a 1 MB web page...\n");
        std::fflush(stdout);
        const QByteArray large = webPage(20 * 1000 * 1000);
        const QByteArray small = webPage(1000 * 1000);
        // The engine starts with the first page.
        double started = 0;
        const QString environment = QStringLiteral("env-1");
        bench::openingWait(webPage(1000), QStringLiteral("start.html"), window,
                           [](UnifiedFilePreviewView &view) { return pageHandedOver(view); }, &started, environment);
        bench::compareOpenings("html preview", "20 MB/1 MB", large, small, QStringLiteral("index.html"), window,
                               [](UnifiedFilePreviewView &view, bool) { return pageHandedOver(view); }, environment);
    }
    return 0;
}
