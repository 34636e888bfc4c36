/*
 * Places items of differing widths in rows that wrap. arrange() turns sizes into offsets without
 * touching a widget, and the size queries and setGeometry() all work from it, so the height
 * promised for a width matches the rows laid out later. Hidden items are left out both when sizes
 * are collected and when positions are handed out, and the two have to agree.
 */
#include "FlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brevanto::schedules {

FlowLayout::Arrangement FlowLayout::arrange(std::optional<qreal> width, const QList<QSizeF> &items, qreal spacing)
{
    const qreal available = width.value_or(std::numeric_limits<qreal>::infinity());
    Arrangement result;
    result.offsets.reserve(items.size());
    qreal x = 0;
    qreal y = 0;
    qreal rowHeight = 0;
    for (const QSizeF &item : items) {
        // x is the previous item's right edge plus the spacing, so an item whose right edge
        // lands exactly on the edge still fits; the first item of a row never wraps.
        if (x > 0 && x + item.width() > available) {
            // With 100 available and a spacing of 8, a first item 46 wide leaves x at 54. A second
            // of 46 ends at 100 and stays; one of 47 would end at 101 and starts a new row.
            x = 0;
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        result.offsets.append(QPointF(x, y));
        x += item.width() + spacing;
        rowHeight = std::max(rowHeight, item.height());
    }
    // The last row is never closed by a wrap, so its height is added here, without spacing below
    // it.
    result.size = QSizeF(available, y + rowHeight);
    return result;
}

FlowLayout::FlowLayout(QWidget *parent, qreal spacing)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, not their widgets. takeAt() gives null once the list is empty,
    // which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

QList<QSizeF> FlowLayout::itemSizes() const
{
    QList<QSizeF> sizes;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        sizes.append(QSizeF(item->sizeHint()));
    }
    return sizes;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const qreal inner = width - margins.left() - margins.right();
    return int(std::ceil(arrange(inner, itemSizes(), m_spacing).size.height())) + margins.top() + margins.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QList<QSizeF> sizes = itemSizes();
    const Arrangement oneRow = arrange(std::nullopt, sizes, m_spacing);
    // Summed separately because the width of the one-row arrangement is infinite. Three items of
    // 40 with a spacing of 8 give 120 + 16 = 136.
    qreal width = 0;
    for (const QSizeF &size : sizes)
        width += size.width();
    if (!sizes.isEmpty())
        width += m_spacing * (sizes.size() - 1);
    const QMargins margins = contentsMargins();
    return QSize(int(std::ceil(width)) + margins.left() + margins.right(),
                 int(std::ceil(oneRow.size.height())) + margins.top() + margins.bottom());
}

QSize FlowLayout::minimumSize() const
{
    qreal width = 0;
    for (const QSizeF &size : itemSizes())
        width = std::max(width, size.width());
    const QMargins margins = contentsMargins();
    const int innerWidth = int(std::ceil(width));
    return QSize(innerWidth + margins.left() + margins.right(),
                 heightForWidth(innerWidth + margins.left() + margins.right()));
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            shown.append(item);
    }
    // itemSizes() skips the same empty items in the same order, so offset i belongs to shown item
    // i.
    const Arrangement arrangement = arrange(inner.width(), itemSizes(), m_spacing);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QPointF offset = arrangement.offsets.at(i);
        shown.at(i)->setGeometry(QRect(QPoint(inner.left() + int(offset.x()), inner.top() + int(offset.y())),
                                       shown.at(i)->sizeHint()));
    }
}

} // namespace brevanto::schedules
