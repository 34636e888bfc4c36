// Prints "ratio text preview 100k lines: X" (the file preview opening a 100,000-line log from its
// bytes to the end of its first paint, over a bare QPlainTextEdit given the same text and painted
// once) and "ratio text preview resize: Y" (the open preview made wider and painted, over the bare
// view made as wide and painted). Best of five runs each; the two sides take turns.
// Then "ratio text preview one line/many lines: Z": a 5 MB file of one line (minified JSON)
// opened to its first paint and then made wider and narrower, over the same for a 5 MB file of
// 100,000 lines; the preview's cost follows what is on screen, not the length of a line.
#include "BenchTiming.h"
#include "PreviewOpening.h"
#include "files/FilePreviewSource.h"
#include "files/UnifiedFilePreviewView.h"

#include "app/state/AppState.h"
#include "platform/ui/StyleSheet.h"
#include "service/FilesManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

using namespace brevanto;

namespace {

using bench::settle;
using bench::timed;

void textPreviewRatios()
{
    QString text;
    for (int line = 0; line < 100000; ++line)
        text += QStringLiteral("2026-01-01 10:%1 INFO request %2 served in %3 ms by worker %4\n")
                    .arg(line % 60, 2, 10, QLatin1Char('0'))
                    .arg(line)
                    .arg(line % 97)
                    .arg(line % 8);
    const QByteArray bytes = text.toUtf8();
    AppState appState;
    QWidget window;
    window.resize(1200, 800);
    window.show();
    settle();
    const QRect narrow(0, 0, 900, 800);
    const QRect wide(0, 0, 1200, 800);

    double open = 1e300;
    double bareOpen = 1e300;
    double resize = 1e300;
    double bareResize = 1e300;
    for (int run = 0; run < 5; ++run) {
        settle();
        {
            std::unique_ptr<UnifiedFilePreviewView> view;
            open = std::min(open, timed([&] {
                view = std::make_unique<UnifiedFilePreviewView>(
                    FilePreviewSource::directData(QStringLiteral("server.log"), bytes, QStringLiteral("log")),
                    appState, FilesManager::shared(), std::function<void()>{}, &window);
                view->setGeometry(narrow);
                view->show();
                view->setOnScreen(true);
                view->repaint();
            }));
            settle();
            resize = std::min(resize, timed([&] {
                view->setGeometry(wide);
                view->repaint();
            }));
            view->setGeometry(narrow);
            settle();
            resize = std::min(resize, timed([&] {
                view->setGeometry(wide);
                view->repaint();
            }));
        }
        settle();
        {
            std::unique_ptr<QPlainTextEdit> bare;
            bareOpen = std::min(bareOpen, timed([&] {
                bare = std::make_unique<QPlainTextEdit>(&window);
                bare->setPlainText(text);
                bare->setGeometry(narrow);
                bare->show();
                bare->repaint();
            }));
            settle();
            bareResize = std::min(bareResize, timed([&] {
                bare->setGeometry(wide);
                bare->repaint();
            }));
            bare->setGeometry(narrow);
            settle();
            bareResize = std::min(bareResize, timed([&] {
                bare->setGeometry(wide);
                bare->repaint();
            }));
        }
    }
    std::printf("text preview: opened in %.1f ms (bare view %.1f ms), resized in %.2f ms (bare view %.2f ms)\n",
                open / 1e6, bareOpen / 1e6, resize / 1e6, bareResize / 1e6);
    std::printf("ratio text preview 100k lines: %.2f\n", open / bareOpen);
    std::printf("ratio text preview resize: %.2f\n", resize / bareResize);
}

void oneLongLineRatio()
{
    constexpr qsizetype size = 5 * 1000 * 1000;
    // Minified JSON: one line, spaces only inside its strings.
    QByteArray oneLine;
    oneLine.reserve(size + 200);
    oneLine += '[';
    for (int item = 0; oneLine.size() < size; ++item)
        oneLine += QStringLiteral(R"({"id":%1,"name":"item %1","tags":["a","b"],"price":%2.5},)")
                       .arg(item)
                       .arg(item % 997)
                       .toUtf8();
    oneLine.chop(1);
    oneLine += ']';
    // The same size in 100,000 lines of 50 characters.
    QByteArray manyLines;
    manyLines.reserve(size + 100);
    for (int line = 0; line < 100000; ++line) {
        QByteArray text = QStringLiteral("line %1 of the log: request served").arg(line, 6).toUtf8();
        text = text.leftJustified(49, '.');
        manyLines += text + '\n';
    }
    QWidget window;
    window.resize(1200, 800);
    window.show();
    settle();
    const auto [lineOpen, lineResize] = bench::openAndResize(oneLine, QStringLiteral("data.json"), window);
    const auto [linesOpen, linesResize] = bench::openAndResize(manyLines, QStringLiteral("server.log"), window);
    std::printf("text preview, 5 MB: one line opened in %.1f ms and resized in %.2f ms; 100,000 lines opened in "
                "%.1f ms and resized in %.2f ms\n",
                lineOpen / 1e6, lineResize / 1e6, linesOpen / 1e6, linesResize / 1e6);
    std::printf("ratio text preview one line/many lines: %.2f\n",
                (lineOpen + lineResize) / (linesOpen + linesResize));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StyleSheet::install(app);
    textPreviewRatios();
    oneLongLineRatio();
    return 0;
}
