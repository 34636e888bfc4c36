// Prints "ratio pdf open: X" (what a person waits for: from the bytes of a 50-page document to
// the end of the first paint that shows its first page's text in the PDF viewer at 900x700,
// opened inside a window already on screen and drawn in the application's style, against loading
// the same bytes with QPdfDocument and rendering the first page to a 900x700 image; the two take
// turns, best of 15 each) and "ratio image open: Y" (the zoomable image view opening a 4000x3000
// PNG from bytes, its screen-sized copy read and drawn once, against QImage::loadFromData alone).
// The viewer module is loaded once before the runs are timed. Then "ratio pdf end 20000 pages": an
// open document of 20,000 pages, its bar set to its end right after the first paint (the sizes of
// the pages above not yet learned) and the view painted there, against the engine alone asking for
// the last page's size and rendering it (goal at most 2). Then the time the preview takes to
// open photos of 24, 48 and 100 megapixels, as JPEG and as PNG, from the bytes to the end of the
// first paint of the picture (read in the background meanwhile).
#include "BenchTiming.h"

#include "files/FilePreviewSource.h"
#include "files/PDFPreviewView.h"
#include "files/UnifiedFilePreviewView.h"
#include "files/ZoomableImageView.h"
#include "app/state/AppState.h"
#include "platform/ui/StyleSheet.h"
#include "service/FilesManager.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

using namespace brevanto;

