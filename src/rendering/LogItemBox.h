#pragma once

#include "threads/WorkLogEntry.h"

#include "platform/ui/AnimatedValue.h"

#include <QWidget>

class QScrollArea;
class QScrollBar;

namespace brevanto {

class FoldingBox;
class LogItemRow;
class StepTextView;

// The general row of a work-log step: symbol, one-line summary, optional chevron and the time.
// Long tool results and file changes open in place to show their whole text. The expansion flag
// belongs to the caller: the box reports taps through isExpandedChanged() and shows whatever
// setExpanded() gives it.
class LogItemBox : public QWidget {
    Q_OBJECT
public:
    explicit LogItemBox(const WorkLogEntry &log, bool isExpanded = false, QWidget *parent = nullptr);

    // The summary shown on the row.
    static QString displayText(const WorkLogEntry &log);
    // Only long tool results and file changes can be opened.
    static bool isExpandable(const WorkLogEntry &log);
    // Symbol name of each step kind.
    static QString workLogIcon(WorkLogType type);
    // The step's time of day on the device's clock.
    static QString timeText(const QDateTime &timestamp);
    // The height of the folded row of `log` at `width`, without making the row: one line, or the
    // reasoning text wrapped at the width.
    static int foldedHeight(const WorkLogEntry &log, int width);
    // Whether the folded row of a one-line kind stands one line of the body font tall: its
    // summary's first line drawn in that font alone. Letters of other scripts and emoji are drawn
    // in fonts of their own, whose lines may stand taller.
    static bool isOneBodyLine(const WorkLogEntry &log);

    // foldedHeight told for many steps without laying any text out: exact for the one-line kinds
    // whose row isOneBodyLine, and for a reasoning step a guess from its text's length at the
    // font's average width. Made once for a run of steps (it reads the fonts).
    class FoldedHeightGuess {
    public:
        FoldedHeightGuess();
        int operator()(const WorkLogEntry &log, int width) const;

    private:
        qreal m_averageAdvance = 0;
        qreal m_lineHeight = 0;
        qreal m_timeAdvance = 0;
        int m_oneLine = 0;
    };

    const WorkLogEntry &log() const { return m_log; }
    // displayText and isExpandable of the step shown, worked out once per step: a tool's output
    // may be megabytes long.
    const QString &summary() const { return m_summary; }
    bool canExpand() const { return m_canExpand; }
    void setLog(const WorkLogEntry &log);

    bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool expanded);
    // The row's tap: flips the flag when the step can be opened, else does nothing. The text
    // opens and closes with a 0.2 s ease.
    void toggleExpanded();

    // Whether the full text is showing below the row.
    bool isShowingDetail() const;
    // The box that holds the full text; none until the row is first opened.
    FoldingBox *detailBox() const { return m_detailBox; }
    // How far the chevron has turned from pointing right (0) to pointing down (1).
    qreal chevronTurn() const { return m_chevronTurn.value(); }

Q_SIGNALS:
    void isExpandedChanged(bool expanded);

private:
    void buildDetail();
    // Sizes the box of the step's text to the rows it shows.
    void fitDetail();
    void refresh(const std::optional<Transition> &transition = std::nullopt);

    WorkLogEntry m_log;
    bool m_isExpanded = false;
    QString m_summary;
    bool m_canExpand = false;
    LogItemRow *m_row = nullptr;
    QScrollArea *m_detail = nullptr;
    QScrollBar *m_detailRows = nullptr;
    FoldingBox *m_detailBox = nullptr;
    AnimatedValue m_chevronTurn;
    StepTextView *m_detailText = nullptr;
    // Whether the detail shows this step's text (it is given to it on the first opening after
    // the step changed).
    bool m_detailShown = false;
};

} // namespace brevanto
