#pragma once

#include <QAbstractScrollArea>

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

    // Takes the document as its own.
    explicit DocumentScrollView(EnhancedMarkdownText *document, QWidget *parent = nullptr);

    EnhancedMarkdownText *document() const { return m_document; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    // Lays out what the view shows and places the document under it.
    void place();
    void placeOnce();

    EnhancedMarkdownText *m_document;
    bool m_placing = false;
};

} // namespace brevanto
