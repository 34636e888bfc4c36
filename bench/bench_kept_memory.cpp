// What big content keeps in memory while it shows, against what it shows. Each case runs in a
// process of its own started afresh, set up as the application sets itself up (large buffers given
// back when freed, one heap), so that what one case leaves does not weigh on the next.
//
// Prints "ratio markdown preview memory while shown/file size: X": the markdown handbook of 100 MB
// (headings, paragraphs with spans, lists, code, rules: 1.5 million blocks) opened in the file
// preview with its bytes in hand (as they are once downloaded), shown whole, scrolled to its middle
// and its end and the window resized; the resident memory the process holds then above what it
// held before the preview was made, against the file's size. The goal is at most 2. Beside it, the
// most the process held while the preview read and showed the file (its peak), against the same.
//
// Prints "ratio created files memory kept/thumbnails' pixels: Y": the strip of a run's created
// files with sixty photos of 17 MB each, downloaded from a loopback peer on a thread of its own;
// once every card shows its thumbnail and the downloads are over, the resident memory the process
// holds above what it held before the strip was made, against the thumbnails' own pixels. The goal
// is at most 2.
#include "BenchTiming.h"
#include "MarkdownDocuments.h"
#include "PeerThread.h"

#include "app/state/AppState.h"
#include "files/FilePreviewSource.h"
#include "files/UnifiedFilePreviewView.h"
#include "platform/ApiKeyProvider.h"
#include "platform/Memory.h"
#include "platform/ui/StyleSheet.h"
#include "rendering/CreatedFilesPreview.h"
#include "rendering/DocumentScrollView.h"
#include "rendering/EnhancedMarkdownText.h"
#include "service/APIClient.h"
#include "service/FilesManager.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>

using namespace brevanto;

namespace {

// The process's own memory in memory (its heap and what it maps itself, not the libraries and
// fonts it maps from files), in bytes.
double anonymousBytes()
{
    return double(bench::statusKilobytes("RssAnon:")) * 1024;
}

// The high-water mark of the process's resident memory set back to what is resident now.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// ---- The 100 MB markdown handbook ----

// Prints "<held bytes> <peak bytes> <file bytes> <blocks>".
int measureMarkdown()
{
    QWidget window;
    window.resize(1200, 800);
    window.show();
    bench::settleWorkers();
    const QByteArray bytes = bench::realisticDocument(100 * 1000 * 1000).toUtf8();
    AppState appState;
    bench::settleWorkers();
    Memory::giveBackFreed();
    const double before = anonymousBytes();
    resetPeak();
    const double residentBefore = double(bench::statusKilobytes("VmRSS:")) * 1024;
    auto view = std::make_unique<UnifiedFilePreviewView>(
        FilePreviewSource::directData(QStringLiteral("handbook-100mb.md"), bytes, QStringLiteral("md")), appState,
        FilesManager::shared(), std::function<void()>{}, &window);
    view->setGeometry(0, 0, 1000, 800);
    view->show();
    view->setOnScreen(true);
    bench::turnUntil([&] { return view->viewer() && !view->isReading(); }, QEventLoop::AllEvents);
    auto *scroll = qobject_cast<DocumentScrollView *>(view->viewer());
    if (!scroll)
        return 1;
    // Read as a person reads a long file: its start, its middle, its end, the window resized.
    QScrollBar *bar = scroll->verticalScrollBar();
    for (const double share : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        bar->setValue(int(bar->maximum() * share));
        view->repaint();
        bench::settle();
    }
    view->setGeometry(0, 0, 700, 800);
    view->repaint();
    view->setGeometry(0, 0, 1000, 800);
    view->repaint();
    bench::settleWorkers();
    const double peak = double(bench::statusKilobytes("VmHWM:")) * 1024 - residentBefore;
    const double held = anonymousBytes() - before;
    std::printf("%.0f %.0f %lld %d\n", held, peak, qlonglong(bytes.size()), scroll->document()->blockCount());
    return 0;
}

// ---- Sixty photos among a run's created files ----

// A photo's bytes: a JPEG of `size` whose pixels vary as a camera's noise does, some megabytes.
QByteArray noisyPhoto(QSize size, int quality)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = QRandomGenerator::global()->generate() | 0xff000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// Prints "<kept bytes> <thumbnails' bytes> <photo bytes> <cards>".
int measureCreatedFiles()
{
    constexpr int photos = 60;
    const QByteArray photo = noisyPhoto(QSize(4000, 3000), 80);
    bench::PeerThread peer;
    QList<CreatedFile> files;
    peer.script([&](test::LoopbackServer &server) {
        for (int i = 0; i < photos; ++i) {
            const QString path = QStringLiteral("photos/IMG_%1.jpg").arg(1000 + i);
            server.always("GET", "/v1/environments/env-1/files/download/" + path.toUtf8(),
                          test::ScriptedAnswer::text(200, photo));
            files.append({QStringLiteral("f-%1").arg(i), QStringLiteral("/workspace/") + path,
                          QStringLiteral("created")});
        }
    });
    APIClient::shared().setEndpoint(peer.baseUrl());
    ApiKeyProvider::setSource([] { return std::optional<QString>(QStringLiteral("bench-key")); });
    QWidget window;
    window.resize(1200, 400);
    window.show();
    bench::settleWorkers();
    Memory::giveBackFreed();
    const double before = anonymousBytes();
    auto *strip = new CreatedFilesPreview(files, QStringLiteral("env-1"), &window);
    strip->setGeometry(0, 0, 1200, 200);
    strip->show();
    const QList<CreatedFileCard *> cards = strip->cards();
    const auto allShown = [&] {
        return std::all_of(cards.cbegin(), cards.cend(), [](const CreatedFileCard *card) {
            return card->showsThumbnail() || card->showsCannotShow();
        });
    };
    if (!bench::turnUntil(allShown, QEventLoop::AllEvents))
        return 1;
    bench::settleWorkers();
    qint64 thumbnails = 0;
    for (const CreatedFileCard *card : cards)
        thumbnails += card->thumbnail().sizeInBytes();
    const double kept = anonymousBytes() - before;
    std::printf("%.0f %lld %lld %lld\n", kept, qlonglong(thumbnails), qlonglong(photo.size()), qlonglong(cards.size()));
    return 0;
}

// Runs `caseName` in a fresh process and gives the numbers it printed.
QList<double> measuredApart(const QString &caseName)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {caseName});
    child.waitForFinished(-1);
    QList<double> numbers;
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return numbers;
    for (const QString &field : QString::fromLatin1(child.readAllStandardOutput()).simplified().split(u' '))
        numbers.append(field.toDouble());
    return numbers;
}

} // namespace

