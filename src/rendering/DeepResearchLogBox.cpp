/*
 * Shows a research run as a header with its state, above a folding card with its thoughts,
 * sources, error and report. The constructor builds every part once; refresh() then reads the log
 * into m_facts and shows, hides or fills the parts from it. refreshThoughts() and refreshSources()
 * work from m_facts alone and rebuild their rows and pills only when the list differs from the one
 * last shown. A new log comes in through setLog(), while folding the card and listing more
 * thoughts change just the box's own state. The accessors at the end answer from the widgets, so
 * they report what the last refresh left showing.
 */
#include "DeepResearchLogBox.h"

#include "BoxParts.h"
#include "ClickableRow.h"
#include "StyledTextView.h"

#include "platform/Catalog.h"
#include "platform/ExternalBrowser.h"
#include "platform/ServiceMessage.h"
#include "platform/Text.h"
#include "platform/TextPattern.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/FoldingBox.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NameFit.h"
#include "platform/ui/IconView.h"
#include "platform/ui/RoundedPanel.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/TextButton.h"
#include "platform/ui/UncutTextDocument.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace brevanto {

namespace {

constexpr int foldMilliseconds = 200;

// A rounded outline or fill drawn behind a small row (the elapsed chip, the sources badge).
class Capsule : public QWidget {
public:
    Capsule(QColor fill, QColor outline, qreal radius, QWidget *parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_outline(outline)
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A negative radius stands for half the height, which gives fully round ends whatever the
        // height.
        const qreal r = m_radius < 0 ? height() / 2.0 : m_radius;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        painter.fillPath(path, m_fill);
        // A fully transparent outline means none, as the sources badge passes; the elapsed chip
        // does the reverse, with a transparent fill and a visible outline.
        if (m_outline.alpha() > 0) {
            painter.setPen(QPen(m_outline, 1));
            painter.drawPath(path);
        }
    }

private:
    QColor m_fill;
    QColor m_outline;
    qreal m_radius;
};

QString trimmedThought(const QString &thought)
{
    return thought.trimmed();
}

// The widest a source pill's text stands: a host name and more.
constexpr qreal longestPillText = 240;

} // namespace

// ---- Thought row ----

DeepResearchThoughtRow::DeepResearchThoughtRow(const QString &thought, bool isLast, QWidget *parent)
    : QWidget(parent)
    , m_thought(thought)
    , m_isLast(isLast)
{
    auto *row = new QHBoxLayout(this);
    // The gap of 8 below a thought belongs to its row and is not spacing between rows, so
    // paintEvent() can draw the connecting line through it. The last row has nothing to connect to
    // and leaves the gap out.
    row->setContentsMargins(0, 0, 0, isLast ? 0 : 8);
    row->setSpacing(8);
    auto *icon = new IconView(phaseIcon(thought), 12, SystemColors::white(), this);
    icon->setFixedSize(16, 16);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *text = new StyledTextView(this);
    text->setBaseFont(Fonts::system(13));
    text->setColor(AppTheme::textSecondary());
    text->setLineSpacing(3);
    // A thought is the research tool's line of text: bounded as a page's paragraph before it is
    // laid out, whatever the tool wrote.
    const AttributedText formatted = formattedThought(NameFit::paragraph(thought));
    QList<QTextLayout::FormatRange> runs;
    // The positions count in formatted.text, where the asterisks are gone, so the text and the
    // runs must come from the same result. Each run is set bold without looking at its style,
    // because formattedThought() makes no other kind.
    for (const InlineRun &run : formatted.runs) {
        QTextCharFormat format;
        format.setFont(Fonts::system(12, QFont::Bold), QTextCharFormat::FontPropertiesAll);
        format.setForeground(SystemColors::white());
        runs.append({int(run.start), int(run.length), format});
    }
    text->setText(formatted.text, runs);
    row->addWidget(text, 1);
}

QString DeepResearchThoughtRow::phaseIcon(const QString &thought)
{
    const QString lower = trimmedThought(thought).toLower();
    // Looks for the word anywhere in the thought, in any case, and "strategy" is tried first:
    // "Strategy: focus on prices" gets the path symbol, not the magnifying glass.
    if (lower.contains(QLatin1String("strategy")))
        return QStringLiteral("point.topleft.down.to.point.bottomright.curvepath");
    if (lower.contains(QLatin1String("focus")))
        return QStringLiteral("magnifyingglass");
    return QStringLiteral("lightbulb");
}

