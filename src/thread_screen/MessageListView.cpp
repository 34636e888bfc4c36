#include "MessageListView.h"

#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/Console.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/Animations.h"
#include "platform/ui/Banner.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/PageKeys.h"
#include "rendering/CreatedFilesPreview.h"
#include "rendering/WindowedText.h"
#include "threads/ThreadsManager.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

namespace brevanto {

namespace {

constexpr int sidePadding = 16;
constexpr int topPadding = 20;
constexpr int bottomPadding = 20;

// A bubble's report goes out through the threads store; the bubble thanks the person when the
// service took it, or says why it did not, if the row is still built by then.
QCoro::Task<> sendReport(QPointer<MessageBubble> bubble, ContentReportRequest report)
{
    try {
        co_await ThreadsManager::shared().reportContent(std::move(report));
    } catch (const std::exception &) {
        const QString why = describe(std::current_exception());
        Console::line(QStringLiteral("Failed to submit report: ") + why);
        if (bubble)
            bubble->reportFailed(why);
        co_return;
    }
    if (bubble)
        bubble->reportAccepted();
}

// What keeps a built row: the bubble or the thinking row, and the created-files strip below.
class RowWidget : public QWidget {
public:
    explicit RowWidget(QWidget *parent)
        : QWidget(parent)
    {
        // Paints nothing of its own: a row that grows leaves what it showed alone.
        setAttribute(Qt::WA_StaticContents);
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(8);
    }
    QVBoxLayout *column() const { return m_column; }
    MessageBubble *bubble = nullptr;
    CreatedFilesPreview *files = nullptr;
    MessageListView::Row::Kind kind = MessageListView::Row::Kind::bubble;

private:
    QVBoxLayout *m_column;
};

// A text this long (a command's output of megabytes) is not read whole for a row's fingerprint:
// the view takes a row's fingerprint at every streamed event, and hashing a 100 MB output took a
// tenth of a second each time.
constexpr qsizetype wholeHashLimit = 64 * 1024;

void hashText(size_t &seed, const QString &text)
{
    if (text.size() <= wholeHashLimit) {
        seed = qHashMulti(seed, text);
        return;
    }
    // Its length, where its characters are kept (a copy shares them; a text changed in place or
    // made anew has them elsewhere while the row that showed the old one holds it), its start and
    // end, and pieces spread through it.
    constexpr qsizetype piece = 1024;
    constexpr qsizetype spread = 64;
    const QStringView view(text);
    seed = qHashMulti(seed, text.size(), quintptr(text.constData()), view.first(piece), view.last(piece));
    const qsizetype step = (text.size() - 16) / spread;
    for (qsizetype at = 0; at < spread; ++at)
        seed = qHashMulti(seed, view.sliced(at * step, 16));
}

} // namespace

MessageListView::MessageListView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    // The thread is read with the keyboard too (the page keys): it shows when it has it.
    FocusRing::frame(this);
    setAccessibleName(L("Messages"));
    // A control of a row that the keyboard reaches comes into sight: Tab past the last reply's
    // work log reaches its pictures, pills and menu below the view's end.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && viewport()->isAncestorOf(now) && FocusRing::shows(now))
            bringIntoView(now);
    });
    const Transition entrance = Transition::easeOut(250);
    m_entrance.setDuration(entrance.milliseconds);
    m_entrance.setEasingCurve(entrance.curve);
    m_entrance.setStartValue(0.0);
    m_entrance.setEndValue(1.0);
    connect(&m_entrance, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyEntrance(value.toReal()); });
    connect(&m_entrance, &QAbstractAnimation::finished, this, [this] { applyEntrance(1.0); });
    // The bar's actions are the person's scrolls (drag, page keys, wheel), never the list's own.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { m_holdEndLine = false; });
}

void MessageListView::bringIntoView(QWidget *control)
{
    constexpr int margin = 8;
    const QRect shown(control->mapTo(viewport(), QPoint(0, 0)), control->size());
    const int room = viewport()->height();
    int by = 0;
    if (shown.top() < margin || shown.height() + 2 * margin > room)
        by = shown.top() - margin;
    else if (shown.bottom() > room - margin)
        by = shown.bottom() - (room - margin);
    if (by == 0)
        return;
    // The person moved in the thread: it no longer follows its end.
    m_holdEndLine = false;
    verticalScrollBar()->setValue(verticalScrollBar()->value() + by);
}