namespace {

// Whether the window, as last painted, shows a page with its text: dark pixels inside the white
// of a page. A blank white page, painted while the page is still being rendered, is not it. The
// offscreen platform grabs what the window painted, without painting again.
bool showsPageText(QWidget *window)
{
    const QImage shot = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    QRect page;
    for (int y = 0; y < shot.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            if (qGray(row[x]) >= 250)
                page |= QRect(x, y, 1, 1);
        }
    }
    int text = 0;
    for (int y = page.top(); y <= page.bottom(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        for (int x = page.left(); x <= page.right(); ++x) {
            if (qGray(row[x]) < 160)
                ++text;
        }
    }
    return text > 500;
}

// Watches a PDF viewer's page area for the end of the first paint that shows the page's text.
// A paint has ended at the first event of any kind after it that is not itself a paint of the
// same frame, or when the event loop comes back, if that is sooner; what the application does
// next (whole pages in the background) is not part of the wait. Each paint is looked at as it
// ends, and the time spent looking is not counted.
class FirstTextPaint : public QObject {
public:
    FirstTextPaint(QWidget *pages, QWidget *window, const QElapsedTimer &clock)
        : m_pages(pages)
        , m_window(window)
        , m_clock(clock)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~FirstTextPaint() override { QCoreApplication::instance()->removeEventFilter(this); }
    // Nanoseconds of the clock, less the looking; 0 until such a paint ended.
    qint64 shownAt() const { return m_shownAt; }
    void loopCameBack()
    {
        if (std::exchange(m_painting, false))
            paintEnded();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            if (watched == m_pages)
                m_painting = true;
        } else if (std::exchange(m_painting, false)) {
            paintEnded();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void paintEnded()
    {
        if (m_shownAt)
            return;
        const qint64 end = m_clock.nsecsElapsed();
        if (showsPageText(m_window))
            m_shownAt = end - m_looking;
        else
            m_looking += m_clock.nsecsElapsed() - end;
    }

    QWidget *m_pages;
    QWidget *m_window;
    const QElapsedTimer &m_clock;
    bool m_painting = false;
    qint64 m_looking = 0;
    qint64 m_shownAt = 0;
};

// A photo-like picture: smooth light and colour with fine grain, which compresses as a photo does.
QByteArray photoBytes(const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    quint32 grain = 12345;
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            grain = grain * 1664525u + 1013904223u;
            const int noise = int(grain >> 28) - 8;
            row[x] = qRgb(std::clamp(x * 200 / size.width() + noise + 20, 0, 255),
                          std::clamp(y * 180 / size.height() + noise + 40, 0, 255),
                          std::clamp((x + y) * 120 / (size.width() + size.height()) + noise + 60, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, format == QByteArrayLiteral("JPEG") ? 90 : -1);
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreen();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The viewers are drawn in the application's look, scroll bars and all.
    StyleSheet::install(app);
    // The viewer module sits beside the application.
    if (qEnvironmentVariableIsEmpty("BREVANTO_VIEWERS_DIR"))
        qputenv("BREVANTO_VIEWERS_DIR", QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app"))
                                            .absolutePath()
                                            .toUtf8());

    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        for (int page = 0; page < 50; ++page) {
            if (page > 0)
                writer.newPage();
            for (int line = 0; line < 40; ++line)
                painter.drawText(200, 200 + line * 220, QStringLiteral("Page %1, line %2 of the report").arg(page + 1).arg(line));
        }
    }
    QByteArray png;
    {
        QImage image(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = qRgb(x * 255 / 4000, y * 255 / 3000, (x ^ y) & 0xff);
        }
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }

    const QSize viewerSize(900, 700);
    const auto loadAndRender = [&] {
        QElapsedTimer timer;
        timer.start();
        QBuffer buffer;
        buffer.setData(pdf);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        document.load(&buffer);
        const QImage page = document.render(0, viewerSize);
        if (page.isNull())
            std::printf("the reference rendered nothing\n");
        return double(timer.nsecsElapsed());
    };
    bool painted = true;
    // The preview opens inside the application's window, which is on screen already.
    QWidget window;
    window.resize(viewerSize);
    window.show();
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    // Timed from the bytes to the end of the first paint that shows the page's text; closing the
    // viewer is not part of the wait.
    const auto openViewer = [&] {
        // What the last viewer left to do (the window painting its ground again) is done first.
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        PDFPreviewView view(pdf, {}, &window);
        view.setGeometry(QRect(QPoint(), viewerSize));
        if (!view.pageView()) {
            painted = false;
            return 0.0;
        }
        FirstTextPaint watch(view.pageView(), &window, timer);
        view.show();
        while (timer.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            watch.loopCameBack();
            if (watch.shownAt())
                return double(watch.shownAt());
        }
        painted = false;
        return double(timer.nsecsElapsed());
    };
    // The module loads on the first viewer; a person pays that once, not at every document.
    openViewer();
    loadAndRender();
    // Turn about, so that both sides meet the same machine: a busy moment slows either.
    const std::vector<double> pdfOpen = bench::bestInTurns(15, {loadAndRender, openViewer});
    const double pdfReference = pdfOpen[0];
    const double pdfOurs = pdfOpen[1];
    if (!painted) {
        std::printf("pdf open: the viewer painted no page (is the viewer module built?)\n");
        return 1;
    }
    std::printf("pdf open: first page painted at 900x700 in %.1f ms (load and render page 1 alone %.1f ms)\n",
                pdfOurs / 1e6, pdfReference / 1e6);
    bench::printRatio("pdf open", pdfOurs / pdfReference);

    // The end of a long document: the pages' sizes are learned in idle turns after the first
    // paint; the bar sent to the end before then asks for the pages it shows.
    const auto pagesPdf = [](int pages) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.drawText(200, 200, QStringLiteral("Page %1").arg(page + 1));
        }
        painter.end();
        return bytes;
    };
    // Ours: the open view's bar set to the end, and the view painted there. The engine's floor:
    // the same bytes loaded in a QPdfDocument of their own (not timed), then the last page's size
    // asked and the page rendered at the view's size; the engine reads its list of pages up to a
    // page the first time it is asked for one, which on 20,000 pages is most of what either pays.
    const auto toTheEnd = [&](const QByteArray &bytes) {
        double ours = 1e300;
        double engine = 1e300;
        for (int run = 0; run < 3; ++run) {
            {
                QBuffer buffer;
                buffer.setData(bytes);
                buffer.open(QIODevice::ReadOnly);
                QPdfDocument document;
                document.load(&buffer);
                QElapsedTimer timer;
                timer.start();
                const QSizeF size = document.pagePointSize(document.pageCount() - 1);
                const QImage page = document.render(document.pageCount() - 1, viewerSize);
                engine = std::min(engine, double(timer.nsecsElapsed()));
                if (size.isEmpty() || page.isNull())
                    std::printf("pdf end: the engine rendered nothing\n");
            }
            PDFPreviewView view(bytes, {}, &window);
            view.setGeometry(QRect(QPoint(), viewerSize));
            view.show();
            QWidget *pages = view.pageView();
            pages->repaint();
            auto *bar = pages->findChild<QScrollBar *>();
            QElapsedTimer timer;
            timer.start();
            bar->setValue(bar->maximum());
            pages->repaint();
            ours = std::min(ours, double(timer.nsecsElapsed()));
            if (bar->value() != bar->maximum())
                std::printf("pdf end: the view did not stay at its end\n");
        }
        return std::pair{ours, engine};
    };
    const auto [manyPages, manyEngine] = toTheEnd(pagesPdf(20000));
    const auto [fewPages, fewEngine] = toTheEnd(pagesPdf(50));
    std::printf("pdf end: the bar to the end of 20,000 pages painted in %.1f ms (the engine alone %.1f ms), of 50 "
                "pages %.1f ms (%.1f ms)\n",
                manyPages / 1e6, manyEngine / 1e6, fewPages / 1e6, fewEngine / 1e6);
    bench::printRatio("pdf end 20000 pages", manyPages / manyEngine);

