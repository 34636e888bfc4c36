#pragma once

#include "FileTree.h"

#include <QTableView>

#include <functional>
#include <optional>

class QMenu;
class QMimeData;
class QTimer;

namespace brevanto {

class FileTableModel;

// The file table: rows clicked with their own event's modifiers, keys read from the key event
// (Ctrl standing for the desktop's Command), a context menu per row, and rows dragged inside
// the window or out of it. Which rows are selected lives with the screen; the table only asks.
class FileTableView : public QTableView {
    Q_OBJECT
public:
    struct Actions {
        // On the press: the selection.
        std::function<void(const FileListItem &item, Qt::KeyboardModifiers modifiers)> click;
        // On the release over the place where the row was pressed, when no drag began in
        // between; always for the row that was pressed, even when rows moved under the pointer
        // meanwhile. With a double click action as well, only once the time for a second click
        // has passed without one: the double click wins.
        std::function<void(const FileListItem &item)> activate;
        std::function<void(const FileListItem &item)> doubleClick;
        std::function<void(bool down, bool extend)> move;
        std::function<void()> openCursor;
        std::function<void()> selectAll;
        std::function<void()> deleteSelection;
        // A menu for the row (the view pops it up and deletes it), or nullptr for none.
        std::function<QMenu *(const FileListItem &item, QWidget *parent)> contextMenu;
        // The row the keyboard is on, by its full path: the keyboard's menu (the Menu key,
        // Shift+F10) is that row's. Without it, the table's current row.
        std::function<std::optional<QString>()> cursor;
        // What a drag of the row carries, or nullptr when the row cannot be dragged.
        std::function<QMimeData *(const FileListItem &item)> dragData;
    };

    FileTableView(FileTableModel *model, Actions actions, QWidget *parent = nullptr);

    FileTableModel *fileModel() const { return m_model; }
    // The full path of the row the keyboard is on, if any.
    std::optional<QString> keyboardItem() const;
    // The folder row under a point of the window, by its full path.
    std::optional<QString> folderAt(const QPointF &windowPoint) const;
    // Keeps the row with this key in view.
    void scrollToItem(const QString &fullPath);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showLoadingRows();
    // Runs the single click that waited for a possible second one.
    void activatePending();
    const FileListItem *itemAtPoint(const QPoint &point) const;
    // The row the keyboard is on, or -1.
    int keyboardRow() const;
    // Where the screen keeps no row of its own for the keyboard, the arrows move the table's
    // current row.
    void moveCurrentRow(bool down);
    // The row's menu, popped up at `globalPosition`.
    void popUpRowMenu(int row, const QPoint &globalPosition);
    void layoutColumns();

    FileTableModel *m_model;
    Actions m_actions;
    QPoint m_pressPoint;
    std::optional<QString> m_pressedPath;
    // Where the pressed row stood when it was pressed, in the viewport.
    QRect m_pressedRowRect;
    // The row of a click that waits out the double-click time.
    std::optional<QString> m_pendingActivation;
    QTimer *m_activationTimer;
};

// The column titles above the table, laid out like its columns. A click on a title sorts the
// table by that column; a second click turns the order round. The sorting column shows an arrow.
class FileTableHeader : public QWidget {
    Q_OBJECT
public:
    explicit FileTableHeader(QWidget *parent = nullptr);
    QSize sizeHint() const override;

    void setSortOrder(FileSortOrder order);
    FileSortOrder sortOrder() const { return m_order; }
    // The column whose title lies under `x`.
    FileSortOrder::Column columnAt(int x) const;

Q_SIGNALS:
    void sortRequested(brevanto::FileSortOrder order);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    FileSortOrder m_order;
};

} // namespace brevanto
