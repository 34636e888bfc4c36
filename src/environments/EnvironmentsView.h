#pragma once

#include "EnvironmentsListModel.h"

#include "platform/ui/Screen.h"

#include <QList>
#include <QPointer>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace brevanto {

class EnvironmentDetailView;
class MessagePanel;
class NavigationStack;
class RecordRow;

// The list of the user's environments. A row pushes the environment's detail; "New Environment"
// pushes the editor in create mode. While a detail is open the list answers the window toolbar's
// back and options for it.
class EnvironmentsView : public Screen {
    Q_OBJECT
public:
    static constexpr int compactWidthLimit = 700;

    EnvironmentsView(EnvironmentsManager &store, NotificationBus &bus, QWidget *parent = nullptr);

    EnvironmentsListModel &model() { return *m_model; }
    NavigationStack *stack() const { return m_stack; }

    // For tests: what shows.
    QList<RecordRow *> rows() const { return m_rows; }
    MessagePanel *messagePanel() const { return m_message; }
    bool showsSpinner() const;
    bool showsList() const;
    EnvironmentDetailView *detail() const;

protected:
    void onAppear() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void showSelection();
    void openCreateEditor();
    void showOptions();
    void confirmDelete();

    EnvironmentsListModel *m_model;
    EnvironmentsManager &m_store;
    NotificationBus &m_bus;
    NavigationStack *m_stack;
    QWidget *m_listPage;
    QStackedWidget *m_content;
    QWidget *m_progress;
    MessagePanel *m_message;
    QScrollArea *m_scroll;
    QVBoxLayout *m_rowsLayout;
    QList<RecordRow *> m_rows;
    QPointer<EnvironmentDetailView> m_detail;
    QPointer<QWidget> m_createEditor;
    bool m_regular = true;
    // A detail or editor was pushed over the list since it last showed.
    bool m_listCovered = false;
};

} // namespace brevanto
