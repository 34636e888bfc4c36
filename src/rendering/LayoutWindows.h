#pragma once

#include "platform/ShapedRuns.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <Qt>

#include <optional>
#include <utility>
#include <vector>

class QPointF;
class QTextCharFormat;
class QTextLayout;

namespace brevanto {

// The longest text a window or the last piece of a paragraph lays out; a longer text is laid out
// in windows, or a code line in segments. (A text of any length is shaped without Qt's cut of long
// runs, see UncutTextLayout; windows keep each layout's cost bounded.)
constexpr qsizetype longestLayoutText = 4000;

// Qt also puts every style boundary into its list of items, moving each item after it: in one
// layout, a paragraph of many spans pays a term that grows with the square of its length. Long
// wrapped text is laid out in windows of this many characters; the last window of a text takes
// what is left, up to `longestLayoutText`.
constexpr qsizetype layoutWindow = 3000;

// A code line this long is laid out in segments of `codeSegment` characters, placed side by side,
// so that a line that keeps growing (a generated file written on one line) lays out again only its
// last segment, which holds between one and two segments' worth of characters.
constexpr qsizetype codeSegment = 512;

// The line of `layout` that holds text position `at` (0 without lines). Qt's own lookup walks the
// lines from the first, which a paragraph of thousands of lines pays for at every question.
int lineHolding(const QTextLayout &layout, qsizetype at);

// Whether text laid out from `at` on its own would shape its first characters in another script
// than a layout of the whole text: digits, signs, emoji and spaces take the script of the letter
// before them (across line breaks too), and at a layout's start that of the letter after them.
// `startsParagraph` when `text` begins where the paragraph does (else letters may come before it).
bool scriptChangesAcross(QStringView text, qsizetype at, bool startsParagraph = true);

// How many lines back a window or piece looks for a clean start before it takes the line it has.
constexpr int cleanStartReach = 32;

// Whether a layout may start at `at` and draw what a layout of the whole text draws there.
inline bool startsCleanly(QStringView text, qsizetype at, bool startsParagraph = true)
{
    return !joinsAcross(text, at) && !scriptChangesAcross(text, at, startsParagraph);
}

// What the bidirectional algorithm holds open in a paragraph's text. It pairs brackets over the
// whole paragraph (a closing bracket takes the nearest open one of its kind, and a pair reads in
// the direction of what it holds and of the letters before it), and an embedding or isolate
// reaches from its opening control to its closing one (or to the paragraph's end): a layout that
// starts inside one of them reads otherwise than the whole paragraph. So does one whose direction
// mark (see directionContext) stands for a letter after which a paired bracket, an Arabic number
// or a control comes. Text with nothing that reads right to left (no such letter, Arabic number
// or control, and a left-to-right paragraph) reads the same wherever its brackets pair, so it
// holds nothing open.
class BidiOpenings {
public:
    // Where a part of the paragraph's text begins: the brackets opened before it that a later one
    // may still pair with, whether more than the algorithm follows were open at once, where the
    // last bracket that paired stands, and whether the text before it holds anything that reads
    // right to left. No control is open where a part begins.
    struct State {
        struct Bracket {
            qsizetype at = 0;
            char16_t closing = 0;
        };
        std::vector<Bracket> brackets;
        bool overflow = false;
        qsizetype lastPaired = -1;
        bool rightToLeft = false;
    };

    // Reads `text[from, end)`, going on from `state`, the state at `from`; `rightToLeft` when the
    // paragraph reads from right to left. The text must outlive this.
    BidiOpenings(QStringView text, qsizetype from, const State &state, bool rightToLeft);

    // Whether a layout of the text from `at` on (from `from` on) draws it as the whole does, as
    // far as the bidirectional algorithm goes.
    bool clearAt(qsizetype at) const;
    // What holds `at` inside: the opening bracket or control and where it closes (the text's end
    // when it does not), outermost; none when nothing does.
    std::optional<std::pair<qsizetype, qsizetype>> openAround(qsizetype at) const;
    // The first bracket before `from` that one read pairs with: a part that ended after it must be
    // laid out again. -1 when there is none, or when nothing reads right to left.
    qsizetype reachesBackTo() const { return m_holds ? m_reachBack : -1; }

