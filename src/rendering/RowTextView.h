#pragma once

#include "WindowedText.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QTextLayout;
class QTextLine;

namespace brevanto {

// Plain text of any size (a tool's output, a log file of a hundred megabytes), shown by rows: its
// lines are found in one reading of the text, a line longer than a piece is shown in pieces (see
// linePieces), each a row of its own, and only the rows on screen are laid out. Opening, scrolling
// to the end and resizing cost what shows.
//
// The view is either as tall as its rows (whatever holds it scrolls it), or it scrolls itself by
// rows: it shows from a row on at whatever height it is given, and its scroll bar counts rows, so
// a text far taller than a widget can be still has an end to scroll to. Either may wrap its rows
// at its width. One as tall as its rows that wraps them (a message) is a windowed text: a short
// text is laid out whole, a long one's rows stand at heights estimated from their length until
// they show (see WindowedText).
//
// A person selects with the mouse (a double click takes a word), with the keys where the view
// allows it, and copies with the keys or the menu; a copy gives the text's own characters, without
// the cuts.
class RowTextView : public WindowedText {
    Q_OBJECT
public:
    explicit RowTextView(const QFont &font, QWidget *parent = nullptr);
    ~RowTextView() override;

    // Shows `text` whole, its rows found here.
    void setText(const QString &text);
    // Shows `text` without holding the window however long it is: a short text at once; a long
    // one (an output of megabytes) by its first rows, at most `startRows` of them, at once, and by
    // all its rows once a worker has found them (see showInTurn).
    void showText(const QString &text, int startRows);
    // The longest text showText shows at once.
    static constexpr qsizetype showHereCharacters = 64 * 1024;
    // Whether every row of the text shows (else its first rows, while the rest are found).
    bool isComplete() const { return m_complete; }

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
    // A text with its rows, as setText finds them: found on any thread, for a text too long to
    // read on the main thread.
    struct Rows {
        QString text;
        std::vector<Row> rows;
        qsizetype longestRow = 0;
        // Each row's width in average advances (a wide character two), when counted: what a view
        // that wraps a long text estimates its rows' heights from.
        std::vector<quint16> advances;
    };
    static Rows findRows(const QString &text);
    // The first rows of `text` (at most `maxRows`) as findRows finds them, read in no more than
    // its first `characters` characters: the lines and pieces of lines that end within them.
    // `text` is kept whole, so that they can stand for the start of the text while the rest is
    // found.
    static Rows findFirstRows(const QString &text, qsizetype characters, int maxRows);
    // Counts the advances of the rows of `rows` that have none counted yet.
    static void countAdvances(Rows &rows);
    // Shows `rows`. When `extends` is true, they are the rows shown so far and more after them
    // (the rest of a text whose start shows): the place, the selection and the laid-out rows stay.
    void setRows(Rows rows, bool extends = false);
    const QString &text() const { return m_text; }

    void setTextColor(const QColor &color);
    // Space around the text: the top scrolls with the first row and the bottom with the last.
    void setTextMargins(const QMargins &margins);
    QMargins textMargins() const { return m_margins; }
    // Rows wrap at the column's width.
    void setWrapsRows(bool wraps);
    // Room left between two lines, under each (none by default).
    void setLineSpacing(int spacing);
    // A text up to this long, shown wrapped in a view as tall as its rows, is laid out whole at
    // every width it is asked about; a longer one as far as it shows.
    static constexpr qsizetype laidOutWhole = 16 * 1024;
    // The text and its margins stand in a column at most this wide, centred in the view (0: the
    // whole width).
    void setMaximumColumnWidth(int width);
    // The arrows, Home, End and the page keys move a cursor, with Shift selecting.
    void setKeyboardSelection(bool on);

