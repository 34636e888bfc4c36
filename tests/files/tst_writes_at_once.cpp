// Two writes of one name into one folder at once, from the file screens and the composers of the
// application: the first is held on the wire by a loopback peer that keeps a workspace (what it
// holds changes only when an answer goes out), the second starts meanwhile. Nothing the first
// writes may be lost to the second.
#include "../service/StoreFixture.h"
#include "FileDialogs.h"
#include "UploadForm.h"

#include "files/FileScreenModel.h"
#include "files/FileTableModel.h"
#include "files/FileTableView.h"
#include "files/FilesView.h"
#include "files/FilesViewModel.h"
#include "files/FolderContentView.h"
#include "files/NameQuestion.h"
#include "thread_screen/ComposerModel.h"
#include "thread_screen/SelectionModel.h"
#include "thread_screen/VorlixView.h"
#include "thread_screen/VorlixViewModel.h"

#include "account/AuthManager.h"
#include "account/UserAPIService.h"
#include "app/state/AppState.h"
#include "app/state/MacNotifications.h"
#include "app/state/MacUserInfo.h"
#include "platform/AppPaths.h"
#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "platform/ui/NavigationStack.h"
#include "service/EnvironmentsManager.h"
#include "service/FilesManager.h"
#include "service/NamesInFlight.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QUrlQuery>
#include "PatientWaits.h"
#include "Popups.h"

using namespace brevanto;
using namespace brevanto::test;

namespace {

// The ways a named file is written into the workspace.
enum class Writer {
    pickTop,       // Upload File on the root browser
    dropTop,       // files from the desktop dropped on the root browser
    dropOnDocsRow, // dropped on the root browser's "docs" row
    pickDocs,      // Upload File on the folder screen of "docs"
    dropDocs,      // dropped on the folder screen of "docs"
    duplicateTop,  // Duplicate of "data.csv" on the root browser
    renameTop,     // "notes.txt" renamed on the root browser
    newFolderTop,  // New Folder on the root browser
    moveToTop,     // the row "docs/data.csv" dragged onto the root browser's own folder
    attachA,       // a file attached in the composer of one thread window
    attachB,       // ... and in the composer of another
};
enum class Second { asks, takesFreeName, refused };

QJsonObject fileJson(const QString &path, bool folder = false)
{
    return QJsonObject{{"path", path}, {"size", 10}, {"lastModified", "2026-01-01T00:00:00Z"},
                       {"type", folder ? "directory" : "file"}};
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

} // namespace

class WritesAtOnceTest : public QObject {
    Q_OBJECT

    StoreFixture f;
    std::unique_ptr<AppState> appState;
    // The workspace of environment E: file path -> bytes; "docs" is its one folder.
    QMap<QString, QByteArray> workspace;
    // Writes whose answers are held: each lands when its answer goes.
    int holdNext = 0;
    // The next listing is made at once and held on its way.
    bool holdListing = false;
    QList<std::function<void()>> held;
    QTemporaryDir desktop;
    int desktopFiles = 0;

    // Answers `write`'s request: at once, or held with its change until land().
    ScriptedAnswer answerWrite(std::function<void()> write)
    {
        if (holdNext > 0) {
            --holdNext;
            held.append(std::move(write));
            return ScriptedAnswer::json(200, QJsonObject{}).pauseBeforeHead();
        }
        write();
        return ScriptedAnswer::json(200, QJsonObject{});
    }

    void land()
    {
        QVERIFY(!held.isEmpty());
        held.takeFirst()();
        f.server->resume();
    }

