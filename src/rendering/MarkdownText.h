#pragma once

#include "rendering/MarkdownLayout.h"

#include <QWidget>

namespace brevanto {

// An agent's reply (or any chat text) drawn as styled blocks. The text is parsed when it is set
// and laid out once per width; a streamed reply appends to it, which redoes only its last blocks.
class MarkdownText : public QWidget {
    Q_OBJECT
public:
    explicit MarkdownText(const QString &content = {}, QWidget *parent = nullptr);

    const QString &content() const { return m_layout.content(); }
    // Lays the text out anew, also when it equals the text shown but that text was grown by
    // appendContent or cut by truncateContent.
    void setContent(const QString &content);
    // Grows the text at its end: only the last blocks are parsed, laid out and repainted again.
    void appendContent(QStringView text);
    // Cuts the text to its first `size` characters: what follows the cut is laid out and
    // repainted again, nothing before the block it falls in.
    void truncateContent(qsizetype size);
    const MarkdownLayout &markdownLayout() const { return m_layout; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Repaints what the last change of the text changed, and asks for a new size when the height
    // is not `oldHeight` any more.
    void showChange(int oldHeight);
    // The height laid out last, or -1 when none is at the current width.
    int laidOutHeight() const;

    // Height questions come through const functions; the layout only caches.
    mutable MarkdownLayout m_layout;
    // The text was grown or cut in place since it was last set whole.
    bool m_grown = false;
    std::optional<QUrl> m_pressedLink;
};

} // namespace brevanto
