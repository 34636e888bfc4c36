// Prints "ratio text preview 100k lines: X" (the file preview opening a 100,000-line log from its
// bytes to the end of its first paint, over a bare QPlainTextEdit given the same text and painted
// once) and "ratio text preview resize: Y" (the open preview made wider and painted, over the bare
// view made as wide and painted). Best of five runs each; the two sides take turns.
// Then "ratio text preview one line/many lines: Z": a 5 MB file of one line (minified JSON)
// opened to its first paint and then made wider and narrower, over the same for a 5 MB file of
// 100,000 lines; the preview's cost follows what is on screen, not the length of a line.
// Then "ratio text preview 1M lines/100k lines: W": a file of 1,000,000 short lines (a CSV of a
// million rows) opened from its bytes to the end of its first paint, over one of 100,000 lines of
// the same kind; the preview reads the start of a big file at once and the rest on a worker
// thread, and lays out what shows, so the goal is at most 2. The times until each is read whole,
// to scroll it to its end (its scroll bar dragged there) and to resize it are printed beside.
// Last, "ratio text preview repaint row of flags/row of words: F": a file of one line of 10 KB of
// flags, open, painted again, over the same for a line of words (each colour flag's glyph is
// decoded from its picture whenever the row is shaped: a row keeps its glyphs); at most 2. The
// openings are printed beside (Qt shapes the row of flags once, a few hundred flags' pictures).
// With --flags-only it runs this alone.
#include "BenchTiming.h"
#include "PreviewOpening.h"
#include "files/FilePreviewSource.h"
#include "files/TextFileView.h"
#include "files/UnifiedFilePreviewView.h"

#include "app/state/AppState.h"
#include "platform/ui/StyleSheet.h"
#include "service/FilesManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>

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
    bench::printRatio("text preview 100k lines", open / bareOpen);
    bench::printRatio("text preview resize", resize / bareResize);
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
    bench::printRatio("text preview one line/many lines", (lineOpen + lineResize) / (linesOpen + linesResize));
}

// A CSV of `rows` short rows.
QByteArray csvRows(int rows)
{
    QByteArray out;
    out.reserve(qsizetype(rows) * 16);
    for (int row = 0; row < rows; ++row) {
        out += QByteArray::number(row);
        out += ",2026-01-0";
        out += char('1' + row % 9);
        out += ',';
        out += QByteArray::number(row % 97);
        out += '\n';
    }
    return out;
}

struct Costs {
    double open = 1e300;
    // From the start of the opening until the whole file is read and shows.
    double whole = 1e300;
    double toEnd = 1e300;
    double resize = 1e300;
};

// The preview of `bytes` opened in `window` to the end of its first paint, then its scroll bar
// dragged to the end and painted, then the window made narrower and painted; best of `runs`.
Costs openScrollAndResize(const QByteArray &bytes, QWidget &window, int runs)
{
    AppState appState;
    const QRect wide(0, 0, 1200, 800);
    const QRect narrow(0, 0, 700, 800);
    Costs costs;
    for (int run = 0; run < runs; ++run) {
        settle();
        std::unique_ptr<UnifiedFilePreviewView> view;
        QElapsedTimer sinceOpening;
        sinceOpening.start();
        costs.open = std::min(costs.open, timed([&] {
            view = std::make_unique<UnifiedFilePreviewView>(
                FilePreviewSource::directData(QStringLiteral("rows.csv"), bytes, QStringLiteral("csv")), appState,
                FilesManager::shared(), std::function<void()>{}, &window);
            view->setGeometry(wide);
            view->show();
            view->setOnScreen(true);
            view->repaint();
        }));
        // The rest of a big file is read on a worker thread.
        const TextFileView *text = view->findChild<TextFileView *>();
        while (text && !text->isComplete())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        costs.whole = std::min(costs.whole, double(sinceOpening.nsecsElapsed()));
        settle();
        QScrollBar *bar = nullptr;
        for (QScrollBar *each : view->findChildren<QScrollBar *>()) {
            if (each->orientation() == Qt::Vertical && each->isVisible())
                bar = each;
        }
        if (!bar) {
            std::printf("the text preview shows no scroll bar\n");
            continue;
        }
        costs.toEnd = std::min(costs.toEnd, timed([&] {
            bar->setValue(bar->maximum());
            view->repaint();
        }));
        settle();
        costs.resize = std::min(costs.resize, timed([&] {
            view->setGeometry(narrow);
            view->repaint();
        }));
    }
    return costs;
}

