#include "MarkdownLayout.h"
#include "BreakOpportunities.h"
#include "LayoutWindows.h"
#include "MarkdownBlockStyle.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/UncutTextLayout.h"

#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QPainterPath>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace brevanto {

namespace {

using namespace markdownstyle;

// A block's inline spans are parsed in pieces of at least this many characters, each cut after a
// space (or an ideograph, in Chinese or Japanese without spaces) where no span is open, so that a
// growing block parses only its last piece again. Its text is final once parsed, and the lines
// laid out again at every change end there: the less text a growing block leaves unparsed, the
// less it lays out again. A span left open `longestOpenSpan` characters is given up on: its opener
// shows as written.
constexpr qsizetype spanPiece = 64;
constexpr qsizetype spanTryStep = 64;
constexpr qsizetype longestOpenSpan = 4000;
constexpr qsizetype longestSpanPiece = 8000;
// How many pieces before a growing block's last one keep the glyphs their layout shaped (more than
// a screen shows).
constexpr size_t piecesKeepingGlyphs = 64;
constexpr qsizetype unchanged = std::numeric_limits<qsizetype>::max();

// Lets go of the glyphs a layout keeps (see QTextLayout::setCacheEnabled): Qt drops them after a
// drawing when it is to keep none, and a drawing clipped above every line draws nothing.
void releaseGlyphs(QTextLayout &layout)
{
    if (!layout.cacheEnabled())
        return;
    layout.setCacheEnabled(false);
    QImage nowhere(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&nowhere);
    layout.draw(&painter, QPointF(), {}, QRectF(0, -1e6, 1, 1));
}

// The spans of `prefix` when no text that may follow it can change them (every opener in it is
// closed or can no longer be); nothing otherwise. A prefix with no opener waiting at its end is
// settled as it is; one with such an opener is tried with each text below, which completes one
// kind of open span (a link's label, its "(", its target; a bold run's inner text or its last
// "*"; a code span).
std::optional<AttributedText> settledSpans(const QString &prefix)
{
    static const QString completions[] = {QStringLiteral("x](x)"), QStringLiteral("(x)"), QStringLiteral("x)"),
                                          QStringLiteral("x**"), QStringLiteral("*"), QStringLiteral("x`")};
    bool leftOpen = false;
    AttributedText alone = inlineAttributedText(prefix, &leftOpen);
    if (!leftOpen)
        return alone;
    for (const QString &completion : completions) {
        const AttributedText grown = inlineAttributedText(prefix + completion);
        if (!grown.text.startsWith(alone.text))
            return std::nullopt;
        qsizetype same = 0;
        for (const InlineRun &run : std::as_const(grown.runs)) {
            if (run.start >= alone.text.size())
                break;
            if (same >= alone.runs.size() || !(run == alone.runs.at(same)))
                return std::nullopt;
            ++same;
        }
        if (same != alone.runs.size())
            return std::nullopt;
    }
    return alone;
}

// Appends the spans of one piece of a block's source, parsed already.
void appendSpans(AttributedText &into, AttributedText parsed)
{
    AttributedText piece = withBreakOpportunities(std::move(parsed));
    const qsizetype shift = into.text.size();
    into.text.append(piece.text);
    // No reserve of the exact size here: called once per piece, it would copy every run so far
    // each time, quadratic in a paragraph of many spans; appending grows the list geometrically.
    for (InlineRun &run : piece.runs) {
        run.start += shift;
        into.runs.append(std::move(run));
    }
}

QTextCharFormat formatFor(const InlineRun &run)
{
    // One format per style, shared by its runs: a paragraph can hold many thousands of them, and
    // making a font and a format for each cost a third of laying them out.
    static const QTextCharFormat link = [] {
        QTextCharFormat format;
        format.setForeground(AppTheme::accent());
        format.setFontUnderline(true);
        return format;
    }();
    static const QTextCharFormat bold = [] {
        QTextCharFormat format;
        format.setFont(Fonts::system(15, QFont::Bold), QTextCharFormat::FontPropertiesAll);
        return format;
    }();
    static const QTextCharFormat code = [] {
        QTextCharFormat format;
        format.setFont(Fonts::monospaced(14), QTextCharFormat::FontPropertiesAll);
        format.setBackground(codeBackground());
        return format;
    }();
    switch (run.style) {
    case InlineStyle::link: {
        QTextCharFormat format = link;
        if (run.link) {
            format.setAnchor(true);
            format.setAnchorHref(run.link->toString());
        }
        return format;
    }
    case InlineStyle::bold:
        return bold;
    case InlineStyle::code:
        return code;
    }
    return {};
}

// The formats of the runs that reach into text[from, to), as positions from `from`, moved by `lead`.
QList<QTextLayout::FormatRange> pieceFormatsIn(const AttributedText &text, qsizetype from, qsizetype to, qsizetype lead)
{
    QList<QTextLayout::FormatRange> out;
    auto first = std::partition_point(text.runs.cbegin(), text.runs.cend(),
                                      [&](const InlineRun &run) { return run.start + run.length <= from; });
    auto last = std::partition_point(first, text.runs.cend(), [&](const InlineRun &run) { return run.start < to; });
    out.reserve(last - first + 1);
    if (lead > 0)
        out.append({0, int(lead), directionContextFormat()});
    for (auto it = first; it != last; ++it) {
        const qsizetype start = std::max(it->start, from);
        const qsizetype end = std::min(it->start + it->length, to);
        out.append({int(lead + start - from), int(end - start), formatFor(*it)});
    }
    return out;
}

qreal naturalWidth(const QTextLayout &layout, int lines)
{
    qreal width = 0;
    for (int i = 0; i < lines; ++i)
        width = std::max(width, layout.lineAt(i).x() + layout.lineAt(i).naturalTextWidth());
    return width;
}

// How far the ink of `glyph` reaches above and below its baseline (negative up). A growing line is
// asked again at every change, and Qt keeps no metrics of a colour emoji's glyphs: it decodes the
// glyph's bitmap at every question. So the answers are kept, by font and glyph.
struct GlyphInk {
    qreal top = 0;
    qreal bottom = 0;
};
GlyphInk glyphInk(const QRawFont &font, quint32 glyph)
{
    struct Key {
        QRawFont font;
        quint32 glyph = 0;
        bool operator==(const Key &other) const { return glyph == other.glyph && font == other.font; }
    };
    struct KeyHash {
        size_t operator()(const Key &key) const noexcept { return qHash(key.font, key.glyph); }
    };
    // Enough for the glyphs of several scripts and sizes; begun afresh when full. Laid out on the
    // GUI thread only. Never destroyed: its fonts would go after the application's font cache.
    constexpr size_t keptGlyphs = 8192;
    static auto *const inks = new std::unordered_map<Key, GlyphInk, KeyHash>();
    Key key{font, glyph};
    const auto found = inks->find(key);
    if (found != inks->end())
        return found->second;
    if (inks->size() >= keptGlyphs)
        inks->clear();
    const QRectF bounds = font.boundingRect(glyph);
    const GlyphInk ink{bounds.top(), bounds.bottom()};
    inks->emplace(std::move(key), ink);
    return ink;
}

// How far from its line a glyph's ink is looked for: past it, marks stacked so high or so deep
// are cut off where a line is painted again.
constexpr qreal inkReach = 128;

// A line as painting shows it: the characters of the block's text it holds and where it stands.
struct ShownLine {
    qsizetype start = 0;
    qsizetype end = 0;
    // Where its text begins, after the alignment: a right-aligned line whose width changed by a
    // fraction of a pixel (its last glyph now ends a run of text) moves.
    qreal x = 0;
    qreal y = 0;
    qreal height = 0;
    bool operator==(const ShownLine &) const = default;
};

// Where the characters begin that a change of the text at `from` can show otherwise: numbers and
// signs before it take their direction from the next letter, joined letters and letters before a
// mark take their shape from what follows, and the character just before it takes its advance
// from the next one (a kerned pair: a line aligned right, or a right-to-left run, moves with it).
qsizetype affectedFrom(QStringView text, qsizetype from)
{
    const qsizetype stop = std::max<qsizetype>(0, from - 1000);
    qsizetype at = std::min(from, text.size());
    while (at > stop) {
        qsizetype start = at - 1;
        char32_t c = text.at(start).unicode();
        if (QChar::isLowSurrogate(c) && start > 0 && text.at(start - 1).isHighSurrogate()) {
            --start;
            c = QChar::surrogateToUcs4(text.at(start), text.at(start + 1));
        }
        const QChar::Direction direction = QChar::direction(c);
        const bool strong = direction == QChar::DirL || direction == QChar::DirR || direction == QChar::DirAL;
        const bool markAfter = at < text.size() && text.at(at).isMark();
        if (strong && !markAfter && !joinsAcross(text, at))
            break;
        at = start;
    }
    if (at == std::min(from, text.size()) && at > 0)
        at -= text.at(at - 1).isLowSurrogate() && at > 1 && text.at(at - 2).isHighSurrogate() ? 2 : 1;
    return at;
}

// A bracket pairs with none.
constexpr qsizetype unpaired = -1;
// A bracket, or an embedding or isolate control, in a layout holding such controls: those split the
// text into runs whose pairs are not followed here, so it counts as changed at every change.
constexpr qsizetype unfollowed = -2;

// A bracket a layout shows and the one it pairs with there.
struct ShownBracket {
    qsizetype at = 0;
    qsizetype pairedWith = unpaired;
    bool operator==(const ShownBracket &) const = default;
};

// The brackets among the characters [showFrom, showTo) of a layout's `text` (its first character
// at `offset` in the block), each with the bracket the layout pairs it with. A pair reads in the
// direction of the text it holds: a closing bracket that comes later changes how the opening one
// reads, however far before it stands. Pairs are found as the bidirectional algorithm finds them:
// a closing bracket takes the nearest open one of its kind and closes those opened after it; with
// more than 63 open at once the text pairs no brackets at all. Text laid out left to right with
// no right-to-left character reads so whatever pairs its brackets make: none are given for it.
void appendShownBrackets(QStringView text, qsizetype offset, qsizetype showFrom, qsizetype showTo,
                         bool rightToLeft, std::vector<ShownBracket> &into)
{
    struct Open {
        char16_t closing;
        size_t found;
    };
    std::vector<Open> open;
    std::vector<ShownBracket> found;
    bool overflow = false;
    bool controls = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x0590) {
            // No character below U+0590 reads right to left, and ( [ { are the only brackets there.
            if (c != u'(' && c != u')' && c != u'[' && c != u']' && c != u'{' && c != u'}')
                continue;
        } else {
            if (!rightToLeft) {
                char32_t code = c;
                if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                    code = QChar::surrogateToUcs4(c, text.at(i + 1).unicode());
                const QChar::Direction direction = QChar::direction(code);
                rightToLeft = direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirAN;
            }
            if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) {
                // Embeddings and isolates split the text into runs paired on their own.
                controls = true;
                found.push_back({offset + i, unfollowed});
                continue;
            }
        }
        if (QChar::direction(c) != QChar::DirON)
            continue;
        const char16_t mirrored = char16_t(QChar::mirroredChar(c));
        if (mirrored == c)
            continue;
        if (QChar::category(c) == QChar::Punctuation_Open && QChar::category(mirrored) == QChar::Punctuation_Close) {
            found.push_back({offset + i, unpaired});
            if (overflow)
                continue;
            open.push_back({mirrored, found.size() - 1});
            overflow = open.size() > 63;
        } else if (QChar::category(c) == QChar::Punctuation_Close) {
            found.push_back({offset + i, unpaired});
            if (overflow)
                continue;
            // U+2329 and U+3008 close with each other's closing bracket too (canonical equivalents).
            const auto matches = [c](char16_t closing) {
                return closing == c || (closing == 0x3009 && c == 0x232A) || (closing == 0x232A && c == 0x3009);
            };
            for (size_t k = open.size(); k-- > 0;) {
                if (matches(open.at(k).closing)) {
                    found.at(open.at(k).found).pairedWith = offset + i;
                    found.back().pairedWith = found.at(open.at(k).found).at;
                    open.resize(k);
                    break;
                }
            }
        }
    }
    if (!rightToLeft && !controls)
        return;
    for (ShownBracket bracket : found) {
        if (bracket.at < showFrom || bracket.at >= showTo)
            continue;
        if (controls)
            bracket.pairedWith = unfollowed;
        else if (overflow)
            bracket.pairedWith = unpaired;
        into.push_back(bracket);
    }
}