MessageListView::~MessageListView()
{
    m_entrance.stop();
    // Rows still fading out go first, while the list their fades report to is whole.
    for (const Leaving &leaving : std::exchange(m_leaving, {}))
        delete leaving.widget.data();
}

void MessageListView::retireTrailingWidget()
{
    Entry &e = *m_trailing;
    if (!e.thinking || !e.widget || !Animations::shouldAnimate(this)) {
        dropWidget(e);
        return;
    }
    // "Thinking..." leaves with a fade where it stood, as the reply comes in over it.
    QWidget *widget = std::exchange(e.widget, nullptr);
    --m_builtCount;
    widget->removeEventFilter(this);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_entering == widget) {
        m_entrance.stop();
        m_entering = nullptr;
        m_entranceProgress = 1.0;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    const qreal from = effect->opacity();
    auto *fade = new QVariantAnimation(widget);
    const Transition transition = Transition::easeOut(250);
    fade->setDuration(transition.milliseconds);
    fade->setEasingCurve(transition.curve);
    fade->setStartValue(from);
    fade->setEndValue(0.0);
    connect(fade, &QVariantAnimation::valueChanged, effect, [effect](const QVariant &value) { effect->setOpacity(value.toReal()); });
    connect(fade, &QAbstractAnimation::finished, this, [this, widget = QPointer<QWidget>(widget)] {
        m_leaving.removeIf([&widget](const Leaving &leaving) { return leaving.widget == widget; });
        if (widget)
            widget->deleteLater();
    });
    m_leaving.append({widget, e.offset});
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

int MessageListView::entranceOffset() const
{
    if (!m_trailing || !m_trailing->widget || m_trailing->widget != m_entering)
        return 0;
    return qRound((1.0 - m_entranceProgress) * entranceSlide);
}

void MessageListView::startEntrance()
{
    m_entrance.stop();
    m_entering = m_trailing ? m_trailing->widget : nullptr;
    if (!m_entering || !Animations::shouldAnimate(this)) {
        applyEntrance(1.0);
        return;
    }
    applyEntrance(0.0);
    m_entrance.start();
}

void MessageListView::applyEntrance(qreal progress)
{
    m_entranceProgress = progress;
    QWidget *widget = m_entering;
    if (!widget || !m_trailing || m_trailing->widget != widget) {
        m_entering = nullptr;
        m_entranceProgress = 1.0;
        return;
    }
    if (progress >= 1.0) {
        // A row fully in carries no effect: effects inside effects do not paint, and one costs a
        // redraw through a pixmap.
        widget->setGraphicsEffect(nullptr);
        m_entering = nullptr;
    } else {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(widget);
            widget->setGraphicsEffect(effect);
        }
        effect->setOpacity(progress);
    }
    const int scroll = verticalScrollBar()->value();
    widget->move(widget->x(), m_trailing->offset - scroll + qRound((1.0 - progress) * entranceSlide));
}

void MessageListView::endTallEntrance()
{
    // A row taller than the view is in at once: its fade draws the whole row through a picture of
    // its size at every frame, and a reply that grows while it comes in (its events read in a
    // burst) may be tens of thousands of pixels tall by then.
    if (m_entering && m_trailing && m_trailing->widget == m_entering && m_entering->height() > viewport()->height()) {
        m_entrance.stop();
        applyEntrance(1.0);
    }
}

size_t MessageListView::fingerprintOf(const Row &row)
{
    // Everything a row shows except the bubble value's own identity and time, which may be new at
    // every build and change nothing on screen.
    const MessageBubble::Fields &f = row.bubble;
    size_t seed = qHashMulti(0, int(row.kind), int(f.message.role), f.showHeader, f.isStreaming);
    hashText(seed, f.message.content);
    hashText(seed, f.agentName.value_or(QString()));
    hashText(seed, f.environmentName.value_or(QString()));
    hashText(seed, f.environmentId.value_or(QString()));
    hashText(seed, f.threadId.value_or(QString()));
    if (f.message.attachments) {
        for (const MessageAttachment &attachment : *f.message.attachments)
            seed = qHashMulti(seed, attachment.id, attachment.name, attachment.workspacePath.value_or(QString()));
    }
    seed = qHashMulti(seed, f.notice.has_value());
    if (f.notice)
        hashText(seed, *f.notice);
    seed = qHashMulti(seed, f.workLogs.has_value());
    if (f.workLogs) {
        for (const WorkLogEntry &step : *f.workLogs) {
            seed = qHashMulti(seed, step.id, step.output.has_value());
            hashText(seed, step.content);
            if (step.output)
                hashText(seed, *step.output);
        }
    }
    seed = qHashMulti(seed, row.createdFiles.has_value());
    if (row.createdFiles) {
        for (const CreatedFile &file : *row.createdFiles)
            seed = qHashMulti(seed, file.id, file.path);
    }
    return seed;
}

