/*
 * Carries out the actions of a file screen on an environment's workspace: deleting, renaming,
 * creating, duplicating, downloading, uploading and dropping. The actions are coroutines that hold
 * the environment id they started with and test a QPointer to the model after a wait, because the
 * screen can close while a transfer runs. A write that picks a name reads the folder's names,
 * reserves its choice in NamesInFlight without waiting in between, and only then sends. Drops come
 * in over the notification bus, split into moves inside the workspace and uploads from disk, and
 * share one pair of counters that finishDropItem() advances until the last item ends the upload
 * state.
 */
#include "FileScreenModel.h"

#include "FileLabels.h"
#include "FileTree.h"
#include "PhotoFileName.h"
#include "TempCopy.h"

#include "app/state/AppState.h"
#include "app/state/MacNotifications.h"
#include "app/state/MacUserInfo.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/Console.h"
#include "platform/DomainError.h"
#include "platform/FileReader.h"
#include "platform/NotificationBus.h"
#include "platform/SignalWait.h"
#include "service/FilesManager.h"
#include "service/NamesInFlight.h"
#include "service/ServiceStore.h"

#include <QFileInfo>
#include <QMetaMethod>
#include <QPointer>
#include <QScopeGuard>

namespace brevanto {

// Marks a dragged row; its payload is the entry's workspace path in UTF-8, which
// handleInternalDrop() decodes.
const QString FileScreenModel::internalFilePathType = QStringLiteral("com.quenlith.internal-file-path");

namespace {

NamesInFlight::Kind kindOf(const EnvironmentFile &file)
{
    return file.type == QLatin1String("directory") ? NamesInFlight::Kind::folder : NamesInFlight::Kind::file;
}

// One depth for the whole process, shared by every model. Handed out by reference so that the
// getter and the setter work on the same static.
int &dropDepth()
{
    static int depth = 0;
    return depth;
}

} // namespace

// The workspace root is the empty string: "a/b/c.txt" gives "a/b", and "c.txt" gives "".
QString parentFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// The counterpart of parentFolder(): an empty folder adds no slash, so a name at the root stays
// "c.txt" and does not become "/c.txt".
QString joinPath(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

FileScreenModel::FileScreenModel(AppState &appState, FilesManager &files, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_files(files)
{
    observeWindowDrops();
}

int FileScreenModel::currentDropDepth()
{
    return dropDepth();
}

void FileScreenModel::setCurrentDropDepth(int depth)
{
    dropDepth() = depth;
}

// The folder row under the pointer if there is one, otherwise the folder the screen shows.
QString FileScreenModel::dropTargetPath() const
{
    return m_dropTargetedFolder.value_or(folderPath());
}

// Signals only a real change, so repeated calls are harmless. Code that changes the counters while
// the state stays the same has to emit uploadStateChanged() itself.
void FileScreenModel::setUploading(bool uploading)
{
    if (m_isUploading == uploading)
        return;
    m_isUploading = uploading;
    Q_EMIT uploadStateChanged();
}

void FileScreenModel::raiseError(const QString &key, const QStringList &arguments)
{
    QVariantList values;
    for (const QString &argument : arguments)
        values.append(argument);
    Q_EMIT errorRaised(Catalog::text(key, values));
}

// A true result means the error has already been raised and the caller must stop. The message is
// nested: the text about the taken path becomes the argument of the action's own error text.
bool FileScreenModel::refusedAsTaken(const FolderNames &taken, const QString &folder, const QString &name,
                                     const QString &errorKey)
{
    if (!taken.contains(name))
        return false;
    raiseError(errorKey, {L("files_name_taken", {joinPath(folder, name)})});
    return true;
}

QCoro::Task<> FileScreenModel::deleteFile(EnvironmentFile file)
{
    const std::optional<QString> environment = environmentId();
    if (!environment)
        co_return;
    QPointer<FileScreenModel> self(this);
    try {
        // The row is taken out of the listing directly, without a reload, and only after the
        // service has reported success; a failed delete leaves the listing as it was.
        co_await m_files.deleteFile(*environment, file.path);
        // After a change of environment the shown listing is another one.
        if (self && environmentId() == environment)
            removeFromListing(file.path);
    } catch (...) {
        if (self)
            raiseError(QStringLiteral("failed_to_delete_error"), {describe(std::current_exception())});
    }
}

QCoro::Task<> FileScreenModel::renameFile(EnvironmentFile file, QString newName)
{
    // Trimmed before the comparison, so "notes.txt " typed over "notes.txt" counts as unchanged
    // and ends without an error.
    const QString name = newName.trimmed();
    const std::optional<QString> environment = environmentId();
    if (!environment || name.isEmpty() || name == FileTree::fileName(file.path))
        co_return;
    // A name is one component: a "/" would move the entry elsewhere, and "." or ".." would name
    // a folder instead of the entry.
    if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")) {
        raiseError(QStringLiteral("failed_to_rename_error"), {L("files_invalid_name")});
        co_return;
    }
    QPointer<FileScreenModel> self(this);
    try {
        const QString folder = parentFolder(file.path);
        const FolderNames taken = co_await m_files.namesInFolder(*environment, folder);
        if (!self)
            co_return;
        if (refusedAsTaken(taken, folder, name, QStringLiteral("failed_to_rename_error")))
            co_return;
        const QString destination = joinPath(folder, name);
        // Taken at once: an upload started while the move is on its way finds the name in use.
        NamesInFlight::Reservation writing = NamesInFlight::shared().reserve(*environment, folder, name, kindOf(file));
        co_await m_files.moveFile(*environment, file.path, destination);
        // Released before the reload rather than at the end of the block, so the name is not held
        // longer than the move needs.
        writing.release();
        if (!self)
            co_return;
        // A renamed folder that was open stays open under its new name.
        if (environmentId() == environment)
            entryMoved(file.path, destination);
        co_await reload();
    } catch (...) {
        if (self)
            raiseError(QStringLiteral("failed_to_rename_error"), {describe(std::current_exception())});
    }
}

QCoro::Task<> FileScreenModel::createFolder(QString newName)
{
    const QString name = newName.trimmed();
    const std::optional<QString> environment = environmentId();
    if (!environment || name.isEmpty())
        co_return;
    if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")) {
        raiseError(QStringLiteral("failed_to_create_folder_error"), {L("files_invalid_name")});
        co_return;
    }
    QPointer<FileScreenModel> self(this);
    // Read once before the waits, so the name check, the reservation and the creation all concern
    // the same folder, even if folderPath() changes meanwhile.
    const QString folder = folderPath();
    try {
        // A name the folder holds, or one a write is taking now, is not made over.
        const FolderNames taken = co_await m_files.namesInFolder(*environment, folder);
        if (!self)
            co_return;
        if (refusedAsTaken(taken, folder, name, QStringLiteral("failed_to_create_folder_error")))
            co_return;
        // While it is being made, a file sent here under its name takes another one.
        const NamesInFlight::Reservation writing =
            NamesInFlight::shared().reserve(*environment, folder, name, NamesInFlight::Kind::folder);
        co_await m_files.createDirectory(*environment, joinPath(folder, name));
        if (self)
            co_await reload();
    } catch (...) {
        if (self)
            raiseError(QStringLiteral("failed_to_create_folder_error"), {describe(std::current_exception())});
    }
}

// Works as a download followed by an upload into the same folder under the first free copy name.
// The folder's names are read after the download, which may take long, so that the choice rests on
// a recent list.
QCoro::Task<> FileScreenModel::duplicateFile(EnvironmentFile file)
{
    const std::optional<QString> environment = environmentId();
    if (!environment)
        co_return;
    QPointer<FileScreenModel> self(this);
    // The copy goes through this machine's disk, never whole through its memory; it goes when the
    // duplicate has ended, however it ended.
    const QString place = TempCopy::reserve(QStringLiteral("duplicate"), FileTree::fileName(file.path));
    const auto removeCopy = qScopeGuard([place] { TempCopy::remove(place); });
    try {
        co_await m_files.downloadToFile(*environment, file.path, place, FileWriter::Reader::application);
        std::shared_ptr<FileReader> content = co_await FileReader::open(place);
        if (!self)
            co_return;
        const QString folder = parentFolder(file.path);
        const FolderNames taken = co_await m_files.namesInFolder(*environment, folder);
        if (!self)
            co_return;
        const QString name = fileLabels::firstFreeCopyName(FileTree::fileName(file.path), taken);
        // No wait lies between reading the names and this reservation; one would let another
        // action choose the same copy name.
        NamesInFlight::Reservation writing = NamesInFlight::shared().reserve(*environment, folder, name);
        co_await m_files.uploadFile(*environment, folder, name, std::move(content));
        writing.release();
        if (self)
            co_await reload();
    } catch (...) {
        if (self)
            raiseError(QStringLiteral("failed_to_duplicate_error"), {describe(std::current_exception())});
    }
}

// Runs a transfer while one of the model's figures tracks it. The figure is passed as a pointer to
// member, so downloads, saves and uploads share this code. The number from begin() ties later
// updates and the end to this transfer, since several can run in one figure at once. An exception
// from the transfer reaches the caller unchanged.
QCoro::Task<> FileScreenModel::counted(QPointer<FileScreenModel> screen, TransferFigure FileScreenModel::*figure,
                                       std::function<QCoro::Task<>(Progress)> transfer)
{
    // A screen that closed meanwhile counts nothing; the transfer goes on all the same.
    const int number = screen ? ((*screen).*figure).begin() : 0;
    Progress progress;
    if (screen) {
        Q_EMIT screen->uploadStateChanged();
        // The callback can outlive the screen, so it holds the QPointer and not a reference to the
        // figure. update() decides whether the new values deserve a signal.
        progress = [screen, figure, number](qint64 done, qint64 total) {
            if (screen && ((*screen).*figure).update(number, done, total))
                Q_EMIT screen->uploadStateChanged();
        };
    }
    // Kept instead of being handled in the catch block, so that the figure is closed after success
    // and failure alike before the exception travels on.
    std::exception_ptr failure;
    try {
        co_await transfer(std::move(progress));
    } catch (...) {
        failure = std::current_exception();
    }
    // Tested again, because the screen may have closed during the transfer.
    if (screen) {
        ((*screen).*figure).end(number);
        Q_EMIT screen->uploadStateChanged();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Downloads into a private temporary file and announces it through exportReady(). The environment
// comes from the caller instead of being read here.
QCoro::Task<> FileScreenModel::downloadFile(QString environment, EnvironmentFile file)
{
    QPointer<FileScreenModel> self(this);
    const QString name = FileTree::fileName(file.path);
    const QString place = TempCopy::reserve(QStringLiteral("download"), name);
    // The lambda captures this reference and not the model. Its captures by reference stay valid
    // because this coroutine's frame lives until counted() has ended.
    FilesManager &files = m_files;
    try {
        // A named local: GCC 12 destroys a temporary of a co_await expression twice.
        std::function<QCoro::Task<>(Progress)> downloading = [&](Progress progress) {
            return files.downloadToFile(environment, file.path, place, FileWriter::Reader::application,
                                        std::move(progress));
        };
        co_await counted(self, &FileScreenModel::m_downloadFigure, std::move(downloading));
    } catch (...) {
        TempCopy::remove(place);
        // Told on the Files screen that asked; once it is gone (signed out, another environment)
        // nothing the person still sees asked for this file, and only the part written goes.
        if (self)
            raiseError(QStringLiteral("failed_to_download_error"), {describe(std::current_exception())});
        co_return;
    }
    // With the signal the temporary file passes to the receiver and is no longer removed here;
    // saveCopy() removes the local path it is given. With no screen left nobody would take it, so
    // it goes at once.
    if (self)
        Q_EMIT exportReady(place, name);
    else
        TempCopy::remove(place);
}

QCoro::Task<> FileScreenModel::saveCopy(QString localPath, QString target)
{
    QPointer<FileScreenModel> self(this);
    // The failure is carried past the catch block, since the temporary file has to be removed
    // first whatever the outcome.
    std::exception_ptr failure;
    try {
        std::function<QCoro::Task<>(Progress)> saving = [&](Progress progress) {
            return FileWriter::copy(localPath, target, FileWriter::Reader::person, std::move(progress));
        };
        co_await counted(self, &FileScreenModel::m_saveFigure, std::move(saving));
    } catch (...) {
        failure = std::current_exception();
    }
    // Saved or not, the private copy has served.
    TempCopy::remove(localPath);
    if (!failure)
        co_return;
    // Written to the console even when the screen is gone; the alert needs a living screen.
    Console::line(QStringLiteral("Failed to save file: ") + target + QStringLiteral(": ") + describe(failure));
    if (self)
        raiseError(QStringLiteral("failed_to_save_file_error"), {describe(failure)});
}

void FileScreenModel::reportFailure(const QString &key, const QStringList &arguments)
{
    raiseError(key, arguments);
}

// Gets the screen and the manager as arguments and reads no member, so an upload can start or go
// on after the model is destroyed.
QCoro::Task<> FileScreenModel::sendCounted(QPointer<FileScreenModel> screen, FilesManager &files,
                                           QString environment, QString folder, QString name,
                                           std::shared_ptr<FileReader> content)
{
    std::function<QCoro::Task<>(Progress)> sending = [&](Progress progress) {
        // Moves the reader out, so this function can be run only once; counted() calls it exactly
        // once.
        return files.uploadFile(environment, folder, name, std::move(content), std::move(progress));
    };
    co_await counted(screen, &FileScreenModel::m_uploadFigure, std::move(sending));
}

// Sends one file, naming it in one of two ways. A given name goes through settleNames(), which may
// ask the person; without one, a name is made from the first bytes of the content and the names
// taken, and no question comes up. The callers have already switched the upload state on, so each
// way out with a living model has to switch it off.
QCoro::Task<> FileScreenModel::uploadContent(QString environment, QString destination, std::optional<QString> name,
                                             std::shared_ptr<FileReader> content, QString errorKey)
{
    QPointer<FileScreenModel> self(this);
    FilesManager &files = m_files;
    try {
        QString chosen;
        NamesInFlight::Reservation writing;
        if (name) {
            // A named local: GCC 12 destroys a brace-initialised temporary of a co_await twice.
            const QList<Upload> picked{Upload{*name, content, {}}};
            const std::optional<QList<Upload>> settled = co_await settleNames(environment, destination, picked);
            if (!self)
                co_return;
            // With the model alive this means the question was cancelled. settleNames() switched
            // the state off before asking, so the call here changes nothing then.
            if (!settled) {
                setUploading(false);
                co_return;
            }
            chosen = settled->first().name;
            writing = settled->first().writing;
        } else {
            const FolderNames taken = co_await m_files.namesInFolder(environment, destination);
            if (!self)
                co_return;
            // The head of the content and the names taken are all this choice rests on; the picked
            // file's own name is not used.
            chosen = PhotoFileName::reserve(content->head(), taken);
            writing = NamesInFlight::shared().reserve(environment, destination, chosen);
        }
        // A file that replaces one still on its way goes after it, so that it is the one left.
        co_await NamesInFlight::shared().turn(writing);
        co_await sendCounted(self, files, environment, destination, chosen, std::move(content));
        writing.release();
        if (!self)
            co_return;
        // The upload state ends only after the reload, so it covers the time until the listing is
        // fresh.
        co_await reload();
        if (self)
            setUploading(false);
    } catch (...) {
        if (!self)
            co_return;
        raiseError(errorKey, {describe(std::current_exception())});
        setUploading(false);
    }
}

// Returns the same uploads with final names and reservations, or nothing when the person cancels
// or the model is gone. A failure to read the folder's names is not caught here and reaches the
// caller.
QCoro::Task<std::optional<QList<FileScreenModel::Upload>>>
FileScreenModel::settleNames(QString environment, QString folder, QList<Upload> uploads)
{
    QPointer<FileScreenModel> self(this);
    FolderNames taken = co_await m_files.namesInFolder(environment, folder);
    if (!self)
        co_return std::nullopt;
    // A folder is never replaced by a file: such a file takes a free name without a question.
    QStringList asked;
    // A name that occurs twice in the batch is asked about once.
    for (const Upload &upload : uploads) {
        if (taken.contains(upload.name) && !taken.isFolder(upload.name) && !asked.contains(upload.name))
            asked.append(upload.name);
    }
    // When there is nothing to ask about, this default sends each name through freeName().
    NameQuestion::Choice choice = NameQuestion::Choice::keepBoth;
    if (!asked.isEmpty()) {
        // Nothing is sent while the question is open: the overlay does not say "Uploading...".
        setUploading(false);
        choice = co_await askAboutTakenNames(asked, folder);
        if (!self || choice == NameQuestion::Choice::cancel)
            co_return std::nullopt;
        setUploading(true);
        // The question may have stood open for a while: the names are read again for the write.
        taken = co_await m_files.namesInFolder(environment, folder);
        if (!self)
            co_return std::nullopt;
    }
    // Two files of one drop with one name: the second never replaces the first. Each name is
    // taken here, before anything else can run, for every other writer of the application.
    FolderNames written;
    for (Upload &upload : uploads) {
        // Suppose the folder holds "a.txt", two files of that name arrive and the answer is to
        // replace. The first keeps its name and enters written; the second finds it there and
        // takes a free name. A folder called "a.txt" would send both to free names.
        const bool replaces = choice == NameQuestion::Choice::replace && !taken.isFolder(upload.name)
            && !written.contains(upload.name);
        if (!replaces)
            upload.name = taken.freeName(upload.name);
        // Added at once, so that freeName() for the next upload in the batch avoids this name too.
        taken.add(upload.name);
        written.add(upload.name);
        upload.writing = NamesInFlight::shared().reserve(environment, folder, upload.name);
    }
    co_return uploads;
}

// Puts the question to whoever listens to replaceAsked() and waits for the answer. With no
// listener no answer could come, so it counts as cancelled right away instead of waiting without
// end.
QCoro::Task<NameQuestion::Choice> FileScreenModel::askAboutTakenNames(QStringList names, QString folder)
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&FileScreenModel::replaceAsked)))
        co_return NameQuestion::Choice::cancel;
    // Goes with the model: a screen that closes takes the question along, and the wait ends.
    auto *question = new NameQuestion(std::move(names), std::move(folder), this);
    // Set up before the signal goes out, so that an answer given directly in the handler is not
    // missed.
    SignalWait answered(question, &NameQuestion::answered);
    Q_EMIT replaceAsked(question);
    // A wait that ends without an answer means the question was destroyed, so the pointer must not
    // be touched on this path.
    if (!co_await answered)
        co_return NameQuestion::Choice::cancel;
    const NameQuestion::Choice choice = question->choice().value_or(NameQuestion::Choice::cancel);
    // The question is a child of the model and would otherwise stay until the screen closes, one
    // more for each time it is asked.
    question->deleteLater();
    co_return choice;
}

