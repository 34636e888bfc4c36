#pragma once

#include "schedules/ScheduleDetailModel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Sheet.h"

#include <QPointer>

class QLabel;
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

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    // The name takes the width it needs, up to what the badge leaves; longer names wrap.
    void fitName();
    void renderCard(QVBoxLayout *card, const QList<ScheduleDetailModel::Row> &rows);

    ScheduleDetailModel *m_model;
    QLabel *m_name;
    QLabel *m_badge;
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
};

} // namespace brevanto
