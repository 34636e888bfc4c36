#pragma once

#include "rendering/AttributedText.h"
#include "rendering/EnhancedMarkdown.h"

#include <QHash>
#include <QTextLayout>
#include <QUrl>
#include <QWidget>

#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace brevanto {

class MarkdownImageView;

// A workspace markdown document drawn as a document: headings, paragraphs, bullet and numbered
// items with links, bold words and code spans; code blocks that scroll sideways; rules; and
// images, each a MarkdownImageView that loads when it comes on screen. The text is parsed when
// set, or away from the main thread beforehand (see Prepared); only the blocks inside the painted
// area are drawn.
//
// On its own the document lays itself out whole, once per width. Shown through a window onto it
// (see setLaidOutOnDemand and DocumentScrollView) it lays out only the part it is asked to show:
// the other blocks stand at heights estimated from their text, corrected as they come into view,
// and a long paragraph or code block is laid out from its start only as far as it shows. Opening a
// large file and resizing the window then cost what shows.
//
// Of every block it keeps a small entry (where it stands, what its height is estimated from, and
// for a document read from a file's bytes where it begins there); the rest of a block (its text,
// its spans, its lines) is made when it is laid out or asked for, and let go again, shown on
// demand, once it is far from what shows. A document of a hundred megabytes holds its file's bytes
// and some tens of bytes a block, not its blocks.
class EnhancedMarkdownText : public QWidget {
    Q_OBJECT
    struct Item;
    struct Entry;

public:
    // What the estimates of the blocks' heights read of the fonts, measured on the main thread.
    struct Measures;
    static std::shared_ptr<const Measures> measures();

    // A document parsed, with what the estimate of each block's height needs made: all the work
    // on its text before it is shown, done on any thread (prepare), so that a document of a hundred
    // megabytes is read away from the main thread. Placed at a width (placeAt, also on any thread),
    // the view of that width takes its blocks as they stand.
    class Prepared {
    public:
        Prepared();
        ~Prepared();
        qsizetype blockCount() const;

    private:
        friend class EnhancedMarkdownText;
        // The blocks of a text given whole, kept; those of a file read again from its bytes.
        QList<EnhancedMarkdownBlock> blocks;
        QByteArray bytes;
        bool fromBytes = false;
        std::deque<Entry> entries;
        // The blocks made as the document is prepared (a long block's text, a picture's block),
        // by block.
        std::deque<std::unique_ptr<Item>> items;
        // The indices of the blocks made, in order: the view takes them as they stand, where a look
        // through every block of a large document on the main thread held the window.
        std::vector<size_t> made;
        size_t firstShown = 0;
        // The image blocks that have a reference: their views are made with the document.
        QList<int> images;
        // The width the blocks stand at; -1 while they are not placed.
        qreal width = -1;
        QMargins margins;
        qreal height = 0;
    };
    // Nothing when `stopped` says so before the work is done (it is asked now and then).
    static std::shared_ptr<Prepared> prepare(const QString &content, const Measures &measures,
                                             const std::function<bool()> &stopped = {});
    // A chat reply read the same way, in the chat's own dialect (no pictures).
    static std::shared_ptr<Prepared> prepareReply(const QString &content, const Measures &measures,
                                                  const std::function<bool()> &stopped = {});
    static std::shared_ptr<Prepared> prepare(QList<EnhancedMarkdownBlock> blocks, const Measures &measures,
                                             const std::function<bool()> &stopped = {});
    // A file's UTF-8 bytes, read a piece at a time: the document keeps the bytes and reads a
    // block's text again from them when it is made. Bytes that are no UTF-8 make an empty document.
    static std::shared_ptr<Prepared> prepareFile(const QByteArray &bytes, const Measures &measures,
                                                 const std::function<bool()> &stopped = {});
    static void placeAt(Prepared &prepared, qreal width, const QMargins &margins);

