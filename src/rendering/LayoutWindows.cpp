#include "LayoutWindows.h"

#include "MarkdownBlockStyle.h"

#include "platform/Text.h"
#include "platform/ui/UncutTextLayout.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace brevanto {

namespace {

// Well past anything that decides a break: a cluster, a kerning pair, the look-ahead of the line
// breaking rules.
constexpr qsizetype cutMargin = 64;
// How far back the letter that sets a part's direction is looked for.
constexpr qsizetype contextReach = 1000;

} // namespace

int lineHolding(const QTextLayout &layout, qsizetype at)
{
    int low = 0;
    int high = layout.lineCount();
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        if (layout.lineAt(middle).textStart() <= at)
            low = middle;
        else
            high = middle;
    }
    return low;
}

bool scriptChangesAcross(QStringView text, qsizetype at, bool startsParagraph)
{
    if (at <= 0 || at >= text.size())
        return false;
    const auto scriptAt = [&](qsizetype i, qsizetype &size) {
        char32_t c = text.at(i).unicode();
        size = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            size = 2;
        }
        return QChar::script(c);
    };
    const auto neutral = [](QChar::Script script) {
        return script == QChar::Script_Common || script == QChar::Script_Inherited || script == QChar::Script_Unknown;
    };
    qsizetype size = 1;
    if (!neutral(scriptAt(at, size)))
        return false;
    // The script the characters at `at` take alone: that of the next letter (looked for a little
    // way only: a long line of digits is read at every window).
    std::optional<QChar::Script> after;
    for (qsizetype i = at; i < std::min(text.size(), at + cutMargin); i += size) {
        const QChar::Script script = scriptAt(i, size);
        if (!neutral(script)) {
            after = script;
            break;
        }
    }
    // Digits, signs and spaces of the first blocks draw alike in every script; emoji, joiners
    // and symbols take their font by the script around them (a joined emoji after CJK text draws
    // otherwise alone).
    if (!after) {
        const QStringView near = text.sliced(at, std::min(text.size() - at, cutMargin));
        if (std::all_of(near.begin(), near.end(), [](QChar c) { return c.unicode() < 0x2000; }))
            return false;
    }
    // And the one they take in the whole text: that of the letter before. Where either is not
    // near (a long run of emoji or symbols), they may differ: only text with no letter before
    // `at` reads the same either way.
    const qsizetype stop = std::max<qsizetype>(0, at - cutMargin);
    for (qsizetype i = at - 1; i >= stop; --i) {
        if (text.at(i).isLowSurrogate() && i > stop && text.at(i - 1).isHighSurrogate())
            --i;
        const QChar::Script script = scriptAt(i, size);
        if (!neutral(script))
            return !after || script != *after;
    }
    return stop > 0 || !startsParagraph;
}

