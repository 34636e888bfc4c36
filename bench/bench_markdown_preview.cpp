// What a person waits for when a markdown file opens in the file preview, against a plain Qt text
// view given the same bytes as text (a read-only QPlainTextEdit holding the whole text, wrapped
// at its width, as a text file is commonly shown): from the bytes to the end of the first paint,
// then the window made wider and narrower again, each painted. Best of five runs each (of two for
// files that take over a second); the two sides take turns. The reference is Qt's own view, not
// the project's text preview, so that it stays the same measure whatever that preview becomes.
// Prints "ratio markdown preview 1 MB/text preview: X" for a realistic 1 MB document (headings,
// short paragraphs, lists, code, a rule now and then; the goal is at most 2), then the same for
// the shapes a large file takes: 4 MB of it, 100,000 short lines (a list), a code block of
// 100,000 lines and one paragraph of 1 MB.
// Then "ratio markdown paragraph end 100k lines/10k lines": the open preview of a document that is
// one paragraph of 100,000 table rows (the lines of a paragraph read as one text) sent to its end
// (its scroll bar set to the end and painted), over the same for one of 10,000 rows; the end of a
// long paragraph is laid out without the lines above it, so the goal is at most 2.
// Then "ratio markdown code block end 100k lines/10k lines": the same for a document that is one
// code block of 100,000 lines, over one of 10,000 lines; the goal is at most 2 as well.
#include "BenchTiming.h"
#include "MarkdownDocuments.h"
#include "PreviewOpening.h"
#include "files/FilePreviewSource.h"
#include "files/UnifiedFilePreviewView.h"

#include "app/state/AppState.h"
#include "platform/ui/StyleSheet.h"
#include "service/FilesManager.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

using namespace brevanto;

