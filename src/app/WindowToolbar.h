#pragma once

#include "WindowToolbarModel.h"

#include <QPointer>
#include <QToolBar>

namespace brevanto {

class BillingManager;

// The window's toolbar widget, kept in step with WindowToolbarModel: every insertion builds the
// item afresh from the model's state at that moment, every removal drops the item's widget.
class WindowToolbar : public QToolBar {
    Q_OBJECT
public:
    WindowToolbar(WindowToolbarModel &model, BillingManager &billing, QWidget *parent = nullptr);

    // The identifiers of the items shown, leading to trailing; always the model's list.
    QStringList identifiers() const;
    // The widget of the first item with `identifier`, or null.
    QWidget *itemWidget(const QString &identifier) const;

    // Lines the separator up with the sidebar's trailing edge; 0 while the sidebar is hidden.
    void setSidebarWidth(int width);
    int sidebarWidth() const { return m_sidebarWidth; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    // An item with the keyboard that goes (a record's "…" as the record closes) or greys (Save
    // while it saves) leaves the keyboard with the bar, not with the next control of the window.
    bool focusNextPrevChild(bool next) override;
    // Follows the window's sidebar column wherever a screen places it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void insertItem(int index, const QString &identifier);
    void removeItem(int index);
    QWidget *makeWidget(const ToolbarItem &item);
    void updateSidebarTracking();

    WindowToolbarModel &m_model;
    BillingManager &m_billing;
    int m_sidebarWidth = 0;
};

} // namespace brevanto