// Where the first bracket on the lines laid out again stands that pairs otherwise than before, or
// whose pair holds text that changed (from `differsFrom` on), with the characters before it that
// take their direction from it; `unchanged` when there is none.
qsizetype bracketsChangedFrom(QStringView text, const std::vector<ShownBracket> &before,
                              const std::vector<ShownBracket> &after, qsizetype differsFrom)
{
    for (size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
        if (i >= before.size() || i >= after.size())
            return affectedFrom(text, i < before.size() ? before.at(i).at : after.at(i).at);
        const ShownBracket &was = before.at(i);
        const ShownBracket &is = after.at(i);
        if (was.at != is.at)
            return affectedFrom(text, std::min(was.at, is.at));
        if (was.pairedWith != is.pairedWith || was.pairedWith == unfollowed || was.pairedWith >= differsFrom)
            return affectedFrom(text, was.at);
    }
    return unchanged;
}

} // namespace

// The text a block shows, read in place from the parser's state and the last line: `head`, then
// `joiner` when `joined`, then `tail`, of which [lo, hi) counts (the rest is trimmed away).
struct MarkdownLayout::Source {
    QStringView head;
    QStringView tail;
    bool joined = false;
    QChar joiner;
    qsizetype lo = 0;
    qsizetype hi = 0;

    // `spaceFrom` tells where the white space at the raw text's end begins when that is known
    // (the last line's facts know it), and `leadAtLeast` how many of its first characters are
    // known to be white space: a line that grows inside a long run of either is not walked again.
    static Source of(QStringView head, QStringView tail, bool joined, QChar joiner, bool trimmed,
                     std::optional<qsizetype> spaceFrom = std::nullopt, qsizetype leadAtLeast = 0)
    {
        Source out{head, tail, joined, joiner, 0, 0};
        out.hi = out.rawSize();
        if (trimmed) {
            out.lo = std::min(leadAtLeast, out.hi);
            while (out.lo < out.hi && out.rawAt(out.lo).isSpace())
                ++out.lo;
            if (spaceFrom)
                out.hi = std::max(out.lo, *spaceFrom);
            while (out.hi > out.lo && out.rawAt(out.hi - 1).isSpace())
                --out.hi;
        }
        return out;
    }
    static Source whole(QStringView text) { return of(text, {}, false, QChar(), false); }

    qsizetype rawSize() const { return head.size() + (joined ? 1 : 0) + tail.size(); }
    QChar rawAt(qsizetype i) const
    {
        if (i < head.size())
            return head.at(i);
        if (joined && i == head.size())
            return joiner;
        return tail.at(i - head.size() - (joined ? 1 : 0));
    }
    qsizetype size() const { return hi - lo; }
    QChar at(qsizetype i) const { return rawAt(lo + i); }
    QString slice(qsizetype from, qsizetype to) const
    {
        QString out;
        const qsizetype a = lo + from;
        const qsizetype b = lo + to;
        out.reserve(b - a);
        const qsizetype headEnd = head.size();
        if (a < headEnd)
            out.append(head.sliced(a, std::min(b, headEnd) - a));
        const qsizetype tailStart = headEnd + (joined ? 1 : 0);
        if (joined && a <= headEnd && b > headEnd)
            out.append(joiner);
        if (b > tailStart) {
            const qsizetype from2 = std::max(a, tailStart) - tailStart;
            out.append(tail.sliced(from2, b - tailStart - from2));
        }
        return out;
    }
};

