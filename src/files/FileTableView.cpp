/*
 * Turns mouse and key events on the file table into calls of the screen's actions, and paints the
 * clickable column titles. A press reports the click at once and records the row's path and place;
 * the release then activates the row, or starts a timer when a double click action exists. Rows
 * are remembered by path between events because an action may rebuild the model, and the click,
 * activate and double click actions get copies for the same reason. The header takes its column
 * edges from the same widths and the same 16 pixel margin as the table.
 */
#include "FileTableView.h"

#include "FileRowDelegate.h"
#include "FileTableModel.h"

#include "platform/Catalog.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"
#include "platform/ui/StyleSheet.h"
#include "platform/ui/SystemDrag.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace brevanto {

namespace {

// What stands under a folder while its entries load: indented past the folder's own name, a
// small spinner and "Loading...".
QWidget *makeLoadingRow(int depth, const QString &text)
{
    auto *row = new QWidget;
    // Mouse events pass through to the table, which finds no item on this row and so does nothing
    // with them.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(row);
    // The depth is the folder's own, so one level is added: under a folder at depth 1 the margin
    // is two levels plus 48 pixels.
    layout->setContentsMargins((depth + 1) * FileRowDelegate::indentPerLevel + 48, 4, 0, 4);
    layout->setSpacing(6);
    auto *spinner = new BusyIndicator(row, 13);
    spinner->setColor(AppTheme::textTertiary());
    layout->addWidget(spinner, 0, Qt::AlignVCenter);
    auto *label = new QLabel(text, row);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Fonts::system(12));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(StyleSheet::css(AppTheme::textTertiary())));
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

} // namespace

FileTableView::FileTableView(FileTableModel *model, Actions actions, QWidget *parent)
    : QTableView(parent)
    , m_model(model)
    , m_actions(std::move(actions))
    , m_activationTimer(new QTimer(this))
{
    m_activationTimer->setSingleShot(true);
    connect(m_activationTimer, &QTimer::timeout, this, &FileTableView::activatePending);
    setModel(model);
    // The screen keeps the selection, so Qt's own must not form beside it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setFocusPolicy(Qt::StrongFocus);
    // The arrows move through the files; Tab goes on to the screen's next control (a table
    // keeps Tab for its cells otherwise, and the keyboard could never leave it).
    setTabKeyNavigation(false);
    // The keyboard's place: a ring round the table (the current row shows once the arrows move).
    FocusRing::frame(this);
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
    // Needs the model set above, because a header without columns has no sections to size.
    layoutColumns();
    // Connected after setModel, so the view's own reset, which drops the old index widgets, runs
    // before the new ones are made.
    connect(model, &QAbstractItemModel::modelReset, this, &FileTableView::showLoadingRows);
}

void FileTableView::showLoadingRows()
{
    // The reset removed the earlier ones with the rows they stood in.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, FileTableModel::nameColumn);
        // data() without a role reads the display text, which for a loading row is filled only in
        // the name column.
        if (index.data(FileTableModel::isLoadingRowRole).toBool())
            setIndexWidget(index, makeLoadingRow(index.data(FileTableModel::depthRole).toInt(), index.data().toString()));
    }
}

void FileTableView::layoutColumns()
{
    const int fixed = FileRowDelegate::dateWidth + FileRowDelegate::sizeWidth + FileRowDelegate::kindWidth;
    const int width = viewport()->width();
    // The name takes what the other columns and the right margin leave: if those columns took 400
    // of 800 pixels, it would get 384. It never goes below 120.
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
    // Mapping to the viewport takes scrolling into account, because indexAt expects viewport
    // coordinates.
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

void FileTableView::activatePending()
{
    // A press can get here before the timer fires; stopping it keeps the same click from being run
    // a second time.
    m_activationTimer->stop();
    // Emptied before the action runs, so an action that leads back here finds nothing pending.
    const std::optional<QString> pending = std::exchange(m_pendingActivation, std::nullopt);
    // The rows may have changed meanwhile; the click belongs to the row, wherever it is now.
    const FileListItem *item = pending ? m_model->itemAt(m_model->rowOf(*pending)) : nullptr;
    // A row that has disappeared gives row -1 and then no item, and the click is dropped.
    if (item && m_actions.activate) {
        // The item points into the model's list, which the action may replace while it still uses
        // its argument.
        const FileListItem activated = *item;
        m_actions.activate(activated);
    }
}

// Handles the press without the base class, so Qt's own selection and drag handling do not start
// from it. The path, point and rectangle are recorded before the click action, which may move the
// rows.
void FileTableView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const FileListItem *item = itemAtPoint(event->position().toPoint());
    m_pressPoint = event->position().toPoint();
    m_pressedPath = item ? std::optional<QString>(item->fullPath) : std::nullopt;
    const int pressedRow = rowAt(m_pressPoint.y());
    // Spans the full width, so a release in another column of the same row still counts as a
    // click.
    m_pressedRowRect = item ? QRect(0, rowViewportPosition(pressedRow), viewport()->width(), rowHeight(pressedRow)) : QRect();
    if (event->button() == Qt::LeftButton && item && m_actions.click) {
        // Copy: the click may rebuild the rows the pointer points into.
        const FileListItem clicked = *item;
        m_actions.click(clicked, event->modifiers());
    }
    // A press that is no double click ends the wait of the click before it, after this press
    // has acted on the row it was aimed at.
    if (m_pendingActivation)
        activatePending();
    event->accept();
}