size_t MessageListView::fingerprintOf(Entry &entry)
{
    if (!entry.fingerprint)
        entry.fingerprint = fingerprintOf(rowOf(entry));
    return *entry.fingerprint;
}

const MessageListView::Row &MessageListView::rowOf(Entry &entry)
{
    if (!entry.row)
        entry.row = m_source.row(entry.index);
    return *entry.row;
}

int MessageListView::columnWidth() const
{
    return qMax(1, qMin(maxContentWidth, viewport()->width()) - 2 * sidePadding);
}

int MessageListView::estimatedHeight(const Entry &entry, int width)
{
    if (entry.thinking)
        return 24;
    // A rough guess for a row never built at this width; it is measured once it comes near. Only
    // the text's length is read: counting a long thread's line breaks reads every message, which
    // costs about what opening the rest of the thread does. A line break is guessed every 80
    // characters.
    const int charsPerLine = qMax(20, width / 8);
    const int lines = int(entry.textLength / charsPerLine + entry.textLength / 80) + 1;
    int height = lines * 20 + 24;
    if (entry.showHeader)
        height += 40;
    if (entry.hasWorkLog)
        height += 44;
    return height;
}

void MessageListView::sketch(Entry &entry, RowSketch &&sketch)
{
    entry.id = std::move(sketch.id);
    entry.showHeader = sketch.showHeader;
    entry.hasWorkLog = sketch.hasWorkLog;
    entry.textLength = sketch.textLength;
}

void MessageListView::sketch(Entry &entry, const Row &row)
{
    entry.id = row.id;
    entry.thinking = row.kind == Row::Kind::thinking;
    entry.showHeader = row.bubble.showHeader;
    entry.hasWorkLog = row.bubble.workLogs && !row.bubble.workLogs->isEmpty();
    entry.textLength = row.bubble.message.content.size();
}

int MessageListView::heightOf(Entry &entry, int width)
{
    if (entry.heightWidth == width && (entry.measured || !entry.widget))
        return entry.height;
    if (!entry.widget) {
        entry.height = estimatedHeight(entry, width);
        entry.heightWidth = width;
        entry.measured = false;
        return entry.height;
    }
    QWidget *widget = entry.widget;
    widget->ensurePolished();
    const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    entry.height = qMax(1, height);
    entry.heightWidth = width;
    entry.measured = true;
    return entry.height;
}

std::pair<int, int> MessageListView::markOf(Entry &entry, int width)
{
    auto *widget = static_cast<RowWidget *>(entry.widget);
    if (!widget || !widget->bubble)
        return {-1, -1};
    MessageBubble *bubble = widget->bubble;
    QWidget *mark = bubble->shownText();
    if (!mark || mark->isHidden())
        return {-1, -1};
    // Laid out at its new size now, rather than when its pending layout requests come round.
    const int height = heightOf(entry, width);
    if (widget->size() != QSize(width, height))
        widget->resize(width, height);
    widget->layout()->activate();
    if (bubble->layout())
        bubble->layout()->activate();
    const int top = mark->mapTo(widget, QPoint(0, 0)).y();
    return {top, top + mark->height()};
}

int MessageListView::endOf(Entry &entry, int width)
{
    const int textEnd = markOf(entry, width).second;
    auto *widget = static_cast<RowWidget *>(entry.widget);
    const Banner *notice = widget && widget->bubble ? widget->bubble->notice() : nullptr;
    if (textEnd < 0 || !notice || notice->isHidden())
        return textEnd;
    return qMax(textEnd, notice->mapTo(widget, QPoint(0, notice->height())).y());
}

