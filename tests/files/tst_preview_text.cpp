/*
 * Table-driven checks of the steps behind a file preview: rewriting the addresses in an HTML page,
 * resolving them against the page's folder, adding a dark style, choosing a MIME type, zoom
 * geometry and temporary copies. The rewriting rows expect the same folder walk that the resolving
 * rows test on bare paths. The text and zoom tests compare values directly, while the
 * temporary-copy test writes real files and has to wait for work on other threads. No state passes
 * from one test to the next through the class.
 */
#include "files/HtmlPreviewText.h"
#include "files/TempCopy.h"
#include "files/ZoomState.h"

#include "platform/AppPaths.h"
#include "platform/FileWriter.h"
#include "platform/Worker.h"

#include "RunTask.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QTest>

using namespace brevanto;
using brevanto::test::await;
using namespace brevanto::htmlPreviewText;

// Qt Test runs each private slot as a test and pairs it with the slot of the same name plus
// "_data". The data slot fills the table first, then the test runs once per row, so a failed
// comparison ends that row and the next still runs.
class PreviewTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rewrite_data()
    {
        QTest::addColumn<QString>("base"); // "-" for none
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("image in the folder") << "reports" << R"(<img src="images/a.png">)"
                                             << R"(<img src="env-file:///reports/images/a.png">)";
        // The ".." takes "2024" off the base, leaving "reports/b.png". The page's own quote
        // character must survive, since a different closing quote would break the tag.
        QTest::newRow("up one, single quotes") << "reports/2024" << "<img src='../b.png'>"
                                               << "<img src='env-file:///reports/b.png'>";
        QTest::newRow("outside addresses stay")
            << "r" << R"(<img src="HTTPS://x/a.png"><img src="data:image/png;base64,AA"><img src="//cdn/x"><a src="#top">)"
            << R"(<img src="HTTPS://x/a.png"><img src="data:image/png;base64,AA"><img src="//cdn/x"><a src="#top">)";
        // For a style sheet the path ends at ".css" and the rest is copied through as it stands,
        // unlike the image row below, where "?" and "=" become part of the file name.
        QTest::newRow("style sheet keeps its query") << "-" << R"(<link href="css/site.css?v=3" rel="stylesheet">)"
                                                     << R"(<link href="env-file:///css/site.css?v=3" rel="stylesheet">)";
        // An href needs more than a ".css" ending to be rewritten: the mail address ends that way
        // too and must stay.
        QTest::newRow("other links stay") << "-" << R"(<a href="page2.html">x</a><a href="mailto:a@b.css">m</a>)"
                                          << R"(<a href="page2.html">x</a><a href="mailto:a@b.css">m</a>)";
        QTest::newRow("space encoded") << "-" << R"(<img src="my file.png">)" << R"(<img src="env-file:///my%20file.png">)";
        // A src value is taken as a file name from end to end, so "?" turns into %3F and "=" into
        // %3D. Left bare, the "?" would start a query and cut the name short at "a.png".
        QTest::newRow("query encoded whole") << "-" << R"(<img src="a.png?v=2">)" << R"(<img src="env-file:///a.png%3Fv%3D2">)";
        QTest::newRow("script and spaces around =") << "js" << R"(<script SRC = "app.js"></script>)"
                                                    << R"(<script SRC = "env-file:///js/app.js"></script>)";
        QTest::newRow("any name ending in src") << "-" << R"(<img data-src="x.png">)"
                                                << R"(<img data-src="env-file:///x.png">)";
        // (Plain literals: the meta-object compiler reads quotes in raw strings as its own.)
        QTest::newRow("unclosed values stay") << "-" << "<link href=\".css.css.css" << "<link href=\".css.css.css";
        // The first ".css" here belongs to a folder name. Stopping there would leave "/b.CSS"
        // outside the path; the match runs on to the last one, in either case, and "?x" stays
        // behind it.
        QTest::newRow("style sheet up to its last .css") << "-" << R"(<link href='a.css/b.CSS?x' >)"
                                                         << R"(<link href='env-file:///a.css/b.CSS?x' >)";
        QTest::newRow("no name before .css") << "-" << R"(<link href=".css">)" << R"(<link href=".css">)";
        QTest::newRow("empty and unquoted values") << "-" << R"(<img src=""><img src=a.png>)"
                                                   << R"(<img src=""><img src=a.png>)";
        // A leading "/" drops the base, so "site" does not appear in the result; "img" is then
        // entered and left again.
        QTest::newRow("from the root with dot segments") << "site" << R"(<img src="/./img/../logo.png">)"
                                                         << R"(<img src="env-file:///logo.png">)";
        QTest::newRow("many on one page") << "p" << R"(<img src="a.png"><link href="s.css"><img SRC='b.png'>)"
                                          << R"(<img src="env-file:///p/a.png"><link href="env-file:///p/s.css"><img SRC='env-file:///p/b.png'>)";
    }
    void rewrite()
    {
        QFETCH(QString, base);
        QFETCH(QString, html);
        QFETCH(QString, expected);
        // "-" stands for a missing base because a table cell holds a plain QString and cannot
        // itself be nullopt.
        const std::optional<QString> basePath = base == QLatin1String("-") ? std::nullopt : std::optional(base);
        QCOMPARE(rewriteRelativeResources(html, QStringLiteral("E"), basePath), expected);
        // Without an environment nothing is touched.
        QCOMPARE(rewriteRelativeResources(html, std::nullopt, basePath), html);
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("absolute under workspace") << "" << "/workspace/assets/x.png" << "assets/x.png";
        QTest::newRow("absolute") << "docs" << "/assets/x.png" << "assets/x.png";
        // The workspace folder is dropped when it comes from the base as well, not just when the
        // reference names it.
        QTest::newRow("base under workspace") << "workspace/site" << "a.css" << "site/a.css";
        // The first ".." removes "reports"; the second finds nothing left to remove and is
        // ignored, so the result is "a.png" rather than a path that starts with "..".
        QTest::newRow("too many ups") << "reports" << "../../a.png" << "a.png";
        QTest::newRow("empty and dot segments") << "" << "a//b/./c.png" << "a/b/c.png";
        QTest::newRow("leading dot slash") << "d" << "./x.png" << "d/x.png";
        // The base is walked too: "site/pages/../css" becomes "site/css", then "../img/a.png"
        // leaves "css" and gives "site/img/a.png".
        QTest::newRow("base that climbs") << "site/pages/../css" << "../img/a.png" << "site/img/a.png";
        QTest::newRow("base with dot segments") << "./site/./pages" << "a.css" << "site/pages/a.css";
        QTest::newRow("base that climbs past the root") << "../../site" << "a.css" << "site/a.css";
        // From the root, "." and ".." are walked as a browser walks them, never above the root.
        QTest::newRow("root with a dot segment") << "docs" << "/./p/x.png" << "p/x.png";
        QTest::newRow("root that climbs") << "docs" << "/../x.png" << "x.png";
        QTest::newRow("root that climbs in the middle") << "" << "/a/b/../../c/./d.png" << "c/d.png";
        // This fixes the order of the steps. The address begins with "/..", so the workspace
        // folder shows up as the first segment only after the climb is settled, and is taken off
        // then.
        QTest::newRow("root climbing into the workspace folder") << "docs" << "/../workspace/a.png" << "a.png";
        // The dot-segment examples of the address standard, from a page in "b/c" (the folder of
        // "/b/c/d;p"); a trailing "/" names the folder itself.
        const char *const standard[][2] = {
            {"g", "b/c/g"},          {"./g", "b/c/g"},      {"g/", "b/c/g"},         {"/g", "g"},
            {".", "b/c"},            {"./", "b/c"},         {"..", "b"},             {"../", "b"},
            {"../g", "b/g"},         {"../..", ""},         {"../../", ""},          {"../../g", "g"},
            {"../../../g", "g"},     {"../../../../g", "g"}, {"/./g", "g"},          {"/../g", "g"},
            {"g.", "b/c/g."},        {".g", "b/c/.g"},      {"g..", "b/c/g.."},      {"..g", "b/c/..g"},
            {"./../g", "b/g"},       {"./g/.", "b/c/g"},    {"g/./h", "b/c/g/h"},    {"g/../h", "b/c/h"},
            {"/a/b/c/./../../g", "a/g"}, {"mid/content=5/../6", "b/c/mid/6"},
        };
        for (const auto &[reference, resolved] : standard)
            QTest::newRow(qPrintable(QStringLiteral("standard %1").arg(QLatin1String(reference))))
                << "b/c" << reference << resolved;
        // Addresses of many segments cost their length.
        QTest::newRow("100,000 steps there and back") << "d" << QStringLiteral("a/../").repeated(100000) + "x.png"
                                                      << "d/x.png";
        // One climb removes "d" and the other 99,999 happen at the root, where each must be
        // dropped cheaply.
        QTest::newRow("100,000 climbs") << "d" << QStringLiteral("../").repeated(100000) + "x.png" << "x.png";
        // 50,000 folders down and 49,999 back leave a single "a" below "d".
        QTest::newRow("50,000 deep, then back") << "d"
                                                << QStringLiteral("a/").repeated(50000) + QStringLiteral("../").repeated(49999)
                + "x.png" << "d/a/x.png";
    }
    void resolve()
    {
        QFETCH(QString, base);
        QFETCH(QString, reference);
        QFETCH(QString, resolved);
        // An empty base cell means no base. An empty result is a valid answer: "../.." from "b/c"
        // is the root itself.
        QCOMPARE(resolveRelativePath(reference, base.isEmpty() ? std::nullopt : std::optional(base)), resolved);
    }

    void darkStyle()
    {
        // The head tag is found whatever its case and written back in lower case with the style
        // right behind it, while the tag before it keeps its capitals.
        const QString upper = injectDarkStyle(QStringLiteral("<HTML><HEAD><title>t</title></HEAD><body>x</body></HTML>"));
        QVERIFY(upper.startsWith(QStringLiteral("<HTML><head><style>")));
        QVERIFY(upper.contains(QStringLiteral("color-scheme: dark;")));
        // One style however often the page repeats its head.
        const QString twice = injectDarkStyle(QStringLiteral("<head></head><head></head>"));
        QCOMPARE(twice.count(QStringLiteral("<style>")), 1);
        QVERIFY(twice.startsWith(QStringLiteral("<head><style>")));
        QVERIFY(twice.endsWith(QStringLiteral("</style></head><head></head>")));
        // With an html tag but no head, a complete head is put between the html tag and the body.
        const QString htmlOnly = injectDarkStyle(QStringLiteral("<html><body>x</body></html>"));
        QVERIFY(htmlOnly.startsWith(QStringLiteral("<html><head><style>")));
        QVERIFY(htmlOnly.contains(QStringLiteral("</style></head><body>x")));
        // Text with neither tag is wrapped in a whole document that declares its character set.
        const QString fragment = injectDarkStyle(QStringLiteral("<p>hi</p>"));
        QVERIFY(fragment.startsWith(QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n    <meta charset=\"UTF-8\">")));
        QVERIFY(fragment.contains(QStringLiteral("<body>\n    <p>hi</p>\n</body>\n</html>")));
    }

    void mimeTypes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("type");
        QTest::newRow("upper-case png") << "PHOTO.PNG" << "image/png";
        QTest::newRow("jpeg") << "a/b.jpeg" << "image/jpeg";
        QTest::newRow("svg") << "i.svg" << "image/svg+xml";
        QTest::newRow("css") << "s.css" << "text/css";
        QTest::newRow("js") << "s.js" << "application/javascript";
        QTest::newRow("htm") << "p.htm" << "text/html";
        QTest::newRow("woff2") << "f.woff2" << "font/woff2";
        // What follows the last dot decides: "gz" has no type of its own here, so the general
        // binary type is returned. In the next row the ending is "png?v=2", which is not "png"
        // either.
        QTest::newRow("double extension") << "archive.tar.gz" << "application/octet-stream";
        QTest::newRow("query in the name") << "a.png?v=2" << "application/octet-stream";
        QTest::newRow("no extension") << "Makefile" << "application/octet-stream";
    }
    void mimeTypes()
    {
        QFETCH(QString, path);
        QFETCH(QString, type);
        QCOMPARE(schemeHandlerMimeType(path), type);
    }

    void zoomArithmetic()
    {
        ZoomState zoom;
        zoom.setImageSize(QSizeF(400, 200));
        // The scale is the smaller of 200/400 and 400/200, so 0.5: the image becomes 200 by 100,
        // and (400 - 100) / 2 puts its top at 150.
        zoom.setBounds(QSizeF(200, 400));
        // A landscape image in a portrait view: fitted to the width, centred vertically.
        QCOMPARE(zoom.fittedRect(), QRectF(0, 150, 200, 100));
        QCOMPARE(zoom.imageRect(), QRectF(0, 150, 200, 100));
        // A double click at 1 doubles around the point, which moves to the middle.
        zoom.doubleTap(QPointF(100, 200));
        QCOMPARE(zoom.zoom(), 2.0);
        // The image rectangle is the fitted one times the zoom, less the offset. The tapped point
        // lies at (200, 400) in the doubled content and belongs at the view's middle (100, 200),
        // so the offset is (100, 200): x is 0 - 100 and y is 300 - 200.
        QCOMPARE(zoom.imageRect(), QRectF(-100, 100, 400, 200));
        // At a zoom other than 1 the double click goes back to 1 and clears the offset, wherever
        // it lands.
        zoom.doubleTap(QPointF(10, 10));
        QCOMPARE(zoom.zoom(), 1.0);
        QCOMPARE(zoom.offset(), QPointF());
        // Zoom stays within 1 and 5 and keeps the point under the pointer.
        zoom.zoomAt(QPointF(50, 200), 100);
        QCOMPARE(zoom.zoom(), 5.0);
        // The point scaled by 5 is (250, 1000); taking away its place on screen, (50, 200), leaves
        // the offset that holds it still.
        QCOMPARE(zoom.offset(), QPointF(200, 800));
        zoom.zoomAt(QPointF(50, 200), 0.1);
        QCOMPARE(zoom.zoom(), 1.0);
        QCOMPARE(zoom.imageRect(), QRectF(0, 150, 200, 100));
        // Panning never shows beyond the content.
        zoom.zoomAt(QPointF(0, 0), 2);
        zoom.pan(QPointF(500, 500));
        QCOMPARE(zoom.offset(), QPointF(0, 0));
        zoom.pan(QPointF(-1000, -1000));
        // The offset ends at the scaled content less the view: 400 - 200 across and 800 - 400
        // down. The drag towards positive values above stopped at 0, the other end of the range.
        QCOMPARE(zoom.offset(), QPointF(200, 400));
    }

    // The view's size has not been given yet, so there is nothing to fit the image into and the
    // rectangle must come out empty.
    void zoomWithoutSizeDrawsNothing()
    {
        ZoomState zoom;
        zoom.setImageSize(QSizeF(10, 10));
        QVERIFY(zoom.imageRect().isEmpty());
    }

    void tempCopiesAreConfined_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "report.pdf" << "report.pdf";
        QTest::newRow("climbing") << "../../etc/passwd" << "passwd";
        // Backslashes separate folders here on every platform, otherwise the whole text would be
        // one odd file name.
        QTest::newRow("backslashes") << "..\\..\\x.txt" << "x.txt";
        QTest::newRow("dot dot alone") << ".." << "file";
        QTest::newRow("empty") << "" << "file";
        QTest::newRow("absolute") << "/tmp/x" << "x";
    }
    void tempCopiesAreConfined()
    {
        QFETCH(QString, name);
        QFETCH(QString, written);
        const std::optional<QString> first = TempCopy::reserve(QStringLiteral("preview"), name);
        // Both paths are reserved before either file is written, so they cannot differ merely
        // because the first file was found on disk.
        const std::optional<QString> second = TempCopy::reserve(QStringLiteral("preview"), name);
        await(FileWriter::writeWhole(*first, FileWriter::Reader::application, "one"));
        await(FileWriter::writeWhole(*second, FileWriter::Reader::application, "two"));
        QCOMPARE(QFileInfo(*first).fileName(), written);
        // The slash is part of the check: without it a neighbouring folder whose name begins alike
        // would pass.
        QVERIFY(first->startsWith(AppPaths::privateTempDirectory() + QLatin1Char('/')));
        // Two copies of one name live apart, and removing one leaves the other.
        QVERIFY(*first != *second);
        TempCopy::remove(*first);
        // Removed on a worker.
        QTRY_VERIFY(!QFile::exists(*first));
        QFile kept(*second);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("two"));
        // Written for the application as reader, the copy must give neither the group nor others
        // read access; the mask leaves just those two bits.
        QCOMPARE(int(kept.permissions() & (QFile::ReadGroup | QFile::ReadOther)), 0);
        TempCopy::remove(*second);
        // Nothing outside the private folder is ever removed.
        QTemporaryFile outside;
        // A QTemporaryFile has no name until it is opened.
        QVERIFY(outside.open());
        TempCopy::remove(outside.fileName());
        // Removal may still be queued on the pool. Checking before the pool is idle would find the
        // file present even if it were about to be deleted.
        worker::pool().waitForDone();
        QVERIFY(QFile::exists(outside.fileName()));
    }
};

// No GUI application is needed, as the zoom test works on plain rectangles. The core application
// still supplies the event loop that the waiting checks run on.
QTEST_GUILESS_MAIN(PreviewTextTest)
#include "tst_preview_text.moc"
