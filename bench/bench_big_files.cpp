// What a big file costs the window while the file preview opens it: the longest time the window's
// event loop waits (a zero-timer that fires at every turn measures it), from the moment the preview
// is made until the whole file shows, for a big file against a small one of the same kind; best of
// three openings each, the two sizes taken in turn. Reading, parsing and rewriting a file happen away
// from the main thread, so the goal is at most 2 for each.
//
// Prints "ratio markdown preview main-thread block 100 MB/1 MB: X": a realistic markdown document
// (headings, paragraphs, lists, code) of 100 MB against one of 1 MB, until the document shows all of
// its blocks.
#include "BenchTiming.h"
#include "MarkdownDocuments.h"
#include "PreviewOpening.h"

#include "files/UnifiedFilePreviewView.h"
#include "platform/ui/StyleSheet.h"
#include "rendering/DocumentScrollView.h"
#include "rendering/EnhancedMarkdown.h"
#include "rendering/EnhancedMarkdownText.h"

#include <QApplication>

#include <cstdio>

using namespace brevanto;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StyleSheet::install(app);
    QWidget window;
    window.resize(1200, 800);
    window.show();
    bench::settleWorkers();

    {
        std::printf("making a 100 MB and a 1 MB markdown document...\n");
        std::fflush(stdout);
        const QString largeText = bench::realisticDocument(100 * 1000 * 1000);
        const QString smallText = bench::realisticDocument(1000 * 1000);
        const qsizetype largeBlocks = parseEnhancedMarkdown(largeText).size();
        const qsizetype smallBlocks = parseEnhancedMarkdown(smallText).size();
        bench::compareOpenings("markdown preview", "100 MB/1 MB", largeText.toUtf8(), smallText.toUtf8(),
                               QStringLiteral("handbook.md"), window, [&](UnifiedFilePreviewView &view, bool large) {
                    const auto *scroll = qobject_cast<DocumentScrollView *>(view.viewer());
                    return scroll && scroll->document()->blocks().size() == (large ? largeBlocks : smallBlocks);
                });
    }
    return 0;
}