namespace {

bool isDirectionControl(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The character ending at `end` and where it starts.
char32_t characterBefore(QStringView text, qsizetype end, qsizetype &start)
{
    start = end - 1;
    char32_t c = text.at(start).unicode();
    if (QChar::isLowSurrogate(c) && start > 0 && text.at(start - 1).isHighSurrogate())
        c = QChar::surrogateToUcs4(text.at(--start), QChar(c));
    return c;
}

// Reads text as the bidirectional algorithm pairs its brackets: in each isolating run sequence on
// its own (an isolate's text apart from the text around it, which goes on after it; an
// embedding's text apart from the text around it, which begins a new sequence after it when the
// embedding held anything), a closing bracket taking the nearest open one of its kind and closing
// those opened after it, and none inside an override. Past 63 brackets open at once the text of
// the sequence pairs none; the reader stops pairing there and keeps those paired before (the
// layouts would pair them in their parts, which stays a fault of theirs).
struct BidiReader {
    using Bracket = BidiOpenings::State::Bracket;
    struct Scope {
        qsizetype at = 0;
        bool isolate = false;
        bool override = false;
        bool content = false;
        std::vector<Bracket> brackets;
        bool overflow = false;
    };

    explicit BidiReader(BidiOpenings::State &root)
        : root(root)
    {
    }

    BidiOpenings::State &root;
    // The embeddings and isolates open, innermost last.
    std::vector<Scope> scopes;

    void enter(qsizetype at, bool isolate, bool override)
    {
        scopes.emplace_back();
        scopes.back().at = at;
        scopes.back().isolate = isolate;
        scopes.back().override = override;
    }

    std::vector<Bracket> &brackets() { return scopes.empty() ? root.brackets : scopes.back().brackets; }
    bool &overflow() { return scopes.empty() ? root.overflow : scopes.back().overflow; }

    // `paired(open, close)` for each pair, `closed(open, close)` for each embedding or isolate
    // that ends.
    template <typename Paired, typename Closed>
    void read(QStringView text, qsizetype from, qsizetype to, Paired paired, Closed closed)
    {
        for (qsizetype i = from; i < to; ++i) {
            const char16_t unit = text.at(i).unicode();
            if (unit < 0x0590 && scopes.empty()) {
                // No character below U+0590 reads right to left, and ( [ { are the only brackets
                // there.
                if (unit == u'(' || unit == u')' || unit == u'[' || unit == u']' || unit == u'{' || unit == u'}')
                    bracket(i, unit, paired);
                continue;
            }
            char32_t c = unit;
            if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                c = QChar::surrogateToUcs4(unit, text.at(i + 1).unicode());
            const QChar::Direction direction = QChar::direction(c);
            switch (direction) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirAN:
                root.rightToLeft = true;
                break;
            case QChar::DirLRE:
            case QChar::DirRLE:
            case QChar::DirLRO:
            case QChar::DirRLO:
                root.rightToLeft = true;
                enter(i, false, direction == QChar::DirLRO || direction == QChar::DirRLO);
                continue;
            case QChar::DirLRI:
            case QChar::DirRLI:
            case QChar::DirFSI:
                root.rightToLeft = true;
                // The control itself belongs to the text around the isolate.
                if (!scopes.empty())
                    scopes.back().content = true;
                enter(i, true, false);
                continue;
            case QChar::DirPDF:
                root.rightToLeft = true;
                if (!scopes.empty() && !scopes.back().isolate) {
                    const bool held = scopes.back().content;
                    closed(scopes.back().at, i);
                    scopes.pop_back();
                    if (held) {
                        brackets().clear();
                        overflow() = false;
                    }
                }
                continue;
            case QChar::DirPDI: {
                root.rightToLeft = true;
                const auto isolate = std::find_if(scopes.rbegin(), scopes.rend(), [](const Scope &scope) { return scope.isolate; });
                if (isolate != scopes.rend()) {
                    const size_t keep = size_t(scopes.rend() - isolate) - 1;
                    while (scopes.size() > keep) {
                        closed(scopes.back().at, i);
                        scopes.pop_back();
                    }
                    if (!scopes.empty())
                        scopes.back().content = true;
                }
                continue;
            }
            default:
                break;
            }
            if (!scopes.empty() && direction != QChar::DirBN)
                scopes.back().content = true;
            if (direction == QChar::DirON && c < 0x10000 && !(!scopes.empty() && scopes.back().override))
                bracket(i, char16_t(c), paired);
            if (c >= 0x10000)
                ++i;
        }
    }

    template <typename Paired>
    void bracket(qsizetype i, char16_t c, Paired paired)
    {
        const char16_t mirrored = char16_t(QChar::mirroredChar(c));
        if (mirrored == c || overflow())
            return;
        std::vector<Bracket> &open = brackets();
        if (QChar::category(c) == QChar::Punctuation_Open && QChar::category(mirrored) == QChar::Punctuation_Close) {
            open.push_back({i, mirrored});
            overflow() = open.size() > 63;
        } else if (QChar::category(c) == QChar::Punctuation_Close) {
            // U+2329 and U+3008 close with each other's closing bracket too (canonical equivalents).
            const auto matches = [c](char16_t closing) {
                return closing == c || (closing == 0x3009 && c == 0x232A) || (closing == 0x232A && c == 0x3009);
            };
            for (size_t k = open.size(); k-- > 0;) {
                if (matches(open.at(k).closing)) {
                    paired(open.at(k).at, i);
                    open.resize(k);
                    return;
                }
            }
        }
    }
};

} // namespace

