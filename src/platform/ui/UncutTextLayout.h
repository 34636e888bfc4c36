#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QRectF;
class QTextDocument;

namespace brevanto {

// A QTextLayout that Qt shapes without cutting a character, whatever the length of its text (see
// shapedRunStarts). A text that needs runs of its own is laid out from a paragraph of a document
// of its own, whose format changes, invisibly, where each run begins (a line feed reads there as
// the zero-width break it is in a layout); any other text is laid out as a QTextLayout lays it
// out. It is used as one: it forwards the layout's own calls and stands for it where a function
// takes one.
class UncutTextLayout {
public:
    UncutTextLayout();
    UncutTextLayout(const QString &text, const QFont &font);
    ~UncutTextLayout();
    UncutTextLayout(const UncutTextLayout &) = delete;
    UncutTextLayout &operator=(const UncutTextLayout &) = delete;

    // As QTextLayout::setText: the font, the formats and the text option stay.
    void setText(const QString &text);
    QString text() const { return m_layout->text(); }
    void setFont(const QFont &font) { m_layout->setFont(font); }
    QFont font() const { return m_layout->font(); }
    void setFormats(const QList<QTextLayout::FormatRange> &formats) { m_layout->setFormats(formats); }
    QList<QTextLayout::FormatRange> formats() const { return m_layout->formats(); }
    void setTextOption(const QTextOption &option) { m_layout->setTextOption(option); }
    const QTextOption &textOption() const { return m_layout->textOption(); }
    void beginLayout() { m_layout->beginLayout(); }
    QTextLine createLine() { return m_layout->createLine(); }
    void endLayout() { m_layout->endLayout(); }
    int lineCount() const { return m_layout->lineCount(); }
    QTextLine lineAt(int i) const { return m_layout->lineAt(i); }
    QRectF boundingRect() const { return m_layout->boundingRect(); }
    void draw(QPainter *painter, const QPointF &position) const { m_layout->draw(painter, position); }

    QTextLayout &layout() { return *m_layout; }
    const QTextLayout &layout() const { return *m_layout; }
    operator QTextLayout &() { return *m_layout; }
    operator const QTextLayout &() const { return *m_layout; }

private:
    // Declared first: the layout of a paragraph of it goes before it.
    std::unique_ptr<QTextDocument> m_document;
    std::optional<QTextLayout> m_layout;
};

// Qt gives a line the ascent and descent of every font that draws a glyph anywhere in the runs of
// text (one script, one format) that the line touches, and a run reaches across lines: a sign the
// text's font lacks, drawn by a taller font lines further on, made every line of its run as tall,
// and a line laid out before the text grew stood otherwise than in the whole text. Once a text is
// broken into lines, this begins a run at each line's start (a format range that changes nothing
// drawn), so that a line is as tall as what it draws; not where the line starts inside letters
// that join, which a run begun there would draw apart. True when the ranges changed: the text
// must then be laid out again, which breaks it where it broke before. The ranges it laid before
// are taken off first, unless `keepBegun`: then they stay, and the runs begin where they did and
// where the lines now start.
bool beginRunsAtLineStarts(QTextLayout &layout, bool keepBegun = false);

// Lays `layout` out with `layOut` (which breaks it into lines), then again with a run begun at each
// line's start (see beginRunsAtLineStarts) until the lines start where runs begin, in a few passes.
void layOutWithRunsAtLineStarts(QTextLayout &layout, const std::function<void()> &layOut);

// Where a line whose end went back and forth kept a run begun at its other end (see
// layOutWithRunsAtLineStarts), that run begins inside the next line: the places, in the layout's
// text, where runs begin inside line `line`. A part of the text laid out from that line on begins
// its runs there too (beginRunsAt), as the whole text does.
QList<int> runsBegunInside(const QTextLayout &layout, int line);
// Begins a run of text at each place in `at` for good: taken off by no later layout.
void beginRunsAt(QTextLayout &layout, const QList<int> &at);

// Draws `text` in `rect` as QPainter::drawText(rect, flags, text) does, without Qt's cut of long
// runs: for the text of a label or a row, which may be as long as a person or the service made it.
// A text on one line (not wrapped, none of its own breaks) is drawn from a layout kept for the
// next draw of the same text in the same font, on the main thread: the rows and labels that show
// it are painted again and again, and each layout shapes it anew.
void drawUncutText(QPainter &painter, const QRectF &rect, int flags, const QString &text);
// The same for one line of text on the baseline at `baseline`, as QPainter::drawText(point, text).
void drawUncutText(QPainter &painter, const QPointF &baseline, const QString &text);

} // namespace brevanto
