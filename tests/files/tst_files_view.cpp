#include "../service/StoreFixture.h"
#include "FileDialogs.h"

#include "files/FileDragData.h"
#include "files/FileLabels.h"
#include "files/FileRowDelegate.h"
#include "files/FileTableModel.h"
#include "files/FileScreenParts.h"
#include "files/FileTableView.h"
#include "files/FilesView.h"
#include "files/FilesViewModel.h"
#include "files/FilePreview.h"
#include "files/FolderContentView.h"
#include "files/UploadOverlay.h"

#include "app/state/AppState.h"
#include "app/state/MacNotifications.h"
#include "app/state/MacUserInfo.h"
#include "platform/AppPaths.h"
#include "platform/Catalog.h"
#include "platform/Console.h"
#include "platform/NotificationBus.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/IconView.h"
#include "platform/ui/NameFit.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/SystemDrag.h"
#include "platform/ui/TextPrompt.h"
#include "service/EnvironmentsManager.h"
#include "service/FilesManager.h"

#include "Names.h"
#include "Screenshot.h"
#include "Pictures.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <sys/stat.h>
#include "CallbackScope.h"
#include "PatientWaits.h"
#include "Popups.h"

using namespace brevanto;
using namespace brevanto::test;

namespace {

QJsonObject fileJson(const QString &path, bool folder = false)
{
    return QJsonObject{{"path", path}, {"size", 10}, {"lastModified", "2026-01-01T00:00:00Z"},
                       {"type", folder ? "directory" : "file"}};
}

QJsonObject environmentJson(const QString &id, const QString &name)
{
    return QJsonObject{{"id", id}, {"name", name}, {"description", ""}, {"isDefault", false},
                       {"internetAccess", true}, {"createdAt", "2026-01-01T00:00:00Z"},
                       {"updatedAt", "2026-01-01T00:00:00Z"}};
}

QStringList rowKeys(const FilesViewModel &model)
{
    QStringList out;
    for (const FileListItem &item : model.visibleItems())
        out.append(item.fullPath);
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The mode a new file of the person's gets: 0666 less the umask.
QFile::Permissions usualMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFile::Permissions out;
    if (mode & S_IRUSR) out |= QFile::ReadOwner;
    if (mode & S_IWUSR) out |= QFile::WriteOwner;
    if (mode & S_IRGRP) out |= QFile::ReadGroup;
    if (mode & S_IWGRP) out |= QFile::WriteGroup;
    if (mode & S_IROTH) out |= QFile::ReadOther;
    if (mode & S_IWOTH) out |= QFile::WriteOther;
    return out;
}

QFile::Permissions modeOf(const QString &path)
{
    return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// The entry `text` of the menu a right click on the row `name` of `table` opens, or null; the
// menu is left open in `menu`.
QAction *rowMenuEntry(FileTableView *table, const QString &name, const QString &text, QMenu **menu)
{
    const QRect row = table->visualRect(table->fileModel()->index(table->fileModel()->rowOf(name), 0));
    QContextMenuEvent click(QContextMenuEvent::Mouse, row.center(), table->viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(table->viewport(), &click);
    *menu = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *shown = qobject_cast<QMenu *>(widget); shown && shown->isVisible())
            *menu = shown;
    }
    if (!*menu)
        return nullptr;
    for (QAction *action : (*menu)->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Moves an entry of a workspace (folder path -> entries) as a service does: a folder takes its
// contents with it.
void moveInWorkspace(QHash<QString, QJsonArray> &workspace, const QString &from, const QString &to)
{
    const auto parentOf = [](const QString &path) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        return slash < 0 ? QString() : path.left(slash);
    };
    QJsonArray &source = workspace[parentOf(from)];
    for (qsizetype i = 0; i < source.size(); ++i) {
        QJsonObject entry = source.at(i).toObject();
        if (entry.value("path").toString() != from)
            continue;
        source.removeAt(i);
        entry["path"] = to;
        workspace[parentOf(to)].append(entry);
        break;
    }
    const QString inside = from + QLatin1Char('/');
    const QStringList folders = workspace.keys();
    for (const QString &folder : folders) {
        if (folder != from && !folder.startsWith(inside))
            continue;
        QJsonArray entries = workspace.take(folder);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            QJsonObject entry = entries.at(i).toObject();
            entry["path"] = to + entry.value("path").toString().mid(from.size());
            entries[i] = entry;
        }
        workspace[to + folder.mid(from.size())] = entries;
    }
}

QStringList sorted(QSet<QString> set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list;
}

} // namespace

// The file browser against a loopback peer that holds one folder tree per environment.
class FilesViewTest : public QObject {
    Q_OBJECT

    StoreFixture f;
    AppState appState;
    // Folder path -> entries, per environment; a folder named here with a pause holds its answer.
    QHash<QString, QHash<QString, QJsonArray>> workspace;
    QSet<QString> pausedFolders;
    QSet<QString> failingFolders;
    QStringList consoleLines;

    void serveWorkspace(const QString &environment)
    {
        f.server->handle("GET", ("/v1/environments/" + environment + "/files").toUtf8(),
                         [this, environment](const RecordedRequest &request) {
                             const QUrlQuery query(QString::fromUtf8(request.query()));
                             const QString folder = query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
                             if (failingFolders.contains(folder))
                                 return ScriptedAnswer::json(404, QJsonObject{{"error", "gone"}});
                             const QJsonArray files = workspace[environment].value(folder);
                             ScriptedAnswer answer = ScriptedAnswer::json(
                                 200, QJsonObject{{"environmentId", environment}, {"path", folder}, {"depth", 1},
                                                  {"files", files}, {"count", files.size()}});
                             if (pausedFolders.contains(folder))
                                 answer.pauseBeforeHead();
                             return answer;
                         });
    }

    void serveMoves(const QString &environment)
    {
        f.server->handle("POST", ("/v1/environments/" + environment + "/files/move").toUtf8(),
                         [this, environment](const RecordedRequest &request) {
                             const QJsonObject body = QJsonDocument::fromJson(request.body).object();
                             moveInWorkspace(workspace[environment], body.value("sourcePath").toString(),
                                             body.value("destPath").toString());
                             return ScriptedAnswer::json(200, QJsonObject{});
                         });
    }

    // A row of the browser dragged onto a folder row, as the window reports the drag: over the
    // folder's row, then dropped there.
    static void dropRowOnFolder(FilesView &view, const QString &dragged, const QString &folder)
    {
        NotificationBus &bus = NotificationBus::shared();
        FileTableView *table = view.table();
        const QRect row = table->visualRect(table->fileModel()->index(table->fileModel()->rowOf(folder), 0));
        const QPoint at = table->viewport()->mapTo(view.window(), row.center());
        bus.post(MacNotification::macFileDropEntered);
        bus.post(MacNotification::macFileDropUpdated, {{MacNotificationKey::x, double(at.x())},
                                                       {MacNotificationKey::y, double(at.y())}});
        const DropItemProvider provider{std::nullopt, FileScreenModel::internalFilePathType, dragged.toUtf8(), true};
        bus.post(MacNotification::macFileDropPerformed,
                 {{MacNotificationKey::providers, QVariantList{QVariant::fromValue(provider)}}});
        bus.post(MacNotification::macFileDropExited);
    }