void MessageListView::recordMark(Entry &entry, int width)
{
    std::tie(entry.markTop, entry.markBottom) = markOf(entry, width);
    entry.endBottom = endOf(entry, width);
    // Where in its text the view's top falls, while it falls inside it: read now, when what shows
    // is laid out, and kept for the next layout (by then a long text may stand otherwise).
    entry.textPlace.reset();
    const WindowedText *text = textOf(entry);
    const int inText = verticalScrollBar()->value() - entry.offset - entry.markTop;
    if (text && entry.markTop >= 0 && inText > 0 && inText < entry.markBottom - entry.markTop)
        entry.textPlace = text->placeAt(inText);
}

void MessageListView::recordMarks()
{
    const int width = columnWidth();
    for (Entry &e : m_rows) {
        if (e.widget)
            recordMark(e, width);
    }
    if (m_trailing && m_trailing->widget)
        recordMark(*m_trailing, width);
}

QWidget *MessageListView::build(const Row &row)
{
    auto *widget = new RowWidget(viewport());
    widget->kind = row.kind;
    refill(widget, row);
    widget->show();
    // A row's parts may change their size after it was measured (parts added to a shown row
    // appear a turn later, text is laid out again): its layout then asks to be redone.
    widget->installEventFilter(this);
    return widget;
}

void MessageListView::refill(QWidget *target, const Row &row)
{
    auto *widget = static_cast<RowWidget *>(target);
    if (row.kind == Row::Kind::thinking) {
        if (widget->column()->count() == 0) {
            auto *line = new QWidget(widget);
            auto *layout = new QHBoxLayout(line);
            layout->setContentsMargins(4, 0, 4, 0);
            layout->setSpacing(12);
            auto *spinner = new BusyIndicator(line);
            spinner->setColor(AppTheme::textSecondary());
            auto *label = new QLabel(L("Thinking..."), line);
            label->setFont(Fonts::system(15));
            label->setProperty("textRole", QStringLiteral("secondary"));
            layout->addWidget(spinner);
            layout->addWidget(label);
            layout->addStretch();
            widget->column()->addWidget(line);
        }
        return;
    }
    if (widget->bubble)
        widget->bubble->setFields(row.bubble);
    else {
        widget->bubble = new MessageBubble(row.bubble, widget);
        widget->column()->addWidget(widget->bubble);
        connect(widget->bubble, &MessageBubble::reportRequested, widget->bubble,
                [bubble = QPointer<MessageBubble>(widget->bubble)](const ContentReportRequest &report) {
                    sendReport(bubble, report);
                });
        // The row the bubble shows at the moment of the click: a row's widget may change hands.
        connect(widget->bubble, &MessageBubble::noticeDismissed, this, [this, widget] {
            if (const Entry *row = entryOf(widget))
                Q_EMIT noticeDismissed(row->id);
        });
    }
    if (widget->files) {
        delete widget->files;
        widget->files = nullptr;
    }
    if (row.createdFiles) {
        widget->files = new CreatedFilesPreview(*row.createdFiles, row.createdFilesEnvironmentId, widget);
        widget->column()->addWidget(widget->files);
    }
}

void MessageListView::ensureBuilt(Entry &entry)
{
    if (entry.widget)
        return;
    entry.widget = build(rowOf(entry));
    entry.heightWidth = -1;
    ++m_builtCount;
}

void MessageListView::dropWidget(Entry &entry)
{
    if (!entry.widget)
        return;
    entry.widget->deleteLater();
    entry.widget = nullptr;
    // The measured height stays valid for this width; the row is not built again to learn it.
    --m_builtCount;
}

WindowedText *MessageListView::textOf(const Entry &entry)
{
    auto *widget = static_cast<RowWidget *>(entry.widget);
    WindowedText *text = widget && widget->bubble ? widget->bubble->shownText() : nullptr;
    return text && !text->isHidden() ? text : nullptr;
}

void MessageListView::layOutTextNearView(Entry &entry, int width, int rowTop, int scroll, int viewHeight)
{
    WindowedText *text = textOf(entry);
    if (!text || !text->laysOutAsItShows())
        return;
    const int textTop = markOf(entry, width).first;
    if (textTop < 0)
        return;
    // Half a screen beyond what shows either way, so that a block is laid out before it comes
    // into view and the view can keep its place when it changes.
    const qreal top = scroll - viewHeight / 2.0 - rowTop - textTop;
    const qreal bottom = scroll + viewHeight * 1.5 - rowTop - textTop;
    if (bottom < 0 || top > text->height() || !text->layOutArea(top, bottom))
        return;
    // Measured again with the text's new height.
    static_cast<RowWidget *>(entry.widget)->bubble->updateGeometry();
    entry.heightWidth = -1;
}