BidiOpenings::BidiOpenings(QStringView text, qsizetype from, const State &state, bool rightToLeft)
    : m_text(text)
    , m_from(from)
    , m_lastPairedBefore(state.lastPaired)
{
    State read = state;
    BidiReader reader(read);
    // Reported as they close, inner ones first: each takes the place of those it holds.
    const auto open = [this](qsizetype first, qsizetype last) {
        while (!m_open.empty() && m_open.back().first > first)
            m_open.pop_back();
        m_open.emplace_back(first, last);
    };
    reader.read(
        text, from, text.size(),
        [&](qsizetype first, qsizetype last) {
            if (first < from && (m_reachBack < 0 || first < m_reachBack))
                m_reachBack = first;
            open(first, last);
        },
        open);
    // An embedding or isolate left open reaches to the paragraph's end.
    while (!reader.scopes.empty()) {
        open(reader.scopes.back().at, text.size());
        reader.scopes.pop_back();
    }
    m_holds = rightToLeft || read.rightToLeft;
}

std::optional<std::pair<qsizetype, qsizetype>> BidiOpenings::openAround(qsizetype at) const
{
    if (!m_holds)
        return std::nullopt;
    const auto after = std::partition_point(m_open.cbegin(), m_open.cend(),
                                            [at](const std::pair<qsizetype, qsizetype> &open) { return open.first < at; });
    if (after == m_open.cbegin() || std::prev(after)->second < at)
        return std::nullopt;
    return *std::prev(after);
}

bool BidiOpenings::clearAt(qsizetype at) const
{
    if (!m_holds)
        return true;
    const auto after = std::partition_point(m_open.cbegin(), m_open.cend(),
                                            [at](const std::pair<qsizetype, qsizetype> &open) { return open.first < at; });
    qsizetype lastPaired = m_lastPairedBefore;
    if (after != m_open.cbegin()) {
        if (std::prev(after)->second >= at)
            return false;
        lastPaired = std::max(lastPaired, std::prev(after)->second);
    }
    // A number reads as one with the separators and signs in and next to it ("3.14", "50%",
    // "$5"): cut inside it, its parts read on their own (".14" as a sign and a number).
    if (at > 0 && at < m_text.size()) {
        const auto numeric = [](char32_t c) {
            switch (QChar::direction(c)) {
            case QChar::DirEN:
            case QChar::DirAN:
            case QChar::DirES:
            case QChar::DirCS:
            case QChar::DirET:
                return true;
            default:
                return false;
            }
        };
        qsizetype start = 0;
        char32_t next = m_text.at(at).unicode();
        if (QChar::isHighSurrogate(next) && at + 1 < m_text.size() && m_text.at(at + 1).isLowSurrogate())
            next = QChar::surrogateToUcs4(char16_t(next), m_text.at(at + 1).unicode());
        if (numeric(characterBefore(m_text, at, start)) && numeric(next))
            return false;
        // A control character takes its level from the text around it: at a part's start, from
        // the mark put before the part, where the whole has a tab or a space.
        if (QChar::direction(next) == QChar::DirBN)
            return false;
    }
    // Signs and spaces before `at` read in the direction of what comes next: when that is a
    // bracket, it is whatever the pair it opens reads (known only with its closing bracket, which
    // may lie past the layout that holds the lines before `at`, or come later).
    for (qsizetype i = at; i < std::min(m_text.size(), at + cutMargin); ++i) {
        const char16_t c = m_text.at(i).unicode();
        const QChar::Direction direction = QChar::direction(c);
        if (direction == QChar::DirON && QChar::category(c) == QChar::Punctuation_Open)
            return false;
        if (direction != QChar::DirWS && direction != QChar::DirON && direction != QChar::DirBN
            && direction != QChar::DirS && direction != QChar::DirCS && direction != QChar::DirES
            && direction != QChar::DirET && direction != QChar::DirNSM)
            break;
    }
    // The mark put before the part stands for the last letter of a strong direction: it stands
    // right only when nothing the algorithm reads in that letter's place comes after it.
    const qsizetype stop = std::max<qsizetype>(0, at - contextReach);
    for (qsizetype end = at; end > stop;) {
        qsizetype start = 0;
        const char32_t c = characterBefore(m_text, end, start);
        switch (QChar::direction(c)) {
        case QChar::DirL:
        case QChar::DirR:
        case QChar::DirAL:
            return lastPaired < start;
        case QChar::DirAN:
            return false;
        default:
            if (isDirectionControl(c))
                return false;
            break;
        }
        end = start;
    }
    return lastPaired < stop;
}