QCoro::Task<> FileScreenModel::uploadPickedFile(QUrl url)
{
    const std::optional<QString> environment = environmentId();
    if (!environment)
        co_return;
    setUploading(true);
    if (!url.isLocalFile()) {
        raiseError(QStringLiteral("failed_to_upload_file_error"), {L("files_cannot_access_file")});
        setUploading(false);
        co_return;
    }
    QPointer<FileScreenModel> self(this);
    std::shared_ptr<FileReader> content;
    // Stored so that the check for a closed screen comes before any error is raised.
    std::exception_ptr unreadable;
    try {
        content = co_await FileReader::open(url.toLocalFile());
    } catch (...) {
        unreadable = std::current_exception();
    }
    if (!self)
        co_return;
    if (unreadable) {
        raiseError(QStringLiteral("failed_to_upload_file_error"), {describe(unreadable)});
        setUploading(false);
        co_return;
    }
    co_await uploadContent(*environment, folderPath(), QFileInfo(url.toLocalFile()).fileName(), std::move(content),
                           QStringLiteral("failed_to_upload_file_error"));
}

QCoro::Task<> FileScreenModel::uploadPhoto(QUrl url)
{
    const std::optional<QString> environment = environmentId();
    if (!environment)
        co_return;
    setUploading(true);
    QPointer<FileScreenModel> self(this);
    std::shared_ptr<FileReader> content;
    if (url.isLocalFile()) {
        try {
            content = co_await FileReader::open(url.toLocalFile());
        } catch (...) {
            // Told below: a photo that cannot be read is one that cannot be loaded, as an empty one.
        }
    }
    if (!self)
        co_return;
    // Covers three cases with one message: a URL that is not local, a file that could not be
    // opened, and an empty file.
    if (!content || content->size() == 0) {
        raiseError(QStringLiteral("failed_to_upload_photo_error"), {L("files_cannot_load_photo")});
        setUploading(false);
        co_return;
    }
    // Passing no name makes uploadContent() derive one, so a photo never leads to the replace
    // question.
    co_await uploadContent(*environment, folderPath(), std::nullopt, std::move(content),
                           QStringLiteral("failed_to_upload_photo_error"));
}

