#include "MarkdownText.h"

#include "platform/ExternalBrowser.h"
#include "platform/Memory.h"
#include "platform/ui/Fonts.h"

#include <QCoroFuture>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QtConcurrent>
#include <QtMath>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>

namespace brevanto {

MarkdownText::MarkdownText(const QString &content, QWidget *parent)
    : WindowedText(parent)
    , m_layout(std::make_unique<MarkdownLayout>())
{
    setMouseTracking(true);
    // A reply that grows gets taller at its bottom: only what it adds is painted then (a new
    // width lays the text out anew and paints it all, see resizeEvent).
    setAttribute(Qt::WA_StaticContents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setContent(content);
}

MarkdownText::~MarkdownText()
{
    if (m_stopReading)
        m_stopReading->store(true, std::memory_order_relaxed);
    // A long text's many small pieces, here and in its document (which goes after this), give their
    // pages back once the view around it is gone: the allocator kept them, about 170 MB for each
    // megabyte of a reply laid out whole, and some tens of megabytes for one shown as a document.
    if (content().size() > longText)
        Memory::giveBackSoon();
    dropLayout();
}

const QString &MarkdownText::content() const
{
    return m_document || m_reading ? m_content : m_layout->content();
}

void MarkdownText::setContent(const QString &content)
{
    if (content.size() > longText) {
        if ((m_reading || m_document) && content == m_content)
            return;
        // Read on a worker. What shows meanwhile stays when it is the text grown piece by piece
        // (a streamed reply that ended); anything else gives way at once.
        if (m_document || (!m_grown && content != m_layout->content())) {
            delete m_document;
            dropLayout();
        }
        if (m_stopReading)
            m_stopReading->store(true, std::memory_order_relaxed);
        m_stopReading = std::make_shared<std::atomic_bool>(false);
        m_content = content;
        m_reading = true;
        read(content, ++m_generation);
        updateGeometry();
        update();
        return;
    }
    // A text that grew piece by piece is laid out as its pieces came; set whole (a streamed reply
    // that ended) it shows what the whole text lays out, even when it is the same text.
    const bool wasLong = m_reading || m_document;
    leaveDocument();
    if (!wasLong && content == m_layout->content() && !m_grown)
        return;
    m_grown = false;
    m_layout->setContent(content);
    updateGeometry();
    update();
}

QCoro::Task<> MarkdownText::read(QString content, quint64 generation)
{
    QPointer<MarkdownText> self(this);
    const std::shared_ptr<const EnhancedMarkdownText::Measures> measures = EnhancedMarkdownText::measures();
    const std::shared_ptr<std::atomic_bool> stop = m_stopReading;
    // A statement of its own: the future is awaited once it is made.
    QFuture<std::shared_ptr<EnhancedMarkdownText::Prepared>> reading =
        QtConcurrent::run([content = std::move(content), measures, stop] {
            return EnhancedMarkdownText::prepareReply(content, *measures,
                                                      [stop] { return stop->load(std::memory_order_relaxed); });
        });
    std::shared_ptr<EnhancedMarkdownText::Prepared> prepared = co_await reading;
    // A text set again meanwhile, or a view gone, takes nothing of it.
    if (!self || generation != self->m_generation || !prepared)
        co_return;
    self->showDocument(std::move(prepared));
}

void MarkdownText::showDocument(std::shared_ptr<EnhancedMarkdownText::Prepared> prepared)
{
    auto *document = new EnhancedMarkdownText(std::move(prepared), std::nullopt, std::nullopt, this);
    document->setLaidOutOnDemand(true);
    document->setTextCursorShape(Qt::ArrowCursor);
    // A paint that found blocks not laid out laid them out itself: whoever shows the text places it
    // again.
    connect(document, &EnhancedMarkdownText::documentHeightChanged, this, [this] { updateGeometry(); });
    m_document = document;
    m_reading = false;
    m_grown = false;
    m_stopReading.reset();
    dropLayout();
    document->setGeometry(rect());
    document->show();
    updateGeometry();
    update();
    Q_EMIT documentShown();
}

void MarkdownText::leaveDocument()
{
    if (m_stopReading)
        m_stopReading->store(true, std::memory_order_relaxed);
    m_stopReading.reset();
    if (m_reading)
        ++m_generation;
    m_reading = false;
    delete m_document;
    m_content.clear();
}

void MarkdownText::dropLayout()
{
    if (m_layout->content().isEmpty())
        return;
    std::unique_ptr<MarkdownLayout> old = std::exchange(m_layout, std::make_unique<MarkdownLayout>());
    // A long text's pieces go on a worker and give their pages back; a short one's go here.
    if (old->content().size() > longText)
        Memory::freeAway(std::move(old));
}

void MarkdownText::appendContent(QStringView text)
{
    if (text.isEmpty())
        return;
    if (m_reading || m_document) {
        // A long text grows from its whole layout (a streamed reply shown again while it streams).
        const QString whole = m_content;
        leaveDocument();
        if (m_layout->content() != whole)
            m_layout->setContent(whole);
    }
    const int oldHeight = laidOutHeight();
    m_grown = true;
    m_layout->append(text);
    showChange(oldHeight);
}

void MarkdownText::truncateContent(qsizetype size)
{
    if (size >= content().size())
        return;
    if (m_reading || m_document) {
        const QString whole = m_content;
        leaveDocument();
        if (m_layout->content() != whole)
            m_layout->setContent(whole);
    }
    const int oldHeight = laidOutHeight();
    m_grown = true;
    m_layout->truncate(size);
    showChange(oldHeight);
}

int MarkdownText::laidOutHeight() const
{
    // The height laid out last is kept: asking for it again costs nothing.
    return width() > 0 && m_layout->laidOutWidth() == width() ? heightForWidth(width()) : -1;
}

void MarkdownText::showChange(int oldHeight)
{
    if (width() > 0) {
        const int newHeight = qCeil(m_layout->heightForWidth(width()));
        // Only what the new text changed is painted again: the last lines of its block.
        const int top = qFloor(m_layout->changedTop());
        update(QRect(0, top, width(), std::max(newHeight, oldHeight) - top));
        if (newHeight == oldHeight)
            return;
    }
    updateGeometry();
}

bool MarkdownText::layOutArea(qreal top, qreal bottom)
{
    if (!m_document || m_document->layoutWidth() <= 0 || !m_document->layOutArea(top, bottom))
        return false;
    // The blocks after one laid out taller or shorter than its estimate moved.
    m_document->update();
    updateGeometry();
    return true;
}

MarkdownText::Place MarkdownText::placeAt(qreal y) const
{
    Place place;
    place.y = y;
    QRectF block;
    if (m_document) {
        if (m_document->blockCount() == 0 || m_document->layoutWidth() <= 0)
            return place;
        place.block = m_document->blockAt(y);
        block = QRectF(0, m_document->blockTop(place.block), m_document->layoutWidth(), m_document->blockHeight(place.block));
        place.width = m_document->layoutWidth();
    } else if (showsLayout() && m_layout->laidOutWidth() > 0) {
        const qsizetype found = m_layout->blockReaching(y);
        if (found == m_layout->blockCount())
            return place;
        place.block = int(found);
        block = m_layout->blockRect(found);
        place.width = m_layout->laidOutWidth();
    } else {
        return place;
    }
    place.offset = y - block.top();
    place.share = block.height() > 0 ? std::clamp<qreal>(place.offset / block.height(), 0, 1) : 0;
    return place;
}

qreal MarkdownText::yOf(const Place &place) const
{
    if (place.block < 0)
        return place.y;
    QRectF block;
    qreal width = -1;
    if (m_document) {
        if (place.block >= m_document->blockCount() || m_document->layoutWidth() <= 0)
            return place.y;
        block = QRectF(0, m_document->blockTop(place.block), 0, m_document->blockHeight(place.block));
        width = m_document->layoutWidth();
    } else if (showsLayout() && place.block < m_layout->blockCount()) {
        block = m_layout->blockRect(place.block);
        width = m_layout->laidOutWidth();
    } else {
        return place.y;
    }
    // At another width the block's lines wrap otherwise: the same share of it.
    return block.top() + (width == place.width ? place.offset : place.share * block.height());
}

int MarkdownText::heightForWidth(int width) const
{
    if (m_document)
        return m_document->heightForWidth(width);
    if (m_reading && m_layout->content().isEmpty()) {
        // The room of a text still being read: its lines at the body's average advance.
        static const QFontMetricsF metrics(Fonts::system(15));
        const qreal lines = std::ceil(m_content.size() * metrics.averageCharWidth() / std::max(1, width));
        return qCeil(lines * (metrics.height() + 4));
    }
    return qCeil(m_layout->heightForWidth(width));
}

QSize MarkdownText::sizeHint() const
{
    // Replies take the width they are given; the hint only has to be sensible on its own.
    const qreal laidOut = m_document ? m_document->layoutWidth() : m_layout->laidOutWidth();
    const int width = laidOut > 0 ? int(laidOut) : 600;
    return QSize(width, heightForWidth(width));
}

QSize MarkdownText::minimumSizeHint() const
{
    return QSize(80, 0);
}

void MarkdownText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_document) {
        m_document->setGeometry(rect());
        return;
    }
    m_layout->heightForWidth(width());
    if (event->oldSize().width() != width())
        update();
}