AttributedText DeepResearchThoughtRow::formattedThought(const QString &thought)
{
    // The text between the marks must be at least one character and hold no asterisk, so "****"
    // and an unclosed "**" stay as written.
    static const TextPattern bold(QStringLiteral(R"(\*\*([^*]+)\*\*)"));
    const QString text = trimmedThought(thought);
    AttributedText out;
    // The end of the last match in the source text. For "See **Plan** now" the loop copies "See ",
    // records a bold run at 4 of length 4, copies "Plan" and moves position to 12; the rest, "
    // now", follows after the loop.
    qsizetype position = 0;
    for (const QRegularExpressionMatch &match : bold.globalMatch(text)) {
        out.text.append(QStringView(text).sliced(position, match.capturedStart(0) - position));
        if (match.capturedStart(1) >= 0) {
            // Recorded before the words are appended, while the size of the output is still the
            // place where they will start.
            out.runs.append(InlineRun{out.text.size(), match.capturedLength(1), InlineStyle::bold, {}});
            out.text.append(match.capturedView(1));
        }
        position = match.capturedEnd(0);
    }
    // With no match position is still 0, and the whole trimmed text is copied.
    out.text.append(QStringView(text).sliced(position));
    return out;
}

void DeepResearchThoughtRow::paintEvent(QPaintEvent *)
{
    if (m_isLast)
        return;
    QPainter painter(this);
    // A line one pixel wide under the middle of the 16 pixel icon, starting 4 pixels below it and
    // running to the row's bottom edge. The rows are stacked without spacing, so it ends where the
    // next row begins.
    painter.fillRect(QRectF(7, 20, 1, std::max(0, height() - 20)), whiteAt(0.1));
}

// ---- Source pill ----

DeepResearchSourcePill::DeepResearchSourcePill(const QString &source, QWidget *parent)
    : ClickableRow(parent, Ring::paintedByItself)
    , m_source(source)
{
    // The full source stays readable here, since the pill shows only a host name or a shortened
    // text.
    setToolTip(source);
    setAccessibleName(displayText(source));
    setAccessibleDescription(L("Opens the source in the browser"));
    // The mouse, the keys and click() all arrive through this one signal.
    connect(this, &ClickableRow::clicked, this, [this] { activate(); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(4);
    // A source that is no web address shows as the tool wrote it: cut to what a pill holds.
    const QFont font = Fonts::system(10);
    row->addWidget(plainLabel(NameFit::shortened(displayText(source), font, longestPillText), font,
                              AppTheme::textSecondary(), this));
    row->addWidget(new IconView(QStringLiteral("arrow.up.right"), 8, AppTheme::textTertiary(), this));
}

QString DeepResearchSourcePill::displayText(const QString &source)
{
    // StrictMode rejects malformed text instead of repairing it, so a title or a sentence is not
    // bent into an address. Whatever has no host is shown unchanged.
    const QUrl url(source, QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty())
        return url.host().remove(QLatin1String("www."));
    return source;
}

QUrl DeepResearchSourcePill::destination(const QString &source)
{
    const QUrl url(source, QUrl::StrictMode);
    // Text that cannot be parsed, or an empty one, leads to a blank page, so the result is never
    // an empty or invalid url.
    return url.isValid() && !url.isEmpty() ? url : QUrl(QStringLiteral("about:blank"));
}

bool DeepResearchSourcePill::activate()
{
    // The result is for direct callers; the click connected in the constructor drops it.
    return ExternalBrowser::open(destination(m_source));
}

void DeepResearchSourcePill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(capsule, whiteAt(0.1));
    QPainterPath ring;
    // One pixel inside the pill with a radius one smaller, so the ring keeps an even distance from
    // the edge.
    ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0 - 1, height() / 2.0 - 1);
    FocusRing::paint(painter, this, ring);
}

// ---- Box ----

