#include "DocumentScrollView.h"

#include "EnhancedMarkdownText.h"

#include "platform/ui/PageKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>

namespace brevanto {

DocumentScrollView::DocumentScrollView(EnhancedMarkdownText *document, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_document(document)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(20);
    takeDocument();
}

void DocumentScrollView::takeDocument()
{
    m_document->setParent(viewport());
    m_document->setContentsMargins(margin, margin, margin, margin);
    m_document->setLaidOutOnDemand(true);
    // A picture that loads, or a block a paint laid out by itself, changes the heights: placed
    // again once the event that did it is over.
    connect(m_document, &EnhancedMarkdownText::documentHeightChanged, this, &DocumentScrollView::place,
            Qt::QueuedConnection);
}

void DocumentScrollView::replaceDocument(EnhancedMarkdownText *document)
{
    // The block at the top of the view is the same block in the new document: a file's start
    // reads as the first blocks of the whole.
    const qreal value = verticalScrollBar()->value();
    m_anchor.reset();
    if (m_document->layoutWidth() > 0 && m_document->blockCount() > 0 && document->blockCount() > 0) {
        const int block = std::min(m_document->blockAt(value), document->blockCount() - 1);
        m_anchor = Anchor{block, m_document->blockTop(block) - value};
    }
    delete m_document;
    m_document = document;
    takeDocument();
    place();
    m_document->show();
}

int DocumentScrollView::documentWidth() const
{
    return std::min(viewport()->width(), maximumTextWidth + 2 * margin);
}

bool DocumentScrollView::viewportEvent(QEvent *event)
{
    // The viewport narrows when the scroll bar shows: placed for the width it has.
    if (event->type() == QEvent::Resize)
        place();
    return QAbstractScrollArea::viewportEvent(event);
}

void DocumentScrollView::keyPressEvent(QKeyEvent *event)
{
    if (!PageKeys::scrollToAnEnd(*this, event))
        QAbstractScrollArea::keyPressEvent(event);
}

void DocumentScrollView::scrollContentsBy(int, int)
{
    place();
}

void DocumentScrollView::place()
{
    if (m_placing)
        return;
    // Showing or hiding the scroll bar changes the width again: placed once more for it.
    for (int pass = 0; pass < 3; ++pass) {
        const int width = viewport()->width();
        placeOnce();
        if (viewport()->width() == width)
            break;
    }
}

void DocumentScrollView::placeOnce()
{
    QScopedValueRollback placing(m_placing, true);
    const int viewHeight = viewport()->height();
    const int available = viewport()->width();
    const int width = documentWidth();
    QScrollBar *bar = verticalScrollBar();
    const qreal value = bar->value();

    // What the person reads stays where it stands: the first block on screen that was laid out
    // already (in a long paragraph, the first of its sections on screen), else the block at the
    // top; kept at its place in the view, or inside it at the same share of its height when the
    // width changes.
    int anchor = -1;
    int anchorSection = 0;
    qreal anchorOffset = 0;
    qreal anchorShare = 0;
    const qreal oldWidth = m_document->layoutWidth();
    // A document that took the place of the one shown keeps the block the person read, even at
    // the end of what showed before.
    const bool replaced = m_anchor.has_value();
    if (m_anchor) {
        anchor = m_anchor->block;
        anchorOffset = m_anchor->offset;
        m_anchor.reset();
    } else if (oldWidth > 0 && m_document->blockCount() > 0) {
        anchor = m_document->blockAt(value);
        anchorSection = m_document->sectionAt(anchor, value);
        bool found = false;
        for (int index = anchor; !found && index < m_document->blockCount(); ++index) {
            if (m_document->blockTop(index) >= value + viewHeight)
                break;
            for (int section = m_document->sectionAt(index, value); section < m_document->sectionCount(index); ++section) {
                if (m_document->sectionTop(index, section) >= value + viewHeight)
                    break;
                if (m_document->isLaidOutDownTo(index, section, value + viewHeight)) {
                    anchor = index;
                    anchorSection = section;
                    found = true;
                    break;
                }
            }
        }
        anchorOffset = m_document->sectionTop(anchor, anchorSection) - value;
        const qreal height = m_document->sectionHeight(anchor, anchorSection);
        anchorShare = anchorOffset < 0 && height > 0 ? -anchorOffset / height : 0;
    }
    const bool widthChanged = oldWidth != width;
    m_document->setLayoutWidth(width);
    // A view at its end (the bar dragged to its end, the End key) stays at the end while the
    // blocks there turn from estimated heights into laid-out ones: the end showed only after
    // some more turns of the wheel, the bar at its end all along. A view at its start (Home) stays
    // at the start: a block on screen below blocks standing at estimates (a code block or a rule
    // laid out before a resize) is no place to keep, the top is.
    const bool atEnd = !replaced && bar->maximum() > 0 && value >= bar->maximum();
    const bool atStart = !replaced && value <= 0;

    qreal top = value;
    for (int pass = 0; pass < 4; ++pass) {
        if (atEnd) {
            top = m_document->documentHeight() - viewHeight;
        } else if (atStart) {
            top = 0;
        } else if (anchor >= 0) {
            const qreal offset = widthChanged && anchorOffset < 0
                ? -anchorShare * m_document->sectionHeight(anchor, anchorSection)
                : anchorOffset;
            top = m_document->sectionTop(anchor, anchorSection) - offset;
        }
        top = std::clamp<qreal>(top, 0, std::max<qreal>(0, m_document->documentHeight() - viewHeight));
        // Half a screen beyond what shows either way, so that a block is laid out before it comes
        // into view and the view can keep its place when it changes.
        if (!m_document->layOutArea(top - viewHeight / 2.0, top + viewHeight * 1.5))
            break;
    }

    const int total = qCeil(m_document->documentHeight());
    bar->setRange(0, std::max(0, total - viewHeight));
    bar->setPageStep(viewHeight);
    bar->setValue(atEnd ? bar->maximum() : qRound(top));
    // A widget is at most QWIDGETSIZE_MAX tall (a document of some 40 MB of markdown is taller):
    // a document taller than a band is shown through a widget over the band of it around the
    // view, the band moved on by half its height as the view reaches its second half.
    const int shown = bar->value();
    const int origin = total <= bandHeight ? 0 : shown / (bandHeight / 2) * (bandHeight / 2);
    m_document->setOrigin(origin);
    m_document->setGeometry((available - width) / 2, origin - shown, width, std::min(total - origin, bandHeight));
}

} // namespace brevanto
