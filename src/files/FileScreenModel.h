#pragma once

#include "NameQuestion.h"
#include "TransferFigure.h"

#include "service/EnvironmentFile.h"
#include "service/NamesInFlight.h"

#include <QCoroTask>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace brevanto {

class AppState;
class FileReader;
class FilesManager;
struct DropItemProvider;

// What both file screens do with the entries of one folder: the operations with their requests
// and messages, uploads with the overlay's counters, window drops, and handing files to a task.
// The root browser and the folder screen differ only in the folder they show, how they reload
// and how they patch their listing, which they supply below.
class FileScreenModel : public QObject {
    Q_OBJECT
public:
    // The drag type of a row dragged inside the application: the entry's path as UTF-8.
    static const QString internalFilePathType;

    FileScreenModel(AppState &appState, FilesManager &files, QObject *parent = nullptr);

    // The screen's depth on the file browser's stack: 0 for the root browser, n for a folder n
    // levels below the workspace root. Only the screen whose depth is `currentDropDepth` reacts
    // to window drops and window commands.
    virtual int depth() const = 0;
    static int currentDropDepth();
    static void setCurrentDropDepth(int depth);

    virtual std::optional<QString> environmentId() const = 0;
    // The folder this screen lists: "" for the root.
    virtual QString folderPath() const = 0;
    virtual QCoro::Task<> reload() = 0;

    bool isUploading() const { return m_isUploading; }
    // The bytes of the uploads, downloads and saves of this screen under way, for the overlay.
    const TransferFigure &uploadFigure() const { return m_uploadFigure; }
    const TransferFigure &downloadFigure() const { return m_downloadFigure; }
    const TransferFigure &saveFigure() const { return m_saveFigure; }
    int dropUploadTotal() const { return m_dropUploadTotal; }
    int dropUploadCompleted() const { return m_dropUploadCompleted; }
    const QString &dropUploadCurrentName() const { return m_dropUploadCurrentName; }
    bool isDropTargeted() const { return m_isDropTargeted; }
    // The full path of the folder row under a window drag, if any.
    const std::optional<QString> &dropTargetedFolder() const { return m_dropTargetedFolder; }
    // Where a window drop goes: the targeted folder row, else this screen's folder.
    QString dropTargetPath() const;

    // Finds the folder row (its full path) under a point in window coordinates.
    void setFolderHitTest(std::function<std::optional<QString>(QPointF windowPoint)> hitTest)
    {
        m_folderAt = std::move(hitTest);
    }

    QCoro::Task<> deleteFile(EnvironmentFile file);
    QCoro::Task<> renameFile(EnvironmentFile file, QString newName);
    QCoro::Task<> createFolder(QString name);
    QCoro::Task<> duplicateFile(EnvironmentFile file);
    // Downloads into a private temporary copy and announces it with exportReady().
    QCoro::Task<> downloadFile(QString environmentId, EnvironmentFile file);
    // Copies a downloaded copy to `target`, where the person chose to keep it, and removes the
    // copy. A failure shows in the screen's "Error" alert; a file that was at `target` stays then.
    QCoro::Task<> saveCopy(QString localPath, QString target);
    QCoro::Task<> uploadPickedFile(QUrl url);
    // A picked image is stored under the workspace's photo naming rule (PhotoFileName).
    QCoro::Task<> uploadPhoto(QUrl url);
    // Moves the dragged rows of this application and uploads everything else into `target`.
    void handleDrop(const QList<DropItemProvider> &providers, const QString &target);
    // Replaces the pending attachments with these entries and asks for a new task.
    void handOverToTask(const QList<EnvironmentFile> &files);
    // A failure of something started on this screen that ends elsewhere (a copy dragged out of
    // the window): the screen's "Error" alert says it, with the catalog text `key`.
    void reportFailure(const QString &key, const QStringList &arguments);

