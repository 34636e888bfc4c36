#pragma once

#include <QMimeData>

#include <functional>

#include <optional>

namespace brevanto {

class FilesManager;

// What a dragged file row carries: its workspace path for drops inside the window, and for
// another application a copy of the file on this machine, fetched only when that application
// asks for it. A folder row carries its path alone: a folder is never downloaded.
class FileDragData : public QMimeData {
    Q_OBJECT
public:
    // `failed` hears why a copy asked for by another application could not be made: the drop
    // there gets no file, and the screen the row was dragged from says so.
    FileDragData(FilesManager &files, QString environmentId, QString path, bool isFolder = false,
                 std::function<void(const QString &why)> failed = {});

    // Where the copy is (or will be) once another application asked for it.
    const std::optional<QString> &localCopy() const { return m_localCopy; }
    // The download for the copy ended, with or without a copy.
    bool isFinished() const { return m_finished; }

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

Q_SIGNALS:
    void copyFinished();

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    // Names the copy's place and starts its download, once.
    void promiseCopy();

    FilesManager &m_files;
    QString m_environmentId;
    QString m_path;
    bool m_isFolder;
    std::function<void(const QString &)> m_failed;
    std::optional<QString> m_localCopy;
    bool m_finished = false;
};

} // namespace brevanto