    void serveWorkspace()
    {
        f.server->handle("GET", "/v1/environments/E/files", [this](const RecordedRequest &request) {
            const QUrlQuery query(QString::fromUtf8(request.query()));
            const QString folder = query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
            QJsonArray files;
            if (folder.isEmpty())
                files.append(fileJson(QStringLiteral("docs"), true));
            for (auto it = workspace.cbegin(); it != workspace.cend(); ++it) {
                if (parentOf(it.key()) == folder)
                    files.append(fileJson(it.key()));
            }
            ScriptedAnswer answer = ScriptedAnswer::json(
                200, QJsonObject{{"environmentId", "E"}, {"path", folder}, {"depth", 1}, {"files", files},
                                 {"count", files.size()}});
            if (holdListing) {
                holdListing = false;
                answer.pauseBeforeHead();
            }
            return answer;
        });
        f.server->handle("POST", "/v1/environments/E/files/upload", [this](const RecordedRequest &request) {
            const UploadForm form = UploadForm::read(request);
            return answerWrite([this, form] { workspace[form.path()] = form.bytes; });
        });
        f.server->handle("POST", "/v1/environments/E/files/move", [this](const RecordedRequest &request) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            const QString from = body.value("sourcePath").toString();
            const QString to = body.value("destPath").toString();
            return answerWrite([this, from, to] { workspace[to] = workspace.take(from); });
        });
        f.server->always("GET", "/v1/environments/E/files/download/data.csv", ScriptedAnswer::text(200, "old"));
    }

    // What the workspace holds, one "path=bytes" a file.
    QStringList workspaceNow() const
    {
        QStringList out;
        for (auto it = workspace.cbegin(); it != workspace.cend(); ++it)
            out.append(it.key() + QLatin1Char('=') + QString::fromUtf8(it.value()));
        return out;
    }

    // A file of the desktop named `name`, in a folder of its own: two of one name can be picked.
    QString desktopFile(const QString &name, const QByteArray &bytes)
    {
        const QString folder = desktop.filePath(QString::number(++desktopFiles));
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write a desktop file");
        file.write(bytes);
        return file.fileName();
    }

    static void dropOnWindow(const QList<DropItemProvider> &providers, std::optional<QPoint> at = std::nullopt)
    {
        NotificationBus &bus = NotificationBus::shared();
        bus.post(MacNotification::macFileDropEntered);
        if (at)
            bus.post(MacNotification::macFileDropUpdated,
                     {{MacNotificationKey::x, double(at->x())}, {MacNotificationKey::y, double(at->y())}});
        QVariantList list;
        for (const DropItemProvider &provider : providers)
            list.append(QVariant::fromValue(provider));
        bus.post(MacNotification::macFileDropPerformed, {{MacNotificationKey::providers, list}});
        bus.post(MacNotification::macFileDropExited);
    }

    static DropItemProvider fromDesktop(const QString &path)
    {
        return DropItemProvider{QUrl::fromLocalFile(path), {}, {}, false};
    }

    // The screens of one window, and a second thread window.
    struct Screens {
        std::unique_ptr<FilesView> browser;
        FolderContentView *docs = nullptr;
        std::unique_ptr<VorlixView> threadA;
        std::unique_ptr<VorlixView> threadB;
    };

    bool needsDocs(Writer writer) const { return writer == Writer::pickDocs || writer == Writer::dropDocs; }

    FileScreenModel &screenOf(Screens &screens, Writer writer)
    {
        if (needsDocs(writer))
            return screens.docs->model();
        return screens.browser->model();
    }

