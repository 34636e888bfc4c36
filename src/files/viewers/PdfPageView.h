#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPdfDocument>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QWidget>

class QPdfPageRenderer;
class QScrollBar;

namespace brevanto {

// A PDF document's pages one under the other, each fitted to the view's width, scrolled
// vertically; the ground around them is the palette's dark role. Ctrl+wheel, Ctrl+plus and
// Ctrl+minus zoom about the pointer or the view's centre, keeping the spot of the page there in
// place; Ctrl+0 fits the width again. Zoomed in, the pages scroll sideways too; zoomed out, they
// stand centred.
//
// Opening a document is what a person waits for, so the view does no more before its first
// paint than that paint needs: it asks the engine for the sizes of the pages it shows (the
// others are taken to be like the nearest one above them that is known until idle turns have
// asked for theirs, from the first page on; a jump far down asks for the pages there) and
// renders, on the spot and at the screen's pixel size, only the part of each page the viewport
// shows. Whole pages are then rendered on a worker thread while the person reads, so that
// scrolling finds them ready; a part not yet rendered is rendered when it comes into view. It is
// a widget with one scroll bar of its own rather than a scroll area, which would build six
// widgets, each matched against the application's style sheet, where two do.
class PdfPageView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPdfDocument *document READ document)
    Q_PROPERTY(int pageSizesAsked READ pageSizesAsked)
public:
    explicit PdfPageView(QWidget *parent = nullptr);
    ~PdfPageView() override;

    // A document the view does not own must outlive it or be replaced first.
    void setDocument(QPdfDocument *document);
    QPdfDocument *document() const { return m_document; }
    // How many page sizes the view has asked the engine for, so that callers can see that a jump
    // far down asks for the pages it shows, not for every page above them.
    int pageSizesAsked() const { return m_sizesAsked; }
    void setDocumentMargins(QMargins margins);
    void setPageSpacing(int spacing);

    static constexpr qreal minimumZoom = 0.25;
    static constexpr qreal maximumZoom = 5;
    // The pages' width over the width that fits the view: 1 fits it.
    qreal zoom() const { return m_zoom; }
    // Zooms (within the limits) so that the spot of the document under `at`, in the view's
    // coordinates, stays under it.
    void zoomAround(qreal zoom, QPointF at);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // A page's picture: the whole page once the worker delivered it, or the part a paint needed
    // before that. `part` is in the page's device pixels, from its corner, at `pageSize`.
    struct Picture {
        QSize pageSize;
        QRect part;
        QImage image;
        bool whole = false;
    };

    // Places the pages for the current width and sets the scroll range, keeping the place the
    // person reads at the top of the viewport where it was.
    // Whether any page moved or changed its size.
    bool layOut();
    void placeScrollBars(bool vertical, bool horizontal);
    // The area the pages show in: the view's, less the scroll bars' while they show.
    int areaWidth() const;
    int areaHeight() const;
    // A page's width at the current zoom.
    int pageWidth() const;
    void scrolled();
    // Asks the engine for the size of `page` if it was not asked yet; whether it was.
    bool learnSize(int page);
    // Asks the engine for the sizes of the pages in the viewport, where the pages stand as laid
    // out last (from the first page down before the first layout); whether it asked for any.
    bool learnShownSizes();
    void learnMoreSizes();
    void scheduleIdleWork();
    void askForWholePages();
    void wholePageRendered(int page, QSize imageSize, const QImage &image);
    void forgetPictures();
    QSize devicePageSize(int page) const;

    QScrollBar *m_bar;
    QScrollBar *m_sideBar;
    QPointer<QPdfDocument> m_document;
    QPdfPageRenderer *m_renderer = nullptr;
    QMargins m_margins;
    int m_spacing = 0;
    int m_pageCount = 0;
    // Page sizes in points, one per page, invalid where the engine was not asked yet: such a page
    // is laid out like the nearest known page above it. Idle turns ask for them in order, and
    // the pages before `m_learnedThrough` have all been asked.
    QList<QSizeF> m_knownSizes;
    int m_learnedThrough = 0;
    int m_sizesAsked = 0;
    QList<QRect> m_pages;
    int m_laidOutWidth = -1;
    qreal m_zoom = 1;
    QHash<int, Picture> m_pictures;
    // The page the worker renders whole, -1 while it is idle.
    int m_rendering = -1;
    // Counts the documents shown, so that what was rendered for one is not shown with the next.
    int m_documentNumber = 0;
    // The pages on screen at the last paint, first to last.
    int m_firstShown = -1;
    int m_lastShown = -1;
    bool m_idleWorkQueued = false;
    bool m_layingOut = false;
};

} // namespace brevanto
