#pragma once

#include <QFont>
#include <QWidget>

#include <memory>
#include <unordered_map>
#include <vector>

class QTextLayout;

namespace brevanto {

// A step's whole text, opened below its row: plain text in the monospaced 12-point font, its own
// line breaks kept and nothing wrapped (the box around it scrolls sideways). The text is a tool's
// output of any size, so it is shown as the text preview shows a file: a line longer than a piece
// in pieces (see linePieces), each a row of its own, and only the rows on screen laid out. Every
// row is one line tall, so the view knows its height by counting rows: a hundred thousand lines
// open as quickly as a few, and the end of a line of megabytes is there to scroll to.
//
// A person selects with the mouse (a double click takes a word) and copies with the keys or the
// menu; a copy gives the step's own text, without the cuts.
class StepTextView : public QWidget {
    Q_OBJECT
public:
    // Space above the first row.
    static constexpr int topInset = 8;

    explicit StepTextView(QWidget *parent = nullptr);
    ~StepTextView() override;

    void setText(const QString &text);
    const QString &text() const { return m_text; }

    int rowCount() const { return int(m_rows.size()); }
    int rowHeight() const { return m_rowHeight; }
    // The part of the text that row `row` shows, as its start and length.
    std::pair<qsizetype, qsizetype> rowSpan(int row) const;
    // How many rows are laid out at the moment.
    int laidOutRowCount() const { return int(m_layouts.size()); }
    // The text position under `point`, on the row nearest to it.
    qsizetype positionAt(const QPointF &point) const;

    bool hasSelectedText() const { return m_anchor != m_cursor; }
    QString selectedText() const;
    // Where the selection starts in the text; -1 without one.
    qsizetype selectionStart() const;
    void setSelection(qsizetype start, qsizetype length);
    void selectAll();
    // Puts the selected text on the clipboard.
    void copy() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // A hundred thousand lines make as many rows: a row is kept small.
    struct Row {
        qsizetype start = 0;
        // At most a piece long.
        int length = 0;
        // A piece of a long line reads in its whole line's direction, told when the rows are made;
        // a row that is a whole line is read when it is laid out.
        enum Direction : quint8 { fromText, leftToRight, rightToLeft };
        Direction direction = fromText;
    };

    void addLine(qsizetype start, qsizetype length);
    QTextLayout &layoutOf(int row) const;
    qreal rowX(const QTextLayout &layout) const;
    void updateRows(qsizetype from, qsizetype to);
    // Drops the layouts of rows far from those just painted.
    void forgetFarRows(int first, int last) const;
    void growToMeasuredWidth();

    QString m_text;
    QFont m_font;
    int m_rowHeight = 0;
    qreal m_ascent = 0;
    qreal m_advance = 0;
    std::vector<Row> m_rows;
    mutable std::unordered_map<int, std::unique_ptr<QTextLayout>> m_layouts;
    // As wide as the longest row, estimated from its length until it is laid out.
    int m_contentWidth = 0;
    qsizetype m_longestRow = 0;
    mutable qreal m_measuredWidth = 0;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    bool m_selecting = false;
};

} // namespace brevanto
