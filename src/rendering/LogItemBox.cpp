#include "LogItemBox.h"

#include "BreakOpportunities.h"
#include "HeightsAtWidths.h"
#include "RowTextView.h"
#include "StepTextView.h"

#include "platform/Text.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/FoldingBox.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"
#include "platform/ui/NameFit.h"
#include "platform/ui/SidewaysScrollArea.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/UncutTextLayout.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QHBoxLayout>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include <array>

namespace brevanto {

namespace {

constexpr int rowInset = 8;
constexpr int spacing = 8;
constexpr int iconFrame = 16;
constexpr int iconSize = 12;
constexpr int chevronSize = 10;
constexpr qsizetype summaryLimit = 60;
constexpr qsizetype expandableLimit = 50;
constexpr int toggleMilliseconds = 200;
// The lines a step's text shows at once when it scrolls itself.
constexpr int scrolledTextRows = 40;

bool isCommandLike(WorkLogType type)
{
    return type == WorkLogType::toolCall || type == WorkLogType::toolResult || type == WorkLogType::fileChange
        || type == WorkLogType::text;
}

QFont bodyFont()
{
    return Fonts::system(15, QFont::Medium);
}

QFont timeFont()
{
    return Fonts::system(11);
}

// A folded row of one line.
int oneLineRowHeight(const QFontMetricsF &body)
{
    return qCeil(body.height()) + 2 * rowInset;
}

// The width the summary takes in a row of `width` whose time is `timeAdvance` wide: beside the
// symbol, before the chevron and the time.
qreal summaryWidth(int width, qreal timeAdvance, bool canExpand)
{
    qreal taken = iconFrame + spacing + spacing + timeAdvance;
    if (canExpand)
        taken += chevronSize + spacing;
    // The spacer between the text and the trailing items keeps at least its own gap.
    taken += spacing;
    return std::max<qreal>(20, width - taken);
}

qreal summaryWidth(int width, const QDateTime &timestamp, bool canExpand)
{
    return summaryWidth(width, QFontMetricsF(timeFont()).horizontalAdvance(LogItemBox::timeText(timestamp)), canExpand);
}

// The summary laid out as the row shows it at `width`: its first line cut to the width, or all of
// it wrapped.
void layOutSummary(UncutTextLayout &layout, const QString &summary, bool singleLine, qreal width)
{
    QString shown = summary;
    if (singleLine) {
        const qsizetype lineEnd = summary.indexOf(u'\n');
        const QString firstLine = lineEnd < 0 ? summary : summary.left(lineEnd) + QStringLiteral("\u2026");
        shown = NameFit::shortened(firstLine, bodyFont(), width);
    } else {
        // A text layout takes a line feed for no break at all: the lines ran into each other
        // ("in 57 ms2 [build]").
        shown.replace(u'\n', QChar::LineSeparator);
    }
    layout.setText(showControlCharacters(shown));
    layout.setFont(bodyFont());
    QTextOption option;
    option.setWrapMode(singleLine ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const auto layOut = [&] {
        layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
    };
    // Each line as tall as what it draws.
    layOutWithRunsAtLineStarts(layout, layOut);
}

// The row's height at `width` for a summary laid out so.
int rowHeight(const QString &summary, bool singleLine, qreal textWidth)
{
    UncutTextLayout layout;
    layOutSummary(layout, summary, singleLine, textWidth);
    const qreal lineHeight = QFontMetricsF(bodyFont()).height();
    return qCeil(std::max(lineHeight, layout.boundingRect().height())) + 2 * rowInset;
}

// A summary of a command, its result, a file change or a text step: the step's content with every
// "/workspace/" taken out, then every "Executed: " of what is left, trimmed, and cut after its
// first `summaryLimit` characters.
//
// The content read as those removals leave it, one unit at a time from its start, so that a
// summary reads no more of a step's output than it shows (a first "Executed: " may only be seen
// once a "/workspace/" inside it is gone).
class SummaryReader {
public:
    explicit SummaryReader(QStringView content)
        : m_content(content)
    {
    }

    // The next unit; false at the end.
    bool next(QChar *c)
    {
        for (;;) {
            while (m_count < executed.size() && readAhead()) {
            }
            if (m_count == 0)
                return false;
            if (m_count == executed.size() && aheadIsExecuted()) {
                m_count = 0;
                continue;
            }
            *c = m_ahead[m_first];
            m_first = (m_first + 1) % m_ahead.size();
            --m_count;
            return true;
        }
    }

    // The next unit that is no white space; false when only white space is left.
    bool nextOtherThanSpace(QChar *c)
    {
        for (;;) {
            // White space stands for itself: neither word taken out begins with it.
            if (m_count == 0) {
                while (m_at < m_content.size() && m_content.at(m_at).isSpace())
                    ++m_at;
            }
            if (!next(c))
                return false;
            if (!c->isSpace())
                return true;
        }
    }

private:
    static constexpr QStringView workspace = u"/workspace/";
    static constexpr QStringView executed = u"Executed: ";

    // Reads the next unit of the content with every "/workspace/" taken out; false at the end.
    bool readAhead()
    {
        while (m_content.sliced(m_at).startsWith(workspace))
            m_at += workspace.size();
        if (m_at >= m_content.size())
            return false;
        m_ahead[(m_first + m_count) % m_ahead.size()] = m_content.at(m_at++);
        ++m_count;
        return true;
    }

    bool aheadIsExecuted() const
    {
        for (qsizetype i = 0; i < executed.size(); ++i) {
            if (m_ahead[(m_first + i) % m_ahead.size()] != executed.at(i))
                return false;
        }
        return true;
    }

    QStringView m_content;
    qsizetype m_at = 0;
    // What the first removal left, read ahead far enough to see a whole "Executed: ".
    std::array<QChar, executed.size()> m_ahead;
    qsizetype m_first = 0;
    qsizetype m_count = 0;
};

// The longest a summary's text may be in UTF-16 units, however few characters that makes: one
// character can be a megabyte of marks stacked on a letter.
constexpr qsizetype longestSummary = 1024;

// `text` without its last character, which may go on past it (the first part of one when that is
// all there is, cut where a code point ends).
QString wholeCharactersOf(const QString &text)
{
    const qsizetype characters = text::graphemeCount(text);
    if (characters > 1)
        return text::graphemePrefix(text, characters - 1);
    return text.left(text.size() - (text.size() > 1 && text.back().isHighSurrogate() ? 1 : 0));
}

} // namespace

// A thought longer than this is shown by a windowed text of its own, laid out as far as it shows;
// a shorter one is laid out whole on the row.
constexpr qsizetype longestThoughtOnRow = RowTextView::laidOutWhole;

bool isLongThought(const WorkLogEntry &log)
{
    return log.type == WorkLogType::reasoning && log.content.size() > longestThoughtOnRow;
}

// The tappable row, painted so that a one-line summary can be cut with an ellipsis and a
// reasoning step can wrap over as many lines as it needs. A step that opens (a command's output,
// a long thought) is a stop of Tab too, named by its summary, and Space or Return opens it.
class LogItemRow : public QWidget {
public:
    explicit LogItemRow(LogItemBox *box)
        : QWidget(box)
        , m_box(box)
    {
        // Its height follows its width. Held to its size hint (a fixed height), a wrapped
        // summary narrowed in a taller step was held to its height at the hint's width: the row
        // stood centred in its step, its last lines cut off.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setCursor(Qt::PointingHandCursor);
    }

