#include "Graphemes.h"
#include "Names.h"
#include "LongTexts.h"
#include "HostilePictures.h"
#include "Pictures.h"
#include "WebPages.h"
#include "../service/StoreFixture.h"

#include "files/BriefingViewerSheet.h"
#include "files/HTMLPreviewView.h"
#include "files/PDFPreviewView.h"
#include "files/QuickLookPreviewView.h"
#include "files/TextFileView.h"
#include "files/ViewerModule.h"
#include "files/ViewerModuleLoader.h"
#include "files/UnifiedFilePreviewView.h"
#include "files/ZoomableImageView.h"

#include "app/state/AppState.h"
#include "platform/AppPaths.h"
#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/OneLineLabel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Sheet.h"
#include "platform/ExternalBrowser.h"
#include "platform/Text.h"
#include "rendering/DocumentScrollView.h"
#include "rendering/EnhancedMarkdown.h"
#include "rendering/EnhancedMarkdownText.h"
#include "rendering/MarkdownImageView.h"
#include "service/FilesManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <algorithm>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>
#include <QPainter>
#include <QThreadPool>
#include <QTextDocument>
#include <QFontInfo>
#include <memory>
#include <tuple>
#include <QTextLayout>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWebEnginePage>
#include <QWebEngineView>
#include "CallbackScope.h"
#include "PatientWaits.h"
#include "ScrollBars.h"

using namespace brevanto;
using namespace brevanto::test;

namespace {

// A picture of one colour, in the format given ("PNG", "JPEG").
QByteArray flatPicture(const QSize &size, const QColor &color, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A web page of about `size` bytes: rows of pictures with relative addresses, each one to rewrite.
QByteArray imagesPage(qsizetype size)
{
    QByteArray page = "<html><head><title>Gallery</title></head><body>\n";
    page.reserve(size + 100);
    for (int row = 0; page.size() < size; ++row)
        page += "<p>Row " + QByteArray::number(row) + " <img src=\"img/pic.png\" alt=\"picture\"></p>\n";
    return page + "</body></html>\n";
}

// A markdown list of about `size` characters, one entry a line.
QString listDocument(qsizetype size)
{
    QString text;
    text.reserve(size + 100);
    for (int line = 0; text.size() < size; ++line)
        text += QStringLiteral("- entry %1: checked `config/%2.yaml`, all fields valid\n").arg(line).arg(line % 97);
    return text;
}

QByteArray pngBytes(int width, int height, QColor color = Qt::red)
{
    return flatPicture(QSize(width, height), color, "PNG");
}

QByteArray pdfBytes(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.drawText(100, 100, QStringLiteral("Page %1").arg(page + 1));
    }
    painter.end();
    return bytes;
}

// The module's web view inside a preview's view, once there is one (a page is made ready on a
// worker first).
QWebEngineView *web(QWidget *view)
{
    QWebEngineView *found = nullptr;
    return QTest::qWaitFor([&] { return (found = view->findChild<QWebEngineView *>()) != nullptr; }) ? found : nullptr;
}

// Pages covered from edge to edge with black stripes every 0.4 inch, so that any stretch of a
// page on screen shows ink: a part of a page left unrendered shows as a long run of white.
QByteArray stripedPdf(const QList<QPageLayout::Orientation> &pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageMargins(QMarginsF());
    writer.setPageOrientation(pages.first());
    QPainter painter(&writer);
    for (int page = 0; page < pages.size(); ++page) {
        if (page > 0) {
            writer.setPageOrientation(pages.at(page));
            writer.newPage();
        }
        const QRect area = writer.pageLayout().fullRectPixels(writer.resolution());
        const int inch = writer.resolution();
        for (int y = 0; y < area.height(); y += inch * 4 / 10)
            painter.fillRect(QRect(0, y, area.width(), inch / 10), Qt::black);
    }
    painter.end();
    return bytes;
}

// Blank pages with one black square, half an inch wide, in the middle of page `marked`.
QByteArray markedPdf(int pages, int marked)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        const QRect area = writer.pageLayout().fullRectPixels(writer.resolution());
        const int side = writer.resolution() / 2;
        if (page == marked)
            painter.fillRect(QRect(area.center() - QPoint(side / 2, side / 2), QSize(side, side)), Qt::black);
        else
            painter.fillRect(QRect(0, 0, 1, 1), Qt::white);
    }
    painter.end();
    return bytes;
}

// A picture of the page view without its scroll bar.
QImage pageArea(QWidget *pages)
{
    const auto *bar = pages->findChild<QScrollBar *>();
    const int width = pages->width() - (bar && bar->isVisible() ? bar->width() : 0);
    return pages->grab(QRect(0, 0, width, pages->height())).toImage();
}

// The longest run of white pixels down the middle of a picture of the page area, and how many
// pixels there are ink.
struct MiddleColumn {
    int longestWhite = 0;
    int ink = 0;
};

MiddleColumn middleColumn(const QImage &shot)
{
    MiddleColumn column;
    int run = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const int gray = qGray(shot.pixel(shot.width() / 2, y));
        run = gray >= 250 ? run + 1 : 0;
        column.longestWhite = std::max(column.longestWhite, run);
        if (gray < 100 && shot.pixel(shot.width() / 2, y) != AppTheme::background().rgb())
            ++column.ink;
    }
    return column;
}

} // namespace

class FilePreviewTest : public QObject {
    Q_OBJECT

    StoreFixture f;
    AppState appState;

    QStringList downloads() const
    {
        QStringList out;
        for (const RecordedRequest &request : f.server->requests())
            out.append(QString::fromUtf8(request.method + ' ' + request.target));
        return out;
    }

    static TextFileView *textViewOf(UnifiedFilePreviewView &view)
    {
        if (!view.viewer())
            return nullptr;
        if (auto *text = qobject_cast<TextFileView *>(view.viewer()))
            return text;
        return view.viewer()->findChild<TextFileView *>();
    }

private Q_SLOTS:
    void initTestCase() { StoreFixture::useTemporaryDataRoot(); }
    void init()
    {
        f.setUp();
        appState.setPendingAttachments({});
        appState.setShouldNavigateToNewTask(false);
    }
    void cleanup()
    {
        ExternalBrowser::setOpener({});
        f.tearDown();
    }

