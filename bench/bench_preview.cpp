// Prints "ratio pdf open: X" (what a person waits for: from the bytes of a 50-page document to
// its first page painted in the PDF viewer at 900x700, against loading the same bytes with
// QPdfDocument and rendering the first page to a 900x700 image) and "ratio image open: Y" (the
// zoomable image view opening a 4000x3000 PNG from bytes and drawing it once, against
// QImage::loadFromData alone). The viewer module is loaded once before the runs are timed.
#include "files/PDFPreviewView.h"
#include "files/ZoomableImageView.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QPdfView>
#include <QPdfWriter>

#include <cstdio>

using namespace brevanto;

namespace {

template <class F>
double best(int runs, F &&work)
{
    double fastest = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        fastest = std::min(fastest, double(timer.nsecsElapsed()));
    }
    return fastest;
}

// Watches a PDF viewer's page area for the first paint after its first page came back rendered.
class FirstPagePainted : public QObject {
public:
    explicit FirstPagePainted(QWidget *pages)
    {
        auto *view = pages->findChild<QPdfView *>();
        view->viewport()->installEventFilter(this);
        auto *renderer = view->findChild<QPdfPageRenderer *>();
        connect(renderer, &QPdfPageRenderer::pageRendered, this, [this](int page) {
            if (page == 0)
                m_rendered = true;
        });
    }
    bool done() const { return m_done; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // This paint draws the rendered page; it has happened once the event loop comes back.
        if (event->type() == QEvent::Paint && m_rendered)
            m_done = true;
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_rendered = false;
    bool m_done = false;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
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
    const double pdfReference = best(7, [&] {
        QBuffer buffer;
        buffer.setData(pdf);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        document.load(&buffer);
        const QImage page = document.render(0, viewerSize);
        if (page.isNull())
            std::printf("the reference rendered nothing\n");
    });
    bool painted = true;
    // Timed from the bytes to the painted page; closing the viewer is not part of the wait.
    const auto openViewer = [&] {
        QElapsedTimer timer;
        timer.start();
        PDFPreviewView view(pdf);
        view.resize(viewerSize);
        if (!view.pageView()) {
            painted = false;
            return 0.0;
        }
        FirstPagePainted watch(view.pageView());
        view.show();
        while (!watch.done() && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        painted = painted && watch.done();
        return double(timer.nsecsElapsed());
    };
    // The module loads on the first viewer; a person pays that once, not at every document.
    openViewer();
    double pdfOurs = 1e300;
    for (int i = 0; i < 7; ++i)
        pdfOurs = std::min(pdfOurs, openViewer());
    if (!painted) {
        std::printf("pdf open: the viewer painted no page (is the viewer module built?)\n");
        return 1;
    }
    std::printf("pdf open: first page painted at 900x700 in %.1f ms (load and render page 1 alone %.1f ms)\n",
                pdfOurs / 1e6, pdfReference / 1e6);
    std::printf("ratio pdf open: %.2f\n", pdfOurs / pdfReference);

    const double imageReference = best(3, [&] {
        QImage image;
        image.loadFromData(png);
    });
    const double imageOurs = best(3, [&] {
        QImage image;
        image.loadFromData(png);
        ZoomableImageView view(std::move(image));
        view.resize(1200, 800);
        QImage target(1200, 800, QImage::Format_ARGB32_Premultiplied);
        view.render(&target);
    });
    std::printf("image open: %.1f ms (decode alone %.1f ms)\n", imageOurs / 1e6, imageReference / 1e6);
    std::printf("ratio image open: %.2f\n", imageOurs / imageReference);
    return 0;
}
