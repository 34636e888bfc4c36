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
#include "BenchTiming.h"
#include "PreviewOpening.h"
#include "app/state/AppState.h"
#include "files/FilePreviewSource.h"
#include "files/UnifiedFilePreviewView.h"
#include "files/ZoomableImageView.h"
#include "model/Thread.h"
#include "platform/ui/PictureView.h"
#include "platform/ui/StyleSheet.h"
#include "rendering/AttachmentBubblePreview.h"
#include "service/FilesManager.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>

using namespace brevanto;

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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
    double work48 = 1e300;
    double work1 = 1e300;
    qint64 kept48 = 0;
    qint64 kept1 = 0;
    for (int turn = 0; turn < 7; ++turn) {
        work48 = std::min(work48, openBubble(photo48, &kept48));
        work1 = std::min(work1, openBubble(photo1, &kept1));
    }
    const double workRatio = work48 / work1;
    const double keptRatio = double(kept48) / double(std::max<qint64>(1, kept1));
    std::printf("message photo: 48 MP JPEG (%.1f MB) takes the main thread %.2f ms and keeps %.0f KB; 1 MP JPEG "
                "takes it %.2f ms and keeps %.0f KB (time %.2f, memory %.2f)\n",
                photo48.size() / 1e6, work48 / 1e6, kept48 / 1024.0, work1 / 1e6, kept1 / 1024.0, workRatio,
                keptRatio);
    std::printf("ratio message photo 48 MP/1 MP: %.2f\n", std::max(workRatio, keptRatio));
    std::fflush(stdout);
    return 0;
}
