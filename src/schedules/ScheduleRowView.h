#pragma once

#include "model/Schedule.h"
#include "platform/ui/OneLineLabel.h"

#include <QAbstractButton>

namespace brevanto {

class IconView;

// One planned task in the list: its kind, name and when it runs; in select mode a tick circle in
// place of the summary. The list decides what a press does.
class ScheduleRowView : public QAbstractButton {
    Q_OBJECT
public:
    explicit ScheduleRowView(QWidget *parent = nullptr);

    // `wide`: the regular size class, with separators and no chevron.
    void setState(const Schedule &schedule, bool isSelectMode, bool isChecked, bool wide);
    const Schedule &schedule() const { return m_schedule; }
    bool isChecked() const { return m_checked; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *summaryLabel() const { return m_summary; }
    IconView *selectionCircle() const { return m_circle; }
    IconView *chevron() const { return m_chevron; }
    bool showsSeparator() const { return m_wide; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    Schedule m_schedule;
    bool m_checked = false;
    bool m_wide = false;
    IconView *m_circle;
    QWidget *m_kind;
    IconView *m_kindSymbol;
    OneLineLabel *m_name;
    OneLineLabel *m_summary;
    IconView *m_chevron;
};

} // namespace brevanto