DeepResearchLogBox::DeepResearchLogBox(const WorkLogEntry &log, QWidget *parent)
    : QWidget(parent)
    , m_log(log)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The chip, the badge and the chevron are children of this row, so the whole header folds and
    // opens the card.
    auto *header = new ClickableRow(this);
    header->setAccessibleName(L("Deep Research"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 8, 0, 8);
    headerRow->setSpacing(8);
    // The status symbol and the busy indicator share this fixed frame. refresh() shows exactly one
    // of them, and the title beside it does not move when they change places.
    auto *iconFrame = new QWidget(header);
    iconFrame->setFixedSize(16, 16);
    auto *iconStack = new QHBoxLayout(iconFrame);
    iconStack->setContentsMargins(0, 0, 0, 0);
    m_statusIcon = new IconView(QStringLiteral("scope"), 12, SystemColors::white(), iconFrame);
    m_statusIcon->setAlignment(Qt::AlignCenter);
    iconStack->addWidget(m_statusIcon, 0, Qt::AlignCenter);
    m_progress = new BusyIndicator(iconFrame, 11);
    m_progress->setColor(SystemColors::gray());
    iconStack->addWidget(m_progress, 0, Qt::AlignCenter);
    headerRow->addWidget(iconFrame);
    headerRow->addWidget(plainLabel(L("Deep Research"), Fonts::system(15, QFont::Medium), SystemColors::gray(), header));
    headerRow->addStretch(1);

    m_elapsedChip = new Capsule(Qt::transparent, whiteAt(0.2), 10, header);
    auto *chipRow = new QHBoxLayout(m_elapsedChip);
    chipRow->setContentsMargins(8, 3, 8, 3);
    chipRow->setSpacing(4);
    chipRow->addWidget(new IconView(QStringLiteral("clock"), 10, SystemColors::gray(), m_elapsedChip));
    m_elapsedText = plainLabel(QString(), Fonts::system(10), SystemColors::gray(), m_elapsedChip);
    chipRow->addWidget(m_elapsedText);
    headerRow->addWidget(m_elapsedChip);

    m_sourcesBadge = new Capsule(whiteAt(0.1), Qt::transparent, 4, header);
    auto *badgeRow = new QHBoxLayout(m_sourcesBadge);
    badgeRow->setContentsMargins(6, 3, 6, 3);
    m_sourcesBadgeText = plainLabel(QString(), Fonts::system(10), SystemColors::gray(), m_sourcesBadge);
    badgeRow->addWidget(m_sourcesBadgeText);
    headerRow->addWidget(m_sourcesBadge);

    m_chevron = new IconView(QStringLiteral("chevron.down"), 10, SystemColors::gray(), header);
    headerRow->addWidget(m_chevron);
    connect(header, &ClickableRow::clicked, this, &DeepResearchLogBox::toggleCollapsed);
    column->addWidget(header);

    // Made without a parent; adding it to the layout of padded below gives it one.
    auto *card = new RoundedPanel(whiteAt(0.03), whiteAt(0.1), 12);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(12, 12, 12, 12);
    cardColumn->setSpacing(12);

    m_waiting = centeredStatus({{QStringLiteral("scope"), {}, 24, SystemColors::white()},
                                {{}, L("Starting deep research..."), 13, SystemColors::gray()}},
                               card);
    cardColumn->addWidget(m_waiting);

    const QColor red = SystemColors::red();
    m_errorBox = new RoundedPanel(withOpacity(red, 0.1), withOpacity(red, 0.2), 8, card);
    auto *errorColumn = new QVBoxLayout(m_errorBox);
    errorColumn->setContentsMargins(8, 8, 8, 8);
    errorColumn->setSpacing(4);
    errorColumn->addWidget(plainLabel(L("Research Failed"), Fonts::system(13, QFont::Medium), red, m_errorBox));
    m_errorText = plainLabel(QString(), Fonts::system(13), withOpacity(red, 0.8), m_errorBox);
    m_errorText->setWordWrap(true);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    UncutTextDocument::keep(m_errorText);
    errorColumn->addWidget(m_errorText);
    cardColumn->addWidget(m_errorBox);

    m_thoughtsSection = new QWidget(card);
    auto *thoughts = new QVBoxLayout(m_thoughtsSection);
    thoughts->setContentsMargins(0, 0, 0, 0);
    thoughts->setSpacing(8);
    m_topic = plainLabel(QString(), Fonts::system(18, QFont::DemiBold), SystemColors::white(), m_thoughtsSection);
    m_topic->setWordWrap(true);
    m_topic->setContentsMargins(0, 0, 0, 4);
    thoughts->addWidget(m_topic);
    m_moreButton = new TextButton(QString(), Fonts::system(13), SystemColors::gray(), m_thoughtsSection);
    m_moreButton->setContentsMargins(0, 0, 0, 4);
    connect(m_moreButton, &QAbstractButton::clicked, this, &DeepResearchLogBox::toggleShowAllThoughts);
    thoughts->addWidget(m_moreButton, 0, Qt::AlignLeft);
    m_thoughtRows = new QVBoxLayout;
    // No spacing: the gaps are inside the rows, which lets their connecting lines meet the next
    // row.
    m_thoughtRows->setSpacing(0);
    thoughts->addLayout(m_thoughtRows);
    // Lies inside the thoughts section, so that section has to be shown for it even when there are
    // no thoughts; refreshThoughts() sees to this.
    m_completed = centeredStatus({{QStringLiteral("scope"), {}, 24, SystemColors::white()},
                                  {{}, L("Deep research completed"), 13, SystemColors::gray()},
                                  {{}, L("Results were saved to the workspace"), 11, AppTheme::textTertiary()}},
                                 m_thoughtsSection);
    thoughts->addWidget(m_completed);
    cardColumn->addWidget(m_thoughtsSection);

    m_sourcesSection = new QWidget(card);
    auto *sources = new QVBoxLayout(m_sourcesSection);
    sources->setContentsMargins(0, 0, 0, 0);
    sources->setSpacing(8);
    auto *rule = new QWidget(m_sourcesSection);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(whiteAt(0.1).name(QColor::HexArgb)));
    sources->addWidget(rule);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(new IconView(QStringLiteral("link"), 11, SystemColors::gray(), m_sourcesSection));
    m_sourcesHeading = plainLabel(QString(), Fonts::system(13, QFont::Medium), SystemColors::gray(), m_sourcesSection);
    heading->addWidget(m_sourcesHeading);
    heading->addStretch(1);
    sources->addLayout(heading);
    auto *flowHost = new QWidget(m_sourcesSection);
    m_sourceFlow = new FlowLayout(flowHost, 6);
    sources->addWidget(flowHost);
    cardColumn->addWidget(m_sourcesSection);

    m_reportRow = new RoundedPanel(whiteAt(0.05), whiteAt(0.1), 8, card);
    auto *report = new QHBoxLayout(m_reportRow);
    report->setContentsMargins(10, 10, 10, 10);
    report->setSpacing(8);
    report->addWidget(new IconView(QStringLiteral("doc.text"), 14, SystemColors::white(), m_reportRow));
    m_reportText = plainLabel(QString(), Fonts::monospaced(12), SystemColors::white(), m_reportRow);
    // The label takes the width it is given and does not ask for that of its text. Otherwise a
    // long path would push the card wider, and the shortening, which goes by the label's width,
    // would have nothing to measure against.
    m_reportText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The same 40 is the least width elideReport() shortens to.
    m_reportText->setMinimumWidth(40);
    report->addWidget(m_reportText, 1);
    // The path has to be shortened anew whenever the row's width changes; eventFilter() does that.
    m_reportRow->installEventFilter(this);
    cardColumn->addWidget(m_reportRow);

    // Carries the gap of 4 above the card inside the folding part, so the gap folds away together
    // with the card.
    auto *padded = new QWidget;
    auto *paddedColumn = new QVBoxLayout(padded);
    paddedColumn->setContentsMargins(0, 4, 0, 0);
    paddedColumn->addWidget(card);
    m_fold = new FoldingBox(padded, Qt::Vertical, this);
    column->addWidget(m_fold);

    // Last, because it touches nearly every widget made above.
    refresh();
}