// Laid-out lines of part of a block's text. The last piece of a block holds its last lines and is
// laid out again when the text grows; the pieces before it show only lines that are final.
struct MarkdownLayout::Piece {
    UncutTextLayout layout;
    // Where the piece's text starts in the block's shown text, and how many characters of its
    // layout come before it: the mark of the direction the text before it reads in.
    qsizetype start = 0;
    qsizetype lead = 0;
    // How many of the layout's lines the piece shows; all of them for the last piece.
    int lines = 0;
    // Code only: the piece ends before the text does, where later text cannot move its end:
    // inside a long line (`cut`: the next piece goes on with that line), or after a line that
    // went on from the piece before.
    bool bounded = false;
    bool cut = false;
    // Where the piece's lines begin: after the earlier segments of its line when it has one line
    // only, which goes on from the piece before.
    qreal left = 0;
    // A window of text that may still change (a long span left open at the end of a growing
    // block): laid out again with the block's next change.
    bool unsettled = false;
    // What the bidirectional algorithm holds open where the piece's text ends (not for code).
    BidiOpenings::State bidiAtEnd;
    // The last piece of a growing block whose first `finalLines` lines are final (none: 0): it
    // shows all its lines until the block changes again, and then keeps those alone, the lines
    // after them being laid out again as a piece of their own. `bidiAtFinal` is what the
    // bidirectional algorithm holds open where they end.
    int finalLines = 0;
    BidiOpenings::State bidiAtFinal;
    // Where the text the piece shows ends in the block's shown text.
    qsizetype end() const
    {
        return start - lead + (lines < layout.lineCount() ? layout.lineAt(lines).textStart() : layout.text().size());
    }
    qreal top = 0;
    qreal height = 0;
    qreal width = 0;
    // The widest of this piece and those before it: a long block's width is read at every change
    // without going over its pieces.
    qreal widthSoFar = 0;

    // The lines the piece shows (or its lines `from` to `to`), in the block's text and its place.
    void appendShownLines(std::vector<ShownLine> &into, std::vector<std::pair<const Piece *, int>> &lineOf,
                          int from = 0, int to = -1) const
    {
        for (int i = from; i < (to < 0 ? lines : to); ++i) {
            lineOf.emplace_back(this, i);
            const QTextLine line = layout.lineAt(i);
            into.push_back({start + std::max<qsizetype>(0, line.textStart() - lead),
                            start - lead + line.textStart() + line.textLength(), line.naturalTextRect().left(),
                            top + line.y(), line.height()});
        }
    }

    // How far the ink of line `index` reaches, in the piece's place: above the line where a glyph
    // rises past the line's ascent (an accent on a capital, marks stacked on a letter), below it
    // where marks stacked under a letter reach past its descent.
    GlyphInk ink(int index) const
    {
        const QTextLine line = layout.lineAt(index);
        GlyphInk out{line.y(), line.y() + line.height()};
        // Letters and signs of plain ASCII stay within their line.
        const QString &all = layout.text();
        const qsizetype first = std::min<qsizetype>(line.textStart(), all.size());
        const QStringView text = QStringView(all).sliced(first, std::min<qsizetype>(line.textLength(), all.size() - first));
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80; })) {
            for (const QGlyphRun &run : line.glyphRuns()) {
                const QRawFont font = run.rawFont();
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype k = 0; k < glyphs.size() && k < positions.size(); ++k) {
                    const GlyphInk glyph = glyphInk(font, glyphs.at(k));
                    out.top = std::min(out.top, positions.at(k).y() + glyph.top);
                    out.bottom = std::max(out.bottom, positions.at(k).y() + glyph.bottom);
                }
            }
        }
        return {top + out.top, top + out.bottom};
    }

    // The brackets on the lines shown (or on the text from `from` to `to`), with those they pair
    // with in this layout.
    void appendShownBrackets(std::vector<ShownBracket> &into, qsizetype from = -1, qsizetype to = -1) const
    {
        brevanto::appendShownBrackets(layout.text(), start - lead, from < 0 ? start : from, to < 0 ? end() : to,
                                      layout.textOption().textDirection() == Qt::RightToLeft, into);
    }

    // The piece shows the first `count` lines of its layout; its size follows.
    void showLines(int count)
    {
        lines = count;
        height = 0;
        if (count > 0) {
            const QTextLine last = layout.lineAt(count - 1);
            height = last.y() + last.height();
        }
        width = naturalWidth(layout, count);
    }
};

struct MarkdownLayout::Item {
    MarkdownBlockType type = MarkdownBlockType::paragraph;
    int id = 0;
    // What the block shows: spans and break opportunities in place (code: its text only).
    AttributedText text;
    // The source before `sourceDone` is parsed for good: it shows as the first `textDone`
    // characters and `runsDone` runs of `text`. Later source is parsed again as it grows.
    qsizetype sourceDone = 0;
    qsizetype textDone = 0;
    qsizetype runsDone = 0;
    // Where to look for the next cut of the source, and where the next try may be.
    qsizetype scanned = 0;
    qsizetype nextTry = 0;
    // Every cut made so far, to go back to when the source is cut shorter.
    struct Cut {
        qsizetype source = 0;
        qsizetype text = 0;
        qsizetype runs = 0;
    };
    std::vector<Cut> cuts;
    // A block the parser closed: it will not grow (unless the text is cut back into it).
    bool closed = false;

    // Forgets the parse after the last cut at or before `source` (code: after `source`).
    void rollBack(qsizetype source)
    {
        if (type == MarkdownBlockType::codeBlock) {
            sourceDone = textDone = std::min(sourceDone, source);
        } else {
            while (!cuts.empty() && cuts.back().source > source)
                cuts.pop_back();
            const Cut last = cuts.empty() ? Cut{} : cuts.back();
            sourceDone = last.source;
            textDone = last.text;
            runsDone = last.runs;
        }
        scanned = nextTry = sourceDone;
        // The letter that decided the direction may have gone with the text (the name in a
        // hidden block's tag): it is looked for again in what is left.
        if (directionScanned > textDone) {
            direction.reset();
            directionScanned = 0;
            directionIsolates = 0;
        }
    }

    QFont font;
    std::vector<std::unique_ptr<Piece>> pieces;
    qreal piecesWidth = -2;
    Qt::LayoutDirection piecesDirection = Qt::LeftToRight;
    // The base direction, once the final text has decided it, and how far that text was read.
    std::optional<Qt::LayoutDirection> direction;
    qsizetype directionScanned = 0;
    int directionIsolates = 0;
    // The first character of `text` that was parsed again, and the first that reads otherwise,
    // since the pieces were laid out.
    qsizetype changedFrom = 0;
    qsizetype differsFrom = 0;
    std::unique_ptr<QTextLayout> marker;
    qreal markerWidth = 0;
    // Where the block sits, and where its text starts inside it.
    QRectF rect;
    QPointF textOrigin;
    // Code blocks only: how far the text is scrolled and how far it can go.
    qreal scroll = 0;
    qreal overflow = 0;
};

MarkdownLayout::MarkdownLayout(const QString &content)
{
    setContent(content);
}

MarkdownLayout::~MarkdownLayout() = default;

void MarkdownLayout::reset()
{
    m_content.clear();
    m_parser = MarkdownBlockParser();
    m_lineStart = 0;
    m_lineFacts = {};
    m_idle.assign(1, IdlePoint{});
    m_items.clear();
    m_blocksStale = true;
    m_width = -1;
    m_height = 0;
    m_dirtyFrom = 0;
}

void MarkdownLayout::setContent(const QString &content)
{
    reset();
    m_content = content;
    qsizetype from = 0;
    for (qsizetype end = m_content.indexOf(u'\n'); end >= 0; end = m_content.indexOf(u'\n', from)) {
        takeLine(from, end);
        from = end + 1;
    }
    m_lineStart = from;
    syncItems(0);
}