    // Drags a row of the table out by its key, as a person starts a drag: press, move, release.
    static void dragRowOut(FileTableView *table, const QString &key)
    {
        const QPoint from = table->visualRect(table->fileModel()->index(table->fileModel()->rowOf(key), 0)).center();
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, from);
        const QPoint to = from + QPoint(QApplication::startDragDistance() * 4, 0);
        QMouseEvent move(QEvent::MouseMove, to, table->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &move);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, to);
    }

    // Clicks a row of the table by its key, as a person does.
    static void clickRow(FileTableView *table, const QString &key)
    {
        const QRect row = table->visualRect(table->fileModel()->index(table->fileModel()->rowOf(key), 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row.center());
    }

    void serveEnvironments(const QJsonArray &environments)
    {
        f.server->always("GET", "/v1/environments", ScriptedAnswer::json(200, StoreFixture::envelope(environments)));
    }

    int requestsFor(const QByteArray &prefix) const // the exact method and target
    {
        int count = 0;
        for (const RecordedRequest &request : f.server->requests())
            count += QByteArray(request.method + ' ' + request.target) == prefix ? 1 : 0;
        return count;
    }

    // A browser on environment E whose root listing has arrived.
    std::unique_ptr<FilesView> openBrowser()
    {
        auto view = std::make_unique<FilesView>(appState, FilesManager::shared(), EnvironmentsManager::shared());
        view->resize(900, 600);
        view->show();
        view->setOnScreen(true);
        [&] { QTRY_COMPARE(view->model().content(), FilesViewModel::Content::list); }();
        return view;
    }

private Q_SLOTS:
    void initTestCase() { StoreFixture::useTemporaryDataRoot(); }

    void init()
    {
        f.setUp();
        workspace.clear();
        pausedFolders.clear();
        failingFolders.clear();
        consoleLines.clear();
        Console::setSink([this](const QString &line) { consoleLines.append(line); });
        Defaults::standard().setValue(QStringLiteral("selectedEnvironmentId"), QStringLiteral("E"));
        serveEnvironments({environmentJson("E", "Sandbox"), environmentJson("F", "Other")});
        workspace["E"][""] = QJsonArray{fileJson("src", true), fileJson("notes.txt"), fileJson("docs", true)};
        workspace["E"]["src"] = QJsonArray{fileJson("src/main.py"), fileJson("src/lib", true)};
        workspace["E"]["src/lib"] = QJsonArray{fileJson("src/lib/util.py")};
        workspace["E"]["docs"] = QJsonArray{fileJson("docs/a.md")};
        workspace["F"][""] = QJsonArray{fileJson("other.txt")};
        serveWorkspace("E");
        serveWorkspace("F");
        FileScreenModel::setCurrentDropDepth(0);
        appState.setPendingAttachments({});
        appState.setShouldNavigateToNewTask(false);
    }

    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox *>(widget) || qobject_cast<QDialog *>(widget))
                widget->deleteLater();
        }
        Console::setSink({});
        SystemDrag::setTaker({});
        f.tearDown();
    }

    void contentStatesInOrder()
    {
        // Nothing chosen: the prompt, and no listing is asked for.
        Defaults::standard().setValue(QStringLiteral("selectedEnvironmentId"), QString());
        serveEnvironments({});
        FilesView view(appState, FilesManager::shared(), EnvironmentsManager::shared());
        view.setOnScreen(true);
        QCOMPARE(view.model().content(), FilesViewModel::Content::environmentPrompt);
        QTRY_VERIFY(requestsFor("GET /v1/environments?limit=50") >= 1);
        QCOMPARE(view.model().selectedEnvironmentName(), QStringLiteral("Select Environment"));
        QCOMPARE(f.server->requestCount(), requestsFor("GET /v1/environments?limit=50"));

        // Choosing one loads it; a failed reload shows the error even over a listing; Retry mends.
        view.model().selectEnvironment(QStringLiteral("E"));
        QCOMPARE(view.model().content(), FilesViewModel::Content::loading);
        QTRY_COMPARE(view.model().content(), FilesViewModel::Content::list);
        failingFolders.insert(QString());
        view.model().reloadFiles();
        QTRY_COMPARE(view.model().content(), FilesViewModel::Content::error);
        QVERIFY(!view.model().tree().files().isEmpty());
        failingFolders.clear();
        view.model().retry();
        QTRY_COMPARE(view.model().content(), FilesViewModel::Content::list);
    }

    void failedEnvironmentListIsAnErrorNotAnEmptyFolder()
    {
        f.server->always("GET", "/v1/environments", ScriptedAnswer::json(404, QJsonObject{{"error", "no"}}));
        FilesView view(appState, FilesManager::shared(), EnvironmentsManager::shared());
        view.setOnScreen(true);
        QCOMPARE(view.model().content(), FilesViewModel::Content::loading);
        QTRY_COMPARE(view.model().content(), FilesViewModel::Content::error);
        QVERIFY(consoleLines.join('\n').contains(QStringLiteral("Failed to load environments: ")));
        serveEnvironments({environmentJson("E", "Sandbox")});
        view.model().retry();
        QTRY_COMPARE(view.model().content(), FilesViewModel::Content::list);
    }

    void storedEnvironmentThatNoLongerExists()
    {
        Defaults::standard().setValue(QStringLiteral("selectedEnvironmentId"), QStringLiteral("gone"));
        FilesView view(appState, FilesManager::shared(), EnvironmentsManager::shared());
        QStringList names;
        NotificationBus::shared().addObserver(MacNotification::macFilesEnvironmentChanged, &view,
                                              [&](const QVariantMap &info) { names.append(MacUserInfo::environmentName(info)); });
        view.setOnScreen(true);
        QTRY_COMPARE(view.model().environmentId(), std::optional<QString>(QStringLiteral("E")));
        QTRY_COMPARE(view.model().content(), FilesViewModel::Content::list);
        QCOMPARE(names.last(), QStringLiteral("Sandbox"));
    }

    void folderLoadsAndTheirStates()
    {
        auto view = openBrowser();
        FilesViewModel &model = view->model();
        QCOMPARE(rowKeys(model), (QStringList{"docs", "src", "notes.txt"}));

        // Open, close and open again before the first answer: two requests, one set of rows.
        pausedFolders.insert(QStringLiteral("src"));
        model.toggleFolder(QStringLiteral("src"));
        QVERIFY(f.server->waitForPause());
        QVERIFY(model.tree().isLoading(QStringLiteral("src")));
        QCOMPARE(view->table()->fileModel()->rowCount(), 4); // the loading row under src
        QVERIFY(view->table()->fileModel()->index(2, 0).data(FileTableModel::isLoadingRowRole).toBool());
        // It holds a spinner and "Loading...".
        QWidget *loadingRow = view->table()->indexWidget(view->table()->fileModel()->index(2, 0));
        QVERIFY(loadingRow && loadingRow->findChild<BusyIndicator *>());
        QVERIFY(loadingRow->findChild<QLabel *>() && loadingRow->findChild<QLabel *>()->text() == L("files_loading_row"));
        model.toggleFolder(QStringLiteral("src"));
        model.toggleFolder(QStringLiteral("src"));
        QTRY_COMPARE(f.server->pausedCount(), 2);
        f.server->resume();
        f.server->resume();
        QTRY_VERIFY(!model.tree().isLoading(QStringLiteral("src")));
        QTRY_COMPARE(rowKeys(model), (QStringList{"docs", "src", "src/lib", "src/main.py", "notes.txt"}));
        QCOMPARE(requestsFor("GET /v1/environments/E/files?depth=1&path=src"), 2);

        // A nested folder is listed by its whole path.
        pausedFolders.clear();
        model.toggleFolder(QStringLiteral("src/lib"));
        QTRY_COMPARE(rowKeys(model).mid(2, 2), (QStringList{"src/lib", "src/lib/util.py"}));
        QCOMPARE(requestsFor("GET /v1/environments/E/files?depth=1&path=src/lib"), 1);

        // Closing and reopening shows the kept rows without a request.
        model.toggleFolder(QStringLiteral("src"));
        model.toggleFolder(QStringLiteral("src"));
        QCOMPARE(requestsFor("GET /v1/environments/E/files?depth=1&path=src"), 2);

        // A failed load says why and closes the folder again, rather than show it open and empty;
        // opening it again asks again.
        QStringList errors;
        connect(&model, &FileScreenModel::errorRaised, this, [&](const QString &text) { errors.append(text); });
        failingFolders.insert(QStringLiteral("docs"));
        model.toggleFolder(QStringLiteral("docs"));
        QTRY_VERIFY(!model.tree().isLoading(QStringLiteral("docs")));
        QCOMPARE(rowKeys(model).mid(0, 2), (QStringList{"docs", "src"}));
        QVERIFY(!model.tree().isExpanded(QStringLiteral("docs")));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(L("failed_to_open_folder_error", {QStringLiteral("docs"), QString()})),
                 qPrintable(errors.first()));
        failingFolders.clear();
        model.toggleFolder(QStringLiteral("docs"));
        QTRY_COMPARE(rowKeys(model).mid(0, 2), (QStringList{"docs", "docs/a.md"}));
        QCOMPARE(requestsFor("GET /v1/environments/E/files?depth=1&path=docs"), 2);
    }

    void changingEnvironmentForgetsTheOldOne()
    {
        auto view = openBrowser();
        FilesViewModel &model = view->model();
        model.toggleFolder(QStringLiteral("docs"));
        QTRY_COMPARE(rowKeys(model).size(), 4);
        model.handleRowClick(model.visibleItems().at(0), Qt::NoModifier);
        model.setSelectMode(true);
        // A folder load of E still running when F is chosen must not land in F's tree.
        const int srcLoads = requestsFor("GET /v1/environments/E/files?depth=1&path=src");
        pausedFolders.insert(QStringLiteral("src"));
        model.toggleFolder(QStringLiteral("src"));
        QVERIFY(f.server->waitForPause());
        model.selectEnvironment(QStringLiteral("F"));
        QVERIFY(model.selection().selected().isEmpty());
        QVERIFY(!model.isSelectMode());
        QTRY_COMPARE(rowKeys(model), QStringList{"other.txt"});
        f.server->resume();
        QTRY_COMPARE(requestsFor("GET /v1/environments/E/files?depth=1&path=src"), srcLoads + 1);
        QCoreApplication::processEvents();
        QCOMPARE(rowKeys(model), QStringList{"other.txt"});
        QVERIFY(!model.tree().isExpanded(QStringLiteral("docs")));
    }

    // Keys and clicks come from real events on the table; each row: the steps, then the
    // selection, anchor and cursor.
    void selectionByKeysAndClicks_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("cursor");
        // Rows: docs, src, notes.txt (folders closed).
        QTest::newRow("down from nothing") << QStringList{"Down"} << QStringList{"docs"} << "docs" << "docs";
        QTest::newRow("up from nothing") << QStringList{"Up"} << QStringList{"docs"} << "docs" << "docs";
        QTest::newRow("down stops at the end") << QStringList{"Down", "Down", "Down", "Down"}
                                               << QStringList{"notes.txt"} << "notes.txt" << "notes.txt";
        QTest::newRow("shift down extends") << QStringList{"Down", "Shift+Down"} << QStringList{"docs", "src"}
                                            << "docs" << "src";
        QTest::newRow("ctrl+a keeps the cursor") << QStringList{"Down", "Down", "Ctrl+A"}
                                                 << QStringList{"docs", "notes.txt", "src"} << "src" << "src";
        QTest::newRow("down after select all") << QStringList{"Down", "Ctrl+A", "Down"} << QStringList{"src"}
                                               << "src" << "src";
        QTest::newRow("click file") << QStringList{"click:notes.txt"} << QStringList{"notes.txt"} << "notes.txt"
                                    << "notes.txt";
        QTest::newRow("ctrl-click adds") << QStringList{"click:notes.txt", "ctrl-click:docs"}
                                         << QStringList{"docs", "notes.txt"} << "docs" << "docs";
        QTest::newRow("ctrl-click the only row") << QStringList{"click:notes.txt", "ctrl-click:notes.txt"}
                                                 << QStringList{} << "notes.txt" << "notes.txt";
        QTest::newRow("shift-click without anchor") << QStringList{"shift-click:src"} << QStringList{"docs", "src"}
                                                    << "" << "src";
        QTest::newRow("shift-click from the anchor") << QStringList{"click:notes.txt", "shift-click:docs"}
                                                     << QStringList{"docs", "notes.txt", "src"} << "notes.txt" << "docs";
        QTest::newRow("ctrl and shift act as ctrl") << QStringList{"click:docs", "ctrl-shift-click:notes.txt"}
                                                    << QStringList{"docs", "notes.txt"} << "notes.txt" << "notes.txt";
    }
    void selectionByKeysAndClicks()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, selected);
        QFETCH(QString, anchor);
        QFETCH(QString, cursor);
        auto view = openBrowser();
        FileTableView *table = view->table();
        for (const QString &step : steps) {
            if (step.contains(QLatin1String("click:"))) {
                const QString key = step.section(QLatin1Char(':'), 1);
                Qt::KeyboardModifiers modifiers;
                if (step.contains(QLatin1String("ctrl")))
                    modifiers |= Qt::ControlModifier;
                if (step.contains(QLatin1String("shift")))
                    modifiers |= Qt::ShiftModifier;
                const QRect rect = table->visualRect(table->fileModel()->index(table->fileModel()->rowOf(key), 3));
                QTest::mousePress(table->viewport(), Qt::LeftButton, modifiers, rect.center());
                QTest::mouseRelease(table->viewport(), Qt::LeftButton, modifiers, rect.center());
            } else {
                const QKeySequence sequence(step);
                QTest::keyClick(table, sequence[0].key(), sequence[0].keyboardModifiers());
            }
        }
        const FileSelection &selection = view->model().selection();
        QCOMPARE(sorted(selection.selected()), selected);
        QCOMPARE(selection.anchor().value_or(QString()), anchor);
        QCOMPARE(selection.cursor().value_or(QString()), cursor);
    }

    // The keyboard's menu (the Menu key, which the desktop sends with the pointer's place, and
    // Shift+F10) is the menu of the row the keyboard is on, never of the row under the pointer;
    // also in a folder's own screen, whose rows the arrows walk.
    void keyboardMenuIsTheCurrentRows_data()
    {
        QTest::addColumn<bool>("inFolderScreen");
        QTest::addColumn<bool>("shiftF10");
        QTest::newRow("browser, Menu key") << false << false;
        QTest::newRow("browser, Shift+F10") << false << true;
        QTest::newRow("folder screen, Menu key") << true << false;
        QTest::newRow("folder screen, Shift+F10") << true << true;
    }
    void keyboardMenuIsTheCurrentRows()
    {
        QFETCH(bool, inFolderScreen);
        QFETCH(bool, shiftF10);
        workspace["E"]["docs"] = QJsonArray{fileJson("docs/sub", true), fileJson("docs/a.md")};
        auto view = openBrowser();
        FileTableView *table = view->table();
        // Rows: docs, src, notes.txt; in the folder: sub, a.md.
        QString folderRow = QStringLiteral("docs");
        QString fileRow = QStringLiteral("notes.txt");
        int downs = 3;
        if (inFolderScreen) {
            view->openFolder(QStringLiteral("docs"));
            auto *folder = qobject_cast<FolderContentView *>(view->stack()->top());
            QVERIFY(folder);
            QTRY_COMPARE(folder->model().content(), FolderViewModel::Content::list);
            table = folder->table();
            folderRow = QStringLiteral("docs/sub");
            fileRow = QStringLiteral("docs/a.md");
            downs = 2;
        }
        QVERIFY(table->fileModel()->rowOf(fileRow) >= 0);
        table->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(table->hasFocus());
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(table, Qt::Key_Down);
        // The pointer rests on the folder's row.
        const QPoint pointer = table->visualRect(table->fileModel()->index(table->fileModel()->rowOf(folderRow), 0)).center();
        QTest::mouseMove(table->viewport(), pointer);
        if (shiftF10) {
            QTest::keyClick(table, Qt::Key_F10, Qt::ShiftModifier);
        } else {
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, table->viewport()->mapTo(table, pointer),
                                      table->viewport()->mapToGlobal(pointer));
            QApplication::sendEvent(table, &menuKey);
        }
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QStringList entries;
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                entries << action->text();
        QVERIFY2(entries.contains(L("files_preview")), qPrintable("a file's menu, not a folder's: " + entries.join(", ")));
        // Its Delete asks about the file the keyboard is on.
        QAction *remove = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == L("files_delete"))
                remove = action;
        QVERIFY(remove);
        menu->setActiveAction(remove);
        QTest::keyClick(menu, Qt::Key_Return);
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = shownAlert()));
        const QString fileName = fileRow.section(QLatin1Char('/'), -1);
        QVERIFY2((box->text() + box->informativeText()).contains(fileName), qPrintable(box->text()));
        box->reject();
    }

    void clickAndReturnOpen()
    {
        auto view = openBrowser();
        FilesViewModel &model = view->model();
        FileTableView *table = view->table();
        QStringList opened;
        connect(&model, &FilesViewModel::previewRequested, this,
                [&](const EnvironmentFile &file) { opened.append("preview " + file.path); });
        connect(&model, &FilesViewModel::folderRequested, this,
                [&](const QString &path) { opened.append("folder " + path); });
        // A plain click on a folder selects and opens it in place.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->fileModel()->index(1, 0)).center());
        QTRY_COMPARE(rowKeys(model), (QStringList{"docs", "src", "src/lib", "src/main.py", "notes.txt"}));
        QTest::keyClick(table, Qt::Key_Return);
        QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key_Return);
        QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(table, Qt::Key_Return); // two rows: nothing
        QCOMPARE(opened, (QStringList{"folder src", "preview src/main.py"}));
        QVERIFY(consoleLines.contains(QStringLiteral("Opening preview for: main.py")));
        // Select mode ticks entries by their path and leaves the table selection alone.
        model.setSelectMode(true);
        const QSet<QString> before = model.selection().selected();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->fileModel()->index(0, 0)).center());
        QCOMPARE(model.selectedFilePaths(), QSet<QString>{"docs"});
        QCOMPARE(model.selection().selected(), before);
    }

    // A folder row acts when the click ends over it, and a double click wins over the single
    // click: a press that turns into a drag leaves the folder closed and loads nothing, and a
    // double click opens the folder's screen without opening the folder in place first.
    void folderRowsActWhenTheClickEnds()
    {
        auto view = openBrowser();
        FilesViewModel &model = view->model();
        FileTableView *table = view->table();
        QStringList opened;
        connect(&model, &FilesViewModel::folderRequested, this, [&](const QString &path) { opened.append(path); });
        const auto centre = [&](const QString &key) {
            return table->visualRect(table->fileModel()->index(table->fileModel()->rowOf(key), 0)).center();
        };
        // Opened in place, or asked for its entries by the tree.
        const auto touched = [&](const QString &folder) {
            return model.tree().isExpanded(folder) || model.tree().isLoading(folder) || model.tree().hasChildren(folder);
        };

        const QPoint src = centre(QStringLiteral("src"));
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, src);
        QVERIFY(!touched(QStringLiteral("src")));
        const QPoint away = src + QPoint(QApplication::startDragDistance() * 4, 0);
        QMouseEvent move(QEvent::MouseMove, away, table->viewport()->mapToGlobal(away), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &move);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, away);
        QTest::qWait(QApplication::doubleClickInterval() * 2);
        QVERIFY(!touched(QStringLiteral("src")));
        QCOMPARE(model.selection().selected(), QSet<QString>{"src"});

        // A press and a release over the row: it opens in place.
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, src);
        QVERIFY(!touched(QStringLiteral("src")));
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, src);
        QTRY_VERIFY(model.tree().isExpanded(QStringLiteral("src")));
        QTRY_VERIFY(model.tree().hasChildren(QStringLiteral("src")));

        // A double click, as the desktop delivers it: press, release, double click, release.
        const QPoint docs = centre(QStringLiteral("docs"));
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, docs);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, docs);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, docs);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, docs);
        QCOMPARE(opened, QStringList{"docs"});
        QTest::qWait(QApplication::doubleClickInterval() * 2);
        QVERIFY(!touched(QStringLiteral("docs")));
        QVERIFY(model.tree().isExpanded(QStringLiteral("src")));
    }

    // Two folder rows clicked one quickly after the other, the upper first: each click opens the
    // row it was pressed on, though the second press lets the first click open its folder above,
    // which moves the lower row down under the pointer before the release.
    void aQuickSecondClickOpensItsOwnRow()
    {
        auto view = openBrowser();
        FilesViewModel &model = view->model();
        FileTableView *table = view->table();
        const auto centre = [&](const QString &key) {
            return table->visualRect(table->fileModel()->index(table->fileModel()->rowOf(key), 0)).center();
        };
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre(QStringLiteral("docs")));
        QTest::qWait(100);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre(QStringLiteral("src")));
        QTRY_VERIFY(model.tree().isExpanded(QStringLiteral("docs")));
        QTRY_VERIFY(model.tree().isExpanded(QStringLiteral("src")));
        QTRY_COMPARE(rowKeys(model), (QStringList{"docs", "docs/a.md", "src", "src/lib", "src/main.py", "notes.txt"}));
        QCOMPARE(model.selection().selected(), QSet<QString>{"src"});
    }

    // A folder open in the tree and renamed from its row's menu stays open under its new name,
    // and later writes list it by that name, never by the old one.
    void aRenamedOpenFolderStaysOpen()
    {
        serveMoves(QStringLiteral("E"));
        f.server->always("POST", "/v1/environments/E/files/mkdir", ScriptedAnswer::json(200, QJsonObject{}));
        auto view = openBrowser();
        FilesViewModel &model = view->model();
        clickRow(view->table(), QStringLiteral("docs"));
        QTRY_VERIFY(rowKeys(model).contains(QStringLiteral("docs/a.md")));
        QMenu *menu = nullptr;
        QAction *rename = rowMenuEntry(view->table(), QStringLiteral("docs"), L("files_rename"), &menu);
        QVERIFY(rename);
        rename->trigger();
        menu->close();
        TextPrompt *prompt = nullptr;
        QTRY_VERIFY((prompt = shownWidget<TextPrompt>()));
        prompt->field()->selectAll();
        QTest::keyClicks(prompt->field(), QStringLiteral("papers"));
        QTest::keyClick(prompt->field(), Qt::Key_Return);
        QTRY_COMPARE(rowKeys(model), (QStringList{"papers", "papers/a.md", "src", "notes.txt"}));
        QVERIFY(model.tree().isExpanded(QStringLiteral("papers")));
        const int oldListings = requestsFor("GET /v1/environments/E/files?depth=1&path=docs");
        await(model.createFolder(QStringLiteral("drafts")));
        QCOMPARE(requestsFor("GET /v1/environments/E/files?depth=1&path=docs"), oldListings);
        QTRY_VERIFY(requestsFor("GET /v1/environments/E/files?depth=1&path=papers") >= 2);
        QVERIFY(!consoleLines.join('\n').contains(QStringLiteral("Failed to load folder")));
        QVERIFY(!shownAlert());
    }

    // The rename prompt quotes the file's name in its message: a name written without spaces,
    // which no line holds, shows its start, "…" and its end (what the file is), cut between
    // characters, inside the box and the box inside the window; the field holds the whole name.
    void renamePromptFitsNamesWithoutSpaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("windowWidth");
        const QList<std::pair<const char *, QString>> phrases{
            {"Latin", QStringLiteral("Quarterly_revenue_forecast_and_board_summary_for_the_northern_region_")},
            {"Hebrew", QString::fromUtf8("סיכוםרבעונישלההכנסותוהתחזיתלדירקטוריוןבאזורהצפוני")},
            {"Devanagari", QString::fromUtf8("उत्तरीक्षेत्रकेलिएतिमाहीराजस्वपूर्वानुमान")}};
        for (const auto &[script, phrase] : phrases) {
            // 300 characters as a reader counts them, the last four ".txt".
            QString name = phrase.repeated(20);
            const std::vector<bool> boundaries = characterBoundaries(name);
            for (qsizetype at = 1, counted = 0; at <= name.size(); ++at) {
                if (boundaries.at(size_t(at)) && ++counted == 296) {
                    name = name.first(at) + QStringLiteral(".txt");
                    break;
                }
            }
            for (const int width : {600, 1440})
                QTest::addRow("%s, %d px", script, width) << name << width;
        }
    }
    void renamePromptFitsNamesWithoutSpaces()
    {
        QFETCH(QString, name);
        QFETCH(int, windowWidth);
        workspace["E"][""].append(fileJson(name));
        auto view = openBrowser();
        view->resize(windowWidth, 600);
        QMenu *menu = nullptr;
        QAction *rename = rowMenuEntry(view->table(), name, L("files_rename"), &menu);
        QVERIFY(menu);
        QVERIFY(rename);
        rename->trigger();
        menu->close();
        QPointer<TextPrompt> prompt;
        QTRY_VERIFY((prompt = shownWidget<TextPrompt>()));
        auto *label = prompt->findChild<QLabel *>(QStringLiteral("promptMessage"));
        QVERIFY(label);
        QCOMPARE(prompt->field()->text(), name);

        // The word that quotes the name, and what stands before it, whole.
        const QString whole = L("files_rename_message", {name});
        const qsizetype wordStart = whole.lastIndexOf(u' ', whole.indexOf(name)) + 1;
        const QString shown = label->text();
        QVERIFY2(shown.startsWith(whole.first(wordStart)), qPrintable(shown));
        const QString word = shown.sliced(wordStart);
        QVERIFY2(word != whole.sliced(wordStart), "shown whole, past the box's edge");
        const QString problem = fitProblem(whole.sliced(wordStart), word, true);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY2(word.endsWith(QStringLiteral(".txt\"")), qPrintable(word));
        QVERIFY2(NameFit::width(word, label->font()) <= label->contentsRect().width(),
                 qPrintable(QStringLiteral("%1 px in %2").arg(NameFit::width(word, label->font())).arg(label->contentsRect().width())));
        QVERIFY(prompt->rect().contains(label->geometry()));
        QVERIFY2(view->rect().contains(prompt->geometry()),
                 qPrintable(QStringLiteral("%1 px wide in a window of %2").arg(prompt->width()).arg(view->width())));
        prompt->choose(L("files_cancel"));
    }

    // The zebra stripes count the rows of entries: the row that says a folder is loading has
    // no stripe and leaves the stripes below it where they were.
    void stripesCountEntriesOnly()
    {
        pausedFolders.insert(QStringLiteral("src"));
        auto view = openBrowser();
        FileTableView *table = view->table();
        clickRow(table, QStringLiteral("src"));
        QTRY_COMPARE(table->fileModel()->rowCount(), 4); // docs, src, its loading row, notes.txt
        QVERIFY(f.server->waitForPause());
        QCOMPARE(table->fileModel()->rowOf(QStringLiteral("notes.txt")), 3);
        view->model().setSelectMode(true); // no selection highlight in the way
        const QImage shot = table->viewport()->grab().toImage();
        const int x = table->viewport()->width() - 24; // past the kind text, inside the last column
        const auto pixelOf = [&](int row) {
            return shot.pixel(x, table->visualRect(table->fileModel()->index(row, 0)).center().y());
        };
        QVERIFY(pixelOf(1) != pixelOf(0));
        QCOMPARE(pixelOf(2), pixelOf(0));
        QCOMPARE(pixelOf(3), pixelOf(0));
        f.server->resume();
        QTRY_VERIFY(!view->model().tree().isLoading(QStringLiteral("src")));
    }

    void deletesPatchTheListing()
    {
        auto view = openBrowser();
        FilesViewModel &model = view->model();
        f.server->always("DELETE", "/v1/environments/E/files/notes.txt", ScriptedAnswer::json(200, QJsonObject{}));
        f.server->always("DELETE", "/v1/environments/E/files/src", ScriptedAnswer::json(409, QJsonObject{{"error", "no"}}));
        f.server->always("DELETE", "/v1/environments/E/files/docs", ScriptedAnswer::json(200, QJsonObject{}));
        QStringList errors;
        connect(&model, &FileScreenModel::errorRaised, this, [&](const QString &text) { errors.append(text); });

        await(model.deleteFile(model.tree().files().at(0))); // src fails
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().startsWith(QStringLiteral("Could not delete: ")));
        QCOMPARE(rowKeys(model).size(), 3);

        model.setSelectMode(true);
        await(model.deleteSelected({"notes.txt", "src", "docs"}));
        QCOMPARE(rowKeys(model), QStringList{"src"});
        QVERIFY(consoleLines.join('\n').contains(QStringLiteral("Failed to delete src: ")));
        // What stayed is said once, with the count and the first reason.
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors.last().startsWith(QStringLiteral("Could not delete 1 of 3 items: ")), qPrintable(errors.last()));
        QVERIFY(!model.isSelectMode());
        QCOMPARE(requestsFor("GET /v1/environments/E/files?depth=1"), 1); // patched, not reloaded
    }

    void renameAndNewFolderRequests_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("request"); // "" when nothing is sent
        QTest::addColumn<QString>("body");
        QTest::newRow("rename trimmed in its folder") << "rename" << "src/a.txt" << "  b.txt \n" << "/files/move"
                                                      << R"({"destPath":"src/b.txt","sourcePath":"src/a.txt"})";
        QTest::newRow("rename at the top") << "rename" << "a.txt" << "b.txt" << "/files/move"
                                           << R"({"destPath":"b.txt","sourcePath":"a.txt"})";
        QTest::newRow("rename with odd characters") << "rename" << "a.txt" << "é #1?.txt" << "/files/move"
                                                    << R"({"destPath":"é #1?.txt","sourcePath":"a.txt"})";
        QTest::newRow("rename to the same name") << "rename" << "src/a.txt" << "a.txt" << "" << "";
        QTest::newRow("rename to spaces") << "rename" << "src/a.txt" << "   " << "" << "";
        QTest::newRow("rename to dot dot") << "rename" << "src/a.txt" << ".." << "" << "";
        QTest::newRow("rename across folders") << "rename" << "src/a.txt" << "../b.txt" << "" << "";
        // A taken name is refused before anything is sent, whether the folder's listing is at hand
        // (the top) or has to be asked for (a closed folder).
        QTest::newRow("rename onto a name at the top") << "rename" << "a.txt" << "notes.txt" << "" << "";
        QTest::newRow("rename onto a folder's name") << "rename" << "a.txt" << "docs" << "" << "";
        QTest::newRow("rename onto a name in a closed folder") << "rename" << "src/a.txt" << "main.py" << "" << "";
        QTest::newRow("new folder trimmed") << "mkdir" << "" << " reports  " << "/files/mkdir" << R"({"path":"reports"})";
        QTest::newRow("new folder onto a folder's name") << "mkdir" << "" << "docs" << "" << "";
        QTest::newRow("new folder onto a file's name") << "mkdir" << "" << "notes.txt" << "" << "";
        QTest::newRow("new folder of spaces") << "mkdir" << "" << "  " << "" << "";
        QTest::newRow("new folder dot dot") << "mkdir" << "" << ".." << "" << "";
    }
    void renameAndNewFolderRequests()
    {
        QFETCH(QString, operation);
        QFETCH(QString, entry);
        QFETCH(QString, typed);
        QFETCH(QString, request);
        QFETCH(QString, body);
        auto view = openBrowser();
        FilesViewModel &model = view->model();
        f.server->always("POST", "/v1/environments/E/files/move", ScriptedAnswer::json(200, QJsonObject{}));
        f.server->always("POST", "/v1/environments/E/files/mkdir", ScriptedAnswer::json(200, QJsonObject{}));
        const int before = f.server->requestCount();
        EnvironmentFile file;
        file.path = entry;
        file.type = QStringLiteral("file");
        if (operation == QLatin1String("rename"))
            await(model.renameFile(file, typed));
        else
            await(model.createFolder(typed));
        QList<RecordedRequest> writes; // a listing may be asked for first, to check the new name
        for (qsizetype i = before; i < f.server->requestCount(); ++i) {
            if (f.server->requests().at(i).method != "GET")
                writes.append(f.server->requests().at(i));
        }
        if (request.isEmpty()) {
            QVERIFY(writes.isEmpty());
            return;
        }
        QCOMPARE(writes.size(), 1);
        const RecordedRequest &sent = writes.first();
        QCOMPARE(QString::fromUtf8(sent.target), QStringLiteral("/v1/environments/E") + request);
        QCOMPARE(QJsonDocument::fromJson(sent.body).object(), QJsonDocument::fromJson(body.toUtf8()).object());
        // A write is followed by a fresh listing.
        QCOMPARE(QString::fromUtf8(f.server->requests().last().target), QStringLiteral("/v1/environments/E/files?depth=1"));
    }

    // Renamed from the row's menu onto a name the folder holds: the alert names the entry in the
    // way, and nothing is sent that would replace it.
    void renameOntoATakenNameIsRefused()
    {
        workspace["E"][""].append(fileJson("b.txt"));
        auto view = openBrowser();
        f.server->always("POST", "/v1/environments/E/files/move", ScriptedAnswer::json(200, QJsonObject{}));
        QMenu *menu = nullptr;
        QAction *rename = rowMenuEntry(view->table(), QStringLiteral("notes.txt"), L("files_rename"), &menu);
        QVERIFY(menu);
        QVERIFY(rename);
        rename->trigger();
        menu->close();
        TextPrompt *prompt = nullptr;
        QTRY_VERIFY((prompt = shownWidget<TextPrompt>()));
        prompt->field()->selectAll();
        QTest::keyClicks(prompt->field(), QStringLiteral("b.txt"));
        QTest::keyClick(prompt->field(), Qt::Key_Return);
        QTRY_VERIFY(shownAlert());
        QCOMPARE(shownAlert()->informativeText(),
                 L("failed_to_rename_error", {L("files_name_taken", {QStringLiteral("b.txt")})}));
        QCOMPARE(requestsFor("POST /v1/environments/E/files/move"), 0);
        shownAlert()->close();
        QTRY_VERIFY(!shownAlert());

        // The same for a name the folder got after the browser listed it.
        workspace["E"][""].append(fileJson("c.txt"));
        rename = rowMenuEntry(view->table(), QStringLiteral("notes.txt"), L("files_rename"), &menu);
        QVERIFY(rename);
        rename->trigger();
        menu->close();
        prompt = nullptr;
        QTRY_VERIFY((prompt = shownWidget<TextPrompt>()));
        prompt->field()->selectAll();
        QTest::keyClicks(prompt->field(), QStringLiteral("c.txt"));
        QTest::keyClick(prompt->field(), Qt::Key_Return);
        QTRY_VERIFY(shownAlert());
        QCOMPARE(shownAlert()->informativeText(),
                 L("failed_to_rename_error", {L("files_name_taken", {QStringLiteral("c.txt")})}));
        QCOMPARE(requestsFor("POST /v1/environments/E/files/move"), 0);
    }

    void duplicateNeverOverwritesAnEarlierCopy()
    {
        workspace["E"][""].append(fileJson("notes copy.txt"));
        auto view = openBrowser();
        FilesViewModel &model = view->model();
        f.server->always("GET", "/v1/environments/E/files/download/notes.txt", ScriptedAnswer::text(200, "hello"));
        f.server->always("POST", "/v1/environments/E/files/upload", ScriptedAnswer::json(200, QJsonObject{}));
        // A copy made since the browser listed the folder (by another window, or a run) is not
        // replaced either.
        workspace["E"][""].append(fileJson("notes copy 2.txt"));
        EnvironmentFile notes = model.tree().files().at(1);
        QCOMPARE(notes.path, QStringLiteral("notes.txt"));
        await(model.duplicateFile(notes));
        const RecordedRequest &upload = f.server->requests().at(f.server->requestCount() - 2);
        QCOMPARE(upload.target, QByteArray("/v1/environments/E/files/upload"));
        QVERIFY(upload.body.contains("filename=\"notes copy 3.txt\""));
        QVERIFY(upload.body.contains("hello"));
    }

    void droppedFilesShowProgressAndReloadOnce()
    {
        auto view = openBrowser();
        FilesViewModel &model = view->model();
        QTemporaryDir dir;
        QList<DropItemProvider> providers;
        for (const char *name : {"one.txt", "two.txt", "three.txt"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name);
            providers.append(DropItemProvider{QUrl::fromLocalFile(file.fileName()), {}, {}, false});
        }
        f.server->handle("POST", "/v1/environments/E/files/upload", [](const RecordedRequest &request) {
            ScriptedAnswer answer = request.body.contains("two.txt")
                ? ScriptedAnswer::json(500, QJsonObject{{"error", "full"}})
                : ScriptedAnswer::json(200, QJsonObject{});
            return answer.pauseBeforeHead();
        });
        QStringList errors;
        connect(&model, &FileScreenModel::errorRaised, this, [&](const QString &text) { errors.append(text); });
        const int listingsBefore = requestsFor("GET /v1/environments/E/files?depth=1");

        model.handleDrop(providers, QString());
        UploadOverlay *overlay = view->uploadOverlay();
        QVERIFY(overlay->isVisible());
        QVERIFY(overlay->showsProgressBar());
        QCOMPARE(overlay->statusText(), QStringLiteral("Uploading 1 of 3"));
        QTRY_COMPARE(f.server->pausedCount(), 3);
        for (int finished = 1; finished <= 3; ++finished) {
            f.server->resume();
            QTRY_COMPARE(model.dropUploadCompleted(), finished);
            if (finished < 3) {
                QCOMPARE(overlay->progressValue(), finished);
                QCOMPARE(overlay->statusText(), QStringLiteral("Uploading %1 of 3").arg(finished + 1));
                // The folder's names, read once before the uploads; no reload yet.
                QCOMPARE(requestsFor("GET /v1/environments/E/files?depth=1"), listingsBefore + 1);
            }
        }
        QTRY_COMPARE(requestsFor("GET /v1/environments/E/files?depth=1"), listingsBefore + 2);
        QVERIFY(!overlay->isVisible());
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().startsWith(QStringLiteral("Could not upload two.txt: ")));
        // A picked file afterwards shows the plain spinner, not the finished bar.
        f.server->always("POST", "/v1/environments/E/files/upload", ScriptedAnswer::json(200, QJsonObject{}).pauseBeforeHead());
        model.uploadPickedFile(providers.first().fileUrl.value());
        QVERIFY(overlay->isVisible());
        QVERIFY(!overlay->showsProgressBar());
        QCOMPARE(overlay->statusText(), QStringLiteral("Uploading..."));
        QVERIFY(f.server->waitForPause());
        f.server->resume();
        QTRY_VERIFY(!overlay->isVisible());
    }

    void internalDropsMoveOrRefuse_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("fromThisApplication");
        QTest::addColumn<QString>("moveBody"); // "" when nothing is sent
        QTest::addColumn<QString>("alreadyThere"); // an entry put in the workspace first
        QTest::addColumn<QString>("inTheWay"); // the entry the refusal names, if any
        QTest::addColumn<bool>("addedLater"); // the entry came after the browser listed its folder
        QTest::newRow("file into a folder") << "notes.txt" << "src" << true
                                            << R"({"sourcePath":"notes.txt","destPath":"src/notes.txt"})" << "" << "" << false;
        QTest::newRow("folder into a nested folder") << "docs" << "src/lib" << true
                                                     << R"({"sourcePath":"docs","destPath":"src/lib/docs"})" << "" << "" << false;
        QTest::newRow("already in place") << "src/main.py" << "src" << true << "" << "" << "" << false;
        QTest::newRow("folder onto itself") << "src" << "src" << true << "" << "" << "" << false;
        QTest::newRow("folder into its own subtree") << "src" << "src/lib" << true << "" << "" << "" << false;
        QTest::newRow("from another application") << "notes.txt" << "src" << false << "" << "" << "" << false;
        // Nothing is replaced: the folder, open or closed, holds the name already.
        QTest::newRow("onto a name in an open folder") << "docs/a.md" << "src" << true << "" << "src/a.md"
                                                      << "src/a.md" << false;
        QTest::newRow("onto a name in a closed folder") << "notes.txt" << "docs" << true << "" << "docs/notes.txt"
                                                       << "docs/notes.txt" << false;
        QTest::newRow("folder onto a folder's name") << "src/lib" << "docs" << true << "" << "docs/lib" << "docs/lib" << false;
        QTest::newRow("onto a name at the top") << "src/main.py" << "" << true << "" << "main.py" << "main.py" << false;
        // What the browser shows may be older than the folder: an upload from a folder screen or a
        // run of an agent may have added the name since. The folder is asked, not the screen.
        QTest::newRow("onto a name added to an open folder since it was listed")
            << "docs/a.md" << "src" << true << "" << "src/a.md" << "src/a.md" << true;
        QTest::newRow("onto a name added at the top since it was listed")
            << "src/main.py" << "" << true << "" << "main.py" << "main.py" << true;
    }
    void internalDropsMoveOrRefuse()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(bool, fromThisApplication);
        QFETCH(QString, moveBody);
        QFETCH(QString, alreadyThere);
        QFETCH(QString, inTheWay);
        QFETCH(bool, addedLater);
        const auto putInPlace = [&] {
            const QString folder = alreadyThere.contains('/') ? alreadyThere.section('/', 0, -2) : QString();
            workspace["E"][folder].append(fileJson(alreadyThere, alreadyThere.endsWith(QLatin1String("lib"))));
        };
        if (!alreadyThere.isEmpty() && !addedLater)
            putInPlace();
        auto view = openBrowser();
        FilesViewModel &model = view->model();
        model.toggleFolder(QStringLiteral("src"));
        QTRY_VERIFY(rowKeys(model).contains(QStringLiteral("src/main.py")));
        if (addedLater) {
            putInPlace();
            QVERIFY(!rowKeys(model).contains(alreadyThere));
        }
        f.server->always("POST", "/v1/environments/E/files/move", ScriptedAnswer::json(200, QJsonObject{}));
        QStringList errors;
        connect(&model, &FileScreenModel::errorRaised, this, [&](const QString &text) { errors.append(text); });
        const int before = f.server->requestCount();
        model.handleDrop({DropItemProvider{std::nullopt, FileScreenModel::internalFilePathType, dragged.toUtf8(),
                                           fromThisApplication}},
                         target);
        QTRY_VERIFY(!model.isUploading());
        if (moveBody.isEmpty()) {
            for (qsizetype i = before; i < f.server->requestCount(); ++i)
                QVERIFY(f.server->requests().at(i).method != "POST");
            // Another program's item of the row type is no file of this machine: it is not taken,
            // and that is said.
            if (!fromThisApplication)
                QCOMPARE(errors, QStringList{L("files_drop_not_a_file")});
            else if (inTheWay.isEmpty())
                QVERIFY(errors.isEmpty());
            else
                QCOMPARE(errors, QStringList{L("failed_to_move_file_error",
                                               {dragged.section('/', -1), L("files_name_taken", {inTheWay})})});
            return;
        }
        QTRY_VERIFY(requestsFor("GET /v1/environments/E/files?depth=1") == 2);
        const RecordedRequest *movePointer = nullptr;
        for (qsizetype i = before; i < f.server->requestCount() && !movePointer; ++i) {
            if (f.server->requests().at(i).method == "POST")
                movePointer = &f.server->requests().at(i);
        }
        QVERIFY(movePointer);
        const RecordedRequest &move = *movePointer;
        QCOMPARE(move.target, QByteArray("/v1/environments/E/files/move"));
        QCOMPARE(QJsonDocument::fromJson(move.body).object(), QJsonDocument::fromJson(moveBody.toUtf8()).object());
        // The open folder stays open across the move.
        QVERIFY(model.tree().isExpanded(QStringLiteral("src")));
    }

    // Folders opened in the tree stay open after a row is dragged onto another folder, and an
    // open folder that is moved stays open where it went.
    void openFoldersStayOpenAcrossMoves()
    {
        serveMoves(QStringLiteral("E"));
        auto view = openBrowser();
        FilesViewModel &model = view->model();
        FileTableView *table = view->table();
        clickRow(table, QStringLiteral("docs"));
        QTRY_VERIFY(rowKeys(model).contains(QStringLiteral("docs/a.md")));
        clickRow(table, QStringLiteral("src"));
        QTRY_VERIFY(rowKeys(model).contains(QStringLiteral("src/lib")));
        clickRow(table, QStringLiteral("src/lib"));
        QTRY_VERIFY(rowKeys(model).contains(QStringLiteral("src/lib/util.py")));

        dropRowOnFolder(*view, QStringLiteral("notes.txt"), QStringLiteral("src"));
        QTRY_COMPARE(rowKeys(model), (QStringList{"docs", "docs/a.md", "src", "src/lib", "src/lib/util.py",
                                                  "src/main.py", "src/notes.txt"}));
        QVERIFY(!model.isUploading());

        dropRowOnFolder(*view, QStringLiteral("docs"), QStringLiteral("src/lib"));
        QTRY_COMPARE(rowKeys(model), (QStringList{"src", "src/lib", "src/lib/docs", "src/lib/docs/a.md",
                                                  "src/lib/util.py", "src/main.py", "src/notes.txt"}));
    }

    void windowDropTargetsTheFolderUnderThePointer()
    {
        auto view = openBrowser();
        FilesViewModel &model = view->model();
        NotificationBus &bus = NotificationBus::shared();
        bus.post(MacNotification::macFileDropEntered);
        QVERIFY(model.isDropTargeted());
        FileTableView *table = view->table();
        const QPoint src = table->viewport()->mapTo(view->window(),
                                                    table->visualRect(table->fileModel()->index(1, 0)).center());
        bus.post(MacNotification::macFileDropUpdated, {{MacNotificationKey::x, double(src.x())},
                                                       {MacNotificationKey::y, double(src.y())}});
        QCOMPARE(model.dropTargetedFolder(), std::optional<QString>(QStringLiteral("src")));
        QCOMPARE(model.dropTargetPath(), QStringLiteral("src"));
        const QPoint file = table->viewport()->mapTo(view->window(),
                                                     table->visualRect(table->fileModel()->index(2, 0)).center());
        bus.post(MacNotification::macFileDropUpdated, {{MacNotificationKey::x, double(file.x())},
                                                       {MacNotificationKey::y, double(file.y())}});
        QCOMPARE(model.dropTargetPath(), QString());
        // A screen that is not on top ignores the drag.
        FileScreenModel::setCurrentDropDepth(1);
        bus.post(MacNotification::macFileDropUpdated, {{MacNotificationKey::x, double(src.x())},
                                                       {MacNotificationKey::y, double(src.y())}});
        QCOMPARE(model.dropTargetedFolder(), std::nullopt);
        bus.post(MacNotification::macFileDropExited);
        QVERIFY(!model.isDropTargeted());
    }

    // Another application asks the drag for the file: the copy's place is named at once and the
    // copy appears there whole, in the private temporary folder, under the file's own name. A
    // path the client refuses gives no file at all.
    void dragOutWritesAReadableCopy()
    {
        f.server->always("GET", "/v1/environments/E/files/download/docs/..%2Fa%20b.md", ScriptedAnswer::text(200, "# hi"));
        FileDragData data(FilesManager::shared(), QStringLiteral("E"), QStringLiteral("docs/../a b.md"));
        QCOMPARE(data.data(FileScreenModel::internalFilePathType), QByteArray("docs/../a b.md"));
        QCOMPARE(data.urls().size(), 1);
        QTRY_VERIFY(data.isFinished());
        QVERIFY(!QFile::exists(data.urls().first().toLocalFile()));

        f.server->always("GET", "/v1/environments/E/files/download/docs/a%20b.md", ScriptedAnswer::text(200, "# hi"));
        FileDragData good(FilesManager::shared(), QStringLiteral("E"), QStringLiteral("docs/a b.md"));
        const QList<QUrl> urls = good.urls();
        QCOMPARE(urls.size(), 1);
        QTRY_VERIFY(good.isFinished());
        QCOMPARE(good.urls(), urls);
        QFile copy(urls.first().toLocalFile());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("# hi"));
        QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("a b.md"));
        QVERIFY(copy.fileName().startsWith(AppPaths::privateTempDirectory() + QLatin1Char('/')));
        QCOMPARE(QDir(QFileInfo(copy).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"a b.md"});
    }

    // A row drag fetches nothing by itself: a drop inside the window reads the row's path, and
    // the file is downloaded only when another application asks for it, once. A folder row
    // offers no file.
    void dragsFetchOnlyWhatLeavesTheWindow()
    {
        f.server->always("GET", "/v1/environments/E/files/download/notes.txt", ScriptedAnswer::text(200, "hello"));
        serveMoves(QStringLiteral("E"));
        std::unique_ptr<QMimeData> dragged;
        const test::CallbackScope taker(SystemDrag::setTaker, [&](QMimeData *data) { dragged.reset(data); });
        auto view = openBrowser();
        FileTableView *table = view->table();
        const auto dragRow = [&](const QString &key) { dragRowOut(table, key); };
        const auto downloads = [this] {
            int count = 0;
            for (const RecordedRequest &request : f.server->requests())
                count += request.path().contains("/files/download/") ? 1 : 0;
            return count;
        };

        dragRow(QStringLiteral("notes.txt"));
        QTRY_VERIFY(dragged);
        QVERIFY(dragged->hasUrls());
        QCOMPARE(dragged->data(FileScreenModel::internalFilePathType), QByteArray("notes.txt"));
        dropRowOnFolder(*view, QStringLiteral("notes.txt"), QStringLiteral("src"));
        QTRY_VERIFY(!rowKeys(view->model()).contains(QStringLiteral("notes.txt")));
        QCOMPARE(downloads(), 0);

        const QList<QUrl> urls = dragged->urls();
        QCOMPARE(urls.size(), 1);
        QTRY_COMPARE(readFile(urls.first().toLocalFile()), QByteArray("hello"));
        dragged->urls();
        QCOMPARE(dragged->data(QStringLiteral("text/uri-list")), urls.first().toEncoded() + "\r\n");
        QCOMPARE(downloads(), 1);

        dragged.reset();
        dragRow(QStringLiteral("src"));
        QTRY_VERIFY(dragged);
        QCOMPARE(dragged->formats(), QStringList{FileScreenModel::internalFilePathType});
        QVERIFY(dragged->urls().isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(downloads(), 1);
    }

    // A row dragged out of the window: the screen may go before the desktop's drag has begun or
    // while it runs; the drag holds nothing of it, and still fetches its file when asked.
    void aDragOutlivesItsScreen()
    {
        f.server->always("GET", "/v1/environments/E/files/download/notes.txt", ScriptedAnswer::text(200, "hi"));
        std::unique_ptr<QMimeData> dragged;
        const test::CallbackScope taker(SystemDrag::setTaker, [&](QMimeData *data) { dragged.reset(data); });
        auto view = openBrowser();
        QCOMPARE(rowKeys(view->model()), (QStringList{"docs", "src", "notes.txt"}));
        FileTableView *table = view->table();
        const QPoint from = table->visualRect(table->fileModel()->index(2, 0)).center();
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, from);
        const QPoint to = from + QPoint(QApplication::startDragDistance() * 4, 0);
        QMouseEvent move(QEvent::MouseMove, to, table->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &move);
        view.reset();
        QTRY_VERIFY(dragged);
        const QList<QUrl> urls = dragged->urls();
        QCOMPARE(urls.size(), 1);
        QTRY_COMPARE(readFile(urls.first().toLocalFile()), QByteArray("hi"));
    }

    // Uploads from the disk go through the desktop's own file dialog: the file chosen there is
    // what is sent. Two photos in one second keep a name each.
    void uploadsThroughTheRealFileDialog_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("file") << "uploadFile";
        QTest::newRow("photo") << "uploadPhoto";
    }
    void uploadsThroughTheRealFileDialog()
    {
        QFETCH(QString, action);
        auto view = openBrowser();
        f.server->always("POST", "/v1/environments/E/files/upload", ScriptedAnswer::json(200, QJsonObject{}));
        QTemporaryDir dir;
        const QString picked = dir.filePath(QStringLiteral("Scan 1.PNG"));
        writeFile(picked, pngBytes());
        QStringList names;
        for (int turn = 1; turn <= 2; ++turn) {
            // What the window toolbar's files menu posts.
            NotificationBus::shared().post(MacNotification::macFilesMenu, {{MacNotificationKey::action, action}});
            QVERIFY(chooseInFileDialog(picked));
            QTRY_COMPARE(requestsFor("POST /v1/environments/E/files/upload"), turn);
            QTRY_VERIFY(!view->model().isUploading());
        }
        for (const RecordedRequest &request : f.server->requests()) {
            if (request.target != "/v1/environments/E/files/upload")
                continue;
            QVERIFY(request.body.contains(pngBytes()));
            const qsizetype at = request.body.indexOf("filename=\"") + 10;
            names.append(QString::fromUtf8(request.body.mid(at, request.body.indexOf('"', at) - at)));
        }
        if (action == QLatin1String("uploadFile")) {
            QCOMPARE(names, (QStringList{"Scan 1.PNG", "Scan 1.PNG"}));
            return;
        }
        const QString second = QString::number(f.clock->now().toSecsSinceEpoch());
        QCOMPARE(names.size(), 2);
        QVERIFY2(names.at(0) != names.at(1), qPrintable(names.join(' ')));
        const QRegularExpression rule(QStringLiteral("^photo_") + second + QStringLiteral("(_[0-9]+)?\\.png$"));
        for (const QString &name : names)
            QVERIFY2(rule.match(name).hasMatch(), qPrintable(name));
    }

    // Upload File and a download's Save open in the person's own folders, never where the
    // application was started: Documents and Downloads at first, then the folder a file was last
    // chosen in, and the usual folder again once that one is gone.
    void fileDialogsOpenInThePersonsFolders()
    {
        QTemporaryDir home;
        const QString documents = home.filePath(QStringLiteral("Documents"));
        const QString downloads = home.filePath(QStringLiteral("Downloads"));
        QVERIFY(QDir().mkpath(documents) && QDir().mkpath(downloads) && QDir().mkpath(home.filePath("config")));
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            if (oldConfig.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        QVERIFY(QDir::currentPath() != documents);

        auto view = openBrowser();
        f.server->always("POST", "/v1/environments/E/files/upload", ScriptedAnswer::json(200, QJsonObject{}));
        f.server->always("GET", "/v1/environments/E/files/download/notes.txt", ScriptedAnswer::text(200, "notes"));
        const auto uploadFile = [] {
            NotificationBus::shared().post(MacNotification::macFilesMenu, {{MacNotificationKey::action, "uploadFile"}});
            return QPointer<QFileDialog>(openFileDialog());
        };
        const auto saveAs = [&] {
            QMenu *menu = nullptr;
            QAction *download = rowMenuEntry(view->table(), QStringLiteral("notes.txt"), L("files_download"), &menu);
            if (!menu || !download)
                return QPointer<QFileDialog>();
            download->trigger();
            menu->close();
            return QPointer<QFileDialog>(openFileDialog());
        };
        const auto cancel = [](QPointer<QFileDialog> dialog) {
            dialog->reject();
            return QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); });
        };

        QPointer<QFileDialog> dialog = uploadFile();
        QVERIFY(dialog);
        QCOMPARE(QDir(dialog->directory()).absolutePath(), documents);
        QVERIFY(cancel(dialog));
        dialog = saveAs();
        QVERIFY(dialog);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(QDir(dialog->directory()).absolutePath(), downloads);
        QVERIFY(cancel(dialog));

        // A file chosen elsewhere: both dialogs open there next.
        QTemporaryDir elsewhere;
        const QString picked = elsewhere.filePath(QStringLiteral("scan.txt"));
        writeFile(picked, "scan");
        NotificationBus::shared().post(MacNotification::macFilesMenu, {{MacNotificationKey::action, "uploadFile"}});
        QVERIFY(chooseInFileDialog(picked));
        QTRY_COMPARE(requestsFor("POST /v1/environments/E/files/upload"), 1);
        QTRY_VERIFY(!view->model().isUploading());
        dialog = uploadFile();
        QVERIFY(dialog);
        QCOMPARE(QDir(dialog->directory()).absolutePath(), QDir(elsewhere.path()).absolutePath());
        QVERIFY(cancel(dialog));
        dialog = saveAs();
        QVERIFY(dialog);
        QCOMPARE(QDir(dialog->directory()).absolutePath(), QDir(elsewhere.path()).absolutePath());
        QVERIFY(cancel(dialog));

        QVERIFY(elsewhere.remove());
        dialog = uploadFile();
        QVERIFY(dialog);
        QCOMPARE(QDir(dialog->directory()).absolutePath(), documents);
        QVERIFY(cancel(dialog));
    }

    // Download, then Save in the desktop's dialog: the file lands with the person's usual mode.
    // A save that fails leaves the file that was there as it was and says so in the window.
    void downloadsAreSavedWholeOrNotAtAll()
    {
        auto view = openBrowser();
        f.server->always("GET", "/v1/environments/E/files/download/notes.txt", ScriptedAnswer::text(200, "new notes"));
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("notes.txt"));

        // The row's menu, as a right click opens it.
        QMenu *menu = nullptr;
        QAction *download = rowMenuEntry(view->table(), QStringLiteral("notes.txt"), L("files_download"), &menu);
        QVERIFY(menu);
        QVERIFY(download);
        QVERIFY(!download->icon().isNull());
        download->trigger();
        menu->close();
        QVERIFY(chooseInFileDialog(target));
        // Copied away from the main thread.
        QTRY_COMPARE(readFile(target), QByteArray("new notes"));
        QCOMPARE(modeOf(target), usualMode());
        QTRY_VERIFY(!view->uploadOverlay()->isVisible());
        QVERIFY(!shownAlert());

        // The downloaded copy is gone before the save: nothing to copy from.
        writeFile(target, "kept notes");
        Q_EMIT view->model().exportReady(dir.filePath(QStringLiteral("missing/copy.txt")), QStringLiteral("notes.txt"));
        QVERIFY(chooseInFileDialog(target));
        QCOMPARE(readFile(target), QByteArray("kept notes"));
        QTRY_VERIFY(shownAlert());
        QVERIFY(shownAlert()->informativeText().startsWith(L("failed_to_save_file_error", {QString()})));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"notes.txt"}); // nothing half-written
    }

    // A long transfer says how far it has come, on the card over the screen: Upload File counts
    // the bytes sent of the whole, Download the bytes that arrived, then the copy is saved.
    void longTransfersShowHowFarTheyCame()
    {
        auto view = openBrowser();
        UploadOverlay *overlay = view->uploadOverlay();
        QTemporaryDir dir;
        const QString picked = dir.filePath(QStringLiteral("build.log"));
        writeFile(picked, QByteArray(12 * 1024 * 1024, 'l'));
        f.server->always("POST", "/v1/environments/E/files/upload",
                         ScriptedAnswer::json(200, QJsonObject{}).pauseBeforeHead());
        QList<int> shares;
        QStringList figures;
        // Heard until the case ends: the screen, made before the lists, goes after them.
        const test::CallbackScope heard = connect(&view->model(), &FileScreenModel::uploadStateChanged, this, [&] {
            if (view->model().uploadFigure().isRunning()) {
                shares.append(view->model().uploadFigure().permille());
                figures.append(overlay->figureText());
            }
        });
        NotificationBus::shared().post(MacNotification::macFilesMenu, {{MacNotificationKey::action, "uploadFile"}});
        QVERIFY(chooseInFileDialog(picked));
        // The whole form is out and its answer held: the figure is at its end.
        QVERIFY(f.server->waitForPause());
        const qint64 form = f.server->requests().last().bodySize;
        const QString whole = fileLabels::formatFileSize(form);
        QTRY_COMPARE(overlay->figureText(), L("files_transfer_progress", {whole, whole}));
        QCOMPARE(overlay->statusText(), L("files_uploading"));
        QVERIFY(std::is_sorted(shares.cbegin(), shares.cend()));
        QVERIFY2(std::any_of(shares.cbegin(), shares.cend(), [](int share) { return share > 0 && share < 1000; }),
                 qPrintable(figures.join(QLatin1String(" | "))));
        f.server->resume();
        QTRY_VERIFY(!overlay->isVisible());

        // Download: half of the file has come when the answer stops for a while.
        const QByteArray half(1000000, 'd');
        f.server->always("GET", "/v1/environments/E/files/download/notes.txt",
                         ScriptedAnswer(200).header("Content-Length", "2000000").closeDelimited().chunk(half).pause().chunk(half));
        QMenu *menu = nullptr;
        QAction *download = rowMenuEntry(view->table(), QStringLiteral("notes.txt"), L("files_download"), &menu);
        QVERIFY(download);
        download->trigger();
        menu->close();
        // Before the answer begins, no figure: nothing is known of the file yet.
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->statusText(), L("files_downloading"));
        QCOMPARE(overlay->figureText(), QString());
        QVERIFY(f.server->waitForPause());
        QTRY_COMPARE(overlay->figureText(), L("files_transfer_progress", {QStringLiteral("1.0 MB"), QStringLiteral("2.0 MB")}));
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->statusText(), L("files_downloading"));
        f.server->resume();
        const QString target = dir.filePath(QStringLiteral("notes.txt"));
        QVERIFY(chooseInFileDialog(target));
        QTRY_COMPARE(readFile(target), half + half);
        QTRY_VERIFY(!overlay->isVisible());
        QVERIFY(!shownAlert());
    }

    // Every row action of the two file screens that fails says so on the screen it was chosen
    // on, with the service's words: Duplicate (its download or its upload), Download, and a copy
    // dragged out to another application. Nothing else changes.
    void aFailedRowActionIsToldOnItsScreen_data()
    {
        QTest::addColumn<bool>("folderScreen");
        QTest::addColumn<QString>("action"); // a row menu's entry, or "drag out"
        QTest::addColumn<QByteArray>("failing"); // the request the service refuses
        QTest::addColumn<QString>("told");
        const QString duplicate = L("files_duplicate");
        const QString download = L("files_download");
        for (const bool folder : {false, true}) {
            const QByteArray file = folder ? "docs/a.md" : "notes.txt";
            const QString name = folder ? QStringLiteral("a.md") : QStringLiteral("notes.txt");
            const QByteArray where = folder ? "folder screen: " : "file browser: ";
            QTest::newRow(where + "Duplicate, its download") << folder << duplicate << "GET /v1/environments/E/files/download/" + file
                                                             << L("failed_to_duplicate_error", {QString()});
            QTest::newRow(where + "Duplicate, its upload") << folder << duplicate << QByteArray("POST /v1/environments/E/files/upload")
                                                           << L("failed_to_duplicate_error", {QString()});
            QTest::newRow(where + "Download") << folder << download << "GET /v1/environments/E/files/download/" + file
                                              << L("failed_to_download_error", {QString()});
            QTest::newRow(where + "a copy dragged out") << folder << "drag out" << "GET /v1/environments/E/files/download/" + file
                                                        << L("failed_to_copy_out_error", {name, QString()});
        }
    }
    void aFailedRowActionIsToldOnItsScreen()
    {
        QFETCH(bool, folderScreen);
        QFETCH(QString, action);
        QFETCH(QByteArray, failing);
        QFETCH(QString, told);
        const QString refusal = QStringLiteral("The service said “quota used up”.");
        for (const char *path : {"/v1/environments/E/files/download/notes.txt", "/v1/environments/E/files/download/docs/a.md"})
            f.server->always("GET", path, ScriptedAnswer::text(200, "hello"));
        f.server->always("POST", "/v1/environments/E/files/upload", ScriptedAnswer::json(200, QJsonObject{}));
        const qsizetype space = failing.indexOf(' ');
        f.server->always(failing.left(space), failing.mid(space + 1),
                         ScriptedAnswer::json(409, QJsonObject{{"error", "quota used up"}}));
        std::unique_ptr<QMimeData> dragged;
        const test::CallbackScope taker(SystemDrag::setTaker, [&](QMimeData *data) { dragged.reset(data); });
        QStringList saved;
        auto view = openBrowser();
        FileTableView *table = view->table();
        QString key = QStringLiteral("notes.txt");
        if (folderScreen) {
            view->openFolder(QStringLiteral("docs"));
            auto *docs = qobject_cast<FolderContentView *>(view->stack()->top());
            QVERIFY(docs);
            QTRY_COMPARE(docs->model().content(), FolderViewModel::Content::list);
            table = docs->table();
            key = QStringLiteral("docs/a.md");
        }
        const auto listedFiles = [this] { return workspace["E"][""].size() + workspace["E"]["docs"].size(); };
        const qsizetype filesBefore = listedFiles();

        if (action == QLatin1String("drag out")) {
            dragRowOut(table, key);
            QTRY_VERIFY(dragged);
            // The application under the pointer asks for the file.
            QCOMPARE(dragged->urls().size(), 1);
        } else {
            QMenu *menu = nullptr;
            QAction *entry = rowMenuEntry(table, key, action, &menu);
            QVERIFY(menu);
            QVERIFY(entry);
            entry->trigger();
            menu->close();
        }
        QTRY_VERIFY(shownAlert());
        QCOMPARE(shownAlert()->informativeText(), told + refusal);
        QVERIFY(view->window()->isAncestorOf(shownAlert()));
        QCOMPARE(listedFiles(), filesBefore);
        for (QWidget *widget : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QFileDialog *>(widget) || !widget->isVisible());
    }

    // A row of the folder screen opens when the click ends, over the row it began on: a press
    // alone, or one that ends elsewhere (a drag), opens nothing.
    void folderScreenOpensOnRelease()
    {
        workspace["E"]["docs"] = QJsonArray{fileJson("docs/a.md"), fileJson("docs/b.md"), fileJson("docs/sub", true)};
        QStringList opened;
        const test::CallbackScope presenter(FilePreview::setPresenter, [&](const FilePreviewSource &source, QWidget *) {
            opened.append(source.previewFileName());
        });
        auto view = openBrowser();
        view->openFolder(QStringLiteral("docs"));
        auto *folder = qobject_cast<FolderContentView *>(view->stack()->top());
        QVERIFY(folder);
        QTRY_COMPARE(folder->model().content(), FolderViewModel::Content::list);
        FileTableView *table = folder->table();
        const auto centre = [&](const QString &key) {
            return table->visualRect(table->fileModel()->index(table->fileModel()->rowOf(key), 0)).center();
        };
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, centre("docs/a.md"));
        QCOMPARE(opened, QStringList{});
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, centre("docs/b.md"));
        QCOMPARE(opened, QStringList{});
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre("docs/a.md"));
        QCOMPARE(opened, QStringList{"a.md"});
        // A folder row pushes its screen on the click, too.
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, centre("docs/sub"));
        QCOMPARE(view->stack()->top(), folder);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, centre("docs/sub"));
        QVERIFY(view->stack()->top() != folder);
    }

    // A deleted entry leaves every listing it is shown in, and a delete that ends after the
    // environment changed leaves the new listing alone. The search stays with the toolbar's
    // field across a change of environment.
    void deletesReachOpenFoldersAndStayInTheirEnvironment()
    {
        auto view = openBrowser();
        FilesViewModel &model = view->model();
        model.toggleFolder(QStringLiteral("docs"));
        QTRY_COMPARE(rowKeys(model), (QStringList{"docs", "docs/a.md", "src", "notes.txt"}));
        f.server->always("DELETE", "/v1/environments/E/files/docs/a.md", ScriptedAnswer::json(200, QJsonObject{}));
        EnvironmentFile nested = model.visibleItems().at(1).file;
        await(model.deleteFile(nested));
        QCOMPARE(rowKeys(model), (QStringList{"docs", "src", "notes.txt"}));

        // F lists an entry of the same path; E's delete answers only after the change.
        workspace["F"][""] = QJsonArray{fileJson("notes.txt"), fileJson("other.txt")};
        f.server->always("DELETE", "/v1/environments/E/files/notes.txt",
                         ScriptedAnswer::json(200, QJsonObject{}).pauseBeforeHead());
        NotificationBus::shared().post(MacNotification::macSearchTextChanged, {{MacNotificationKey::text, "t"}});
        QCoro::Task<> pending = model.deleteFile(model.tree().files().at(1));
        QVERIFY(f.server->waitForPause());
        model.selectEnvironment(QStringLiteral("F"));
        QTRY_COMPARE(rowKeys(model), (QStringList{"notes.txt", "other.txt"}));
        QCOMPARE(model.tree().searchText(), QStringLiteral("t"));
        f.server->resume();
        await(std::move(pending));
        QCOMPARE(rowKeys(model), (QStringList{"notes.txt", "other.txt"}));
        NotificationBus::shared().post(MacNotification::macSearchTextChanged, {{MacNotificationKey::text, "other"}});
        QCOMPARE(rowKeys(model), QStringList{"other.txt"});
    }

    // A search that finds nothing says so in one block in the middle of the space below the
    // column titles: the magnifier, the words and the hint together, whatever the window's height.
    void noResultsKeepsTogether_data()
    {
        QTest::addColumn<int>("height");
        QTest::newRow("short window") << 420;
        QTest::newRow("tall window") << 1100;
    }
    void noResultsKeepsTogether()
    {
        QFETCH(int, height);
        auto view = openBrowser();
        view->resize(900, height);
        NotificationBus::shared().post(MacNotification::macSearchTextChanged, {{MacNotificationKey::text, "zzz"}});
        QTRY_VERIFY(!view->table()->isVisible());
        QLabel *words = nullptr;
        QLabel *hint = nullptr;
        for (QLabel *label : view->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == L("files_no_results", {QStringLiteral("zzz")}))
                words = label;
            if (label->isVisible() && label->text() == L("files_no_results_hint"))
                hint = label;
        }
        QVERIFY(words && hint);
        IconView *icon = nullptr;
        for (IconView *candidate : view->findChildren<IconView *>())
            if (candidate->isVisible() && candidate->symbolName() == QStringLiteral("magnifyingglass"))
                icon = candidate;
        QVERIFY(icon);
        auto *header = view->findChild<FileTableHeader *>();
        QVERIFY(header && header->isVisible());
        // The browser's list: the column titles, and below them the room the rows would take.
        QWidget *list = header->parentWidget();
        const auto place = [list](QWidget *w) { return w->mapTo(list, QPoint(0, 0)).y(); };
        // What is wrong with the block as laid out now; empty when it keeps together in the middle.
        const auto fault = [&]() -> QString {
            // Each piece as tall as what it shows (a stretched label draws its text in its middle,
            // far from the others), one after the other, 12 points apart.
            for (QWidget *piece : std::initializer_list<QWidget *>{icon, words, hint})
                if (piece->height() != piece->sizeHint().height())
                    return QStringLiteral("a piece %1 tall shows %2").arg(piece->height()).arg(piece->sizeHint().height());
            const int gaps[] = {place(words) - (place(icon) + icon->height()), place(hint) - (place(words) + words->height())};
            if (gaps[0] != 12 || gaps[1] != 12)
                return QStringLiteral("gaps of %1 and %2").arg(gaps[0]).arg(gaps[1]);
            // In the middle of the room below the column titles.
            const int above = place(icon) - (place(header) + header->height());
            const int below = list->height() - (place(hint) + hint->height());
            if (std::abs(above - below) > 2)
                return QStringLiteral("%1 above, %2 below").arg(above).arg(below);
            return {};
        };
        // (Laid out once the window has handled the change.)
        QTRY_VERIFY2(fault().isEmpty(), qPrintable(fault()));
        keepScreenshot(view.get(), QStringLiteral("files-no-results-%1").arg(height));
    }

    // The bulk delete names only the rows it will delete: a selected row hidden under a closed
    // folder is not one of them.
    void bulkDeleteCountsWhatItDeletes()
    {
        auto view = openBrowser();
        FilesViewModel &model = view->model();
        model.toggleFolder(QStringLiteral("docs"));
        QTRY_COMPARE(rowKeys(model).size(), 4);
        FileTableView *table = view->table();
        QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(model.selection().selected().size(), 4);
        model.toggleFolder(QStringLiteral("docs")); // docs/a.md stays selected, out of sight
        QCOMPARE(model.selection().selected().size(), 4);
        QTest::keyClick(table, Qt::Key_Delete);
        QTRY_VERIFY(shownAlert());
        QCOMPARE(shownAlert()->text(), L("files_delete_items_title", {qint64(3)}));
    }

    // Entries that name nothing ("/", "") are no rows anywhere, so they are neither counted nor
    // acted on: a folder of only such entries is empty, and the folder screen shows none of them.
    void entriesWithoutANameAreNoRows()
    {
        workspace["E"][""] = QJsonArray{fileJson("/", true), fileJson("")};
        workspace["E"]["docs"] = QJsonArray{fileJson("docs/a.md"), fileJson("/", true), fileJson("")};
        auto view = std::make_unique<FilesView>(appState, FilesManager::shared(), EnvironmentsManager::shared());
        view->resize(900, 600);
        view->show();
        view->setOnScreen(true);
        QTRY_VERIFY(requestsFor("GET /v1/environments/E/files?depth=1") == 1 && !view->model().isLoadingFiles());
        QCOMPARE(view->model().content(), FilesViewModel::Content::empty);
        QVERIFY(!view->table()->isVisible());

        view->openFolder(QStringLiteral("docs"));
        auto *folder = qobject_cast<FolderContentView *>(view->stack()->top());
        QVERIFY(folder);
        QTRY_COMPARE(folder->model().content(), FolderViewModel::Content::list);
        QCOMPARE(folder->table()->fileModel()->rowCount(), 1);
        QCOMPARE(folder->model().rows().first().fullPath, QStringLiteral("docs/a.md"));
    }

    // F5 and Ctrl+R, and the toolbar menu's "Refresh", list the folder again.
    void refreshCommands()
    {
        auto view = openBrowser();
        FilesViewModel &model = view->model();
        const QByteArray root = "GET /v1/environments/E/files?depth=1";
        const int before = requestsFor(root);
        view->table()->setFocus();
        QTest::keyClick(view->table(), Qt::Key_F5);
        QTRY_COMPARE(requestsFor(root), before + 1);
        QTest::keyClick(view->table(), Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(requestsFor(root), before + 2);
        NotificationBus::shared().post(MacNotification::macFilesMenu, {{MacNotificationKey::action, "refresh"}});
        QTRY_COMPARE(requestsFor(root), before + 3);
        QTRY_VERIFY(!model.isLoadingFiles());
    }

    // Clicking a column title sorts the table by it; a second click turns it round.
    void columnTitlesSort()
    {
        workspace["E"][""] = QJsonArray{fileJson("b.txt"), fileJson("a.md"), fileJson("src", true)};
        QJsonObject big = fileJson("b.txt");
        big["size"] = 5000;
        workspace["E"][""][0] = big;
        auto view = openBrowser();
        FilesViewModel &model = view->model();
        QCOMPARE(rowKeys(model), (QStringList{"src", "a.md", "b.txt"}));
        auto *header = view->findChild<FileTableHeader *>();
        QVERIFY(header);
        const int sizeX = header->width() - 16 - FileRowDelegate::kindWidth - FileRowDelegate::sizeWidth / 2;
        QCOMPARE(header->columnAt(sizeX), FileSortOrder::Column::size);
        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(sizeX, header->height() / 2));
        QCOMPARE(rowKeys(model), (QStringList{"src", "a.md", "b.txt"}));
        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(sizeX, header->height() / 2));
        QCOMPARE(rowKeys(model), (QStringList{"src", "b.txt", "a.md"}));
        QCOMPARE(view->table()->fileModel()->itemAt(1)->fullPath, QStringLiteral("b.txt"));
        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(20, header->height() / 2));
        QCOMPARE(model.tree().sortOrder(), (FileSortOrder{FileSortOrder::Column::name, true}));
        QCOMPARE(rowKeys(model), (QStringList{"src", "a.md", "b.txt"}));
    }

    void handOverReplacesPendingAttachments()
    {
        auto view = openBrowser();
        FilesViewModel &model = view->model();
        model.toggleFolder(QStringLiteral("src"));
        QTRY_COMPARE(rowKeys(model).size(), 5);
        model.selectAll();
        appState.setPendingAttachments({PendingAttachment{QStringLiteral("old"), {}, {}, {}, {}}});
        model.addSelectionToThread();
        QStringList names;
        for (const PendingAttachment &attachment : appState.pendingAttachments())
            names.append(attachment.workspacePath.value_or(QString()));
        // Folders stay behind; files go in display order.
        QCOMPARE(names, (QStringList{"src/main.py", "notes.txt"}));
        QCOMPARE(appState.pendingAttachments().first().environmentId, std::optional<QString>(QStringLiteral("E")));
        QVERIFY(appState.shouldNavigateToNewTask());
    }
};

QTEST_MAIN(FilesViewTest)
#include "tst_files_view.moc"