    // Starts one write as a person does it, of a file named `name` holding `bytes`.
    void start(Screens &screens, Writer writer, const QString &name, const QByteArray &bytes)
    {
        const bool fromDisk = writer != Writer::duplicateTop && writer != Writer::renameTop && writer != Writer::moveToTop
                              && writer != Writer::newFolderTop;
        const QString path = fromDisk ? desktopFile(name, bytes) : QString();
        switch (writer) {
        case Writer::pickTop:
            // What the window toolbar's files menu posts.
            NotificationBus::shared().post(MacNotification::macFilesMenu,
                                           {{MacNotificationKey::action, QStringLiteral("uploadFile")}});
            QVERIFY(chooseInFileDialog(path));
            break;
        case Writer::dropTop: {
            FileTableView *table = screens.browser->table();
            dropOnWindow({fromDesktop(path)},
                         table->viewport()->mapTo(screens.browser->window(), QPoint(40, table->viewport()->height() - 4)));
            break;
        }
        case Writer::dropOnDocsRow: {
            FileTableView *table = screens.browser->table();
            const QRect row = table->visualRect(table->fileModel()->index(table->fileModel()->rowOf(QStringLiteral("docs")), 0));
            const QPoint at = table->viewport()->mapTo(screens.browser->window(), row.center());
            dropOnWindow({fromDesktop(path)}, at);
            break;
        }
        case Writer::pickDocs: {
            screens.docs->showOptions();
            QMenu *menu = nullptr;
            QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
            QAction *upload = nullptr;
            for (QAction *action : menu->actions()) {
                if (action->text() == L("files_upload_file"))
                    upload = action;
            }
            QVERIFY(upload);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(upload).center());
            QVERIFY(chooseInFileDialog(path));
            break;
        }
        case Writer::dropDocs:
            dropOnWindow({fromDesktop(path)});
            break;
        case Writer::duplicateTop: {
            EnvironmentFile data;
            data.path = QStringLiteral("data.csv");
            data.type = QStringLiteral("file");
            screens.browser->model().duplicateFile(data);
            break;
        }
        case Writer::renameTop: {
            EnvironmentFile notes;
            notes.path = QStringLiteral("notes.txt");
            notes.type = QStringLiteral("file");
            screens.browser->model().renameFile(notes, name);
            break;
        }
        case Writer::newFolderTop:
            screens.browser->model().createFolder(name);
            break;
        case Writer::moveToTop:
            dropOnWindow({DropItemProvider{std::nullopt, FileScreenModel::internalFilePathType,
                                           QByteArray("docs/") + name.toUtf8(), true}});
            break;
        case Writer::attachA:
        case Writer::attachB: {
            VorlixView &thread = writer == Writer::attachA ? *screens.threadA : *screens.threadB;
            thread.model().composer().handlePickedDocument(QUrl::fromLocalFile(path));
            break;
        }
        }
    }

    static QStringList chipNames(VorlixView &thread)
    {
        QStringList names;
        for (const AttachmentItem &item : thread.model().composer().attachments())
            names.append(item.name);
        return names;
    }