    void previewLoadsAndChoosesItsViewer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("viewer");
        QTest::newRow("markdown by absolute path") << "/workspace/docs/a.md" << QByteArray("# Title\n\nText") << "markdown";
        QTest::newRow("pdf in capitals") << "REPORT.PDF" << pdfBytes(2) << "pdf";
        QTest::newRow("image") << "pic.png" << pngBytes(8, 8) << "image";
        QTest::newRow("broken image") << "pic.png" << QByteArray("nope") << "message";
        QTest::newRow("text") << "main.py" << QByteArray("print(1)") << "text";
        QTest::newRow("office") << "sheet.xlsx" << QByteArray("PK") << "quicklook";
        QTest::newRow("unknown") << "data.bin" << QByteArray("x") << "unavailable";
    }
    void previewLoadsAndChoosesItsViewer()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, viewer);
        f.server->always("GET", "/v1/environments/E/files/download/" + QUrl::toPercentEncoding(path, "/"),
                         ScriptedAnswer::text(200, bytes));
        EnvironmentFile file;
        file.path = path;
        file.type = QStringLiteral("file");
        UnifiedFilePreviewView view(FilePreviewSource::environmentFile(file, QStringLiteral("E")), appState,
                                    FilesManager::shared(), {});
        view.resize(800, 600);
        view.setOnScreen(true);
        QCOMPARE(view.content(), UnifiedFilePreviewView::Content::loading);
        QTRY_VERIFY(view.content() != UnifiedFilePreviewView::Content::loading);
        // The path goes to the service as listed.
        QCOMPARE(downloads().first(), "GET /v1/environments/E/files/download/" + QUrl::toPercentEncoding(path, "/"));
        // A picture is read in the background, its preview says "Loading preview..." meanwhile.
        if (path.endsWith(QLatin1String(".png")))
            QTRY_VERIFY(view.viewer());
        QWidget *shown = view.viewer();
        if (viewer == QLatin1String("unavailable")) {
            QVERIFY(!shown);
            return;
        }
        QVERIFY(shown);
        if (viewer == QLatin1String("pdf"))
            QVERIFY(qobject_cast<PDFPreviewView *>(shown) && static_cast<PDFPreviewView *>(shown)->pageView()
                    && shown->findChild<QPdfDocument *>());
        else if (viewer == QLatin1String("image"))
            QVERIFY(qobject_cast<ZoomableImageView *>(shown));
        else if (viewer == QLatin1String("quicklook"))
            QVERIFY(qobject_cast<QuickLookPreviewView *>(shown));
        else
            QVERIFY(!qobject_cast<PDFPreviewView *>(shown) && !qobject_cast<ZoomableImageView *>(shown));
    }

    // A long file name written without spaces shows in the room there is, in the bar and in the
    // page of a file opened elsewhere: its start, "…" and its end (what the file is), cut between
    // characters, never past the window.
    void longFileNamesFitThePreview_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QString devanagari = test::nameIn(test::Script::devanagariWithEmoji, 120);
        devanagari.remove(QLatin1Char(' '));
        QTest::newRow("text, Chinese") << test::nameIn(test::Script::chinese, 120) + QStringLiteral(".txt") << "txt";
        QTest::newRow("office, Devanagari with emoji") << devanagari + QStringLiteral(".xlsx") << "xlsx";
    }
    void longFileNamesFitThePreview()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        UnifiedFilePreviewView view(FilePreviewSource::directData(name, QByteArray("PK"), extension), appState,
                                    FilesManager::shared(), {});
        view.resize(600, 500);
        view.show();
        view.setOnScreen(true);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.content() != UnifiedFilePreviewView::Content::loading);
        const auto naming = [&] {
            QList<QLabel *> out;
            for (QLabel *label : view.findChildren<QLabel *>()) {
                auto *fitted = qobject_cast<OneLineLabel *>(label);
                if (label->isVisible() && (fitted ? fitted->text() : label->text()) == name)
                    out.append(label);
            }
            return out;
        };
        const int expected = extension == QLatin1String("xlsx") ? 2 : 1;
        QTRY_COMPARE(naming().size(), expected);
        for (QLabel *label : naming()) {
            auto *fitted = qobject_cast<OneLineLabel *>(label);
            QVERIFY2(fitted, "the name is shown whole, whatever its length");
            const QString shown = fitted->shownText();
            QVERIFY2(shown != name, qPrintable(shown));
            QVERIFY2(shown.endsWith(QStringLiteral(".") + extension), qPrintable(shown));
            const QString problem = test::fitProblem(name, shown, true);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            const QRect box(label->mapTo(&view, QPoint(0, 0)), label->size());
            QVERIFY2(box.left() >= 0 && box.right() < view.width(), qPrintable(QStringLiteral("%1..%2").arg(box.left()).arg(box.right())));
        }
    }

    // A text file shows whole and as it is (never as markup), in the monospaced 14-point font,
    // selectable by mouse and keys, in a column at most 1000 wide standing in the middle of a wide
    // window. Only what shows is laid out, so a 100,000-line log opens and resizes at once.
    void textFilesShowInACentredColumn()
    {
        QString text;
        for (int line = 0; line < 100000; ++line)
            text += QStringLiteral("%1 <b>request</b> served in %2 ms\n").arg(line).arg(line % 97);
        UnifiedFilePreviewView view(FilePreviewSource::directData(QStringLiteral("server.log"), text.toUtf8(),
                                                                  QStringLiteral("log")),
                                    appState, FilesManager::shared(), {});
        view.resize(1400, 700);
        view.show();
        view.setOnScreen(true);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        TextFileView *shown = textViewOf(view);
        QVERIFY(shown);
        // The start of the file shows at once, read as the whole file is; the whole is read on a
        // worker thread.
        QVERIFY(text.startsWith(shown->text()));
        QVERIFY(shown->rowCount() > 100);
        QTRY_VERIFY(shown->isComplete());
        QCOMPARE(shown->text(), text);
        QCOMPARE(shown->font().pixelSize(), 14);
        QVERIFY(QFontInfo(shown->font()).fixedPitch());
        // The lines on screen are laid out, not the whole file.
        QTRY_VERIFY(shown->laidOutRowCount() > 0);
        QVERIFY2(shown->laidOutRowCount() < 200, qPrintable(QString::number(shown->laidOutRowCount())));

        const auto column = [&] {
            const QRect text = shown->textColumn();
            const auto *bar = shown->scrollBar();
            const int area = shown->width() - (bar->isVisible() ? bar->width() : 0);
            return std::tuple(text.width(), text.left(), area - text.right() - 1);
        };
        QTRY_VERIFY(shown->scrollBar()->isVisible());
        auto [width, left, right] = column();
        QCOMPARE(width, 1000 + 2 * 16);
        QVERIFY2(qAbs(left - right) <= 1, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
        view.resize(600, 700);
        std::tie(width, left, right) = column();
        QCOMPARE(left, 0);
        QCOMPARE(right, 0);
        QVERIFY(width < 1000);

        // A drag selects with the mouse, the keys go on from there, and Ctrl+A takes the whole
        // text, as the person would copy it.
        const QPoint from(shown->textColumn().left() + 16 + 2, 16 + shown->rowHeight() / 2);
        QTest::mousePress(shown, Qt::LeftButton, {}, from);
        QTest::mouseMove(shown, from + QPoint(0, shown->rowHeight()));
        QTest::mouseRelease(shown, Qt::LeftButton, {}, from + QPoint(0, shown->rowHeight()));
        QCOMPARE(shown->selectedText(), text.section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n'));
        QTest::keyClick(shown, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(shown->selectedText(), text.section(QLatin1Char('\n'), 0, 1) + QLatin1Char('\n'));
        QTest::keyClick(shown, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(shown->selectedText().size(), text.size());

        // Bytes that are not UTF-8 say so, in the same view.
        UnifiedFilePreviewView broken(FilePreviewSource::directData(QStringLiteral("bad.txt"), QByteArray("\xff\xfe\xfd"),
                                                                    QStringLiteral("txt")),
                                      appState, FilesManager::shared(), {});
        broken.setOnScreen(true);
        TextFileView *message = textViewOf(broken);
        QVERIFY(message);
        QCOMPARE(message->text(), QStringLiteral("Unable to decode text"));
    }

    // A big text file (a log of hundreds of thousands of lines, wrapped ones among them) opens
    // laying out what shows: the scroll bar counts rows, its end shows the file's last line, the
    // keys reach the end and back, and a resize keeps the row at the top.
    // Shift+End on a line that wraps selects to the end of the line as it shows: before the space
    // it wrapped at, or, where it wrapped without one (a row of emoji, Chinese), up to the next
    // line's first character. It always stopped one unit short of the wrap, which copied half of
    // an emoji and left out a Chinese line's last character.
    void shiftEndSelectsToTheEndOfAWrappedLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("words") << QStringLiteral("wrapped words ").repeated(60);
        QTest::newRow("emoji") << QStringLiteral("\U0001F600\U0001F680\u2705").repeated(80);
        QTest::newRow("chinese") << QStringLiteral("\u8fd9\u4e2a\u7248\u672c\u4fee\u590d\u4e86\u9884\u89c8").repeated(30);
        QTest::newRow("words after emoji") << QStringLiteral("\U0001F600 done, ").repeated(60);
    }
    void shiftEndSelectsToTheEndOfAWrappedLine()
    {
        QFETCH(QString, line);
        const QString text = line + QStringLiteral("\nnext line\n");
        TextFileView view(text.toUtf8());
        view.resize(500, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.isComplete());
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
        // Where the line's second line begins, as it shows.
        const QRect column = view.textColumn();
        const qsizetype second = view.positionAt(QPointF(column.left() + TextFileView::margin + 1,
                                                         column.top() + TextFileView::margin + 1.5 * view.rowHeight()));
        QVERIFY(second > 0 && second < line.size());
        const qsizetype end = text.at(second - 1).isSpace() ? second - 1 : second;
        QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(view.selectedText(), text.left(end));
        // End again stays at that end; Home goes back to the line's start.
        QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(view.selectedText(), text.left(end));
        QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier);
        QVERIFY(!view.hasSelectedText());
        QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
        // End on the next line goes on from there.
        QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
        QVERIFY(view.selectedText().size() > end);
        QVERIFY(!view.selectedText().back().isHighSurrogate());
    }

    // A text preview lays its rows out at its own width once it shows, not at the size a view has
    // before (a row of a thousand colour flags costs a tenth of a second at each width); shown,
    // hidden and shown again, it keeps its place and its bar.
    void textPreviewLaysOutWhenItShows()
    {
        QString text;
        for (int line = 0; line < 3000; ++line)
            text += QStringLiteral("line %1 of the report, with words enough to wrap at a narrow width\n").arg(line);
        UnifiedFilePreviewView view(FilePreviewSource::directData(QStringLiteral("report.txt"), text.toUtf8(),
                                                                  QStringLiteral("txt")),
                                    appState, FilesManager::shared(), {});
        view.resize(900, 600);
        view.setOnScreen(true);
        TextFileView *shown = textViewOf(view);
        QVERIFY(shown);
        QCOMPARE(shown->laidOutRowCount(), 0);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(shown->laidOutRowCount() > 0);
        QScrollBar *bar = shown->scrollBar();
        QTRY_VERIFY(bar->isVisible());
        // The file's start shows first; the bar reaches its end once the rest is read.
        QTRY_VERIFY2(bar->maximum() > 3000 - 100, qPrintable(QString::number(bar->maximum())));
        bar->setValue(1500);
        QCOMPARE(shown->firstRow(), 1500);
        const int maximum = bar->maximum();

        shown->hide();
        shown->show();
        QCOMPARE(shown->firstRow(), 1500);
        QCOMPARE(bar->maximum(), maximum);
        QCOMPARE(bar->value(), 1500);
        QVERIFY(bar->isVisible());
        // Its end is still there to reach.
        bar->setValue(bar->maximum());
        QVERIFY(shown->isAtEnd());
    }

    void bigTextFileShowsWhatIsOnScreen()
    {
        QString text;
        for (int line = 0; line < 400000; ++line) {
            text += QStringLiteral("%1,2026-01-01,request,%2\n").arg(line).arg(line % 97);
            if (line % 1000 == 0)
                text += QStringLiteral("a long line of words, ").repeated(30) + QLatin1Char('\n');
        }
        text += QStringLiteral("the very last line");
        UnifiedFilePreviewView view(FilePreviewSource::directData(QStringLiteral("rows.csv"), text.toUtf8(),
                                                                  QStringLiteral("csv")),
                                    appState, FilesManager::shared(), {});
        view.resize(900, 600);
        view.show();
        view.setOnScreen(true);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        TextFileView *shown = textViewOf(view);
        QVERIFY(shown);
        QTRY_VERIFY(shown->isComplete());
        QCOMPARE(shown->text(), text);
        QTRY_VERIFY(shown->laidOutRowCount() > 0);
        QVERIFY2(shown->laidOutRowCount() < 200, qPrintable(QString::number(shown->laidOutRowCount())));
        QScrollBar *bar = shown->scrollBar();
        QVERIFY(bar->isVisible());
        QVERIFY(bar->maximum() > 400000 - 100);

        const auto lastLineShows = [&] {
            const auto [first, last] = shown->shownRows();
            const QPoint foot(shown->textColumn().left() + 16 + 300, shown->height() - 16 - shown->rowHeight() / 2);
            return last == shown->rowCount() - 1 && shown->positionAt(foot) == text.size();
        };
        // Dragged to its end, the bar shows the end of the file at the view's foot.
        bar->setValue(bar->maximum());
        QVERIFY(shown->isAtEnd());
        shown->repaint();
        QVERIFY(lastLineShows());
        QVERIFY2(shown->laidOutRowCount() < 400, qPrintable(QString::number(shown->laidOutRowCount())));
        // A wheel past the end leaves it there; a turn back moves up.
        QTest::mouseMove(shown, QPoint(200, 200));
        QWheelEvent down(QPointF(200, 200), shown->mapToGlobal(QPointF(200, 200)), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(shown, &down);
        QVERIFY(shown->isAtEnd());
        QWheelEvent up(QPointF(200, 200), shown->mapToGlobal(QPointF(200, 200)), QPoint(), QPoint(0, 120),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(shown, &up);
        QVERIFY(!shown->isAtEnd());

        // The keys: Ctrl+Home goes to the start, Ctrl+Shift+End selects to the end and shows it.
        shown->setFocus();
        QTest::keyClick(shown, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(shown->firstRow(), 0);
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(shown, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shown->selectedText(), text);
        shown->repaint();
        QVERIFY(lastLineShows());

        // At the end, a resize keeps the end in view; elsewhere it keeps the row at the top, and
        // lays out what shows at the new width.
        view.resize(700, 450);
        shown->repaint();
        QVERIFY(shown->isAtEnd());
        QVERIFY(lastLineShows());
        view.resize(900, 600);
        bar->setValue(200000);
        const int top = shown->firstRow();
        QCOMPARE(top, 200000);
        view.resize(500, 600);
        shown->repaint();
        QCOMPARE(shown->firstRow(), top);
        QVERIFY2(shown->laidOutRowCount() < 400, qPrintable(QString::number(shown->laidOutRowCount())));
        bar->setValue(bar->maximum());
        shown->repaint();
        QVERIFY(lastLineShows());
    }

    // A file of one very long line (minified JSON) opens, and follows a resize, laying out what
    // shows rather than the whole line. The line shows in pieces: none splits a character as the
    // reader sees it (emoji sequences, flags) or a word of joined letters, each reads in its
    // line's direction (left to right for the JSON, right to left for the Hebrew line, whatever
    // the piece itself begins with), and a copy gives the file's text without the cuts.
    void oneLongLineLaysOutWhatShows()
    {
        const QString family = QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467");
        const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
        const QString arabic = QStringLiteral("\u0633\u0644\u0627\u0645\u0639\u0644\u064A\u0643\u0645");
        const QString wide = QStringLiteral("\u4E2D\u6587");
        QString json;
        for (int item = 0; json.size() < 1000000; ++item)
            json += QStringLiteral(R"({"id":%1,"note":"%2 %2","tag":"%3%4%3%5"},)")
                        .arg(item)
                        .arg(arabic, family, flag, wide);
        QString hebrew;
        for (int word = 0; hebrew.size() < 20000; ++word)
            hebrew += word % 7 == 3 ? QStringLiteral("English words here ") : QStringLiteral("\u05E9\u05DC\u05D5\u05DD ");
        const QString text = json + QLatin1Char('\n') + hebrew + QStringLiteral("\nlast line\n");
        UnifiedFilePreviewView view(FilePreviewSource::directData(QStringLiteral("data.json"), text.toUtf8(),
                                                                  QStringLiteral("json")),
                                    appState, FilesManager::shared(), {});
        view.resize(1100, 700);
        view.show();
        view.setOnScreen(true);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        TextFileView *shown = textViewOf(view);
        QVERIFY(shown);
        QTRY_VERIFY(shown->isComplete());
        QCOMPARE(shown->text(), text);

        // The pieces on screen and those at the end (which the scroll bar measures) are laid out.
        QTRY_VERIFY(shown->laidOutRowCount() > 0);
        QVERIFY2(shown->laidOutRowCount() < 12, qPrintable(QString::number(shown->laidOutRowCount())));
        view.resize(700, 700);
        shown->repaint();
        QVERIFY2(shown->laidOutRowCount() < 12, qPrintable(QString::number(shown->laidOutRowCount())));

        // Every piece is whole and reads as its line does.
        QStringList pieces;
        const int hebrewLine = int(text.left(text.indexOf(hebrew)).count(QLatin1Char('\n')));
        int line = 0;
        qsizetype at = 0;
        for (int row = 0; row < shown->rowCount(); ++row) {
            const auto [start, length] = shown->rowSpan(row);
            line += int(QStringView(text).sliced(at, start - at).count(QLatin1Char('\n')));
            at = start;
            QVERIFY(length <= TextFileView::longestPiece);
            const QString own = text.sliced(start, length);
            QCOMPARE(shown->rowReadsRightToLeft(row), line == hebrewLine);
            pieces.append(own);
        }
        QVERIFY(pieces.size() > 250);
        const auto occurrences = [](const QStringList &texts, const QString &what) {
            qsizetype count = 0;
            for (const QString &piece : texts)
                count += piece.count(what);
            return count;
        };
        for (const QString &whole : {family, flag, arabic, wide, QStringLiteral("English")}) {
            QVERIFY(occurrences({text}, whole) > 0);
            QCOMPARE(occurrences(pieces, whole), occurrences({text}, whole));
        }

        // Copying gives the file's text: all of it, or from the start across the first cut.
        shown->setFocus();
        QTest::keyClick(shown, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(shown, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QTest::keyClick(shown, Qt::Key_Home, Qt::ControlModifier);
        for (int row = 0; row < 80; ++row)
            QTest::keyClick(shown, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(shown, Qt::Key_C, Qt::ControlModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY2(copied.size() > TextFileView::longestPiece, qPrintable(QString::number(copied.size())));
        QVERIFY(text.startsWith(copied));
    }

    // A line with a row of flags where its pieces are cut, no space near: each flag stays whole
    // (its two letters pair from the row's first), at every place of the cut within a flag, also
    // where the row follows an emoji directly.
    void longLineOfFlagsIsCutBetweenFlags_data()
    {
        QTest::addColumn<qsizetype>("flagsFrom");
        QTest::addColumn<QString>("before");
        for (qsizetype at = 1990; at < 1998; ++at) {
            QTest::addRow("flags from %lld", qint64(at)) << at << QString();
            QTest::addRow("flags after an emoji from %lld", qint64(at)) << at << QStringLiteral("\U0001F600");
        }
    }
    void longLineOfFlagsIsCutBetweenFlags()
    {
        QFETCH(qsizetype, flagsFrom);
        QFETCH(QString, before);
        const QString line = test::flagsAfterWords(flagsFrom, 600, 9000, before);
        const QList<qsizetype> cuts = TextFileView::pieceCuts(line);
        QVERIFY(std::any_of(cuts.cbegin(), cuts.cend(), [&](qsizetype cut) { return cut > flagsFrom && cut < flagsFrom + 2400; }));
        const std::vector<bool> boundaries = test::characterBoundaries(line);
        for (const qsizetype cut : cuts)
            QVERIFY2(boundaries.at(size_t(cut)), qPrintable(QString::number(cut)));
    }

    // A long line without a space that begins with an Indic or Thai letter (after which Qt 6.4's
    // finder cuts between every two units): its pieces begin between characters as the Unicode
    // rules put them, never inside an emoji sequence or a syllable.
    void longLineInIndicOrThaiIsCutBetweenCharacters_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("each");
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        QTest::newRow("families after a Hindi letter") << QStringLiteral("\u0915") << family;
        QTest::newRow("thumbs with a tone after a Thai letter") << QStringLiteral("\u0E01") << QStringLiteral("\U0001F44D\U0001F3FD");
        QTest::newRow("Hindi conjuncts") << QString() << QStringLiteral("\u0915\u094D\u0937\u093F");
        QTest::newRow("Thai syllables and families") << QString() << QStringLiteral("\u0E01\u0E34\u0E48") + family;
    }
    void longLineInIndicOrThaiIsCutBetweenCharacters()
    {
        QFETCH(QString, first);
        QFETCH(QString, each);
        QString line = first;
        while (line.size() < 9000)
            line += each;
        const QList<qsizetype> cuts = TextFileView::pieceCuts(line);
        QVERIFY(!cuts.isEmpty());
        const std::vector<bool> boundaries = test::characterBoundaries(line);
        for (const qsizetype cut : cuts)
            QVERIFY2(boundaries.at(size_t(cut)), qPrintable(QString::number(cut)));
    }

    // A markdown file is drawn by the document view, which knows where the file lives: its
    // pictures load from beside it, also one folder up.
    void markdownShowsItsPictures()
    {
        f.server->always("GET", "/v1/environments/E/files/download/docs/guide/intro.md",
                         ScriptedAnswer::text(200, "# Intro\n\n![Here](shot.png)\n\n![Up](../logo.png)\n"));
        f.server->always("GET", "/v1/environments/E/files/download/docs/guide/shot.png",
                         ScriptedAnswer::text(200, pngBytes(30, 20, Qt::green)));
        f.server->always("GET", "/v1/environments/E/files/download/docs/logo.png",
                         ScriptedAnswer::text(200, pngBytes(20, 20, Qt::blue)));
        EnvironmentFile file;
        file.path = QStringLiteral("docs/guide/intro.md");
        file.type = QStringLiteral("file");
        UnifiedFilePreviewView view(FilePreviewSource::environmentFile(file, QStringLiteral("E")), appState,
                                    FilesManager::shared(), {});
        view.resize(800, 600);
        view.show();
        view.setOnScreen(true);
        QTRY_COMPARE(view.content(), UnifiedFilePreviewView::Content::viewer);
        auto *document = view.viewer()->findChild<EnhancedMarkdownText *>();
        QVERIFY(document);
        const QList<MarkdownImageView *> images = document->imageViews();
        QCOMPARE(images.size(), 2);
        for (MarkdownImageView *image : images)
            image->load();
        QTRY_VERIFY(!images.at(0)->isLoading() && !images.at(1)->isLoading());
        QVERIFY(images.at(0)->showsImage());
        QVERIFY(images.at(1)->showsImage());
    }

    // A markdown file of any size opens laying out what shows: the blocks off screen stand at
    // heights estimated from their text until they come into view, and a long paragraph or code
    // block is laid out only as far as it shows. What shows is drawn as the whole document draws
    // it, wherever the view scrolls to and down to the end; what the person reads stays where it
    // stands while the blocks above it are laid out; a resize keeps the block at the top.
    void largeMarkdownLaysOutWhatShows_data()
    {
        QTest::addColumn<QString>("text");
        QString sections;
        for (int section = 0; sections.size() < 300000; ++section)
            sections += QStringLiteral("## Service %1\n\nThe service **%1** moved to the new cluster; its owners checked "
                                       "the `deploy` job and [the runbook](https://example.com/%1) first, and the "
                                       "dashboards stayed green through the night.\n\n- drain the old nodes\n- watch "
                                       "the latency\n1. tag the release\n2. roll it out\n\n```bash\nkubectl rollout "
                                       "status deploy/service-%1\n```\n\n%2")
                            .arg(section)
                            .arg(section % 5 == 4 ? QStringLiteral("---\n\n") : QString());
        QTest::newRow("sections") << sections;
        QString paragraph;
        while (paragraph.size() < 200000)
            paragraph += QStringLiteral("The agent read the **settings** file and wrote the differences to `report.md`. ");
        QTest::newRow("one paragraph") << paragraph;
        QString code = QStringLiteral("Build log:\n\n```text\n");
        for (int line = 0; line < 20000; ++line)
            code += QStringLiteral("[%1] compiling src/module_%2.cpp\n").arg(line).arg(line % 311);
        QTest::newRow("one code block") << code + QStringLiteral("```\nDone.\n");
        QString list;
        for (int line = 0; line < 20000; ++line)
            list += QStringLiteral("- entry %1: checked `config/%2.yaml`\n").arg(line).arg(line % 97);
        QTest::newRow("many short lines") << list;
    }
    void largeMarkdownLaysOutWhatShows()
    {
        QFETCH(QString, text);
        UnifiedFilePreviewView view(FilePreviewSource::directData(QStringLiteral("notes.md"), text.toUtf8(),
                                                                  QStringLiteral("md")),
                                    appState, FilesManager::shared(), {});
        view.resize(900, 700);
        view.show();
        view.setOnScreen(true);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // A long file is read on a worker.
        QTRY_VERIFY(view.viewer() && !view.isReading());
        auto *scroll = qobject_cast<DocumentScrollView *>(view.viewer());
        QVERIFY(scroll);
        EnhancedMarkdownText *document = scroll->document();
        QScrollBar *bar = scroll->verticalScrollBar();
        const int viewHeight = scroll->viewport()->height();
        const qsizetype laidOutAtOpen = document->laidOutCharacters();
        QVERIFY(laidOutAtOpen > 0);
        QVERIFY2(laidOutAtOpen < 60000, qPrintable(QString::number(laidOutAtOpen)));

        // The whole document laid out at the same width, to hold what shows against.
        EnhancedMarkdownText whole(text, std::nullopt, std::nullopt);
        whole.setContentsMargins(document->contentsMargins());
        const auto drawsAsTheWhole = [&](const char *where) {
            const int width = document->width();
            whole.resize(width, whole.heightForWidth(width));
            // A block on screen, and where each view has it: the whole document is drawn from
            // where it has that block as far above as the view has it, to the fraction of a pixel.
            const int block = document->blockAt(bar->value() + viewHeight / 2);
            const qreal shownAt = document->blockTop(block) - bar->value();
            const qreal wholeTop = whole.blockRects().at(block).top() - shownAt;
            QImage shown(width, viewHeight, QImage::Format_ARGB32);
            shown.fill(Qt::black);
            document->render(&shown, QPoint(), QRegion(0, bar->value(), width, viewHeight), QWidget::DrawChildren);
            QImage expected(width, viewHeight, QImage::Format_ARGB32);
            expected.fill(Qt::black);
            {
                QPainter painter(&expected);
                painter.translate(0, std::floor(wholeTop) - wholeTop);
                whole.render(&painter, QPoint(), QRegion(0, int(std::floor(wholeTop)), width, viewHeight + 1),
                             QWidget::DrawChildren);
            }
            if (shown != expected) {
                shown.save(QDir::temp().filePath(QStringLiteral("shown.png")));
                expected.save(QDir::temp().filePath(QStringLiteral("expected.png")));
            }
            QVERIFY2(shown == expected, where);
        };
        drawsAsTheWhole("at the top");
        if (QTest::currentTestFailed())
            return;
        for (int page = 0; page < 3; ++page)
            QTest::keyClick(scroll, Qt::Key_PageDown);
        drawsAsTheWhole("three pages down");
        if (QTest::currentTestFailed())
            return;
        bar->setValue(bar->maximum() / 2);
        drawsAsTheWhole("in the middle");
        if (QTest::currentTestFailed())
            return;

        // The end is there to scroll to: the bar moved to its end once shows the last block.
        const int last = int(document->blockCount()) - 1;
        const auto showsTheEnd = [&] {
            bar->setValue(bar->maximum());
            QCOMPARE(bar->value(), bar->maximum());
            const qreal lastBottom = document->blockTop(last) + document->blockHeight(last);
            QVERIFY2(lastBottom <= bar->value() + viewHeight + 1 && lastBottom > bar->value() + viewHeight - 40,
                     qPrintable(QStringLiteral("%1 against %2").arg(lastBottom).arg(bar->value() + viewHeight)));
        };
        showsTheEnd();
        if (QTest::currentTestFailed())
            return;
        drawsAsTheWhole("at the end");
        if (QTest::currentTestFailed())
            return;

        // Going back up a notch of the wheel at a time moves what shows by as much, while the
        // blocks above it are laid out.
        for (int notch = 0; notch < 8; ++notch) {
            const int value = bar->value();
            const int block = document->blockAt(value + viewHeight / 2);
            const qreal before = document->blockTop(block) - value;
            QWheelEvent wheel(QPointF(100, 100), scroll->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(scroll->viewport(), &wheel);
            // (The view scrolls by whole pixels, blocks stand at fractions of one.)
            const qreal after = document->blockTop(block) - bar->value();
            const qreal step = QApplication::wheelScrollLines() * bar->singleStep();
            QVERIFY2(qAbs(after - before - step) < 1, qPrintable(QString::number(after - before)));
        }
        drawsAsTheWhole("scrolled back up");
        if (QTest::currentTestFailed())
            return;

        // A resize keeps the block at the top, and lays out what shows at the new width.
        const int atTop = document->blockAt(bar->value());
        view.resize(620, 700);
        QCOMPARE(document->blockAt(bar->value()), atTop);
        drawsAsTheWhole("after a resize");
        // (A long paragraph is laid out from its start down to what shows; code holds its lines at
        // any width.)
        if (document->blockCount() > 100)
            QVERIFY2(document->laidOutCharacters() < 60000, qPrintable(QString::number(document->laidOutCharacters())));
        // Narrower, the end is one move of the bar away as well.
        showsTheEnd();
    }

    // A long markdown file keeps what shows and lets go of what the person read before: going
    // through it to its end and back, its links open where they stand, read again from the file's
    // bytes, and what the document holds of its blocks stays that of a few screens.
    void longMarkdownKeepsWhatShowsWhereverItIsRead()
    {
        QByteArray bytes;
        for (int section = 0; bytes.size() < 3 * 1000 * 1000; ++section) {
            const QByteArray n = QByteArray::number(section);
            bytes += "## Service " + n + "\n\nThe service **" + n + "** moved; see [runbook " + n
                + "](https://example.com/runbook/" + n + ") before the switch.\n\n- drain the nodes\n"
                + "1. tag the release\n\n```bash\nkubectl rollout status deploy/service-" + n + "\n```\n\n";
        }
        QList<QUrl> opened;
        ExternalBrowser::setOpener([&](const QUrl &url) {
            opened.append(url);
            return true;
        });
        const auto restore = qScopeGuard([] { ExternalBrowser::setOpener({}); });
        UnifiedFilePreviewView view(FilePreviewSource::directData(QStringLiteral("ops.md"), bytes, QStringLiteral("md")),
                                    appState, FilesManager::shared(), {});
        view.resize(900, 700);
        view.show();
        view.setOnScreen(true);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY_WITH_TIMEOUT(view.viewer() && !view.isReading(), 60000);
        auto *scroll = qobject_cast<DocumentScrollView *>(view.viewer());
        QVERIFY(scroll);
        EnhancedMarkdownText *document = scroll->document();
        QScrollBar *bar = scroll->verticalScrollBar();
        const int viewHeight = scroll->viewport()->height();
        // Clicks the first link on screen and says which section's runbook it opened.
        const auto clickALink = [&]() -> QString {
            for (int y = 10; y < viewHeight; y += 4) {
                for (int x = 20; x < scroll->viewport()->width(); x += 6) {
                    const QPointF inDocument(x - document->x(), bar->value() + y);
                    if (!document->linkAt(inDocument))
                        continue;
                    const int before = int(opened.size());
                    // Where the person clicks: on the document, under the viewport's point.
                    QTest::mouseClick(document, Qt::LeftButton, {}, document->mapFrom(scroll->viewport(), QPoint(x, y)));
                    if (opened.size() != before + 1)
                        return QStringLiteral("no link opened");
                    // The link stands in its own section's paragraph.
                    const int block = document->characterAt(inDocument)->first;
                    if (!document->block(block).content.contains(opened.last().toString() + u')'))
                        return QStringLiteral("%1 opened from block %2").arg(opened.last().toString()).arg(block);
                    return opened.last().path();
                }
            }
            return QStringLiteral("no link on screen");
        };
        QCOMPARE(clickALink(), QStringLiteral("/runbook/0"));
        int most = document->madeBlockCount();
        for (int step = 1; step <= 40; ++step) {
            bar->setValue(int(qint64(bar->maximum()) * step / 40));
            view.repaint();
            most = std::max(most, document->madeBlockCount());
        }
        QVERIFY(clickALink().startsWith(QLatin1String("/runbook/")));
        // Back at the start, its blocks made again from the file's bytes.
        QTest::keyClick(scroll, Qt::Key_Home);
        view.repaint();
        QCOMPARE(clickALink(), QStringLiteral("/runbook/0"));
        view.resize(600, 700);
        view.repaint();
        QCOMPARE(clickALink(), QStringLiteral("/runbook/0"));
        // Of some 40,000 blocks, those of a few screens are made at any time.
        QVERIFY2(document->blockCount() > 40000, qPrintable(QString::number(document->blockCount())));
        QVERIFY2(most < 1000, qPrintable(QString::number(most)));
    }

    // A photo of tens of megapixels opens (Qt's decoders refuse one over 128 MB by default): it is
    // decoded at the size the screen can show, and at its full size once zoomed in past that.
    void largePhotosOpen_data()
    {
        QTest::addColumn<QByteArray>("format");
        // A camera's photo reads straight into the smaller copy; a PNG is read whole and scaled.
        QTest::newRow("JPEG of 48 megapixels") << QByteArray("JPEG");
        QTest::newRow("PNG of 48 megapixels") << QByteArray("PNG");
    }
    void largePhotosOpen()
    {
        QFETCH(QByteArray, format);
        const QColor colour(30, 120, 200);
        const QByteArray bytes = flatPicture(QSize(8000, 6000), colour, format.constData());
        UnifiedFilePreviewView view(FilePreviewSource::directData(QStringLiteral("camera.") + QString::fromLatin1(format).toLower(),
                                                                  bytes, QString::fromLatin1(format).toLower()),
                                    appState, FilesManager::shared(), {});
        view.resize(800, 600);
        view.show();
        view.setOnScreen(true);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.viewer());
        auto *image = qobject_cast<ZoomableImageView *>(view.viewer());
        QVERIFY(image);
        QCOMPARE(image->pictureSize(), QSize(8000, 6000));
        const QSize room = view.screen()->size() * view.screen()->devicePixelRatio();
        QVERIFY(image->image().width() <= room.width() && image->image().height() <= room.height());
        QVERIFY(!image->isFullSize());
        const auto centreIs = [&](const QColor &expected) {
            const QColor shown = image->grab().toImage().pixelColor(image->width() / 2, image->height() / 2);
            // (A JPEG keeps a flat colour within a step or two.)
            return qAbs(shown.red() - expected.red()) <= 3 && qAbs(shown.green() - expected.green()) <= 3
                && qAbs(shown.blue() - expected.blue()) <= 3;
        };
        QVERIFY(centreIs(colour));

        QSignalSpy fullSize(image, &ZoomableImageView::fullSizeShown);
        QTest::mouseDClick(image, Qt::LeftButton, {}, QPoint(image->width() / 2, image->height() / 2));
        QCOMPARE(image->zoomState().zoom(), 2.0);
        QVERIFY(fullSize.count() > 0 || fullSize.wait(60000));
        QVERIFY(image->isFullSize());
        QVERIFY(centreIs(colour));
    }

    // A preview closed while its photo's full size is being decoded in the background goes away
    // cleanly, and the decoding that ends after it touches nothing of it.
    void photoClosedWhileItsFullSizeDecodes()
    {
        const QByteArray bytes = flatPicture(QSize(8000, 6000), QColor(200, 80, 40), "PNG");
        for (int closed = 0; closed < 3; ++closed) {
            auto view = std::make_unique<UnifiedFilePreviewView>(
                FilePreviewSource::directData(QStringLiteral("camera.png"), bytes, QStringLiteral("png")), appState,
                FilesManager::shared(), std::function<void()>{});
            view->resize(800, 600);
            view->show();
            view->setOnScreen(true);
            QVERIFY(QTest::qWaitForWindowExposed(view.get()));
            QTRY_VERIFY(view->viewer());
            auto *image = qobject_cast<ZoomableImageView *>(view->viewer());
            QVERIFY(image);
            QTest::mouseDClick(image, Qt::LeftButton, {}, QPoint(image->width() / 2, image->height() / 2));
            QVERIFY(!image->isFullSize());
            view.reset();
        }
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A big picture is read away from the main thread: the preview says "Loading preview..." at
    // once, and the window answers (a timer set then fires) before the picture is there.
    void pictureReadsWhileTheWindowAnswers()
    {
        const QByteArray bytes = flatPicture(QSize(6000, 6000), QColor(20, 90, 200), "PNG");
        UnifiedFilePreviewView view(FilePreviewSource::directData(QStringLiteral("scan.png"), bytes, QStringLiteral("png")),
                                    appState, FilesManager::shared(), {});
        view.resize(800, 600);
        view.show();
        view.setOnScreen(true);
        QVERIFY(!view.viewer());
        QLabel *loading = nullptr;
        for (QLabel *label : view.findChildren<QLabel *>())
            if (label->text() == QStringLiteral("Loading preview...") && label->isVisible())
                loading = label;
        QVERIFY(loading);
        bool answeredFirst = false;
        QTimer::singleShot(0, &view, [&] { answeredFirst = !view.viewer(); });
        QTRY_VERIFY(view.viewer());
        QVERIFY(answeredFirst);
        QVERIFY(qobject_cast<ZoomableImageView *>(view.viewer()));
        QVERIFY(!loading->isVisible());
    }

    // The person closes the preview while its file is being read away from the main thread (a big
    // picture, a long markdown file): it goes at once, and the reading that ends after it touches
    // nothing of it.
    void previewClosedWhileItsFileIsRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("picture") << "scan.png" << flatPicture(QSize(6000, 6000), QColor(120, 30, 160), "PNG");
        QTest::newRow("markdown") << "notes.md" << listDocument(6000000).toUtf8();
        QTest::newRow("web page") << "page.html" << imagesPage(6000000);
    }
    void previewClosedWhileItsFileIsRead()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QWidget window;
        window.resize(800, 600);
        window.show();
        for (int closed = 0; closed < 3; ++closed) {
            QPointer<UnifiedFilePreviewView> view;
            view = new UnifiedFilePreviewView(FilePreviewSource::directData(name, bytes, name.section(u'.', -1)),
                                              appState, FilesManager::shared(), [&view] { view->deleteLater(); },
                                              &window);
            view->setGeometry(window.rect());
            view->show();
            view->setOnScreen(true);
            // (Closed once at once, then once the event loop has turned a few times.)
            for (int turn = 0; turn < closed * 5; ++turn)
                QCoreApplication::processEvents();
            QVERIFY(view->isReading());
            QAbstractButton *close = nullptr;
            for (QAbstractButton *button : view->findChildren<QAbstractButton *>())
                if (button->accessibleName() == L("preview_close"))
                    close = button;
            QVERIFY(close);
            QTest::mouseClick(close, Qt::LeftButton);
            QTRY_VERIFY(!view);
        }
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.findChildren<UnifiedFilePreviewView *>().isEmpty());
    }

    // What of a long markdown file shows while the whole is read: its lines; when its first line
    // runs past the start (a dump of words and spans on one line), its words, else its characters
    // as a reader sees them. The start is always the beginning of the file's own text.
    void documentStartEndsBetweenWordsOrCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("endsBefore");
        QString lines;
        for (int line = 0; lines.size() < 300000; ++line)
            lines += QStringLiteral("Line %1 of the notes.\n").arg(line);
        QString words;
        while (words.size() < 300000)
            words += QStringLiteral("word and **bold** and `code` ");
        QString ideographs;
        while (ideographs.size() < 300000)
            ideographs += QStringLiteral("\u6f22\u5b57\u304b\u306a");
        // Letters each under two marks, no space anywhere: a cut may fall between a letter and
        // its marks.
        QString marked;
        while (marked.size() < 300000)
            marked += QStringLiteral("e\u0301\u0323a\u0300\u0331");
        QTest::newRow("lines") << lines << "\n";
        QTest::newRow("one line of words") << words << " ";
        QTest::newRow("one line of ideographs") << ideographs << "";
        QTest::newRow("one line of marked letters") << marked << "";
    }
    void documentStartEndsBetweenWordsOrCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, endsBefore);
        const std::optional<QString> start = UnifiedFilePreviewView::documentStart(text.toUtf8());
        QVERIFY(start);
        QVERIFY2(start->size() > 10000 && start->size() < text.size() / 2, qPrintable(QString::number(start->size())));
        QVERIFY(text.startsWith(*start));
        if (!endsBefore.isEmpty())
            QCOMPARE(text.at(start->size()), endsBefore.at(0));
        QCOMPARE(brevanto::text::characterStartAt(text, start->size()), start->size());
    }

    // No start for a file short enough to read at once, one that is no UTF-8, or one whose first
    // character runs past the start (a letter under a hundred thousand marks).
    void documentStartIsLeftOutWhereThereIsNone()
    {
        QVERIFY(!UnifiedFilePreviewView::documentStart(QByteArray(100000, 'a')));
        QVERIFY(!UnifiedFilePreviewView::documentStart(QByteArray(300000, '\xff')));
        const QString marks = u'a' + QString(150000, QChar(0x0301));
        QVERIFY(!UnifiedFilePreviewView::documentStart(marks.toUtf8()));
    }

    // One line of 10 MB of words and spans shows its start at once, cut after a whole word, while
    // the whole is read.
    void oneLineMarkdownShowsItsStartWhileTheWholeIsRead()
    {
        QString text;
        text.reserve(10 * 1000 * 1000 + 40);
        while (text.size() < 10 * 1000 * 1000)
            text += QStringLiteral("word and **bold** and `code` ");
        UnifiedFilePreviewView view(FilePreviewSource::directData(QStringLiteral("dump.md"), text.toUtf8(),
                                                                  QStringLiteral("md")),
                                    appState, FilesManager::shared(), {});
        view.resize(900, 700);
        const auto document = [&]() -> EnhancedMarkdownText * {
            auto *scroll = qobject_cast<DocumentScrollView *>(view.viewer());
            return scroll ? scroll->document() : nullptr;
        };
        view.show();
        view.setOnScreen(true);
        QTRY_VERIFY(document());
        // The start: the file's first words, a few dozen kilobytes of them.
        QVERIFY(view.isReading());
        QCOMPARE(document()->blockCount(), 1);
        const QString shown = document()->block(0).content;
        QVERIFY2(shown.size() < 100000, qPrintable(QString::number(shown.size())));
        QVERIFY(text.startsWith(shown));
        QCOMPARE(text.at(shown.size()), u' ');
        // Then the whole.
        QTRY_VERIFY_WITH_TIMEOUT(!view.isReading(), 60000);
        QCOMPARE(document()->block(0).content.size(), text.trimmed().size());
    }

    // A long markdown file is read away from the main thread: the window answers while it is read,
    // its start shows meanwhile, and the whole takes the start's place with what the person reads
    // where it stood.
    void longMarkdownShowsItsStartWhileTheWholeIsRead()
    {
        const QString text = listDocument(6000000);
        const qsizetype wholeBlocks = parseEnhancedMarkdown(text).size();
        UnifiedFilePreviewView view(FilePreviewSource::directData(QStringLiteral("notes.md"), text.toUtf8(),
                                                                  QStringLiteral("md")),
                                    appState, FilesManager::shared(), {});
        view.resize(900, 700);
        const auto document = [&]() -> EnhancedMarkdownText * {
            auto *scroll = qobject_cast<DocumentScrollView *>(view.viewer());
            return scroll ? scroll->document() : nullptr;
        };
        const auto showsTheWhole = [&] { return document() && document()->blockCount() == wholeBlocks; };
        bool answered = false;
        bool answeredFirst = false;
        QTimer::singleShot(0, &view, [&] {
            answered = true;
            answeredFirst = !showsTheWhole();
        });
        view.show();
        view.setOnScreen(true);
        QTRY_VERIFY(answered && document());
        QVERIFY(answeredFirst);
        QVERIFY2(document()->blockCount() < 2000, qPrintable(QString::number(document()->blockCount())));

        // The person reads on to the end of the start meanwhile; the whole keeps them there, not
        // at its own end.
        auto *scroll = qobject_cast<DocumentScrollView *>(view.viewer());
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::keyClick(scroll, Qt::Key_End);
        QScrollBar *bar = scroll->verticalScrollBar();
        const int top = document()->blockAt(bar->value() + 1);
        const qreal stood = document()->blockTop(top) - bar->value();
        const QString read = document()->block(top).content;
        QVERIFY(bar->value() > 0);
        QVERIFY(!showsTheWhole());

        QTRY_VERIFY_WITH_TIMEOUT(showsTheWhole(), 60000);
        QCOMPARE(view.viewer(), scroll);
        QVERIFY(!view.isReading());
        QCOMPARE(document()->block(top).content, read);
        QVERIFY2(qAbs(document()->blockTop(top) - bar->value() - stood) < 1,
                 qPrintable(QStringLiteral("%1 against %2").arg(document()->blockTop(top) - bar->value()).arg(stood)));
        // Its end is there to go to.
        QTest::keyClick(scroll, Qt::Key_End);
        const int last = int(wholeBlocks) - 1;
        QTRY_VERIFY(document()->blockTop(last) + document()->blockHeight(last)
                    <= bar->value() + scroll->viewport()->height() + 1);
        QCOMPARE(document()->block(last).content, text.trimmed().section(u'\n', -1).mid(2));
    }

    // A portrait photo from a phone, stored lying on its side with a tag saying how to turn it,
    // stands upright in the preview. Opening pictures leaves Qt's limit on what a decoder may
    // take as it was for the rest of the application (Qt's own, unless the environment sets it).
    void portraitPhotoStandsUpright()
    {
        const int limit = qEnvironmentVariableIsSet("QT_IMAGEIO_MAXALLOC") ? qEnvironmentVariableIntValue("QT_IMAGEIO_MAXALLOC") : 128;
        UnifiedFilePreviewView view(FilePreviewSource::directData(QStringLiteral("portrait.jpg"), test::portraitPhotoBytes(),
                                                                  QStringLiteral("jpg")),
                                    appState, FilesManager::shared(), {});
        view.resize(800, 600);
        view.show();
        view.setOnScreen(true);
        QTRY_VERIFY(view.viewer());
        auto *image = qobject_cast<ZoomableImageView *>(view.viewer());
        QVERIFY(image);
        QCOMPARE(image->pictureSize(), QSize(200, 400));
        QVERIFY(test::isUprightPortrait(image->image()));
        QCOMPARE(QImageReader::allocationLimit(), limit);
    }

    void loadOutcomes()
    {
        // A failed download is the error view, not an empty viewer.
        f.server->always("GET", "/v1/environments/E/files/download/gone.txt", ScriptedAnswer::json(404, QJsonObject{}));
        EnvironmentFile gone;
        gone.path = QStringLiteral("gone.txt");
        UnifiedFilePreviewView failed(FilePreviewSource::environmentFile(gone, QStringLiteral("E")), appState,
                                      FilesManager::shared(), {});
        failed.setOnScreen(true);
        QTRY_COMPARE(failed.content(), UnifiedFilePreviewView::Content::error);
        QVERIFY(failed.loadError());

        // A created file without an environment has nothing to download: unavailable, no request.
        const int before = f.server->requestCount();
        UnifiedFilePreviewView none(FilePreviewSource::createdFile(CreatedFile{"1", "/workspace/a.md", "created"},
                                                                   std::nullopt),
                                    appState, FilesManager::shared(), {});
        none.setOnScreen(true);
        QCOMPARE(none.content(), UnifiedFilePreviewView::Content::unavailable);
        none.download();
        QVERIFY(!none.isDownloading());
        QCOMPARE(f.server->requestCount(), before);

        // An attachment's own image bytes show without a download.
        MessageAttachment attachment;
        attachment.id = QStringLiteral("a");
        attachment.name = QStringLiteral("photo.png");
        attachment.imageData = pngBytes(4, 4);
        UnifiedFilePreviewView own(FilePreviewSource::attachment(attachment, QStringLiteral("E")), appState,
                                   FilesManager::shared(), {});
        own.setOnScreen(true);
        QCOMPARE(own.content(), UnifiedFilePreviewView::Content::viewer);
        QTRY_VERIFY(qobject_cast<ZoomableImageView *>(own.viewer()));
        QCOMPARE(f.server->requestCount(), before);
    }

    void attachToTaskReplacesPending()
    {
        PendingAttachment a;
        a.name = QStringLiteral("a");
        PendingAttachment b;
        b.name = QStringLiteral("b");
        appState.setPendingAttachments({a, b});
        bool dismissed = false;
        UnifiedFilePreviewView view(FilePreviewSource::directData("notes", "hello", "TXT"), appState,
                                    FilesManager::shared(), [&] { dismissed = true; });
        view.setOnScreen(true);
        view.attachToTask();
        QCOMPARE(appState.pendingAttachments().size(), 1);
        const PendingAttachment &pending = appState.pendingAttachments().first();
        QCOMPARE(pending.name, QStringLiteral("notes"));
        QCOMPARE(pending.data, QByteArray("hello"));
        QCOMPARE(pending.type, PendingAttachment::AttachmentType::file);
        QVERIFY(!pending.workspacePath);
        QVERIFY(!pending.environmentId);
        QVERIFY(appState.shouldNavigateToNewTask());
        QVERIFY(dismissed);
    }

    // A picture whose bytes do not decode, or that is too large to read, offers its download, as
    // every other failed preview does, and says why: one too large says how large it is (here a
    // GIF of 35 bytes whose one pixel stands on a canvas of 15000 by 15000, refused from its header
    // before the canvas is made), a drawing refused before its size is read that it is too large.
    void brokenImageOffersItsDownload_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        QTest::newRow("not a picture") << "pic.png" << QByteArray("not a picture") << "Unable to decode image data";
        QTest::newRow("too large") << "canvas.gif" << standin::hostilePictures::gifCanvas(QSize(15000, 15000))
                                   << QString::fromUtf8("This picture is too large to show here (15000 × 15000 pixels).");
        // Files that say more than they hold, refused from their bytes: a text chunk that says
        // 2 GB in a file of fifty bytes, and a compressed drawing of a megabyte that inflates to
        // a gigabyte (a drawing is read by its bytes, whatever its name says).
        QTest::newRow("chunk past the end") << "notes.png" << standin::hostilePictures::pngWithLongChunk("zTXt")
                                            << "Unable to decode image data";
        QTest::newRow("drawing that inflates past the allowance")
            << "chart.svg" << standin::hostilePictures::inflatingDrawing(1000 * 1000 * 1000)
            << "This drawing is too large to show here.";
    }
    void brokenImageOffersItsDownload()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        QStringList saved;
        const test::CallbackScope chooser(
            UnifiedFilePreviewView::setSaveLocationChooser, [&](QWidget *, const QString &, const QString &name) {
                saved.append(name);
            });
        UnifiedFilePreviewView view(FilePreviewSource::directData(name, bytes, name.section(u'.', -1)), appState,
                                    FilesManager::shared(), {});
        view.resize(800, 600);
        view.show();
        view.setOnScreen(true);
        QCOMPARE(view.content(), UnifiedFilePreviewView::Content::viewer);
        // Read in the background before it is known not to be a picture.
        QTRY_VERIFY(view.viewer());
        QStringList words;
        for (const QLabel *label : view.viewer()->findChildren<QLabel *>())
            words.append(label->text());
        QVERIFY2(words.contains(why), qPrintable(words.join(u'|')));
        QAbstractButton *offer = nullptr;
        for (QAbstractButton *button : view.viewer()->findChildren<QAbstractButton *>())
            if (button->text() == QLatin1String("Download Instead"))
                offer = button;
        QVERIFY(offer);
        QTest::mouseClick(offer, Qt::LeftButton);
        QTRY_COMPARE(saved, QStringList{name});
    }

    // Download chosen on a preview whose file cannot be fetched: the preview says why, where
    // Download was chosen, and stops waiting.
    void aFailedDownloadIsTold()
    {
        f.server->always("GET", "/v1/environments/E/files/download/gone.txt",
                         ScriptedAnswer::json(409, QJsonObject{{"error", "storage is asleep"}}));
        QStringList saved;
        const test::CallbackScope chooser(
            UnifiedFilePreviewView::setSaveLocationChooser, [&](QWidget *, const QString &, const QString &name) {
                saved.append(name);
            });
        EnvironmentFile gone;
        gone.path = QStringLiteral("gone.txt");
        UnifiedFilePreviewView view(FilePreviewSource::environmentFile(gone, QStringLiteral("E")), appState,
                                    FilesManager::shared(), {});
        view.resize(800, 600);
        view.show();
        view.setOnScreen(true);
        QTRY_COMPARE(view.content(), UnifiedFilePreviewView::Content::error);
        QAbstractButton *offer = nullptr;
        for (QAbstractButton *button : view.findChildren<QAbstractButton *>())
            if (button->text() == QLatin1String("Download Instead") && button->isVisible())
                offer = button;
        QVERIFY(offer);
        QTest::mouseClick(offer, Qt::LeftButton);
        QMessageBox *alert = nullptr;
        QTRY_VERIFY((alert = view.findChild<QMessageBox *>()) && alert->isVisible());
        QCOMPARE(alert->informativeText(), QStringLiteral("Could not download the file: The service said “storage is asleep”."));
        QVERIFY(!view.isDownloading());
        QVERIFY(saved.isEmpty());
    }

    void downloadSavesAPrivateCopy()
    {
        QString savedFrom;
        QString savedName;
        const test::CallbackScope chooser(
            UnifiedFilePreviewView::setSaveLocationChooser, [&](QWidget *, const QString &copy, const QString &name) {
                savedFrom = copy;
                savedName = name;
            });
        MessageAttachment attachment;
        attachment.id = QStringLiteral("a");
        attachment.name = QStringLiteral("../../evil.txt");
        UnifiedFilePreviewView view(FilePreviewSource::attachment(attachment, std::nullopt, QByteArray("data")), appState,
                                    FilesManager::shared(), {});
        view.setOnScreen(true);
        view.download();
        // Written away from the main thread.
        QTRY_VERIFY(!savedFrom.isEmpty());
        QVERIFY(savedFrom.startsWith(AppPaths::privateTempDirectory() + QLatin1Char('/')));
        QCOMPARE(QFileInfo(savedFrom).fileName(), QStringLiteral("evil.txt"));
        QFile copy(savedFrom);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("data"));
    }

    void pdfKeepsItsStateForTheSameBytes()
    {
        const QByteArray first = pdfBytes(3);
        PDFPreviewView view(first);
        const auto pageCount = [&view] { return view.pageView()->findChild<QPdfDocument *>()->pageCount(); };
        QCOMPARE(pageCount(), 3);
        QWidget *shown = view.pageView();
        view.setData(first);
        QCOMPARE(view.pageView(), shown);
        view.setData(QByteArray("not a pdf"));
        QCOMPARE(view.pageView(), shown);
        QCOMPARE(view.shownData(), first);
        view.setData(pdfBytes(5));
        QVERIFY(view.pageView() != shown);
        QCOMPARE(pageCount(), 5);
    }

    // Wherever the person scrolls, the pages on screen show what is on them: the part on screen
    // is rendered as it comes into view, and the same pixels stay once whole pages have been
    // rendered behind it. The second page lies across, so its size differs from the first's.
    void pdfPagesShowWhereverTheViewScrolls_data()
    {
        QTest::addColumn<double>("scrolledTo");
        QTest::newRow("top") << 0.0;
        QTest::newRow("inside the first page") << 0.1;
        QTest::newRow("across the gap to the page across") << 0.2;
        QTest::newRow("middle") << 0.5;
        QTest::newRow("end of the document") << 1.0;
    }
    void pdfPagesShowWhereverTheViewScrolls()
    {
        QFETCH(double, scrolledTo);
        using O = QPageLayout::Orientation;
        PDFPreviewView view(stripedPdf({O::Portrait, O::Landscape, O::Portrait, O::Portrait, O::Portrait, O::Portrait,
                                        O::Portrait, O::Portrait}));
        view.resize(600, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget *pages = view.pageView();
        QVERIFY(pages);
        auto *document = pages->findChild<QPdfDocument *>();
        QVERIFY(document->pagePointSize(1).width() > document->pagePointSize(1).height());
        // The page sizes are all known once the view asks for whole pages.
        QTRY_VERIFY(pages->findChild<QPdfPageRenderer *>());
        QSignalSpy rendered(pages->findChild<QPdfPageRenderer *>(), &QPdfPageRenderer::pageRendered);
        auto *bar = pages->findChild<QScrollBar *>();
        bar->setValue(qRound(bar->maximum() * scrolledTo));
        const QImage onArrival = pageArea(pages);
        const MiddleColumn column = middleColumn(onArrival);
        QVERIFY2(column.longestWhite < 40, qPrintable(QString::number(column.longestWhite)));
        QVERIFY(column.ink > 20);
        if (scrolledTo == 1.0) {
            // The last page ends a margin above the bottom, as the first starts a margin below the top.
            const int x = onArrival.width() / 2;
            QCOMPARE(onArrival.pixel(x, onArrival.height() - 1), AppTheme::background().rgb());
            QCOMPARE(onArrival.pixel(x, onArrival.height() - 24), AppTheme::background().rgb());
            QVERIFY(onArrival.pixel(x, onArrival.height() - 25) != AppTheme::background().rgb());
        }

        // Whole pages come one at a time, those on screen first; once the worker has gone quiet,
        // the pages on screen are whole and look as they did. The pages kept around the top may
        // all be whole before the scroll (how many depends on the machine's speed), the pages
        // further down are rendered only after it.
        if (scrolledTo >= 0.5)
            QTRY_VERIFY(rendered.count() >= 1);
        for (qsizetype seen = -1; seen != rendered.count();) {
            seen = rendered.count();
            QTest::qWait(500);
        }
        QCOMPARE(pageArea(pages), onArrival);
    }

    // The keys and the wheel a person reads with move the pages: from the top, or from the
    // bottom for the rows that go up.
    void pdfScrollsByKeysAndWheel_data()
    {
        QTest::addColumn<bool>("fromBottom");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("wheelDelta");
        QTest::addColumn<QString>("expected");
        const int none = Qt::NoModifier;
        QTest::newRow("wheel down a notch") << false << 0 << none << -120 << "60";
        QTest::newRow("wheel up a notch") << true << 0 << none << 120 << "max-60";
        QTest::newRow("arrow down") << false << int(Qt::Key_Down) << none << 0 << "20";
        QTest::newRow("page down") << false << int(Qt::Key_PageDown) << none << 0 << "height";
        QTest::newRow("page up") << true << int(Qt::Key_PageUp) << none << 0 << "max-height";
        QTest::newRow("end") << false << int(Qt::Key_End) << none << 0 << "max";
        QTest::newRow("control end") << false << int(Qt::Key_End) << int(Qt::ControlModifier) << 0 << "max";
        QTest::newRow("home") << true << int(Qt::Key_Home) << none << 0 << "0";
    }
    void pdfScrollsByKeysAndWheel()
    {
        QFETCH(bool, fromBottom);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, wheelDelta);
        QFETCH(QString, expected);
        using O = QPageLayout::Orientation;
        PDFPreviewView view(stripedPdf({O::Portrait, O::Portrait, O::Portrait}));
        view.resize(600, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget *pages = view.pageView();
        QTRY_VERIFY(pages->findChild<QPdfPageRenderer *>());
        auto *bar = pages->findChild<QScrollBar *>();
        if (fromBottom)
            bar->setValue(bar->maximum());
        if (wheelDelta) {
            const QPoint inside(pages->width() / 2, pages->height() / 2);
            QWheelEvent wheel(inside, pages->mapToGlobal(inside), QPoint(), QPoint(0, wheelDelta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(pages, &wheel);
        } else {
            QTest::keyClick(pages, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        }
        const QHash<QString, int> positions{{"0", 0},
                                            {"20", 20},
                                            {"60", 60},
                                            {"height", pages->height()},
                                            {"max", bar->maximum()},
                                            {"max-60", bar->maximum() - 60},
                                            {"max-height", bar->maximum() - pages->height()}};
        QCOMPARE(bar->value(), positions.value(expected));
        QVERIFY(middleColumn(pageArea(pages)).longestWhite < 40);
    }

    // A long document sent to its end right after it opens (End, or the bar's handle pulled to the
    // bottom) shows its last page there at once, asking the engine for the sizes of the pages it
    // shows, not of every page above them (each costs tens of microseconds: 20,000 pages held the
    // window for over a second); it stays at its end while idle turns learn the sizes above.
    void pdfGoesToTheEndOfALongDocumentAtOnce_data()
    {
        QTest::addColumn<bool>("drag");
        QTest::newRow("end key") << false;
        QTest::newRow("bar dragged to the end") << true;
    }
    void pdfGoesToTheEndOfALongDocumentAtOnce()
    {
        QFETCH(bool, drag);
        constexpr int pageCount = 4000;
        PDFPreviewView view(markedPdf(pageCount, pageCount - 1));
        view.resize(600, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget *pages = view.pageView();
        QVERIFY(pages);
        auto *bar = pages->findChild<QScrollBar *>();
        const int asked = pages->property("pageSizesAsked").toInt();
        QVERIFY2(asked < pageCount / 2, qPrintable(QString::number(asked)));
        if (drag) {
            QPoint at = test::handleOf(bar);
            QTest::mousePress(bar, Qt::LeftButton, {}, at);
            at.ry() = bar->height() + 20;
            QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &move);
            QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
        } else {
            QTest::keyClick(pages, Qt::Key_End);
        }
        const int askedAtTheEnd = pages->property("pageSizesAsked").toInt() - asked;
        QVERIFY2(askedAtTheEnd < 10, qPrintable(QString::number(askedAtTheEnd)));
        const auto showsTheMarkedEnd = [&] {
            const QImage shot = pageArea(pages);
            const int x = shot.width() / 2;
            return bar->value() == bar->maximum() && middleColumn(shot).ink > 20
                && shot.pixel(x, shot.height() - 24) == AppTheme::background().rgb()
                && shot.pixel(x, shot.height() - 25) != AppTheme::background().rgb();
        };
        QVERIFY(showsTheMarkedEnd());
        // Once every size is known, the view is still at the end.
        QTRY_VERIFY(pages->property("pageSizesAsked").toInt() == pageCount);
        QVERIFY(showsTheMarkedEnd());
    }

    // A narrower view fits the pages to its new width, and the place read stays at the top.
    void pdfPagesFollowTheWidth()
    {
        using O = QPageLayout::Orientation;
        PDFPreviewView view(stripedPdf({O::Portrait, O::Portrait, O::Portrait}));
        view.resize(800, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget *pages = view.pageView();
        QTRY_VERIFY(pages->findChild<QPdfPageRenderer *>());
        auto *bar = pages->findChild<QScrollBar *>();
        // The middle of the document (half way down the second page) at the top of the view.
        const auto readAt = [&] { return double(bar->value()) / (bar->maximum() + pages->height()); };
        bar->setValue((bar->maximum() + pages->height()) / 2);
        const double before = readAt();
        view.resize(500, 500);
        const QImage shot = pageArea(pages);
        // The page fills the width between the margins.
        const int y = shot.height() / 2;
        QCOMPARE(shot.pixel(23, y), AppTheme::background().rgb());
        QVERIFY(shot.pixel(24, y) != AppTheme::background().rgb());
        QVERIFY(shot.pixel(shot.width() - 25, y) != AppTheme::background().rgb());
        QCOMPARE(shot.pixel(shot.width() - 24, y), AppTheme::background().rgb());
        QVERIFY(middleColumn(shot).longestWhite < 40);
        const double after = readAt();
        QVERIFY2(qAbs(after - before) < 0.01, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    }

    // Zoom by Ctrl+wheel about the pointer, or by Ctrl with plus, "=", minus and 0 about the view's
    // centre: the spot of the page under that point stays there, the mark grows or shrinks with
    // the zoom, and Ctrl+0 fits the width again.
    void pdfZoomsAboutThePointerOrTheCentre_data()
    {
        QTest::addColumn<QString>("steps"); // w: Ctrl+wheel up, v: Ctrl+wheel down, or a key with Ctrl
        QTest::addColumn<QPoint>("pointerFromMark");
        QTest::newRow("wheel up over the mark") << "w" << QPoint(0, 0);
        QTest::newRow("wheel up away from the mark") << "w" << QPoint(-120, 90);
        QTest::newRow("wheel down away from the mark") << "v" << QPoint(100, -60);
        QTest::newRow("plus") << "+" << QPoint();
        QTest::newRow("equals, twice") << "==" << QPoint();
        QTest::newRow("minus") << "-" << QPoint();
        QTest::newRow("in, then fit the width") << "++0" << QPoint();
        QTest::newRow("out, then fit the width") << "--0" << QPoint();
    }
    void pdfZoomsAboutThePointerOrTheCentre()
    {
        QFETCH(QString, steps);
        QFETCH(QPoint, pointerFromMark);
        PDFPreviewView view(markedPdf(3, 1));
        view.resize(700, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget *pages = view.pageView();
        QTRY_VERIFY(pages->findChild<QPdfPageRenderer *>());
        QScrollBar *down = nullptr;
        QScrollBar *across = nullptr;
        for (QScrollBar *bar : pages->findChildren<QScrollBar *>())
            (bar->orientation() == Qt::Vertical ? down : across) = bar;
        QVERIFY(down && across);
        down->setValue(down->maximum() / 2);
        QVERIFY(!across->isVisible());
        // The area the pages show in, and the mark's middle and size in it.
        const auto area = [&] {
            return QRect(0, 0, pages->width() - (down->isVisible() ? down->width() : 0),
                         pages->height() - (across->isVisible() ? across->height() : 0));
        };
        struct Mark {
            QPointF middle;
            int pixels = 0;
        };
        const auto mark = [&] {
            const QImage shot = pages->grab(area()).toImage();
            QPointF sum;
            Mark found;
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    const QRgb pixel = shot.pixel(x, y);
                    if (qGray(pixel) < 60 && pixel != AppTheme::background().rgb()) {
                        sum += QPointF(x, y);
                        ++found.pixels;
                    }
                }
            }
            found.middle = found.pixels ? sum / found.pixels : QPointF(-1, -1);
            return found;
        };
        const Mark before = mark();
        QVERIFY(before.pixels > 100);
        // Where the mark's middle should go: each step scales its distance from the step's fixed point.
        QPointF expected = before.middle;
        qreal zoom = 1;
        for (const QChar step : steps) {
            qreal factor = 1.25;
            QPointF fixed = QPointF(area().width(), area().height()) / 2;
            if (step == u'w' || step == u'v') {
                const QPoint at = before.middle.toPoint() + pointerFromMark;
                factor = step == u'w' ? 1.25 : 1 / 1.25;
                // Narrower than the view, the pages stand centred: only the pointer's height holds.
                fixed = QPointF(zoom * factor <= 1 ? fixed.x() : at.x(), at.y());
                QWheelEvent wheel(at, pages->mapToGlobal(at), QPoint(), QPoint(0, step == u'w' ? 120 : -120), Qt::NoButton,
                                  Qt::ControlModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(pages, &wheel);
            } else {
                const Qt::Key key = step == u'+' ? Qt::Key_Plus : step == u'=' ? Qt::Key_Equal
                                  : step == u'-' ? Qt::Key_Minus : Qt::Key_0;
                factor = step == u'-' ? 1 / 1.25 : step == u'0' ? 1 / zoom : 1.25;
                QTest::keyClick(pages, key, Qt::ControlModifier);
            }
            zoom *= factor;
            expected = fixed + (expected - fixed) * factor;
        }
        const Mark after = mark();
        QVERIFY2((after.middle - expected).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("mark at %1,%2, expected %3,%4")
                                .arg(after.middle.x()).arg(after.middle.y()).arg(expected.x()).arg(expected.y())));
        const qreal grown = qreal(after.pixels) / before.pixels;
        QVERIFY2(qAbs(grown - zoom * zoom) < 0.15 * zoom * zoom, qPrintable(QString::number(grown)));
        // Zoomed in, the pages scroll sideways; zoomed out, they stand centred; fitted, they fill
        // the width between the margins again.
        QCOMPARE(across->isVisible(), zoom > 1.01);
        const QImage shot = pages->grab(area()).toImage();
        const int y = shot.height() / 2;
        int left = 0;
        while (left < shot.width() && shot.pixel(left, y) == AppTheme::background().rgb())
            ++left;
        int right = 0;
        while (right < shot.width() && shot.pixel(shot.width() - 1 - right, y) == AppTheme::background().rgb())
            ++right;
        if (zoom < 0.99)
            QVERIFY2(left > 60 && qAbs(left - right) <= 1, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
        else if (zoom < 1.01)
            QVERIFY2(left == 24 && right == 24, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
    }

    // The copy handed to the desktop's application outlives the preview (that application reads
    // it in its own time), stays private in the app's cache folder, and goes when the app quits.
    void quickLookCopiesOutliveTheirPreview()
    {
        QList<QUrl> opened;
        const test::CallbackScope opener(QuickLookPreviewView::setFileOpener, [&](const QUrl &url) {
            opened.append(url);
            return true;
        });
        auto first = std::make_unique<QuickLookPreviewView>("one", QStringLiteral("../report.docx"));
        QuickLookPreviewView second("two", QStringLiteral("report.docx"));
        // Written away from the main thread.
        QTRY_VERIFY(first->tempFilePath() && second.tempFilePath());
        QVERIFY(*first->tempFilePath() != *second.tempFilePath());
        QCOMPARE(QFileInfo(*first->tempFilePath()).fileName(), QStringLiteral("report.docx"));
        QVERIFY(first->tempFilePath()->startsWith(AppPaths::cachesDirectory() + QLatin1Char('/')));
        QCOMPARE(QFile::permissions(*first->tempFilePath()) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        const QString old = *second.tempFilePath();
        // Same bytes and name: nothing rewritten; a new name: a new copy, the old one left alone.
        second.update("two", QStringLiteral("report.docx"));
        QCOMPARE(*second.tempFilePath(), old);
        second.update("two", QStringLiteral("renamed.docx"));
        QTRY_VERIFY(second.tempFilePath() && *second.tempFilePath() != old);
        QVERIFY(QFile::exists(old));
        QVERIFY(second.openInDefaultApplication());
        QCOMPARE(opened.last(), QUrl::fromLocalFile(*second.tempFilePath()));
        const QString firstCopy = *first->tempFilePath();
        QVERIFY(first->openInDefaultApplication());
        first.reset();
        QFile handedOver(firstCopy);
        QVERIFY(handedOver.open(QIODevice::ReadOnly));
        QCOMPARE(handedOver.readAll(), QByteArray("one"));
        // Quitting clears them all.
        QMetaObject::invokeMethod(qApp, "aboutToQuit");
        QVERIFY(!QFile::exists(firstCopy));
        QVERIFY(!QFile::exists(old));
    }

    void htmlPageLoadsItsResourcesThroughTheScheme()
    {
        f.server->always("GET", "/v1/environments/E/files/download/site/img/pic.png",
                         ScriptedAnswer::text(200, pngBytes(4, 3)));
        f.server->always("GET", "/v1/environments/E/files/download/site/img/bg.png",
                         ScriptedAnswer::text(200, pngBytes(2, 2, Qt::blue)));
        f.server->always("GET", "/v1/environments/E/files/download/site/css/site.css",
                         ScriptedAnswer::text(200, "body { color: rgb(1, 2, 3); }\n"
                                                   "#bg { background-image: url(\"../img/bg.png\"); }"));
        f.server->always("GET", "/steal", ScriptedAnswer::text(200, "got it"));
        const QByteArray page = "<html><head><link rel=\"stylesheet\" href=\"css/site.css\"></head><body>"
                                "<img id=\"pic\" src=\"img/pic.png\"><div id=\"bg\">x</div></body></html>";
        HTMLPreviewView view(page, QStringLiteral("E"), QStringLiteral("site"), FilesManager::shared());
        view.resize(600, 400);
        view.show();
        QVERIFY(waitForLoad(web(&view)));
        QTRY_COMPARE(evaluate(web(&view), "document.getElementById('pic').naturalWidth").toInt(), 4);
        QCOMPARE(evaluate(web(&view), "getComputedStyle(document.body).color").toString(),
                 QStringLiteral("rgb(1, 2, 3)"));
        // The dark style is in, and a relative address inside the style sheet resolved too.
        QCOMPARE(evaluate(web(&view), "getComputedStyle(document.body).backgroundColor").toString(),
                 QStringLiteral("rgb(28, 28, 30)"));
        QTRY_VERIFY(downloads().contains("GET /v1/environments/E/files/download/site/img/bg.png"));

        // A script's request to anywhere else never leaves.
        const QString steal = f.server->baseUrl() + QStringLiteral("/steal?data=secret");
        evaluate(web(&view), QStringLiteral("fetch('%1').then(() => document.title = 'sent', "
                                                "() => document.title = 'blocked'); (new Image()).src = '%1&img=1'; 1")
                                     .arg(steal));
        QTRY_COMPARE(web(&view)->title(), QStringLiteral("blocked"));
        for (const QString &request : downloads())
            QVERIFY2(!request.contains(QLatin1String("/steal")), qPrintable(request));
    }

    // A big page is made ready (its addresses pointed at the workspace, the dark style in) away
    // from the main thread: the window answers before the page's view is there, and then the page
    // shows with its pictures from the workspace.
    void bigPageIsMadeReadyWhileTheWindowAnswers()
    {
        f.server->always("GET", "/v1/environments/E/files/download/site/img/pic.png",
                         ScriptedAnswer::text(200, pngBytes(4, 3)));
        HTMLPreviewView view(imagesPage(4000000), QStringLiteral("E"), QStringLiteral("site"), FilesManager::shared());
        bool answered = false;
        bool answeredFirst = false;
        QTimer::singleShot(0, &view, [&] {
            answered = true;
            answeredFirst = !view.pageView();
        });
        view.resize(600, 400);
        view.show();
        // The browser engine lays out tens of thousands of pictured rows in its own processes:
        // about 15 s alone here, and over a minute with three tests a core beside it.
        QVERIFY(waitForLoad(web(&view), std::chrono::minutes(4)));
        QTRY_VERIFY(answered);
        QVERIFY(answeredFirst);
        QTRY_COMPARE(evaluate(web(&view), "document.images[0].naturalWidth").toInt(), 4);
        QCOMPARE(evaluate(web(&view), "document.images[document.images.length - 1].getAttribute('src')").toString(),
                 QStringLiteral("env-file:///site/img/pic.png"));
    }

    // What a page loads through the scheme reaches the handler, as a picture does: a well-formed
    // address loads, and one that climbs out of the workspace is refused before anything is asked
    // of the service, however the browser engine spells it on the way.
    static void climbingAddresses()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("climbing") << "env-file:///site/../../etc/passwd";
        QTest::newRow("climbing through encoded slashes") << "env-file:///site/..%2F..%2Fetc/passwd";
        QTest::newRow("encoded dots and slashes") << "env-file:///site/%2e%2e%2f%2e%2e%2fetc/passwd";
        QTest::newRow("a dot segment behind an encoded slash") << "env-file:///site/.%2Fimg/pic.png";
    }
    void schemeRefusesAddressesThatClimbOut_data() { climbingAddresses(); }
    void schemeRefusesAddressesThatClimbOut()
    {
        QFETCH(QString, address);
        f.server->always("GET", "/v1/environments/E/files/download/site/img/pic.png",
                         ScriptedAnswer::text(200, pngBytes(4, 3)));
        const QByteArray page = "<html><body><img id=\"good\" src=\"img/pic.png\"></body></html>";
        HTMLPreviewView view(page, QStringLiteral("E"), QStringLiteral("site"), FilesManager::shared());
        view.resize(600, 400);
        view.show();
        QVERIFY(waitForLoad(web(&view)));
        // The well-formed address loads through the handler.
        QTRY_COMPARE(evaluate(web(&view), "document.getElementById('good').naturalWidth").toInt(), 4);
        // The other is loaded as a page's picture is, through the handler too, and fails.
        evaluate(web(&view), QStringLiteral("const bad = new Image(); bad.onload = () => document.title = 'loaded';"
                                            "bad.onerror = () => document.title = 'refused'; bad.src = '%1';"
                                            "document.body.appendChild(bad); 1")
                                 .arg(address));
        QTRY_COMPARE(web(&view)->title(), QStringLiteral("refused"));
        // Nothing but the good picture was asked of the service, whatever path a climbing address
        // would have become on its way out.
        QStringList asked = downloads();
        asked.removeAll(QStringLiteral("GET /v1/environments/E/files/download/site/img/pic.png"));
        QCOMPARE(asked, QStringList());
    }

    // The scheme handler itself refuses a "." or ".." segment before it asks for anything: the
    // host here serves whatever path it is given, as no later check stands behind the handler.
    void schemeHandlerRefusesDotSegmentsItself_data() { climbingAddresses(); }
    void schemeHandlerRefusesDotSegmentsItself()
    {
        QFETCH(QString, address);
        QString unavailable;
        ViewerModule *viewers = ViewerModuleLoader::moduleFor(ViewerModuleLoader::Use::web, &unavailable);
        QVERIFY2(viewers, qPrintable(unavailable));
        auto asked = std::make_shared<QStringList>();
        ViewerHost host;
        host.fetchFile = [asked, picture = pngBytes(4, 3)](const QString &path,
                                                         std::function<void(const ViewerHost::File &)> done) {
            asked->append(path);
            ViewerHost::File file;
            file.bytes = picture;
            file.mimeType = "image/png";
            QTimer::singleShot(0, qApp, [done, file] { done(file); });
        };
        QWidget holder;
        auto *layout = new QVBoxLayout(&holder);
        layout->addWidget(viewers->createHtmlView("<html><body><img id=\"good\" src=\"img/pic.png\"></body></html>",
                                                  QUrl(QStringLiteral("env-file:///site/page.html")),
                                                  AppTheme::background(), host, &holder));
        holder.resize(600, 400);
        holder.show();
        QWebEngineView *page = web(&holder);
        QVERIFY(waitForLoad(page));
        QTRY_COMPARE(evaluate(page, "document.getElementById('good').naturalWidth").toInt(), 4);
        evaluate(page, QStringLiteral("const bad = new Image(); bad.onload = () => document.title = 'loaded';"
                                      "bad.onerror = () => document.title = 'refused'; bad.src = '%1';"
                                      "document.body.appendChild(bad); 1")
                           .arg(address));
        QTRY_COMPARE(page->title(), QStringLiteral("refused"));
        QCOMPARE(*asked, QStringList{QStringLiteral("site/img/pic.png")});
    }

    void linksLeaveThroughTheOpener()
    {
        QList<QUrl> opened;
        const test::CallbackScope opener(ExternalBrowser::setOpener, [&](const QUrl &url) {
            opened.append(url);
            return true;
        });
        HTMLPreviewView view("<a id=\"out\" href=\"https://example.com/x\">out</a>", QStringLiteral("E"), std::nullopt,
                             FilesManager::shared());
        view.resize(400, 300);
        view.show();
        QVERIFY(waitForLoad(web(&view)));
        QCOMPARE(web(&view)->url(), view.pageUrl());
        evaluate(web(&view), "document.getElementById('out').click(); 1");
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.first(), QUrl("https://example.com/x"));
        QCOMPARE(web(&view)->url(), view.pageUrl());
    }

    // A preview closed by its Close button while its file downloads, and a web page closed while
    // a picture of it downloads, end their downloads: the service sees the connection close.
    // Both ran on for nobody (a large file was read whole after its preview had gone).
    void closedPreviewEndsItsDownload_data()
    {
        QTest::addColumn<bool>("page");
        QTest::newRow("the file") << false;
        QTest::newRow("a picture of a web page") << true;
    }
    void closedPreviewEndsItsDownload()
    {
        QFETCH(bool, page);
        const QByteArray path = page ? "/v1/environments/E/files/download/site/held.png"
                                     : "/v1/environments/E/files/download/big/held.log";
        f.server->enqueue("GET", path, ScriptedAnswer::text(200, "held").pauseBeforeHead());
        QWidget window;
        window.resize(800, 600);
        window.show();
        if (page) {
            auto view = std::make_unique<HTMLPreviewView>("<img src=\"held.png\">", QStringLiteral("E"),
                                                          QStringLiteral("site"), FilesManager::shared());
            view->show();
            QVERIFY(f.server->waitForPause(std::chrono::seconds(30)));
            view.reset();
        } else {
            EnvironmentFile file;
            file.path = QStringLiteral("big/held.log");
            file.type = QStringLiteral("file");
            QPointer<UnifiedFilePreviewView> view;
            view = new UnifiedFilePreviewView(FilePreviewSource::environmentFile(file, QStringLiteral("E")), appState,
                                              FilesManager::shared(), [&view] { view->deleteLater(); }, &window);
            view->setGeometry(window.rect());
            view->show();
            view->setOnScreen(true);
            QVERIFY(f.server->waitForPause(std::chrono::seconds(30)));
            QCOMPARE(view->content(), UnifiedFilePreviewView::Content::loading);
            QAbstractButton *close = nullptr;
            for (QAbstractButton *button : view->findChildren<QAbstractButton *>())
                if (button->accessibleName() == L("preview_close"))
                    close = button;
            QVERIFY(close);
            QTest::mouseClick(close, Qt::LeftButton);
            QTRY_VERIFY(!view);
        }
        // (Within half a minute: a transfer left running ends by itself after a minute of silence.)
        QTRY_COMPARE_WITH_TIMEOUT(f.server->pausedCount(), 0, 30000);
    }

    void closingMidDownloadIsSafe()
    {
        f.server->always("GET", "/v1/environments/E/files/download/slow.png",
                         ScriptedAnswer::text(200, pngBytes(2, 2)).pauseBeforeHead());
        auto view = std::make_unique<HTMLPreviewView>("<img src=\"slow.png\">", QStringLiteral("E"), std::nullopt,
                                                      FilesManager::shared());
        view->show();
        QVERIFY(f.server->waitForPause(std::chrono::seconds(30)));
        view.reset();
        f.server->resume();
        QTRY_VERIFY(f.server->pausedCount() == 0);
        QTest::qWait(0);
    }

    void briefingPlaceholdersAndLinks()
    {
        for (const std::optional<QString> &address :
             {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("not a url"),
              std::optional<QString>("file:///etc/passwd")}) {
            BriefingViewerSheet sheet(address, QStringLiteral("2026-03-10"), {});
            QVERIFY(!sheet.pageView());
        }
        f.server->always("GET", "/briefing/today",
                         ScriptedAnswer::text(200, "<html><body><a id=\"l\" href=\"https://news.example/x\">x</a>"
                                                   "</body></html>")
                             .header("Content-Type", "text/html"));
        QList<QUrl> opened;
        const test::CallbackScope opener(ExternalBrowser::setOpener, [&](const QUrl &url) {
            opened.append(url);
            return true;
        });
        bool closed = false;
        BriefingViewerSheet sheet(f.server->baseUrl() + QStringLiteral("/briefing/today"), std::nullopt,
                                  [&] { closed = true; });
        QVERIFY(web(&sheet));
        sheet.resize(600, 400);
        sheet.show();
        QVERIFY(waitForLoad(web(&sheet)));
        evaluate(web(&sheet), "document.getElementById('l').click(); 1");
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.first(), QUrl("https://news.example/x"));
        QCOMPARE(web(&sheet)->url(), QUrl(f.server->baseUrl() + QStringLiteral("/briefing/today")));
    }

    // The briefing's sheet closes with Escape wherever its keyboard is, in its page too, and gives
    // the keyboard back to what opened it, each time: a page with the keyboard kept Escape to
    // itself, and the closing sheet sent the keyboard to the window's first control one time of
    // two.
    void briefingClosesWithEscapeFromItsPage()
    {
        f.server->always("GET", "/briefing/keys",
                         ScriptedAnswer::text(200, "<html><body><p>Nothing new.</p><a href=\"#\">a link</a></body></html>")
                             .header("Content-Type", "text/html"));
        QWidget window;
        window.resize(900, 700);
        auto *column = new QVBoxLayout(&window);
        auto *first = new QPushButton(QStringLiteral("Sidebar"), &window);
        column->addWidget(first);
        auto *screen = new Screen(&window);
        screen->setOnScreen(true);
        column->addWidget(screen, 1);
        auto *read = new QPushButton(QStringLiteral("Read"), screen);
        (new QVBoxLayout(screen))->addWidget(read);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        for (int round = 1; round <= 2; ++round) {
            read->setFocus(Qt::TabFocusReason);
            QPointer<Sheet> sheet = new Sheet(screen, Sheet::Height::Large);
            sheet->setDetent(Sheet::Detent::Large);
            auto *briefing = new BriefingViewerSheet(f.server->baseUrl() + QStringLiteral("/briefing/keys"), std::nullopt,
                                                     [sheet] {
                                                         if (sheet)
                                                             sheet->dismiss();
                                                     });
            sheet->setContent(briefing);
            sheet->present();
            QWebEngineView *page = web(briefing);
            QVERIFY(waitForLoad(page));
            // The keyboard in the page, as a click into it puts it.
            page->setFocus(Qt::MouseFocusReason);
            QTRY_VERIFY(QApplication::focusWidget() && (QApplication::focusWidget() == page
                                                        || page->isAncestorOf(QApplication::focusWidget())));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_VERIFY2(!sheet || !sheet->isVisible(), qPrintable(QStringLiteral("round %1: Escape closes the briefing").arg(round)));
            QTRY_VERIFY2(QApplication::focusWidget() == read,
                         qPrintable(QStringLiteral("round %1: the keyboard is back on Read, not on %2")
                                        .arg(round)
                                        .arg(QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                                         : "nothing")));
        }
    }

    // The briefing sheet is dark: a page without colours of its own reads light on it, a page
    // that colours its text dark gets a white ground, and a page with its own ground keeps it.
    void briefingPageIsReadableOnTheSheet_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("ground"); // the page's own ground afterwards, as CSS computes it
        QTest::newRow("no colours") << QByteArray("<h1>Today</h1><p>Nothing new.</p>") << "rgba(0, 0, 0, 0)";
        QTest::newRow("dark text") << QByteArray("<body style=\"color:#222\"><p>Nothing new.</p></body>")
                                   << "rgb(255, 255, 255)";
        QTest::newRow("dark paragraph only")
            << QByteArray("<body><h1>Today</h1><p style=\"color:#333\">Nothing new.</p></body>") << "rgb(255, 255, 255)";
        QTest::newRow("its own dark ground")
            << QByteArray("<body style=\"background:#102030;color:#eeeeee\"><p>Nothing new.</p></body>") << "rgba(0, 0, 0, 0)";
        QTest::newRow("its own white ground")
            << QByteArray("<html style=\"background:white\"><body><p>Nothing new.</p></body></html>") << "rgb(255, 255, 255)";
    }

    void briefingPageIsReadableOnTheSheet()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, ground);
        f.server->always("GET", "/briefing/colours", ScriptedAnswer::text(200, page).header("Content-Type", "text/html"));
        BriefingViewerSheet sheet(f.server->baseUrl() + QStringLiteral("/briefing/colours"), std::nullopt, {});
        QVERIFY(web(&sheet));
        sheet.resize(600, 400);
        sheet.show();
        QVERIFY(waitForLoad(web(&sheet)));
        // Every text stands apart from its ground (the style settles once the page has loaded).
        QTRY_VERIFY(test::textContrasts(web(&sheet), QStringLiteral("h1, p")).size() >= 1);
        QTRY_VERIFY(std::ranges::all_of(test::textContrasts(web(&sheet), QStringLiteral("h1, p")),
                                                     [](qreal contrast) { return contrast >= 7; }));
        QCOMPARE(evaluate(web(&sheet), "getComputedStyle(document.documentElement).backgroundColor").toString(), ground);
    }

    // A briefing server that never answers: the load is stopped at the time-out instead of
    // spinning for good.
    // A time shorter than the page's process takes to come up (as on a busy machine) still ends
    // the load: it counts from when the load begins.
    void briefingLoadStopsAtTheTimeout_data()
    {
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("half a second") << 500;
        QTest::newRow("over before the load begins") << 0;
    }
    void briefingLoadStopsAtTheTimeout()
    {
        QFETCH(int, timeoutMs);
        f.server->always("GET", "/briefing/stalled", ScriptedAnswer::silent());
        BriefingViewerSheet::setLoadTimeout(std::chrono::milliseconds(timeoutMs));
        BriefingViewerSheet sheet(f.server->baseUrl() + QStringLiteral("/briefing/stalled"), std::nullopt, {});
        QVERIFY(web(&sheet));
        QSignalSpy finished(web(&sheet)->page(), &QWebEnginePage::loadFinished);
        sheet.resize(600, 400);
        sheet.show();
        const auto restore = qScopeGuard([] { BriefingViewerSheet::setLoadTimeout(std::chrono::seconds(60)); });
        QVERIFY(brevanto::test::waitForSignal(finished));
        QCOMPARE(finished.first().at(0).toBool(), false);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    FilePreviewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_file_preview.moc"
