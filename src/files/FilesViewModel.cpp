/*
 * Holds the state behind the root file browser: the environment shown, its top listing, the
 * folders opened in place and the two kinds of selection. The chosen id lives in Defaults, and a
 * change of it goes through environmentDidChange(), which bumps m_epoch, empties the tree and
 * reads the top again. Reads are coroutines that note the epoch before they wait and compare it
 * afterwards, so results for a former environment fall away. appear() starts the cycle by loading
 * the environment list, which leads to a listing or to another choice. Signals follow the changes,
 * and listeners read the new state back through the getters.
 */
#include "FilesViewModel.h"

#include "app/state/AppState.h"
#include "app/state/MacNotifications.h"
#include "app/state/MacUserInfo.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/Catalog.h"
#include "platform/Console.h"
#include "platform/NotificationBus.h"
#include "service/EnvironmentsManager.h"
#include "service/FilesManager.h"
#include "service/ServiceStore.h"
#include "threads/ThreadsManager.h"

#include <QPointer>

namespace brevanto {

namespace {

// The choice is kept under this key and read afresh on each call of environmentId(), so a choice
// stored by another screen counts at once.
const QString environmentKey = QStringLiteral("selectedEnvironmentId");

} // namespace

FilesViewModel::FilesViewModel(AppState &appState, FilesManager &files, EnvironmentsManager &environments,
                               QObject *parent)
    : FileScreenModel(appState, files, parent)
    , m_environments(environments)
{
    // Remembered so that appear() can tell whether the stored choice changed while nobody told
    // this model.
    m_lastEnvironmentId = environmentId().value_or(QString());
    observeWindow();
    // A run of an agent may have written anywhere in the workspace: when one ends, what the tree
    // shows is listed again.
    connect(&ThreadsManager::shared(), &ThreadsManager::isStreamingChanged, this, [this] {
        // The signal also comes when a run starts, hence the test. Before the first listing there
        // is nothing on show to bring up to date.
        if (!ThreadsManager::shared().isStreaming() && m_hasListed)
            reload();
    });
}

std::optional<QString> FilesViewModel::environmentId() const
{
    const QString id = Defaults::standard().value(environmentKey).toString();
    // An empty stored id means no choice, the same as a key that was never written.
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

QString FilesViewModel::selectedEnvironmentName() const
{
    if (const std::optional<QString> id = environmentId()) {
        for (const AgentEnvironment &environment : m_environments.environments()) {
            if (environment.id == *id)
                return environment.name;
        }
    }
    return L("select_environment");
}

// The order of the tests decides. An error wins over rows still in the tree, so a failed reload
// shows the error page. Loading shows just while there are no rows: with three files listed and a
// reload running, the result stays list and the table does not flicker.
FilesViewModel::Content FilesViewModel::content() const
{
    if (!environmentId())
        return Content::environmentPrompt;
    if (m_filesError)
        return Content::error;
    if (m_tree.files().isEmpty() && (m_isLoadingFiles || !m_hasListed))
        return Content::loading;
    if (!m_tree.files().isEmpty())
        return Content::list;
    return Content::empty;
}

void FilesViewModel::postEnvironmentName() const
{
    NotificationBus::shared().post(MacNotification::macFilesEnvironmentChanged,
                                   {{MacNotificationKey::name, selectedEnvironmentName()},
                                    {MacNotificationKey::environmentId, environmentId().value_or(QString())}});
}

void FilesViewModel::appear()
{
    // Another screen may have chosen an environment while this one was away.
    if (environmentId().value_or(QString()) != m_lastEnvironmentId)
        environmentDidChange();
    // Not awaited: it runs on by itself, and the name posted next may still be the
    // "select_environment" text until the list arrives and the name is posted again.
    loadEnvironments();
    postEnvironmentName();
}

QCoro::Task<> FilesViewModel::loadEnvironments()
{
    // The model can be destroyed while a coroutine waits. The pointer turns null then, and it has
    // to be tested after each wait before a member is touched.
    QPointer<FilesViewModel> self(this);
    try {
        co_await m_environments.fetchEnvironments(50);
    } catch (...) {
        const QString description = describe(std::current_exception());
        Console::line(QStringLiteral("Failed to load environments: ") + description);
        if (!self)
            co_return;
        // Without the list nothing can be shown; say so instead of an empty folder.
        m_environmentsFailed = true;
        // A listing already on show stays there; the failure takes the page just when there is an
        // environment to show and nothing of it was listed.
        if (environmentId() && !m_hasListed) {
            m_filesError = description;
            Q_EMIT contentChanged();
        }
        co_return;
    }
    if (!self)
        co_return;
    m_environmentsFailed = false;
    m_environmentsLoaded = true;
    // selectedEnvironmentName() looks the id up in the list that has just arrived, so the name may
    // differ now although the id is the same.
    Q_EMIT environmentNameChanged();
    const QList<AgentEnvironment> &list = m_environments.environments();
    const std::optional<QString> current = environmentId();
    const bool listed = current && std::any_of(list.cbegin(), list.cend(), [&](const AgentEnvironment &e) {
        return e.id == *current;
    });
    if (listed) {
        // Folders left open when the screen was last shown are listed again with the root.
        co_await reload();
        if (self)
            postEnvironmentName();
        co_return;
    }
    // Reached when no id is stored or the stored one is not in the list. Choosing the first entry
    // stores it and starts its listing through environmentDidChange().
    if (!list.isEmpty())
        selectEnvironment(list.first().id);
    else if (current && !m_hasListed) {
        // The stored environment is gone and there is no other: nothing will load.
        m_hasListed = true;
        Q_EMIT contentChanged();
    }
    postEnvironmentName();
}

QCoro::Task<> FilesViewModel::retry()
{
    // A failed environment list leaves m_hasListed false, while a failed file read sets it to
    // true; that tells the two errors apart. loadEnvironments() reads the files itself once the
    // list is there, so this branch does not.
    if (m_environmentsFailed && !m_hasListed) {
        m_filesError.reset();
        Q_EMIT contentChanged();
        co_await loadEnvironments();
        co_return;
    }
    co_await reloadFiles();
}

QCoro::Task<> FilesViewModel::reloadFiles()
{
    const std::optional<QString> environment = environmentId();
    if (!environment)
        co_return;
    // Taken before the wait. If the epoch is 4 here and the environment changes meanwhile, m_epoch
    // is 5 on return and the result is dropped, leaving the flags to the newer environment's read.
    const quint64 epoch = m_epoch;
    m_isLoadingFiles = true;
    m_filesError.reset();
    Q_EMIT contentChanged();
    QPointer<FilesViewModel> self(this);
    try {
        // The empty path stands for the top folder. Handing out the address of a map entry works
        // because std::map does not move its values when other folders are added.
        std::optional<QList<EnvironmentFile>> files =
            co_await m_files.readFolder(this, &m_folderReads[QString()], *environment, QString());
        // Older than what shows, or than a change made to the folder since: a newer read shows it.
        if (!self || epoch != m_epoch || !files)
            co_return;
        m_hasListed = true;
        m_isLoadingFiles = false;
        setFiles(std::move(*files));
    } catch (...) {
        const QString description = describe(std::current_exception());
        Console::line(QStringLiteral("Failed to load files: ") + description);
        if (!self || epoch != m_epoch)
            co_return;
        // A failure counts as an answer too, so content() stops waiting and retry() asks for the
        // files, not for the environments.
        m_hasListed = true;
        m_isLoadingFiles = false;
        m_filesError = description;
    }
    Q_EMIT contentChanged();
}

QCoro::Task<> FilesViewModel::reload()
{
    QPointer<FilesViewModel> self(this);
    co_await reloadFiles();
    if (!self)
        co_return;
    // Copied after the wait, so folders opened or closed during the root read are taken as they
    // are now. The copy also keeps the loop independent of the tree, which loadFolderChildren()
    // changes.
    const QSet<QString> open = m_tree.expandedFolders();
    m_tree.forgetClosedFolders();
    for (const QString &folder : open) {
        // A folder whose read is on its way is not asked a second time.
        if (!m_tree.isLoading(folder))
            loadFolderChildren(folder);
    }
    Q_EMIT rowsChanged();
}

void FilesViewModel::setFiles(QList<EnvironmentFile> files)
{
    m_tree.setFiles(std::move(files));
    Q_EMIT rowsChanged();
}

void FilesViewModel::selectEnvironment(const QString &id)
{
    // Both tests are needed. With no key stored, value() gives an empty string, so clearing the
    // choice with an empty id would look like no change; contains() lets that first clearing
    // through and has it stored.
    if (Defaults::standard().value(environmentKey).toString() == id && Defaults::standard().contains(environmentKey))
        return;
    Defaults::standard().setValue(environmentKey, id);
    environmentDidChange();
}

// Resets everything that belongs to one environment. The epoch rises before the new read starts,
// so that read notes the new number. Signals go out after the last field is reset, so a listener
// never sees the new id beside old rows.
void FilesViewModel::environmentDidChange()
{
    m_lastEnvironmentId = environmentId().value_or(QString());
    ++m_epoch;
    // The entries are told to forget but stay in the map, because a read still waiting holds a
    // pointer to its entry.
    for (auto &[folder, reads] : m_folderReads)
        reads.forget();
    m_foldersToToggle.clear();
    m_tree.clear();
    m_selection.clear();
    m_selectedFilePaths.clear();
    m_isSelectMode = false;
    m_isLoadingFiles = false;
    m_hasListed = false;
    m_filesError.reset();
    Q_EMIT rowsChanged();
    Q_EMIT selectionChanged();
    Q_EMIT selectModeChanged();
    Q_EMIT contentChanged();
    Q_EMIT environmentNameChanged();
    if (environmentId())
        reloadFiles();
    postEnvironmentName();
}

void FilesViewModel::setSearchText(const QString &text)
{
    if (text == m_tree.searchText())
        return;
    m_tree.setSearchText(text);
    Q_EMIT rowsChanged();
}

void FilesViewModel::setSortOrder(FileSortOrder order)
{
    if (order == m_tree.sortOrder())
        return;
    m_tree.setSortOrder(order);
    Q_EMIT rowsChanged();
}

// Closing does not drop what was loaded, so a folder opened again shows its children without a
// read, unless reload() made the tree forget them in between.
void FilesViewModel::toggleFolder(const QString &fullPath)
{
    if (m_tree.isExpanded(fullPath)) {
        m_tree.setExpanded(fullPath, false);
        Q_EMIT rowsChanged();
        return;
    }
    m_tree.setExpanded(fullPath, true);
    Q_EMIT rowsChanged();
    if (!m_tree.hasChildren(fullPath))
        loadFolderChildren(fullPath);
}

// The path is taken by value: callers do not await this, and a reference into their set or row
// could be gone when the coroutine resumes.
QCoro::Task<> FilesViewModel::loadFolderChildren(QString fullPath)
{
    const std::optional<QString> environment = environmentId();
    if (!environment)
        co_return;
    const quint64 epoch = m_epoch;
    m_tree.setLoading(fullPath, true);
    Q_EMIT rowsChanged();
    QPointer<FilesViewModel> self(this);
    try {
        std::optional<QList<EnvironmentFile>> files =
            co_await m_files.readFolder(this, &m_folderReads[fullPath], *environment, fullPath);
        // The loading mark is left alone here: a change of environment has cleared the tree, and a
        // newer read of the same folder removes the mark itself.
        if (!self || epoch != m_epoch || !files)
            co_return;
        m_tree.setChildren(fullPath, std::move(*files));
    } catch (...) {
        const QString why = describe(std::current_exception());
        if (!self || epoch != m_epoch)
            co_return;
        // Open with nothing under it, the folder would look empty: it closes again, so a click
        // asks once more, and the alert says why. One read before keeps showing what it listed.
        if (!m_tree.hasChildren(fullPath)) {
            m_tree.setExpanded(fullPath, false);
            raiseError(QStringLiteral("failed_to_open_folder_error"), {FileTree::fileName(fullPath), why});
        }
    }
    m_tree.setLoading(fullPath, false);
    Q_EMIT rowsChanged();
}

void FilesViewModel::setSelectMode(bool on)
{
    // Switching off goes on even when the mode is off already, if ticks are left: with two paths
    // still ticked, setSelectMode(false) clears them and says so.
    if (on == m_isSelectMode && (on || m_selectedFilePaths.isEmpty()))
        return;
    m_isSelectMode = on;
    if (!on)
        m_selectedFilePaths.clear();
    Q_EMIT selectModeChanged();
}

void FilesViewModel::handleRowClick(const FileListItem &item, Qt::KeyboardModifiers modifiers)
{
    // A new press cancels a toggle left over from an earlier press on the same row.
    m_foldersToToggle.remove(item.fullPath);
    if (m_isSelectMode) {
        // remove() returns false when the path was not ticked, and then it is added, so each click
        // flips the tick. Ticks hold file.path, which deleteFile() takes, while the table
        // selection goes by fullPath.
        if (!m_selectedFilePaths.remove(item.file.path))
            m_selectedFilePaths.insert(item.file.path);
        Q_EMIT selectModeChanged();
        return;
    }
    const FileSelection::ClickResult result = m_selection.click(item, modifiers, visibleItems());
    Q_EMIT selectionChanged();
    if (result == FileSelection::ClickResult::toggleFolder)
        m_foldersToToggle.insert(item.fullPath);
}

void FilesViewModel::activateRow(const FileListItem &item)
{
    // Toggles just what handleRowClick() marked. When folder A and then B are pressed before A's
    // click ends, both are in the set and each end finds its own.
    if (m_foldersToToggle.remove(item.fullPath))
        toggleFolder(item.fullPath);
}

void FilesViewModel::openItem(const FileListItem &item)
{
    // The second click of a double click must not also open or close the folder in place.
    m_foldersToToggle.remove(item.fullPath);
    if (item.isFolder()) {
        Q_EMIT folderRequested(item.fullPath);
        return;
    }
    Console::line(QStringLiteral("Opening preview for: ") + FileTree::fileName(item.file.path));
    Q_EMIT previewRequested(item.file);
}

void FilesViewModel::moveSelection(bool down, bool extend)
{
    m_selection.move(down, extend, visibleItems());
    Q_EMIT selectionChanged();
}

void FilesViewModel::openCursorItem()
{
    if (const std::optional<FileListItem> item = m_selection.itemToOpen(visibleItems()))
        openItem(*item);
}

void FilesViewModel::selectAll()
{
    m_selection.selectAll(visibleItems());
    Q_EMIT selectionChanged();
}

QList<EnvironmentFile> FilesViewModel::selectedEntries() const
{
    // Walking the visible rows, not the selection set, gives display order and leaves out selected
    // entries that no row shows at the moment.
    QList<EnvironmentFile> out;
    for (const FileListItem &item : visibleItems()) {
        if (m_selection.selected().contains(item.fullPath))
            out.append(item.file);
    }
    return out;
}

// Works on its own copy of the paths and on the environment noted at the start. If the user
// switches meanwhile, the remaining deletes still go to the first environment, but the new one's
// listing, alerts and select mode are left untouched.
QCoro::Task<> FilesViewModel::deleteSelected(QSet<QString> paths)
{
    const std::optional<QString> environment = environmentId();
    if (!environment)
        co_return;
    const quint64 epoch = m_epoch;
    QPointer<FilesViewModel> self(this);
    qint64 failed = 0;
    QString firstFailure;
    for (const QString &path : std::as_const(paths)) {
        try {
            co_await m_files.deleteFile(*environment, path);
            if (!self)
                co_return;
            // Another environment's listing may hold an entry of the same path.
            if (epoch == m_epoch)
                removeFromListing(path);
        } catch (...) {
            const QString why = describe(std::current_exception());
            Console::line(QStringLiteral("Failed to delete ") + path + QStringLiteral(": ") + why);
            if (!self)
                co_return;
            // Keeps the first reason and counts the rest. With 3 of 5 failing, the alert gets "3",
            // "5" and that reason; 1 of 4 also takes the plural message, since the single one
            // needs exactly one path.
            if (failed++ == 0)
                firstFailure = why;
        }
    }
    if (epoch != m_epoch)
        co_return;
    // What stayed is said, with the first reason: the rest went, the listing shows which.
    if (failed == 1 && paths.size() == 1)
        raiseError(QStringLiteral("failed_to_delete_error"), {firstFailure});
    else if (failed > 0)
        raiseError(QStringLiteral("failed_to_delete_items_error"),
                   {QString::number(failed), QString::number(paths.size()), firstFailure});
    m_selectedFilePaths.clear();
    m_isSelectMode = false;
    Q_EMIT selectModeChanged();
}

void FilesViewModel::addSelectionToThread()
{
    QList<EnvironmentFile> files;
    for (const EnvironmentFile &file : selectedEntries()) {
        if (file.type != QLatin1String("directory"))
            files.append(file);
    }
    // A selection of folders alone does nothing.
    if (!files.isEmpty())
        handOverToTask(files);
}

void FilesViewModel::removeFromListing(const QString &path)
{
    // The entry may be shown inside an open folder as well as (or instead of) at the top.
    if (!m_tree.removeEntry(path))
        return;
    Q_EMIT rowsChanged();
    // Removing the last entry turns the page from list to empty, so the rows signal alone would
    // not do.
    Q_EMIT contentChanged();
}

void FilesViewModel::entryMoved(const QString &from, const QString &to)
{
    // The root browser's row keys are the entries' paths from the root.
    m_tree.moveFolder(from, to);
    Q_EMIT rowsChanged();
}

// The window's toolbar speaks to all file screens at once, so the current drop depth decides who
// answers: 0 is this browser, and 1 passes the back request on. Search text is taken at any depth.
void FilesViewModel::observeWindow()
{
    NotificationBus &bus = NotificationBus::shared();
    bus.addObserver(MacNotification::macSearchTextChanged, this, [this](const QVariantMap &info) {
        setSearchText(MacUserInfo::text(info, MacNotificationKey::text));
    });
    bus.addObserver(MacNotification::macFilesMenu, this, [this](const QVariantMap &info) {
        if (currentDropDepth() != 0)
            return;
        const QString action = MacUserInfo::text(info, MacNotificationKey::action);
        if (action == QLatin1String("select"))
            setSelectMode(true);
        else if (action == QLatin1String("refresh"))
            reload();
        else if (action == QLatin1String("newFolder") || action == QLatin1String("uploadPhoto")
                 || action == QLatin1String("uploadFile"))
            Q_EMIT menuActionRequested(action);
    });
    bus.addObserver(MacNotification::macFilesChangeEnvironment, this, [this](const QVariantMap &) {
        if (currentDropDepth() == 0)
            Q_EMIT environmentPickerRequested();
    });
    bus.addObserver(MacNotification::macFolderDetailBack, this, [this](const QVariantMap &) {
        if (currentDropDepth() == 1)
            Q_EMIT folderBackRequested();
    });
}

} // namespace brevanto