MessageListView::Entry *MessageListView::entry(const QString &id)
{
    return const_cast<Entry *>(std::as_const(*this).entry(id));
}

const MessageListView::Entry *MessageListView::entry(const QString &id) const
{
    if (m_trailing && m_trailing->id == id)
        return &*m_trailing;
    for (const Entry &e : m_rows) {
        if (e.id == id)
            return &e;
    }
    return nullptr;
}

void MessageListView::setRows(QList<Row> rows)
{
    auto held = std::make_shared<const QList<Row>>(std::move(rows));
    RowSource source;
    source.count = held->size();
    source.sketch = [held](qsizetype index) {
        const Row &row = held->at(index);
        return RowSketch{row.id, row.bubble.message.content.size(), row.bubble.showHeader,
                         row.bubble.workLogs && !row.bubble.workLogs->isEmpty()};
    };
    source.row = [held](qsizetype index) { return held->at(index); };
    setRows(std::move(source));
}

void MessageListView::setRows(RowSource source)
{
    // Updates mostly bring the same rows in the same order (one more at the end, a changed log):
    // a row is looked for at its own place first, by id only when that fails.
    QHash<QString, qsizetype> previous;
    bool indexed = false;
    // Whether the view shows the end of the list as the reply that arrived becomes a row.
    const bool followsEnd = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    auto previousEntry = [&](qsizetype index, const QString &id) -> Entry * {
        if (index < m_rows.size() && m_rows.at(index).id == id)
            return &m_rows[index];
        if (!indexed) {
            previous.reserve(m_rows.size());
            for (qsizetype i = 0; i < m_rows.size(); ++i)
                previous.insert(m_rows.at(i).id, i);
            indexed = true;
        }
        const auto found = previous.constFind(id);
        return found == previous.cend() ? nullptr : &m_rows[*found];
    };

    m_source = std::move(source);
    QList<Entry> next;
    next.reserve(m_source.count);
    // Old rows that a new one took (by id), and new rows that found none.
    QList<bool> matched(m_rows.size(), false);
    QList<qsizetype> unmatched;
    for (qsizetype i = 0; i < m_source.count; ++i) {
        RowSketch rowSketch = m_source.sketch(i);
        Entry e;
        e.index = i;
        Entry *old = m_rows.isEmpty() ? nullptr : previousEntry(i, rowSketch.id);
        if (old)
            matched[old - m_rows.data()] = true;
        if (!old && i == m_source.count - 1 && takeOverTrailing(e)) {
            // Held while the person follows the end from here: until they scroll, whatever the
            // row becomes (its report button, a notice that comes later) is placed around that line.
            m_holdEndLine = followsEnd;
            sketch(e, std::move(rowSketch));
            next.append(std::move(e));
            continue;
        }
        if (!old)
            unmatched.append(i);
        sketch(e, std::move(rowSketch));
        if (old) {
            // The row keeps its widget; only changed data refills it and asks for a new height.
            // A row never read before has nothing to keep but its guess, which is made afresh.
            e.widget = std::exchange(old->widget, nullptr);
            // Where it was, so that the view keeps its place (its height is asked again below).
            e.offset = old->offset;
            e.height = old->height;
            e.markTop = old->markTop;
            e.markBottom = old->markBottom;
            e.endBottom = old->endBottom;
            e.textPlace = old->textPlace;
            if (old->row) {
                e.row = m_source.row(i);
                if (fingerprintOf(*old) == fingerprintOf(e)) {
                    e.heightWidth = old->heightWidth;
                    e.measured = old->measured;
                } else if (e.widget) {
                    refill(e.widget, *e.row);
                }
            }
        }
        next.append(std::move(e));
    }
    // A message the service read back under an id of its own (a stopped reply, the person's
    // message) is the row that stood at its place: it keeps that row's widget and place, and
    // what the person reads there does not move.
    for (qsizetype i : std::as_const(unmatched)) {
        if (i >= m_rows.size() || matched.at(i) || !m_rows.at(i).widget || !m_rows.at(i).row)
            continue;
        Entry &old = m_rows[i];
        Entry &e = next[i];
        Row row = m_source.row(i);
        if (row.kind != old.row->kind || row.bubble.message.role != old.row->bubble.message.role)
            continue;
        e.widget = std::exchange(old.widget, nullptr);
        e.offset = old.offset;
        e.height = old.height;
        e.markTop = old.markTop;
        e.markBottom = old.markBottom;
        e.endBottom = old.endBottom;
        e.textPlace = old.textPlace;
        refill(e.widget, row);
        e.row = std::move(row);
    }
    for (Entry &old : m_rows)
        dropWidget(old);
    m_rows = std::move(next);
    relayout();
}