void MarkdownLayout::takeLine(qsizetype from, qsizetype end)
{
    m_parser.takeLine(QStringView(m_content).sliced(from, end - from));
    if (!m_parser.inCode() && m_parser.paragraph().isEmpty())
        m_idle.push_back({end + 1, m_parser.blocks().size(), m_parser.nextId()});
}

void MarkdownLayout::truncate(qsizetype size)
{
    size = std::max<qsizetype>(size, 0);
    if (size >= m_content.size())
        return;
    qsizetype closedBefore = m_parser.blocks().size();
    if (size < m_lineStart) {
        // The cut falls in a line the parser took already: it goes back to the last line where it
        // stood idle before the cut's line and takes the lines from there to it once more.
        const qsizetype lineStart = size == 0 ? 0 : m_content.lastIndexOf(u'\n', size - 1) + 1;
        auto idle = std::prev(std::upper_bound(m_idle.begin(), m_idle.end(), lineStart,
                                               [](qsizetype at, const IdlePoint &point) { return at < point.position; }));
        const IdlePoint from = *idle;
        m_idle.erase(std::next(idle), m_idle.end());
        m_parser.rewind(from.blocks, from.nextId);
        closedBefore = from.blocks;
        qsizetype start = from.position;
        for (qsizetype end = m_content.indexOf(u'\n', start); end >= 0 && end < lineStart;
             end = m_content.indexOf(u'\n', start)) {
            takeLine(start, end);
            start = end + 1;
        }
        m_lineStart = lineStart;
        m_lineFacts = {};
    } else {
        m_lineFacts = MarkdownBlockParser::factsOfPrefix(QStringView(m_content).sliced(m_lineStart, size - m_lineStart),
                                                         m_lineFacts);
    }
    m_content.truncate(size);
    m_blocksStale = true;
    syncItems(closedBefore);
    m_dirtyFrom = std::min({m_dirtyFrom, closedBefore, qsizetype(m_items.size())});
}

qsizetype MarkdownLayout::append(QStringView text)
{
    const qsizetype closedBefore = m_parser.blocks().size();
    if (text.isEmpty())
        return qsizetype(m_items.size());
    m_content.append(text);
    m_blocksStale = true;
    // Only the lines the new text completes go to the parser; the last one waits for its end.
    const qsizetype searchFrom = m_content.size() - text.size();
    qsizetype end = m_content.indexOf(u'\n', searchFrom);
    while (end >= 0) {
        takeLine(m_lineStart, end);
        m_lineStart = end + 1;
        m_lineFacts = {};
        end = m_content.indexOf(u'\n', m_lineStart);
    }
    syncItems(closedBefore);
    const qsizetype from = std::min<qsizetype>(closedBefore, m_items.size());
    m_dirtyFrom = std::min(m_dirtyFrom, from);
    return from;
}

std::unique_ptr<MarkdownLayout::Item> MarkdownLayout::makeItem(MarkdownBlockType type, int id,
                                                                const std::optional<qint64> &number) const
{
    auto item = std::make_unique<Item>();
    item->type = type;
    item->id = id;
    item->font = blockFont(type);
    if (type == MarkdownBlockType::listItem || type == MarkdownBlockType::numberedListItem) {
        const QString marker = type == MarkdownBlockType::listItem
            ? Catalog::text(QStringLiteral("\u2022"))
            : L("%lld.", {QVariant::fromValue(number.value_or(1))});
        item->marker = std::make_unique<QTextLayout>(marker, Fonts::system(15));
        breakLines(*item->marker, -1, 0);
        item->markerWidth = naturalWidth(*item->marker, item->marker->lineCount());
        if (type == MarkdownBlockType::numberedListItem)
            item->markerWidth = std::max(item->markerWidth, numberMarkerMinWidth);
    }
    return item;
}

// Gives `item` the text of `source`, of which the first `stable` characters will not change
// again. Only what lies after the item's last cut is parsed again.
void MarkdownLayout::setItemSource(Item &item, const Source &source, qsizetype stable)
{
    if (item.type == MarkdownBlockType::horizontalRule)
        return;
    // Text cut shorter (or no longer final) is parsed again from the last cut before it.
    if (item.sourceDone > std::min(stable, source.size()))
        item.rollBack(std::min(stable, source.size()));
    // What the text read from its last cut on, to tell how much of it reads the same again.
    const qsizetype before = item.textDone;
    const qsizetype runsBefore = item.runsDone;
    const QString previous = item.text.text.sliced(before);
    const QList<InlineRun> previousRuns = item.text.runs.sliced(runsBefore);
    const auto noteDifference = qScopeGuard([&] {
        const QStringView now = QStringView(item.text.text).sliced(before);
        qsizetype same = 0;
        while (same < previous.size() && same < now.size() && previous.at(same) == now.at(same))
            ++same;
        qsizetype differs = before + same;
        const QList<InlineRun> &runs = item.text.runs;
        for (qsizetype k = 0;; ++k) {
            const bool hasOld = k < previousRuns.size();
            const bool hasNew = runsBefore + k < runs.size();
            if (!hasOld && !hasNew)
                break;
            if (hasOld && hasNew && previousRuns.at(k) == runs.at(runsBefore + k))
                continue;
            if (hasOld)
                differs = std::min(differs, previousRuns.at(k).start);
            if (hasNew)
                differs = std::min(differs, runs.at(runsBefore + k).start);
            break;
        }
        item.differsFrom = std::min(item.differsFrom, differs);
    });
    item.text.text.truncate(item.textDone);
    item.text.runs.resize(item.runsDone);
    item.changedFrom = std::min(item.changedFrom, item.textDone);
    if (item.type == MarkdownBlockType::codeBlock) {
        // Code is shown as written: no spans, its own line breaks kept.
        QString code = source.slice(item.sourceDone, source.size()).replace(u'\n', QChar::LineSeparator);
        item.text.text.append(showControlCharacters(code));
        item.sourceDone = item.textDone = std::max(item.sourceDone, stable);
        return;
    }
    stable = std::min(stable, source.size());
    for (;;) {
        // The next cut: after a space where every span is settled, tried now and then; a span
        // open for too long is given up on, and a run without spaces is cut where it must be.
        // A settled cut keeps the parse that proved it.
        std::optional<qsizetype> cut;
        std::optional<AttributedText> parsed;
        qsizetype c = std::max(item.scanned, item.sourceDone + spanPiece);
        for (; c < stable; ++c) {
            if (c - item.sourceDone >= longestSpanPiece) {
                // Between characters as a reader sees them, read on from the last cut.
                const QString piece = source.slice(item.sourceDone, std::min(source.size(), c + 2));
                const qsizetype boundary = GraphemeBoundaries(piece, 0, c - item.sourceDone).atOrBefore(c - item.sourceDone);
                cut = boundary > 0 ? item.sourceDone + boundary : c;
                break;
            }
            // After a space, or after an ideograph in text without spaces: where a run that gets
            // break opportunities ends, so that the pieces get them where the whole text does.
            const QChar last = source.at(c - 1);
            if (last != u' '
                && (last.isSpace() || !endsRunAfter(last, source.at(c), c + 1 < source.size() ? source.at(c + 1) : QChar())))
                continue;
            if (c - item.sourceDone >= longestOpenSpan) {
                cut = c;
                break;
            }
            if (c < item.nextTry)
                continue;
            item.nextTry = c + spanTryStep;
            parsed = settledSpans(source.slice(item.sourceDone, c));
            if (parsed) {
                cut = c;
                break;
            }
        }
        item.scanned = std::max(item.scanned, c);
        if (!cut || *cut <= item.sourceDone)
            break;
        appendSpans(item.text, parsed ? *std::move(parsed) : inlineAttributedText(source.slice(item.sourceDone, *cut)));
        item.sourceDone = *cut;
        item.scanned = *cut;
        item.textDone = item.text.text.size();
        item.runsDone = item.text.runs.size();
        item.cuts.push_back({item.sourceDone, item.textDone, item.runsDone});
    }
    appendSpans(item.text, inlineAttributedText(source.slice(item.sourceDone, source.size())));
    if (item.closed) {
        item.textDone = item.text.text.size();
        item.runsDone = item.text.runs.size();
        item.sourceDone = source.size();
    }
}