// Describes the entry by its path and environment; no content is read or downloaded here.
PendingAttachment FileScreenModel::pendingAttachment(const EnvironmentFile &file,
                                                     const std::optional<QString> &environmentId)
{
    PendingAttachment attachment;
    attachment.name = FileTree::fileName(file.path);
    attachment.type = file.fileKind() == FileKind::image ? PendingAttachment::AttachmentType::image
                                                         : PendingAttachment::AttachmentType::file;
    attachment.workspacePath = file.path;
    attachment.environmentId = environmentId;
    return attachment;
}

void FileScreenModel::handOverToTask(const QList<EnvironmentFile> &files)
{
    QList<PendingAttachment> attachments;
    for (const EnvironmentFile &file : files)
        attachments.append(pendingAttachment(file, environmentId()));
    // Set before the navigation flag, so that code reacting to the flag finds the attachments in
    // place.
    m_appState.setPendingAttachments(attachments);
    m_appState.setShouldNavigateToNewTask(true);
}

// Follows a window drag through its four notifications. Entering, moving and dropping count only
// when the current drop depth equals this model's own depth, so that of several stacked screens
// only the matching one reacts.
void FileScreenModel::observeWindowDrops()
{
    NotificationBus &bus = NotificationBus::shared();
    bus.addObserver(MacNotification::macFileDropEntered, this, [this](const QVariantMap &) {
        if (currentDropDepth() != depth())
            return;
        m_isDropTargeted = true;
        Q_EMIT dropStateChanged();
    });
    bus.addObserver(MacNotification::macFileDropUpdated, this, [this](const QVariantMap &info) {
        if (currentDropDepth() != depth() || !m_isDropTargeted)
            return;
        const QVariant x = info.value(MacNotificationKey::x);
        const QVariant y = info.value(MacNotificationKey::y);
        if (x.typeId() != QMetaType::Double || y.typeId() != QMetaType::Double)
            return;
        // No folder under the point, or no m_folderAt set, means the drop goes to the folder
        // shown.
        std::optional<QString> folder = m_folderAt ? m_folderAt(QPointF(x.toDouble(), y.toDouble())) : std::nullopt;
        // Pointer updates can come for each small movement; the signal goes out only when the
        // targeted folder changes.
        if (folder != m_dropTargetedFolder) {
            m_dropTargetedFolder = std::move(folder);
            Q_EMIT dropStateChanged();
        }
    });
    bus.addObserver(MacNotification::macFileDropPerformed, this, [this](const QVariantMap &info) {
        if (currentDropDepth() != depth())
            return;
        const QVariant value = info.value(MacNotificationKey::providers);
        if (value.typeId() != QMetaType::QVariantList)
            return;
        // Built completely before anything starts: a single item of the wrong type rejects the
        // whole drop, so none of it is half handled.
        QList<DropItemProvider> providers;
        for (const QVariant &item : value.toList()) {
            if (!item.canConvert<DropItemProvider>())
                return;
            providers.append(item.value<DropItemProvider>());
        }
        // The target is worked out from m_dropTargetedFolder, so the reset has to come after this
        // call.
        handleDrop(providers, dropTargetPath());
        m_dropTargetedFolder.reset();
        Q_EMIT dropStateChanged();
    });
    // Not tied to the depth: if the depth changed during the drag, the highlight must still go
    // out.
    bus.addObserver(MacNotification::macFileDropExited, this, [this](const QVariantMap &) {
        m_isDropTargeted = false;
        m_dropTargetedFolder.reset();
        Q_EMIT dropStateChanged();
    });
}