void FileTableView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_pressedPath || !m_actions.dragData)
        return;
    // Sums the horizontal and vertical distance: with a start distance of 10, moving 6 across and
    // 4 down begins a drag, while 5 and 4 does not.
    if ((event->position().toPoint() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    const int row = m_model->rowOf(*m_pressedPath);
    // Cleared before the drag data is asked for, so each press tries one drag at most. The release
    // then activates nothing, even if the row had nothing to carry.
    m_pressedPath.reset();
    const FileListItem *item = m_model->itemAt(row);
    if (!item)
        return;
    QMimeData *data = m_actions.dragData(*item);
    if (!data)
        return;
    SystemDrag::start(data, Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void FileTableView::mouseReleaseEvent(QMouseEvent *event)
{
    // A drag that began clears the pressed row, so only a click ends here with one.
    const std::optional<QString> pressed = std::exchange(m_pressedPath, std::nullopt);
    // The click belongs to the row it was pressed on. Rows can move under a still pointer
    // between the press and the release (the press ends the wait of an earlier click on a
    // folder above, which opens it), so the release is measured against where that row stood.
    const FileListItem *item = pressed ? m_model->itemAt(m_model->rowOf(*pressed)) : nullptr;
    if (event->button() == Qt::LeftButton && item && m_pressedRowRect.contains(event->position().toPoint())
        && m_actions.activate) {
        if (m_actions.doubleClick) {
            // Stores the path and not the item, because the rows may be rebuilt while the timer
            // runs.
            m_pendingActivation = item->fullPath;
            m_activationTimer->start(QApplication::doubleClickInterval());
        } else {
            const FileListItem released = *item;
            m_actions.activate(released);
        }
    }
    event->accept();
}

// Qt sends press, release, double click, release, so the first release may already have started
// the timer, which is cancelled here. No pressed row is recorded, so the second release activates
// nothing.
void FileTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_activationTimer->stop();
    m_pendingActivation.reset();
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
        // Without a move action the table steps its own current row, and Shift then has no effect.
        if (m_actions.move)
            m_actions.move(event->key() == Qt::Key_Down, shift);
        else
            moveCurrentRow(event->key() == Qt::Key_Down);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A screen with its own cursor decides what to open; otherwise the keyboard's row is
        // activated at once, without the double click wait.
        if (m_actions.openCursor) {
            m_actions.openCursor();
        } else if (const FileListItem *item = m_model->itemAt(keyboardRow()); item && m_actions.activate) {
            const FileListItem current = *item;
            m_actions.activate(current);
        }
        event->accept();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (m_actions.deleteSelection)
            m_actions.deleteSelection();
        // Accepted even without an action, so the key goes no further.
        event->accept();
        return;
    case Qt::Key_F10:
        // The desktop's other key for a menu; the Menu key itself comes as a menu event.
        if (modifiers == Qt::ShiftModifier) {
            // The empty positions do no harm, because the keyboard branch of contextMenuEvent
            // works out its own place from the row.
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QPoint(), modifiers);
            contextMenuEvent(&menuKey);
            event->accept();
            return;
        }
        break;
    case Qt::Key_A:
        if (modifiers & Qt::ControlModifier) {
            if (m_actions.selectAll)
                m_actions.selectAll();
            // Taken even when there is no action, so the table's own Select All does not see the
            // key.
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
    // A menu asked for with the keyboard carries no pointer position the person meant (the
    // desktop puts the pointer's place, or the middle of the table, in it): it is the menu of
    // the row the keyboard is on, shown at that row.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const int row = keyboardRow();
        if (row < 0)
            return;
        const QRect rect = visualRect(m_model->index(row, FileTableModel::nameColumn));
        // A third of the way along the name cell, at mid-height: a cell starting at 0 and 300 wide
        // puts the menu at x 100.
        popUpRowMenu(row, viewport()->mapToGlobal(QPoint(rect.left() + rect.width() / 3, rect.center().y())));
        return;
    }
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid())
        popUpRowMenu(index.row(), event->globalPos());
}

// When the screen supplies a cursor, its answer is final: no cursor, or one whose row is not
// shown, gives -1 and does not fall back to the table's current row.
int FileTableView::keyboardRow() const
{
    if (m_actions.cursor) {
        const std::optional<QString> cursor = m_actions.cursor();
        return cursor ? m_model->rowOf(*cursor) : -1;
    }
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

std::optional<QString> FileTableView::keyboardItem() const
{
    const FileListItem *item = m_model->itemAt(keyboardRow());
    // A loading row has no item, so it counts as no keyboard item.
    return item ? std::optional<QString>(item->fullPath) : std::nullopt;
}

void FileTableView::moveCurrentRow(bool down)
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    const int now = currentIndex().isValid() ? currentIndex().row() : -1;
    // With 5 rows, Down on row 4 stays on 4 and Up on row 0 stays on 0; without a current row,
    // either key goes to row 0.
    const int next = now < 0 ? 0 : std::clamp(now + (down ? 1 : -1), 0, rows - 1);
    const QModelIndex index = m_model->index(next, FileTableModel::nameColumn);
    setCurrentIndex(index);
    scrollTo(index);
    viewport()->update();
}