int main(int argc, char **argv)
{
    Memory::returnLargeBuffersWhenFreed();
    bench::useOffscreen();
    QApplication app(argc, argv);
    StyleSheet::install(app);
    const QStringList arguments = app.arguments();
    if (arguments.contains(QStringLiteral("--markdown-case")))
        return measureMarkdown();
    if (arguments.contains(QStringLiteral("--created-files-case")))
        return measureCreatedFiles();

    std::printf("opening a markdown handbook of 100 MB...\n");
    std::fflush(stdout);
    const QList<double> markdown = measuredApart(QStringLiteral("--markdown-case"));
    if (markdown.size() == 4) {
        const double size = markdown.at(2);
        std::printf("markdown preview of %.0f MB (%.0f blocks): %.0f MB held while it shows, %.0f MB at its peak "
                    "(peak/file size %.2f)\n",
                    size / 1e6, markdown.at(3), markdown.at(0) / 1e6, markdown.at(1) / 1e6, markdown.at(1) / size);
        bench::printRatio("markdown preview memory while shown/file size", markdown.at(0) / size);
    } else {
        std::printf("markdown preview: no measure (the case ended abnormally)\n");
        bench::printRatio("markdown preview memory while shown/file size", 1e9);
    }

    std::printf("showing sixty photos among a run's created files...\n");
    std::fflush(stdout);
    const QList<double> created = measuredApart(QStringLiteral("--created-files-case"));
    if (created.size() == 4) {
        std::printf("created files: %.0f cards of photos of %.1f MB keep %.1f MB, their thumbnails %.1f MB\n",
                    created.at(3), created.at(2) / 1e6, created.at(0) / 1e6, created.at(1) / 1e6);
        bench::printRatio("created files memory kept/thumbnails' pixels", created.at(0) / std::max(1.0, created.at(1)));
    } else {
        std::printf("created files: no measure (the case ended abnormally)\n");
        bench::printRatio("created files memory kept/thumbnails' pixels", 1e9);
    }
    return 0;
}