    // Whether the keyboard reaches the row follows whether the step opens.
    void followStep()
    {
        setFocusPolicy(m_box->canExpand() ? Qt::TabFocus : Qt::NoFocus);
        setAccessibleName(text::shortened(m_box->summary(), 200));
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Layouts ask again and again while the rows around this one change, at the row's width
        // and, for the size hints, at two fixed ones; the answers change only with the step,
        // its open state or the width.
        if (const int *known = m_heights.at(width))
            return *known;
        int height = 0;
        if (m_thought) {
            const int lineHeight = qCeil(QFontMetricsF(bodyFont()).height());
            height = std::max(lineHeight, m_thought->heightForWidth(qFloor(textWidth(width)))) + 2 * rowInset;
        } else {
            height = rowHeight(m_box->summary(), isSingleLine(), textWidth(width));
        }
        m_heights.keep(width, height);
        return height;
    }
    // The step or its open state changed: the height is measured anew.
    void forgetHeight()
    {
        followThought();
        m_heights.forget();
        updateGeometry();
    }
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }
    // The row's height comes with its width (heightForWidth); at the least it is one line. (Its
    // height at the narrowest width would stand as the least height it takes at any width: an
    // opened row, whose summary wraps, stood a page tall above its text.)
    QSize minimumSizeHint() const override
    {
        return QSize(120, oneLineRowHeight(QFontMetricsF(bodyFont())));
    }

protected:
    bool event(QEvent *event) override
    {
        // The long thought laid out more of itself as it showed: the row stands at its new height.
        if (event->type() == QEvent::LayoutRequest && m_thought) {
            m_heights.forget();
            updateGeometry();
            placeThought();
        }
        return QWidget::event(event);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        placeThought();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_box->toggleExpanded();
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const int key = event->key();
        if (m_box->canExpand() && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
            if (!event->isAutoRepeat())
                m_box->toggleExpanded();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        update();
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const WorkLogEntry &log = m_box->log();
        const QFontMetricsF body(bodyFont());
        const qreal lineTop = rowInset;

        const QPixmap icon = Icons::pixmap(LogItemBox::workLogIcon(log.type), iconSize, SystemColors::white(),
                                           devicePixelRatioF());
        painter.drawPixmap(QPointF((iconFrame - iconSize) / 2.0, lineTop + (body.height() - iconSize) / 2), icon);

        const qreal right = width();
        const QFont font = timeFont();
        const QString time = LogItemBox::timeText(log.timestamp);
        const qreal timeWidth = QFontMetricsF(font).horizontalAdvance(time);
        painter.setPen(SystemColors::gray());
        painter.setFont(font);
        painter.drawText(QRectF(right - timeWidth, lineTop, timeWidth, body.height()), Qt::AlignVCenter, time);

        if (m_box->canExpand()) {
            // Pointing down while open, turned about its centre.
            const QPixmap chevron = Icons::pixmap(QStringLiteral("chevron.right"), chevronSize,
                                                  SystemColors::gray(), devicePixelRatioF());
            const qreal x = right - timeWidth - spacing - chevronSize;
            painter.save();
            painter.translate(x + chevronSize / 2.0, lineTop + body.height() / 2);
            painter.rotate(90 * m_box->chevronTurn());
            painter.drawPixmap(QPointF(-chevronSize / 2.0, -chevronSize / 2.0), chevron);
            painter.restore();
        }

        if (!m_thought) {
            UncutTextLayout layout;
            layOutSummary(layout, m_box->summary(), isSingleLine(), textWidth(width()));
            painter.setPen(SystemColors::gray());
            layout.draw(&painter, QPointF(iconFrame + spacing, lineTop));
        }
        FocusRing::paint(painter, this, QRectF(rect()).adjusted(1, 1, -1, -1), 6);
    }

private:
    // A long thought is shown by a windowed text where the summary stands; any other step's
    // summary is painted here.
    void followThought()
    {
        const WorkLogEntry &log = m_box->log();
        if (!isLongThought(log)) {
            delete m_thought;
            m_thought = nullptr;
            return;
        }
        if (!m_thought) {
            m_thought = new RowTextView(bodyFont(), this);
            m_thought->setTextColor(SystemColors::gray());
            m_thought->setWrapsRows(true);
            // The row keeps the pointer and the tap; the text is the row's label.
            m_thought->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_thought->setFocusPolicy(Qt::NoFocus);
            m_thought->show();
        }
        if (m_thought->text().size() != log.content.size() || m_thought->text() != log.content)
            m_thought->showText(log.content, thoughtStartRows);
        placeThought();
    }

    void placeThought()
    {
        if (!m_thought || width() <= 0)
            return;
        const int textRoom = qFloor(textWidth(width()));
        m_thought->setGeometry(iconFrame + spacing, rowInset, textRoom, m_thought->heightForWidth(textRoom));
    }

    // More than a window's height of lines.
    static constexpr int thoughtStartRows = 200;

    bool isSingleLine() const
    {
        return m_box->log().type != WorkLogType::reasoning && !m_box->isExpanded();
    }

    qreal textWidth(int width) const
    {
        return summaryWidth(width, m_box->log().timestamp, m_box->canExpand());
    }

    LogItemBox *m_box;
    RowTextView *m_thought = nullptr;
    mutable HeightsAtWidths<3> m_heights;
};

LogItemBox::LogItemBox(const WorkLogEntry &log, bool isExpanded, QWidget *parent)
    : QWidget(parent)
    , m_log(log)
    , m_isExpanded(isExpanded)
    , m_summary(displayText(log))
    , m_canExpand(isExpandable(log))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_row = new LogItemRow(this);
    column->addWidget(m_row);
    connect(&m_chevronTurn, &AnimatedValue::valueChanged, m_row, qOverload<>(&QWidget::update));
    refresh();
}

QString LogItemBox::displayText(const WorkLogEntry &log)
{
    if (!isCommandLike(log.type))
        return log.content;
    // Read from the start as far as the summary shows: a tool's output may be a hundred megabytes.
    SummaryReader reader(log.content);
    QString head;
    QChar c;
    bool ended = false;
    // The text as cleaned and trimmed at its start, until it holds more characters than the
    // summary shows (counted as a reader counts them, so an emoji is never cut in half).
    for (qsizetype wanted = 4 * (summaryLimit + 1);; wanted = std::min(2 * wanted, longestSummary)) {
        while (head.size() < wanted) {
            if (!(head.isEmpty() ? reader.nextOtherThanSpace(&c) : reader.next(&c))) {
                ended = true;
                break;
            }
            head.append(c);
        }
        if (text::longerThan(head, summaryLimit))
            break;
        if (ended)
            return head.trimmed();
        if (head.size() >= longestSummary)
            return wholeCharactersOf(head) + QStringLiteral("...");
    }
    const QString shown = text::graphemePrefix(head, summaryLimit);
    // Cut only when more than white space follows what it shows; else the text ends there.
    const bool more = std::any_of(head.cbegin() + shown.size(), head.cend(), [](QChar c) { return !c.isSpace(); })
        || (!ended && reader.nextOtherThanSpace(&c));
    return more ? shown + QStringLiteral("...") : shown.trimmed();
}

bool LogItemBox::isExpandable(const WorkLogEntry &log)
{
    return (log.type == WorkLogType::toolResult || log.type == WorkLogType::fileChange)
        && text::longerThan(log.content, expandableLimit);
}

QString LogItemBox::workLogIcon(WorkLogType type)
{
    switch (type) {
    case WorkLogType::reasoning:
        return QStringLiteral("lightbulb");
    case WorkLogType::toolCall:
        return QStringLiteral("hammer");
    case WorkLogType::toolResult:
        return QStringLiteral("checkmark.circle");
    case WorkLogType::fileChange:
        return QStringLiteral("doc.badge.plus");
    case WorkLogType::text:
        return QStringLiteral("text.bubble");
    case WorkLogType::skill:
        return QStringLiteral("square.3.layers.3d");
    case WorkLogType::deepResearch:
        return QStringLiteral("scope");
    case WorkLogType::webSearch:
        return QStringLiteral("magnifyingglass");
    case WorkLogType::imageGeneration:
        return QStringLiteral("photo");
    }
    return {};
}

QString LogItemBox::timeText(const QDateTime &timestamp)
{
    return timestamp.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

int LogItemBox::foldedHeight(const WorkLogEntry &log, int width)
{
    // A folded row of any kind but reasoning is one line.
    if (log.type != WorkLogType::reasoning) {
        if (isOneBodyLine(log))
            return oneLineRowHeight(QFontMetricsF(bodyFont()));
        return rowHeight(displayText(log), true, summaryWidth(width, log.timestamp, isExpandable(log)));
    }
    // A long thought is laid out as it shows: until then its row stands at a guess.
    if (isLongThought(log))
        return FoldedHeightGuess()(log, width);
    return rowHeight(log.content, false, summaryWidth(width, log.timestamp, false));
}

bool LogItemBox::isOneBodyLine(const WorkLogEntry &log)
{
    if (log.type == WorkLogType::reasoning)
        return false;
    // The summary's first line, as far as the row can show it (an output may be megabytes long):
    // where it reaches further, it is laid out to be sure. The font is read without the fonts it
    // falls back on, which its metrics count in.
    static const QRawFont body = QRawFont::fromFont(bodyFont());
    static const bool ellipsisInFont = body.supportsCharacter(QChar(0x2026));
    if (!ellipsisInFont)
        return false;
    constexpr qsizetype shownAtMost = 8 * summaryLimit;
    const QStringView content(log.content);
    qsizetype at = 0;
    while (at < content.size() && content.at(at).isSpace())
        ++at;
    for (const qsizetype end = at + shownAtMost; at < content.size(); ++at) {
        if (at == end)
            return false;
        const QChar c = content.at(at);
        if (c == u'\n')
            return true;
        if (c.isHighSurrogate() && at + 1 < content.size() && content.at(at + 1).isLowSurrogate()) {
            if (!body.supportsCharacter(QChar::surrogateToUcs4(c, content.at(at + 1))))
                return false;
            ++at;
        } else if (!body.supportsCharacter(c)) {
            return false;
        }
    }
    return true;
}

LogItemBox::FoldedHeightGuess::FoldedHeightGuess()
{
    const QFontMetricsF body(bodyFont());
    m_averageAdvance = body.averageCharWidth();
    m_lineHeight = body.height();
    m_oneLine = oneLineRowHeight(body);
    // The time's digits take the same width whatever the time.
    m_timeAdvance = QFontMetricsF(timeFont()).horizontalAdvance(QStringLiteral("00:00:00"));
}

int LogItemBox::FoldedHeightGuess::operator()(const WorkLogEntry &log, int width) const
{
    if (log.type != WorkLogType::reasoning)
        return m_oneLine;
    const qreal lineWidth = summaryWidth(width, m_timeAdvance, false);
    const auto linesOf = [&](qreal advance) { return std::max<qreal>(1, std::ceil(advance / lineWidth)); };
    qreal lines = 0;
    qreal advance = 0;
    for (const QChar c : log.content) {
        if (c == u'\n') {
            lines += linesOf(advance);
            advance = 0;
        } else if (!c.isLowSurrogate()) {
            advance += text::isWide(c.unicode()) ? 2 * m_averageAdvance : m_averageAdvance;
        }
    }
    lines += linesOf(advance);
    return qCeil(lines * m_lineHeight) + 2 * rowInset;
}

void LogItemBox::setLog(const WorkLogEntry &log)
{
    if (log.content != m_log.content)
        m_detailShown = false;
    m_log = log;
    m_summary = displayText(log);
    m_canExpand = isExpandable(log);
    refresh();
}

void LogItemBox::setExpanded(bool expanded)
{
    if (expanded == m_isExpanded)
        return;
    m_isExpanded = expanded;
    refresh();
}

void LogItemBox::toggleExpanded()
{
    if (!m_canExpand)
        return;
    m_isExpanded = !m_isExpanded;
    refresh(Transition::easeInOut(toggleMilliseconds));
    Q_EMIT isExpandedChanged(m_isExpanded);
}

bool LogItemBox::isShowingDetail() const
{
    return m_isExpanded && m_canExpand;
}

void LogItemBox::buildDetail()
{
    // Built on the first opening only: a long work log is mostly folded rows, and a folded row
    // costs its summary line and nothing more.
    m_detailText = new StepTextView;
    connect(m_detailText, &RowTextView::completed, this, &LogItemBox::fitDetail);

    m_detail = new SidewaysScrollArea;
    m_detail->setWidget(m_detailText);
    // The text stands on the row as the step's other lines do; the scroll area had given it a
    // filled box of its own, as wide as its longest line, apart from the bar of a text that
    // scrolls itself at the row's edge.
    m_detailText->setAutoFillBackground(false);
    m_detail->setWidgetResizable(false);
    m_detail->setContentsMargins(0, 0, 0, 0);
    // Beside the strip, so that it stays in sight however far the strip is scrolled sideways; shown
    // only for a text that scrolls itself.
    m_detailRows = new QScrollBar(Qt::Vertical);
    m_detailRows->hide();
    m_detailText->setScrollBar(m_detailRows);
    auto *detail = new QWidget;
    auto *detailLayout = new QHBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    detailLayout->addWidget(m_detail, 1);
    detailLayout->addWidget(m_detailRows);
    m_detailBox = new FoldingBox(detail, Qt::Vertical, this);
    // A new box starts folded, so that its first opening can play out like any other.
    m_detailBox->setOpen(false);
    layout()->addWidget(m_detailBox);
}

void LogItemBox::fitDetail()
{
    // The page that holds the row holds its other rows and steps too, and no widget is taller than
    // Qt's limit: a text that would take a good part of it scrolls itself, by rows, in a box of a
    // few dozen lines, and its end is there to reach.
    const bool scrollsItself = m_detailText->wholeHeight() > QWIDGETSIZE_MAX / 4;
    m_detailText->setScrollsByRows(scrollsItself);
    m_detailRows->setVisible(scrollsItself);
    if (scrollsItself) {
        const int height = StepTextView::topInset + scrolledTextRows * m_detailText->rowHeight();
        m_detailText->resize(m_detailText->sizeHint().width(), height);
        m_detail->setFixedHeight(height);
    } else {
        m_detailText->adjustSize();
        m_detail->setFixedHeight(m_detailText->sizeHint().height());
    }
}

void LogItemBox::refresh(const std::optional<Transition> &transition)
{
    const bool showDetail = isShowingDetail();
    if (showDetail) {
        if (!m_detailBox)
            buildDetail();
        // The whole text, uncut and uncleaned; wide lines scroll sideways. A long output shows
        // its first rows at once (no more than the box holds when the text scrolls itself, so
        // that the box only grows), and all of them once a worker has found them.
        if (!m_detailShown) {
            m_detailShown = true;
            m_detailText->showText(m_log.content, scrolledTextRows);
            fitDetail();
        }
    }
    if (m_detailBox)
        m_detailBox->setOpen(showDetail, transition);
    const qreal turn = m_isExpanded ? 1 : 0;
    if (transition)
        m_chevronTurn.moveTo(turn, *transition, this);
    else if (m_chevronTurn.target() != turn)
        m_chevronTurn.setValue(turn);
    m_row->followStep();
    m_row->forgetHeight();
    m_row->update();
    updateGeometry();
}

} // namespace brevanto
