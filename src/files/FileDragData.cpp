#include "FileDragData.h"

#include "FileScreenModel.h"
#include "FileTree.h"
#include "TempCopy.h"

#include "platform/AppError.h"
#include "platform/Console.h"
#include "service/FilesManager.h"
#include "service/ServiceStore.h"

#include <QUrl>

namespace brevanto {

namespace {

const QString uriListType = QStringLiteral("text/uri-list");

QCoro::Task<> fetchCopy(QPointer<FileDragData> data, FilesManager &files, QString environmentId, QString path,
                        std::function<void(std::optional<QString>)> done)
{
    std::optional<QString> copy;
    try {
        const QByteArray bytes = co_await files.downloadFile(environmentId, path);
        QString error;
        copy = TempCopy::write(QStringLiteral("drag"), FileTree::fileName(path), bytes, &error);
        if (!copy)
            Console::line(QStringLiteral("Failed to write dragged file: ") + error);
    } catch (...) {
        Console::line(QStringLiteral("Failed to download dragged file: ") + describe(std::current_exception()));
    }
    if (data)
        done(copy);
}

} // namespace

FileDragData::FileDragData(FilesManager &files, QString environmentId, QString path)
    : m_files(files)
    , m_environmentId(std::move(environmentId))
    , m_path(std::move(path))
{
    fetch();
}

void FileDragData::fetch()
{
    if (m_environmentId.isEmpty()) {
        m_finished = true;
        return;
    }
    QPointer<FileDragData> self(this);
    fetchCopy(self, m_files, m_environmentId, m_path, [self](std::optional<QString> copy) {
        self->m_localCopy = std::move(copy);
        self->m_finished = true;
        Q_EMIT self->copyFinished();
    });
}

QStringList FileDragData::formats() const
{
    return {FileScreenModel::internalFilePathType, uriListType};
}

bool FileDragData::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType);
}

QVariant FileDragData::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (mimeType == FileScreenModel::internalFilePathType)
        return m_path.toUtf8();
    if (mimeType == uriListType && m_localCopy) {
        const QUrl url = QUrl::fromLocalFile(*m_localCopy);
        if (type.id() == QMetaType::QByteArray)
            return url.toEncoded() + "\r\n";
        return QVariantList{url};
    }
    return {};
}

} // namespace brevanto