void FileScreenModel::handleDrop(const QList<DropItemProvider> &providers, const QString &target)
{
    const std::optional<QString> environment = environmentId();
    if (!environment || providers.isEmpty())
        return;
    // Set to the full count before any item starts, because an item can finish during the loop
    // below. With 3 items, the first to finish compares 1 with 3 and leaves the upload state on.
    m_dropUploadTotal = int(providers.size());
    m_dropUploadCompleted = 0;
    m_dropUploadCurrentName.clear();
    setUploading(true);
    // setUploading() stays silent if an upload was already running, so the new counters need a
    // signal of their own.
    Q_EMIT uploadStateChanged();
    QList<DropItemProvider> files;
    for (const DropItemProvider &provider : providers) {
        // The row drag type is only believed when the drag began in this application: any other
        // program can offer that type with a path of its choosing.
        if (provider.mimeType == internalFilePathType && provider.fromThisApplication)
            handleInternalDrop(*environment, provider.data, target);
        else
            files.append(provider);
    }
    // The files go as one batch, so that their names are settled together and at most one question
    // is asked. Nothing is awaited here; the coroutines take their arguments by value, since this
    // function returns while they run.
    if (!files.isEmpty())
        uploadDroppedFiles(*environment, files, target);
}

QCoro::Task<> FileScreenModel::handleInternalDrop(QString environment, QByteArray payload, QString target)
{
    QPointer<FileScreenModel> self(this);
    const QString old = QString::fromUtf8(payload);
    // Encoding the decoded text again exposes bytes that are not valid UTF-8: 0xFF decodes to the
    // replacement character, which comes back as three other bytes. Such a path would name a
    // different entry.
    if (payload.isEmpty() || old.toUtf8() != payload) {
        if (depth() == 0)
            Console::line(QStringLiteral("Drop: failed to load internal file path"));
        co_await finishDropItem(true);
        co_return;
    }
    const QString name = FileTree::fileName(old);
    const QString destination = joinPath(target, name);
    // In place already, or a folder dropped onto itself or into its own subtree: nothing to send.
    if (destination == old || target == old || target.startsWith(old + QLatin1Char('/'))) {
        // The slash in the test matters: with "a/b" dragged, the target "a/b/c" is refused, but
        // "a/bc" is not.
        co_await finishDropItem(false);
        co_return;
    }
    m_dropUploadCurrentName = name;
    Q_EMIT uploadStateChanged();
    bool moved = false;
    try {
        const FolderNames taken = co_await m_files.namesInFolder(environment, target);
        if (!self)
            co_return;
        // A move never replaces and never asks, unlike an upload: a taken name ends it with an
        // error.
        if (taken.contains(name)) {
            raiseError(QStringLiteral("failed_to_move_file_error"), {name, L("files_name_taken", {destination})});
            // The listing shown may not have held the entry in the way: show it now.
            co_await finishDropItem(true);
            co_return;
        }
        NamesInFlight::Reservation writing = NamesInFlight::shared().reserve(environment, target, name);
        co_await m_files.moveFile(environment, old, destination);
        writing.release();
        moved = true;
    } catch (...) {
        if (self)
            raiseError(QStringLiteral("failed_to_move_file_error"), {name, describe(std::current_exception())});
    }
    if (!self)
        co_return;
    if (moved)
        entryMoved(old, destination);
    // Reached after a failed move as well, so that the item is counted and the listing shows what
    // the workspace really holds.
    co_await finishDropItem(true);
}