    EnhancedMarkdownText(const QString &content, const std::optional<QString> &environmentId,
                         const std::optional<QString> &basePath, QWidget *parent = nullptr);
    // Takes a prepared document's blocks. One placed at a width is laid out on demand, from where
    // its blocks stand.
    EnhancedMarkdownText(std::shared_ptr<Prepared> prepared, const std::optional<QString> &environmentId,
                         const std::optional<QString> &basePath, QWidget *parent = nullptr);
    ~EnhancedMarkdownText() override;

    int blockCount() const;
    // Block `index` as parsed (read again from the file's bytes when it is not made).
    EnhancedMarkdownBlock block(int index) const;
    // How many blocks are made now (see the class's comment).
    int madeBlockCount() const { return int(m_made.size()); }
    QList<MarkdownImageView *> imageViews() const;
    // The styled text of each block that is drawn as text, as it is laid out (with the break
    // opportunities put into long unbroken runs), in block order (images, rules and code blocks
    // give an empty entry).
    AttributedText styledText(int blockIndex) const;
    // The block under a point and the character of its styled text there, if the point lies on
    // the text of one of its lines (code blocks are not asked).
    std::optional<std::pair<int, qsizetype>> characterAt(const QPointF &point) const;
    // The link under a point, if any.
    std::optional<QUrl> linkAt(const QPointF &point) const;
    // The pointer's shape over the text away from links (a text beam unless set).
    void setTextCursorShape(Qt::CursorShape shape) { m_textCursor = shape; }
    // Opens a link through the browser opener; false when it is refused.
    static bool openLink(const QUrl &url);
    QList<QRectF> blockRects() const;
    // The lines of block `index` painted across [top, bottom] (document coordinates), in order:
    // where the text of each stands and which characters of its styled text it shows.
    struct ShownLine {
        QRectF rect;
        qsizetype start = 0;
        qsizetype length = 0;
    };
    QList<ShownLine> shownLines(int index, qreal top, qreal bottom) const;