namespace {

using bench::realisticDocument;
using bench::settle;
using bench::timed;

QString listLines(int lines)
{
    QString out;
    QTextStream stream(&out);
    for (int line = 0; line < lines; ++line)
        stream << "- entry " << line << ": checked `config/" << line % 97 << ".yaml`, all fields valid\n";
    return out;
}

QString codeBlockLines(int lines)
{
    QString out;
    QTextStream stream(&out);
    stream << "Build log:\n\n```text\n";
    for (int line = 0; line < lines; ++line)
        stream << "[" << line << "] compiling src/module_" << line % 311 << ".cpp (" << line % 97 << " ms)\n";
    stream << "```\n";
    return out;
}

QString oneParagraph(qsizetype bytes)
{
    QString out;
    const QString sentence = QStringLiteral("The agent read the **settings** file, compared it with `defaults.yaml` and wrote "
                                            "the differences to [the report](https://example.com/report). ");
    while (out.size() < bytes)
        out += sentence;
    return out;
}

// The reference: a read-only QPlainTextEdit given the text of `bytes` whole, opened and resized as
// openAndResize does the preview; nanoseconds for the opening and for the two resizes together.
std::pair<double, double> plainViewOpenAndResize(const QByteArray &bytes, QWidget &window)
{
    const QRect narrow(0, 0, 900, 800);
    const QRect wide(0, 0, 1200, 800);
    settle();
    std::unique_ptr<QPlainTextEdit> view;
    const double open = timed([&] {
        view = std::make_unique<QPlainTextEdit>(&window);
        view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        view->setUndoRedoEnabled(false);
        view->setReadOnly(true);
        view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        view->setPlainText(QString::fromUtf8(bytes));
        view->setGeometry(narrow);
        view->show();
        view->repaint();
    });
    settle();
    const double resize = timed([&] {
        view->setGeometry(wide);
        view->repaint();
        view->setGeometry(narrow);
        view->repaint();
    });
    return {open, resize};
}

void compare(const char *what, const QString &text, QWidget &window)
{
    const QByteArray bytes = text.toUtf8();
    // A side that takes seconds is measured twice: its best is as good a measure then.
    int runs = 5;
    double markdownOpen = 1e300;
    double markdownResize = 1e300;
    double textOpen = 1e300;
    double textResize = 1e300;
    for (int turn = 0; turn < runs; ++turn) {
        const auto [open, resize] = bench::openAndResize(bytes, QStringLiteral("notes.md"), window, 1);
        const auto [plainOpen, plainResize] = plainViewOpenAndResize(bytes, window);
        markdownOpen = std::min(markdownOpen, open);
        markdownResize = std::min(markdownResize, resize);
        textOpen = std::min(textOpen, plainOpen);
        textResize = std::min(textResize, plainResize);
        if (open + resize > 1e9)
            runs = 2;
    }
    std::printf("markdown preview, %s (%lld bytes): opened in %.1f ms and resized in %.1f ms; a plain text view "
                "%.1f ms and %.1f ms\n",
                what, qlonglong(bytes.size()), markdownOpen / 1e6, markdownResize / 1e6, textOpen / 1e6,
                textResize / 1e6);
    bench::printRatio(QByteArray("markdown preview ").append(what).append("/text preview").constData(),
                      (markdownOpen + markdownResize) / (textOpen + textResize));
}

QString tableRows(int rows)
{
    QString out;
    QTextStream stream(&out);
    stream << "Results:\n\n| run | service | state | time |\n";
    for (int row = 0; row < rows; ++row)
        stream << "| " << row << " | service-" << row % 311 << " | ok | " << row % 97 << " ms |\n";
    return out;
}

// Nanoseconds from the bar set to its end to the end painted, best of `runs` openings.
double toTheEnd(const QString &text, QWidget &window, int runs)
{
    AppState appState;
    const QByteArray bytes = text.toUtf8();
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        settle();
        UnifiedFilePreviewView view(FilePreviewSource::directData(QStringLiteral("notes.md"), bytes, QStringLiteral("md")),
                                    appState, FilesManager::shared(), std::function<void()>{}, &window);
        view.setGeometry(0, 0, 900, 800);
        view.show();
        view.setOnScreen(true);
        bench::turnUntil([&] { return view.viewer() && !view.isReading(); }, QEventLoop::AllEvents);
        view.repaint();
        settle();
        auto *scroll = qobject_cast<QAbstractScrollArea *>(view.viewer());
        if (!scroll) {
            std::printf("the markdown preview shows no scroll view\n");
            return 0;
        }
        QScrollBar *bar = scroll->verticalScrollBar();
        best = std::min(best, timed([&] {
            bar->setValue(bar->maximum());
            view.repaint();
        }));
        if (bar->value() != bar->maximum())
            std::printf("the preview did not stay at its end\n");
    }
    return best;
}

void paragraphEnd(QWidget &window)
{
    const double large = toTheEnd(tableRows(100000), window, 3);
    const double small = toTheEnd(tableRows(10000), window, 3);
    std::printf("markdown preview, the end of a paragraph of 100,000 lines: %.1f ms; of 10,000 lines: %.1f ms\n",
                large / 1e6, small / 1e6);
    bench::printRatio("markdown paragraph end 100k lines/10k lines", large / small);
}

void codeBlockEnd(QWidget &window)
{
    const double large = toTheEnd(codeBlockLines(100000), window, 3);
    const double small = toTheEnd(codeBlockLines(10000), window, 3);
    std::printf("markdown preview, the end of a code block of 100,000 lines: %.1f ms; of 10,000 lines: %.1f ms\n",
                large / 1e6, small / 1e6);
    bench::printRatio("markdown code block end 100k lines/10k lines", large / small);
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreen();
    QApplication app(argc, argv);
    StyleSheet::install(app);
    QWidget window;
    window.resize(1200, 800);
    window.show();
    settle();
    // "--ends" measures only the ends of a long paragraph and of a long code block.
    if (argc > 1 && qstrcmp(argv[1], "--ends") == 0) {
        paragraphEnd(window);
        codeBlockEnd(window);
        return 0;
    }
    compare("1 MB", realisticDocument(1000 * 1000), window);
    compare("4 MB", realisticDocument(4 * 1000 * 1000), window);
    compare("100k lines", listLines(100000), window);
    compare("100k-line code block", codeBlockLines(100000), window);
    compare("1 MB paragraph", oneParagraph(1000 * 1000), window);
    paragraphEnd(window);
    codeBlockEnd(window);
    return 0;
}