void manyLinesRatio()
{
    QWidget window;
    window.resize(1200, 800);
    window.show();
    settle();
    const QByteArray small = csvRows(100000);
    const QByteArray large = csvRows(1000000);
    const Costs few = openScrollAndResize(small, window, 5);
    const Costs many = openScrollAndResize(large, window, 5);
    std::printf("text preview: 100,000 lines (%.1f MB) opened in %.1f ms (all of it read in %.1f ms), scrolled to the "
                "end in %.1f ms, resized in %.1f ms; 1,000,000 lines (%.1f MB) opened in %.1f ms (all of it read in "
                "%.1f ms), scrolled to the end in %.1f ms, resized in %.1f ms\n",
                small.size() / 1e6, few.open / 1e6, few.whole / 1e6, few.toEnd / 1e6, few.resize / 1e6,
                large.size() / 1e6, many.open / 1e6, many.whole / 1e6, many.toEnd / 1e6, many.resize / 1e6);
    bench::printRatio("text preview 1M lines/100k lines", many.open / few.open);
}

} // namespace

// A line of 10 KB of flags against one of words, each alone in a text file: the opening to the
// first paint, and then the view painted again (as when a selection or the caret changes).
void flagsRowRatio()
{
    QByteArray flags;
    const char *const countries[] = {"DE", "FR", "JP", "BR", "CA", "IN", "NG", "SE"};
    for (int flag = 0; flags.size() < 10 * 1000; ++flag) {
        for (const char letter : QByteArrayView(countries[flag % 8])) {
            const char32_t indicator = U'\U0001F1E6' + char32_t(letter - 'A');
            flags += QString::fromUcs4(&indicator, 1).toUtf8();
        }
    }
    QByteArray words;
    for (int word = 0; words.size() < 10 * 1000; ++word)
        words += "word" + QByteArray::number(word % 97) + ' ';
    QWidget window;
    window.resize(1200, 800);
    window.show();
    settle();
    static AppState appState;
    // The best opening and the best repaint of the open preview, of three.
    const auto measure = [&](const QByteArray &bytes) {
        double open = 1e300;
        double repaint = 1e300;
        for (int run = 0; run < 3; ++run) {
            settle();
            std::unique_ptr<UnifiedFilePreviewView> view;
            open = std::min(open, timed([&] {
                view = std::make_unique<UnifiedFilePreviewView>(
                    FilePreviewSource::directData(QStringLiteral("line.txt"), bytes, QStringLiteral("txt")), appState,
                    FilesManager::shared(), std::function<void()>{}, &window);
                view->setGeometry(0, 0, 1200, 800);
                view->show();
                view->setOnScreen(true);
                view->repaint();
            }));
            settle();
            for (int again = 0; again < 3; ++again)
                repaint = std::min(repaint, timed([&] { view->repaint(); }));
        }
        return std::pair{open, repaint};
    };
    const auto [flagsOpen, flagsRepaint] = measure(flags);
    const auto [wordsOpen, wordsRepaint] = measure(words);
    std::printf("text preview, a 10 KB line: of flags opened in %.1f ms and painted again in %.2f ms; of words opened "
                "in %.1f ms and painted again in %.2f ms\n",
                flagsOpen / 1e6, flagsRepaint / 1e6, wordsOpen / 1e6, wordsRepaint / 1e6);
    bench::printRatio("text preview repaint row of flags/row of words", flagsRepaint / wordsRepaint);
}

int main(int argc, char **argv)
{
    bench::useOffscreen();
    QApplication app(argc, argv);
    StyleSheet::install(app);
    if (app.arguments().contains(QStringLiteral("--many-lines-only"))) {
        manyLinesRatio();
        return 0;
    }
    if (app.arguments().contains(QStringLiteral("--flags-only"))) {
        flagsRowRatio();
        return 0;
    }
    textPreviewRatios();
    oneLongLineRatio();
    manyLinesRatio();
    flagsRowRatio();
    return 0;
}