void FileTableView::popUpRowMenu(int row, const QPoint &globalPosition)
{
    const FileListItem *item = m_model->itemAt(row);
    if (!item || !m_actions.contextMenu)
        return;
    QMenu *menu = m_actions.contextMenu(*item, this);
    if (!menu)
        return;
    // popup() returns while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

FileTableHeader::FileTableHeader(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize FileTableHeader::sizeHint() const
{
    return QSize(400, QFontMetrics(Fonts::system(14, QFont::Medium)).height() + 12);
}

// Emits nothing: sortRequested comes only from a click, so a screen that answers it by setting the
// order again causes no loop.
void FileTableHeader::setSortOrder(FileSortOrder order)
{
    if (order == m_order)
        return;
    m_order = order;
    update();
}

namespace {

struct HeaderColumns {
    int dateLeft;
    int sizeLeft;
    int kindLeft;
};

// Works from the right edge inwards. With widths of 170 for date, 90 for size and 120 for kind, a
// header 800 wide gives kind at 664, size at 574 and date at 404.
HeaderColumns headerColumns(int width)
{
    const int kindLeft = width - 16 - FileRowDelegate::kindWidth;
    const int sizeLeft = kindLeft - FileRowDelegate::sizeWidth;
    return {sizeLeft - FileRowDelegate::dateWidth, sizeLeft, kindLeft};
}

} // namespace

FileSortOrder::Column FileTableHeader::columnAt(int x) const
{
    const HeaderColumns columns = headerColumns(width());
    // Tested from right to left, so each column needs only its left edge. The margin at the far
    // right counts as kind, and everything left of the date as name.
    if (x >= columns.kindLeft)
        return FileSortOrder::Column::kind;
    if (x >= columns.sizeLeft)
        return FileSortOrder::Column::size;
    if (x >= columns.dateLeft)
        return FileSortOrder::Column::dateModified;
    return FileSortOrder::Column::name;
}

void FileTableHeader::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the header calls the click off.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    const FileSortOrder order = m_order.clicked(columnAt(event->position().toPoint().x()));
    // Set before the signal, so receivers that read sortOrder() already get the new one.
    setSortOrder(order);
    Q_EMIT sortRequested(order);
}

void FileTableHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::stripeFill());
    painter.fillRect(QRect(0, height() - 1, width(), 1), AppTheme::hairline());
    painter.setFont(Fonts::system(14, QFont::Medium));
    const HeaderColumns columns = headerColumns(width());
    const int flags = Qt::AlignVCenter;
    struct Title {
        FileSortOrder::Column column;
        QRect rect;
        int alignment;
        QString text;
    };
    // The kind title starts 16 pixels into its column, which keeps it apart from the right-aligned
    // size title before it.
    const Title titles[] = {
        {FileSortOrder::Column::name, QRect(16, 0, columns.dateLeft - 16, height()), Qt::AlignLeft, L("files_column_name")},
        {FileSortOrder::Column::dateModified, QRect(columns.dateLeft, 0, FileRowDelegate::dateWidth, height()),
         Qt::AlignLeft, L("files_column_date_modified")},
        {FileSortOrder::Column::size, QRect(columns.sizeLeft, 0, FileRowDelegate::sizeWidth, height()), Qt::AlignRight,
         L("files_column_size")},
        {FileSortOrder::Column::kind, QRect(columns.kindLeft + 16, 0, FileRowDelegate::kindWidth - 16, height()),
         Qt::AlignLeft, L("files_column_kind")},
    };
    const qreal dpr = devicePixelRatioF();
    for (const Title &title : titles) {
        const bool sorting = title.column == m_order.column;
        painter.setPen(sorting ? AppTheme::textSecondary() : AppTheme::textTertiary());
        QRect textRect = title.rect;
        if (sorting && title.alignment == Qt::AlignRight)
            textRect.adjust(0, 0, -14, 0); // room for the arrow after a right-aligned title
        // Receives the rectangle the text really took, so the arrow follows the title's last
        // letter and not the column's edge.
        QRect drawn;
        painter.drawText(textRect, flags | title.alignment, title.text, &drawn);
        if (!sorting)
            continue;
        const QPixmap arrow = Icons::pixmap(m_order.ascending ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                                            10, AppTheme::textSecondary(), dpr);
        // Half of the symbol's size of 10 is taken off to centre it: in a header 30 high the arrow
        // starts at 10.
        painter.drawPixmap(drawn.right() + 4, height() / 2 - 5, arrow);
    }
}

} // namespace brevanto