void BidiOpenings::advance(State &state, QStringView text, qsizetype from, qsizetype to)
{
    BidiReader reader(state);
    reader.read(
        text, from, to, [&](qsizetype, qsizetype last) { state.lastPaired = std::max(state.lastPaired, last); },
        [](qsizetype, qsizetype) {});
}

LineStart lineStartAtOrBefore(const QTextLayout &layout, int line, const BidiOpenings *bidi, qsizetype offset)
{
    LineStart out;
    // Some lines back at most: text whose every line starts so is rare, and a start far back
    // leaves a window few lines. Lines that a bracket pair crosses are no better than the one
    // holding its opening bracket, which is looked at next (and some before it).
    int reach = cleanStartReach;
    bool jumped = false;
    for (int k = line; k > 0 && reach > 0;) {
        const qsizetype start = layout.lineAt(k).textStart();
        if (bidi && !bidi->clearAt(offset + start)) {
            out.openUntil = std::max(out.openUntil, offset + start);
            if (const auto open = bidi->openAround(offset + start)) {
                out.openUntil = std::max(out.openUntil, open->second);
                const int holding = lineHolding(layout, open->first - offset);
                if (holding < k - 1) {
                    k = holding;
                    jumped = true;
                    reach = cleanStartReach;
                    continue;
                }
            }
            --reach;
            --k;
            continue;
        }
        if (startsCleanly(layout.text(), start, offset <= 0)) {
            out.clean = k;
            return out;
        }
        // Only near the line asked for: a start far back that only its first letters keep from
        // being clean is worse than a larger part.
        if (!jumped && !out.fallback && line - k < cleanStartReach / 4)
            out.fallback = k;
        --reach;
        --k;
    }
    return out;
}

WindowCut finalLinesOfWindow(const QTextLayout &window, qsizetype length, const BidiOpenings *bidi, qsizetype offset)
{
    int lines = window.lineCount() - 2;
    while (lines > 0 && window.lineAt(lines + 1).textStart() > length - cutMargin)
        --lines;
    if (lines <= 0)
        return {};
    const LineStart start = lineStartAtOrBefore(window, lines, bidi, offset);
    if (start.clean > 0)
        return {start.clean};
    if (start.fallback > 0)
        return {start.fallback};
    return {0, start.openUntil};
}

