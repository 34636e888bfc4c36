#pragma once

#include "service/EnvironmentFile.h"
#include "service/FolderNames.h"
#include "service/ServiceStore.h"

#include "platform/FileWriter.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace brevanto {

class FileReader;

// An environment's workspace files: one folder listed at a time, bytes downloaded, entries
// deleted, moved, uploaded and folders made. Keeps no cache: every listing and download asks the
// service. Every write of the application into a workspace goes through here, so that here is
// known which folders this application changed, for every screen that lists one.
class FilesManager : public ServiceStore {
    Q_OBJECT
    Q_PROPERTY(QList<brevanto::EnvironmentFile> files READ files NOTIFY filesChanged)
    Q_PROPERTY(QString currentPath READ currentPath NOTIFY currentPathChanged)

public:
    explicit FilesManager(QObject *parent = nullptr);

    static FilesManager &shared();

    // The entries of `currentPath`, in the service's order.
    const QList<EnvironmentFile> &files() const { return m_files; }
    // The folder `files` lists: it changes with them, when a listing of another folder is read.
    const QString &currentPath() const { return m_currentPath; }

    // Lists the folder `path` ("" for the top) and publishes it with its entries. A failure keeps
    // the previous folder and its listing, sets `error` and is rethrown. A call for another folder than the latest call's
    // publishes nothing and fails quietly, and neither does an answer older than what shows
    // (CollectionReads).
    QCoro::Task<> loadFiles(QString environmentId, QString path, qint64 depth);
    // Lists a folder without publishing anything.
    QCoro::Task<QList<EnvironmentFile>> listFiles(QString environmentId, QString path, qint64 depth);
    // Lists `folder` for a screen that keeps its own copy of it, whose reads `reads` (held by
    // `owner`) tells apart: empty when the answer is older than what the screen shows, or than a
    // change this application made to the folder since it was asked (see CollectionReads::read).
    QCoro::Task<std::optional<QList<EnvironmentFile>>> readFolder(QObject *owner, CollectionReads *reads,
                                                                  QString environmentId, QString folder);
    // How many changes this application has made to `folder` of the workspace so far, as every
    // write that landed there counts them (an upload, a new folder, an entry deleted or moved in
    // or out). Only compared with itself.
    quint64 changesIn(const QString &environmentId, const QString &folder) const;
    // The names `folder` holds now, asked of the service, for a write about to be made there
    // (what a screen shows may be older than the folder: an upload from another screen, or a run
    // of an agent, may have added a name since). A folder that is not there holds none. Names
    // that writes of this application are taking (NamesInFlight) count as held: the writer that
    // asks reserves its own name before it waits for anything else.
    QCoro::Task<FolderNames> namesInFolder(QString environmentId, QString folder);
    // A view that downloads a file to show it passes itself as `cancelWith`: the download ends
    // when the view goes (closed, scrolled out of a list), instead of running on for nobody.
    QCoro::Task<QByteArray> downloadFile(QString environmentId, QString path, QObject *cancelWith = nullptr);
    // The file at `path` downloaded into the file `target` of this machine, in pieces as it comes,
    // whole or not at all (APIClient::downloadToFile).
    QCoro::Task<> downloadToFile(QString environmentId, QString path, QString target, FileWriter::Reader reader,
                                 std::function<void(qint64 done, qint64 total)> progress = {},
                                 QObject *cancelWith = nullptr);
    // On success every listed entry with exactly this path leaves `files`; entries inside a
    // deleted folder stay until the next listing.
    QCoro::Task<> deleteFile(QString environmentId, QString path);
    // These leave the store as it is: callers reload what they show.
    QCoro::Task<> createDirectory(QString environmentId, QString path);
    QCoro::Task<> moveFile(QString environmentId, QString from, QString to);
    // Writes the content `content` reads as `name` into `folder`, replacing what has that name, in
    // pieces as they are read (APIClient::uploadFile). One attempt.
    QCoro::Task<> uploadFile(QString environmentId, QString folder, QString name, std::shared_ptr<FileReader> content,
                             std::function<void(qint64 sent, qint64 total)> progress = {});

    void reset() override;

Q_SIGNALS:
    void filesChanged();
    void currentPathChanged();

private:
    // The address every upload into an environment's workspace goes to, the id one encoded
    // path segment as in every other request.
    static QString uploadPath(const QString &environmentId);
    void setFiles(const QList<EnvironmentFile> &files);
    void setCurrentPath(const QString &path);
    // A write landed in `folder`.
    void noteChange(const QString &environmentId, const QString &folder);

    QList<EnvironmentFile> m_files;
    QString m_currentPath;
    // The folder the latest loadFiles asked for.
    QString m_askedEnvironment;
    QString m_askedPath;
    // Numbers the loadFiles calls, so that only the latest one sets `isLoading` and `error`.
    quint64 m_latestLoad = 0;
    // By folder (NamesInFlight::folderKey): the number of the last change made there, counted
    // over all folders.
    QHash<QString, quint64> m_folderChanges;
    quint64 m_changes = 0;
};

} // namespace brevanto