bool MessageListView::takeOverTrailing(Entry &e)
{
    // The reply that arrives as a stored row (at the end of a run, or read back after a stop)
    // takes the streamed row's place and widget: what the person was reading stays in place.
    if (!m_trailing || !m_trailing->widget || m_trailing->thinking)
        return false;
    Row row = m_source.row(e.index);
    if (row.kind != Row::Kind::bubble || row.bubble.message.role != ChatMessage::MessageRole::assistant)
        return false;
    if (m_entering == m_trailing->widget) {
        m_entrance.stop();
        m_trailing->widget->setGraphicsEffect(nullptr);
        m_entering = nullptr;
        m_entranceProgress = 1.0;
    }
    e.widget = std::exchange(m_trailing->widget, nullptr);
    m_trailing->retired = true;
    e.offset = m_trailing->offset;
    e.height = m_trailing->height;
    e.markTop = m_trailing->markTop;
    e.markBottom = m_trailing->markBottom;
    e.endBottom = m_trailing->endBottom;
    e.textPlace = m_trailing->textPlace;
    refill(e.widget, row);
    e.row = std::move(row);
    return true;
}

void MessageListView::setTrailingRow(const std::optional<Row> &row)
{
    if (!row) {
        if (m_trailing) {
            retireTrailingWidget();
            m_trailing.reset();
            relayout();
        }
        return;
    }
    const size_t fingerprint = fingerprintOf(*row);
    if (m_trailing && m_trailing->id == row->id && m_trailing->row->kind == row->kind) {
        if (fingerprintOf(*m_trailing) == fingerprint)
            return;
        m_trailing->row = *row;
        sketch(*m_trailing, *row);
        m_trailing->fingerprint = fingerprint;
        m_trailing->heightWidth = -1;
        if (m_trailing->retired)
            return;
        if (m_trailing->widget) {
            refill(m_trailing->widget, *row);
            placeTrailing();
            return;
        }
    } else {
        if (m_trailing)
            retireTrailingWidget();
        m_holdEndLine = false;
        Entry e;
        e.row = *row;
        sketch(e, *row);
        e.fingerprint = fingerprint;
        m_trailing = std::move(e);
        relayout();
        startEntrance();
        return;
    }
    relayout();
}

bool MessageListView::appendToTrailingRow(const QString &id, const QString &delta)
{
    if (!m_trailing || m_trailing->id != id || m_trailing->row->kind != Row::Kind::bubble)
        return false;
    m_trailing->row->bubble.message.content.append(delta);
    m_trailing->textLength += delta.size();
    // Hashing the whole text again at every event would cost what the append saves: the next
    // full update of this row refills it instead.
    m_trailing->fingerprint = 0;
    m_trailing->heightWidth = -1;
    if (auto *widget = static_cast<RowWidget *>(m_trailing->widget); widget && widget->bubble) {
        widget->bubble->appendStreamedText(delta);
        // The row is measured and sized from the top at once, so the bubble's own layout never
        // has to fit a taller reply into the old height: it would squeeze the work log above the
        // reply for a moment, and lay out its steps twice at every line.
        widget->bubble->updateGeometry();
        if (placeTrailing())
            widget->layout()->activate();
    }
    return true;
}

bool MessageListView::placeTrailing()
{
    // A list that is not on screen (a thread's screen left behind another) measures and places
    // nothing as the row changes: left at a width narrower than its row can be, the row's layouts
    // asked a streamed reply for its height at a few widths in turn, each a layout of the whole
    // reply, and a long reply held the window. It is placed once the list shows.
    if (!isVisible()) {
        m_placeWhenShown = true;
        return false;
    }
    Entry &e = *m_trailing;
    const int width = columnWidth();
    const int left = (viewport()->width() - width) / 2;
    const bool atBottom = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    const int height = heightOf(e, width);
    e.widget->setGeometry(left, e.offset - verticalScrollBar()->value() + entranceOffset(), width, height);
    endTallEntrance();
    recordMark(e, width);
    m_contentHeight = e.offset + height + bottomPadding;
    m_inLayout = true;
    verticalScrollBar()->setRange(0, m_scrollEnabled ? qMax(0, m_contentHeight - viewport()->height()) : 0);
    m_inLayout = false;
    if (atBottom && verticalScrollBar()->value() != verticalScrollBar()->maximum())
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    return true;
}

