#pragma once

#include "platform/ui/UncutTextLayout.h"

#include <QColor>
#include <QFont>
#include <QTextLayout>
#include <QWidget>

namespace brevanto {

// A block of text with styled runs (bold words, code spans), wrapped to the width it is given.
// The text is never read as markup; runs come from our own parsers.
class StyledTextView : public QWidget {
    Q_OBJECT
public:
    explicit StyledTextView(QWidget *parent = nullptr);

    void setText(const QString &text, const QList<QTextLayout::FormatRange> &runs = {});
    const QString &text() const { return m_text; }
    const QList<QTextLayout::FormatRange> &runs() const { return m_runs; }
    void setBaseFont(const QFont &font);
    void setColor(const QColor &color);
    // Extra space between lines.
    void setLineSpacing(qreal spacing);
    // 0 for as many lines as the text needs; otherwise the last shown line ends in an ellipsis.
    void setMaximumLines(int lines);
    // One line that never wraps, cut at the end with an ellipsis when too long.
    void setSingleLine(bool singleLine);

    bool hasHeightForWidth() const override { return !m_singleLine; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Lays the text out at `width`; returns its height. Cached per width.
    qreal layoutAt(qreal width) const;
    // The part of the text that can show in the lines allowed.
    void takeHead();

    QString m_text;
    // The part of the text laid out: a view of a few lines never lays out more than they can show,
    // so a message of one megabyte-long character costs what a short one does.
    QString m_head;
    QList<QTextLayout::FormatRange> m_runs;
    QFont m_font;
    QColor m_color;
    qreal m_lineSpacing = 0;
    int m_maxLines = 0;
    bool m_singleLine = false;
    mutable UncutTextLayout m_layout;
    mutable qreal m_laidOutWidth = -1;
    mutable qreal m_height = 0;
    mutable bool m_truncated = false;
};

} // namespace brevanto
