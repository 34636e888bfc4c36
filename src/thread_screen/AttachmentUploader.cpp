#include "AttachmentUploader.h"

#include "files/PhotoFileName.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "service/APIClient.h"
#include "service/FilesManager.h"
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

QCoro::Task<bool> AttachmentUploader::send(QString environmentId, QString fileName, QByteArray bytes, QString errorKey)
{
    QPointer<AttachmentUploader> self(this);
    try {
        co_await APIClient::shared().uploadFile(FilesManager::uploadPath(environmentId), QString(), fileName, bytes);
    } catch (...) {
        const QString description = describe(std::current_exception());
        if (self)
            Q_EMIT self->failed(Catalog::text(errorKey, {description}));
        co_return false;
    }
    co_return bool(self);
}

// A photo and a document take the same road up; they differ only in how the file is named, in
// whether an empty file is refused, in what kind of item it makes and in the failure's text.
struct AttachmentUploader::Road {
    QString errorKey;
    // Empty bytes mean the photo could not be loaded; an empty document is still a document.
    bool refusesEmpty;
    QString (*name)(const QUrl &url, const QByteArray &bytes);
    AttachmentItem::AttachmentType (*type)(const QString &name);
};

const AttachmentUploader::Road &AttachmentUploader::photoRoad()
{
    static const Road road{
        u"failed_to_upload_photo_error"_s,
        true,
        [](const QUrl &, const QByteArray &bytes) { return PhotoFileName::reserve(bytes); },
        [](const QString &) { return AttachmentItem::AttachmentType::image; },
    };
    return road;
}

const AttachmentUploader::Road &AttachmentUploader::documentRoad()
{
    static const Road road{
        u"failed_to_upload_file_error"_s,
        false,
        [](const QUrl &url, const QByteArray &) { return QFileInfo(url.toLocalFile()).fileName(); },
        [](const QString &name) {
            return AttachmentItem::isImageFileName(name) ? AttachmentItem::AttachmentType::image
                                                         : AttachmentItem::AttachmentType::file;
        },
    };
    return road;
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
    QByteArray bytes;
    std::optional<QString> readError;
    try {
        bytes = co_await readPickedFile(url);
        if (road.refusesEmpty && bytes.isEmpty())
            readError = L("files_cannot_load_photo");
    } catch (const std::exception &error) {
        readError = QString::fromStdString(error.what());
    }
    if (!self)
        co_return;
    if (readError) {
        setPending(-1);
        Q_EMIT failed(Catalog::text(road.errorKey, {*readError}));
        co_return;
    }
    const QString name = road.name(url, bytes);
    const bool sent = co_await send(*environmentId, name, bytes, road.errorKey);
    if (!self)
        co_return;
    setPending(-1);
    if (sent)
        Q_EMIT uploaded(AttachmentItem::fromUpload(name, road.type(name), bytes));
}

} // namespace brevanto