void DeepResearchLogBox::setLog(const WorkLogEntry &log)
{
    // Without research data on either side, equal output and content mean there is nothing new to
    // show. If the old or the new log has such data it is not compared, and the box refreshes each
    // time.
    const bool same = log.output == m_log.output && log.content == m_log.content && !log.deepResearch
        && !m_log.deepResearch;
    // Stored even when the refresh is skipped, so the other fields of the entry stay current.
    m_log = log;
    if (!same)
        refresh();
}

void DeepResearchLogBox::toggleCollapsed()
{
    m_isCollapsed = !m_isCollapsed;
    m_chevron->setSymbol(m_isCollapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"));
    // Only the fold moves. The parts inside stay as they are and go on being refreshed while
    // folded.
    m_fold->setOpen(!m_isCollapsed, Transition::easeInOut(foldMilliseconds));
}

void DeepResearchLogBox::toggleShowAllThoughts()
{
    m_showAllThoughts = !m_showAllThoughts;
    // The facts have not changed, so the log is not read again; only the choice of listed thoughts
    // is.
    refreshThoughts();
}

void DeepResearchLogBox::refresh()
{
    // Comes first: refreshThoughts() and refreshSources() below read m_facts and not the log.
    m_facts = DeepResearchFacts::of(m_log, m_reader.read(m_log.output));
    const DeepResearchFacts &f = m_facts;

    if (f.hasError) {
        m_statusIcon->setSymbol(QStringLiteral("exclamationmark.circle"));
        m_statusIcon->setColor(SystemColors::red());
    } else {
        m_statusIcon->setSymbol(QStringLiteral("scope"));
        m_statusIcon->setColor(SystemColors::white());
    }
    // Still running: no error, not complete and no output yet. Any one of the three ends the busy
    // indicator and brings the symbol back.
    const bool progress = !f.hasError && !f.isComplete && !f.hasOutput;
    m_statusIcon->setVisible(!progress);
    m_progress->setVisible(progress);

    // A running research shows its chip from the start, at 0 seconds too. Once it has ended the
    // chip stays only if there is a time to tell.
    const bool chip = f.elapsedSeconds > 0 || (!f.isComplete && !f.hasError && !f.hasOutput);
    m_elapsedChip->setVisible(chip);
    m_elapsedText->setText(formatElapsed(f.elapsedSeconds));
    // Goes by sourcesCount and not by the list, so the badge can appear while the research still
    // runs; the list itself waits for completion. The "s" is left out for a count of 1 only.
    m_sourcesBadge->setVisible(f.sourcesCount > 0);
    m_sourcesBadgeText->setText(L("%lld source%@", {QVariant::fromValue(f.sourcesCount),
                                                    f.sourcesCount == 1 ? QString() : QStringLiteral("s")}));

    // Stands in only until the first thought arrives, or the research ends in one way or another.
    m_waiting->setVisible(!f.isComplete && !f.hasError && !f.hasOutput && f.thoughts.isEmpty());
    // A failure without a message shows in the red header symbol alone, with no empty box.
    const bool errorBox = f.hasError && f.errorMessage;
    m_errorBox->setVisible(errorBox);
    // The tool's words on its failure, of a readable length, as every message from outside.
    m_errorText->setText(text::shortened(f.errorMessage.value_or(QString()), ServiceMessage::longest));

    refreshThoughts();
    refreshSources();

    // "/workspace/out/report.md" becomes "out/report.md". The full form is kept in a field because
    // the label holds just a shortened copy, which must be made again from it at each new width.
    m_reportFull = f.reportFile.value_or(QString()).remove(QLatin1String("/workspace/"));
    // A report named before the research completes stays hidden until then.
    m_reportRow->setVisible(f.isComplete && f.reportFile);
    m_reportText->setToolTip(m_reportFull);
    elideReport();
}

void DeepResearchLogBox::elideReport()
{
    // A long path keeps its start and its end.
    m_reportText->setText(
        NameFit::shortened(m_reportFull, m_reportText->font(), std::max(40, m_reportText->width()), Qt::ElideMiddle));
}

bool DeepResearchLogBox::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only watched: it goes on to the base class, so the row still handles its own
    // resize.
    if (watched == m_reportRow && event->type() == QEvent::Resize)
        elideReport();
    return QWidget::eventFilter(watched, event);
}

