#pragma once

#include "AttachmentItem.h"

#include <QByteArray>
#include <QHash>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace brevanto {

class FileReader;

// Uploads the composer's photos and documents from the disk into the top of an environment's
// workspace, each under a name the workspace does not hold yet ("notes 2.txt" beside
// "notes.txt"). Each upload runs on its own and is never cancelled; when one ends, `uploaded`
// hands over the item for the strip, or `failed` the text for the error banner. An upload that
// ends after its uploader is gone says nothing.
class AttachmentUploader : public QObject {
    Q_OBJECT
public:
    explicit AttachmentUploader(QObject *parent = nullptr);

    // Without an environment nothing is read or sent; `failed` asks for one.
    QCoro::Task<> uploadPhoto(std::optional<QString> environmentId, QUrl url);
    QCoro::Task<> uploadDocument(std::optional<QString> environmentId, QUrl url);

    // Uploads under way.
    int pendingCount() const { return m_pending; }

    // The workspace's photo naming rule (PhotoFileName), shared with the file screens.
    static QString photoFileName(const QByteArray &bytes, qint64 seconds, int ordinal);
    // Reads a picked file whole on a worker thread, so a large file never stalls the window.
    // Throws the text a person reads when the file cannot be read.
    static QCoro::Task<QByteArray> readPickedFile(QUrl url);

Q_SIGNALS:
    void uploaded(const brevanto::AttachmentItem &item);
    void failed(const QString &message);
    void pendingCountChanged();

private:
    struct Road;
    static const Road &photoRoad();
    static const Road &documentRoad();
    // The one road from a picked file to an uploaded item.
    QCoro::Task<> upload(std::optional<QString> environmentId, QUrl url, const Road &road);
    // Names the file and sends it; the name it was sent under, or nothing when it failed.
    QCoro::Task<std::optional<QString>> send(QString environmentId, QUrl url, std::shared_ptr<FileReader> content,
                                             const Road &road);
    void setPending(int delta);

    int m_pending = 0;
    // By environment: the names this uploader has sent, which a listing may not show yet (the
    // names on their way are in NamesInFlight).
    QHash<QString, QStringList> m_sent;
};

} // namespace brevanto