namespace {

// Calls `visit(left, right)` with where each glyph of text[from, to) drawn on `line` starts and how
// far its advance reaches, passing over glyphs without an advance (marks drawn over a letter:
// they belong to the letter's character), until `visit` returns true; whether it did.
template <class Visit>
bool anyGlyphOf(const QTextLine &line, int from, int to, Visit visit)
{
    if (from >= to)
        return false;
    for (const QGlyphRun &run : line.glyphRuns(from, to - from)) {
        const QList<QPointF> positions = run.positions();
        const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(run.glyphIndexes());
        const QPointF *position = positions.constData();
        const QPointF *advance = advances.constData();
        for (qsizetype k = 0, count = std::min(positions.size(), advances.size()); k < count; ++k) {
            if (advance[k].x() > 0 && visit(position[k].x(), position[k].x() + advance[k].x()))
                return true;
        }
    }
    return false;
}

// The character whose glyph is drawn under `x` on `line`, from the glyphs' positions and
// advances: of the glyphs whose advance holds `x`, the one that starts furthest right (where
// glyphs overlap, as kerned ones do, it is drawn over the other); none over a blank (a tab's) or
// beside the text. Of the characters that draw that glyph, the first in the text (a ligature is
// drawn for several) that draws more than nothing (a zero-width space, a joiner or a direction
// mark may have a glyph there too). Every move of the pointer asks: the characters near Qt's own
// answer, which is off by a character or so where it is wrong, are looked at first, and only
// when none of them draws the glyph the line, by halves, cut between characters as a reader sees
// them.
std::optional<qsizetype> characterDrawnAt(const QTextLayout &layout, const QTextLine &line, qreal x)
{
    const int from = line.textStart();
    const int to = from + line.textLength();
    std::optional<qreal> under;
    anyGlyphOf(line, from, to, [&](qreal left, qreal right) {
        if (left <= x && x < right && (!under || left > *under))
            under = left;
        return false;
    });
    if (!under)
        return std::nullopt;
    // Where the line's characters start, found as far as they are looked at.
    std::vector<int> starts{from};
    const QStringView lineText = QStringView(layout.text()).sliced(from, to - from);
    text::GraphemeFinder clusters(lineText);
    const auto reach = [&](qsizetype cluster) {
        while (qsizetype(starts.size()) < cluster + 2) {
            const qsizetype at = clusters.toNextBoundary();
            if (at < 0)
                return false;
            starts.push_back(from + int(at));
        }
        return true;
    };
    // Whether a character of starts[lo, hi) draws the glyph found.
    const auto drawsIt = [&](qsizetype lo, qsizetype hi) {
        return anyGlyphOf(line, starts[lo], starts[hi], [&](qreal left, qreal) { return qAbs(left - *under) < 1e-3; });
    };
    const auto drawsNothing = [&](qsizetype cluster) {
        const QStringView text = QStringView(layout.text()).sliced(starts[cluster], starts[cluster + 1] - starts[cluster]);
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Format; });
    };
    // The characters that draw one glyph stand together in the text.
    const int hint = line.xToCursor(x, QTextLine::CursorOnCharacter);
    qsizetype near = 0;
    while (reach(near + 1) && starts[near + 1] <= hint)
        ++near;
    for (const qsizetype step : {0, -1, 1, -2, 2}) {
        qsizetype at = near + step;
        if (at < 0 || !reach(at) || !drawsIt(at, at + 1))
            continue;
        while (at > 0 && drawsIt(at - 1, at))
            --at;
        while (drawsNothing(at) && reach(at + 1) && drawsIt(at + 1, at + 2))
            ++at;
        if (!drawsNothing(at))
            return starts[at];
        break;
    }
    reach(to - from + 1);
    const qsizetype end = qsizetype(starts.size()) - 1;
    for (qsizetype from = 0; from < end;) {
        qsizetype lo = from;
        qsizetype hi = end;
        if (!drawsIt(lo, hi))
            return std::nullopt;
        while (hi - lo > 1) {
            const qsizetype middle = (lo + hi) / 2;
            if (drawsIt(lo, middle))
                hi = middle;
            else
                lo = middle;
        }
        if (!drawsNothing(lo))
            return starts[lo];
        from = lo + 1;
    }
    return std::nullopt;
}

// Whether Qt's own answer for the character under a point holds on `line` of a paragraph that
// reads from left to right: it does where every character there reads from left to right and is
// drawn as a glyph of its own. Any character that may be otherwise (one that reads from right to
// left or turns the direction, one that joins the character before it with a glyph of its own, as
// a keycap's frame, a vowel sign or the second letter of a flag may) sends the line to its glyphs,
// which cost more to look at: plain lines are most of what the pointer passes over. Only the line's own characters count,
// not the window's first `lead` that stand for the text before it, so that a line answers in a
// window as it does in the whole paragraph.
bool qtFindsCharacterOn(const QTextLayout &layout, const QTextLine &line, qsizetype lead)
{
    const qsizetype from = std::max<qsizetype>(line.textStart(), lead);
    const qsizetype to = std::max<qsizetype>(from, line.textStart() + line.textLength());
    const QStringView text = QStringView(layout.text()).sliced(from, to - from);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        // Nothing below U+0300 reads from right to left or joins a character before it.
        if (unit < 0x0300)
            continue;
        char32_t c = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(unit, text.at(++i).unicode());
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirFSI:
            return false;
        default:
            break;
        }
        // A mark that takes room of its own (an enclosing keycap, a vowel sign), a joiner, the
        // tags of a flag, a skin tone, the letters of a flag, the jamo that make a Hangul
        // syllable. A mark drawn over its letter has no advance of its own, and nor have the
        // other characters that draw nothing.
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing || c == 0x200D
            || (c >= 0xE0020 && c <= 0xE007F) || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0x1F1E6 && c <= 0x1F1FF)
            || (c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF))
            return false;
    }
    return true;
}

} // namespace