void DeepResearchLogBox::refreshThoughts()
{
    const DeepResearchFacts &f = m_facts;
    // Also shown for a completed research without thoughts, since the completion message is one of
    // its children.
    m_thoughtsSection->setVisible(!f.thoughts.isEmpty() || f.isComplete);
    const bool topic = f.researchTopic && !f.researchTopic->isEmpty();
    m_topic->setVisible(topic);
    m_topic->setText(NameFit::wrapped(f.researchTopic.value_or(QString())));
    // Three thoughts are listed when the rest is folded away, so the button makes sense from the
    // fourth on. With 5 thoughts it offers 2 more.
    const bool more = f.thoughts.size() >= 4;
    m_moreButton->setVisible(more);
    if (more) {
        m_moreButton->setText(m_showAllThoughts
                                  ? L("Show less")
                                  : L("Show %lld more...", {QVariant::fromValue(qint64(f.thoughts.size() - 3))}));
        m_moreButton->updateGeometry();
    }
    m_completed->setVisible(f.thoughts.isEmpty() && f.isComplete);

    const QStringList visible = f.visibleThoughts(m_showAllThoughts);
    // Equal lists also mean an equal last row, so the existing rows, connecting lines included,
    // can stay. The texts and the button above are set before this return because they can change
    // while the listed thoughts do not.
    if (visible == m_shownThoughts)
        return;
    // Rows are rebuilt only when the listed thoughts change; with the last three listed that is
    // at most three rows, however long the research runs.
    while (QLayoutItem *item = m_thoughtRows->takeAt(0)) {
        // takeAt() only hands the item over: the widget still belongs to its parent and would stay
        // on screen, so both are deleted here.
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < visible.size(); ++i)
        m_thoughtRows->addWidget(new DeepResearchThoughtRow(visible.at(i), i == visible.size() - 1, m_thoughtsSection));
    // Remembered only after the rebuild, for the comparison at the next refresh; shownThoughts()
    // answers from it too.
    m_shownThoughts = visible;
}