    // Whether the view shows from a row on at its own height (else it is as tall as its rows).
    void setScrollsByRows(bool on);
    bool scrollsByRows() const { return m_scrollsByRows; }
    // A scroll bar that counts rows for a view that scrolls itself: the view's own, at its right
    // edge and shown only while the text is taller than the view, or one the holder places.
    void useOwnScrollBar();
    void setScrollBar(QScrollBar *bar);
    QScrollBar *scrollBar() const { return m_bar; }

    // The row shown first, and how far it is scrolled past its top (its margin included).
    int firstRow() const { return m_top; }
    int firstRowOffset() const { return m_offset; }
    void scrollBy(int pixels);
    void scrollToRow(int row);
    void scrollToEnd();
    bool isAtEnd() const;

    // The height of every row together, margins included: of a view whose rows are one line each,
    // or of one as tall as its rows that wraps them (at its width, estimated where not laid out).
    qint64 wholeHeight() const;

    int rowCount() const { return int(m_rows.size()); }
    // The height of a line.
    int rowHeight() const { return m_rowHeight; }
    // The part of the text that row `row` shows, as its start and length.
    std::pair<qsizetype, qsizetype> rowSpan(int row) const;
    // Whether row `row` reads from right to left (a piece, as its whole line does).
    bool rowReadsRightToLeft(int row) const;
    // How many rows are laid out at the moment.
    int laidOutRowCount() const { return int(m_layouts.size()); }
    // The rows that show at the moment, whole or in part (first and last; -1 without any).
    std::pair<int, int> shownRows() const;
    // The place of the column: the text and its margins.
    QRect textColumn() const;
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

    // A view as tall as its rows that wraps them: its height follows its width, and it asks to be
    // as wide as its widest line unwrapped (measured on its longest lines when the text is long).
    bool hasHeightForWidth() const override { return flows(); }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // A view as tall as its rows that wraps a long text lays out its rows as they show; a place is
    // a row and where inside it.
    bool laysOutAsItShows() const override;
    bool layOutArea(qreal top, qreal bottom) override;
    WindowedText::Place placeAt(qreal y) const override;
    qreal yOf(const WindowedText::Place &place) const override;

Q_SIGNALS:
    // Every row of a text shown in turn shows now.
    void completed();

protected:
    // Shows `start` at once, and the rows `whole` finds on a worker once they are found. When
    // the start's rows are the first rows of the whole, over the same text, the rest joins them
    // (the place and the selection stay); else the whole takes the start's place. A text shown
    // meanwhile takes the place of both.
    void showInTurn(Rows start, std::function<Rows()> whole);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // A place in the rows: a row and a distance below the top of its box.
    struct Place {
        int row = 0;
        int offset = 0;
    };

    // The lines of each row of a view as tall as its rows that wraps them, at one width: laid out,
    // or estimated from the row's length (see RowTextView.cpp).
    struct Flow;

