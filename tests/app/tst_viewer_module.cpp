// The web and PDF viewers come from a module the preview loads on first use. Through the
// application's own wiring: a start maps neither engine; without the module, or as root with the
// browser sandbox on, the preview says why in words and offers Download; after that cold start an
// HTML page and a PDF open through the real preview. This program links neither engine itself,
// so what its own memory map shows is what the application loaded.
#include "app/AccountLink.h"
#include "app/AppDelegate.h"
#include "app/RootView.h"
#include "app/SceneDelegate.h"
#include "app/brevantoApp.h"
#include "files/FilePreview.h"
#include "files/UnifiedFilePreviewView.h"
#include "files/ViewerModuleLoader.h"

#include "platform/Catalog.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/StyleSheet.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>
#include "PatientWaits.h"

using namespace brevanto;

namespace {

const QStringList engines{QStringLiteral("libQt6WebEngine"), QStringLiteral("libQt6Quick"), QStringLiteral("libQt6Qml"),
                          QStringLiteral("libQt6Pdf")};

// The engines' libraries this process has mapped.
QStringList mappedEngines()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString path = QString::fromUtf8(line.mid(line.indexOf('/')));
        for (const QString &engine : engines) {
            if (path.contains(engine) && !found.contains(path))
                found.append(path);
        }
    }
    return found;
}

QByteArray pdfBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.drawText(200, 200, QStringLiteral("First page"));
    writer.newPage();
    painter.drawText(200, 200, QStringLiteral("Second page"));
    painter.end();
    return bytes;
}

QWidget *childOfClass(QWidget *root, const char *className)
{
    for (QWidget *child : root->findChildren<QWidget *>()) {
        if (child->inherits(className))
            return child;
    }
    return nullptr;
}

// Whether a picture of the widget holds a white pixel: a PDF page, painted on the dark ground.
bool showsAWhitePage(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            if (image.pixel(x, y) == qRgb(255, 255, 255))
                return true;
        }
    }
    return false;
}

CapsuleButton *buttonTitled(QWidget *root, const QString &title)
{
    for (CapsuleButton *button : root->findChildren<CapsuleButton *>()) {
        if (button->text() == title && button->isVisibleTo(root))
            return button;
    }
    return nullptr;
}

} // namespace

class ViewerModuleTest : public QObject {
    Q_OBJECT

    std::unique_ptr<brevantoApp> app;
    QTemporaryDir noModule;
    QString savedName;

    QWidget *window() const { return app->scene()->window(); }

    // Opens a file through the application's preview and waits for its viewer; nullptr when none
    // came.
    UnifiedFilePreviewView *open(const QString &name, const QByteArray &bytes, const QString &extension)
    {
        FilePreview::open(FilePreviewSource::directData(name, bytes, extension), app->rootContent());
        UnifiedFilePreviewView *found = nullptr;
        (void)QTest::qWaitFor([&] {
            found = window()->findChild<UnifiedFilePreviewView *>();
            return found && found->content() == UnifiedFilePreviewView::Content::viewer;
        });
        return found && found->content() == UnifiedFilePreviewView::Content::viewer ? found : nullptr;
    }

    // Closes the preview's sheet as its Close button does.
    void close(UnifiedFilePreviewView *preview)
    {
        QPointer<UnifiedFilePreviewView> guard(preview);
        QObject *sheet = preview->parent();
        while (sheet && !qobject_cast<Sheet *>(sheet))
            sheet = sheet->parent();
        QVERIFY(sheet);
        qobject_cast<Sheet *>(sheet)->dismiss();
        QTRY_VERIFY(!guard);
    }

