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

QCoro::Task<> AttachmentUploader::uploadPhoto(std::optional<QString> environmentId, QUrl url)
{
    if (!environmentId) {
        Q_EMIT failed(L("please_select_environment"));
        co_return;
    }
    const QString errorKey = u"failed_to_upload_photo_error"_s;
    QPointer<AttachmentUploader> self(this);
    setPending(+1);
    QByteArray bytes;
    std::optional<QString> readError;
    try {
        bytes = co_await readPickedFile(url);
        if (bytes.isEmpty())
            readError = L("files_cannot_load_photo");
    } catch (const std::exception &error) {
        readError = QString::fromStdString(error.what());
    }
    if (!self)
        co_return;
    if (readError) {
        setPending(-1);
        Q_EMIT failed(Catalog::text(errorKey, {*readError}));
        co_return;
    }
    const QString name = PhotoFileName::reserve(bytes);
    const bool sent = co_await send(*environmentId, name, bytes, errorKey);
    if (!self)
        co_return;
    setPending(-1);
    if (sent)
        Q_EMIT uploaded(AttachmentItem::fromUpload(name, AttachmentItem::AttachmentType::image, bytes));
}

QCoro::Task<> AttachmentUploader::uploadDocument(std::optional<QString> environmentId, QUrl url)
{
    if (!environmentId) {
        Q_EMIT failed(L("please_select_environment"));
        co_return;
    }
    const QString errorKey = u"failed_to_upload_file_error"_s;
    QPointer<AttachmentUploader> self(this);
    setPending(+1);
    QByteArray bytes;
    std::optional<QString> readError;
    try {
        bytes = co_await readPickedFile(url);
    } catch (const std::exception &error) {
        readError = QString::fromStdString(error.what());
    }
    if (!self)
        co_return;
    if (readError) {
        setPending(-1);
        Q_EMIT failed(Catalog::text(errorKey, {*readError}));
        co_return;
    }
    const QString name = QFileInfo(url.toLocalFile()).fileName();
    const bool sent = co_await send(*environmentId, name, bytes, errorKey);
    if (!self)
        co_return;
    setPending(-1);
    if (sent) {
        const auto type = AttachmentItem::isImageFileName(name) ? AttachmentItem::AttachmentType::image
                                                                : AttachmentItem::AttachmentType::file;
        Q_EMIT uploaded(AttachmentItem::fromUpload(name, type, bytes));
    }
}

} // namespace brevanto