    // Laid out on demand, the document lays out nothing until asked (layOutArea, a paint) and its
    // height counts the blocks not laid out by their estimates.
    void setLaidOutOnDemand(bool onDemand);
    bool isLaidOutOnDemand() const { return m_onDemand; }
    // Takes `width` as the document's width; on demand this lays nothing out.
    void setLayoutWidth(qreal width) { layoutAt(width); }
    qreal layoutWidth() const { return m_width; }
    // The document's height at its width, estimated where it is not laid out.
    qreal documentHeight() const { return m_height; }
    // Lays out the blocks that reach into [top, bottom] at the document's width, as far as they
    // reach into it; true when a height changed.
    bool layOutArea(qreal top, qreal bottom);
    // Where the widget's top stands in the document (0 unless set): a document taller than a
    // widget can be (QWIDGETSIZE_MAX, about 16.7 million pixels: some 40 MB of markdown) is shown
    // through a widget over the part of it around the view, which paints and takes the pointer
    // from there. Blocks, lines and points are in the document's own coordinates all the same.
    void setOrigin(int origin);
    int origin() const { return m_origin; }
    // The block at `y` (the first one that reaches down to it), and where a block stands.
    int blockAt(qreal y) const;
    qreal blockTop(int index) const;
    qreal blockHeight(int index) const;
    // A long paragraph or long code is laid out by sections, each from where it begins, the
    // sections above it standing at estimated heights until they are laid out (another block is
    // one section): the section of block `index` at `y`, and where it stands. What a person reads
    // there keeps its place as the sections above it are laid out.
    int sectionCount(int index) const;
    int sectionAt(int index, qreal y) const;
    qreal sectionTop(int index, int section) const;
    qreal sectionHeight(int index, int section) const;
    // Whether a section of a block is laid out at the document's width from its top down to `y`.
    bool isLaidOutDownTo(int index, int section, qreal y) const;
    // Whether a block is laid out at the document's width from its top down to `y` (its whole
    // height when y is at or past its end), each line where one layout of the whole block has it.
    bool isLaidOutDownTo(int index, qreal y) const;
    // How many blocks hold laid-out lines at the document's width, and how many characters they
    // laid out, so callers can see that a long document lays out what shows.
    int laidOutBlockCount() const;
    qsizetype laidOutCharacters() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // On demand: the document's height changed by itself (a picture loaded, a paint laid out a
    // block nobody asked for); whoever shows it places it again.
    void documentHeightChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // Frees a long document's blocks away from the main thread.
    static void freeAway(std::deque<std::unique_ptr<Item>> items, QList<EnhancedMarkdownBlock> blocks,
                         std::deque<Entry> entries);
    static void placeBlock(std::deque<Entry> &entries, const std::deque<std::unique_ptr<Item>> &items,
                           const std::vector<qreal> &shifts, size_t index, size_t firstShown, qreal width,
                           const QMargins &margins, const Measures &measures);
    // What a block's full part is made from, and the entry a block of a document being prepared
    // adds (its full part made too, where it is made ahead).
    static std::unique_ptr<Item> makeItem(const Entry &entry, size_t index, const Measures &measures);
    static void addBlock(Prepared &prepared, EnhancedMarkdownBlock &&block, qint64 start, const Measures &measures);
    // The height of a block whose full part is not made: as it stood when it was let go, or
    // estimated.
    static qreal heightOf(const Entry &entry, qreal width, qreal inner, const Measures &measures);
    // Block `index`'s full part, made if it is not.
    Item &made(size_t index) const;
    // Block `index`'s full part if it is made.
    Item *madeOrNull(size_t index) const { return m_items.at(index).get(); }
    // Lets go of the blocks made far from [top, bottom] once more than a few hundred are made,
    // keeping where they stand.
    void letGoFarFrom(qreal top, qreal bottom);
    // Where a block and its text stand in the document.
    QRectF rectOf(size_t index) const;
    QPointF originOf(const Item &item) const;
    // The first block whose bottom lies below `y` (or at it, with `orAt`); the block count if none.
    size_t firstEndingBelow(qreal y, bool orAt) const;
    qreal layoutAt(qreal width) const;
    // Lays `item` out at the document's width where it reaches into [top, reach] below its top
    // (all of it without limits): a long paragraph's sections there, each from where it begins;
    // other blocks from their top. True when its height changed.
    bool layOutItem(Item &item, qreal top, qreal reach) const;
    // Places block `index` under the one before it, and the blocks from `from` on so; the
    // document's height is known once every block is placed.
    void placeBlock(size_t index) const;
    // Places every block; a block's height changed, the blocks from `from` on.
    void place() const;
    void placeAfterChange(size_t from) const;
    // Puts a picture block's view where the block stands.
    void placeImage(const Item &item) const;
    void imageResized();
    int itemAt(const QPointF &point) const;
    qreal sectionShare(int index, int section) const;

    std::optional<QString> m_environmentId;
    std::optional<QString> m_basePath;
    std::shared_ptr<const Measures> m_measures;
    // A text given whole keeps its blocks; a file, its bytes.
    QList<EnhancedMarkdownBlock> m_blocks;
    QByteArray m_bytes;
    bool m_fromBytes = false;
    mutable std::deque<Entry> m_entries;
    // Each block's full part where it is made, and which blocks are made.
    mutable std::deque<std::unique_ptr<Item>> m_items;
    mutable std::vector<size_t> m_made;
    // How far each chunk of blocks stands below where its blocks were placed (see chunkSize).
    mutable std::vector<qreal> m_chunkShift;
    QHash<MarkdownImageView *, int> m_imageBlocks;
    // The first block that takes space: the spacing between blocks comes after it.
    size_t m_firstShown = 0;
    bool m_onDemand = false;
    mutable qreal m_width = -1;
    mutable qreal m_height = 0;
    int m_origin = 0;
    Qt::CursorShape m_textCursor = Qt::IBeamCursor;
    std::optional<QUrl> m_pressedLink;
};

} // namespace brevanto
