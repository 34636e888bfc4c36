// The file screens against the service's stand-in: a real workspace to browse, change, preview.
// With BREVANTO_SCREENSHOT_DIR set it keeps pictures of what it shows.
#include "FileDialogs.h"
#include "ManualClock.h"
#include "RunTask.h"
#include "Screenshot.h"
#include "FileRoutes.h"
#include "StandinService.h"
#include "Pictures.h"

#include "files/BriefingViewerSheet.h"
#include "files/FileTableModel.h"
#include "files/FileTableView.h"
#include "files/FilesView.h"
#include "files/FilesViewModel.h"
#include "files/FolderContentView.h"
#include "files/NameQuestion.h"
#include "files/UnifiedFilePreviewView.h"
#include "files/ZoomableImageView.h"

#include "account/BillingManager.h"
#include "app/WindowDropTarget.h"
#include "app/WindowToolbar.h"
#include "app/WindowToolbarModel.h"
#include "app/state/AppState.h"
#include "app/state/MacNotifications.h"
#include "app/state/MacUserInfo.h"
#include "platform/ApiKeyProvider.h"
#include "platform/Catalog.h"
#include "platform/AppPaths.h"
#include "platform/NotificationBus.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/StyleSheet.h"
#include "platform/ui/TextPrompt.h"
#include "service/APIClient.h"
#include "service/EnvironmentsManager.h"
#include "service/FilesManager.h"
#include "threads/ThreadsManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include "PatientWaits.h"
#include "WebPages.h"

using namespace brevanto;
using brevanto::test::pngBytes;

namespace {

const QString project = QStringLiteral("demo-files");

QStringList rowKeys(const QList<FileListItem> &items)
{
    QStringList out;
    for (const FileListItem &item : items)
        out.append(item.fullPath);
    return out;
}

void waitForPage(QWebEngineView *view)
{
    (void)brevanto::test::waitForLoad(view);
    // Give the page's images a moment to paint before a picture is taken.
    QTest::qWait(qEnvironmentVariableIsSet("BREVANTO_SCREENSHOT_DIR") ? 1500 : 0);
}


// The ways a file comes into the workspace from the file screens, and how the person answers.
enum class Road { uploadFile, uploadPhoto, dropOnScreen, dropOnOpenFolderRow, dropOnClosedFolderRow, uploadFileOnFolderScreen };
enum class Answer { none, returnKey, escapeKey, replace };

// The window as the app builds it for the files: its toolbar, the file browser in it and the
// window's drop target.
struct FilesWindow {
    BillingManager billing;
    WindowToolbarModel toolbarModel{NotificationBus::shared()};
    QMainWindow window;
    WindowToolbar *toolbar;
    FilesView *view;

    explicit FilesWindow(AppState &appState)
    {
        toolbar = new WindowToolbar(toolbarModel, billing, &window);
        window.addToolBar(Qt::TopToolBarArea, toolbar);
        view = new FilesView(appState);
        window.setCentralWidget(view);
        new WindowDropTarget(&window, toolbarModel);
        window.resize(1100, 700);
        window.show();
        NotificationBus::shared().post(MacNotification::macDetailViewChanged,
                                       {{QStringLiteral("detail"), QStringLiteral("files")}});
        view->setOnScreen(true);
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
    }
};

// Opens the toolbar's menu `identifier` with a click and clicks its entry `entry`.
bool chooseFromMenu(FilesWindow &shown, const QString &identifier, const QString &entry)
{
    QAbstractButton *button = nullptr;
    if (!QTest::qWaitFor([&] { return (button = qobject_cast<QAbstractButton *>(shown.toolbar->itemWidget(identifier))); }))
        return false;
    QMenu *menu = nullptr;
    QAction *choice = nullptr;
    const bool shows = QTest::qWaitFor([&] {
        if (!menu) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        for (QAction *action : menu->actions()) {
            if (action->text() == entry && action->isEnabled())
                choice = action;
        }
        if (!choice)
            menu->close();
        return choice != nullptr;
    });
    if (!shows)
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(choice).center());
    return true;
}

// Files dragged from the desktop and dropped on the window at `at` (window coordinates).
void dropFromDesktop(QMainWindow &window, QPoint at, const QStringList &paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
}

