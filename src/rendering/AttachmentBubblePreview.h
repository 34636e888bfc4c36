#pragma once

#include "model/Thread.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;

namespace brevanto {

class BusyIndicator;
class IconView;
class PictureView;

// One file attached to the person's message, above the bubble: a square thumbnail for an image
// (its own bytes, or downloaded from the workspace), a chip with the name for anything else.
// The thumbnail (or its placeholder) opens the full-window preview.
class AttachmentBubblePreview : public QWidget {
    Q_OBJECT
public:
    AttachmentBubblePreview(const MessageAttachment &attachment, const std::optional<QString> &environmentId,
                            QWidget *parent = nullptr);

    const MessageAttachment &attachment() const { return m_attachment; }
    // Exactly "image": other spellings get the chip.
    bool isImage() const;
    std::optional<QByteArray> displayImageData() const;
    // The attachment's workspace path as the download asks for it.
    static QString downloadPath(const QString &workspacePath);

    bool isLoadingImage() const { return m_isLoadingImage; }
    bool showsThumbnail() const;
    // The square holds words in place of a picture that cannot be read.
    bool showsCannotShow() const;
    const PictureView *thumbnail() const;
    bool showsChip() const { return !isImage(); }
    // Opens the full-window preview; the chip has none.
    bool openPreview();

Q_SIGNALS:
    void loadFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    QCoro::Task<> loadImageFromWorkspace(quint64 ticket);

    MessageAttachment m_attachment;
    std::optional<QString> m_environmentId;
    std::optional<QByteArray> m_loadedImageData;
    bool m_isLoadingImage = false;
    bool m_started = false;
    quint64 m_ticket = 0;

    PictureView *m_thumbnail = nullptr;
    QWidget *m_placeholder = nullptr;
    BusyIndicator *m_spinner = nullptr;
    IconView *m_photo = nullptr;
};

} // namespace brevanto