    // The attachment an entry becomes: by workspace path, without bytes.
    static struct PendingAttachment pendingAttachment(const EnvironmentFile &file,
                                                      const std::optional<QString> &environmentId);

Q_SIGNALS:
    // An upload or a drop would land on names the folder holds: the screen asks the person and
    // answers `question` (with no screen to ask, nothing is written).
    void replaceAsked(brevanto::NameQuestion *question);
    // An upload, download or save began, moved on or ended.
    void uploadStateChanged();
    void dropStateChanged();
    // The screen shows its "Error" alert with this text.
    void errorRaised(const QString &message);
    // A downloaded copy is ready to be saved where the person chooses.
    void exportReady(const QString &localPath, const QString &suggestedName);

protected:
    // Takes an entry out of the shown listing after a delete.
    virtual void removeFromListing(const QString &path) = 0;
    // An entry was moved on the server from one path to another, by a drop or a rename (the
    // reload comes after).
    virtual void entryMoved(const QString & /*from*/, const QString & /*to*/) {}
    void setUploading(bool uploading);
    void raiseError(const QString &key, const QStringList &arguments);
    // A name the folder's names hold (listed or being written) is not written over: the alert of
    // `errorKey` names it, and the caller stops.
    bool refusedAsTaken(const FolderNames &taken, const QString &folder, const QString &name, const QString &errorKey);

    AppState &m_appState;
    FilesManager &m_files;

private:
    // A file on its way into a folder of the workspace.
    struct Upload {
        QString name;
        std::shared_ptr<FileReader> content;
        // The name held for this file from the moment it is settled until its write has ended.
        NamesInFlight::Reservation writing;
    };

    void observeWindowDrops();
    // Uploads one picked file; a photo (`name` absent) is named by the photo rule.
    QCoro::Task<> uploadContent(QString environmentId, QString destination, std::optional<QString> name,
                                std::shared_ptr<FileReader> content, QString errorKey);
    // Sends one file of `screen`, its bytes counted on the overlay's figure while the screen lives.
    static QCoro::Task<> sendCounted(QPointer<FileScreenModel> screen, FilesManager &files, QString environmentId,
                                     QString folder, QString name, std::shared_ptr<FileReader> content);
    // A transfer's progress: bytes moved, bytes in all (-1 while not known).
    using Progress = std::function<void(qint64 done, qint64 total)>;
    // Runs `transfer`, counting what it moves on `figure` of `screen` while the screen lives: the
    // overlay hears of every move it shows. What the transfer throws is thrown on.
    static QCoro::Task<> counted(QPointer<FileScreenModel> screen, TransferFigure FileScreenModel::*figure,
                                 std::function<QCoro::Task<>(Progress)> transfer);
    QCoro::Task<> handleInternalDrop(QString environmentId, QByteArray payload, QString target);
    // The files of one window drop: read, asked about once, then uploaded each on its own. What
    // cannot be read (a folder, an item that is no file) is told, and the rest goes on.
    QCoro::Task<> uploadDroppedFiles(QString environmentId, QList<DropItemProvider> items, QString target);
    QCoro::Task<> uploadDroppedFile(QString environmentId, QString target, Upload upload);
    QCoro::Task<> finishDropItem(bool reload);
    // The names the uploads take in `folder`, read from the service just before they are
    // written: a name the folder holds is replaced only when the person says so, else the file
    // takes a free name. Absent when the person cancels.
    QCoro::Task<std::optional<QList<Upload>>> settleNames(QString environmentId, QString folder, QList<Upload> uploads);
    QCoro::Task<NameQuestion::Choice> askAboutTakenNames(QStringList names, QString folder);

    bool m_isUploading = false;
    TransferFigure m_uploadFigure;
    TransferFigure m_downloadFigure;
    TransferFigure m_saveFigure;
    int m_dropUploadTotal = 0;
    int m_dropUploadCompleted = 0;
    QString m_dropUploadCurrentName;
    bool m_isDropTargeted = false;
    std::optional<QString> m_dropTargetedFolder;
    std::function<std::optional<QString>(QPointF)> m_folderAt;
};

// The parent folder of a workspace path ("" at the top) and the two joined back together.
QString parentFolder(const QString &path);
QString joinPath(const QString &folder, const QString &name);

} // namespace brevanto