QMessageBox *shownBox(QWidget &window)
{
    for (QMessageBox *box : window.findChildren<QMessageBox *>()) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

QAbstractButton *buttonTitled(QMessageBox *box, const QString &title)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

} // namespace

class FilesEndToEndTest : public QObject {
    Q_OBJECT

    standin::StandinService service{project};
    QString baseUrl;
    AppState appState;

    standin::FileRoutes &files() { return *service.routes<standin::FileRoutes>(); }

    void prepare(QWidget &widget)
    {
        widget.resize(1100, 700);
        widget.show();
    }

private Q_SLOTS:
    void initTestCase()
    {
        static QTemporaryDir root;
        qputenv("BREVANTO_DATA_ROOT", root.path().toUtf8());
        StyleSheet::install(*qApp);
        const quint16 port = service.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port != 0);
        baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
        // The stand-in trusts the identity emulator's unsigned tokens of its demo project.
        auto part = [](const QJsonObject &object) {
            return QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64(QByteArray::Base64UrlEncoding
                                                                                | QByteArray::OmitTrailingEquals);
        };
        const QByteArray token = part({{"alg", "none"}}) + '.' + part({{"aud", project}, {"user_id", "files-user"}}) + '.';
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/api/user/streaming-key")));
        request.setRawHeader("Authorization", "Bearer " + token);
        QNetworkReply *reply = network.get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(brevanto::test::waitForSignal(finished));
        const QString key = QJsonDocument::fromJson(reply->readAll()).object().value("apiKey").toString();
        QVERIFY(!key.isEmpty());
        APIClient::shared().setEndpoint(baseUrl);
        ApiKeyProvider::setSource([key] { return std::optional<QString>(key); });
        Defaults::standard().setValue(QStringLiteral("selectedEnvironmentId"), QString());
    }

    // Nothing is replaced that the screen has not shown. "site" is open in the tree; its own
    // screen takes a file named notes.txt from the desktop; back in the tree, the root's
    // notes.txt dropped on the "site" row is refused, and site/notes.txt keeps what was uploaded.
    // The tree shows the upload once it is on top again.
    void aDropNeverReplacesWhatAnotherScreenAdded()
    {
        FilesView view(appState);
        prepare(view);
        view.setOnScreen(true);
        FilesViewModel &model = view.model();
        QTRY_COMPARE(model.content(), FilesViewModel::Content::list);
        NotificationBus &bus = NotificationBus::shared();
        BillingManager billing;
        WindowToolbarModel toolbarModel(bus);
        QMainWindow window;
        auto &toolbar = *new WindowToolbar(toolbarModel, billing, &window);
        window.addToolBar(Qt::TopToolBarArea, &toolbar);
        window.show();
        bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), QStringLiteral("files")}});
        QStringList errors;
        connect(&model, &FileScreenModel::errorRaised, this, [&](const QString &text) { errors.append(text); });

        FileTableView *table = view.table();
        const auto site = [&] {
            return table->visualRect(table->fileModel()->index(table->fileModel()->rowOf(QStringLiteral("site")), 0)).center();
        };
        // Opened in place with a click, then as a screen of its own with a double click.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, site());
        QTRY_VERIFY(model.tree().hasChildren(QStringLiteral("site")));
        QVERIFY(!rowKeys(model.visibleItems()).contains(QStringLiteral("site/notes.txt")));
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, site());
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, site());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, site());
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, site());
        auto *folder = qobject_cast<FolderContentView *>(view.stack()->top());
        QVERIFY(folder);
        QCOMPARE(folder->model().folderPath(), QStringLiteral("site"));
        QTRY_COMPARE(folder->model().content(), FolderViewModel::Content::list);

        // A file from the desktop dropped on the folder's screen.
        QTemporaryDir desktop;
        QFile dropped(desktop.filePath(QStringLiteral("notes.txt")));
        QVERIFY(dropped.open(QIODevice::WriteOnly));
        dropped.write("uploaded into site");
        dropped.close();
        bus.post(MacNotification::macFileDropEntered);
        bus.post(MacNotification::macFileDropPerformed,
                 {{MacNotificationKey::providers,
                   QVariantList{QVariant::fromValue(DropItemProvider{QUrl::fromLocalFile(dropped.fileName()), {}, {}, false})}}});
        bus.post(MacNotification::macFileDropExited);
        QTRY_VERIFY(!folder->model().isUploading());
        QTRY_VERIFY(rowKeys(folder->model().rows()).contains(QStringLiteral("site/notes.txt")));

        // Back in the tree, the root's notes.txt dropped on the "site" row.
        QTest::mouseClick(qobject_cast<QAbstractButton *>(toolbar.itemWidget(QStringLiteral("folderBack"))), Qt::LeftButton);
        QCOMPARE(view.stack()->top(), view.stack()->widget(0));
        bus.post(MacNotification::macFileDropEntered);
        const QPoint at = table->viewport()->mapTo(view.window(), site());
        bus.post(MacNotification::macFileDropUpdated, {{MacNotificationKey::x, double(at.x())},
                                                       {MacNotificationKey::y, double(at.y())}});
        QCOMPARE(model.dropTargetPath(), QStringLiteral("site"));
        bus.post(MacNotification::macFileDropPerformed,
                 {{MacNotificationKey::providers,
                   QVariantList{QVariant::fromValue(
                       DropItemProvider{std::nullopt, FileScreenModel::internalFilePathType, "notes.txt", true})}}});
        bus.post(MacNotification::macFileDropExited);
        QTRY_VERIFY(!model.isUploading());
        QCOMPARE(errors, QStringList{L("failed_to_move_file_error",
                                       {QStringLiteral("notes.txt"), L("files_name_taken", {QStringLiteral("site/notes.txt")})})});
        QCOMPARE(test::await(FilesManager::shared().downloadFile(QStringLiteral("env-standin"), QStringLiteral("site/notes.txt"))),
                 QByteArray("uploaded into site"));
        QTRY_VERIFY(rowKeys(model.visibleItems()).contains(QStringLiteral("site/notes.txt")));
        QVERIFY(rowKeys(model.visibleItems()).contains(QStringLiteral("notes.txt")));
        test::keepScreenshot(&view, QStringLiteral("files-drop-refused"));

        // A rename onto that name is refused the same way.
        EnvironmentFile page;
        page.path = QStringLiteral("site/index.html");
        test::await(model.renameFile(page, QStringLiteral("notes.txt")));
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors.last(), L("failed_to_rename_error", {L("files_name_taken", {QStringLiteral("site/notes.txt")})}));
        QCOMPARE(test::await(FilesManager::shared().downloadFile(QStringLiteral("env-standin"), QStringLiteral("site/notes.txt"))),
                 QByteArray("uploaded into site"));
    }

    void browsesAndChangesTheWorkspace()
    {
        FilesView view(appState);
        prepare(view);
        view.setOnScreen(true);
        FilesViewModel &model = view.model();
        QTRY_COMPARE(model.content(), FilesViewModel::Content::list);
        QCOMPARE(model.environmentId(), std::optional<QString>(QStringLiteral("env-standin")));
        QCOMPARE(rowKeys(model.visibleItems()),
                 (QStringList{"docs", "images", "reports", "site", "notes.txt", "README.md"}));

        model.toggleFolder(QStringLiteral("site"));
        QTRY_VERIFY(model.tree().hasChildren(QStringLiteral("site")));
        model.toggleFolder(QStringLiteral("site/img"));
        model.toggleFolder(QStringLiteral("docs"));
        QTRY_VERIFY(model.tree().hasChildren(QStringLiteral("site/img")) && model.tree().hasChildren(QStringLiteral("docs")));
        // Natural order inside a folder: 2 before 10.
        QCOMPARE(rowKeys(model.visibleItems()).mid(1, 3),
                 (QStringList{"docs/guide.md", "docs/meeting notes 2.txt", "docs/meeting notes 10.txt"}));
        model.handleRowClick(model.visibleItems().at(2), Qt::NoModifier);
        model.handleRowClick(model.visibleItems().at(3), Qt::ShiftModifier);
        test::keepScreenshot(&view, QStringLiteral("files-tree"));

        // A window drag over a folder row tints it and outlines the screen.
        NotificationBus &bus = NotificationBus::shared();
        bus.post(MacNotification::macFileDropEntered);
        FileTableView *table = view.table();
        const int siteRow = table->fileModel()->rowOf(QStringLiteral("site"));
        const QPoint site = table->viewport()->mapTo(view.window(), table->visualRect(table->fileModel()->index(siteRow, 0)).center());
        bus.post(MacNotification::macFileDropUpdated, {{MacNotificationKey::x, double(site.x())},
                                                       {MacNotificationKey::y, double(site.y())}});
        QCOMPARE(model.dropTargetPath(), QStringLiteral("site"));
        test::keepScreenshot(&view, QStringLiteral("files-drop-highlight"));

        // Three files dropped into "site": the overlay counts them, then the listing has them.
        QTemporaryDir outside;
        QList<DropItemProvider> providers;
        for (const char *name : {"alpha.txt", "beta.txt", "gamma.txt"}) {
            QFile file(outside.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("dropped");
            providers.append(DropItemProvider{QUrl::fromLocalFile(file.fileName()), {}, {}, false});
        }
        bus.post(MacNotification::macFileDropPerformed, {{MacNotificationKey::providers,
                                                          QVariantList{QVariant::fromValue(providers.at(0)),
                                                                       QVariant::fromValue(providers.at(1)),
                                                                       QVariant::fromValue(providers.at(2))}}});
        QVERIFY(model.isUploading());
        test::keepScreenshot(&view, QStringLiteral("files-upload-overlay"));
        bus.post(MacNotification::macFileDropExited);
        QTRY_VERIFY(!model.isUploading());
        // The open folder the files went into shows them.
        QTRY_VERIFY(rowKeys(model.visibleItems()).contains(QStringLiteral("site/gamma.txt")));

        // Move a row by dragging it inside the window, then make, rename and delete.
        model.handleDrop({DropItemProvider{std::nullopt, FileScreenModel::internalFilePathType, "notes.txt", true}},
                         QStringLiteral("docs"));
        QTRY_VERIFY(!rowKeys(model.visibleItems()).contains(QStringLiteral("notes.txt")));
        test::await(model.createFolder(QStringLiteral(" drafts ")));
        QVERIFY(rowKeys(model.visibleItems()).contains(QStringLiteral("drafts")));
        EnvironmentFile readme;
        readme.path = QStringLiteral("README.md");
        test::await(model.renameFile(readme, QStringLiteral("READ ME #1.md")));
        QVERIFY(rowKeys(model.visibleItems()).contains(QStringLiteral("READ ME #1.md")));
        EnvironmentFile drafts;
        drafts.path = QStringLiteral("drafts");
        drafts.type = QStringLiteral("directory");
        test::await(model.deleteFile(drafts));
        QVERIFY(!rowKeys(model.visibleItems()).contains(QStringLiteral("drafts")));

        model.setSelectMode(true);
        model.handleRowClick(model.visibleItems().at(0), Qt::NoModifier);
        model.handleRowClick(model.visibleItems().at(1), Qt::NoModifier);
        test::keepScreenshot(&view, QStringLiteral("files-select-mode"));
        model.setSelectMode(false);

        // A nested folder opens as a screen of its own, listing itself, under the window's
        // toolbar as in the app.
        BillingManager billing;
        WindowToolbarModel toolbarModel(bus);
        QMainWindow window;
        auto &toolbar = *new WindowToolbar(toolbarModel, billing, &window);
        window.addToolBar(Qt::TopToolBarArea, &toolbar);
        window.show();
        bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), QStringLiteral("files")}});
        view.openFolder(QStringLiteral("site/img"));
        auto *folder = qobject_cast<FolderContentView *>(view.stack()->top());
        QVERIFY(folder);
        QCOMPARE(folder->model().folderPath(), QStringLiteral("site/img"));
        QCOMPARE(FileScreenModel::currentDropDepth(), 2);
        QTRY_COMPARE(folder->model().content(), FolderViewModel::Content::list);
        QCOMPARE(folder->model().rows().size(), 2);
        test::keepScreenshot(&view, QStringLiteral("folder-screen"));
        // The window toolbar's Back closes it, though no screen of "site" lies below it.
        auto *back = qobject_cast<QAbstractButton *>(toolbar.itemWidget(QStringLiteral("folderBack")));
        QVERIFY(back);
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(view.stack()->top(), view.stack()->widget(0));
        QCOMPARE(FileScreenModel::currentDropDepth(), 0);
        QVERIFY(!toolbar.itemWidget(QStringLiteral("folderBack")));

        // Two levels walked one at a time: Back closes one level each.
        view.openFolder(QStringLiteral("site"));
        auto *siteScreen = qobject_cast<FolderContentView *>(view.stack()->top());
        QVERIFY(siteScreen);
        QTRY_COMPARE(siteScreen->model().content(), FolderViewModel::Content::list);
        EnvironmentFile img;
        img.path = QStringLiteral("site/img");
        img.type = QStringLiteral("directory");
        siteScreen->openSubfolder(img);
        QCOMPARE(FileScreenModel::currentDropDepth(), 2);
        QTest::mouseClick(qobject_cast<QAbstractButton *>(toolbar.itemWidget(QStringLiteral("folderBack"))), Qt::LeftButton);
        QCOMPARE(view.stack()->top(), siteScreen);
        QCOMPARE(FileScreenModel::currentDropDepth(), 1);
        QTest::mouseClick(qobject_cast<QAbstractButton *>(toolbar.itemWidget(QStringLiteral("folderBack"))), Qt::LeftButton);
        QCOMPARE(view.stack()->top(), view.stack()->widget(0));
        QCOMPARE(FileScreenModel::currentDropDepth(), 0);
    }

    // When a run of an agent ends, the folders open in the tree are listed again: what it wrote
    // there shows without a refresh.
    void whatARunWroteShowsWhenItEnds()
    {
        FilesView view(appState);
        prepare(view);
        view.setOnScreen(true);
        FilesViewModel &model = view.model();
        QTRY_COMPARE(model.content(), FilesViewModel::Content::list);
        model.toggleFolder(QStringLiteral("reports"));
        QTRY_VERIFY(model.tree().hasChildren(QStringLiteral("reports")));
        const QString written = QStringLiteral("reports/battery-storage-2026.md");
        QVERIFY(!rowKeys(model.visibleItems()).contains(written));
        // The stand-in's runs write what their task's words ask for, as the local trial's do.
        service.setRunsByTaskWords(true);
        ThreadsManager &threads = ThreadsManager::shared();
        const Thread thread = test::await(threads.createThread(QStringLiteral("env-standin")));
        test::await(threads.sendMessage(thread.id, QStringLiteral("Research the prices of grid storage")));
        service.setRunsByTaskWords(false);
        QVERIFY(!threads.isStreaming());
        QTRY_VERIFY(rowKeys(model.visibleItems()).contains(written));
    }

    void previewsFromTheWorkspace_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("picture");
        QTest::newRow("html") << "site/index.html" << "preview-html";
        QTest::newRow("pdf") << "reports/summary.pdf" << "preview-pdf";
        QTest::newRow("image") << "images/photo.png" << "preview-image-zoomed";
        QTest::newRow("markdown") << "docs/guide.md" << "preview-markdown";
    }
    void previewsFromTheWorkspace()
    {
        QFETCH(QString, path);
        QFETCH(QString, picture);
        EnvironmentFile file;
        file.path = path;
        file.type = QStringLiteral("file");
        UnifiedFilePreviewView view(FilePreviewSource::environmentFile(file, QStringLiteral("env-standin")), appState,
                                    FilesManager::shared(), {});
        prepare(view);
        view.setOnScreen(true);
        QTRY_COMPARE(view.content(), UnifiedFilePreviewView::Content::viewer);
        // (A picture is read in the background.)
        QTRY_VERIFY(view.viewer());
        // (A page is made ready on a worker before its web view is made.)
        if (path.endsWith(QLatin1String(".html")))
            QTRY_VERIFY(view.viewer()->findChild<QWebEngineView *>());
        if (auto *web = view.viewer()->findChild<QWebEngineView *>()) {
            waitForPage(web);
            // The page's relative picture came through the scheme.
            QTRY_COMPARE(brevanto::test::evaluate(web, QStringLiteral("document.images[0].naturalWidth")).toInt(), 480);
        }
        // Pages render in the background; give them a moment before a picture is taken.
        if (qEnvironmentVariableIsSet("BREVANTO_SCREENSHOT_DIR"))
            QTest::qWait(1500);
        if (auto *image = qobject_cast<ZoomableImageView *>(view.viewer())) {
            QTest::mouseDClick(image, Qt::LeftButton, {}, QPoint(image->width() / 3, image->height() / 3));
            QCOMPARE(image->zoomState().zoom(), 2.0);
        }
        test::keepScreenshot(&view, picture);
    }

    void briefingFromTheStandin()
    {
        BriefingViewerSheet sheet(baseUrl + QStringLiteral("/briefing/2026-03-10"), QStringLiteral("2026-03-10"), {});
        prepare(sheet);
        QVERIFY(sheet.pageView());
        auto *web = sheet.findChild<QWebEngineView *>();
        QVERIFY(web);
        waitForPage(web);
        test::keepScreenshot(&sheet, QStringLiteral("briefing"));
        BriefingViewerSheet empty(std::nullopt, std::nullopt, {});
        prepare(empty);
        QVERIFY(!empty.pageView());
        test::keepScreenshot(&empty, QStringLiteral("briefing-none"));
    }

    // Nothing in the workspace is replaced without asking, whichever road a file takes in. The
    // names are read from the service the moment before the write, so a name the screen never
    // listed (written behind its back, or in a folder never opened) counts as well. A person's
    // upload or drop onto a taken name asks once (Return keeps both, Escape writes nothing);
    // a photo's name is ours, so a taken one moves on to the next free photo name unasked.
    void nothingReplacedWithoutAsking_data()
    {
        QTest::addColumn<int>("road");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("listed"); // in the workspace before the screen lists it
        QTest::addColumn<int>("answer");
        const auto row = [](const char *name, Road road, const char *folder, QStringList names, bool listed, Answer answer) {
            QTest::newRow(name) << int(road) << QString::fromUtf8(folder) << names << listed << int(answer);
        };
        row("Upload File at the top, listed: Return keeps both", Road::uploadFile, "", {"upload-listed.txt"}, true,
            Answer::returnKey);
        row("Upload File at the top, unlisted: Replace", Road::uploadFile, "", {"upload-unlisted.txt"}, false,
            Answer::replace);
        row("Upload File at the top: Escape writes nothing", Road::uploadFile, "", {"upload-kept.txt"}, true,
            Answer::escapeKey);
        row("Upload Photo at the top, listed", Road::uploadPhoto, "", {}, true, Answer::none);
        row("Upload Photo at the top, unlisted", Road::uploadPhoto, "", {}, false, Answer::none);
        row("drop on the top: Escape writes nothing", Road::dropOnScreen, "", {"dropped.txt"}, true, Answer::escapeKey);
        row("drop on an open folder row: Return keeps both", Road::dropOnOpenFolderRow, "site", {"site-notes.txt"}, true,
            Answer::returnKey);
        row("drop on a closed folder row never listed: Replace", Road::dropOnClosedFolderRow, "docs",
            {"closed-folder.txt"}, true, Answer::replace);
        row("Upload File on a folder screen, the name written behind its back", Road::uploadFileOnFolderScreen, "reports",
            {"late.txt"}, false, Answer::returnKey);
        row("a drop of two taken names asks once", Road::dropOnScreen, "", {"pair-a.txt", "pair-b.txt"}, true,
            Answer::returnKey);
    }
    void nothingReplacedWithoutAsking()
    {
        QFETCH(int, road);
        QFETCH(QString, folder);
        QFETCH(QStringList, names);
        QFETCH(bool, listed);
        QFETCH(int, answer);
        const Road how = Road(road);
        const Answer reply = Answer(answer);
        // A second of its own for every row: the photo rule numbers photos within a second.
        static int rowNumber = 0;
        test::ManualClock clock(QDateTime(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC).addSecs(60 * ++rowNumber));
        const QString photo = QStringLiteral("photo_") + QString::number(clock.now().toSecsSinceEpoch());
        if (how == Road::uploadPhoto)
            names = {photo + QStringLiteral(".png")};
        const auto path = [&](const QString &name) { return folder.isEmpty() ? name : folder + QLatin1Char('/') + name; };
        const auto oldBytes = [](const QString &name) { return QByteArray("in the workspace: ") + name.toUtf8(); };
        QTemporaryDir desktop;
        QStringList picked;
        for (const QString &name : names) {
            QFile file(desktop.filePath(how == Road::uploadPhoto ? QStringLiteral("IMG_0001.PNG") : name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(how == Road::uploadPhoto ? pngBytes() : QByteArray("from the desktop: ") + name.toUtf8());
            picked.append(file.fileName());
        }
        const QByteArray photoBytes = pngBytes();
        const auto writeBehind = [&] {
            for (const QString &name : names)
                files().write(QStringLiteral("files-user"), QStringLiteral("env-standin"), path(name), oldBytes(name));
        };
        if (listed)
            writeBehind();

        FileScreenModel::setCurrentDropDepth(0);
        FilesWindow shown(appState);
        FilesViewModel &model = shown.view->model();
        QTRY_COMPARE(model.content(), FilesViewModel::Content::list);
        FileTableView *table = shown.view->table();
        const auto rowPoint = [&](const QString &key) {
            const QPoint center = table->visualRect(table->fileModel()->index(table->fileModel()->rowOf(key), 0)).center();
            return table->viewport()->mapTo(&shown.window, center);
        };
        FileScreenModel *screen = &model;
        if (how == Road::dropOnOpenFolderRow) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->viewport()->mapFrom(&shown.window, rowPoint(folder)));
            QTRY_VERIFY(model.tree().hasChildren(folder));
            QVERIFY(rowKeys(model.visibleItems()).contains(path(names.first())));
        }
        if (how == Road::uploadFileOnFolderScreen) {
            const QPoint at = table->viewport()->mapFrom(&shown.window, rowPoint(folder));
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
            auto *folderScreen = qobject_cast<FolderContentView *>(shown.view->stack()->top());
            QVERIFY(folderScreen);
            QTRY_VERIFY(folderScreen->model().content() == FolderViewModel::Content::list);
            QVERIFY(!rowKeys(folderScreen->model().rows()).contains(path(names.first())));
            screen = &folderScreen->model();
        }
        if (!listed)
            writeBehind();
        QPointer<NameQuestion> asked;
        connect(screen, &FileScreenModel::replaceAsked, this, [&asked](NameQuestion *question) { asked = question; });
        // The overlay's "Uploading" lasts only as long as the writes: on a quick peer they may have
        // ended by the time the test looks, so what it showed is recorded as it shows.
        bool showedUploading = false;
        connect(screen, &FileScreenModel::uploadStateChanged, this,
                [&showedUploading, screen] { showedUploading = showedUploading || screen->isUploading(); });

        switch (how) {
        case Road::uploadFile:
        case Road::uploadPhoto:
            QVERIFY(chooseFromMenu(shown, QStringLiteral("detailMenu"),
                                   how == Road::uploadFile ? QStringLiteral("Upload File") : QStringLiteral("Upload Photo")));
            QVERIFY(test::chooseInFileDialog(picked.first()));
            break;
        case Road::uploadFileOnFolderScreen:
            QVERIFY(chooseFromMenu(shown, QStringLiteral("folderMenu"), L("files_upload_file")));
            QVERIFY(test::chooseInFileDialog(picked.first()));
            break;
        case Road::dropOnScreen:
            // The empty part of the list, under the last row.
            dropFromDesktop(shown.window, table->viewport()->mapTo(&shown.window, QPoint(40, table->viewport()->height() - 4)),
                            picked);
            break;
        case Road::dropOnOpenFolderRow:
        case Road::dropOnClosedFolderRow:
            dropFromDesktop(shown.window, rowPoint(folder), picked);
            break;
        }

        // The desktop hands the keyboard back to the window when its file dialog closes.
        if (how == Road::uploadFile || how == Road::uploadPhoto || how == Road::uploadFileOnFolderScreen) {
            QTRY_VERIFY(!test::openFileDialog(0));
            shown.window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        }
        if (reply == Answer::none) {
            QTRY_VERIFY(showedUploading && !screen->isUploading());
            QVERIFY(!asked);
            QVERIFY(!shownBox(shown.window));
        } else {
            QMessageBox *box = nullptr;
            QTRY_VERIFY((box = shownBox(shown.window)));
            // One question for the whole drop, naming what it would replace and where.
            NameQuestion expected(names, folder);
            QCOMPARE(box->text(), expected.title());
            QCOMPARE(box->informativeText(), expected.message());
            QStringList buttons;
            for (QAbstractButton *button : box->buttons())
                buttons.append(button->text());
            buttons.sort();
            QCOMPARE(buttons, (QStringList{L("files_cancel"), L("files_keep_both"), L("files_replace")}));
            QVERIFY2(!screen->isUploading(), "the overlay says nothing is being sent while the question is open");
            test::keepScreenshot(&shown.window, QStringLiteral("files-replace-question"));
            if (reply == Answer::replace) {
                QTest::mouseClick(buttonTitled(box, L("files_replace")), Qt::LeftButton);
            } else {
                // The keyboard is in the question: Return keeps both, Escape writes nothing.
                QWidget *focus = QApplication::focusWidget();
                QVERIFY2(focus && (focus == box || box->isAncestorOf(focus)), "the question has the keyboard");
                QTest::keyClick(focus, reply == Answer::returnKey ? Qt::Key_Return : Qt::Key_Escape);
            }
            QTRY_VERIFY(!shownBox(shown.window));
            // The answer is taken (the question goes), then what it says is written.
            QTRY_VERIFY(!asked);
            QTRY_VERIFY(!screen->isUploading());
        }

        const QList<EnvironmentFile> after = test::await(FilesManager::shared().listFiles(QStringLiteral("env-standin"), folder, 1));
        QStringList listedAfter;
        for (const EnvironmentFile &entry : after)
            listedAfter.append(entry.path);
        const auto content = [&](const QString &name) {
            return test::await(FilesManager::shared().downloadFile(QStringLiteral("env-standin"), path(name)));
        };
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString &name = names.at(i);
            const QString beside = how == Road::uploadPhoto ? photo + QStringLiteral("_2.png")
                                                            : name.chopped(4) + QStringLiteral(" 2") + name.right(4);
            const QByteArray uploaded = how == Road::uploadPhoto ? photoBytes : QByteArray("from the desktop: ") + name.toUtf8();
            switch (reply) {
            case Answer::none:
            case Answer::returnKey:
                QCOMPARE(content(name), oldBytes(name));
                QVERIFY2(listedAfter.contains(path(beside)), qPrintable(listedAfter.join(QLatin1Char(','))));
                QCOMPARE(content(beside), uploaded);
                break;
            case Answer::escapeKey:
                QCOMPARE(content(name), oldBytes(name));
                QVERIFY(!listedAfter.contains(path(beside)));
                break;
            case Answer::replace:
                QCOMPARE(content(name), uploaded);
                QVERIFY(!listedAfter.contains(path(beside)));
                break;
            }
        }
    }

    // New Folder over a name the workspace holds ("docs") is refused in the screen's alert with
    // the name, before anything is sent: the names are read from the service first, as for every
    // other write.
    void newFolderOverATakenNameIsRefused()
    {
        FileScreenModel::setCurrentDropDepth(0);
        FilesWindow shown(appState);
        QTRY_COMPARE(shown.view->model().content(), FilesViewModel::Content::list);
        QVERIFY(chooseFromMenu(shown, QStringLiteral("detailMenu"), QStringLiteral("New Folder")));
        TextPrompt *prompt = nullptr;
        QTRY_VERIFY((prompt = shown.window.findChild<TextPrompt *>()) && prompt->isVisible());
        QTest::keyClicks(prompt->field(), QStringLiteral("docs"));
        QTest::keyClick(prompt->field(), Qt::Key_Return);
        QMessageBox *alert = nullptr;
        QTRY_VERIFY((alert = shownBox(shown.window)));
        QCOMPARE(alert->informativeText(),
                 QStringLiteral("Could not create the folder: “docs” already exists. Nothing was replaced; rename or "
                                "remove that item first."));
        test::keepScreenshot(&shown.window, QStringLiteral("files-refusal"));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    FilesEndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_files_e2e.moc"
