#pragma once

#include "AttachmentItem.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace brevanto {

class FilesManager;

// One chip of the composer's strip: a thumbnail or an icon over the name, and a remove button at
// the top right corner. A name wider than the thumbnail widens the chip, up to a limit past
// which the name is cut in the middle. An image without bytes of its own fetches its thumbnail from the
// workspace once the chip is shown.
class AttachmentPreview : public QWidget {
    Q_OBJECT
public:
    AttachmentPreview(AttachmentItem attachment, std::optional<QString> environmentId, std::function<void()> onRemove,
                      FilesManager *files = nullptr, QWidget *parent = nullptr);

    const AttachmentItem &attachment() const { return m_attachment; }
    bool showsThumbnail() const { return !m_thumbnail.isNull(); }
    // The symbol drawn while there is no thumbnail.
    QString iconName() const;
    QAbstractButton *removeButton() const { return m_remove; }
    // The name as it is drawn: whole when it fits the chip, else cut in the middle.
    QString shownName() const;

    QCoro::Task<> loadImagePreview();

    QSize sizeHint() const override;

Q_SIGNALS:
    void thumbnailChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setThumbnailBytes(const QByteArray &bytes);
    // The left edge of the thumbnail, centred over the name.
    int previewLeft() const;

    AttachmentItem m_attachment;
    std::optional<QString> m_environmentId;
    QPointer<FilesManager> m_files;
    QImage m_thumbnail;
    QPointer<QObject> m_reading;
    QAbstractButton *m_remove = nullptr;
    bool m_loadStarted = false;
};

} // namespace brevanto
