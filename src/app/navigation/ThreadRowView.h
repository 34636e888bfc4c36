#pragma once

#include "model/Thread.h"

#include "platform/ui/Animations.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMenu;

namespace brevanto {

class BusyIndicator;
class FoldingBox;
class IconView;
class OneLineLabel;

// One thread of the thread list: a selection mark in select mode, the run indicator or the symbol
// of the application that created the thread, the title with the last message's preview, and the
// creation time. A click runs `onTap`; the context menu offers rename, copy and delete.
class ThreadRowView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onTap = [] {};
        std::function<void()> onDelete = [] {};
        std::function<void()> onSelect;
        std::function<void()> onCopy;
        std::function<void()> onRename;
        // The context menu or the delete confirmation closed without another prompt following.
        std::function<void()> onMenuClosed;
    };
    struct State {
        Thread thread;
        bool isSelected = false;
        bool isSelectMode = false;
        bool isChecked = false;
        // The row the keyboard is on, in a list that has the keyboard.
        bool hasKeyboard = false;
    };

    ThreadRowView(State state, Actions actions, QWidget *parent = nullptr);

    const State &state() const { return m_state; }
    // The selection mark and the time come and go over `transition` when select mode changes.
    void setState(State state, const std::optional<Transition> &transition = std::nullopt);
    // Wide rows show the preview line and a separator below.
    void setRegularWidth(bool regular);

    // What the row shows now, for tests and accessibility (title and preview on one line each,
    // whole: `shownTitle` and `shownPreview` are what fits, with "…").
    QString titleText() const;
    QString shownTitle() const;
    QString shownPreview() const;
    QString timeText() const;
    QString iconAccessibleName() const;
    bool showsRunIndicator() const;
    QString originSymbol() const;
    QString previewText() const;
    bool showsMark() const;

    // The context menu's choices in order ("" for the divider); none in select mode.
    QStringList contextMenuTitles() const;
    // Runs a context-menu choice as the menu would ("Delete" asks for confirmation first).
    void chooseFromContextMenu(const QString &title);
    // Opens the context menu at `globalPosition` without waiting for it; null in select mode.
    QMenu *openContextMenu(const QPoint &globalPosition);
    // Whose the delete confirmation is: it closes when that widget goes.
    void setDialogOwner(QWidget *owner) { m_dialogOwner = owner; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void render(const std::optional<Transition> &transition = std::nullopt);
    void confirmDelete();

    State m_state;
    Actions m_actions;
    QPointer<QWidget> m_dialogOwner;
    bool m_regularWidth = true;
    IconView *m_mark;
    FoldingBox *m_markFold;
    QWidget *m_icon;
    BusyIndicator *m_spinner;
    IconView *m_origin;
    OneLineLabel *m_title;
    OneLineLabel *m_preview;
    QLabel *m_time;
    FoldingBox *m_timeFold;
};

} // namespace brevanto