QCoro::Task<> FileScreenModel::uploadDroppedFiles(QString environment, QList<DropItemProvider> items, QString target)
{
    QPointer<FileScreenModel> self(this);
    QList<Upload> uploads;
    QStringList refused;
    for (const DropItemProvider &item : items) {
        // Without stripping the slash, the URL of a folder such as "Photos/" would give an empty
        // name.
        const QString name = item.fileUrl ? item.fileUrl->adjusted(QUrl::StripTrailingSlash).fileName() : QString();
        std::optional<QString> refusal = item.uploadRefusal();
        std::shared_ptr<FileReader> content;
        if (!refusal) {
            try {
                // fileUrl is used without a test here, which relies on uploadRefusal() giving a
                // reason for an item that has none.
                content = co_await FileReader::open(item.fileUrl->toLocalFile());
            } catch (...) {
                refusal = describe(std::current_exception());
            }
            if (!self)
                co_return;
        }
        if (refusal) {
            refused.append(name.isEmpty() ? *refusal : L("failed_to_upload_named_file_error", {name, *refusal}));
            continue;
        }
        uploads.append({name, std::move(content), {}});
    }
    // What stays behind is said at once, in one alert, while the rest goes up.
    if (!refused.isEmpty())
        Q_EMIT errorRaised(refused.join(QLatin1Char('\n')));
    // Refused items count as finished too. Of 3 dropped with 1 refused, the counter stands at 1
    // and waits for the other 2; if all are refused, the last call ends the upload state.
    for (qsizetype i = 0; i < refused.size(); ++i) {
        co_await finishDropItem(true);
        if (!self)
            co_return;
    }
    if (uploads.isEmpty())
        co_return;

    std::optional<QList<Upload>> settled;
    try {
        settled = co_await settleNames(environment, target, uploads);
    } catch (...) {
        if (!self)
            co_return;
        // Nothing is written without the folder's names: the drop's files fail as one.
        QStringList names;
        for (const Upload &upload : uploads)
            names.append(upload.name);
        // The names are joined into one alert instead of one alert per file.
        raiseError(QStringLiteral("failed_to_upload_named_file_error"),
                   {names.join(L("files_names_separator")), describe(std::current_exception())});
    }
    if (!self)
        co_return;
    // Each file must still be counted although nothing was sent, or the counter would stay below
    // the total.
    if (!settled) {
        // Cancelled, or the names could not be read: none of these was written.
        for (qsizetype i = 0; i < uploads.size() && self; ++i)
            co_await finishDropItem(false);
        co_return;
    }
    // From here each file goes up on its own, and they finish in any order.
    for (const Upload &upload : *settled)
        uploadDroppedFile(environment, target, upload);
}