    // The viewer says why it cannot show the file, and its Download button saves a copy.
    void expectReasonAndDownload(UnifiedFilePreviewView *preview, const QString &reason, const QString &name)
    {
        QWidget *viewer = preview->viewer();
        QVERIFY(viewer);
        bool said = false;
        for (QLabel *label : viewer->findChildren<QLabel *>())
            said = said || label->text() == reason;
        QVERIFY2(said, qPrintable(reason));
        CapsuleButton *download = buttonTitled(viewer, L("preview_download"));
        QVERIFY(download);
        savedName.clear();
        QTest::mouseClick(download, Qt::LeftButton);
        // The copy is written away from the main thread first.
        QTRY_COMPARE(savedName, name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        UnifiedFilePreviewView::setSaveLocationChooser(
            [this](QWidget *, const QString &, const QString &name) { savedName = name; });
        app = std::make_unique<brevantoApp>(AccountLink{}, AppDelegate::Hooks{});
        app->start();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    void cleanupTestCase()
    {
        UnifiedFilePreviewView::setSaveLocationChooser({});
        app.reset();
    }

    void theExecutableLinksNoEngine()
    {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {QStringLiteral(BREVANTO_APP_DIR "/brevanto")});
        QVERIFY(ldd.waitForFinished(30000));
        const QString listing = QString::fromUtf8(ldd.readAllStandardOutput());
        QVERIFY2(listing.contains(QLatin1String("libQt6Widgets")), qPrintable(listing));
        for (const QString &engine : engines)
            QVERIFY2(!listing.contains(engine), qPrintable(engine + QStringLiteral(" in:\n") + listing));
    }

    void aStartMapsNoEngine()
    {
        QVERIFY(window()->isVisible());
        QCOMPARE(mappedEngines(), QStringList());
        QVERIFY(!ViewerModuleLoader::isLoaded());
    }

    void withoutTheModuleThePreviewSaysSo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("html") << "page.html" << QByteArray("<p>Hello</p>");
        QTest::newRow("pdf") << "report.pdf" << pdfBytes();
    }
    void withoutTheModuleThePreviewSaysSo()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        qputenv("BREVANTO_VIEWERS_DIR", noModule.path().toUtf8());
        UnifiedFilePreviewView *preview = open(name, bytes, name.section(u'.', -1));
        QVERIFY(preview);
        expectReasonAndDownload(preview, L("viewer_module_missing"), name);
        QVERIFY(!ViewerModuleLoader::isLoaded());
        QCOMPARE(mappedEngines(), QStringList());
        close(preview);
    }

    // A process that did not prepare the shared GL context gets words, not a crash of the engine.
    void withoutTheSharedContextWebPagesSaySo()
    {
        qputenv("BREVANTO_VIEWERS_DIR", BREVANTO_APP_DIR);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
        UnifiedFilePreviewView *preview = open(QStringLiteral("page.html"), "<p>Hello</p>", QStringLiteral("html"));
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
        QVERIFY(preview);
        expectReasonAndDownload(preview, L("viewer_web_unavailable"), QStringLiteral("page.html"));
        QVERIFY(!childOfClass(preview, "QWebEngineView"));
        close(preview);
    }

    void asRootWithTheSandboxOnWebPagesSaySo()
    {
        if (::getuid() != 0 && ::geteuid() != 0)
            QSKIP("the browser engine's refusal concerns root only");
        qputenv("BREVANTO_VIEWERS_DIR", BREVANTO_APP_DIR);
        const QByteArray sandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        UnifiedFilePreviewView *preview = open(QStringLiteral("page.html"), "<p>Hello</p>", QStringLiteral("html"));
        if (!sandbox.isNull())
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox);
        if (!flags.isNull())
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
        QVERIFY(preview);
        // The process is still here to say so.
        expectReasonAndDownload(preview, L("viewer_web_refused_as_root"), QStringLiteral("page.html"));
        QVERIFY(!childOfClass(preview, "QWebEngineView"));
        close(preview);
    }

    void afterAColdStartPagesAndPdfsOpen()
    {
        qputenv("BREVANTO_VIEWERS_DIR", BREVANTO_APP_DIR);
        UnifiedFilePreviewView *page = open(
            QStringLiteral("page.html"),
            "<html><head><title>Plain</title></head><body><p>Hello</p>"
            "<script>document.title = 'Ran ' + document.querySelector('p').textContent;</script></body></html>",
            QStringLiteral("html"));
        QVERIFY(page);
        // (The page is made ready on a worker before its web view is made.)
        QWidget *web = nullptr;
        QTRY_VERIFY((web = childOfClass(page, "QWebEngineView")));
        QTRY_COMPARE(web->property("title").toString(), QStringLiteral("Ran Hello"));
        close(page);

        UnifiedFilePreviewView *pdf = open(QStringLiteral("report.pdf"), pdfBytes(), QStringLiteral("pdf"));
        QVERIFY(pdf);
        QWidget *pages = childOfClass(pdf, "brevanto::PdfPageView");
        QVERIFY(pages);
        auto *document = pages->property("document").value<QObject *>();
        QVERIFY(document);
        QCOMPARE(document->property("pageCount").toInt(), 2);
        QTRY_VERIFY(showsAWhitePage(pages));
        close(pdf);

        const QStringList mapped = mappedEngines();
        QVERIFY2(!mapped.filter(QStringLiteral("libQt6WebEngineCore")).isEmpty(), qPrintable(mapped.join(u'\n')));
        QVERIFY2(!mapped.filter(QStringLiteral("libQt6Pdf")).isEmpty(), qPrintable(mapped.join(u'\n')));
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir data;
    QTemporaryDir emptyResources;
    qputenv("BREVANTO_DATA_ROOT", data.path().toUtf8());
    qputenv("BREVANTO_RESOURCES_DIR", emptyResources.path().toUtf8());
    // As the application does: the module's web views share their GL context.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    StyleSheet::install(application);
    ViewerModuleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewer_module.moc"
