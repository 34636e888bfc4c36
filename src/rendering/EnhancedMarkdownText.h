#pragma once

#include "rendering/AttributedText.h"
#include "rendering/EnhancedMarkdown.h"

#include <QTextLayout>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace brevanto {

class MarkdownImageView;

// A workspace markdown document drawn as a document: headings, paragraphs, bullet and numbered
// items with links, bold words and code spans; code blocks that scroll sideways; rules; and
// images, each a MarkdownImageView that loads when it comes on screen. The text is parsed when
// set and laid out once per width; only the blocks inside the painted area are drawn.
class EnhancedMarkdownText : public QWidget {
    Q_OBJECT
public:
    EnhancedMarkdownText(const QString &content, const std::optional<QString> &environmentId,
                         const std::optional<QString> &basePath, QWidget *parent = nullptr);
    ~EnhancedMarkdownText() override;

    const QString &content() const { return m_content; }
    const QList<EnhancedMarkdownBlock> &blocks() const { return m_blocks; }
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
    // Opens a link through the browser opener; false when it is refused.
    static bool openLink(const QUrl &url);
    QList<QRectF> blockRects() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct Item;

    void build();
    qreal layoutAt(qreal width) const;
    void imageResized();

    QString m_content;
    std::optional<QString> m_environmentId;
    std::optional<QString> m_basePath;
    QList<EnhancedMarkdownBlock> m_blocks;
    std::vector<std::unique_ptr<Item>> m_items;
    mutable qreal m_width = -1;
    mutable qreal m_height = 0;
    std::optional<QUrl> m_pressedLink;
};

} // namespace brevanto
