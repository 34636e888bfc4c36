#pragma once

#include "EnvironmentsListModel.h"

#include "platform/ui/ListScreen.h"

#include <QList>
#include <QPointer>

namespace brevanto {

class EnvironmentDetailView;

// The list of the user's environments. A row pushes the environment's detail; "New Environment"
// pushes the editor in create mode. While a detail is open the list answers the window toolbar's
// back and options for it.
class EnvironmentsView : public ListScreen {
    Q_OBJECT
public:
    EnvironmentsView(EnvironmentsManager &store, NotificationBus &bus, QWidget *parent = nullptr);

    EnvironmentsListModel &model() { return *m_model; }
    EnvironmentDetailView *detail() const;

protected:
    void onAppear() override;
    void onListOnTop(bool wasCovered) override;

private:
    void render();
    void showSelection();
    void openCreateEditor();
    void showOptions();

    EnvironmentsListModel *m_model;
    EnvironmentsManager &m_store;
    NotificationBus &m_bus;
    QPointer<EnvironmentDetailView> m_detail;
    QPointer<QWidget> m_createEditor;
};

} // namespace brevanto