    // Carries `state` over `text[from, to)`, where `to` is where a part ends.
    static void advance(State &state, QStringView text, qsizetype from, qsizetype to);

private:
    QStringView m_text;
    qsizetype m_from = 0;
    bool m_holds = false;
    qsizetype m_lastPairedBefore = -1;
    qsizetype m_reachBack = -1;
    // What is open across places, outermost, in order: [first, second] holds the places
    // (first, second] inside.
    std::vector<std::pair<qsizetype, qsizetype>> m_open;
};

// A place where a layout of the rest of a text may start, at or before a given line (from line 1
// on): `clean`, the first one within `cleanStartReach` lines that starts cleanly and that nothing
// the bidirectional algorithm holds open crosses (lines that a bracket pair crosses are looked
// past, to the line holding its opening bracket and a few before it); failing that, `fallback`,
// the first one near the line asked for that nothing the algorithm holds open crosses, where only
// its first letters may draw otherwise. 0 when there is none; `openUntil` then tells where what
// stood open ends, which a layout reaching past it may start after.
struct LineStart {
    int clean = 0;
    int fallback = 0;
    qsizetype openUntil = -1;
};
// `bidi` reads the paragraph the layout shows part of, which starts at `offset` in it.
LineStart lineStartAtOrBefore(const QTextLayout &layout, int line, const BidiOpenings *bidi = nullptr,
                              qsizetype offset = 0);

// How many of the first lines of `window`, laid out from a piece of `length` characters cut from
// a longer text at a line start, are the lines a layout of the whole text makes there: those
// whose following line ends well before the cut, since the text that decides where a line breaks
// reaches a little into the line after it, and after which the next line starts where a layout
// of the rest may (see lineStartAtOrBefore). 0 when there are none; the next window starts where
// the first line not counted does. When a bracket pair, an embedding or an isolate crosses every
// such line, 0 and `reachPast`: where it ends, which a larger window must reach past.
struct WindowCut {
    int lines = 0;
    qsizetype reachPast = -1;
};
WindowCut finalLinesOfWindow(const QTextLayout &window, qsizetype length, const BidiOpenings *bidi = nullptr,
                             qsizetype offset = 0);

// The character under `point` (in the window's own coordinates) on one of its first `lines`
// lines, as a position in the window's text; none beside the text of a line, nor over a tab's
// blank where the glyphs tell the character, nor below the last line. The room between two lines
// belongs to the line below it, and so does `above` the first line: the ink of an accent on a
// capital rises above its line, while a line's descenders and underline stay within it. The
// window's first `lead` characters stand for the text before it (its direction), not in it.
std::optional<qsizetype> characterAt(const QTextLayout &window, int lines, const QPointF &point, qreal above = 0,
                                     qsizetype lead = 0);

// Breaks `layout` into lines of `width` (no wrapping when width is negative) from y = 0 and
// returns the height of the text. `startX` places the first line further right: it goes on with a
// line that an earlier layout began, and its tabs stop where that line's would.
// Every line takes `direction` as the text's base direction, whichever letter comes first in the
// part laid out: a window or a piece of a paragraph reads as the whole paragraph does.
// Every wrapped line begins a run of text (Qt's unit of shaping) of its own: it is as tall as what
// it draws, and its tabs stop where the line's width was measured with (see the definition).
qreal breakLines(QTextLayout &layout, qreal width, qreal spacing, qreal startX = 0,
                 Qt::LayoutDirection direction = Qt::LeftToRight);

// The base direction of a paragraph, as Qt gives a layout of it whole: right to left when its
// first letter of a strong direction outside an isolate is right to left. It is read from
// `text[scanned, end)`, with `scanned` and `isolates` where an earlier call over the same text
// left off, so that a growing text is read once; none while no such letter has come.
std::optional<Qt::LayoutDirection> strongDirection(QStringView text, qsizetype &scanned, int &isolates);
Qt::LayoutDirection baseDirection(QStringView text);

// A part of a paragraph laid out on its own does not see the letters before it, which decide how
// the numbers and signs at its start read. This is the invisible mark of the direction of the last
// letter of a strong direction before `from` (looked for a little way back), joined to what follows
// it, to be put before the part's text; empty at the paragraph's start or when no such letter is
// near.
QString directionContext(QStringView text, qsizetype from);

// The format of that mark in the part's layout. It draws nothing, yet a line is as tall as the
// tallest font drawing on it, and the mark takes a font of its own where the text's font lacks it
// (an Arabic font, half again as tall, for the Arabic letter mark), or the paragraph's font on a
// line of a smaller one (a line of a code span): the part's first line would stand taller than the
// paragraph's line. In a font too small to count it adds no height.
QTextCharFormat directionContextFormat();

// Where the piece of code starting at `from` ends: at the text's end, or inside the first line
// from `from` on that is too long to lay out whole, one segment in. The cut falls between two
// characters as a reader sees them, and only where at least a segment follows it, so that the
// characters on both sides of it are there to tell. A piece that goes on with a line begun before
// (`continuing`) ends with that line: the lines after it start at the left edge, tabs and all.
// A caller that cuts one text into pieces from its start on passes `separatorAhead` (-1 at
// first) to every call: where the next line separator lies is remembered from piece to piece, so
// that a long line is searched once, not once per piece.
qsizetype codePieceEnd(const QString &text, qsizetype from, bool continuing, qsizetype *separatorAhead = nullptr);

} // namespace brevanto