    static void addLine(Rows &rows, qsizetype start, qsizetype length);
    static void countAdvances(const QString &text, const std::vector<Row> &rows, std::vector<quint16> &advances);
    QTextLayout &layoutOf(int row) const;
    // Row `row` laid out at `width` (not wrapped when negative), its lines placed from y = 0.
    std::unique_ptr<QTextLayout> makeLayout(int row, qreal width) const;
    bool wraps() const { return m_wraps; }
    // As tall as its rows, which wrap.
    bool flows() const { return m_wraps && !m_scrollsByRows; }
    // The flow's lines at the current width, made when asked.
    Flow &flow() const;
    // The lines of a flow's text at the text width `width`: laid out or estimated as at the view's
    // width, estimated at another.
    qint64 flowLinesAt(int width) const;
    // Lays out row `row` of a flow and keeps how many lines it has; true when that changed.
    bool measureFlowRow(int row) const;
    // Where row `row` of a flow begins (its box: the first row's begins at the top).
    qint64 flowTop(int row) const;
    // The row of a flow whose box holds `y` (the nearest at either end).
    int flowRowAt(qreal y) const;
    // The height of a flow whose lines come to `lines`.
    qint64 flowHeight(qint64 lines) const;
    // The widest row of the text unwrapped, as far as measuring it is worth it.
    int naturalWidth() const;
    int textWidth() const;
    // The width the text of a view `width` wide is given.
    int textWidthFor(int width) const;
    qreal rowX(const QTextLayout &layout) const;
    // How many lines row `row` takes, and the height of its box (its margins included).
    int linesOf(int row) const;
    int boxHeight(int row) const;
    // Where the text of row `row` begins from the top of its box.
    int textTopInBox(int row) const { return row == 0 ? m_margins.top() : 0; }
    // Calls `shown(row, y)` for each row from the first that reaches below `top` to the last that
    // begins above `bottom`, y being where its text begins, in the view.
    template <class F>
    void forRowsBetween(int top, int bottom, F &&shown) const;
    // The row and line under the height `y`; the nearest when none is.
    std::pair<int, int> rowAndLineAt(qreal y) const;
    // Where row `row` begins (its text) in the view, when it shows; nothing when it does not.
    std::optional<int> rowTop(int row) const;
    int rowOf(qsizetype position) const;
    // The last place the view can show from: the end of the last row at the view's foot.
    Place lastPlace() const;
    void setPlace(Place place);
    void updateScrollBar();
    void placeOwnScrollBar();
    void layoutChanged();
    void updateRows(qsizetype from, qsizetype to);
    // Drops the layouts of rows far from those just painted.
    void forgetFarRows(int first, int last) const;
    void growToMeasuredWidth();
    // Moves the cursor to `to` in row `row` (a place between two pieces of a line is in both).
    // `endsLine`: the cursor stands at the end of a line that wrapped without a space (see
    // cursorLine).
    void moveCursor(qsizetype to, int row, bool select, bool endsLine = false);
    // The line of a row's layout the cursor stands on, `inRow` its place in the row.
    QTextLine cursorLine(const QTextLayout &layout, int inRow) const;
    void ensureCursorShows();
    int cursorRow() const;
    qsizetype cursorMovedByLines(int lines, int *movedToRow) const;

    QString m_text;
    QFont m_font;
    QColor m_color;
    QMargins m_margins;
    int m_lineSpacing = 0;
    mutable std::unique_ptr<Flow> m_flow;
    // The widest row unwrapped; -1 until measured.
    mutable int m_naturalWidth = -1;
    int m_maximumColumnWidth = 0;
    bool m_wraps = false;
    bool m_keyboardSelection = false;
    bool m_scrollsByRows = false;
    int m_rowHeight = 0;
    qreal m_ascent = 0;
    qreal m_advance = 0;
    std::vector<Row> m_rows;
    // Each row's advances, for a flow of a long text.
    mutable std::vector<quint16> m_advances;
    mutable std::unordered_map<int, std::unique_ptr<QTextLayout>> m_layouts;
    // The width the wrapped rows were laid out at.
    mutable int m_laidOutWidth = -1;
    mutable std::optional<Place> m_lastPlace;
    // As wide as the longest row, estimated from its length until it is laid out.
    int m_contentWidth = 0;
    qsizetype m_longestRow = 0;
    mutable qreal m_measuredWidth = 0;
    int m_top = 0;
    int m_offset = 0;
    // Shown at the end of a text taller than the view.
    bool m_atEnd = false;
    QPointer<QScrollBar> m_bar;
    bool m_ownBar = false;
    bool m_settingBar = false;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    // The row the keys moved the cursor into; -1 when the cursor is simply where it is.
    int m_cursorRow = -1;
    bool m_cursorEndsLine = false;
    // Where Up and Down keep the cursor across lines of other lengths.
    qreal m_cursorX = -1;
    bool m_selecting = false;
    bool m_complete = true;
    // Bumped by every text shown: the rows found for an earlier one are let go of.
    quint64 m_shownTexts = 0;
};

} // namespace brevanto
