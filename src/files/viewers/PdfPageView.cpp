#include "PdfPageView.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPdfPageRenderer>
#include <QRegion>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <optional>

namespace brevanto {

namespace {

// Pages kept rendered on either side of the ones on screen: enough for a scroll to find its
// next page ready, few enough that a long document does not fill the memory with pictures.
constexpr int keptAround = 2;
// Page sizes asked of the engine per idle turn; each costs tens of microseconds.
constexpr int sizesPerTurn = 16;
// A wheel notch scrolls three of these.
constexpr int scrollStep = 20;
// One zoom key press, or one wheel notch with Ctrl, zooms by this factor.
constexpr qreal zoomStep = 1.25;
// Pages up to this many device pixels are rendered whole for scrolling; a page zoomed larger is
// rendered a viewport's span around what shows, so that a few zoomed pages never take hundreds
// of megabytes.
constexpr qint64 maxWholePagePixels = 12'000'000;

// A part of a page at the page's full pixel size. QPdfDocument scales by the clip rectangle's
// span (right minus left, one less than its width) over the image's width, so the rectangle is
// one pixel wider and higher than the image for the part to come out at exactly the scale of
// the whole page, pixel for pixel.
QImage renderPart(QPdfDocument *document, int page, QSize pageSize, QRect part)
{
    QPdfDocumentRenderOptions options;
    options.setScaledSize(pageSize);
    options.setScaledClipRect(QRect(part.topLeft(), part.size() + QSize(1, 1)));
    return document->render(page, part.size(), options);
}

// The engine's pictures are not premultiplied; converted once, they are drawn by the painter's
// fast path at every paint instead of converted on the way each time.
QImage premultiplied(QImage image)
{
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

} // namespace

PdfPageView::PdfPageView(QWidget *parent)
    : QWidget(parent)
    , m_bar(new QScrollBar(Qt::Vertical, this))
    , m_sideBar(new QScrollBar(Qt::Horizontal, this))
{
    setFocusPolicy(Qt::StrongFocus);
    // Every paint covers the view with pages and ground (also behind the scroll bar, which may
    // be see-through), so neither the view nor the widgets behind it fill a background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_bar->setSingleStep(scrollStep);
    m_bar->hide();
    connect(m_bar, &QScrollBar::valueChanged, this, &PdfPageView::scrolled);
    m_sideBar->setSingleStep(scrollStep);
    m_sideBar->hide();
    connect(m_sideBar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

PdfPageView::~PdfPageView()
{
    // The document may be one of this view's children, taken down after this: neither the
    // worker nor its signals may reach a view half gone.
    delete m_renderer;
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
}

int PdfPageView::areaWidth() const
{
    return m_bar->isVisibleTo(this) ? width() - m_bar->width() : width();
}

int PdfPageView::areaHeight() const
{
    return m_sideBar->isVisibleTo(this) ? height() - m_sideBar->height() : height();
}

int PdfPageView::pageWidth() const
{
    const int fit = std::max(1, areaWidth() - m_margins.left() - m_margins.right());
    return std::max(1, qRound(fit * m_zoom));
}

void PdfPageView::zoomAround(qreal zoom, QPointF at)
{
    zoom = std::clamp(zoom, minimumZoom, maximumZoom);
    if (zoom == m_zoom)
        return;
    if (m_pages.isEmpty()) {
        m_zoom = zoom;
        layOut();
        update();
        return;
    }
    // The spot under `at`: a page (the nearest, between pages) and where on it, in fractions of
    // its size, so that it is found again on the page at its new size.
    const QPointF spot = at + QPointF(m_sideBar->value(), m_bar->value());
    const auto below = std::lower_bound(m_pages.cbegin(), m_pages.cend(), spot.y(),
                                        [](const QRect &page, qreal y) { return page.bottom() < y; });
    const int page = below == m_pages.cend() ? int(m_pages.size()) - 1 : int(below - m_pages.cbegin());
    const QRect before = m_pages.at(page);
    const qreal across = (spot.x() - before.left()) / before.width();
    const qreal down = (spot.y() - before.top()) / before.height();
    m_zoom = zoom;
    layOut();
    const QRect after = m_pages.at(page);
    m_sideBar->setValue(qRound(after.left() + across * after.width() - at.x()));
    m_bar->setValue(qRound(after.top() + down * after.height() - at.y()));
    update();
}

void PdfPageView::setDocument(QPdfDocument *document)
{
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    // A new worker for the new document: one still rendering for the old one finishes into
    // nothing.
    delete m_renderer;
    m_renderer = nullptr;
    m_rendering = -1;
    ++m_documentNumber;
    const auto reset = [this] {
        const bool ready = m_document && m_document->status() == QPdfDocument::Status::Ready;
        m_pageCount = ready ? m_document->pageCount() : 0;
        m_knownSizes = QList<QSizeF>(m_pageCount);
        m_learnedThrough = 0;
        m_sizesAsked = 0;
        forgetPictures();
        m_bar->setValue(0);
        m_sideBar->setValue(0);
        layOut();
        update();
    };
    if (document)
        connect(document, &QPdfDocument::statusChanged, this, reset);
    reset();
}

void PdfPageView::setDocumentMargins(QMargins margins)
{
    m_margins = margins;
    layOut();
}

void PdfPageView::setPageSpacing(int spacing)
{
    m_spacing = spacing;
    layOut();
}

QSize PdfPageView::devicePageSize(int page) const
{
    return (QSizeF(m_pages.at(page).size()) * devicePixelRatioF()).toSize();
}

bool PdfPageView::layOut()
{
    // The place read at the top of the viewport: a page and how far down it. A view at its end
    // stays at its end.
    const int scrolled = m_bar->value();
    const bool atEnd = m_bar->maximum() > 0 && scrolled >= m_bar->maximum();
    int anchorPage = -1;
    qreal anchorFraction = 0;
    if (scrolled > 0) {
        const auto below = std::lower_bound(m_pages.cbegin(), m_pages.cend(), scrolled,
                                            [](const QRect &page, int y) { return page.bottom() < y; });
        if (below != m_pages.cend()) {
            anchorPage = int(below - m_pages.cbegin());
            anchorFraction = qreal(scrolled - below->top()) / below->height();
        }
    }
    bool moved = false;
    // Setting the value scrolls, which comes back here; the rounds below settle it instead.
    const QScopedValueRollback<bool> layingOut(m_layingOut, true);
    // A new width (the scroll bar shown or hidden), or pages come into view whose sizes were not
    // known, take another round.
    for (int round = 0; round < 4; ++round) {
        const int width = areaWidth();
        const int areaHeight = this->areaHeight();
        learnShownSizes();
        const int fit = std::max(1, width - m_margins.left() - m_margins.right());
        const int pageWidth = this->pageWidth();
        // Narrower than the view (zoomed out), the pages stand centred.
        const int left = m_margins.left() + std::max(0, (fit - pageWidth) / 2);
        QList<QRect> pages;
        pages.reserve(m_pageCount);
        int top = m_margins.top();
        QSizeF points(595, 842);
        for (int page = 0; page < m_pageCount; ++page) {
            if (m_knownSizes.at(page).isValid())
                points = m_knownSizes.at(page);
            const int height = points.width() > 0 ? std::max(1, qRound(pageWidth * points.height() / points.width()))
                                                  : pageWidth;
            pages.append(QRect(left, top, pageWidth, height));
            top += height + m_spacing;
        }
        if (pages != m_pages) {
            m_pages = std::move(pages);
            moved = true;
        }
        m_laidOutWidth = width;
        const int documentHeight = m_pageCount > 0 ? top - m_spacing + m_margins.bottom() : 0;
        const int documentWidth = m_pageCount > 0 ? pageWidth + m_margins.left() + m_margins.right() : 0;
        m_bar->setPageStep(areaHeight);
        m_bar->setRange(0, std::max(0, documentHeight - areaHeight));
        m_sideBar->setPageStep(width);
        m_sideBar->setRange(0, std::max(0, documentWidth - width));
        placeScrollBars(documentHeight > areaHeight, documentWidth > width);
        if (atEnd) {
            m_bar->setValue(m_bar->maximum());
        } else if (anchorPage >= 0 && anchorPage < m_pages.size()) {
            const QRect &page = m_pages.at(anchorPage);
            m_bar->setValue(page.top() + qRound(anchorFraction * page.height()));
        }
        if (areaWidth() == m_laidOutWidth && this->areaHeight() == areaHeight && !learnShownSizes())
            break;
    }
    return moved;
}

bool PdfPageView::learnSize(int page)
{
    if (m_knownSizes.at(page).isValid())
        return false;
    m_knownSizes[page] = m_document->pagePointSize(page);
    // A page the engine gives no size stands at the size assumed.
    if (!m_knownSizes.at(page).isValid())
        m_knownSizes[page] = QSizeF(0, 0);
    ++m_sizesAsked;
    return true;
}

bool PdfPageView::learnShownSizes()
{
    if (!m_document || m_knownSizes.size() != m_pageCount)
        return false;
    bool learned = false;
    const int top = m_bar->value();
    const int bottom = top + areaHeight();
    if (m_pages.size() != m_pageCount) {
        // Not laid out yet: the pages from the first down under the sizes known so far; a page
        // taller than assumed only pushes the later ones further down, so the loop never stops
        // short.
        int y = m_margins.top();
        const int pageWidth = this->pageWidth();
        for (int page = 0; page < m_pageCount && y <= bottom; ++page) {
            learned = learnSize(page) || learned;
            const QSizeF points = m_knownSizes.at(page);
            y += (points.width() > 0 ? qRound(pageWidth * points.height() / points.width()) : pageWidth) + m_spacing;
        }
        return learned;
    }
    // Where the pages stand now: a page found shorter than assumed brings the next into view,
    // which the next round of the layout asks for.
    const auto first = std::lower_bound(m_pages.cbegin(), m_pages.cend(), top,
                                        [](const QRect &page, int y) { return page.bottom() < y; });
    for (int page = int(first - m_pages.cbegin()); page < m_pageCount && m_pages.at(page).top() <= bottom; ++page)
        learned = learnSize(page) || learned;
    return learned;
}

void PdfPageView::learnMoreSizes()
{
    if (!m_document || m_learnedThrough >= m_pageCount)
        return;
    for (int asked = 0; asked < sizesPerTurn && m_learnedThrough < m_pageCount; ++m_learnedThrough)
        asked += learnSize(m_learnedThrough) ? 1 : 0;
    // Pages whose size turned out other than assumed moved, and so did those after them.
    if (layOut())
        update();
}

void PdfPageView::placeScrollBars(bool vertical, bool horizontal)
{
    const int barWidth = m_bar->sizeHint().width();
    const int barHeight = m_sideBar->sizeHint().height();
    m_bar->setGeometry(width() - barWidth, 0, barWidth, height() - (horizontal ? barHeight : 0));
    m_sideBar->setGeometry(0, height() - barHeight, width() - (vertical ? barWidth : 0), barHeight);
    m_bar->setVisible(vertical);
    m_sideBar->setVisible(horizontal);
}

void PdfPageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (areaWidth() != m_laidOutWidth || m_bar->pageStep() != areaHeight())
        layOut();
    else
        placeScrollBars(m_bar->isVisibleTo(this), m_sideBar->isVisibleTo(this));
}

void PdfPageView::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        const int notches = delta.y() != 0 ? delta.y() : delta.x();
        if (notches != 0)
            zoomAround(m_zoom * std::pow(zoomStep, notches / 120.0), event->position());
        event->accept();
        return;
    }
    const bool sideways = std::abs(delta.x()) > std::abs(delta.y()) && m_sideBar->isVisibleTo(this);
    QCoreApplication::sendEvent(sideways ? m_sideBar : m_bar, event);
}

void PdfPageView::keyPressEvent(QKeyEvent *event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    const QPointF centre(areaWidth() / 2.0, areaHeight() / 2.0);
    // Ctrl with "+" or with the key that carries it on most layouts ("="), with or without Shift.
    if (event->matches(QKeySequence::ZoomIn) || (control && (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal))) {
        zoomAround(m_zoom * zoomStep, centre);
        return;
    }
    if (event->matches(QKeySequence::ZoomOut) || (control && event->key() == Qt::Key_Minus)) {
        zoomAround(m_zoom / zoomStep, centre);
        return;
    }
    if (control && event->key() == Qt::Key_0) {
        zoomAround(1, centre);
        return;
    }
    if (!control && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        m_sideBar->triggerAction(event->key() == Qt::Key_Left ? QAbstractSlider::SliderSingleStepSub
                                                               : QAbstractSlider::SliderSingleStepAdd);
        return;
    }
    const auto action = [event]() -> std::optional<QAbstractSlider::SliderAction> {
        if (event->matches(QKeySequence::MoveToPreviousPage))
            return QAbstractSlider::SliderPageStepSub;
        if (event->matches(QKeySequence::MoveToNextPage))
            return QAbstractSlider::SliderPageStepAdd;
        if (event->matches(QKeySequence::MoveToStartOfDocument))
            return QAbstractSlider::SliderToMinimum;
        if (event->matches(QKeySequence::MoveToEndOfDocument))
            return QAbstractSlider::SliderToMaximum;
        switch (event->key()) {
        case Qt::Key_Up:
            return QAbstractSlider::SliderSingleStepSub;
        case Qt::Key_Down:
            return QAbstractSlider::SliderSingleStepAdd;
        case Qt::Key_Home:
            return QAbstractSlider::SliderToMinimum;
        case Qt::Key_End:
            return QAbstractSlider::SliderToMaximum;
        default:
            return std::nullopt;
        }
    }();
    if (!action) {
        QWidget::keyPressEvent(event);
        return;
    }
    m_bar->triggerAction(*action);
}

void PdfPageView::scrolled()
{
    // Pages scrolled into view need their sizes before they are painted.
    if (!m_layingOut && learnShownSizes())
        layOut();
    update();
}

void PdfPageView::forgetPictures()
{
    m_pictures.clear();
    m_firstShown = m_lastShown = -1;
}

void PdfPageView::paintEvent(QPaintEvent *event)
{
    if (areaWidth() != m_laidOutWidth)
        layOut();
    QPainter painter(this);
    QRegion ground(event->rect());
    const int scrolled = m_bar->value();
    const int across = m_sideBar->value();
    const QRect area(0, 0, areaWidth(), areaHeight());
    const QRect visible = area.translated(across, scrolled);
    const QRect exposed = event->rect().translated(across, scrolled);
    // A picture may reach past the area; the corner between the scroll bars stays ground.
    painter.setClipRect(area);
    const qreal pixelRatio = devicePixelRatioF();
    const auto toDevice = [pixelRatio](QRect logical) {
        return QRectF(QPointF(logical.topLeft()) * pixelRatio, QSizeF(logical.size()) * pixelRatio).toAlignedRect();
    };
    m_firstShown = m_lastShown = -1;
    const auto firstBelow = std::lower_bound(m_pages.cbegin(), m_pages.cend(), visible.top(),
                                             [](const QRect &page, int y) { return page.bottom() < y; });
    for (int page = int(firstBelow - m_pages.cbegin()); page < m_pages.size(); ++page) {
        const QRect rect = m_pages.at(page);
        if (rect.top() > visible.bottom())
            break;
        if (m_firstShown < 0)
            m_firstShown = page;
        m_lastShown = page;
        const QRect needed = rect.intersected(exposed).intersected(visible);
        if (needed.isEmpty())
            continue;
        ground -= needed.translated(-across, -scrolled);
        // The engine draws the ink on a transparent ground.
        painter.fillRect(needed.translated(-across, -scrolled), Qt::white);
        const QSize pageSize = devicePageSize(page);
        const QRect pageArea(QPoint(), pageSize);
        Picture &picture = m_pictures[page];
        if (picture.pageSize != pageSize || !picture.part.contains(toDevice(needed.translated(-rect.topLeft())) & pageArea)) {
            // What the person waits for: the part of this page on screen, now, at full sharpness.
            // A page scrolled within before the worker delivered it is rendered whole instead:
            // each render reads the whole page anew, which on a heavy page costs more than the
            // pixels, and scrolling would pay it at every step.
            const bool scrolledWithin = picture.pageSize == pageSize;
            const bool wholeAffordable = qint64(pageSize.width()) * pageSize.height() <= maxWholePagePixels;
            const QRect around = visible.adjusted(-visible.width(), -visible.height(), visible.width(), visible.height());
            const QRect part = scrolledWithin && wholeAffordable ? pageArea
                : toDevice(rect.intersected(scrolledWithin ? around : visible).translated(-rect.topLeft())) & pageArea;
            picture = Picture{pageSize, part, premultiplied(renderPart(m_document, page, pageSize, part)),
                              part == pageArea};
        }
        QImage &image = picture.image;
        image.setDevicePixelRatio(pixelRatio);
        painter.drawImage(QPointF(rect.topLeft() - visible.topLeft()) + QPointF(picture.part.topLeft()) / pixelRatio, image);
    }
    painter.setClipping(false);
    for (const QRect &rect : ground)
        painter.fillRect(rect, palette().brush(QPalette::Dark));
    scheduleIdleWork();
}

void PdfPageView::scheduleIdleWork()
{
    if (m_idleWorkQueued)
        return;
    // After this paint is on screen, so that nothing holds up the one the person waits for.
    m_idleWorkQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_idleWorkQueued = false;
        // Sizes first: the engine serves one caller at a time, and a size asked while the worker
        // renders a heavy page would stall the interface for as long.
        if (m_learnedThrough < m_pageCount) {
            learnMoreSizes();
            scheduleIdleWork();
        } else {
            askForWholePages();
        }
    });
}

