// Prints "ratio pdf open: X" (the PDF viewer opening a 50-page document from bytes against
// QPdfDocument::load of the same bytes alone) and "ratio image open: Y" (the zoomable image
// view opening a 4000x3000 PNG from bytes and drawing it once, against QImage::loadFromData
// alone).
#include "files/PDFPreviewView.h"
#include "files/ZoomableImageView.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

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

    const double pdfReference = best(5, [&] {
        QBuffer buffer;
        buffer.setData(pdf);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        document.load(&buffer);
    });
    int pages = 0;
    const double pdfOurs = best(5, [&] {
        PDFPreviewView view(pdf);
        view.resize(900, 700);
        pages = view.document()->pageCount();
    });
    std::printf("pdf open: %d pages, %.1f ms (load alone %.1f ms)\n", pages, pdfOurs / 1e6, pdfReference / 1e6);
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
