// Pictures cost the window what shows, not what the file holds.
//
// Prints "ratio picture main-thread block 100 MP PNG/1 MP PNG: X": the longest time the window's
// event loop waits (a zero-timer that fires at every turn measures it, from the moment the preview
// is made until its picture is on screen) while the file preview opens a PNG of 100 megapixels,
// against the same for a PNG of 1 megapixel; best of 3 turns each, taken in turn.
//
// Prints "ratio message photo 48 MP/1 MP: Y": a message's photo bubble holding a phone's 48 MP
// JPEG against one holding a 1 MP JPEG, the larger of two ratios: the time the main thread works
// (its own processor time, so that a busy machine's other work does not count) from the bubble's
// making until its thumbnail is painted (best of 7 turns each), and the memory the bubble keeps
// for its picture.
//
// Prints "ratio picture peak memory/allowance worst: Z": the most memory a picture's reading takes
// (the process's peak over its resident size before), against what the reading may take (the
// thumbnails' allowance, or the full-window preview's), over pictures whose decoders take more
// than their bytes a pixel: grey, palette, one-bit and interlaced PNGs, a BMP compressed by runs
// and progressive JPEGs, each of 121 megapixels, as a message's or a card's thumbnail, at the
// preview's size and whole for its zoom; progressive JPEGs just within and just past the
// thumbnails' allowance; and three cards reading one such JPEG at once, which share it. Then files
// that say more than they hold: PNGs whose text chunk (tEXt, zTXt, iTXt) says 2 GB in a file of
// fifty bytes, and an SVGZ of 1 MB whose text inflates to 1000 MB, each as a thumbnail, in the
// preview and three at once. A picture refused as too large or damaged takes next to nothing. Each case runs in a process of its own started
// afresh, which reads the picture as the application does (on the pool, its large buffers given
// back when freed); the goal is at most 1. "--memory" runs only these cases.
#include "BenchTiming.h"
#include "PreviewOpening.h"
#include "app/state/AppState.h"
#include "files/FilePreviewSource.h"
#include "files/UnifiedFilePreviewView.h"
#include "files/ZoomableImageView.h"
#include "model/Thread.h"
#include "platform/Memory.h"
#include "platform/ui/PictureReader.h"
#include "platform/ui/PictureView.h"
#include "platform/ui/StyleSheet.h"
#include "rendering/AttachmentBubblePreview.h"
#include "service/FilesManager.h"

#include "HostilePictures.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <functional>

using namespace brevanto;
using namespace brevanto::standin;

namespace {

// A picture with some detail (a photo is not one colour), as the bytes of a file in `format`.
QByteArray pictureBytes(QSize size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(30, 90, 160));
    gradient.setColorAt(1, QColor(220, 170, 60));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, std::max(1, size.width() / 400)));
    for (int i = 0; i < 40; ++i)
        painter.drawEllipse(QPoint(size.width() * (i % 8) / 8, size.height() * (i / 8) / 5), size.width() / 20,
                            size.height() / 20);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

qint64 threadTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The processor time, in nanoseconds, the main thread takes while `start` runs and then until
// `done` holds; the loop sleeps while it has nothing to do.
double mainThreadWork(const std::function<void()> &start, const std::function<bool()> &done)
{
    QTimer wake;
    wake.start(100);
    const qint64 from = threadTime();
    start();
    if (!bench::turnUntil(done, QEventLoop::WaitForMoreEvents))
        return -1;
    return double(threadTime() - from);
}

// ---- What reading a picture takes ----

// How a case reads its picture: as a thumbnail (a card's 160-point picture), at the size of the
// preview's screen, or whole for the preview's zoom.
enum class Reading { thumbnail, preview, zoomed };

struct MemoryCase {
    const char *name;
    const char *file;
    Reading reading;
    // Reads of the picture at once (cards of one file).
    int atOnce = 1;
};

PictureReader::Allowance allowanceOf(Reading reading)
{
    return reading == Reading::thumbnail ? PictureReader::Allowance::standard
                                         : PictureReader::Allowance::largestPicture;
}