void PdfPageView::askForWholePages()
{
    if (m_firstShown < 0 || !m_document)
        return;
    if (!m_renderer) {
        // Made here, not with the view: its thread need not start before the first page shows.
        m_renderer = new QPdfPageRenderer(this);
        m_renderer->setRenderMode(QPdfPageRenderer::RenderMode::MultiThreaded);
        m_renderer->setDocument(m_document);
        // A page of an earlier document may still be on its way from the worker it replaced.
        connect(m_renderer, &QPdfPageRenderer::pageRendered, this,
                [this, documentNumber = m_documentNumber](int page, QSize imageSize, const QImage &image) {
                    if (documentNumber == m_documentNumber)
                        wholePageRendered(page, imageSize, image);
                });
    }
    const int first = std::max(0, m_firstShown - keptAround);
    const int last = std::min(int(m_pages.size()) - 1, m_lastShown + keptAround);
    for (auto it = m_pictures.begin(); it != m_pictures.end();) {
        if (it.key() < first || it.key() > last)
            it = m_pictures.erase(it);
        else
            ++it;
    }
    // The pages on screen first, then the next ones, then those above.
    QList<int> wanted;
    for (int page = m_firstShown; page <= last; ++page)
        wanted.append(page);
    for (int page = m_firstShown - 1; page >= first; --page)
        wanted.append(page);
    // One page at a time, the most wanted first: the worker cannot drop a request, so a person
    // scrolling fast past many pages would otherwise leave it rendering pages long gone.
    if (m_rendering >= 0)
        return;
    for (int page : std::as_const(wanted)) {
        const QSize pageSize = devicePageSize(page);
        if (qint64(pageSize.width()) * pageSize.height() > maxWholePagePixels)
            continue;
        const auto picture = m_pictures.constFind(page);
        if (picture != m_pictures.cend() && picture->whole && picture->pageSize == pageSize)
            continue;
        m_rendering = page;
        m_renderer->requestPage(page, pageSize);
        return;
    }
}

void PdfPageView::wholePageRendered(int page, QSize imageSize, const QImage &image)
{
    m_rendering = -1;
    // The next page, once this event loop turn is over.
    scheduleIdleWork();
    // A page rendered for an earlier width, or one scrolled far away meanwhile, is dropped.
    if (page < 0 || page >= m_pages.size() || image.isNull() || imageSize != devicePageSize(page))
        return;
    if (m_firstShown < 0 || page < m_firstShown - keptAround || page > m_lastShown + keptAround)
        return;
    m_pictures[page] = Picture{imageSize, QRect(QPoint(), imageSize), premultiplied(image), true};
    if (page >= m_firstShown && page <= m_lastShown)
        update();
}

} // namespace brevanto