void MarkdownLayout::syncItems(qsizetype closedBefore)
{
    using Kind = MarkdownBlockParser::Line::Kind;
    // The items of the open end may turn into the blocks the parser closed since: a paragraph or
    // code block keeps its parse and its lines when it closes.
    std::vector<std::unique_ptr<Item>> open;
    for (size_t i = size_t(closedBefore); i < m_items.size(); ++i)
        open.push_back(std::move(m_items[i]));
    m_items.resize(size_t(closedBefore));
    auto reuse = [&](MarkdownBlockType type, int id, const std::optional<qint64> &number) {
        for (std::unique_ptr<Item> &item : open) {
            if (item && item->type == type && item->id == id)
                return std::move(item);
        }
        return makeItem(type, id, number);
    };
    const QList<MarkdownBlock> &closed = m_parser.blocks();
    for (qsizetype i = closedBefore; i < closed.size(); ++i) {
        const MarkdownBlock &block = closed.at(i);
        std::unique_ptr<Item> item = reuse(block.type, block.id, block.number);
        item->closed = true;
        const Source source = Source::whole(block.content);
        setItemSource(*item, source, source.size());
        ++m_parsedBlocks;
        m_items.push_back(std::move(item));
    }

    // The open end: what a parse of the whole text would make of the open block and the last,
    // incomplete line.
    const QStringView line = QStringView(m_content).sliced(m_lineStart);
    const bool inCode = m_parser.inCode();
    // Only the characters added since the last look are read to classify the line.
    m_lineFacts = MarkdownBlockParser::facts(line, m_lineFacts);
    const MarkdownBlockParser::Line kind = MarkdownBlockParser::classify(line, inCode, m_lineFacts);
    const bool settled = MarkdownBlockParser::isSettled(line, inCode, m_lineFacts);
    int id = m_parser.nextId();
    auto add = [&](MarkdownBlockType type, const Source &source, qsizetype stable,
                   const std::optional<qint64> &number = {}) {
        std::unique_ptr<Item> item = reuse(type, id++, number);
        // A block the text was cut back into is open again: its end may still change.
        if (std::exchange(item->closed, false) && type != MarkdownBlockType::codeBlock)
            item->rollBack(item->cuts.empty() ? 0 : item->cuts.back().source);
        setItemSource(*item, source, stable);
        ++m_parsedBlocks;
        m_items.push_back(std::move(item));
    };
    if (inCode) {
        const QStringView code = m_parser.code();
        // The last line's characters are final once it can no longer turn into the closing fence:
        // a line that keeps growing is then laid out again only at its end.
        if (kind.kind == Kind::fence)
            add(MarkdownBlockType::codeBlock, Source::whole(code), code.size());
        else if (code.isEmpty())
            add(MarkdownBlockType::codeBlock, Source::whole(line), settled ? line.size() : 0);
        else
            add(MarkdownBlockType::codeBlock, Source::of(code, line, true, u'\n', false),
                code.size() + (settled ? 1 + line.size() : 0));
        return;
    }
    const QStringView paragraph = m_parser.paragraph();
    const bool lineInParagraph = kind.kind == Kind::text;
    if (!paragraph.isEmpty() || lineInParagraph) {
        const Source source = paragraph.isEmpty()
            ? Source::of(line, {}, false, QChar(), true, m_lineFacts.spaceTrailStart, m_lineFacts.lead)
            : Source::of(paragraph, lineInParagraph ? line : QStringView(), lineInParagraph, u' ', true,
                         lineInParagraph && m_lineFacts.spaceTrailStart > 0
                             ? std::optional(paragraph.size() + 1 + m_lineFacts.spaceTrailStart)
                             : std::nullopt);
        // The last line's text may still turn into a marker of its own until it is settled; when
        // it does, a paragraph of that line alone goes away, and one it went on is cut back to
        // the lines before it (parsed again from the last cut there).
        if (source.size() > 0)
            add(MarkdownBlockType::paragraph, source, source.size());
    }
    const qsizetype stable = settled ? line.size() : 0;
    switch (kind.kind) {
    case Kind::fence:
        add(MarkdownBlockType::codeBlock, Source::whole(QStringView()), 0);
        break;
    case Kind::rule:
        add(MarkdownBlockType::horizontalRule, Source::whole(QStringView()), 0);
        break;
    case Kind::heading1:
        add(MarkdownBlockType::heading1, Source::whole(line.sliced(kind.contentStart)), stable);
        break;
    case Kind::heading2:
        add(MarkdownBlockType::heading2, Source::whole(line.sliced(kind.contentStart)), stable);
        break;
    case Kind::heading3:
        add(MarkdownBlockType::heading3, Source::whole(line.sliced(kind.contentStart)), stable);
        break;
    case Kind::listItem:
        add(MarkdownBlockType::listItem, Source::whole(line.sliced(kind.contentStart)), stable);
        break;
    case Kind::numberedListItem:
        add(MarkdownBlockType::numberedListItem, Source::whole(line.sliced(kind.contentStart)), stable, kind.number);
        break;
    case Kind::codeLine:
    case Kind::blank:
    case Kind::text:
        break;
    }
}

const QList<MarkdownBlock> &MarkdownLayout::blocks() const
{
    if (m_blocksStale) {
        // The parser's state is shared until written: taking the last line in a copy costs what
        // the open block costs, which is fine for a question asked now and then.
        MarkdownBlockParser rest = m_parser;
        rest.takeLine(QStringView(m_content).sliced(m_lineStart));
        rest.finish();
        m_blocks = rest.blocks();
        m_blocksStale = false;
    }
    return m_blocks;
}

QString MarkdownLayout::shownText(qsizetype index) const
{
    if (index < 0 || index >= qsizetype(m_items.size()))
        return {};
    return m_items.at(index)->text.text;
}

QStringList MarkdownLayout::laidOutPieces(qsizetype index) const
{
    QStringList out;
    if (index < 0 || index >= qsizetype(m_items.size()))
        return out;
    for (const std::unique_ptr<Piece> &piece : m_items.at(index)->pieces)
        out.append(piece->layout.text().sliced(piece->lead, piece->end() - piece->start));
    return out;
}

void MarkdownLayout::layout(qreal width)
{
    ++m_passes;
    m_width = width;
    layoutFrom(0);
}