    const double imageReference = bench::bestOf(3, [&] {
        QImage image;
        image.loadFromData(png);
    });
    const double imageOurs = bench::bestOf(3, [&] {
        const ReadPicture read = ZoomableImageView::readScreenCopy(png, nullptr).result();
        std::unique_ptr<ZoomableImageView> view(new ZoomableImageView(png, read));
        view->resize(1200, 800);
        QImage target(1200, 800, QImage::Format_ARGB32_Premultiplied);
        view->render(&target);
    });
    std::printf("image open: %.1f ms (decode alone %.1f ms)\n", imageOurs / 1e6, imageReference / 1e6);
    bench::printRatio("image open", imageOurs / imageReference);

    // Photos of 24, 48 and 100 megapixels, as a camera writes them (JPEG) and as a PNG, opened in
    // the preview from their bytes to the end of the first paint. The goal for 24 megapixels is
    // half a second.
    AppState appState;
    window.resize(1200, 800);
    for (const QSize size : {QSize(6000, 4000), QSize(8000, 6000), QSize(10000, 10000)}) {
        for (const char *format : {"JPEG", "PNG"}) {
            const QByteArray photo = photoBytes(size, format);
            double opened = 1e300;
            bool shown = true;
            for (int run = 0; run < 3; ++run) {
                for (int turn = 0; turn < 10; ++turn)
                    QCoreApplication::processEvents();
                QElapsedTimer timer;
                timer.start();
                UnifiedFilePreviewView view(FilePreviewSource::directData(QStringLiteral("photo"), photo,
                                                                          QString::fromLatin1(format).toLower()),
                                            appState, FilesManager::shared(), {}, &window);
                view.setGeometry(QRect(QPoint(), window.size()));
                view.show();
                view.setOnScreen(true);
                // The picture is read in the background.
                QElapsedTimer guard;
                guard.start();
                while (!view.viewer() && guard.elapsed() < 120000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                view.repaint();
                opened = std::min(opened, double(timer.nsecsElapsed()));
                shown = shown && qobject_cast<ZoomableImageView *>(view.viewer());
            }
            std::printf("photo of %d megapixels, %s of %.1f MB: %s in %.1f ms\n",
                        int(qint64(size.width()) * size.height() / 1000000), format, photo.size() / 1e6,
                        shown ? "opened" : "NOT SHOWN", opened / 1e6);
            std::fflush(stdout);
        }
    }
    return 0;
}