private Q_SLOTS:
    void initTestCase()
    {
        StoreFixture::useTemporaryDataRoot();
        // The account's manager puts its own key source in place when it is made; the rows'
        // key is set after it.
        (void)AuthManager::shared();
    }

    void init()
    {
        f.setUp();
        appState = std::make_unique<AppState>();
        workspace.clear();
        held.clear();
        holdNext = 0;
        holdListing = false;
        f.server->always("GET", "/v1/environments",
                         ScriptedAnswer::json(200, StoreFixture::envelope(QJsonArray{QJsonObject{
                                                       {"id", "E"}, {"name", "Sandbox"}, {"description", ""},
                                                       {"isDefault", false}, {"internetAccess", true},
                                                       {"createdAt", "2026-01-01T00:00:00Z"},
                                                       {"updatedAt", "2026-01-01T00:00:00Z"}}})));
        f.server->always("GET", "/api/briefing/url", ScriptedAnswer::text(200, "{}"));
        UserAPIService::shared().setWebAppBaseURL(f.server->baseUrl());
        Defaults::standard().setValue(QStringLiteral("selectedEnvironmentId"), QStringLiteral("E"));
        FileScreenModel::setCurrentDropDepth(0);
        serveWorkspace();
    }

    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox *>(widget) || qobject_cast<QDialog *>(widget))
                widget->deleteLater();
        }
        // Nothing may stay held: the writes of one row are not the next row's.
        while (f.server->pausedCount() > 0)
            f.server->resume();
        QTRY_VERIFY(!NamesInFlight::shared().isWriting(QStringLiteral("E"), QString(), QStringLiteral("data.csv")));
        appState.reset();
        f.tearDown();
    }

    // A second write of a name that the first is still writing: a file screen asks as for a
    // listed name, a composer takes a free name, a rename or a move is refused. Every row ends
    // with both files in the workspace, or with the second one left as it was. The same screen,
    // and another screen of the window or another window's composer.
    void aNameBeingWrittenIsTaken_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("secondName");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("replace"); // the answer to the question: Replace, else Return (keep both)
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("chips"); // of the composers that wrote, A's then B's
        const auto row = [](const char *name, Writer first, const char *firstName, Writer second, const char *secondName,
                            Second outcome, bool replace, QStringList after, QStringList chips = {}) {
            QTest::newRow(name) << int(first) << QString::fromUtf8(firstName) << int(second)
                                << QString::fromUtf8(secondName) << int(outcome) << replace << after << chips;
        };
        const QStringList bothAtTop{"data 2.csv=second", "data.csv=first", "notes.txt=notes"};
        // One screen.
        row("Upload File twice", Writer::pickTop, "data.csv", Writer::pickTop, "data.csv", Second::asks, false, bothAtTop);
        row("two drops a moment apart", Writer::dropTop, "data.csv", Writer::dropTop, "data.csv", Second::asks, false,
            bothAtTop);
        row("Upload File, then a drop", Writer::pickTop, "data.csv", Writer::dropTop, "data.csv", Second::asks, false,
            bothAtTop);
        row("two drops, the second replaces: it lands after the first", Writer::dropTop, "data.csv", Writer::dropTop,
            "data.csv", Second::asks, true, {"data.csv=second", "notes.txt=notes"});
        row("folder screen: Upload File, then a drop", Writer::pickDocs, "data.csv", Writer::dropDocs, "data.csv",
            Second::asks, false, {"docs/data 2.csv=second", "docs/data.csv=first", "notes.txt=notes"});
        row("a drop, then Duplicate naming its copy alike", Writer::dropTop, "data copy.csv", Writer::duplicateTop, "",
            Second::takesFreeName, false,
            {"data copy 2.csv=old", "data copy.csv=first", "data.csv=old", "notes.txt=notes"});
        row("a drop, then a rename onto its name", Writer::dropTop, "data.csv", Writer::renameTop, "data.csv",
            Second::refused, false, {"data.csv=first", "notes.txt=notes"});
        row("a drop, then New Folder of its name", Writer::dropTop, "data.csv", Writer::newFolderTop, "data.csv",
            Second::refused, false, {"data.csv=first", "notes.txt=notes"});
        row("a rename, then Upload File of the new name", Writer::renameTop, "data.csv", Writer::pickTop, "data.csv",
            Second::asks, false, {"data 2.csv=second", "data.csv=notes"});
        row("a drop, then a row moved onto its name", Writer::dropTop, "data.csv", Writer::moveToTop, "data.csv",
            Second::refused, false, {"data.csv=first", "docs/data.csv=docs", "notes.txt=notes"});
        // Two screens, two windows.
        row("a drop on a folder row, then Upload File on that folder's screen", Writer::dropOnDocsRow, "data.csv",
            Writer::pickDocs, "data.csv", Second::asks, false,
            {"docs/data 2.csv=second", "docs/data.csv=first", "notes.txt=notes"});
        row("Upload File, then an attachment", Writer::pickTop, "data.csv", Writer::attachA, "data.csv",
            Second::takesFreeName, false, bothAtTop, {"data 2.csv"});
        row("an attachment, then Upload File", Writer::attachA, "data.csv", Writer::pickTop, "data.csv", Second::asks,
            false, {"data 2.csv=second", "data.csv=first", "notes.txt=notes"}, {"data.csv"});
        row("two thread windows attach one name", Writer::attachA, "data.csv", Writer::attachB, "data.csv",
            Second::takesFreeName, false, bothAtTop, {"data.csv", "data 2.csv"});
    }
    void aNameBeingWrittenIsTaken()
    {
        QFETCH(int, first);
        QFETCH(QString, firstName);
        QFETCH(int, second);
        QFETCH(QString, secondName);
        QFETCH(int, outcome);
        QFETCH(bool, replace);
        QFETCH(QStringList, after);
        QFETCH(QStringList, chips);
        const Writer firstWriter = Writer(first);
        const Writer secondWriter = Writer(second);

        workspace[QStringLiteral("notes.txt")] = "notes";
        if (secondWriter == Writer::duplicateTop)
            workspace[QStringLiteral("data.csv")] = "old";
        if (secondWriter == Writer::moveToTop)
            workspace[QStringLiteral("docs/data.csv")] = "docs";

        Screens screens;
        screens.browser = std::make_unique<FilesView>(*appState, FilesManager::shared(), EnvironmentsManager::shared());
        screens.browser->resize(900, 600);
        screens.browser->show();
        screens.browser->setOnScreen(true);
        screens.browser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screens.browser.get()));
        QTRY_COMPARE(screens.browser->model().content(), FilesViewModel::Content::list);
        // A folder screen opens before the write that starts on it (the root browser's writes
        // start before it opens).
        const auto openDocs = [&] {
            screens.browser->openFolder(QStringLiteral("docs"));
            screens.docs = qobject_cast<FolderContentView *>(screens.browser->stack()->top());
            QVERIFY(screens.docs);
            QTRY_VERIFY(screens.docs->model().content() != FolderViewModel::Content::loading);
        };
        if (needsDocs(firstWriter))
            openDocs();
        for (auto *thread : {&screens.threadA, &screens.threadB}) {
            *thread = std::make_unique<VorlixView>(*appState, AuthManager::shared());
            (*thread)->model().selection().setSelectedEnvironmentId(QStringLiteral("E"));
        }
        QStringList errors;
        connect(&screens.browser->model(), &FileScreenModel::errorRaised, this,
                [&](const QString &text) { errors.append(text); });

        // The first write is on the wire, its answer held.
        holdNext = 1;
        start(screens, firstWriter, firstName, "first");
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(f.server->waitForPause(), qPrintable(f.log().join(QStringLiteral(" | ")) + QStringLiteral(" ") + errors.join(QStringLiteral("; "))));
        if (firstWriter == Writer::pickTop || firstWriter == Writer::pickDocs)
            QTRY_VERIFY(!openFileDialog(0));
        if (needsDocs(secondWriter) && !screens.docs)
            openDocs();
        if (QTest::currentTestFailed())
            return;

        // The second, of the same name.
        start(screens, secondWriter, secondName, "second");
        if (QTest::currentTestFailed())
            return;
        if (secondWriter == Writer::pickTop || secondWriter == Writer::pickDocs)
            QTRY_VERIFY(!openFileDialog(0));
        switch (Second(outcome)) {
        case Second::asks: {
            QMessageBox *box = nullptr;
            QTRY_VERIFY2((box = shownAlert()), "the second write asks about the name the first is writing");
            QCOMPARE(box->text(), NameQuestion({secondName}, needsDocs(secondWriter) ? "docs" : "").title());
            if (replace) {
                for (QAbstractButton *button : box->buttons()) {
                    if (button->text() == L("files_replace"))
                        QTest::mouseClick(button, Qt::LeftButton);
                }
            } else {
                box->activateWindow();
                QWidget *focus = QApplication::focusWidget();
                QTest::keyClick(focus ? focus : box, Qt::Key_Return);
            }
            QTRY_VERIFY(!shownAlert());
            break;
        }
        case Second::takesFreeName:
            break;
        case Second::refused: {
            const QString taken = L("files_name_taken", {secondName});
            QTRY_COMPARE(errors.size(), 1);
            QVERIFY2(errors.first().contains(taken), qPrintable(errors.first()));
            break;
        }
        }
        // The second has done what it does while the first is held; then the first lands.
        const auto writesSent = [&] {
            int count = 0;
            for (const RecordedRequest &request : f.server->requests())
                count += request.method == "POST" ? 1 : 0;
            return count;
        };
        if (Second(outcome) != Second::refused && !replace)
            QTRY_COMPARE(writesSent(), 2);
        land();
        QTRY_COMPARE(workspaceNow(), after);
        QTRY_VERIFY(!screenOf(screens, firstWriter).isUploading());
        if (!chips.isEmpty()) {
            QTRY_COMPARE(chipNames(*screens.threadA) + chipNames(*screens.threadB), chips);
        }
        if (Second(outcome) != Second::refused)
            QCOMPARE(errors, QStringList{});
    }

    // The first write ends while the second's listing is on its way, made before the first
    // landed: the name is still taken for it.
    void aWriteEndingWhileTheNamesAreReadStillCounts()
    {
        workspace[QStringLiteral("notes.txt")] = "notes";
        Screens screens;
        screens.browser = std::make_unique<FilesView>(*appState, FilesManager::shared(), EnvironmentsManager::shared());
        screens.browser->resize(900, 600);
        screens.browser->show();
        screens.browser->setOnScreen(true);
        QTRY_COMPARE(screens.browser->model().content(), FilesViewModel::Content::list);
        holdNext = 1;
        start(screens, Writer::dropTop, QStringLiteral("data.csv"), "first");
        QVERIFY(f.server->waitForPause());
        holdListing = true;
        start(screens, Writer::dropTop, QStringLiteral("data.csv"), "second");
        QTRY_COMPARE(f.server->pausedCount(), 2);
        land(); // the first upload's answer, held before the listing's
        QTRY_COMPARE(workspaceNow(), (QStringList{"data.csv=first", "notes.txt=notes"}));
        QTRY_VERIFY(!NamesInFlight::shared().isWriting(QStringLiteral("E"), QString(), QStringLiteral("data.csv")));
        f.server->resume(); // the listing without data.csv
        QMessageBox *box = nullptr;
        QTRY_VERIFY2((box = shownAlert()), "the second drop asks about the name the first has just written");
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Return);
        QTRY_COMPARE(workspaceNow(), (QStringList{"data 2.csv=second", "data.csv=first", "notes.txt=notes"}));
    }

    // A write that fails gives its name back: the next write of that name finds it free.
    void aFailedWriteGivesItsNameBack()
    {
        Screens screens;
        screens.browser = std::make_unique<FilesView>(*appState, FilesManager::shared(), EnvironmentsManager::shared());
        screens.browser->resize(900, 600);
        screens.browser->show();
        screens.browser->setOnScreen(true);
        QTRY_COMPARE(screens.browser->model().content(), FilesViewModel::Content::list);
        QStringList errors;
        int asked = 0;
        connect(&screens.browser->model(), &FileScreenModel::errorRaised, this,
                [&](const QString &text) { errors.append(text); });
        connect(&screens.browser->model(), &FileScreenModel::replaceAsked, this, [&] { ++asked; });
        f.server->enqueue("POST", "/v1/environments/E/files/upload",
                          ScriptedAnswer::json(507, QJsonObject{{"error", "full"}}).pauseBeforeHead());
        start(screens, Writer::dropTop, QStringLiteral("data.csv"), "first");
        QVERIFY(f.server->waitForPause());
        QVERIFY(NamesInFlight::shared().isWriting(QStringLiteral("E"), QString(), QStringLiteral("data.csv")));
        f.server->resume();
        QTRY_COMPARE(errors.size(), 1);
        QVERIFY(!NamesInFlight::shared().isWriting(QStringLiteral("E"), QString(), QStringLiteral("data.csv")));
        start(screens, Writer::dropTop, QStringLiteral("data.csv"), "second");
        QTRY_COMPARE(workspaceNow(), QStringList{"data.csv=second"});
        QCOMPARE(asked, 0);
    }
};

QTEST_MAIN(WritesAtOnceTest)
#include "tst_writes_at_once.moc"