QWidget *MessageListView::rowWidget(const QString &id) const
{
    const Entry *e = entry(id);
    return e ? e->widget : nullptr;
}

MessageBubble *MessageListView::bubble(const QString &id) const
{
    auto *widget = static_cast<RowWidget *>(rowWidget(id));
    return widget ? widget->bubble : nullptr;
}

void MessageListView::setScrollEnabled(bool enabled)
{
    m_scrollEnabled = enabled;
    setVerticalScrollBarPolicy(enabled ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (!enabled)
        verticalScrollBar()->setValue(0);
}

void MessageListView::wheelEvent(QWheelEvent *event)
{
    if (m_scrollEnabled)
        QAbstractScrollArea::wheelEvent(event);
}

void MessageListView::keyPressEvent(QKeyEvent *event)
{
    if (!PageKeys::scrollToAnEnd(*this, event))
        QAbstractScrollArea::keyPressEvent(event);
}

void MessageListView::scrollToBottom(const QString &id)
{
    Entry *target = entry(id);
    if (!target || target->retired)
        return;
    // Build and measure the target first, so its place is known exactly.
    if (!target->widget) {
        ensureBuilt(*target);
        relayout();
    }
    // Its place depends on the heights of the rows above it, guessed until they come near: the
    // rows around its new place are built by the scroll, and the place is asked again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int bottom = target->offset + heightOf(*target, columnWidth());
        const int value = qMax(0, bottom + bottomPadding - viewport()->height());
        if (verticalScrollBar()->value() == value)
            break;
        verticalScrollBar()->setValue(value);
    }
}

