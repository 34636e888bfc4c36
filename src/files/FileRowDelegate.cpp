/*
 * Draws the rows of a file table cell by cell, combining the model's roles with live answers from
 * the Host callbacks. paint() lays down the background first, then hands the name column to
 * paintName() and draws the other columns as plain text. The background is one row-wide shape of
 * which a cell shows only its own slice, so the cells must agree on its geometry. Host callbacks
 * may be left unset, and each is tested before it is called, because calling an empty
 * std::function throws.
 */
#include "FileRowDelegate.h"

#include "FileTableModel.h"

#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"
#include "platform/ui/NameFit.h"
#include "service/EnvironmentFile.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

namespace brevanto {

QPixmap fileIconPixmap(const EnvironmentFile &file, int size, qreal devicePixelRatio)
{
    const FileKind kind = file.fileKind();
    if (kind == FileKind::directory)
        return Icons::pixmap(QStringLiteral("folder.fill"), size, AppTheme::folder(), devicePixelRatio);
    // Pictures come out 4 smaller than asked, so a request for 20 gives 16; paintName() therefore
    // centres by the size it gets back.
    if (kind == FileKind::image)
        return Icons::pixmap(kind.iconName(), size - 4, kind.color(), devicePixelRatio);
    return Icons::pixmap(QStringLiteral("doc.text"), size, AppTheme::textSecondary(), devicePixelRatio);
}

FileRowDelegate::FileRowDelegate(Host host, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_host(std::move(host))
{
}

QSize FileRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), rowHeight);
}

void FileRowDelegate::paintRowBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    // Each cell paints its share of one shape that spans the whole row.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // option.rect covers one cell only, so the row's width comes from the viewport; without a view
    // the cell's right edge stands in for it.
    const int width = view ? view->viewport()->width() : option.rect.right();
    const QRectF row(8, option.rect.top(), width - 16, option.rect.height());
    painter->save();
    // Without the clip each cell would paint the whole shape, and the translucent selection fill
    // would pile up once per column.
    painter->setClipRect(option.rect);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const auto *model = qobject_cast<const FileTableModel *>(index.model());
    if (model && model->stripeIndex(index.row()) % 2 == 1) {
        painter->setBrush(AppTheme::stripeFill());
        painter->drawRoundedRect(row, 6, 6);
    }
    const QString fullPath = index.data(FileTableModel::fullPathRole).toString();
    const bool isFolder = index.data(FileTableModel::isFolderRole).toBool();
    const std::optional<QString> target = m_host.dropTargetedFolder ? m_host.dropTargetedFolder() : std::nullopt;
    // The drop tint takes precedence over the selection and is a square band across the full
    // width, not the inset rounded shape.
    if (isFolder && target && *target == fullPath) {
        QColor tint = AppTheme::accent();
        tint.setAlphaF(0.15);
        painter->fillRect(QRectF(0, option.rect.top(), width, option.rect.height()), tint);
    } else if (!fullPath.isEmpty() && m_host.isSelected && m_host.isSelected(fullPath)
               && !(m_host.isSelectMode && m_host.isSelectMode())) {
        // Reached only outside select mode, where tick circles mark the chosen rows instead.
        QColor fill = AppTheme::accent();
        fill.setAlphaF(0.25);
        painter->setBrush(fill);
        painter->drawRoundedRect(row, 6, 6);
    }
    painter->restore();
}

void FileRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    paintRowBackground(painter, option, index);
    const bool loadingRow = index.data(FileTableModel::isLoadingRowRole).toBool();
    // The early returns below restore the painter themselves, to balance this save.
    painter->save();
    if (index.column() == FileTableModel::nameColumn) {
        // The loading row's spinner and text are a widget of the table's own.
        if (!loadingRow)
            paintName(painter, option.rect, index);
        painter->restore();
        return;
    }
    if (loadingRow) {
        painter->restore();
        return;
    }
    painter->setFont(Fonts::system(14));
    painter->setPen(AppTheme::textSecondary());
    QRect rect = option.rect;
    int alignment = Qt::AlignVCenter | Qt::AlignLeft;
    if (index.column() == FileTableModel::sizeColumn)
        alignment = Qt::AlignVCenter | Qt::AlignRight;
    if (index.column() == FileTableModel::kindColumn)
        rect.adjust(16, 0, -16, 0);
    painter->drawText(rect, alignment, NameFit::shortened(index.data().toString(), painter->font(), rect.width()));
    painter->restore();
}

void FileRowDelegate::paintName(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    const QString fullPath = index.data(FileTableModel::fullPathRole).toString();
    // May be null; then the tick and the icon are left out, while the name is still drawn.
    const EnvironmentFile *file = m_host.entry ? m_host.entry(fullPath) : nullptr;
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    int x = rect.left() + 16;
    const int centerY = rect.center().y();
    if (m_host.showsDisclosure) {
        // At depth 2 in a cell starting at 0, x goes from 16 to 56, the chevron lands at 58 and
        // the next part starts at 78. Rows that are not folders draw no chevron but still take its
        // 22, so names at one depth line up.
        x += index.data(FileTableModel::depthRole).toInt() * indentPerLevel;
        if (index.data(FileTableModel::isFolderRole).toBool()) {
            const bool open = m_host.isExpanded && m_host.isExpanded(fullPath);
            const QPixmap chevron = Icons::pixmap(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                                  11, AppTheme::textTertiary(), dpr);
            painter->drawPixmap(x + 2, centerY - 6, chevron);
        }
        x += 16 + 6;
    }
    if (m_host.isSelectMode && m_host.isSelectMode() && file) {
        const bool checked = m_host.isChecked && m_host.isChecked(file->path);
        const QPixmap tick = Icons::pixmap(checked ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                           18, checked ? AppTheme::accent() : AppTheme::textTertiary(), dpr);
        painter->drawPixmap(x, centerY - 9, tick);
        x += 18 + 6;
    }
    if (file) {
        const QPixmap icon = fileIconPixmap(*file, 20, dpr);
        // Measured in device-independent units: at a ratio of 2 the raw pixel size would be twice
        // the space taken, and the centring in the 28 wide slot would be off.
        const QSizeF size = icon.deviceIndependentSize();
        painter->drawPixmap(QPointF(x + (28 - size.width()) / 2, centerY - size.height() / 2), icon);
    }
    // Added even without an entry, so that the text starts where it does in the other rows.
    x += 28 + 6;
    painter->setFont(Fonts::system(14));
    painter->setPen(AppTheme::textPrimary());
    const QRect text(x, rect.top(), rect.right() - x - 4, rect.height());
    NameFit::draw(*painter, text, Qt::AlignVCenter | Qt::AlignLeft,
                  NameFit::shortened(index.data().toString(), painter->font(), text.width(), Qt::ElideMiddle));
}

} // namespace brevanto
