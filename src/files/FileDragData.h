#pragma once

#include <QMimeData>
#include <QPointer>

#include <optional>

namespace brevanto {

class FilesManager;

// What a dragged file row carries: its workspace path for drops inside the window, and for other
// applications a file on this machine. The copy is fetched when the drag starts (the desktop's
// drag has no lazy file promise) and offered as soon as it is written; a target that asks
// before then finds no file yet.
class FileDragData : public QMimeData {
    Q_OBJECT
public:
    FileDragData(FilesManager &files, QString environmentId, QString path);

    const std::optional<QString> &localCopy() const { return m_localCopy; }
    bool isFinished() const { return m_finished; }

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

Q_SIGNALS:
    void copyFinished();

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    void fetch();

    FilesManager &m_files;
    QString m_environmentId;
    QString m_path;
    std::optional<QString> m_localCopy;
    bool m_finished = false;
};

} // namespace brevanto
