#pragma once

#include "model/RunLog.h"

#include "platform/ui/PreviewOverlay.h"

#include <QCoroTask>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace brevanto {

class PictureView;
class PreviewOverlay;

// One file a run made or changed: a preview area (the picture for an image, else a coloured
// symbol for its kind) above its name. A tap is the strip's business.
class CreatedFileCard : public QWidget {
    Q_OBJECT
public:
    CreatedFileCard(const CreatedFile &file, const std::optional<QString> &environmentId, QWidget *parent = nullptr);

    const CreatedFile &file() const { return m_file; }
    bool showsThumbnail() const;
    QString shownName() const;

    // Symbol and colour of a file by its path.
    static QString fileIcon(const QString &path);
    static QColor fileColor(const QString &path);

Q_SIGNALS:
    void tapped();
    void thumbnailFinished();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> loadThumbnail();

    CreatedFile m_file;
    std::optional<QString> m_environmentId;
    bool m_started = false;
    QImage m_thumbnail;
    QWidget *m_symbol = nullptr;
};

// The "Created Files" strip under a thread's last reply: one card per file in a row that
// scrolls sideways; a tap opens the file's full-window preview and downloads its bytes for it.
class CreatedFilesPreview : public QWidget {
    Q_OBJECT
public:
    CreatedFilesPreview(const QList<CreatedFile> &files, const std::optional<QString> &environmentId,
                        QWidget *parent = nullptr);

    // The names shown, in the order of the files.
    QStringList shownNames() const;
    QList<CreatedFileCard *> cards() const { return m_cards; }

    // The path a created file is downloaded by: one leading "/" and then "workspace/" dropped.
    static QString workspacePath(const QString &path);

    void selectFile(const CreatedFile &file);
    const std::optional<CreatedFile> &selectedFile() const { return m_selectedFile; }
    const std::optional<QByteArray> &filePreviewData() const { return m_filePreviewData; }
    PreviewOverlay *previewOverlay() const { return m_overlay; }

Q_SIGNALS:
    void previewSettled();

private:
    QCoro::Task<> loadPreviewData(CreatedFile file, quint64 ticket);

    QList<CreatedFile> m_files;
    std::optional<QString> m_environmentId;
    QList<CreatedFileCard *> m_cards;
    std::optional<CreatedFile> m_selectedFile;
    std::optional<QByteArray> m_filePreviewData;
    quint64 m_ticket = 0;
    QPointer<PreviewOverlay> m_overlay;
};

} // namespace brevanto