qreal MarkdownLayout::layoutItem(Item &item, qreal width)
{
    constexpr qreal nothing = std::numeric_limits<qreal>::infinity();
    if (item.type == MarkdownBlockType::horizontalRule) {
        const bool fresh = item.piecesWidth == -2;
        item.piecesWidth = -1;
        return fresh ? 0 : nothing;
    }
    const bool code = item.type == MarkdownBlockType::codeBlock;
    const qreal indent = item.marker ? item.markerWidth + markerSpacing : 0;
    const qreal lineWidth = code ? -1 : std::max<qreal>(1, width - indent);
    const qreal spacing = lineSpacing(item.type);
    // Every piece of a block reads in the block's base direction; code reads left to right.
    Qt::LayoutDirection direction = Qt::LeftToRight;
    if (!code) {
        if (!item.direction) {
            item.direction = strongDirection(QStringView(item.text.text).first(item.textDone), item.directionScanned,
                                             item.directionIsolates);
        }
        if (item.direction) {
            direction = *item.direction;
        } else {
            // Still open to the text that may change: read it from where the final text ends.
            qsizetype scanned = item.directionScanned;
            int isolates = item.directionIsolates;
            direction = strongDirection(item.text.text, scanned, isolates).value_or(Qt::LeftToRight);
        }
    }
    std::vector<std::unique_ptr<Piece>> &pieces = item.pieces;
    // The lines of the pieces laid out again, as they were shown; none when all is laid out anew.
    std::optional<std::vector<ShownLine>> before;
    // And the brackets on those lines.
    std::vector<ShownBracket> bracketsBefore;
    std::vector<std::pair<const Piece *, int>> beforeLines;
    std::vector<std::unique_ptr<Piece>> redone;
    // The last piece that now keeps only its final lines, and the lines and text it showed after
    // them.
    const Piece *trimmed = nullptr;
    std::pair<int, int> trimmedLines;
    std::pair<qsizetype, qsizetype> trimmedText;
    // What the bidirectional algorithm holds open in the text laid out again, read on from where
    // the kept pieces end.
    std::optional<BidiOpenings> bidi;
    const auto readBidi = [&] {
        for (;;) {
            bidi.emplace(item.text.text, pieces.empty() ? 0 : pieces.back()->end(),
                         pieces.empty() ? BidiOpenings::State() : pieces.back()->bidiAtEnd,
                         direction == Qt::RightToLeft);
            // A bracket that pairs with one in a kept piece changes how that piece reads: the
            // pieces from it on are laid out again too.
            const qsizetype back = bidi->reachesBackTo();
            if (back < 0)
                return;
            while (!pieces.empty() && pieces.back()->end() > back) {
                redone.push_back(std::move(pieces.back()));
                pieces.pop_back();
            }
        }
    };
    if (item.piecesWidth != lineWidth || item.piecesDirection != direction) {
        // A block whose first letter came only now reads in another direction: all of it again.
        // The lines it showed go, and the ink of the first of them with them.
        item.piecesDirection = direction;
        std::vector<ShownLine> gone;
        for (std::unique_ptr<Piece> &piece : pieces) {
            piece->appendShownLines(gone, beforeLines);
            redone.push_back(std::move(piece));
        }
        pieces.clear();
        readBidi();
    } else if (item.changedFrom == unchanged) {
        return nothing;
    } else {
        // The last piece keeps the lines it found final when it was laid out, unless the change
        // reaches into them; the lines it showed after them are laid out again.
        if (!pieces.empty() && pieces.back()->finalLines > 0) {
            Piece &last = *pieces.back();
            const int final = std::exchange(last.finalLines, 0);
            const qsizetype finalEnd = last.start - last.lead + last.layout.lineAt(final).textStart();
            if (finalEnd <= item.changedFrom) {
                trimmed = &last;
                trimmedLines = {final, last.lines};
                trimmedText = {finalEnd, last.end()};
                last.showLines(final);
                last.bidiAtEnd = std::move(last.bidiAtFinal);
                // It keeps the glyphs of all its lines for the paintings to come while it is near
                // the end; a piece far above it lets them go (painted again, it shapes its lines
                // again, as a piece laid out without them does).
                if (pieces.size() > piecesKeepingGlyphs)
                    releaseGlyphs(pieces.at(pieces.size() - 1 - piecesKeepingGlyphs)->layout);
            }
        }
        // The kept pieces show final text only; the last piece and any piece reaching the
        // changed text are laid out again.
        // A segment cut from a long code line is final once its text is.
        while (!pieces.empty()
               && ((!pieces.back()->bounded && pieces.back()->lines == pieces.back()->layout.lineCount())
                   || pieces.back()->unsettled || pieces.back()->end() > item.changedFrom)) {
            redone.push_back(std::move(pieces.back()));
            pieces.pop_back();
        }
        readBidi();
        before.emplace();
        // The lines a piece stopped showing come after those it still shows, and before the
        // pieces after it.
        const auto appendTrimmed = [&] {
            if (!trimmed)
                return;
            trimmed->appendShownLines(*before, beforeLines, trimmedLines.first, trimmedLines.second);
            trimmed->appendShownBrackets(bracketsBefore, trimmedText.first, trimmedText.second);
            trimmed = nullptr;
        };
        if (std::none_of(redone.cbegin(), redone.cend(), [&](const auto &piece) { return piece.get() == trimmed; }))
            appendTrimmed();
        for (auto it = redone.crbegin(); it != redone.crend(); ++it) {
            (*it)->appendShownLines(*before, beforeLines);
            (*it)->appendShownBrackets(bracketsBefore);
            if (it->get() == trimmed)
                appendTrimmed();
        }
    }
    const size_t kept = pieces.size();
    // The piece after a cut goes on with the line the cut one ends with, on the same row.
    const auto nextTop = [&] {
        if (pieces.empty())
            return qreal(0);
        const Piece &last = *pieces.back();
        if (last.cut)
            return last.top + last.layout.lineAt(last.lines - 1).y();
        return last.top + last.height + spacing;
    };
    const auto nextX = [&] {
        if (pieces.empty() || !pieces.back()->cut)
            return qreal(0);
        const QTextLine line = pieces.back()->layout.lineAt(pieces.back()->lines - 1);
        return line.x() + line.horizontalAdvance();
    };
    const auto shownEnd = [&] { return pieces.empty() ? 0 : pieces.back()->end(); };
    const qreal redoneTop = nextTop();
    qsizetype from = shownEnd();
    qsizetype separatorAhead = -1;
    // What the bidirectional algorithm holds open where each piece ends, carried on from piece to
    // piece.
    BidiOpenings::State bidiAt = pieces.empty() ? BidiOpenings::State() : pieces.back()->bidiAtEnd;
    qsizetype bidiRead = from;
    const auto keepPiece = [&](std::unique_ptr<Piece> piece) {
        BidiOpenings::advance(bidiAt, item.text.text, bidiRead, from);
        bidiRead = from;
        piece->bidiAtEnd = bidiAt;
        pieces.push_back(std::move(piece));
    };
    // A window reaches past the end of what a bracket pair, an embedding or an isolate holds open
    // across its lines.
    qsizetype openUntil = 0;
    for (bool windowed = !code;;) {
        auto piece = std::make_unique<Piece>();
        piece->start = from;
        const qsizetype rest = item.text.text.size() - from;
        // A window of final text keeps its lines when the block grows; one that reaches into text
        // that may still change is laid out again with it.
        const qreal startX = nextX();
        const qsizetype window = std::max(layoutWindow, openUntil - from + layoutWindow / 2);
        const qsizetype length = code ? codePieceEnd(item.text.text, from, startX > 0, &separatorAhead) - from
            : windowed && rest > window + (longestLayoutText - layoutWindow) ? window
                                                                             : rest;
        // Code reads left to right, but its lines are one paragraph to the algorithm (a line
        // separator is a space to it): a piece of it is read after the letters before it too.
        const QString context = directionContext(item.text.text, from);
        piece->lead = context.size();
        piece->layout.setText(context + item.text.text.sliced(from, length));
        // The last piece of a block that grows is laid out again and painted at every change:
        // its glyphs are kept from the layout for the painting, which would shape them all again
        // (a colour emoji's glyph is decoded anew each time it is shaped). When it keeps its final
        // lines later, it keeps their glyphs too, which painting them would shape anyway.
        piece->layout.layout().setCacheEnabled(!item.closed && length == rest);
        piece->layout.setFont(item.font);
        if (!code)
            piece->layout.setFormats(pieceFormatsIn(item.text, from, from + length, piece->lead));
        else if (piece->lead > 0)
            piece->layout.setFormats({{0, int(piece->lead), directionContextFormat()}});
        if (!code && !pieces.empty()) {
            // Runs begin where the whole paragraph begins them, in the line this piece starts with.
            const Piece &before = *pieces.back();
            QList<int> runs = runsBegunInside(before.layout, before.lines);
            for (int &at : runs)
                at += int(before.start - before.lead - from + piece->lead);
            beginRunsAt(piece->layout, runs);
        }
        breakLines(piece->layout, lineWidth, spacing, startX, direction);
        m_shapedCharacters += length;
        piece->top = nextTop();
        piece->lines = piece->layout.lineCount();
        piece->left = piece->lines > 1 ? 0 : startX;
        if (code && length < rest) {
            piece->bounded = true;
            piece->cut = item.text.text.at(from + length - 1) != QChar::LineSeparator;
            // A continued line ends here: the piece shows that line alone.
            if (!piece->cut)
                piece->left = startX;
            piece->showLines(piece->cut ? piece->lines : 1);
            // A long line is cut where it must be, whatever the algorithm holds open there.
            from += length;
            keepPiece(std::move(piece));
            continue;
        }
        const BidiOpenings *opened = bidi ? &*bidi : nullptr;
        if (length < rest) {
            const WindowCut cut = finalLinesOfWindow(piece->layout, piece->lead + length, opened, from - piece->lead);
            if (cut.lines == 0) {
                if (cut.reachPast >= 0) {
                    // A larger window, past what stands open.
                    openUntil = std::max(cut.reachPast, from + length) + 1;
                    continue;
                }
                // Lines this long: the rest is laid out in one go.
                windowed = false;
                continue;
            }
            piece->showLines(cut.lines);
            piece->unsettled = !item.closed && from + length > item.textDone;
            from += piece->layout.lineAt(cut.lines).textStart() - piece->lead;
            openUntil = 0;
            keepPiece(std::move(piece));
            continue;
        }
        // The lines before the one holding the last final character stay as they are: later
        // text can change neither their characters nor where they break. The last of them still
        // draws after the line that follows it: its last glyph is shaped with the next line's first
        // (a kerning pair) unless that line begins a run of its own, as a line holding a tab does,
        // and the line holding the last final character may still get a tab. So the kept lines end
        // one line before it, where the line after them is whole.
        if (!item.closed && item.textDone > from && piece->lines > 2) {
            int holding = lineHolding(piece->layout, piece->lead + item.textDone - 1 - from) - 1;
            // The next piece starts where it draws as the whole text does: not inside joined
            // letters, nor before signs that take their script from the letters before them, nor
            // inside a bracket pair, an embedding or an isolate. Without such a start near, a text
            // short enough is laid out whole until one comes; a longer one starts where only its
            // first letters may draw otherwise.
            const LineStart start = lineStartAtOrBefore(piece->layout, holding, opened, from - piece->lead);
            holding = start.clean > 0 || length <= longestLayoutText ? start.clean : start.fallback;
            if (holding > 0) {
                // The piece shows its lines as they are and keeps those before `holding` at the
                // next change, which lays out the rest again: laid out again now too, the rest
                // would be shaped twice for one change.
                piece->showLines(piece->lines);
                piece->finalLines = holding;
                piece->bidiAtFinal = bidiAt;
                BidiOpenings::advance(piece->bidiAtFinal, item.text.text, bidiRead,
                                      from + piece->layout.lineAt(holding).textStart() - piece->lead);
                pieces.push_back(std::move(piece));
                break;
            }
        }
        piece->showLines(piece->lines);
        pieces.push_back(std::move(piece));
        break;
    }
    item.piecesWidth = lineWidth;
    item.changedFrom = unchanged;
    // The last kept piece may show fewer lines now.
    for (size_t i = kept > 0 ? kept - 1 : 0; i < pieces.size(); ++i)
        pieces.at(i)->widthSoFar = std::max(pieces.at(i)->width, i > 0 ? pieces.at(i - 1)->widthSoFar : qreal(0));
    // What is painted again starts at the first line laid out again that stands elsewhere, holds
    // other characters or reaches text that may read otherwise now than before: text that changed
    // and what takes its direction or shape from it, and a bracket paired otherwise.
    std::vector<ShownLine> after;
    std::vector<std::pair<const Piece *, int>> afterLines;
    std::vector<ShownBracket> bracketsAfter;
    for (size_t i = kept; i < pieces.size(); ++i) {
        pieces.at(i)->appendShownLines(after, afterLines);
        if (before)
            pieces.at(i)->appendShownBrackets(bracketsAfter);
    }
    // Glyphs that rise above their line (an accent on a capital that a closing "**" turns bold)
    // are painted again too, the old ink as the new: from the highest ink of the lines from the
    // first changed one on, as far down as ink may rise from.
    const auto inkFrom = [&](size_t first, qreal top) {
        qreal out = top;
        for (const auto *lines : {&beforeLines, &afterLines}) {
            for (size_t i = first; i < lines->size(); ++i) {
                const auto [piece, index] = lines->at(i);
                if (piece->top + piece->layout.lineAt(index).y() > top + inkReach)
                    break;
                out = std::min(out, piece->ink(index).top);
            }
        }
        return out;
    };
    if (!before) {
        // All of it laid out anew: from its top, or the ink that rises above its first lines.
        item.differsFrom = unchanged;
        return inkFrom(0, redoneTop);
    }
    const qsizetype reach
        = std::min(item.differsFrom == unchanged ? unchanged : affectedFrom(item.text.text, item.differsFrom),
                   bracketsChangedFrom(item.text.text, bracketsBefore, bracketsAfter, item.differsFrom));
    item.differsFrom = unchanged;
    for (size_t i = 0; i < after.size(); ++i) {
        if (i >= before->size() || !(after.at(i) == before->at(i)) || after.at(i).end > reach)
            return inkFrom(i, after.at(i).y);
    }
    // Lines that were there and are gone: from the first of them.
    return after.size() < before->size() ? inkFrom(after.size(), before->at(after.size()).y) : nothing;
}

