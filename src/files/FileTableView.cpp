#include "FileTableView.h"

#include "FileRowDelegate.h"
#include "FileTableModel.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>

namespace brevanto {

FileTableView::FileTableView(FileTableModel *model, Actions actions, QWidget *parent)
    : QTableView(parent)
    , m_model(model)
    , m_actions(std::move(actions))
{
    setModel(model);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(FileRowDelegate::rowHeight);
    horizontalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTableView { background: transparent; border: none; }"));
    layoutColumns();
}

void FileTableView::layoutColumns()
{
    const int fixed = FileRowDelegate::dateWidth + FileRowDelegate::sizeWidth + FileRowDelegate::kindWidth;
    const int width = viewport()->width();
    setColumnWidth(FileTableModel::nameColumn, std::max(120, width - fixed - 16));
    setColumnWidth(FileTableModel::dateColumn, FileRowDelegate::dateWidth);
    setColumnWidth(FileTableModel::sizeColumn, FileRowDelegate::sizeWidth);
    setColumnWidth(FileTableModel::kindColumn, FileRowDelegate::kindWidth);
}

void FileTableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    layoutColumns();
}

const FileListItem *FileTableView::itemAtPoint(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    return index.isValid() ? m_model->itemAt(index.row()) : nullptr;
}

std::optional<QString> FileTableView::folderAt(const QPointF &windowPoint) const
{
    const QWidget *top = window();
    const QPoint local = viewport()->mapFrom(top, windowPoint.toPoint());
    if (!viewport()->rect().contains(local))
        return std::nullopt;
    const FileListItem *item = itemAtPoint(local);
    if (!item || !item->isFolder())
        return std::nullopt;
    return item->fullPath;
}

void FileTableView::scrollToItem(const QString &fullPath)
{
    const int row = m_model->rowOf(fullPath);
    if (row >= 0)
        scrollTo(m_model->index(row, 0));
}

void FileTableView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const FileListItem *item = itemAtPoint(event->position().toPoint());
    m_pressPoint = event->position().toPoint();
    m_pressedPath = item ? std::optional<QString>(item->fullPath) : std::nullopt;
    if (event->button() == Qt::LeftButton && item && m_actions.click) {
        // Copy: the click may rebuild the rows the pointer points into.
        const FileListItem clicked = *item;
        m_actions.click(clicked, event->modifiers());
    }
    event->accept();
}

void FileTableView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_pressedPath || !m_actions.dragData)
        return;
    if ((event->position().toPoint() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    const int row = m_model->rowOf(*m_pressedPath);
    m_pressedPath.reset();
    const FileListItem *item = m_model->itemAt(row);
    if (!item)
        return;
    QMimeData *data = m_actions.dragData(*item);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // The desktop's drag runs until the drop; the system owns that loop, as for every drag.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void FileTableView::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressedPath.reset();
    event->accept();
}

void FileTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const FileListItem *item = itemAtPoint(event->position().toPoint());
    if (event->button() == Qt::LeftButton && item && m_actions.doubleClick) {
        const FileListItem clicked = *item;
        m_actions.doubleClick(clicked);
    }
    event->accept();
}

void FileTableView::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (m_actions.move)
            m_actions.move(event->key() == Qt::Key_Down, shift);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_actions.openCursor)
            m_actions.openCursor();
        event->accept();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (m_actions.deleteSelection)
            m_actions.deleteSelection();
        event->accept();
        return;
    case Qt::Key_A:
        if (modifiers & Qt::ControlModifier) {
            if (m_actions.selectAll)
                m_actions.selectAll();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void FileTableView::contextMenuEvent(QContextMenuEvent *event)
{
    const FileListItem *item = itemAtPoint(event->pos());
    if (!item || !m_actions.contextMenu)
        return;
    QMenu *menu = m_actions.contextMenu(*item, this);
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

FileTableHeader::FileTableHeader(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize FileTableHeader::sizeHint() const
{
    return QSize(400, QFontMetrics(Fonts::system(14, QFont::Medium)).height() + 12);
}

void FileTableHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::stripeFill());
    painter.fillRect(QRect(0, height() - 1, width(), 1), AppTheme::hairline());
    painter.setFont(Fonts::system(14, QFont::Medium));
    painter.setPen(AppTheme::textTertiary());
    const int kindLeft = width() - 16 - FileRowDelegate::kindWidth;
    const int sizeLeft = kindLeft - FileRowDelegate::sizeWidth;
    const int dateLeft = sizeLeft - FileRowDelegate::dateWidth;
    const int flags = Qt::AlignVCenter;
    painter.drawText(QRect(16, 0, dateLeft - 16, height()), flags | Qt::AlignLeft, L("files_column_name"));
    painter.drawText(QRect(dateLeft, 0, FileRowDelegate::dateWidth, height()), flags | Qt::AlignLeft,
                     L("files_column_date_modified"));
    painter.drawText(QRect(sizeLeft, 0, FileRowDelegate::sizeWidth, height()), flags | Qt::AlignRight,
                     L("files_column_size"));
    painter.drawText(QRect(kindLeft + 16, 0, FileRowDelegate::kindWidth - 16, height()), flags | Qt::AlignLeft,
                     L("files_column_kind"));
}

} // namespace brevanto