bool MessageListView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && !m_inLayout) {
        if (m_trailing && m_trailing->widget == watched) {
            // The streaming row is placed alone, so a reply's growth costs the same in any thread.
            m_trailing->heightWidth = -1;
            placeTrailing();
        } else if (Entry *row = entryOf(watched)) {
            const int width = columnWidth();
            const int before = row->height;
            row->heightWidth = -1;
            if (heightOf(*row, width) != before || row->widget->height() != before) {
                // The layout finds what the person reads where the row shows now, and measures
                // it again.
                row->height = before;
                row->heightWidth = -1;
                relayout();
            }
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

MessageListView::Entry *MessageListView::entryOf(const QObject *widget)
{
    for (Entry &e : m_rows) {
        if (e.widget == widget)
            return &e;
    }
    // The row under the stored ones (a followed run's notice is closed there).
    if (m_trailing && m_trailing->widget == widget)
        return &*m_trailing;
    return nullptr;
}

void MessageListView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void MessageListView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    if (std::exchange(m_placeWhenShown, false))
        relayout();
}

void MessageListView::scrollContentsBy(int, int)
{
    relayout();
}

void MessageListView::relayout()
{
    if (m_inLayout)
        return;
    m_inLayout = true;
    const int width = columnWidth();
    const int left = (viewport()->width() - width) / 2;
    const int viewHeight = viewport()->height();
    const bool atBottom = verticalScrollBar()->value() >= verticalScrollBar()->maximum() && verticalScrollBar()->maximum() > 0;

    // What the person looks at stays where it is: rows above it that are built (or measured at a
    // new width) differ from their guessed heights, and the view moves with the first row it shows.
    Entry *anchor = nullptr;
    int anchorShift = 0;
    // Whether the anchor is the row's text rather than its top: a work log above the text that
    // folds (at the end of a run, at Stop) or grows must not move the line being read.
    bool anchorAtMark = false;
    // Inside a long text (a reply, the person's message), the place at the view's top: parts
    // above it that are laid out now (they stood at estimated heights) must not move it either.
    std::optional<WindowedText::Place> anchorInText;
    // Following the end of a reply that has come to its end (finished or stopped), from the list's
    // end and not scrolled since: its last line stays where it is when the row changes around it
    // (its steps fold, its report button comes), and moves up by the room of a notice that comes
    // under it, then or later (a reply that may be cut off), which the person must see. Any other
    // growth of the last row (its created files come, their strip lays out) is followed: the
    // list's end shows the last row whole.
    Entry *endAnchor = nullptr;
    int endShift = 0;
    if (m_holdEndLine) {
        Entry *last = m_trailing && !m_trailing->retired ? nullptr : (m_rows.isEmpty() ? nullptr : &m_rows.last());
        const int scroll = verticalScrollBar()->value();
        if (last && last->widget && last->markBottom >= 0 && last->offset + last->markBottom > scroll) {
            endAnchor = last;
            // From the view's bottom as it was placed: a window made shorter keeps the line above
            // the view's end, where a distance from the top would put it out of sight.
            const int placedHeight = m_placedViewHeight >= 0 ? m_placedViewHeight : viewHeight;
            endShift = scroll + placedHeight - last->offset - last->endBottom;
        }
    }
    if (!atBottom) {
        const int scroll = verticalScrollBar()->value();
        // Only a row in sight: after a jump far away, nothing shown before is kept in place.
        auto consider = [&](Entry &e) {
            if (!anchor && e.widget && e.offset + e.height > scroll && e.offset < scroll + viewHeight) {
                anchor = &e;
                anchorAtMark = e.markTop >= 0 && e.offset + e.markTop < scroll + viewHeight;
                anchorShift = scroll - e.offset - (anchorAtMark ? e.markTop : 0);
                // Only a long text shows blocks at estimated heights. The place was read when the
                // text was last laid out as it showed; scrolled since, the view moved on from it by
                // the difference.
                const WindowedText *text = textOf(e);
                if (anchorAtMark && e.textPlace && text && text->laysOutAsItShows()) {
                    anchorInText = e.textPlace;
                    anchorShift -= qRound(e.textPlace->y);
                }
            }
        };
        for (Entry &e : m_rows)
            consider(e);
        if (m_trailing)
            consider(*m_trailing);
    }

    // Two passes: building the rows that come near may change their heights from the guess, and
    // the view's place with them; rows are dropped only once that place is known.
    for (int pass = 0; pass < 2; ++pass) {
        const int scroll = verticalScrollBar()->value();
        const int nearTop = scroll - viewHeight;
        const int nearBottom = scroll + 2 * viewHeight;
        int y = topPadding;
        auto place = [&](Entry &e) {
            if (e.retired) {
                e.offset = y;
                return;
            }
            const int estimate = heightOf(e, width);
            const bool near = y + estimate >= nearTop && y <= nearBottom;
            if (near) {
                ensureBuilt(e);
                layOutTextNearView(e, width, y, scroll, viewHeight);
            } else if (pass == 1) {
                dropWidget(e);
            }
            e.offset = y;
            y += heightOf(e, width) + rowSpacing;
        };
        for (Entry &e : m_rows)
            place(e);
        if (m_trailing)
            place(*m_trailing);
        if (!m_rows.isEmpty() || (m_trailing && !m_trailing->retired))
            y -= rowSpacing;
        m_contentHeight = y + bottomPadding;
        verticalScrollBar()->setPageStep(viewHeight);
        verticalScrollBar()->setRange(0, m_scrollEnabled ? qMax(0, m_contentHeight - viewHeight) : 0);
        if (endAnchor) {
            const int target = endAnchor->offset + qMax(0, endOf(*endAnchor, width)) + endShift - viewHeight;
            verticalScrollBar()->setValue(qMin(target, verticalScrollBar()->maximum()));
        } else if (atBottom) {
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        } else if (anchor) {
            int target = anchor->offset + (anchorAtMark ? qMax(0, markOf(*anchor, width).first) : 0) + anchorShift;
            if (const WindowedText *text = anchorInText ? textOf(*anchor) : nullptr)
                target += qRound(text->yOf(*anchorInText));
            if (target != scroll)
                verticalScrollBar()->setValue(target);
        }
    }
    const int scroll = verticalScrollBar()->value();
    auto show = [&](Entry &e, int slide) {
        if (e.widget)
            e.widget->setGeometry(left, e.offset - scroll + slide, width, heightOf(e, width));
    };
    for (Entry &e : m_rows)
        show(e, 0);
    if (m_trailing)
        show(*m_trailing, entranceOffset());
    endTallEntrance();
    for (const Leaving &leaving : std::as_const(m_leaving)) {
        if (leaving.widget)
            leaving.widget->move(left, leaving.offset - scroll);
    }
    recordMarks();
    m_placedViewHeight = viewHeight;
    m_inLayout = false;
}

} // namespace brevanto
