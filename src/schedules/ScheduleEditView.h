#pragma once

#include "schedules/ScheduleEditModel.h"
#include "platform/ui/NamePicker.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextButton.h"

#include <QDate>
#include <QList>

class QAbstractButton;
class QCalendarWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimeEdit;

namespace brevanto {

class CapsuleButton;
class Chip;
class ReadStateView;

class BusyIndicator;
class FormSave;

// The planned-task editor sheet: name, description, instructions, agent, environment, and when
// the task runs (a date and time, or a cron expression with preset chips that wrap).
class ScheduleEditView : public Screen {
    Q_OBJECT
public:
    explicit ScheduleEditView(ScheduleEditModel::Mode mode, QWidget *parent = nullptr);
    ScheduleEditView(ScheduleEditModel *model, QWidget *parent = nullptr);
    ~ScheduleEditView() override;

    ScheduleEditModel &model() const { return *m_model; }
    QAbstractButton *saveButton() const { return m_save; }
    QAbstractButton *cancelButton() const { return m_cancel; }
    const QList<Chip *> &presetChips() const { return m_chips; }
    QWidget *chipArea() const { return m_chipArea; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *cronField() const { return m_cron; }
    QComboBox *agentPicker() const { return m_agents; }
    QLabel *errorLabel() const { return m_error; }
    // Reads the agents and environments again; shown only while they are not known.
    QAbstractButton *pickersRetryButton() const;

Q_SIGNALS:
    // Cancel, or a save that went through: the presenter closes the sheet.
    void dismissRequested();

protected:
    void onAppear() override;

private:
    void build();
    void render();
    void renderPickers();
    void markPastDays(QDate earliest);

    ScheduleEditModel *m_model;
    bool m_loaded = false;
    // Holds the form, its Cancel and its sheet while a save runs, and tells a save that ends
    // after the form went.
    FormSave *m_formSave = nullptr;
    TextButton *m_cancel = nullptr;
    QLabel *m_title = nullptr;
    TextButton *m_save = nullptr;
    BusyIndicator *m_saving = nullptr;
    // Everything the person edits, held still while a save runs.
    QWidget *m_fields = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_description = nullptr;
    QPlainTextEdit *m_task = nullptr;
    NamePicker *m_agents = nullptr;
    NamePicker *m_environments = nullptr;
    CapsuleButton *m_oneTime = nullptr;
    CapsuleButton *m_recurring = nullptr;
    QWidget *m_oneTimeSection = nullptr;
    QWidget *m_recurringSection = nullptr;
    QCalendarWidget *m_calendar = nullptr;
    QTimeEdit *m_time = nullptr;
    QLineEdit *m_cron = nullptr;
    QWidget *m_chipArea = nullptr;
    QList<Chip *> m_chips;
    QLabel *m_timeZone = nullptr;
    QLabel *m_error = nullptr;
    ReadStateView *m_pickersRead = nullptr;
    // The day before which the calendar shows days as out of reach.
    QDate m_pastDaysBefore;
    // Both pickers show the form's selection (not the placeholder).
    bool m_pickersShowSelection = false;
};

} // namespace brevanto
