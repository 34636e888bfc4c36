#include "MarkdownText.h"

#include "platform/ExternalBrowser.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QtMath>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

namespace brevanto {

MarkdownText::MarkdownText(const QString &content, QWidget *parent)
    : QWidget(parent)
    , m_layout(content)
{
    setMouseTracking(true);
    // A reply that grows gets taller at its bottom: only what it adds is painted then (a new
    // width lays the text out anew and paints it all, see resizeEvent).
    setAttribute(Qt::WA_StaticContents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MarkdownText::setContent(const QString &content)
{
    // A text that grew piece by piece is laid out as its pieces came; set whole (a streamed reply
    // that ended) it shows what the whole text lays out, even when it is the same text.
    if (content == m_layout.content() && !m_grown)
        return;
    m_grown = false;
    m_layout.setContent(content);
    updateGeometry();
    update();
}

void MarkdownText::appendContent(QStringView text)
{
    if (text.isEmpty())
        return;
    const int oldHeight = laidOutHeight();
    m_grown = true;
    m_layout.append(text);
    showChange(oldHeight);
}

void MarkdownText::truncateContent(qsizetype size)
{
    if (size >= content().size())
        return;
    const int oldHeight = laidOutHeight();
    m_grown = true;
    m_layout.truncate(size);
    showChange(oldHeight);
}

int MarkdownText::laidOutHeight() const
{
    // The height laid out last is kept: asking for it again costs nothing.
    return width() > 0 && m_layout.laidOutWidth() == width() ? heightForWidth(width()) : -1;
}

void MarkdownText::showChange(int oldHeight)
{
    if (width() > 0) {
        const int newHeight = qCeil(m_layout.heightForWidth(width()));
        // Only what the new text changed is painted again: the last lines of its block.
        const int top = qFloor(m_layout.changedTop());
        update(QRect(0, top, width(), std::max(newHeight, oldHeight) - top));
        if (newHeight == oldHeight)
            return;
    }
    updateGeometry();
}

int MarkdownText::heightForWidth(int width) const
{
    return qCeil(m_layout.heightForWidth(width));
}

QSize MarkdownText::sizeHint() const
{
    // Replies take the width they are given; the hint only has to be sensible on its own.
    const int width = m_layout.laidOutWidth() > 0 ? int(m_layout.laidOutWidth()) : 600;
    return QSize(width, heightForWidth(width));
}

QSize MarkdownText::minimumSizeHint() const
{
    return QSize(80, 0);
}

void MarkdownText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_layout.heightForWidth(width());
    if (event->oldSize().width() != width())
        update();
}

void MarkdownText::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setClipRect(event->rect());
    m_layout.heightForWidth(width());
    m_layout.paint(painter, QPointF(0, 0));
}

void MarkdownText::mouseMoveEvent(QMouseEvent *event)
{
    m_layout.heightForWidth(width());
    setCursor(m_layout.linkAt(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void MarkdownText::mousePressEvent(QMouseEvent *event)
{
    m_layout.heightForWidth(width());
    m_pressedLink = event->button() == Qt::LeftButton ? m_layout.linkAt(event->position()) : std::nullopt;
    if (!m_pressedLink)
        QWidget::mousePressEvent(event);
}

void MarkdownText::mouseReleaseEvent(QMouseEvent *event)
{
    const std::optional<QUrl> pressed = std::exchange(m_pressedLink, std::nullopt);
    if (pressed && event->button() == Qt::LeftButton && m_layout.linkAt(event->position()) == pressed) {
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
    if (delta.x() != 0 && m_layout.scrollCodeBlockAt(event->position(), -delta.x())) {
        update();
        event->accept();
        return;
    }
    event->ignore();
}

} // namespace brevanto
