#include "LayoutWindows.h"

#include "MarkdownBlockStyle.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextBoundaryFinder>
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

bool scriptChangesAcross(QStringView text, qsizetype at)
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
    if (!after)
        return false;
    // And the one they take in the whole text: that of the letter before.
    const qsizetype stop = std::max<qsizetype>(0, at - cutMargin);
    for (qsizetype i = at - 1; i >= stop; --i) {
        if (text.at(i).isLowSurrogate() && i > stop && text.at(i - 1).isHighSurrogate())
            --i;
        const QChar::Script script = scriptAt(i, size);
        if (!neutral(script))
            return script != *after;
    }
    return false;
}

int finalLinesOfWindow(const QTextLayout &window, qsizetype length)
{
    int lines = window.lineCount() - 2;
    while (lines > 0 && window.lineAt(lines + 1).textStart() > length - cutMargin)
        --lines;
    // A few lines back at most: text whose every line starts so is rare, and giving up windows
    // for it would lay out all the rest in one go.
    const int clean = cleanLineAtOrBefore(window, lines);
    return clean > 0 ? clean : std::max(lines, 0);
}

int cleanLineAtOrBefore(const QTextLayout &layout, int line)
{
    for (int back = 0; back < cleanStartReach && line - back > 0; ++back) {
        if (startsCleanly(layout.text(), layout.lineAt(line - back).textStart()))
            return line - back;
    }
    return 0;
}

namespace {

// The left edge of the glyph of text[from, to) drawn under `x` on `line` that starts furthest
// right (where glyphs overlap, as kerned ones do, it is drawn over the other); none where no glyph
// of that text is.
std::optional<qreal> glyphUnder(const QTextLine &line, int from, int to, qreal x)
{
    std::optional<qreal> found;
    for (const QGlyphRun &run : line.glyphRuns(from, to - from)) {
        const QList<QPointF> positions = run.positions();
        const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(run.glyphIndexes());
        for (qsizetype k = 0; k < positions.size() && k < advances.size(); ++k) {
            const qreal left = positions.at(k).x();
            if (left <= x && x < left + advances.at(k).x() && (!found || left > *found))
                found = left;
        }
    }
    return found;
}

// The character whose glyph is drawn under `x` on `line`, from the glyphs' positions and
// advances; none where no glyph is (over a tab's blank). The characters are searched by halves of
// the line, cut between characters as a reader sees them: a line of code holds hundreds, and
// every move of the pointer asks.
std::optional<qsizetype> characterDrawnAt(const QTextLayout &layout, const QTextLine &line, qreal x)
{
    QList<int> starts;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, layout.text().mid(line.textStart(), line.textLength()));
    for (qsizetype at = 0; at >= 0; at = clusters.toNextBoundary())
        starts.append(line.textStart() + int(at));
    // The cluster of starts[lo, hi) under x, with its glyph's left edge; the one that starts
    // further right wins, the first in the text where two start alike.
    const auto search = [&](const auto &self, qsizetype lo, qsizetype hi) -> std::optional<std::pair<qreal, qsizetype>> {
        const std::optional<qreal> left = glyphUnder(line, starts.at(lo), starts.at(hi), x);
        if (!left)
            return std::nullopt;
        if (hi - lo == 1)
            return std::pair{*left, lo};
        const qsizetype middle = (lo + hi) / 2;
        const auto before = self(self, lo, middle);
        const auto after = self(self, middle, hi);
        if (before && after)
            return before->first >= after->first ? before : after;
        return before ? before : after;
    };
    if (starts.size() < 2)
        return std::nullopt;
    const auto found = search(search, 0, starts.size() - 1);
    return found ? std::optional<qsizetype>(starts.at(found->second)) : std::nullopt;
}

} // namespace

std::optional<qsizetype> characterAt(const QTextLayout &window, int lines, const QPointF &point)
{
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = window.lineAt(i);
        if (point.y() < line.y() || point.y() >= line.y() + line.height())
            continue;
        // A right-to-left line stands at the right of its width.
        const QRectF text = line.naturalTextRect();
        if (point.x() < text.left() || point.x() > text.right())
            return std::nullopt;
        // Qt 6.4 hit-tests a line of right-to-left text that holds tabs wrongly: much of the line,
        // at times all of it, answers as its tabs or as characters drawn elsewhere, while the line
        // draws its letters where their glyphs are (a link at the right end of a line that ends in
        // tabs could not be clicked). On a line that holds a tab, the glyphs drawn under the point
        // tell the character; over a tab's blank, where none is, Qt's answer stands.
        const QString &all = window.text();
        if (QStringView(all).sliced(line.textStart(), line.textLength()).contains(u'\t')) {
            if (const std::optional<qsizetype> drawn = characterDrawnAt(window, line, point.x()))
                return drawn;
        }
        return line.xToCursor(point.x(), QTextLine::CursorOnCharacter);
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
    qreal height = layOut();
    if (width < 0 || !layout.text().contains(u'\t'))
        return height;
    // When Qt draws a line that starts inside a run of text, it finds where the line's tabs stop by
    // taking the advances of the run's first glyphs off, one glyph per character before the line:
    // after a ligature ("ffi"), an emoji or a letter with its accent as a mark, more characters
    // than glyphs, it takes too much, and the tab and the rest of the line land elsewhere than
    // the line's width was measured with (past the edge in right-to-left text). So every line
    // holding a tab begins a run: a format range that changes nothing drawn starts there, and the
    // text is laid out again, which breaks it where it broke before (unwrapped lines already begin
    // a run after their line separator). Not where the line starts inside joined letters: a run
    // begun there would draw both letters standing alone.
    const QString &text = layout.text();
    QList<int> starts;
    for (int i = 1; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (QStringView(text).sliced(line.textStart(), line.textLength()).contains(u'\t')
            && !joinsAcross(text, line.textStart()))
            starts.append(line.textStart());
    }
    if (starts.isEmpty())
        return height;
    QList<QTextLayout::FormatRange> formats = layout.formats();
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const int end = i + 1 < starts.size() ? starts.at(i + 1) : int(text.size());
        formats.append({starts.at(i), end - starts.at(i), QTextCharFormat()});
    }
    layout.setFormats(formats);
    height = layOut();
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
            qsizetype cut = graphemeBoundaryAtOrBefore(text, at);
            // Nor between letters that join: each would be drawn in its shape standing alone.
            for (int tries = 0; tries < int(cutMargin) && cut > lineStart && !startsCleanly(text, cut); ++tries)
                cut = graphemeBoundaryAtOrBefore(text, cut - 1);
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