void MarkdownLayout::layoutFrom(qsizetype index)
{
    const qreal width = m_width;
    const qreal oldHeight = m_height;
    qreal changedTop = std::numeric_limits<qreal>::infinity();
    qreal y = index > 0 ? m_items.at(index - 1)->rect.bottom() : 0;
    for (qsizetype i = index; i < qsizetype(m_items.size()); ++i) {
        Item &item = *m_items.at(i);
        ++m_laidOutBlocks;
        // Where the block before ends: a new block may take the place of one that went.
        const qreal previousBottom = y;
        if (i > 0)
            y += blockSpacing;
        const qreal top = y + topInset(item.type);
        const QRectF before = item.rect;
        const qreal redone = layoutItem(item, width);
        qreal textHeight = 0;
        qreal textWidth = 0;
        if (!item.pieces.empty()) {
            textWidth = item.pieces.back()->widthSoFar;
            textHeight = item.pieces.back()->top + item.pieces.back()->height;
        }
        qreal height = 0;
        switch (item.type) {
        case MarkdownBlockType::horizontalRule:
            height = ruleInset * 2 + 1;
            item.textOrigin = QPointF(0, top);
            break;
        case MarkdownBlockType::codeBlock: {
            const qreal visible = std::max<qreal>(0, width - 2 * codeInset);
            item.overflow = std::max<qreal>(0, textWidth - visible);
            item.scroll = std::clamp<qreal>(item.scroll, 0, item.overflow);
            item.textOrigin = QPointF(codeInset, top + codeInset);
            height = textHeight + 2 * codeInset;
            break;
        }
        default: {
            const qreal indent = item.marker ? item.markerWidth + markerSpacing : 0;
            item.textOrigin = QPointF(indent, top);
            height = std::max(textHeight, item.marker ? item.marker->boundingRect().height() : 0);
            break;
        }
        }
        item.rect = QRectF(0, top, width, height);
        y = top + height;
        // What moved or was laid out again must be painted again: a new block from where the
        // block before it ends (what stood there before it went), or from the ink that rises
        // above its first lines.
        if (before.isNull())
            changedTop = std::min({changedTop, previousBottom, item.textOrigin.y() + redone});
        else if (before.top() != item.rect.top() || before.width() != item.rect.width())
            changedTop = std::min({changedTop, before.top(), item.rect.top()});
        else if (redone != std::numeric_limits<qreal>::infinity())
            changedTop = std::min(changedTop, item.textOrigin.y() + redone);
        else if (before.height() != item.rect.height())
            changedTop = std::min(changedTop, std::min(before.bottom(), item.rect.bottom()) - codeInset);
    }
    m_height = y;
    m_changedTop = std::min({changedTop, oldHeight, m_height});
    m_dirtyFrom = unchanged;
}

qreal MarkdownLayout::heightForWidth(qreal width)
{
    if (width != m_width)
        layout(width);
    else if (m_dirtyFrom != unchanged)
        layoutFrom(std::min<qsizetype>(m_dirtyFrom, m_items.size()));
    return m_height;
}

