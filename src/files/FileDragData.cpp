#include "FileDragData.h"

#include "FileScreenModel.h"
#include "FileTree.h"
#include "TempCopy.h"

#include "platform/AppError.h"
#include "platform/Console.h"
#include "platform/FileWriter.h"
#include "service/FilesManager.h"
#include "service/ServiceStore.h"

#include <QPointer>
#include <QUrl>

namespace brevanto {

namespace {

const QString uriListType = QStringLiteral("text/uri-list");

// Outlives the drag's data: the application that asked may read the copy after the drag ended.
QCoro::Task<> fetchCopy(QPointer<FileDragData> data, FilesManager &files, QString environmentId, QString path,
                        QString place, std::function<void()> done, std::function<void(const QString &)> failed)
{
    QString error;
    try {
        // Written beside its place and put there at the end: a reader finds no file or every byte.
        co_await files.downloadToFile(environmentId, path, place, FileWriter::Reader::application);
    } catch (...) {
        error = describe(std::current_exception());
    }
    if (!error.isEmpty()) {
        Console::line(QStringLiteral("Failed to copy dragged file: ") + error);
        if (failed)
            failed(error);
    }
    if (data)
        done();
}

} // namespace

FileDragData::FileDragData(FilesManager &files, QString environmentId, QString path, bool isFolder,
                           std::function<void(const QString &why)> failed)
    : m_files(files)
    , m_environmentId(std::move(environmentId))
    , m_path(std::move(path))
    , m_isFolder(isFolder)
    , m_failed(std::move(failed))
{
}

QStringList FileDragData::formats() const
{
    if (m_isFolder || m_environmentId.isEmpty())
        return {FileScreenModel::internalFilePathType};
    return {FileScreenModel::internalFilePathType, uriListType};
}

bool FileDragData::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType);
}

void FileDragData::promiseCopy()
{
    if (m_localCopy)
        return;
    // On X11 the application under the pointer asks for the file list from inside the desktop's
    // drag loop and wants the answer at once; it reads the files when the drop lands, and there
    // is no file promise to keep it waiting. Waiting here for the bytes would take a nested
    // event loop. So the first ask names the place the copy will have, in a fresh private
    // folder, and starts the download; the copy appears there whole when the download ends.
    // File managers ask while the pointer hovers over them, to choose the drop's action, so the
    // download runs while the person aims; one that reads before the end finds no file, never
    // half of one. A drop inside the window reads the path alone and never gets here.
    m_localCopy = TempCopy::reserve(QStringLiteral("drag"), FileTree::fileName(m_path));
    QPointer<FileDragData> self(this);
    fetchCopy(
        self, m_files, m_environmentId, m_path, *m_localCopy,
        [self] {
            self->m_finished = true;
            Q_EMIT self->copyFinished();
        },
        m_failed);
}

QVariant FileDragData::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (mimeType == FileScreenModel::internalFilePathType)
        return m_path.toUtf8();
    if (mimeType != uriListType || !hasFormat(uriListType))
        return {};
    // Asked by the application the row is dropped on, through Qt's const interface.
    const_cast<FileDragData *>(this)->promiseCopy();
    const QUrl url = QUrl::fromLocalFile(*m_localCopy);
    if (type.id() == QMetaType::QByteArray)
        return url.toEncoded() + "\r\n";
    return QVariantList{url};
}

} // namespace brevanto