void DeepResearchLogBox::refreshSources()
{
    const DeepResearchFacts &f = m_facts;
    // The pills wait for the end of the research, even if sources are already known.
    const bool shown = f.isComplete && !f.sources.isEmpty();
    m_sourcesSection->setVisible(shown);
    m_sourcesHeading->setText(L("Sources (%lld)", {QVariant::fromValue(qint64(f.sources.size()))}));
    // A hidden section counts as an empty list, so pills left from an earlier state are removed
    // and not just hidden.
    const QStringList sources = shown ? f.sources : QStringList();
    if (sources == m_shownSources)
        return;
    while (QLayoutItem *item = m_sourceFlow->takeAt(0)) {
        // As with the thought rows, taking the item out of the layout deletes neither it nor its
        // pill.
        delete item->widget();
        delete item;
    }
    for (const QString &source : sources)
        m_sourceFlow->addWidget(new DeepResearchSourcePill(source, m_sourceFlow->parentWidget()));
    m_shownSources = sources;
}

QString DeepResearchLogBox::statusIconName() const
{
    return m_statusIcon->symbolName();
}

bool DeepResearchLogBox::showsProgress() const
{
    // isHidden() tells whether this widget itself was hidden. isVisible() would also be false
    // while the box is folded or not on screen, and so would not tell what refresh() decided. The
    // accessors below ask in the same way.
    return !m_progress->isHidden();
}

std::optional<QString> DeepResearchLogBox::elapsedChipText() const
{
    if (m_elapsedChip->isHidden())
        return std::nullopt;
    return m_elapsedText->text();
}

std::optional<QString> DeepResearchLogBox::sourcesBadgeText() const
{
    if (m_sourcesBadge->isHidden())
        return std::nullopt;
    return m_sourcesBadgeText->text();
}

bool DeepResearchLogBox::showsWaitingMessage() const
{
    return !m_waiting->isHidden();
}

bool DeepResearchLogBox::showsErrorBox() const
{
    return !m_errorBox->isHidden();
}

bool DeepResearchLogBox::showsCompletedMessage() const
{
    // Both are asked because hiding the section does not mark its children as hidden.
    return !m_thoughtsSection->isHidden() && !m_completed->isHidden();
}

std::optional<QString> DeepResearchLogBox::topicText() const
{
    if (m_thoughtsSection->isHidden() || m_topic->isHidden())
        return std::nullopt;
    // The text as prepared for wrapping by NameFit::wrapped(), which need not equal the topic in
    // the facts.
    return m_topic->text();
}

std::optional<QString> DeepResearchLogBox::moreButtonText() const
{
    if (m_thoughtsSection->isHidden() || m_moreButton->isHidden())
        return std::nullopt;
    return m_moreButton->text();
}

QStringList DeepResearchLogBox::shownThoughts() const
{
    return m_thoughtsSection->isHidden() ? QStringList() : m_shownThoughts;
}

std::optional<QString> DeepResearchLogBox::sourcesHeading() const
{
    if (m_sourcesSection->isHidden())
        return std::nullopt;
    return m_sourcesHeading->text();
}

QList<DeepResearchSourcePill *> DeepResearchLogBox::sourcePills() const
{
    QList<DeepResearchSourcePill *> out;
    if (m_sourcesSection->isHidden())
        return out;
    // The cast relies on refreshSources() being the only place that fills this layout, and with
    // nothing but pills.
    for (int i = 0; i < m_sourceFlow->count(); ++i)
        out.append(static_cast<DeepResearchSourcePill *>(m_sourceFlow->itemAt(i)->widget()));
    return out;
}

std::optional<QString> DeepResearchLogBox::reportPath() const
{
    if (m_reportRow->isHidden())
        return std::nullopt;
    // The whole path without its workspace prefix, however much the label had to shorten it.
    return m_reportFull;
}

} // namespace brevanto
