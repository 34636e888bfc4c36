/*
 * Builds the usage card and keeps it in step with the billing store. Each of the store's three
 * connected signals runs refresh, which recomputes m_figures and pushes the texts into the labels
 * and legend rows. The bar gets no such push: it holds a reference to m_figures and works out its
 * segment widths from it whenever it paints or is asked for them. usageChartCard then wraps a
 * finished chart in its margins and glass surface.
 */
#include "UsageChartView.h"

#include "UsageLegendRow.h"

#include "account/BillingManager.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/GlassSurface.h"
#include "platform/ui/ReadStateView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace brevanto {

namespace {

constexpr int barHeight = 10;
constexpr int segmentGap = 2;

// The track and the two cost segments. Segments may run past the track's end when the month's
// costs pass the allowance.
class UsageBar : public QWidget {
public:
    // Keeps a reference to the figures, not a copy, so they must live as long as the bar is
    // painted or asked for its widths. The colours are copied.
    UsageBar(const UsageChartFigures &figures, const QColor &llm, const QColor &env)
        : m_figures(figures)
        , m_llm(llm)
        , m_env(env)
    {
        setFixedHeight(barHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    double inferenceWidth() const { return UsageChartFigures::segmentWidth(m_figures.inferenceShare, width()); }
    double environmentWidth() const { return UsageChartFigures::segmentWidth(m_figures.environmentShare, width()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath track;
        track.addRoundedRect(QRectF(rect()), 5, 5);
        painter.fillPath(track, AppTheme::hairline());
        double x = 0;
        // Inference is drawn first, then environments. At a width of 200 with shares 0.5 and 0.25,
        // the first runs from 0 to 100, and the second starts at 102 and ends at 152.
        for (const auto &[segment, color] : {std::pair{inferenceWidth(), m_llm}, std::pair{environmentWidth(), m_env}}) {
            // Skipping here also skips the gap, so with no inference cost the environments segment
            // starts at 0.
            if (segment <= 0)
                continue;
            QPainterPath capsule;
            capsule.addRoundedRect(QRectF(x, 0, segment, barHeight), barHeight / 2.0, barHeight / 2.0);
            painter.fillPath(capsule, color);
            x += segment + segmentGap;
        }
    }

private:
    const UsageChartFigures &m_figures;
    QColor m_llm;
    QColor m_env;
};

} // namespace

// The labels, bar and rows are created without a parent; adding them to the layouts installed on
// this widget makes them its children, which then go with it.
UsageChartView::UsageChartView(BillingManager &billing, const QColor &llmColor, const QColor &envColor,
                               QWidget *parent)
    : QWidget(parent)
    , m_billing(billing)
    , m_llmColor(llmColor)
    , m_envColor(envColor)
    , m_remaining(new QLabel)
    , m_plan(new QLabel)
    , m_bar(new UsageBar(m_figures, llmColor, envColor))
    , m_inference(new UsageLegendRow(llmColor, QStringLiteral("LLM Inference"), QString()))
    , m_environments(new UsageLegendRow(envColor, QStringLiteral("Environments"), QString()))
    , m_readState(new ReadStateView(ReadStateView::Look::line))
{
    m_remaining->setFont(Fonts::system(18, QFont::DemiBold));
    m_remaining->setProperty("textRole", QStringLiteral("primary"));
    m_plan->setFont(Fonts::serifItalic(14));
    m_plan->setProperty("textRole", QStringLiteral("primary"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto *header = new QHBoxLayout;
    header->addWidget(m_remaining);
    header->addStretch();
    header->addWidget(m_plan);
    layout->addLayout(header);
    layout->addWidget(m_bar);
    auto *legend = new QVBoxLayout;
    legend->setSpacing(8);
    legend->addWidget(m_inference);
    legend->addWidget(m_environments);
    layout->addLayout(legend);
    m_readState->setTexts(QString(), L("Couldn't load your usage"));
    layout->addWidget(m_readState);

    connect(&billing, &BillingManager::budgetChanged, this, &UsageChartView::refresh);
    connect(&billing, &BillingManager::readStateChanged, this, &UsageChartView::refresh);
    connect(&billing, &BillingManager::costSummaryChanged, this, &UsageChartView::refresh);
    // The signals only tell of later changes, so this first call shows what the store already
    // holds.
    refresh();
}

void UsageChartView::refresh()
{
    // Assigned in place because the bar refers to this very object.
    m_figures = UsageChartFigures::of(m_billing);
    m_remaining->setText(m_figures.remainingText);
    m_plan->setText(m_figures.planText);
    m_inference->setValue(m_figures.inferenceValue);
    m_environments->setValue(m_figures.environmentValue);
    // Only a read that failed says anything: the figures show while they load.
    m_readState->setState(m_billing.readState().isNotRead() ? m_billing.readState() : ReadState::loaded());
    // The bar cannot notice that the figures behind its reference changed, so it has to be told to
    // repaint.
    m_bar->update();
}

QString UsageChartView::remainingText() const
{
    return m_remaining->text();
}

QString UsageChartView::planText() const
{
    return m_plan->text();
}

QList<UsageLegendRow *> UsageChartView::legend() const
{
    return {m_inference, m_environments};
}

double UsageChartView::inferenceSegmentWidth() const
{
    // The member is a plain QWidget because UsageBar is known only inside this source file. The
    // cast holds as long as the constructor puts a UsageBar there.
    return static_cast<UsageBar *>(m_bar)->inferenceWidth();
}

double UsageChartView::environmentSegmentWidth() const
{
    return static_cast<UsageBar *>(m_bar)->environmentWidth();
}

// The chart becomes a child of the inset widget when it is added to the layout, so it no longer
// belongs to the parent it was given before.
QWidget *usageChartCard(UsageChartView *chart)
{
    auto *inset = new QWidget;
    auto *layout = new QVBoxLayout(inset);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(chart);
    GlassSurface *card = GlassSurface::usageChartBackground(inset);
    card->setMaximumWidth(500);
    return card;
}

} // namespace brevanto
