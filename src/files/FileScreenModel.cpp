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
#include "platform/NotificationBus.h"
#include "service/APIClient.h"
#include "service/FilesManager.h"
#include "service/ServiceStore.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace brevanto {

const QString FileScreenModel::internalFilePathType = QStringLiteral("com.quenlith.internal-file-path");

namespace {

int &dropDepth()
{
    static int depth = 0;
    return depth;
}

} // namespace

QString parentFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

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

QString FileScreenModel::dropTargetPath() const
{
    return m_dropTargetedFolder.value_or(folderPath());
}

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

QCoro::Task<> FileScreenModel::deleteFile(EnvironmentFile file)
{
    const std::optional<QString> environment = environmentId();
    if (!environment)
        co_return;
    QPointer<FileScreenModel> self(this);
    try {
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
        const QSet<QString> taken = co_await namesInFolderNow(*environment, folder);
        if (!self)
            co_return;
        if (taken.contains(name)) {
            raiseError(QStringLiteral("failed_to_rename_error"), {L("files_name_taken", {joinPath(folder, name)})});
            co_return;
        }
        const QString destination = joinPath(folder, name);
        co_await m_files.moveFile(*environment, file.path, destination);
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
    try {
        co_await m_files.createDirectory(*environment, joinPath(folderPath(), name));
        if (self)
            co_await reload();
    } catch (...) {
        if (self)
            raiseError(QStringLiteral("failed_to_create_folder_error"), {describe(std::current_exception())});
    }
}

QCoro::Task<> FileScreenModel::duplicateFile(EnvironmentFile file)
{
    const std::optional<QString> environment = environmentId();
    if (!environment)
        co_return;
    QPointer<FileScreenModel> self(this);
    try {
        const QByteArray bytes = co_await m_files.downloadFile(*environment, file.path);
        if (!self)
            co_return;
        const QString folder = parentFolder(file.path);
        const QSet<QString> taken = co_await namesInFolderNow(*environment, folder);
        if (!self)
            co_return;
        const QString name = fileLabels::firstFreeCopyName(FileTree::fileName(file.path), taken);
        co_await APIClient::shared().uploadFile(FilesManager::uploadPath(*environment),
                                                folder, name, bytes);
        if (self)
            co_await reload();
    } catch (...) {
        Console::line(QStringLiteral("Failed to duplicate file: ") + describe(std::current_exception()));
    }
}

QCoro::Task<> FileScreenModel::downloadFile(QString environment, EnvironmentFile file)
{
    QPointer<FileScreenModel> self(this);
    try {
        const QByteArray bytes = co_await m_files.downloadFile(environment, file.path);
        const QString name = FileTree::fileName(file.path);
        QString error;
        const std::optional<QString> path = TempCopy::write(QStringLiteral("download"), name, bytes, &error);
        if (!path) {
            Console::line(QStringLiteral("Failed to download file: ") + error);
            co_return;
        }
        if (self)
            Q_EMIT exportReady(*path, name);
    } catch (...) {
        Console::line(QStringLiteral("Failed to download file: ") + describe(std::current_exception()));
    }
}

QCoro::Task<> FileScreenModel::uploadBytes(QString environment, QString destination, QString name, QByteArray bytes,
                                           QString errorKey)
{
    QPointer<FileScreenModel> self(this);
    try {
        co_await APIClient::shared().uploadFile(FilesManager::uploadPath(environment),
                                                destination, name, bytes);
        if (!self)
            co_return;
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

QCoro::Task<> FileScreenModel::uploadPickedFile(QUrl url)
{
    const std::optional<QString> environment = environmentId();
    if (!environment)
        co_return;
    setUploading(true);
    QFile file(url.toLocalFile());
    if (!url.isLocalFile() || !file.open(QIODevice::ReadOnly)) {
        raiseError(QStringLiteral("failed_to_upload_file_error"),
                   {url.isLocalFile() ? file.errorString() : L("files_cannot_access_file")});
        setUploading(false);
        co_return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    co_await uploadBytes(*environment, folderPath(), QFileInfo(url.toLocalFile()).fileName(), bytes,
                         QStringLiteral("failed_to_upload_file_error"));
}

QCoro::Task<> FileScreenModel::uploadPhoto(QUrl url)
{
    const std::optional<QString> environment = environmentId();
    if (!environment)
        co_return;
    setUploading(true);
    QFile file(url.toLocalFile());
    if (!url.isLocalFile() || !file.open(QIODevice::ReadOnly)) {
        raiseError(QStringLiteral("failed_to_upload_photo_error"), {L("files_cannot_load_photo")});
        setUploading(false);
        co_return;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) {
        raiseError(QStringLiteral("failed_to_upload_photo_error"), {L("files_cannot_load_photo")});
        setUploading(false);
        co_return;
    }
    co_await uploadBytes(*environment, folderPath(), PhotoFileName::reserve(bytes), bytes,
                         QStringLiteral("failed_to_upload_photo_error"));
}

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
    m_appState.setPendingAttachments(attachments);
    m_appState.setShouldNavigateToNewTask(true);
}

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
        std::optional<QString> folder = m_folderAt ? m_folderAt(QPointF(x.toDouble(), y.toDouble())) : std::nullopt;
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
        QList<DropItemProvider> providers;
        for (const QVariant &item : value.toList()) {
            if (!item.canConvert<DropItemProvider>())
                return;
            providers.append(item.value<DropItemProvider>());
        }
        handleDrop(providers, dropTargetPath());
        m_dropTargetedFolder.reset();
        Q_EMIT dropStateChanged();
    });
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
    m_dropUploadTotal = int(providers.size());
    m_dropUploadCompleted = 0;
    m_dropUploadCurrentName.clear();
    setUploading(true);
    Q_EMIT uploadStateChanged();
    for (const DropItemProvider &provider : providers) {
        // The row drag type is only believed when the drag began in this application: any other
        // program can offer that type with a path of its choosing.
        if (provider.mimeType == internalFilePathType && provider.fromThisApplication)
            handleInternalDrop(*environment, provider.data, target);
        else
            handleExternalDrop(*environment, provider.fileUrl, target);
    }
}