std::optional<qsizetype> characterAt(const QTextLayout &window, int lines, const QPointF &point, qreal above, qsizetype lead)
{
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = window.lineAt(i);
        const qreal top = i > 0 ? window.lineAt(i - 1).y() + window.lineAt(i - 1).height() : line.y() - above;
        if (point.y() < top || point.y() >= line.y() + line.height())
            continue;
        // A right-to-left line stands at the right of its width. Its letters end where their
        // advances do: Qt widens a line's natural width by the overhang of a glyph it takes from
        // the next run of text where the line ends at a run's end, which differs with what that
        // run holds (a line streamed before the next one was whole reached a pixel further).
        const QRectF text = line.naturalTextRect();
        if (point.x() < text.left() || point.x() > text.left() + line.horizontalAdvance())
            return std::nullopt;
        // Qt 6.4 finds the character under a point wrongly in places; there the glyphs drawn under
        // the point tell it. On a line of a paragraph that reads from right to left, it counts the
        // spaces that end the line (which it leaves undrawn, left of the letters) as though they
        // stood before the letters on the left, so that every point answered with the character
        // drawn beside it on its left (over the left part of a link's leftmost letter, the
        // character after the link), and the right end of the line with none of its characters;
        // on a line that holds tabs much of the line, at times all of it, answered as its tabs. On
        // a line that reads from left to right, over a right-to-left word the left part of its
        // leftmost letter answered as the character after it, and over an emoji drawn as two
        // glyphs (a keycap, the rainbow flag) the right one answered as the next character.
        const Qt::LayoutDirection direction = window.textOption().textDirection();
        const bool rightToLeft = direction == Qt::LayoutDirectionAuto ? window.text().isRightToLeft()
                                                                      : direction == Qt::RightToLeft;
        if (!rightToLeft && qtFindsCharacterOn(window, line, lead))
            return line.xToCursor(point.x(), QTextLine::CursorOnCharacter);
        return characterDrawnAt(window, line, point.x());
    }
    return std::nullopt;
}

qreal breakLines(QTextLayout &layout, qreal width, qreal spacing, qreal startX, Qt::LayoutDirection direction)
{
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A paragraph that reads from right to left starts its lines at the right edge (the text
    // layout takes "left" literally, whatever the direction).
    if (direction == Qt::RightToLeft && width >= 0)
        option.setAlignment(Qt::AlignRight);
    if (startX > 0 && layout.text().contains(u'\t')) {
        // Tab stops count from the line's start, which lies `startX` to the left of this text
        // (every 80 pixels unless the option says otherwise, as Qt has it).
        const qreal distance = option.tabStopDistance() > 0 ? option.tabStopDistance() : 80;
        const qreal reach = layout.text().size() * std::max(distance, QFontMetricsF(layout.font()).maxWidth());
        QList<qreal> stops;
        for (qreal stop = (std::floor(startX / distance) + 1) * distance; stop - startX <= reach; stop += distance)
            stops.append(stop - startX);
        option.setTabArray(stops);
    }
    layout.setTextOption(option);
    const auto layOut = [&] {
        layout.beginLayout();
        qreal y = 0;
        bool first = true;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Unwrapped text still ends its lines at its own line breaks.
            line.setLineWidth(width >= 0 ? width : markdownstyle::unwrappedWidth);
            if (!first)
                y += spacing;
            line.setPosition(QPointF(first ? startX : 0, y));
            y += line.height();
            first = false;
        }
        layout.endLayout();
        return y;
    };
    if (width < 0)
        return layOut();
    // Every wrapped line begins a run of text (Qt's unit of shaping) of its own, and the text is
    // laid out again. A line is then as tall as what it draws (see beginRunsAtLineStarts), whatever
    // later lines draw and wherever a window or piece of the paragraph began. A line holding a tab
    // needs it too: when Qt draws a line that starts inside a run, it finds where the line's tabs
    // stop by taking the advances of the run's first glyphs off, one glyph per character before
    // the line, and after a ligature ("ffi"), an emoji or a letter with its accent as a mark (more
    // characters than glyphs) it takes too much: the tab and the rest of the line landed elsewhere
    // than the line's width was measured with (past the edge in right-to-left text).
    // (Unwrapped lines already begin a run after their line separator.)
    qreal height = 0;
    layOutWithRunsAtLineStarts(layout, [&] { height = layOut(); });
    return height;
}