void MarkdownText::paintEvent(QPaintEvent *event)
{
    // A long text's document paints itself.
    if (!showsLayout())
        return;
    QPainter painter(this);
    painter.setClipRect(event->rect());
    m_layout->heightForWidth(width());
    m_layout->paint(painter, QPointF(0, 0));
}

void MarkdownText::mouseMoveEvent(QMouseEvent *event)
{
    m_layout->heightForWidth(width());
    setCursor(m_layout->linkAt(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void MarkdownText::mousePressEvent(QMouseEvent *event)
{
    m_layout->heightForWidth(width());
    m_pressedLink = event->button() == Qt::LeftButton ? m_layout->linkAt(event->position()) : std::nullopt;
    if (!m_pressedLink)
        QWidget::mousePressEvent(event);
}

void MarkdownText::mouseReleaseEvent(QMouseEvent *event)
{
    const std::optional<QUrl> pressed = std::exchange(m_pressedLink, std::nullopt);
    if (pressed && event->button() == Qt::LeftButton && m_layout->linkAt(event->position()) == pressed) {
        // Only web and mail addresses leave the app; the opener refuses every other scheme.
        ExternalBrowser::open(*pressed);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void MarkdownText::wheelEvent(QWheelEvent *event)
{
    // Sideways scrolling moves the code block under the pointer; everything else goes on to the
    // message list.
    QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 4 : event->pixelDelta();
    if (delta.x() == 0 && (event->modifiers() & Qt::ShiftModifier))
        delta = QPoint(delta.y(), 0);
    if (delta.x() != 0 && m_layout->scrollCodeBlockAt(event->position(), -delta.x())) {
        update();
        event->accept();
        return;
    }
    event->ignore();
}

} // namespace brevanto