QRectF MarkdownLayout::rectFrom(qsizetype index) const
{
    if (index < 0 || index >= qsizetype(m_items.size()))
        return {};
    const qreal top = m_items.at(index)->rect.top();
    return QRectF(0, top, m_width, m_height - top);
}

void MarkdownLayout::drawText(const Item &item, QPainter &painter, const QPointF &at, const QRectF &clip)
{
    // Lines outside the area may still draw into it: marks stacked under a letter reach down past
    // their line, an accent on a capital rises past its own. A line within reach of the area is
    // drawn when its ink is in it; left out, the area painted again would lose that ink.
    const QRectF reach = clip.isNull() ? clip : clip.adjusted(0, -inkReach, 0, inkReach);
    auto first = item.pieces.cbegin();
    // The pieces of a paragraph lie one below the other: the first one in reach is found by
    // halving (the segments of a code line lie side by side, and a segment may reach lower than
    // the one after it).
    if (!clip.isNull() && item.type != MarkdownBlockType::codeBlock) {
        first = std::partition_point(item.pieces.cbegin(), item.pieces.cend(), [&](const std::unique_ptr<Piece> &piece) {
            return at.y() + piece->top + piece->height < reach.top();
        });
    }
    for (auto it = first; it != item.pieces.cend(); ++it) {
        const std::unique_ptr<Piece> &piece = *it;
        const QPointF position = at + QPointF(0, piece->top);
        if (!clip.isNull()) {
            if (position.y() + piece->height < reach.top())
                continue;
            if (position.y() > reach.bottom())
                break;
            // The segments of a long code line lie side by side: most are out of sight.
            if (position.x() + piece->width < clip.left() || position.x() + piece->left > clip.right())
                continue;
        }
        // A piece that shows all its lines and lies wholly in the area is drawn in one go.
        if (piece->lines == piece->layout.lineCount()
            && (clip.isNull() || (position.y() >= clip.top() && position.y() + piece->height <= clip.bottom()))) {
            piece->layout.draw(&painter, position);
            continue;
        }
        for (int i = 0; i < piece->lines; ++i) {
            const QTextLine line = piece->layout.lineAt(i);
            if (!clip.isNull()) {
                const qreal top = position.y() + line.y();
                if (top + line.height() < reach.top())
                    continue;
                if (top > reach.bottom())
                    break;
                if (top + line.height() < clip.top() || top > clip.bottom()) {
                    const GlyphInk ink = piece->ink(i);
                    if (at.y() + ink.bottom < clip.top() || at.y() + ink.top > clip.bottom())
                        continue;
                }
            }
            line.draw(&painter, position);
        }
    }
}

void MarkdownLayout::paint(QPainter &painter, const QPointF &origin) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A long reply paints only the blocks in the area asked for: the blocks lie top to bottom, so
    // the first one to paint is found by halving; inside a block only the lines in the area are,
    // and those whose ink reaches into it from above or below.
    const bool clipped = painter.hasClipping();
    const QRectF clip = clipped ? painter.clipBoundingRect() : QRectF();
    auto firstShown = m_items.cbegin();
    if (clipped) {
        firstShown = std::partition_point(m_items.cbegin(), m_items.cend(), [&](const std::unique_ptr<Item> &item) {
            return item->rect.translated(origin).bottom() < clip.top() - inkReach;
        });
    }
    for (auto it = firstShown; it != m_items.cend(); ++it) {
        const Item &item = **it;
        const QRectF rect = item.rect.translated(origin);
        if (clipped && rect.top() > clip.bottom() + inkReach)
            break;
        switch (item.type) {
        case MarkdownBlockType::horizontalRule: {
            QColor rule = AppTheme::textTertiary();
            rule.setAlphaF(rule.alphaF() * 0.5);
            painter.fillRect(QRectF(rect.left(), rect.top() + ruleInset, rect.width(), 1), rule);
            break;
        }
        case MarkdownBlockType::codeBlock: {
            // A long code block is far taller than the area painted: its box is drawn as far as
            // it shows, its corners where they are.
            QRectF shown = rect;
            if (clipped) {
                shown.setTop(std::max(rect.top(), clip.top() - 2 * codeRadius));
                shown.setBottom(std::min(rect.bottom(), clip.bottom() + 2 * codeRadius));
            }
            QPainterPath box;
            box.addRoundedRect(shown, codeRadius, codeRadius);
            painter.fillPath(box, codeBackground());
            painter.save();
            const QRectF inside = rect.adjusted(codeInset, 0, -codeInset, 0);
            painter.setClipRect(inside, Qt::IntersectClip);
            painter.setPen(AppTheme::textPrimary());
            drawText(item, painter, origin + item.textOrigin - QPointF(item.scroll, 0), clipped ? clip & inside : QRectF());
            painter.restore();
            break;
        }
        default:
            if (item.marker) {
                painter.setPen(AppTheme::textSecondary());
                // Numbers stand right-aligned in their column so that 9. and 10. line up.
                const qreal markerX = rect.left() + item.markerWidth - naturalWidth(*item.marker, item.marker->lineCount());
                item.marker->draw(&painter, QPointF(markerX, rect.top()));
            }
            painter.setPen(AppTheme::textPrimary());
            drawText(item, painter, origin + item.textOrigin, clip);
            break;
        }
    }
    painter.restore();
}

std::optional<MarkdownLayout::TextPlace> MarkdownLayout::characterAt(const QPointF &point) const
{
    for (qsizetype i = 0; i < qsizetype(m_items.size()); ++i) {
        const Item &item = *m_items.at(i);
        // The room above a block, and above a piece of a block's text, belongs to it: the ink of
        // an accent on a capital rises above its line.
        const qreal top = i > 0 ? m_items.at(i - 1)->rect.bottom() : item.rect.top();
        if (point.y() < top || point.y() >= item.rect.bottom() || point.x() < item.rect.left() || point.x() >= item.rect.right())
            continue;
        const QPointF local = point - item.textOrigin + QPointF(item.scroll, 0);
        const auto &pieces = item.pieces;
        for (size_t k = 0; k < pieces.size(); ++k) {
            const Piece &piece = *pieces.at(k);
            const qreal above = k > 0 ? std::max<qreal>(0, piece.top - pieces.at(k - 1)->top - pieces.at(k - 1)->height)
                                      : piece.top + item.textOrigin.y() - top;
            const qreal y = local.y() - piece.top;
            if (y < -above || y >= piece.height)
                continue;
            const auto at = brevanto::characterAt(piece.layout, piece.lines, QPointF(local.x(), y), above, piece.lead);
            if (!at)
                continue;
            return TextPlace{i, piece.start + std::max<qsizetype>(0, *at - piece.lead)};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QUrl> MarkdownLayout::linkAt(const QPointF &point) const
{
    const std::optional<TextPlace> place = characterAt(point);
    return place ? m_items.at(place->block)->text.linkAt(place->position) : std::nullopt;
}

bool MarkdownLayout::scrollCodeBlockAt(const QPointF &point, qreal dx)
{
    for (const std::unique_ptr<Item> &item : m_items) {
        if (item->type != MarkdownBlockType::codeBlock || !item->rect.contains(point))
            continue;
        if (item->overflow <= 0)
            return false;
        item->scroll = std::clamp<qreal>(item->scroll + dx, 0, item->overflow);
        return true;
    }
    return false;
}

QRectF MarkdownLayout::blockRect(qsizetype index) const
{
    return m_items.at(index)->rect;
}

qsizetype MarkdownLayout::blockReaching(qreal y) const
{
    const auto found = std::partition_point(m_items.cbegin(), m_items.cend(),
                                            [&](const std::unique_ptr<Item> &item) { return item->rect.bottom() < y; });
    return qsizetype(found - m_items.cbegin());
}

QList<QRectF> MarkdownLayout::blockRects() const
{
    QList<QRectF> out;
    for (const std::unique_ptr<Item> &item : m_items)
        out.append(item->rect);
    return out;
}

} // namespace brevanto