qsizetype codePieceEnd(const QString &text, qsizetype from, bool continuing, qsizetype *separatorAhead)
{
    qsizetype lineStart = from;
    for (;;) {
        // A separator found ahead of an earlier piece is the next one as long as it lies ahead.
        qsizetype separator = separatorAhead ? *separatorAhead : -1;
        if (separator < lineStart) {
            separator = text.indexOf(QChar::LineSeparator, lineStart);
            if (separator < 0)
                separator = text.size();
            if (separatorAhead)
                *separatorAhead = separator;
        }
        const qsizetype lineEnd = separator;
        if (lineEnd - lineStart >= 2 * codeSegment) {
            const qsizetype at = lineStart + codeSegment;
            // The line's part starts between characters: the boundaries are read on from there.
            const GraphemeBoundaries boundaries(text, lineStart, at);
            qsizetype cut = boundaries.atOrBefore(at);
            // Nor between letters that join: each would be drawn in its shape standing alone.
            for (int tries = 0; tries < int(cutMargin) && cut > lineStart && !startsCleanly(text, cut); ++tries)
                cut = boundaries.atOrBefore(cut - 1);
            return cut > lineStart ? cut : at;
        }
        if (separator == text.size())
            return text.size();
        if (continuing)
            return separator + 1;
        lineStart = separator + 1;
    }
}

std::optional<Qt::LayoutDirection> strongDirection(QStringView text, qsizetype &scanned, int &isolates)
{
    while (scanned < text.size()) {
        char32_t c = text.at(scanned).unicode();
        qsizetype size = 1;
        if (QChar::isHighSurrogate(c)) {
            // The other half has not come yet.
            if (scanned + 1 == text.size())
                return std::nullopt;
            if (text.at(scanned + 1).isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text.at(scanned), text.at(scanned + 1));
                size = 2;
            }
        }
        scanned += size;
        switch (QChar::direction(c)) {
        case QChar::DirRLI:
        case QChar::DirLRI:
        case QChar::DirFSI:
            ++isolates;
            break;
        case QChar::DirPDI:
            if (isolates > 0)
                --isolates;
            break;
        case QChar::DirL:
            if (isolates == 0)
                return Qt::LeftToRight;
            break;
        case QChar::DirR:
        case QChar::DirAL:
            if (isolates == 0)
                return Qt::RightToLeft;
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

Qt::LayoutDirection baseDirection(QStringView text)
{
    qsizetype scanned = 0;
    int isolates = 0;
    return strongDirection(text, scanned, isolates).value_or(Qt::LeftToRight);
}

QString directionContext(QStringView text, qsizetype from)
{
    const qsizetype stop = std::max<qsizetype>(0, from - contextReach);
    for (qsizetype at = std::min(from, text.size()); at > stop;) {
        char32_t c = text.at(--at).unicode();
        if (QChar::isLowSurrogate(c) && at > stop && text.at(at - 1).isHighSurrogate())
            c = QChar::surrogateToUcs4(text.at(--at), QChar(c));
        // A word joiner after the mark: the mark may break from a sign or ideograph after it,
        // and where the part's first line is a word too long for the line, Qt would end that
        // line after the mark instead of cutting the word.
        switch (QChar::direction(c)) {
        case QChar::DirL:
            return QStringLiteral("\u200E\u2060");
        case QChar::DirR:
            return QStringLiteral("\u200F\u2060");
        case QChar::DirAL:
            return QStringLiteral("\u061C\u2060");
        default:
            break;
        }
    }
    return {};
}

QTextCharFormat directionContextFormat()
{
    QFont tiny;
    tiny.setPixelSize(1);
    QTextCharFormat format;
    format.setFont(tiny, QTextCharFormat::FontPropertiesSpecifiedOnly);
    return format;
}

} // namespace brevanto
