/*
 * Draws one attachment as a fixed-size chip and fills in its picture as it arrives. Picture bytes
 * come from the item itself at construction or from a download started by the first show, and both
 * ways end in the same background decode, which stores the image and repaints. Until an image is
 * there, painting falls back to an icon chosen by attachment type. The size is set once from the
 * name, and the layout and the shortened name are then derived from the widget's width.
 */
#include "AttachmentPreview.h"

#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/Console.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/CircleButton.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"
#include "platform/ui/NameFit.h"
#include "platform/ui/PictureReader.h"
#include "service/FilesManager.h"
#include "service/ServiceStore.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>

namespace brevanto {

using namespace Qt::StringLiterals;

namespace {

// The chip's geometry: the remove button sticks out 6 points past the preview's corner.
constexpr int previewSide = 60;
constexpr int overhang = 6;
constexpr int removeDiameter = 18;
constexpr int nameGap = 4;
// How wide a name may make its chip: past this it is cut, so one long name cannot push the
// other chips away.
constexpr int maxNameWidth = 120;

} // namespace

AttachmentPreview::AttachmentPreview(AttachmentItem attachment, std::optional<QString> environmentId,
                                     std::function<void()> onRemove, FilesManager *files, QWidget *parent)
    : QWidget(parent)
    , m_attachment(std::move(attachment))
    , m_environmentId(std::move(environmentId))
    , m_files(files ? files : &FilesManager::shared())
{
    // The drawn name may be cut, so the tooltip and the accessible name carry it whole.
    setToolTip(m_attachment.name);
    setAccessibleName(m_attachment.name);
    auto *remove = new CircleButton(u"xmark.circle.fill"_s, removeDiameter, this);
    remove->setColors(AppTheme::background(), AppTheme::textSecondary());
    remove->setSymbolSize(removeDiameter);
    remove->setAccessibleName(L("Remove attachment"));
    remove->setToolTip(L("Remove attachment"));
    // The callback is copied into the connection and may be empty; calling an empty std::function
    // would throw.
    connect(remove, &QAbstractButton::clicked, this, [onRemove] {
        if (onRemove)
            onRemove();
    });
    m_remove = remove;
    if (m_attachment.type == AttachmentItem::AttachmentType::image && m_attachment.imageData)
        setThumbnailBytes(*m_attachment.imageData);
    // The size must be fixed before the button is placed, because previewLeft() reads width().
    setFixedSize(sizeHint());
    remove->move(previewLeft() + previewSide + overhang - removeDiameter, 0);
}

int AttachmentPreview::previewLeft() const
{
    // Centres the square together with the button's overhang: a width of 66 gives 0, a width of
    // 120 gives 27.
    return (width() - previewSide - overhang) / 2;
}

QString AttachmentPreview::shownName() const
{
    return NameFit::shortened(m_attachment.name, Fonts::system(11), width(), Qt::ElideMiddle);
}

QString AttachmentPreview::iconName() const
{
    switch (m_attachment.type) {
    case AttachmentItem::AttachmentType::image:
        return u"photo"_s;
    case AttachmentItem::AttachmentType::document:
        return u"doc"_s;
    case AttachmentItem::AttachmentType::file:
        break;
    }
    return u"doc.fill"_s;
}

QSize AttachmentPreview::sizeHint() const
{
    const QFontMetrics metrics(Fonts::system(11));
    // A 40-point name leaves the chip at its minimum of 66, and a 200-point name is held to 120.
    const int name = std::min(NameFit::width(m_attachment.name, Fonts::system(11)), maxNameWidth);
    return {std::max(previewSide + overhang, name), overhang + previewSide + nameGap + metrics.height()};
}

void AttachmentPreview::setThumbnailBytes(const QByteArray &bytes)
{
    // Read away from the main thread; a later read replaces this one.
    auto *reading = new QFutureWatcher<ReadPicture>(this);
    // The older watcher may still report before its deferred deletion runs, so the handler below
    // also compares itself with m_reading.
    if (m_reading)
        m_reading->deleteLater();
    m_reading = reading;
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading] {
        // Deletion waits for the event loop, so result() can still be read below.
        reading->deleteLater();
        if (reading != m_reading)
            return;
        m_thumbnail = reading->result().image;
        update();
        Q_EMIT thumbnailChanged();
    });
    // Twice the side, for sharp pictures on high-density screens.
    reading->setFuture(PictureReader::readInBackground(bytes, PictureReader::deviceBox(QSize(previewSide, previewSide), devicePixelRatioF()),
                                                       PictureReader::Fit::covering));
}

void AttachmentPreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loadStarted)
        return;
    // Set before the load begins, so hiding and showing the chip again starts no second download,
    // even after a failed one.
    m_loadStarted = true;
    loadImagePreview();
}

QCoro::Task<> AttachmentPreview::loadImagePreview()
{
    // The path is dereferenced below without a check of its own, so needsThumbnailDownload() must
    // be true only for items that have a workspacePath.
    if (!m_attachment.needsThumbnailDownload() || !m_environmentId || !m_files)
        co_return;
    // The chip can be destroyed while the download is suspended; members may be touched afterwards
    // only through this pointer.
    QPointer<AttachmentPreview> self(this);
    QPointer<FilesManager> files = m_files;
    const QString path = AttachmentItem::thumbnailPath(*m_attachment.workspacePath);
    try {
        const QByteArray bytes = co_await files->downloadFile(*m_environmentId, path, this);
        if (self)
            self->setThumbnailBytes(bytes);
    } catch (...) {
        // A failure ends here and the chip goes on showing its icon.
        Console::line(u"Failed to load attachment image preview: "_s + describe(std::current_exception()));
    }
}

void AttachmentPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(previewLeft(), overhang, previewSide, previewSide);
    QPainterPath shape;
    shape.addRoundedRect(square, 8, 8);
    if (!m_thumbnail.isNull()) {
        // The clip is undone before the outline and the name are drawn; the name lies outside the
        // square and would otherwise vanish.
        painter.save();
        painter.setClipPath(shape);
        // Fills the square and lets the excess be clipped: a 120 by 90 picture becomes 80 by 60,
        // losing 10 points on each side.
        const QSizeF size = QSizeF(m_thumbnail.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(square.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.drawImage(target, m_thumbnail);
        painter.restore();
        QColor stroke = Qt::white;
        stroke.setAlphaF(0.2f);
        painter.setPen(QPen(stroke, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::card());
        painter.drawPath(shape);
        const qreal dpr = devicePixelRatioF();
        const QPixmap icon = Icons::pixmap(iconName(), 24, AppTheme::textSecondary(), dpr);
        // A pixmap's size is in device pixels, while painting is in points: at a ratio of 2, 48
        // pixels take up 24 points.
        const QSizeF iconSize = QSizeF(icon.size()) / icon.devicePixelRatio();
        painter.drawPixmap(QPointF(square.center().x() - iconSize.width() / 2, square.center().y() - iconSize.height() / 2),
                           icon);
    }
    painter.setFont(Fonts::system(11));
    painter.setPen(AppTheme::textSecondary());
    const QRectF nameRect(0, square.bottom() + nameGap, width(), height() - square.bottom() - nameGap);
    painter.drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, shownName());
}

} // namespace brevanto