QCoro::Task<> FileScreenModel::handleInternalDrop(QString environment, QByteArray payload, QString target)
{
    QPointer<FileScreenModel> self(this);
    const QString old = QString::fromUtf8(payload);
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
        co_await finishDropItem(false);
        co_return;
    }
    m_dropUploadCurrentName = name;
    Q_EMIT uploadStateChanged();
    bool moved = false;
    try {
        const QSet<QString> taken = co_await namesInFolderNow(environment, target);
        if (!self)
            co_return;
        if (taken.contains(name)) {
            raiseError(QStringLiteral("failed_to_move_file_error"), {name, L("files_name_taken", {destination})});
            // The listing shown may not have held the entry in the way: show it now.
            co_await finishDropItem(true);
            co_return;
        }
        co_await m_files.moveFile(environment, old, destination);
        moved = true;
    } catch (...) {
        if (self)
            raiseError(QStringLiteral("failed_to_move_file_error"), {name, describe(std::current_exception())});
    }
    if (!self)
        co_return;
    if (moved)
        entryMoved(old, destination);
    co_await finishDropItem(true);
}

QCoro::Task<> FileScreenModel::handleExternalDrop(QString environment, std::optional<QUrl> url, QString target)
{
    QPointer<FileScreenModel> self(this);
    if (!url || !url->isLocalFile()) {
        Console::line(QStringLiteral("Drop: failed to load file representation: unknown"));
        co_await finishDropItem(true);
        co_return;
    }
    QFile file(url->toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        Console::line(QStringLiteral("Drop: failed to read data from ") + url->toString());
        co_await finishDropItem(true);
        co_return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const QString name = QFileInfo(url->toLocalFile()).fileName();
    m_dropUploadCurrentName = name;
    Q_EMIT uploadStateChanged();
    try {
        co_await APIClient::shared().uploadFile(FilesManager::uploadPath(environment),
                                                target, name, bytes);
    } catch (...) {
        if (self)
            raiseError(QStringLiteral("failed_to_upload_named_file_error"), {name, describe(std::current_exception())});
    }
    if (self)
        co_await finishDropItem(true);
}

QCoro::Task<QSet<QString>> FileScreenModel::namesInFolderNow(QString environment, QString folder)
{
    const QList<EnvironmentFile> files = co_await m_files.listFiles(environment, folder, 1);
    QSet<QString> names;
    for (const EnvironmentFile &file : files)
        names.insert(FileTree::fileName(file.path));
    co_return names;
}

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
