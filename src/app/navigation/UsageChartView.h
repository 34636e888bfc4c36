#pragma once

#include "UsageChartFigures.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace brevanto {

class BillingManager;
class ReadStateView;
class UsageLegendRow;

// The usage card's content: the compute tokens left and the plan, a bar of this month's costs
// split into inference and environments, and the legend. It reads the billing store and redraws
// on every new budget or cost summary; it fetches nothing.
class UsageChartView : public QWidget {
    Q_OBJECT
public:
    UsageChartView(BillingManager &billing, const QColor &llmColor, const QColor &envColor, QWidget *parent = nullptr);

    const UsageChartFigures &figures() const { return m_figures; }
    QString remainingText() const;
    QString planText() const;
    QList<UsageLegendRow *> legend() const;
    // The segment widths the bar draws now (0 for a segment not drawn).
    double inferenceSegmentWidth() const;
    double environmentSegmentWidth() const;
    // Why the figures are not known, with Retry; hidden once they are read.
    ReadStateView *readStateView() const { return m_readState; }

private:
    void refresh();

    BillingManager &m_billing;
    QColor m_llmColor;
    QColor m_envColor;
    UsageChartFigures m_figures;
    QLabel *m_remaining;
    QLabel *m_plan;
    QWidget *m_bar;
    UsageLegendRow *m_inference;
    UsageLegendRow *m_environments;
    ReadStateView *m_readState;
};

// The usage card as the sidebar shows it: the chart inset 16 points on the kit's usage-chart
// glass surface, at most 500 points wide.
QWidget *usageChartCard(UsageChartView *chart);

} // namespace brevanto
