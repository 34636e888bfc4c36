#pragma once

#include "HeightsAtWidths.h"
#include "LogItemBox.h"

#include "threads/WorkLogEntry.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QScrollBar;

namespace brevanto {

class AgentStepItem;

// The vertical timeline of a run's steps. Rows are matched to steps by the step's id, so a row
// (and whatever the person opened in it) survives steps being appended or updated.
//
// A run may take hundreds of steps. Shown in a scrolling view, the timeline makes the row of a
// step when the row comes near what the view shows; until then the step stands at the height its
// folded row takes (see LogItemBox::foldedHeight), so nothing moves as rows are made. That height
// is measured for the steps from the first down to what the view comes near, and guessed for the
// rest: a guess is corrected below what shows, and opening a long work log costs the rows on
// screen. The rare steps drawn by boxes of their own (a web search, a research, a picture, a
// skill) are made with the timeline. Outside a scrolling view every row is made at once.
class AgentStepsContainer : public QWidget {
    Q_OBJECT
public:
    explicit AgentStepsContainer(const QList<WorkLogEntry> &logs = {}, QWidget *parent = nullptr);

    void setLogs(const QList<WorkLogEntry> &logs);
    int stepCount() const { return int(m_rows.size()); }
    // The rows made so far, in step order.
    QList<AgentStepItem *> items() const;
    // The row of step `index`, made now if it was not.
    AgentStepItem *item(int index);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The layouts around the timeline ask for its height at several widths in turn, and a
    // reasoning step's wrapped text is laid out to tell its height.
    using Heights = HeightsAtWidths<4>;

    struct Row {
        WorkLogEntry log;
        AgentStepItem *widget = nullptr;
        // Where the row stood at the last placing, and how tall it was there.
        int top = 0;
        int height = 0;
        // The heights of its folded row, kept until the step changes.
        mutable Heights folded;
        // Whether the guess of its folded row's height is what the row measures (see
        // LogItemBox::isOneBodyLine), once asked.
        mutable std::optional<bool> guessHolds;
    };

    // The row's height at `width`: its own once made, else what its folded row takes as measured,
    // or as guessed where it was not.
    int heightOf(const Row &row, int width, const LogItemBox::FoldedHeightGuess &guess) const;
    // Lays the folded row's text out to tell its height, once per width.
    static int measure(const Row &row, int rowWidth);
    static bool needsMeasuring(const Row &row);
    AgentStepItem *make(Row &row);
    // The part of the timeline the scrolling view around it shows, with a screen's height more
    // on either side; all of it outside such a view.
    QRect shownArea();
    // Follows the moves of `holders` (see m_watched), and no longer those of the widgets before.
    void watch(const QList<QPointer<QWidget>> &holders);
    // Makes the rows near what shows and places every row.
    void place();

    std::vector<Row> m_rows;
    QPointer<QScrollBar> m_followed;
    // The widgets between the timeline and the scrolling view's viewport: the view may move one of
    // them (a list placing its rows, a row laying out what is above the timeline) without
    // scrolling, and what shows of the timeline moves with it.
    QList<QPointer<QWidget>> m_watched;
    // The timeline's heights, forgotten when a row changes.
    mutable Heights m_heights;
    bool m_placing = false;
};

} // namespace brevanto