QCoro::Task<> FileScreenModel::uploadDroppedFile(QString environment, QString target, Upload upload)
{
    QPointer<FileScreenModel> self(this);
    // Taken before the wait for the turn, because the model may be gone afterwards and the upload
    // still goes ahead.
    FilesManager &files = m_files;
    m_dropUploadCurrentName = upload.name;
    Q_EMIT uploadStateChanged();
    try {
        co_await NamesInFlight::shared().turn(upload.writing);
        co_await sendCounted(self, files, environment, target, upload.name, std::move(upload.content));
    } catch (...) {
        if (self)
            raiseError(QStringLiteral("failed_to_upload_named_file_error"), {upload.name, describe(std::current_exception())});
    }
    // Reached after success and failure alike, and before a possible reload, so that a failed
    // upload does not go on holding its name.
    upload.writing.release();
    if (self)
        co_await finishDropItem(true);
}

// Every item of a drop must end here exactly once, whether moved, sent, refused or cancelled. With
// a total of 3, the first two calls only update the counter; the third switches the upload state
// off.
QCoro::Task<> FileScreenModel::finishDropItem(bool reloadAfter)
{
    m_dropUploadCompleted += 1;
    Q_EMIT uploadStateChanged();
    if (m_dropUploadCompleted < m_dropUploadTotal)
        co_return;
    setUploading(false);
    if (reloadAfter)
        co_await reload();
}

} // namespace brevanto
