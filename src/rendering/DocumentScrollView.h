#pragma once

#include <QAbstractScrollArea>

#include <optional>

namespace brevanto {

class EnhancedMarkdownText;

// A markdown document in the file preview: a column at most 1000 wide with the standard margin
// around it, centred in the window, scrolling up and down. The document is laid out on demand
// (see EnhancedMarkdownText): the view has it lay out what shows and half a screen beyond it either
// way, and keeps what the person reads where it stands while the blocks above it turn from
// estimated heights into laid-out ones, and across a resize of the window.
class DocumentScrollView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int maximumTextWidth = 1000;
    static constexpr int margin = 16;
    // The tallest part of a document the view's document widget covers (see
    // EnhancedMarkdownText::setOrigin); half of it is more than any screen.
    static constexpr int bandHeight = 1 << 23;

    // Takes the document as its own.
    explicit DocumentScrollView(EnhancedMarkdownText *document, QWidget *parent = nullptr);

    EnhancedMarkdownText *document() const { return m_document; }
    // Shows `document` in place of the one shown, which it takes further (the whole of a file whose
    // start was shown): the block at the top of the view stays where it stands. Takes it as its own.
    void replaceDocument(EnhancedMarkdownText *document);
    // The width the document is laid out at in this view.
    int documentWidth() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    void takeDocument();
    // Lays out what the view shows and places the document under it.
    void place();
    void placeOnce();

    EnhancedMarkdownText *m_document;
    bool m_placing = false;
    // The block to keep at its place in the view at the next placing, and how far below the view's
    // top it stands, when the document shown was replaced.
    struct Anchor {
        int block = 0;
        qreal offset = 0;
    };
    std::optional<Anchor> m_anchor;
};

} // namespace brevanto
