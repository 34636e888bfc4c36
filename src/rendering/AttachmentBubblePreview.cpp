/*
 * Shows one attachment of a message: a chip with the file's name, or for an image a square
 * thumbnail that opens the preview when clicked. Image bytes come with the attachment or are
 * downloaded from the workspace the first time the widget is shown. Either way they go to the
 * picture view, whose readFinished signal ends the loading state, and refresh() then chooses
 * between the thumbnail and a placeholder with a spinner or a photo icon. The widgets of the
 * square are built only for images, so methods that use them test isImage() first.
 */
#include "AttachmentBubblePreview.h"

#include "BoxParts.h"

#include "files/FilePreview.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/Console.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/OneLineLabel.h"
#include "platform/ui/PictureView.h"
#include "platform/ui/RoundedPanel.h"
#include "platform/ui/TextButton.h"
#include "service/FilesManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedLayout>

#include <algorithm>

namespace brevanto {

namespace {

constexpr int side = 80;
constexpr qreal radius = 12;

// The 80-point square: a card fill or a picture, outlined in white at 20 %.
class OutlinedSquare : public QWidget {
public:
    explicit OutlinedSquare(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        painter.fillPath(path, AppTheme::card());
    }
};

// The outline is a widget of its own so that it can lie over the picture, which would cover
// anything the square painted itself. It lets the mouse through, so clicks still reach the square
// below.
class OutlineOverlay : public QWidget {
public:
    explicit OutlineOverlay(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(whiteAt(0.2), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
};

class TapFilter : public QObject {
public:
    TapFilter(QObject *parent, std::function<void()> action)
        : QObject(parent)
        , m_action(std::move(action))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_action();
            // Returning true ends the release here, so neither the watched widget nor its parents
            // handle the same click again.
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

AttachmentBubblePreview::AttachmentBubblePreview(const MessageAttachment &attachment,
                                                 const std::optional<QString> &environmentId, QWidget *parent)
    : QWidget(parent)
    , m_attachment(attachment)
    , m_environmentId(environmentId)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    setToolTip(attachment.name);
    if (!isImage()) {
        auto *chip = new RoundedPanel(withOpacity(AppTheme::accent(), 0.6), Qt::transparent, 8, this);
        auto *chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(10, 6, 10, 6);
        chipRow->setSpacing(6);
        chipRow->addWidget(new IconView(QStringLiteral("doc.fill"), 12, withOpacity(Qt::white, 0.8), chip));
        // The whole name while the bubble has room for it, else its start and "…" at the edge of
        // the room there is.
        auto *name = new OneLineLabel(chip);
        name->setFont(Fonts::system(12));
        setLabelColor(name, withOpacity(Qt::white, 0.9));
        name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        name->setText(attachment.name);
        // A chip beside a long one keeps a short name whole; a long name gives way down to this.
        name->setMinimumWidth(std::min(name->sizeHint().width(), 120));
        chipRow->addWidget(name);
        row->addWidget(chip);
        return;
    }

    auto *square = new QWidget(this);
    square->setFixedSize(side, side);
    // The filter is a child of the square, which is a child of this widget, so it goes away with
    // them and the captured `this` stays valid for as long as the filter can run.
    square->installEventFilter(new TapFilter(square, [this] { openPreview(); }));
    square->setCursor(Qt::PointingHandCursor);
    m_placeholder = new OutlinedSquare(square);
    auto *center = new QHBoxLayout(m_placeholder);
    m_spinner = new BusyIndicator(m_placeholder, 20);
    m_spinner->setColor(Qt::white);
    center->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_photo = new IconView(QStringLiteral("photo"), 24, AppTheme::textTertiary(), m_placeholder);
    center->addWidget(m_photo, 0, Qt::AlignCenter);
    m_thumbnail = new PictureView(PictureView::Mode::fill, radius, square);
    m_thumbnail->setFrame(QSize(side, side));
    m_thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_thumbnail->setAccessibleName(attachment.name);
    // The square has no layout: its children all lie at its top left corner and stack in the order
    // they are made, so the outline has to be created last to be drawn over the placeholder and
    // the thumbnail.
    new OutlineOverlay(square);
    row->addWidget(square);
    // The picture is read away from the main thread at the square's size; the spinner turns
    // until it is there.
    connect(m_thumbnail, &PictureView::readFinished, this, [this] {
        m_isLoadingImage = false;
        refresh();
        Q_EMIT loadFinished();
    });
    if (attachment.imageData) {
        // The flag is set before the bytes are handed over, and the signal is connected before
        // that, so a read that finishes early still leaves the flag cleared.
        m_isLoadingImage = true;
        m_thumbnail->setImageData(*attachment.imageData);
    }
    refresh();
}

bool AttachmentBubblePreview::isImage() const
{
    return m_attachment.type == QLatin1String("image");
}

std::optional<QByteArray> AttachmentBubblePreview::displayImageData() const
{
    // The attachment's own bytes take precedence; the downloaded ones serve only when it came
    // without any.
    return m_attachment.imageData ? m_attachment.imageData : m_loadedImageData;
}

// Drops one leading slash and then a leading "workspace/", which is 10 characters long:
// "/workspace/out/a.png" becomes "out/a.png", while "/data/a.png" becomes "data/a.png". The slash
// has to go first, or the prefix would not match.
QString AttachmentBubblePreview::downloadPath(const QString &workspacePath)
{
    QString path = workspacePath;
    if (path.startsWith(u'/'))
        path = path.sliced(1);
    if (path.startsWith(QLatin1String("workspace/")))
        path = path.sliced(10);
    return path;
}

bool AttachmentBubblePreview::showsThumbnail() const
{
    return isImage() && m_thumbnail->hasImage();
}

bool AttachmentBubblePreview::showsCannotShow() const
{
    return isImage() && m_thumbnail->cannotShow();
}

const PictureView *AttachmentBubblePreview::thumbnail() const
{
    return m_thumbnail;
}

// Exactly one of thumbnail and placeholder shows. Inside the placeholder the spinner stands for a
// load under way and the photo icon for none, which is also what remains after a failed download.
void AttachmentBubblePreview::refresh()
{
    if (!isImage())
        return;
    // A picture that cannot be read says so in the square.
    const bool thumbnail = m_thumbnail->hasImage() || m_thumbnail->cannotShow();
    m_thumbnail->setVisible(thumbnail);
    m_placeholder->setVisible(!thumbnail);
    m_spinner->setVisible(m_isLoadingImage);
    m_photo->setVisible(!m_isLoadingImage);
}

void AttachmentBubblePreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (isImage() && !m_attachment.imageData && !m_started) {
        // Set before the load starts and left set if it fails, so hiding and showing the widget
        // again does not download a second time.
        m_started = true;
        loadImageFromWorkspace(++m_ticket);
    }
}

QCoro::Task<> AttachmentBubblePreview::loadImageFromWorkspace(quint64 ticket)
{
    // Without both a path and an environment there is nothing to fetch: the photo icon stays and
    // loadFinished is not emitted.
    if (m_attachment.imageData || !m_attachment.workspacePath || !m_environmentId)
        co_return;
    // The widget may be destroyed while the download is awaited; the guard lives in the
    // coroutine's own frame and so can still be asked afterwards.
    QPointer<AttachmentBubblePreview> self(this);
    m_isLoadingImage = true;
    refresh();
    const QString environmentId = *m_environmentId;
    const QString path = downloadPath(*m_attachment.workspacePath);
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await FilesManager::shared().downloadFile(environmentId, path, this);
    } catch (...) {
        // A failure is only logged. `bytes` stays empty, so control goes on to the end, where the
        // spinner gives way to the icon.
        Console::line(QStringLiteral("Failed to load image from workspace: ")
                      + describe(std::current_exception()));
    }
    // The guard is tested first, since reading m_ticket needs a living widget. A ticket that no
    // longer matches belongs to a superseded load, whose result is dropped.
    if (!self || ticket != m_ticket)
        co_return;
    if (bytes) {
        m_loadedImageData = bytes;
        // The spinner stays while the picture is read.
        m_thumbnail->setImageData(*bytes);
        // The loading flag stays set here: the readFinished handler clears it and emits
        // loadFinished, so emitting here as well would announce one load twice.
        co_return;
    }
    m_isLoadingImage = false;
    refresh();
    Q_EMIT loadFinished();
}

bool AttachmentBubblePreview::openPreview()
{
    // Only images open from here; for other files the caller is told that nothing was opened.
    if (!isImage())
        return false;
    // Bytes already here (the person's own photo, or the thumbnail's download) go along; without
    // them the preview fetches the file by its workspace path, or says it is not available.
    FilePreview::open(FilePreviewSource::attachment(m_attachment, m_environmentId, displayImageData()), this);
    return true;
}

} // namespace brevanto