// In a process of its own: reads the picture in `path` as `reading` says, `atOnce` times at once,
// and prints "<peak kilobytes over the resident size before> <outcome> <width> <height>".
int measureReading(const QString &path, Reading reading, int atOnce)
{
    Memory::returnLargeBuffersWhenFreed();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    const QSize box = reading == Reading::thumbnail ? PictureReader::deviceBox(QSize(160, 160), 2)
        : reading == Reading::preview             ? QSize(2560, 1600)
                                                  : QSize();
    const PictureReader::Fit fit = reading == Reading::thumbnail ? PictureReader::Fit::covering
        : reading == Reading::preview                           ? PictureReader::Fit::within
                                                                : PictureReader::Fit::whole;
    // The pool's threads made first, with their stacks and heaps.
    {
        QList<QFuture<ReadPicture>> warm;
        const QByteArray tiny = hostilePictures::plainPng(QSize(8, 8), Qt::gray, hostilePictures::PngPixels::colour);
        for (int i = 0; i < atOnce; ++i)
            warm.append(PictureReader::readInBackground(tiny, box, fit, allowanceOf(reading)));
        for (QFuture<ReadPicture> &future : warm)
            future.waitForFinished();
    }
    // The peak from here on: the high-water mark set back to what is resident now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long long before = bench::statusKilobytes("VmRSS:");
    QList<QFuture<ReadPicture>> reads;
    for (int i = 0; i < atOnce; ++i)
        reads.append(PictureReader::readInBackground(bytes, box, fit, allowanceOf(reading)));
    for (QFuture<ReadPicture> &future : reads)
        future.waitForFinished();
    const long long peak = bench::statusKilobytes("VmHWM:");
    const ReadPicture first = reads.first().result();
    std::printf("%lld %d %d %d\n", std::max(0LL, peak - before), int(first.outcome), first.image.width(),
                first.image.height());
    return 0;
}

