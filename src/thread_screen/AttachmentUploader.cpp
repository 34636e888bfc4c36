#include "AttachmentUploader.h"

#include "files/PhotoFileName.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/FileReader.h"
#include "service/FilesManager.h"
#include "service/FolderNames.h"
#include "service/NamesInFlight.h"
#include "service/ServiceStore.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace brevanto {

using namespace Qt::StringLiterals;

namespace {

struct ReadResult {
    QByteArray bytes;
    std::optional<QString> error;
};

ReadResult readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, file.errorString()};
    ReadResult result;
    result.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        result.error = file.errorString();
    return result;
}

} // namespace

AttachmentUploader::AttachmentUploader(QObject *parent)
    : QObject(parent)
{
}

QString AttachmentUploader::photoFileName(const QByteArray &bytes, qint64 seconds, int ordinal)
{
    return PhotoFileName::make(bytes, seconds, ordinal);
}

QCoro::Task<QByteArray> AttachmentUploader::readPickedFile(QUrl url)
{
    if (!url.isLocalFile())
        throw std::runtime_error(L("files_cannot_access_file").toStdString());
    const ReadResult result = co_await QtConcurrent::run(readWhole, url.toLocalFile());
    if (result.error)
        throw std::runtime_error(result.error->toStdString());
    co_return result.bytes;
}

void AttachmentUploader::setPending(int delta)
{
    m_pending += delta;
    Q_EMIT pendingCountChanged();
}

// A photo and a document take the same road up; they differ only in how the file is named, in
// whether an empty file is refused, in what kind of item it makes and in the failure's text.
struct AttachmentUploader::Road {
    QString errorKey;
    // Empty bytes mean the photo could not be loaded; an empty document is still a document.
    bool refusesEmpty;
    // The name the file takes at the top of the workspace, which holds `taken`; `head` is the
    // start of its bytes.
    QString (*name)(const QUrl &url, const QByteArray &head, const FolderNames &taken);
    AttachmentItem::AttachmentType (*type)(const QString &name);
};

const AttachmentUploader::Road &AttachmentUploader::photoRoad()
{
    static const Road road{
        u"failed_to_upload_photo_error"_s,
        true,
        [](const QUrl &, const QByteArray &head, const FolderNames &taken) { return PhotoFileName::reserve(head, taken); },
        [](const QString &) { return AttachmentItem::AttachmentType::image; },
    };
    return road;
}

const AttachmentUploader::Road &AttachmentUploader::documentRoad()
{
    static const Road road{
        u"failed_to_upload_file_error"_s,
        false,
        [](const QUrl &url, const QByteArray &, const FolderNames &taken) {
            return taken.freeName(QFileInfo(url.toLocalFile()).fileName());
        },
        [](const QString &name) {
            return AttachmentItem::isImageFileName(name) ? AttachmentItem::AttachmentType::image
                                                         : AttachmentItem::AttachmentType::file;
        },
    };
    return road;
}

QCoro::Task<std::optional<QString>> AttachmentUploader::send(QString environmentId, QUrl url,
                                                            std::shared_ptr<FileReader> content, const Road &road)
{
    QPointer<AttachmentUploader> self(this);
    std::optional<QString> sentName;
    QString name;
    try {
        // An attachment never replaces what is there: every message keeps the file it was sent
        // with. Names being written by any screen or composer count as taken (the listing
        // cannot show them yet), and so do the names this composer has sent, which a listing
        // may not show yet either.
        FolderNames taken = co_await FilesManager::shared().namesInFolder(environmentId, QString());
        if (!self)
            co_return std::nullopt;
        for (const QString &sent : std::as_const(m_sent).value(environmentId))
            taken.add(sent);
        name = road.name(url, content->head(), taken);
        const NamesInFlight::Reservation writing = NamesInFlight::shared().reserve(environmentId, QString(), name);
        co_await FilesManager::shared().uploadFile(environmentId, QString(), name, std::move(content));
        sentName = name;
        if (self)
            m_sent[environmentId].append(name);
    } catch (...) {
        const QString description = describe(std::current_exception());
        if (self)
            Q_EMIT self->failed(Catalog::text(road.errorKey, {description}));
    }
    if (!self)
        co_return std::nullopt;
    co_return sentName;
}

QCoro::Task<> AttachmentUploader::uploadPhoto(std::optional<QString> environmentId, QUrl url)
{
    return upload(std::move(environmentId), std::move(url), photoRoad());
}

QCoro::Task<> AttachmentUploader::uploadDocument(std::optional<QString> environmentId, QUrl url)
{
    return upload(std::move(environmentId), std::move(url), documentRoad());
}

QCoro::Task<> AttachmentUploader::upload(std::optional<QString> environmentId, QUrl url, const Road &road)
{
    if (!environmentId) {
        Q_EMIT failed(L("please_select_environment"));
        co_return;
    }
    QPointer<AttachmentUploader> self(this);
    setPending(+1);
    // A picture's bytes stay with its item for the thumbnail and the message: read once, whole,
    // and sent from there. Any other file goes up from the disk as it is read, never whole.
    const bool keepsBytes =
        road.type(QFileInfo(url.toLocalFile()).fileName()) == AttachmentItem::AttachmentType::image;
    QByteArray bytes;
    std::shared_ptr<FileReader> content;
    std::optional<QString> readError;
    try {
        if (keepsBytes || !url.isLocalFile()) {
            bytes = co_await readPickedFile(url);
            content = FileReader::ofBytes(bytes);
        } else {
            content = co_await FileReader::open(url.toLocalFile());
        }
        if (road.refusesEmpty && content->size() == 0)
            readError = L("files_cannot_load_photo");
    } catch (...) {
        readError = describe(std::current_exception());
    }
    if (!self)
        co_return;
    if (readError) {
        setPending(-1);
        Q_EMIT failed(Catalog::text(road.errorKey, {*readError}));
        co_return;
    }
    const std::optional<QString> name = co_await send(*environmentId, url, std::move(content), road);
    if (!self)
        co_return;
    setPending(-1);
    if (name)
        Q_EMIT uploaded(AttachmentItem::fromUpload(*name, road.type(*name), bytes));
}

} // namespace brevanto
