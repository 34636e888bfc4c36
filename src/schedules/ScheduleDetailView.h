#pragma once

#include "schedules/ScheduleDetailModel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Sheet.h"

#include <QMessageBox>
#include <QPointer>

class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace brevanto {

class BusyIndicator;
class CapsuleButton;
class Sheet;
class ToggleSwitch;

// One planned task in full: status, switch, instructions, schedule, configuration, run history
// and Run Now. Its editor opens as a sheet; the copy shown follows the store's entry when the
// sheet closes.
class ScheduleDetailView : public Screen {
    Q_OBJECT
public:
    ScheduleDetailView(Schedule schedule, SchedulesManager &store, QWidget *parent = nullptr);

    ScheduleDetailModel &model() const { return *m_model; }
    ToggleSwitch *enabledSwitch() const { return m_switch; }
    CapsuleButton *runNowButton() const { return m_runNow; }
    QWidget *enabledCard() const { return m_enabledCard; }
    QLabel *statusBadge() const { return m_badge; }
    // The editor sheet while it is open.
    Sheet *editSheet() const { return m_editSheet; }
    // Opens the editor for the copy shown.
    void openEditor();
    // The screen's own title bar with its options menu ("Edit Task", "Delete Task"). A host
    // whose window toolbar shows the title and options hides it.
    void setBarShown(bool shown);
    QLabel *titleLabel() const { return m_title; }
    QToolButton *optionsButton() const { return m_options; }
    QMenu *optionsMenu() const { return m_optionsMenu; }
    // The delete confirmation while it is open.
    QMessageBox *deleteConfirmation() const { return m_deleteConfirm; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    // The name takes the width it needs, up to what the badge leaves in the page's view (narrower
    // by the scroll bar once the page is taller); longer names wrap.
    void fitName();
    void renderCard(QVBoxLayout *card, const QList<ScheduleDetailModel::Row> &rows);
    void confirmDelete();

    ScheduleDetailModel *m_model;
    QLabel *m_name;
    QLabel *m_badge;
    QWidget *m_pageView = nullptr;
    QLabel *m_description;
    QWidget *m_enabledCard;
    ToggleSwitch *m_switch;
    BusyIndicator *m_toggling;
    QLabel *m_toggleError;
    QLabel *m_instructions;
    QVBoxLayout *m_scheduleCard;
    QVBoxLayout *m_configurationCard;
    QWidget *m_historySection;
    QVBoxLayout *m_historyCard;
    CapsuleButton *m_runNow;
    QPointer<Sheet> m_editSheet;
    QWidget *m_bar;
    QLabel *m_title;
    QToolButton *m_options;
    QMenu *m_optionsMenu;
    QPointer<QMessageBox> m_deleteConfirm;
};

} // namespace brevanto