// Makes the pictures in `folder`, runs each case in a fresh process and prints its peak against
// its allowance, then the worst ratio.
void compareWithAllowances(const QString &program)
{
    QTemporaryDir folder;
    std::printf("making pictures of 121 megapixels...\n");
    std::fflush(stdout);
    using namespace hostilePictures;
    const QSize large(11000, 11000);
    const QColor colour(0x40, 0x70, 0xa0);
    const QColor seeThrough(0x40, 0x70, 0xa0, 0x80);
    const QList<std::pair<const char *, std::function<QByteArray()>>> files{
        {"grey.png", [&] { return plainPng(large, colour, PngPixels::grey); }},
        {"palette.png", [&] { return plainPng(large, seeThrough, PngPixels::palette); }},
        {"one-bit.png", [&] { return plainPng(large, Qt::white, PngPixels::blackOrWhite); }},
        {"interlaced.png", [&] { return plainPng(large, seeThrough, PngPixels::colourAndAlpha, true); }},
        {"runs.bmp", [&] { return runLengthBmp(large, colour); }},
        {"progressive.jpg", [&] { return progressiveJpeg(large, false); }},
        // Six bytes a pixel of blocks: 20 megapixels are just within the thumbnails' 128 MB, 23
        // just past it.
        {"progressive-20mp.jpg", [] { return progressiveJpeg(QSize(5000, 4000), false); }},
        {"progressive-23mp.jpg", [] { return progressiveJpeg(QSize(5000, 4600), false); }},
        {"progressive-80mp-subsampled.jpg", [] { return progressiveJpeg(QSize(10000, 8000), true); }},
        // Files that say more than they hold: a text chunk that says 2 GB in a file of fifty
        // bytes, and a drawing of a megabyte whose text inflates to a gigabyte.
        {"text-chunk.png", [] { return pngWithLongChunk("tEXt"); }},
        {"compressed-text-chunk.png", [] { return pngWithLongChunk("zTXt"); }},
        {"international-text-chunk.png", [] { return pngWithLongChunk("iTXt"); }},
        {"inflating-1000mb.svgz", [] { return inflatingDrawing(1000ll * 1000 * 1000); }},
    };
    for (const auto &[name, make] : files) {
        QFile out(folder.filePath(QString::fromLatin1(name)));
        if (!out.open(QIODevice::WriteOnly) || out.write(make()) < 0) {
            std::printf("could not write %s\n", name);
            return;
        }
    }
    const MemoryCase cases[] = {
        {"grey PNG 121 MP as a thumbnail", "grey.png", Reading::thumbnail},
        {"grey PNG 121 MP in the preview", "grey.png", Reading::preview},
        {"grey PNG 121 MP zoomed", "grey.png", Reading::zoomed},
        {"palette PNG 121 MP as a thumbnail", "palette.png", Reading::thumbnail},
        {"palette PNG 121 MP in the preview", "palette.png", Reading::preview},
        {"one-bit PNG 121 MP as a thumbnail", "one-bit.png", Reading::thumbnail},
        {"one-bit PNG 121 MP in the preview", "one-bit.png", Reading::preview},
        {"interlaced PNG 121 MP as a thumbnail", "interlaced.png", Reading::thumbnail},
        {"interlaced PNG 121 MP in the preview", "interlaced.png", Reading::preview},
        {"interlaced PNG 121 MP zoomed", "interlaced.png", Reading::zoomed},
        {"RLE BMP 121 MP as a thumbnail", "runs.bmp", Reading::thumbnail},
        {"RLE BMP 121 MP in the preview", "runs.bmp", Reading::preview},
        {"RLE BMP 121 MP zoomed", "runs.bmp", Reading::zoomed},
        {"progressive JPEG 121 MP as a thumbnail", "progressive.jpg", Reading::thumbnail},
        {"progressive JPEG 121 MP in the preview", "progressive.jpg", Reading::preview},
        {"progressive JPEG 20 MP as a thumbnail", "progressive-20mp.jpg", Reading::thumbnail},
        {"progressive JPEG 23 MP as a thumbnail", "progressive-23mp.jpg", Reading::thumbnail},
        {"progressive JPEG 80 MP (colours subsampled) in the preview", "progressive-80mp-subsampled.jpg",
         Reading::preview},
        {"three cards of a progressive JPEG 20 MP at once", "progressive-20mp.jpg", Reading::thumbnail, 3},
        {"PNG whose tEXt chunk says 2 GB as a thumbnail", "text-chunk.png", Reading::thumbnail},
        {"PNG whose zTXt chunk says 2 GB in the preview", "compressed-text-chunk.png", Reading::preview},
        {"three cards of a PNG whose iTXt chunk says 2 GB at once", "international-text-chunk.png",
         Reading::thumbnail, 3},
        {"SVGZ of 1 MB inflating to 1000 MB as a thumbnail", "inflating-1000mb.svgz", Reading::thumbnail},
        {"SVGZ of 1 MB inflating to 1000 MB in the preview", "inflating-1000mb.svgz", Reading::preview},
        {"three cards of an SVGZ inflating to 1000 MB at once", "inflating-1000mb.svgz", Reading::thumbnail, 3},
    };
    double worst = 0;
    for (const MemoryCase &memoryCase : cases) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(program, {QStringLiteral("--memory-case"), folder.filePath(QString::fromLatin1(memoryCase.file)),
                              QString::number(int(memoryCase.reading)), QString::number(memoryCase.atOnce)});
        child.waitForFinished(600000);
        const QStringList fields = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(u' ');
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || fields.size() != 4) {
            std::printf("%s: no measure (the reading ended abnormally)\n", memoryCase.name);
            worst = std::max(worst, 1e9);
            continue;
        }
        const double peak = fields.at(0).toDouble() * 1024;
        const auto outcome = ReadPicture::Outcome(fields.at(1).toInt());
        const double allowance = double(PictureReader::allowanceBytes(allowanceOf(memoryCase.reading)));
        const QString shown = outcome == ReadPicture::Outcome::shown
            ? QStringLiteral("shown at %1x%2").arg(fields.at(2), fields.at(3))
            : outcome == ReadPicture::Outcome::tooLarge   ? QStringLiteral("refused as too large")
            : outcome == ReadPicture::Outcome::cannotShow ? QStringLiteral("refused as damaged")
                                                          : QStringLiteral("not shown");
        std::printf("picture memory, %s: %s, peak %.0f MB of an allowance of %.0f MB (%.2f)\n", memoryCase.name,
                    qPrintable(shown), peak / 1048576, allowance / 1048576, peak / allowance);
        std::fflush(stdout);
        worst = std::max(worst, peak / allowance);
    }
    bench::printRatio("picture peak memory/allowance worst", worst);
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreen();
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 5 && arguments.at(1) == QLatin1String("--memory-case"))
        return measureReading(arguments.at(2), Reading(arguments.at(3).toInt()), arguments.at(4).toInt());
    compareWithAllowances(QCoreApplication::applicationFilePath());
    if (arguments.contains(QStringLiteral("--memory")))
        return 0;
    StyleSheet::install(app);
    QWidget window;
    window.resize(1200, 800);
    window.show();

    // ---- The file preview ----
    std::printf("making a 100 MP PNG and a 1 MP PNG...\n");
    std::fflush(stdout);
    const QByteArray large = pictureBytes(QSize(10000, 10000), "PNG");
    const QByteArray small = pictureBytes(QSize(1000, 1000), "PNG");
    bench::compareOpenings("picture", "100 MP PNG/1 MP PNG", large, small, QStringLiteral("scan.png"), window,
                           [](UnifiedFilePreviewView &view, bool) {
                               return qobject_cast<ZoomableImageView *>(view.viewer()) != nullptr;
                           });

    // ---- A photo in a message ----
    std::printf("making a 48 MP JPEG and a 1 MP JPEG...\n");
    std::fflush(stdout);
    const QByteArray photo48 = pictureBytes(QSize(8000, 6000), "JPEG");
    const QByteArray photo1 = pictureBytes(QSize(1155, 866), "JPEG");
    const auto openBubble = [&](const QByteArray &jpeg, qint64 *kept) {
        MessageAttachment attachment;
        attachment.id = QStringLiteral("a-1");
        attachment.name = QStringLiteral("IMG_0001.jpg");
        attachment.type = QStringLiteral("image");
        attachment.imageData = jpeg;
        std::unique_ptr<AttachmentBubblePreview> bubble;
        const double worked = mainThreadWork(
            [&] {
                bubble = std::make_unique<AttachmentBubblePreview>(attachment, QStringLiteral("env-1"), &window);
                bubble->move(20, 20);
                bubble->show();
            },
            [&] {
                if (!bubble->showsThumbnail())
                    return false;
                bubble->repaint();
                return true;
            });
        const auto *picture = bubble->findChild<PictureView *>();
        *kept = picture ? picture->image().sizeInBytes() : 0;
        bubble.reset();
        bench::settleWorkers();
        return worked;
    };
    qint64 kept48 = 0;
    qint64 kept1 = 0;
    const std::vector<double> work = bench::bestInTurns(
        7, {[&] { return openBubble(photo48, &kept48); }, [&] { return openBubble(photo1, &kept1); }});
    const double work48 = work[0];
    const double work1 = work[1];
    const double workRatio = work48 / work1;
    const double keptRatio = double(kept48) / double(std::max<qint64>(1, kept1));
    std::printf("message photo: 48 MP JPEG (%.1f MB) takes the main thread %.2f ms and keeps %.0f KB; 1 MP JPEG "
                "takes it %.2f ms and keeps %.0f KB (time %.2f, memory %.2f)\n",
                photo48.size() / 1e6, work48 / 1e6, kept48 / 1024.0, work1 / 1e6, kept1 / 1024.0, workRatio,
                keptRatio);
    bench::printRatio("message photo 48 MP/1 MP", std::max(workRatio, keptRatio));
    return 0;
}
