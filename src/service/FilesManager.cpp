#include "FilesManager.h"

#include "model/Responses.h"
#include "platform/AppError.h"
#include "platform/FileReader.h"
#include "platform/UrlEncoding.h"
#include "service/APIError.h"
#include "service/APIClient.h"
#include "service/NamesInFlight.h"

#include <QPointer>

namespace brevanto {

namespace {

QString filesPath(const QString &environmentId)
{
    return QStringLiteral("/environments/") + UrlEncoding::pathSegment(environmentId) + QStringLiteral("/files");
}

QString listingPath(const QString &environmentId, const QString &path, qint64 depth)
{
    // The folder travels as a query value, where the client's own check does not look; a "." or
    // ".." in it must not lead the listing outside the folder the caller named.
    if (UrlEncoding::hasDotSegment(UrlEncoding::workspacePath(path)))
        throw APIError::invalidURL();
    QString out = filesPath(environmentId) + QStringLiteral("?depth=") + QString::number(depth);
    if (!path.isEmpty())
        out += QStringLiteral("&path=") + UrlEncoding::queryValue(path);
    return out;
}

// The address a workspace file is downloaded from.
QString downloadPath(const QString &environmentId, const QString &path)
{
    return filesPath(environmentId) + QStringLiteral("/download/") + UrlEncoding::workspacePath(path);
}

} // namespace

QString FilesManager::uploadPath(const QString &environmentId)
{
    return filesPath(environmentId) + QStringLiteral("/upload");
}

namespace {

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

bool samePath(const QString &a, const QString &b)
{
    // Names typed on one system and listed by another may differ only in how accents are
    // composed; they still name the same entry.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}
} // namespace

FilesManager::FilesManager(QObject *parent)
    : ServiceStore(parent)
{
}

FilesManager &FilesManager::shared()
{
    // Kept for the life of the process, past the application object's teardown.
    static FilesManager *const instance = new FilesManager;
    return *instance;
}

void FilesManager::setFiles(const QList<EnvironmentFile> &files)
{
    // Every listing tells observers, also one equal to the last: the folder was read again.
    m_files = files;
    emit filesChanged();
}

void FilesManager::setCurrentPath(const QString &path)
{
    if (m_currentPath == path)
        return;
    m_currentPath = path;
    emit currentPathChanged();
}

QCoro::Task<> FilesManager::loadFiles(QString environmentId, QString path, qint64 depth)
{
    const quint64 load = ++m_latestLoad;
    const quint64 started = generation();
    // Another folder's listing is another collection: what was asked for the previous one would
    // show its entries under this one's path.
    if (environmentId != m_askedEnvironment || path != m_askedPath)
        forgetListReads();
    m_askedEnvironment = environmentId;
    m_askedPath = path;
    setLoading(true);
    setError(std::nullopt);
    auto isLatest = [&] { return load == m_latestLoad && isCurrent(started); };
    // Named, not temporaries of the co_await expression: GCC 12 destroys those twice.
    const std::function<QCoro::Task<QList<EnvironmentFile>>()> ask = [this, environmentId, path, depth] {
        return listFiles(environmentId, path, depth);
    };
    const std::function<quint64()> changes = [this, environmentId, path] { return changesIn(environmentId, path); };

    // A store torn down while the listing waited (its owner gone) is left alone.
    const QPointer<FilesManager> self(this);
    std::optional<QList<EnvironmentFile>> files;
    try {
        files = co_await readList(ask, changes);
    } catch (...) {
        if (self && isLatest()) {
            setError(describe(std::current_exception()));
            setLoading(false);
        }
        throw;
    }
    if (!self)
        co_return;
    // The folder and its entries change together: `files` never shows under another folder's name.
    if (files) {
        setCurrentPath(path);
        setFiles(*files);
    }
    if (isLatest())
        setLoading(false);
}

QCoro::Task<QList<EnvironmentFile>> FilesManager::listFiles(QString environmentId, QString path, qint64 depth)
{
    const QString target = listingPath(environmentId, path, depth);
    const auto response =
        co_await apiClient().request<ListFilesResponse>(target, QStringLiteral("GET"), std::nullopt, attempts);
    co_return response.files;
}

QCoro::Task<std::optional<QList<EnvironmentFile>>> FilesManager::readFolder(QObject *owner, CollectionReads *reads,
                                                                             QString environmentId, QString folder)
{
    return CollectionReads::read<QList<EnvironmentFile>>(
        owner, reads, [this, environmentId, folder] { return listFiles(environmentId, folder, 1); },
        [this, environmentId, folder] { return changesIn(environmentId, folder); });
}

quint64 FilesManager::changesIn(const QString &environmentId, const QString &folder) const
{
    return m_folderChanges.value(NamesInFlight::folderKey(environmentId, folder));
}

void FilesManager::noteChange(const QString &environmentId, const QString &folder)
{
    m_folderChanges.insert(NamesInFlight::folderKey(environmentId, folder), ++m_changes);
}

QCoro::Task<FolderNames> FilesManager::namesInFolder(QString environmentId, QString folder)
{
    // Opened before the listing is asked for: a write that lands while it is on its way may be
    // missing from it.
    const NamesInFlight::Look look(environmentId, folder);
    QList<EnvironmentFile> entries;
    try {
        entries = co_await listFiles(environmentId, folder, 1);
    } catch (const APIError &error) {
        // Nothing to replace there; the write itself answers whether it can go there.
        if (error.kind() != APIError::Kind::notFound)
            throw;
    }
    // A name being written is taken as if listed: the listing cannot show it yet.
    FolderNames names(entries);
    look.addTo(names);
    co_return names;
}

QCoro::Task<QByteArray> FilesManager::downloadFile(QString environmentId, QString path, QObject *cancelWith)
{
    co_return co_await apiClient().downloadData(downloadPath(environmentId, path), cancelWith);
}

QCoro::Task<> FilesManager::downloadToFile(QString environmentId, QString path, QString target,
                                          FileWriter::Reader reader,
                                          std::function<void(qint64 done, qint64 total)> progress,
                                          QObject *cancelWith)
{
    co_await apiClient().downloadToFile(downloadPath(environmentId, path), std::move(target), reader,
                                        std::move(progress), cancelWith);
}

QCoro::Task<> FilesManager::deleteFile(QString environmentId, QString path)
{
    const quint64 started = generation();
    co_await apiClient().deleteRecord(filesPath(environmentId) + QLatin1Char('/') + UrlEncoding::workspacePath(path),
                                      attempts);
    // The folder that held it, and a deleted folder's own listing.
    noteChange(environmentId, parentOf(path));
    noteChange(environmentId, path);
    if (!isCurrent(started))
        co_return;
    QList<EnvironmentFile> remaining = m_files;
    if (remaining.removeIf([&path](const EnvironmentFile &file) { return samePath(file.path, path); }) > 0)
        setFiles(remaining);
}

// The request records are held in named locals: GCC 12 destroys a brace-initialised temporary
// inside a co_await expression twice, which releases the caller's path strings once too often.
QCoro::Task<> FilesManager::createDirectory(QString environmentId, QString path)
{
    const CreateDirectoryRequest body{path};
    co_await apiClient().request<EmptyResponse>(filesPath(environmentId) + QStringLiteral("/mkdir"),
                                                QStringLiteral("POST"), body, attempts);
    noteChange(environmentId, parentOf(path));
}

QCoro::Task<> FilesManager::moveFile(QString environmentId, QString from, QString to)
{
    const MoveFileRequest body{from, to};
    co_await apiClient().request<EmptyResponse>(filesPath(environmentId) + QStringLiteral("/move"),
                                                QStringLiteral("POST"), body, attempts);
    // Out of one folder, into another; a moved folder's own listing is gone from its old path.
    noteChange(environmentId, parentOf(from));
    noteChange(environmentId, parentOf(to));
    noteChange(environmentId, from);
}

QCoro::Task<> FilesManager::uploadFile(QString environmentId, QString folder, QString name,
                                      std::shared_ptr<FileReader> content,
                                      std::function<void(qint64 sent, qint64 total)> progress)
{
    co_await apiClient().uploadFile(uploadPath(environmentId), folder, name, std::move(content), std::move(progress));
    noteChange(environmentId, folder);
}

void FilesManager::reset()
{
    ServiceStore::reset();
    ++m_latestLoad;
    m_askedEnvironment.clear();
    m_askedPath.clear();
    setFiles({});
    setCurrentPath(QString());
}

} // namespace brevanto
