#pragma once

#include "schedules/ScheduleDetailView.h"
#include "schedules/SchedulesListModel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Sheet.h"

#include <QList>
#include <QPointer>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace brevanto {

class CapsuleButton;
class CircleButton;
class MenuButton;
class IconView;
class NavigationStack;
class ScheduleDetailView;
class ScheduleRowView;
class Sheet;
class StepStack;

// The "Planned Tasks" screen: upcoming and past tasks, select mode with bulk deletion, the
// detail pushed on its own stack and the editor sheet.
class SchedulesView : public Screen {
    Q_OBJECT
public:
    SchedulesView(SchedulesManager &store, NotificationBus &bus, QWidget *parent = nullptr);

    SchedulesListModel &model() const { return *m_model; }
    NavigationStack *stack() const { return m_stack; }
    QString title() const;
    void setOwnBarShown(bool shown) override;
    bool isOwnBarShown() const { return m_ownBarShown; }
    QWidget *currentContent() const;
    QWidget *listContent() const { return m_listPage; }
    const QList<ScheduleRowView *> &rows() const { return m_rows; }
    QLabel *messageTitle() const { return m_messageTitle; }
    CapsuleButton *deleteButton() const { return m_delete; }
    QWidget *selectionBar() const { return m_selectionBar; }
    ScheduleDetailView *detail() const { return m_detail; }
    Sheet *createSheet() const { return m_createSheet; }

    // At or above this width rows take the wide layout.
    static constexpr int wideWidth = 700;

    // With the list on show: onto the row of the planned task the keyboard was last on (the one
    // opened), the row now at its place when that task went (the next, or the one before when it
    // was the last), else the empty list's button or the list itself. A task's page on show takes
    // it as that page does.
    void takeKeyboard() override;

protected:
    void onAppear() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void renderRows();
    void renderDetail();
    void renderSheets();
    void presentCreateSheet();
    void presentOptions();
    void presentDeleteAlert();
    void presentBulkConfirmation();

    SchedulesListModel *m_model;
    NavigationStack *m_stack;
    QWidget *m_root;
    QWidget *m_bar;
    bool m_ownBarShown = true;
    QLabel *m_title;
    MenuButton *m_options;
    QToolButton *m_done;
    StepStack *m_content;
    QWidget *m_progress;
    QWidget *m_message;
    IconView *m_messageIcon;
    QLabel *m_messageTitle;
    QLabel *m_messageDetail;
    CapsuleButton *m_retry;
    CapsuleButton *m_create;
    QWidget *m_listPage;
    QVBoxLayout *m_listLayout;
    QLabel *m_upcomingHeader;
    QLabel *m_pastHeader;
    QList<ScheduleRowView *> m_rows;
    // The planned task whose row had the keyboard last, and where that row stood among those shown.
    QString m_keyboardScheduleId;
    qsizetype m_keyboardIndex = 0;
    QWidget *m_selectionBar;
    CapsuleButton *m_delete;
    CircleButton *m_cancelSelection;
    QPointer<ScheduleDetailView> m_detail;
    QPointer<Sheet> m_createSheet;
    QPointer<QWidget> m_optionsDialog;
    QPointer<QWidget> m_deleteAlert;
    QPointer<QWidget> m_bulkConfirmation;
};

} // namespace brevanto
