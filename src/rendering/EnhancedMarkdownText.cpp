#include "EnhancedMarkdownText.h"
#include "MarkdownBlockStyle.h"

#include "BreakOpportunities.h"
#include "LayoutWindows.h"
#include "MarkdownBlock.h"
#include "MarkdownImageView.h"

#include "platform/Catalog.h"
#include "platform/ExternalBrowser.h"
#include "platform/Memory.h"
#include "platform/Text.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/UncutTextLayout.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QThreadPool>
#include <QWheelEvent>

namespace brevanto {

namespace {

using Type = EnhancedMarkdownBlockType;

using namespace markdownstyle;

// The formats of the runs that reach into text[from, to), as positions from `from`, moved by `lead`.
QList<QTextLayout::FormatRange> formatsIn(const AttributedText &text, qsizetype from, qsizetype to, qsizetype lead)
{
    // Fonts made once: a long document has thousands of runs.
    static const QFont bold = Fonts::system(15, QFont::Bold);
    static const QFont code = Fonts::monospaced(14);
    QList<QTextLayout::FormatRange> out;
    const auto first = std::partition_point(text.runs.cbegin(), text.runs.cend(),
                                            [&](const InlineRun &run) { return run.start + run.length <= from; });
    const auto last =
        std::partition_point(first, text.runs.cend(), [&](const InlineRun &run) { return run.start < to; });
    out.reserve(last - first + 1);
    if (lead > 0)
        out.append({0, int(lead), directionContextFormat()});
    // One format per style, shared by its runs.
    QTextCharFormat linkFormat;
    linkFormat.setForeground(AppTheme::accent());
    linkFormat.setFontUnderline(true);
    QTextCharFormat boldFormat;
    boldFormat.setFont(bold, QTextCharFormat::FontPropertiesAll);
    QTextCharFormat codeFormat;
    codeFormat.setFont(code, QTextCharFormat::FontPropertiesAll);
    codeFormat.setBackground(codeBackground());
    for (auto it = first; it != last; ++it) {
        const InlineRun &run = *it;
        QTextCharFormat format;
        switch (run.style) {
        case InlineStyle::link:
            format = linkFormat;
            if (run.link) {
                format.setAnchor(true);
                format.setAnchorHref(run.link->toString());
            }
            break;
        case InlineStyle::bold:
            format = boldFormat;
            break;
        case InlineStyle::code:
            format = codeFormat;
            break;
        }
        const qsizetype start = std::max(run.start, from);
        out.append({int(lead + start - from), int(std::min(run.start + run.length, to) - start), format});
    }
    return out;
}

qreal naturalWidth(const QTextLayout &layout)
{
    qreal width = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        width = std::max(width, layout.lineAt(i).naturalTextWidth());
    return width;
}

// Lines of a block's text laid out from one window of it.
struct TextPart {
    UncutTextLayout layout;
    // Where the window starts in the block's text, how many characters of its layout come before
    // it (the mark of the direction the text before it reads in), and how many of its lines the
    // part shows.
    qsizetype start = 0;
    qsizetype lead = 0;
    int lines = 0;
    qreal top = 0;
};

// A block's text laid out from where it begins down, as far as it has been asked to go. A long
// paragraph is laid out in windows and long code in pieces, each starting where the one before it
// ended, so the lines are those of one layout of the whole text and nothing below what shows is
// laid out yet.
struct Flow {
    std::vector<std::unique_ptr<TextPart>> parts;
    bool started = false;
    bool done = false;
    // Where the first window or piece started in the text.
    qsizetype begin = 0;
    // Where the next window or piece starts in the text, and where its lines go.
    qsizetype from = 0;
    qreal top = 0;
    // A paragraph's: how far a window must reach past what stands open across its lines, and
    // whether the text is still cut into windows.
    qsizetype reach = 0;
    bool windowed = true;
    // Code's: where the next piece goes on along its line, the next line separator ahead, how far
    // the widest line laid out reaches, and how many lines the pieces so far ended.
    qreal x = 0;
    qsizetype separatorAhead = -1;
    qreal widest = 0;
    qsizetype linesEnded = 0;
};

// How a paragraph's text reads as a whole, which every window of it reads as: its base direction
// and what its bidirectional algorithm holds open (read once, for a text longer than one layout).
struct Reading {
    Qt::LayoutDirection direction = Qt::LeftToRight;
    std::optional<BidiOpenings> bidi;
};

// Lays out the next window of a paragraph: the lines a layout of the whole paragraph makes there.
// `before` is the last part laid out before the flow's first window, when the flow goes on from
// it. A window ends at the first line at or after `stopAt` (when there is one) where a layout of
// the rest may start: the next section begins its lines on its own about there.
void layOutNextWindow(Flow &flow, const TextPart *before, const AttributedText &text, const Reading &reading,
                      const QFont &font, qreal width, qreal spacing, qsizetype stopAt)
{
    if (!flow.started) {
        flow.started = true;
        flow.begin = flow.from;
    }
    if (!flow.parts.empty())
        before = flow.parts.back().get();
    for (;;) {
        auto part = std::make_unique<TextPart>();
        const qsizetype from = flow.from;
        const qsizetype rest = text.text.size() - from;
        // A window reaches past the end of what stands open across its lines.
        const qsizetype window = std::max(layoutWindow, flow.reach - from + layoutWindow / 2);
        const qsizetype length = flow.windowed && rest > window + (longestLayoutText - layoutWindow) ? window : rest;
        part->start = from;
        part->top = flow.top;
        const QString context = directionContext(text.text, from);
        part->lead = context.size();
        part->layout.setText(context + text.text.sliced(from, length));
        part->layout.setFont(font);
        if (!text.runs.isEmpty() || part->lead > 0)
            part->layout.setFormats(formatsIn(text, from, from + length, part->lead));
        if (before) {
            // Runs begin where the whole paragraph begins them, in the line this part starts with.
            QList<int> runs = runsBegunInside(before->layout, before->lines);
            for (int &at : runs)
                at += int(before->start - before->lead - from + part->lead);
            beginRunsAt(part->layout, runs);
        }
        breakLines(part->layout, width, spacing, 0, reading.direction);
        if (length < rest) {
            const WindowCut cut = finalLinesOfWindow(part->layout, part->lead + length,
                                                     reading.bidi ? &*reading.bidi : nullptr, from - part->lead);
            if (cut.lines == 0) {
                if (cut.reachPast >= 0) {
                    flow.reach = std::max(cut.reachPast, from + length) + 1;
                    continue;
                }
                // Lines this long: the rest is laid out in one go.
                flow.windowed = false;
                continue;
            }
            part->lines = cut.lines;
            const qsizetype offset = from - part->lead;
            for (int k = 1; stopAt >= 0 && k < part->lines; ++k) {
                const qsizetype start = part->layout.lineAt(k).textStart();
                if (offset + start >= stopAt && (!reading.bidi || reading.bidi->clearAt(offset + start))
                    && startsCleanly(part->layout.text(), start, offset <= 0)) {
                    part->lines = k;
                    break;
                }
            }
            flow.reach = 0;
            const QTextLine last = part->layout.lineAt(part->lines - 1);
            flow.top += last.y() + last.height() + spacing;
            flow.from += part->layout.lineAt(part->lines).textStart() - part->lead;
            flow.parts.push_back(std::move(part));
            return;
        }
        part->lines = part->layout.lineCount();
        if (part->lines > 0) {
            const QTextLine last = part->layout.lineAt(part->lines - 1);
            flow.top += last.y() + last.height();
        }
        flow.from = text.text.size();
        flow.parts.push_back(std::move(part));
        flow.done = true;
        return;
    }
}

// A paragraph longer than a few sections is laid out section by section: one of about this many
// characters, whose lines are laid out from where it begins, so that the end of a paragraph of
// megabytes, or its middle, is reached without laying out the lines above it. A section laid out
// right after the one before it goes on from that one's lines, as one layout of the whole
// paragraph does; reached on its own, it begins a line where a line may begin near its place in
// the text and stands where the heights estimated above it put it, until the section before it is
// laid out and it is laid out again from there.
constexpr qsizetype sectionLength = 10 * layoutWindow;

// As long as reaching a section costs at most this many characters laid out from the lines above
// it (about a tenth of a second), the sections between are laid out, and the lines are those of
// the whole paragraph; only further on a section is laid out on its own.
constexpr qsizetype exactReach = 8 * sectionLength;

// Where a section near `at` begins its lines when it is laid out on its own: at a letter or digit
// after a space (or after an ideograph, before another one), where a layout may start and draw
// what one of the whole paragraph draws, and that nothing the bidirectional algorithm holds open
// crosses. -1 when there is none within a window of `at`.
qsizetype sectionStartNear(const QString &text, qsizetype at, const BidiOpenings *bidi)
{
    const auto ideograph = [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; };
    const qsizetype end = std::min(text.size() - 1, at + layoutWindow);
    for (qsizetype p = std::max<qsizetype>(at, 1); p < end; ++p) {
        const QChar previous = text.at(p - 1);
        const QChar next = text.at(p);
        const bool breaks = previous.isSpace() || previous == QChar(0x200B) || (ideograph(previous) && ideograph(next));
        if (!breaks || !next.isLetterOrNumber() || next.isSurrogate())
            continue;
        if (startsCleanly(text, p, false) && (!bidi || bidi->clearAt(p)))
            return p;
    }
    return -1;
}

// A part of a paragraph or of code laid out section by section (a shorter one is one section).
struct Section {
    // Where the section's lines begin when it is laid out on its own.
    qsizetype start = 0;
    Flow flow;
    // Whether the flow goes on from the last line of the section before it, laid out to its end.
    bool chained = false;
    // Code's: the line breaks in the section. A section of code begins with a line of its own and
    // ends with the break of its last line, so that laid out on its own it holds the lines one
    // layout of the whole code has there, and is never chained.
    qsizetype breaks = 0;
};

// Code of many lines is laid out in pieces of about this many characters, each ending with a line
// of its own, so that a code block of a hundred thousand lines lays out the lines that show.
constexpr qsizetype codeChunk = 4000;

// Where the piece of code starting at `from` ends: after the line that passes `codeChunk`
// characters, or before a line too long to lay out whole, which codePieceEnd cuts into segments
// from its start.
qsizetype codeChunkEnd(const QString &text, qsizetype from, bool continuing, qsizetype *separatorAhead)
{
    if (!continuing) {
        for (qsizetype lineStart = from;;) {
            qsizetype separator = text.indexOf(QChar::LineSeparator, lineStart);
            if (separator < 0)
                separator = text.size();
            if (separator - lineStart >= 2 * codeSegment) {
                if (lineStart > from)
                    return lineStart;
                *separatorAhead = separator;
                break;
            }
            if (separator == text.size())
                return text.size();
            if (separator + 1 - from >= codeChunk)
                return separator + 1;
            lineStart = separator + 1;
        }
    }
    return codePieceEnd(text, from, continuing, separatorAhead);
}

// Lays out the next piece of code as written, unwrapped: a line too long for one layout in
// segments placed side by side, each going on where the one before it ends. The flow is done at
// `limit`, the start of a line (or the text's end).
void layOutNextCodePiece(Flow &flow, const QString &text, qsizetype limit, const QFont &font)
{
    flow.started = true;
    auto part = std::make_unique<TextPart>();
    const qsizetype from = flow.from;
    const qsizetype end = std::min(limit, codeChunkEnd(text, from, flow.x > 0, &flow.separatorAhead));
    part->start = from;
    part->top = flow.top;
    // Code reads left to right, but its lines are one paragraph to the bidirectional algorithm: a
    // part is read after the letters before it too.
    const QString context = directionContext(text, from);
    part->lead = context.size();
    part->layout.setText(context + text.sliced(from, end - from));
    part->layout.setFont(font);
    if (part->lead > 0)
        part->layout.setFormats({{0, int(part->lead), directionContextFormat()}});
    breakLines(part->layout, -1, 0, flow.x);
    const bool more = end < text.size();
    const bool cut = more && text.at(end - 1) != QChar::LineSeparator;
    // A piece that ends with a continued line shows that line alone, and one that ends with its
    // line's break no line after it.
    part->lines = more && !cut && flow.x > 0 ? 1 : part->layout.lineCount();
    if (more && !cut && part->lines > 1 && part->layout.lineAt(part->lines - 1).textLength() == 0)
        --part->lines;
    for (int i = 0; i < part->lines; ++i) {
        const QTextLine line = part->layout.lineAt(i);
        flow.widest = std::max(flow.widest, line.x() + line.naturalTextWidth());
    }
    const QTextLine last = part->layout.lineAt(part->lines - 1);
    flow.linesEnded += QStringView(text).sliced(from, end - from).count(QChar::LineSeparator);
    flow.parts.push_back(std::move(part));
    flow.from = end;
    if (!more) {
        flow.top += last.y() + last.height();
        flow.done = true;
    } else if (cut) {
        flow.top += last.y();
        flow.x = last.x() + last.horizontalAdvance();
    } else {
        flow.top += last.y() + last.height();
        flow.x = 0;
        flow.done = end >= limit;
    }
}

// Blocks stand in chunks of this many, each chunk shifted as a whole: a block laid out taller or
// shorter than its estimate moves the blocks after it in its chunk one by one and the later chunks
// by their shift, so that laying out what shows costs the same in a document of a million blocks as
// in one of a hundred.
constexpr size_t chunkSize = 1024;

// What an estimate of a block's height reads of its font, measured once per font.
struct FontMeasure {
    qreal lineHeight = 0;
    qreal advance = 0;
};

FontMeasure measureOf(const QFont &font)
{
    const QFontMetricsF metrics(font);
    return {metrics.height(), metrics.averageCharWidth()};
}

// Code's: a line of code stands as tall as a laid-out line of its font (whole pixels), so that a
// section of plain lines laid out on its own stands where one layout of the whole code has it.
FontMeasure codeMeasureOf(const QFont &font)
{
    FontMeasure measure = measureOf(font);
    QTextLayout line(QStringLiteral("x"), font);
    breakLines(line, -1, 0);
    measure.lineHeight = line.lineAt(0).height();
    return measure;
}

// Lines of text `advances` average advances wide with `breaks` line breaks in it, wrapped at `width`.
qreal estimatedLines(qsizetype advances, qsizetype breaks, qreal width, qreal advance)
{
    if (advances <= 0)
        return 0;
    return breaks + std::max<qreal>(1, std::ceil(advances * advance / std::max<qreal>(1, width)));
}

} // namespace

struct EnhancedMarkdownText::Item {
    Type type = Type::paragraph;
    int block = 0;
    // Code as written; other text with its spans. Either is made when the block is first laid
    // out (a long block's as it is prepared), and laid out per width as far as it shows.
    bool textMade = false;
    bool styledTextMade = false;
    AttributedText text;
    QString code;
    QFont font;
    FontMeasure measure;
    // What a height is estimated from until the block is laid out: its characters and line
    // breaks (of its markdown, before it is made), and for code the length of its longest line.
    qsizetype characters = 0;
    qsizetype breaks = 0;
    qsizetype longestLine = 0;
    // Text's width in average advances, of its markdown: a Chinese or Japanese character, an
    // emoji, takes about two.
    qsizetype advances = 0;
    // The lines, section by section (see sectionLength); a paragraph's read as `reading` tells.
    std::vector<Section> sections;
    Reading reading;
    // The width the lines were laid out at. Code is laid out unwrapped: its lines hold at any width.
    qreal flowWidth = -1;
    std::unique_ptr<QTextLayout> marker;
    qreal markerWidth = 0;
    // An image block with a reference, and its view once the document is shown.
    bool hasImage = false;
    MarkdownImageView *image = nullptr;
    // The block as parsed, when the document reads it from a file's bytes.
    std::optional<EnhancedMarkdownBlock> source;
    // Kept made for as long as the document lives: a picture's block (its view), and a long
    // block whose text was made as the document was prepared, away from the main thread.
    bool pinned = false;
    qreal scroll = 0;
    qreal overflow = 0;

    bool hasText() const
    {
        return type != Type::image && type != Type::horizontalRule && type != Type::codeBlock;
    }
    // An image block without a reference takes no space.
    bool takesSpace() const { return type != Type::image || hasImage; }
    // Whether the block holds lines for the document's `width`.
    bool laidOutAt(qreal width) const
    {
        return (type == Type::codeBlock || flowWidth == width)
            && std::any_of(sections.cbegin(), sections.cend(), [](const Section &section) { return section.flow.started; });
    }
    // Whether the block is laid out in more than one section.
    bool isSectioned() const { return (hasText() || type == Type::codeBlock) && sections.size() > 1; }
    // Where section `index` of code ends: where the next one begins, or at the text's end.
    qsizetype codeSectionEnd(size_t index) const
    {
        return index + 1 < sections.size() ? sections.at(index + 1).start : code.size();
    }

    // Whether section `index` is laid out down to where the next one begins its lines (to the
    // text's end for the last).
    bool isComplete(size_t index) const
    {
        const Flow &lines = sections.at(index).flow;
        return lines.started && (lines.done || (index + 1 < sections.size() && lines.from >= sections.at(index + 1).start));
    }
    // Drops the lines of section `index`; the section after it no longer goes on from them.
    void dropSection(size_t index)
    {
        sections.at(index).flow = Flow();
        sections.at(index).chained = false;
        if (index + 1 < sections.size())
            sections.at(index + 1).chained = false;
    }
    // The height of the lines laid out at the document's width of section `index`, and the
    // estimate of the rest of its text: from the end of its lines (or of the section before it)
    // to where the next section begins its lines, and the spacing to that next section's first
    // line. Code's: its lines laid out, and the rest at a line each.
    qreal sectionHeight(size_t index, qreal textWidth) const
    {
        const Section &section = sections.at(index);
        if (isComplete(index))
            return section.flow.top;
        if (type == Type::codeBlock) {
            const qsizetype lines = section.breaks + (index + 1 == sections.size() ? 1 : 0)
                - (section.flow.started ? section.flow.linesEnded : 0);
            return (section.flow.started ? section.flow.top : 0) + lines * measure.lineHeight;
        }
        const bool last = index + 1 == sections.size();
        const qsizetype size = text.text.size();
        const qsizetype end = last ? size : sections.at(index + 1).start;
        qsizetype from = section.start;
        if (section.flow.started)
            from = section.flow.from;
        else if (index > 0 && isComplete(index - 1))
            from = std::max(from, sections.at(index - 1).flow.from);
        const qsizetype rest = std::max<qsizetype>(0, end - from);
        // What is left of the text, with its share of the line breaks.
        const qsizetype restBreaks = size > 0 ? breaks * rest / size : 0;
        const qsizetype restAdvances = size > 0 ? qsizetype(qreal(advances) * rest / size) : 0;
        const qreal lines = estimatedLines(restAdvances, restBreaks, textWidth, measure.advance);
        const qreal spacing = lineSpacing(type);
        return (section.flow.started ? section.flow.top : 0)
            + (lines > 0 ? lines * (measure.lineHeight + spacing) - (last ? spacing : 0) : 0);
    }

    // Makes the text (its spans, and the break opportunities in long unbroken runs) and the
    // marker, the first time they are needed.
    void makeText(const EnhancedMarkdownBlock &block)
    {
        if (textMade)
            return;
        textMade = true;
        font = blockFont(type);
        makeStyledText(block);
        if (type == Type::listItem || type == Type::numberedListItem) {
            static const QFont markerFont = Fonts::system(15);
            const QString shown = type == Type::listItem ? Catalog::text(QStringLiteral("\u2022"))
                                                         : L("%lld.", {QVariant::fromValue(block.number.value_or(1))});
            marker = std::make_unique<QTextLayout>(shown, markerFont);
            breakLines(*marker, -1, 0);
            markerWidth = naturalWidth(*marker);
            if (type == Type::numberedListItem)
                markerWidth = std::max(markerWidth, numberMarkerMinWidth);
        }
    }

    // The work on the text alone: its spans parsed and its break opportunities put in, how it
    // reads, and where its sections begin; code with its line breaks as written. A long block's is
    // done as the document is prepared, away from the main thread, so its first layout costs the
    // lines it shows.
    void makeStyledText(const EnhancedMarkdownBlock &block)
    {
        if (styledTextMade)
            return;
        styledTextMade = true;
        if (type == Type::codeBlock) {
            // Code as written: no inline spans, its own line breaks kept.
            code = QString(block.content).replace(u'\n', QChar::LineSeparator);
            showControlCharacters(code);
            // Long code in sections that begin lines of their own, so that its end, or its middle,
            // is laid out without the lines above it.
            sections.emplace_back();
            for (qsizetype at = sectionLength; at + sectionLength < code.size();) {
                const qsizetype lineStart = code.indexOf(QChar::LineSeparator, at) + 1;
                if (lineStart <= 0 || lineStart >= code.size())
                    break;
                sections.emplace_back().start = lineStart;
                at = lineStart + sectionLength;
            }
            for (size_t index = 0; index < sections.size(); ++index) {
                Section &section = sections.at(index);
                section.flow.from = section.start;
                section.breaks = QStringView(code).sliced(section.start, codeSectionEnd(index) - section.start)
                                     .count(QChar::LineSeparator);
            }
            return;
        }
        if (!hasText())
            return;
        // A long word, a row of table cells or a run of brackets would otherwise cost Qt's line
        // breaking time that grows with the square of the run.
        text = withBreakOpportunities(inlineAttributedText(block.content));
        characters = text.text.size();
        // Every window reads in the paragraph's base direction, and starts where nothing the
        // bidirectional algorithm holds open (a bracket pair, an embedding, an isolate) crosses.
        reading.direction = baseDirection(text.text);
        if (text.text.size() > longestLayoutText)
            reading.bidi.emplace(text.text, 0, BidiOpenings::State(), reading.direction == Qt::RightToLeft);
        sections.emplace_back();
        if (text.text.size() > 3 * sectionLength) {
            for (qsizetype at = sectionLength; at + sectionLength < text.text.size(); at += sectionLength) {
                const qsizetype start = sectionStartNear(text.text, at, reading.bidi ? &*reading.bidi : nullptr);
                if (start > sections.back().start)
                    sections.emplace_back().start = start;
            }
        }
    }

    qreal indent() const
    {
        return type == Type::listItem || type == Type::numberedListItem ? markerWidth + markerSpacing : 0;
    }

    // The height at the document's `width` (`inner` inside its margins): as laid out where it is,
    // estimated below that.
    qreal height(qreal width, qreal inner) const
    {
        const bool current = laidOutAt(width);
        switch (type) {
        case Type::horizontalRule:
            return ruleInset * 2 + 1;
        case Type::image:
            // Until its view is made, it stands as its view does while the picture loads.
            return image ? image->heightForWidth(int(inner)) : hasImage ? MarkdownImageView::loadingHeight : 0;
        case Type::codeBlock: {
            if (sections.empty())
                return (breaks + 1) * measure.lineHeight + 2 * codeInset;
            qreal shown = 0;
            for (size_t index = 0; index < sections.size(); ++index)
                shown += sectionHeight(index, 0);
            return shown + 2 * codeInset;
        }
        default: {
            qreal shown = 0;
            // A paragraph of sections is estimated section by section, as its sections stand.
            if (current || sections.size() > 1) {
                const qreal textWidth = std::max<qreal>(1, inner - indent());
                for (size_t index = 0; index < sections.size(); ++index)
                    shown += sectionHeight(index, textWidth);
            } else {
                const qreal lines = std::max<qreal>(
                    1, estimatedLines(advances, breaks, std::max<qreal>(1, inner - indent()), measure.advance));
                shown = lines * (measure.lineHeight + lineSpacing(type)) - lineSpacing(type);
            }
            return std::max(shown, marker ? marker->boundingRect().height() : 0);
        }
        }
    }
};

struct EnhancedMarkdownText::Measures {
    FontMeasure body;
    FontMeasure heading1;
    FontMeasure heading2;
    FontMeasure heading3;
    FontMeasure code;
    qreal bulletWidth = 0;
};

// What the document keeps of every block, made or not: some tens of bytes.
struct EnhancedMarkdownText::Entry {
    // Where the block's first line begins in the file's bytes.
    qint64 start = 0;
    // Where the block stands, below the shift of its chunk (see chunkSize), and its height.
    qreal top = 0;
    qreal height = 0;
    // What its height is estimated from until it is laid out (see Item).
    qint32 breaks = 0;
    qint32 longestLine = 0;
    qint32 advances = 0;
    Type type : 8 = Type::paragraph;
    bool hasImage = false;
    // Its full part was let go: it keeps the height it stood at until it is laid out again or
    // the width changes.
    bool kept = false;

    bool takesSpace() const { return type != Type::image || hasImage; }
};

namespace {

qint32 clamped(qsizetype value)
{
    return qint32(std::min<qsizetype>(value, std::numeric_limits<qint32>::max()));
}

} // namespace

EnhancedMarkdownText::Prepared::Prepared() = default;

EnhancedMarkdownText::Prepared::~Prepared()
{
    freeAway(std::move(items), std::move(blocks), std::move(entries));
}

qsizetype EnhancedMarkdownText::Prepared::blockCount() const
{
    return qsizetype(entries.size());
}

void EnhancedMarkdownText::freeAway(std::deque<std::unique_ptr<Item>> items, QList<EnhancedMarkdownBlock> blocks,
                                    std::deque<Entry> entries)
{
    // Freeing a million blocks holds a thread a third of a second: a long document's go on a worker,
    // by its blocks or by its text (a listing of 100,000 lines is one block).
    constexpr size_t freedHere = 20000;
    constexpr qsizetype textFreedHere = 1000 * 1000;
    const auto longText = [&] {
        qsizetype length = 0;
        for (const EnhancedMarkdownBlock &block : std::as_const(blocks)) {
            length += block.content.size();
            if (length > textFreedHere)
                return true;
        }
        return false;
    };
    if (entries.size() <= freedHere && !longText())
        return;
    // Their memory goes back to the system: the allocator kept the freed pages of a million small
    // blocks for itself, and a closed preview of 100 MB left the window holding 1 GB; a hundred
    // listings of 6 MB in all stayed in the heaps of the workers that read them, the window larger
    // at each opening.
    Memory::freeAway(std::tuple(std::move(items), std::move(blocks), std::move(entries)));
}

std::shared_ptr<const EnhancedMarkdownText::Measures> EnhancedMarkdownText::measures()
{
    static const std::shared_ptr<const Measures> measured = [] {
        auto out = std::make_shared<Measures>();
        out->body = measureOf(blockFont(Type::paragraph));
        out->heading1 = measureOf(blockFont(Type::heading1));
        out->heading2 = measureOf(blockFont(Type::heading2));
        out->heading3 = measureOf(blockFont(Type::heading3));
        out->code = codeMeasureOf(blockFont(Type::codeBlock));
        out->bulletWidth = QFontMetricsF(Fonts::system(15)).horizontalAdvance(QStringLiteral("\u2022"));
        return out;
    }();
    return measured;
}

namespace {

// A block longer than this has its text made as the document is prepared (see makeStyledText).
constexpr qsizetype styledHere = 64 * 1024;

} // namespace

std::shared_ptr<EnhancedMarkdownText::Prepared> EnhancedMarkdownText::prepare(const QString &content,
                                                                             const Measures &measures,
                                                                             const std::function<bool()> &stopped)
{
    QList<EnhancedMarkdownBlock> blocks = parseEnhancedMarkdown(content, stopped);
    if (stopped && stopped())
        return nullptr;
    return prepare(std::move(blocks), measures, stopped);
}

std::shared_ptr<EnhancedMarkdownText::Prepared> EnhancedMarkdownText::prepareReply(const QString &content,
                                                                                  const Measures &measures,
                                                                                  const std::function<bool()> &stopped)
{
    // The chat's own dialect: its blocks are a part of the document's kinds, drawn alike.
    const QList<MarkdownBlock> parsed = parseMarkdownBlocks(content);
    if (stopped && stopped())
        return nullptr;
    QList<EnhancedMarkdownBlock> blocks;
    blocks.reserve(parsed.size());
    for (const MarkdownBlock &block : parsed) {
        EnhancedMarkdownBlock &out = blocks.emplace_back();
        out.id = block.id;
        out.content = block.content;
        out.language = block.language;
        out.number = block.number;
        switch (block.type) {
        case MarkdownBlockType::paragraph:
            out.type = Type::paragraph;
            break;
        case MarkdownBlockType::heading1:
            out.type = Type::heading1;
            break;
        case MarkdownBlockType::heading2:
            out.type = Type::heading2;
            break;
        case MarkdownBlockType::heading3:
            out.type = Type::heading3;
            break;
        case MarkdownBlockType::codeBlock:
            out.type = Type::codeBlock;
            break;
        case MarkdownBlockType::listItem:
            out.type = Type::listItem;
            break;
        case MarkdownBlockType::numberedListItem:
            out.type = Type::numberedListItem;
            break;
        case MarkdownBlockType::horizontalRule:
            out.type = Type::horizontalRule;
            break;
        }
    }
    return prepare(std::move(blocks), measures, stopped);
}

std::unique_ptr<EnhancedMarkdownText::Item> EnhancedMarkdownText::makeItem(const Entry &entry, size_t index,
                                                                          const Measures &measures)
{
    auto item = std::make_unique<Item>();
    item->type = entry.type;
    item->block = int(index);
    item->hasImage = entry.hasImage;
    item->breaks = entry.breaks;
    item->longestLine = entry.longestLine;
    item->advances = entry.advances;
    if (entry.type == Type::codeBlock)
        item->measure = measures.code;
    if (item->hasText()) {
        item->measure = entry.type == Type::heading1 ? measures.heading1
            : entry.type == Type::heading2           ? measures.heading2
            : entry.type == Type::heading3           ? measures.heading3
                                                     : measures.body;
    }
    // Until the marker is made, its width as the narrowest it can be.
    if (entry.type == Type::listItem || entry.type == Type::numberedListItem)
        item->markerWidth = entry.type == Type::listItem ? measures.bulletWidth : numberMarkerMinWidth;
    return item;
}

void EnhancedMarkdownText::addBlock(Prepared &prepared, EnhancedMarkdownBlock &&block, qint64 start,
                                    const Measures &measures)
{
    // Only what an estimate of the block's height needs; its text is made when it is first laid
    // out.
    const size_t index = prepared.entries.size();
    Entry &entry = prepared.entries.emplace_back();
    entry.start = start;
    entry.type = block.type;
    switch (block.type) {
    case Type::horizontalRule:
        break;
    case Type::image:
        entry.hasImage = block.imagePath.has_value();
        break;
    case Type::codeBlock: {
        const QStringView code(block.content);
        qsizetype breaks = 0;
        qsizetype longest = 0;
        for (qsizetype lineStart = 0; lineStart <= code.size();) {
            qsizetype end = code.indexOf(u'\n', lineStart);
            if (end < 0)
                end = code.size();
            longest = std::max(longest, end - lineStart);
            ++breaks;
            lineStart = end + 1;
        }
        entry.breaks = clamped(breaks - 1);
        entry.longestLine = clamped(longest);
        break;
    }
    default: {
        qsizetype breaks = 0;
        qsizetype advances = 0;
        for (const QChar c : std::as_const(block.content)) {
            if (c == u'\n')
                ++breaks;
            else if (!c.isLowSurrogate())
                advances += text::isWide(c.unicode()) ? 2 : 1;
        }
        entry.breaks = clamped(breaks);
        entry.advances = clamped(advances);
        break;
    }
    }
    if (prepared.firstShown == size_t(-1) && entry.takesSpace())
        prepared.firstShown = index;
    std::unique_ptr<Item> &item = prepared.items.emplace_back();
    // A picture's block is made with the document (its view is); a paragraph of megabytes on one
    // line (a dump of words and spans) parsed here, not at its first layout on the main thread.
    const bool longText = block.content.size() > styledHere && block.type != Type::image
        && block.type != Type::horizontalRule;
    if (entry.hasImage || longText) {
        item = makeItem(entry, index, measures);
        prepared.made.push_back(index);
        item->pinned = true;
        if (longText)
            item->makeStyledText(block);
        if (entry.hasImage)
            prepared.images.append(int(index));
        if (prepared.fromBytes)
            item->source = std::move(block);
    }
    if (!prepared.fromBytes)
        prepared.blocks.append(std::move(block));
}

std::shared_ptr<EnhancedMarkdownText::Prepared> EnhancedMarkdownText::prepare(QList<EnhancedMarkdownBlock> parsed,
                                                                             const Measures &measures,
                                                                             const std::function<bool()> &stopped)
{
    auto prepared = std::make_shared<Prepared>();
    prepared->blocks.reserve(parsed.size());
    prepared->firstShown = size_t(-1);
    for (qsizetype index = 0; index < parsed.size(); ++index) {
        if (stopped && index % 4096 == 4095 && stopped())
            return nullptr;
        addBlock(*prepared, std::move(parsed[index]), 0, measures);
    }
    if (prepared->firstShown == size_t(-1))
        prepared->firstShown = prepared->entries.size();
    return prepared;
}

std::shared_ptr<EnhancedMarkdownText::Prepared> EnhancedMarkdownText::prepareFile(const QByteArray &bytes,
                                                                                 const Measures &measures,
                                                                                 const std::function<bool()> &stopped)
{
    auto prepared = std::make_shared<Prepared>();
    prepared->bytes = bytes;
    prepared->fromBytes = true;
    prepared->firstShown = size_t(-1);
    const bool read = readEnhancedMarkdown(
        bytes,
        [&](EnhancedMarkdownBlock &&block, qsizetype start) { addBlock(*prepared, std::move(block), start, measures); },
        stopped);
    if (stopped && stopped())
        return nullptr;
    if (!read) {
        // No UTF-8: an empty document, as a text that could not be read shows.
        prepared = std::make_shared<Prepared>();
        prepared->fromBytes = true;
    }
    if (prepared->firstShown == size_t(-1))
        prepared->firstShown = prepared->entries.size();
    return prepared;
}

void EnhancedMarkdownText::placeAt(Prepared &prepared, qreal width, const QMargins &margins)
{
    for (size_t index = 0; index < prepared.entries.size(); ++index)
        placeBlock(prepared.entries, prepared.items, {}, index, prepared.firstShown, width, margins, *measures());
    prepared.width = width;
    prepared.margins = margins;
    prepared.height = (prepared.entries.empty() ? margins.top()
                                                : prepared.entries.back().top + prepared.entries.back().height)
        + margins.bottom();
}

EnhancedMarkdownText::EnhancedMarkdownText(const QString &content, const std::optional<QString> &environmentId,
                                           const std::optional<QString> &basePath, QWidget *parent)
    : EnhancedMarkdownText(prepare(content, *measures()), environmentId, basePath, parent)
{
}

EnhancedMarkdownText::EnhancedMarkdownText(std::shared_ptr<Prepared> prepared,
                                           const std::optional<QString> &environmentId,
                                           const std::optional<QString> &basePath, QWidget *parent)
    : QWidget(parent)
    , m_environmentId(environmentId)
    , m_basePath(basePath)
{
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_measures = measures();
    m_blocks = std::move(prepared->blocks);
    m_bytes = std::move(prepared->bytes);
    m_fromBytes = prepared->fromBytes;
    m_entries = std::move(prepared->entries);
    m_items = std::move(prepared->items);
    m_items.resize(m_entries.size());
    m_made = std::move(prepared->made);
    m_firstShown = prepared->firstShown;
    // Placed already: shown on demand at that width, as it stands.
    m_chunkShift.assign((m_entries.size() + chunkSize - 1) / chunkSize, 0);
    if (prepared->width > 0) {
        setContentsMargins(prepared->margins);
        m_onDemand = true;
        m_width = prepared->width;
        m_height = prepared->height;
    }
    for (const int index : std::as_const(prepared->images)) {
        Item &item = *m_items.at(index);
        const EnhancedMarkdownBlock &block = item.source ? *item.source : m_blocks.at(index);
        item.image = new MarkdownImageView(*block.imagePath, block.content, m_environmentId, m_basePath, this);
        connect(item.image, &MarkdownImageView::heightChanged, this, &EnhancedMarkdownText::imageResized);
        m_imageBlocks.insert(item.image, index);
        if (m_width > 0)
            placeImage(item);
    }
}

EnhancedMarkdownText::~EnhancedMarkdownText()
{
    freeAway(std::move(m_items), std::move(m_blocks), std::move(m_entries));
}

int EnhancedMarkdownText::blockCount() const
{
    return int(m_entries.size());
}

EnhancedMarkdownBlock EnhancedMarkdownText::block(int index) const
{
    if (!m_fromBytes)
        return m_blocks.at(index);
    if (const Item *item = m_items.at(size_t(index)).get(); item && item->source)
        return *item->source;
    const qint64 end = size_t(index) + 1 < m_entries.size() ? m_entries.at(size_t(index) + 1).start : m_bytes.size();
    return enhancedMarkdownBlockAt(m_bytes, m_entries.at(size_t(index)).start, end, index);
}

EnhancedMarkdownText::Item &EnhancedMarkdownText::made(size_t index) const
{
    std::unique_ptr<Item> &item = m_items.at(index);
    if (!item) {
        item = makeItem(m_entries.at(index), index, *m_measures);
        if (m_fromBytes)
            item->source = block(int(index));
        m_made.push_back(index);
    }
    return *item;
}

void EnhancedMarkdownText::letGoFarFrom(qreal top, qreal bottom)
{
    // A few hundred blocks are some screens of text: those stay, and the blocks around what shows.
    constexpr size_t keptMade = 256;
    constexpr qreal around = 2500;
    if (m_made.size() <= keptMade)
        return;
    std::erase_if(m_made, [&](size_t index) {
        std::unique_ptr<Item> &item = m_items.at(index);
        if (item->pinned || item->scroll != 0)
            return false;
        const QRectF rect = rectOf(index);
        if (rect.bottom() >= top - around && rect.top() <= bottom + around)
            return false;
        // It stands where it stood until it is laid out again at this width.
        m_entries.at(index).kept = true;
        item.reset();
        return true;
    });
}

void EnhancedMarkdownText::setLaidOutOnDemand(bool onDemand)
{
    if (onDemand == m_onDemand)
        return;
    m_onDemand = onDemand;
    // Laid out again at the next question, the way it is asked now.
    const qreal width = m_width;
    m_width = -1;
    if (width > 0)
        layoutAt(width);
}

QList<MarkdownImageView *> EnhancedMarkdownText::imageViews() const
{
    QList<MarkdownImageView *> out;
    for (const auto &item : m_items) {
        if (item && item->image)
            out.append(item->image);
    }
    return out;
}

AttributedText EnhancedMarkdownText::styledText(int blockIndex) const
{
    if (blockIndex < 0 || blockIndex >= int(m_items.size()))
        return {};
    Item &item = made(size_t(blockIndex));
    item.makeText(item.source ? *item.source : m_blocks.at(blockIndex));
    return item.text;
}

bool EnhancedMarkdownText::layOutItem(Item &item, qreal top, qreal reach) const
{
    const QMargins margins = contentsMargins();
    const qreal inner = std::max<qreal>(1, m_width - margins.left() - margins.right());
    const qreal before = item.height(m_width, inner);
    // Code is laid out unwrapped: its lines hold at any width.
    if (item.flowWidth != m_width && item.type != Type::codeBlock) {
        for (size_t index = 0; index < item.sections.size(); ++index)
            item.dropSection(index);
    }
    item.flowWidth = m_width;
    if (item.type == Type::codeBlock) {
        item.makeText(item.source ? *item.source : m_blocks.at(item.block));
        // The sections that reach into [top, reach], each from where it begins down to `reach`.
        qreal sectionTop = codeInset;
        bool whole = true;
        qreal widest = 0;
        for (size_t index = 0; index < item.sections.size(); ++index) {
            Section &section = item.sections.at(index);
            if (sectionTop <= reach && sectionTop + item.sectionHeight(index, 0) >= top) {
                while (!section.flow.done && (!section.flow.started || sectionTop + section.flow.top < reach))
                    layOutNextCodePiece(section.flow, item.code, item.codeSectionEnd(index), item.font);
            }
            whole = whole && section.flow.done;
            widest = std::max(widest, section.flow.widest);
            sectionTop += item.sectionHeight(index, 0);
        }
        // Until the code is laid out to its end, its widest line as its length tells.
        if (!whole)
            widest = std::max(widest, item.longestLine * item.measure.advance);
        item.overflow = std::max<qreal>(0, widest - std::max<qreal>(0, inner - 2 * codeInset));
        item.scroll = std::clamp<qreal>(item.scroll, 0, item.overflow);
    } else if (item.hasText()) {
        item.makeText(item.source ? *item.source : m_blocks.at(item.block));
        const qreal textWidth = std::max<qreal>(1, inner - item.indent());
        // The first section that reaches into [top, reach], as the heights stand; and the first of
        // those before it that are laid out to their ends first, from the last one laid out, when
        // that is near enough.
        size_t first = 0;
        for (qreal y = 0; first + 1 < item.sections.size(); ++first) {
            y += item.sectionHeight(first, textWidth);
            if (y >= top)
                break;
        }
        size_t bridge = first;
        if (!item.sections.at(first).chained) {
            size_t after = first;
            while (after > 0 && !item.sections.at(after - 1).flow.started)
                --after;
            const qsizetype laidOutTo = after > 0 ? item.sections.at(after - 1).flow.from : 0;
            if (item.sections.at(first).start - laidOutTo <= exactReach)
                bridge = after > 0 ? after - 1 : 0;
        }
        // The sections that reach into [top, reach], each from where it begins down to `reach`.
        qreal sectionTop = 0;
        for (size_t index = 0; index < item.sections.size(); ++index) {
            if (index > 0 && sectionTop > reach)
                break;
            Section &section = item.sections.at(index);
            const bool goesOn = index > 0 && item.isComplete(index - 1);
            const bool bridging = index >= bridge && index < first;
            if (bridging || sectionTop + item.sectionHeight(index, textWidth) >= top) {
                // Lines laid out on their own give way to those that go on from the section before.
                if (goesOn && section.flow.started
                    && (!section.chained || section.flow.begin != item.sections.at(index - 1).flow.from))
                    item.dropSection(index);
                const TextPart *carried = nullptr;
                if (!section.flow.started) {
                    section.chained = index == 0 || goesOn;
                    if (goesOn) {
                        const Flow &above = item.sections.at(index - 1).flow;
                        section.flow.from = above.from;
                        carried = above.parts.back().get();
                    } else {
                        section.flow.from = section.start;
                    }
                }
                while (!section.flow.done && !item.isComplete(index)
                       && (bridging || !section.flow.started || section.flow.top < reach - sectionTop)) {
                    layOutNextWindow(section.flow, carried, item.text, item.reading, item.font, textWidth,
                                     lineSpacing(item.type),
                                     index + 1 < item.sections.size() ? item.sections.at(index + 1).start : -1);
                }
                if (item.isComplete(index) && index + 1 < item.sections.size()) {
                    const Section &next = item.sections.at(index + 1);
                    if (next.flow.started && (!next.chained || next.flow.begin != section.flow.from))
                        item.dropSection(index + 1);
                }
            }
            sectionTop += item.sectionHeight(index, textWidth);
        }
    }
    return item.height(m_width, inner) != before;
}

qreal EnhancedMarkdownText::heightOf(const Entry &entry, qreal width, qreal inner, const Measures &measures)
{
    if (entry.kept)
        return entry.height;
    // As Item::height estimates a block that is not laid out.
    switch (entry.type) {
    case Type::horizontalRule:
        return ruleInset * 2 + 1;
    case Type::image:
        return entry.hasImage ? MarkdownImageView::loadingHeight : 0;
    case Type::codeBlock:
        return (entry.breaks + 1) * measures.code.lineHeight + 2 * codeInset;
    default:
        break;
    }
    const FontMeasure &measure = entry.type == Type::heading1 ? measures.heading1
        : entry.type == Type::heading2                        ? measures.heading2
        : entry.type == Type::heading3                        ? measures.heading3
                                                              : measures.body;
    const qreal indent = entry.type == Type::listItem ? measures.bulletWidth + markerSpacing
        : entry.type == Type::numberedListItem        ? numberMarkerMinWidth + markerSpacing
                                                      : 0;
    const qreal lines = std::max<qreal>(
        1, estimatedLines(entry.advances, entry.breaks, std::max<qreal>(1, inner - indent), measure.advance));
    return lines * (measure.lineHeight + lineSpacing(entry.type)) - lineSpacing(entry.type);
}

void EnhancedMarkdownText::placeBlock(std::deque<Entry> &entries, const std::deque<std::unique_ptr<Item>> &items,
                                      const std::vector<qreal> &shifts, size_t index, size_t firstShown, qreal width,
                                      const QMargins &margins, const Measures &measures)
{
    const auto shiftOf = [&](size_t block) { return shifts.empty() ? 0 : shifts.at(block / chunkSize); };
    const qreal inner = std::max<qreal>(1, width - margins.left() - margins.right());
    const qreal shift = shiftOf(index);
    // Blocks stand one under the other, with the spacing between blocks after the first one that
    // takes space.
    const qreal y = index == 0 ? margins.top()
                               : entries.at(index - 1).top + entries.at(index - 1).height + shiftOf(index - 1);
    Entry &entry = entries.at(index);
    if (!entry.takesSpace()) {
        entry.top = y - shift;
        entry.height = 0;
        return;
    }
    const qreal top = y + (index != firstShown ? blockSpacing : 0) + topInset(entry.type);
    const Item *item = items.at(index).get();
    entry.top = top - shift;
    entry.height = item ? item->height(width, inner) : heightOf(entry, width, inner, measures);
}

void EnhancedMarkdownText::placeBlock(size_t index) const
{
    placeBlock(m_entries, m_items, m_chunkShift, index, m_firstShown, m_width, contentsMargins(), *m_measures);
    if (const Item *item = m_items.at(index).get())
        placeImage(*item);
}

void EnhancedMarkdownText::placeImage(const Item &item) const
{
    if (!item.image)
        return;
    const QRect geometry = rectOf(size_t(item.block)).translated(0, -m_origin).toRect();
    if (item.image->geometry() != geometry)
        item.image->setGeometry(geometry);
}

void EnhancedMarkdownText::setOrigin(int origin)
{
    if (origin == m_origin)
        return;
    m_origin = origin;
    for (auto it = m_imageBlocks.cbegin(); it != m_imageBlocks.cend(); ++it)
        placeImage(*m_items.at(it.value()));
    update();
}

QRectF EnhancedMarkdownText::rectOf(size_t index) const
{
    const QMargins margins = contentsMargins();
    const Entry &entry = m_entries.at(index);
    return QRectF(margins.left(), entry.top + m_chunkShift.at(index / chunkSize),
                  std::max<qreal>(1, m_width - margins.left() - margins.right()), entry.height);
}

QPointF EnhancedMarkdownText::originOf(const Item &item) const
{
    const QRectF rect = rectOf(size_t(item.block));
    return item.type == Type::codeBlock ? rect.topLeft() + QPointF(codeInset, codeInset)
                                        : rect.topLeft() + QPointF(item.indent(), 0);
}

void EnhancedMarkdownText::placeAfterChange(size_t from) const
{
    // The rest of the chunk one by one; the chunks after it by their shift, and their pictures.
    const size_t chunk = from / chunkSize;
    const size_t chunkEnd = std::min(m_entries.size(), (chunk + 1) * chunkSize);
    for (size_t index = from; index < chunkEnd; ++index)
        placeBlock(index);
    const QMargins margins = contentsMargins();
    if (chunkEnd < m_entries.size()) {
        // Where the next chunk's first block stands, against where it stands under the block before it.
        const Entry &next = m_entries.at(chunkEnd);
        const qreal gap = !next.takesSpace() ? 0
                                             : (chunkEnd != m_firstShown ? blockSpacing : 0) + topInset(next.type);
        const qreal moved = rectOf(chunkEnd - 1).bottom() + gap - rectOf(chunkEnd).top();
        if (moved != 0) {
            for (size_t later = chunk + 1; later < m_chunkShift.size(); ++later)
                m_chunkShift[later] += moved;
            for (auto it = m_imageBlocks.cbegin(); it != m_imageBlocks.cend(); ++it) {
                if (size_t(it.value()) >= chunkEnd)
                    placeImage(*m_items.at(it.value()));
            }
        }
    }
    m_height = rectOf(m_entries.size() - 1).bottom() + margins.bottom();
}

void EnhancedMarkdownText::place() const
{
    std::fill(m_chunkShift.begin(), m_chunkShift.end(), 0);
    // At another width every block is estimated again until it is laid out.
    for (Entry &entry : m_entries)
        entry.kept = false;
    for (size_t index = 0; index < m_entries.size(); ++index)
        placeBlock(index);
    const QMargins margins = contentsMargins();
    m_height = (m_entries.empty() ? margins.top() : m_entries.back().top + m_entries.back().height) + margins.bottom();
}

qreal EnhancedMarkdownText::layoutAt(qreal width) const
{
    if (width == m_width)
        return m_height;
    m_width = width;
    // Lines laid out at another width go; a long paragraph's sections stand at their estimates.
    for (const size_t made : m_made) {
        Item &item = *m_items.at(made);
        if (item.type != Type::codeBlock && item.flowWidth != width) {
            for (size_t index = 0; index < item.sections.size(); ++index)
                item.dropSection(index);
        }
    }
    // On its own the document lays out every block; on demand, none until asked.
    if (!m_onDemand) {
        for (size_t index = 0; index < m_entries.size(); ++index)
            layOutItem(made(index), -std::numeric_limits<qreal>::infinity(), std::numeric_limits<qreal>::infinity());
    }
    place();
    return m_height;
}

bool EnhancedMarkdownText::layOutArea(qreal top, qreal bottom)
{
    if (m_width < 0 || m_entries.empty())
        return false;
    const qreal innerWidth = std::max<qreal>(1, m_width - contentsMargins().left() - contentsMargins().right());
    bool changed = false;
    // Each block is placed under the one before it as it is reached, so that one laid out taller
    // or shorter than its estimate moves every block after it, whether or not these change too (a
    // rule, a picture). The blocks above `top` already stand under each other.
    size_t index = size_t(blockAt(top));
    for (; index < m_entries.size(); ++index) {
        if (changed)
            placeBlock(index);
        const qreal itemTop = rectOf(index).top();
        if (itemTop > bottom)
            break;
        // Rules and pictures are drawn from their entries.
        const Entry &entry = m_entries.at(index);
        if (entry.type == Type::horizontalRule || (entry.type == Type::image && !entry.hasImage))
            continue;
        // A block made again stands where it stood when it was let go, until laid out here.
        Item &item = made(index);
        const bool resized = layOutItem(item, top - itemTop, bottom - itemTop);
        if (resized || item.height(m_width, innerWidth) != entry.height) {
            changed = true;
            placeBlock(index);
        }
    }
    if (changed && index < m_entries.size())
        placeAfterChange(index);
    else if (changed)
        m_height = rectOf(m_entries.size() - 1).bottom() + contentsMargins().bottom();
    if (m_onDemand)
        letGoFarFrom(top, bottom);
    return changed;
}

size_t EnhancedMarkdownText::firstEndingBelow(qreal y, bool orAt) const
{
    size_t low = 0;
    size_t high = m_entries.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const qreal bottom = rectOf(middle).bottom();
        if (orAt ? bottom <= y : bottom < y)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int EnhancedMarkdownText::blockAt(qreal y) const
{
    return int(std::min<qsizetype>(qsizetype(firstEndingBelow(y, false)), qsizetype(m_entries.size()) - 1));
}

qreal EnhancedMarkdownText::blockTop(int index) const
{
    return rectOf(size_t(index)).top();
}

qreal EnhancedMarkdownText::blockHeight(int index) const
{
    return m_entries.at(size_t(index)).height;
}

int EnhancedMarkdownText::sectionCount(int index) const
{
    const Item *item = madeOrNull(size_t(index));
    return item && item->isSectioned() ? int(item->sections.size()) : 1;
}

bool EnhancedMarkdownText::isLaidOutDownTo(int index, int section, qreal y) const
{
    const Item *made = madeOrNull(size_t(index));
    if (!made || !made->isSectioned())
        return isLaidOutDownTo(index, y);
    const Item &item = *made;
    if (!item.isSectioned())
        return isLaidOutDownTo(index, y);
    if (!item.laidOutAt(m_width))
        return false;
    const Flow &lines = item.sections.at(size_t(section)).flow;
    const qreal textTop = sectionTop(index, section) + (item.type == Type::codeBlock && section == 0 ? codeInset : 0);
    return lines.started && (item.isComplete(size_t(section)) || textTop + lines.top >= y);
}

// A section's share of its block: code's first and last sections take the room inside the box
// above and below the code too.
qreal EnhancedMarkdownText::sectionShare(int index, int section) const
{
    const Item &item = *m_items.at(index);
    const qreal height = item.sectionHeight(size_t(section), std::max<qreal>(1, rectOf(size_t(index)).width() - item.indent()));
    if (item.type != Type::codeBlock)
        return height;
    return height + (section == 0 ? codeInset : 0) + (section + 1 == int(item.sections.size()) ? codeInset : 0);
}

int EnhancedMarkdownText::sectionAt(int index, qreal y) const
{
    const Item *made = madeOrNull(size_t(index));
    if (!made || !made->isSectioned())
        return 0;
    const Item &item = *made;
    qreal top = rectOf(size_t(index)).top();
    for (size_t section = 0; section + 1 < item.sections.size(); ++section) {
        top += sectionShare(index, int(section));
        if (top > y)
            return int(section);
    }
    return int(item.sections.size()) - 1;
}

qreal EnhancedMarkdownText::sectionTop(int index, int section) const
{
    qreal top = rectOf(size_t(index)).top();
    const Item *made = madeOrNull(size_t(index));
    if (!made || !made->isSectioned())
        return top;
    const Item &item = *made;
    for (int before = 0; before < section && before < int(item.sections.size()); ++before)
        top += sectionShare(index, before);
    return top;
}

qreal EnhancedMarkdownText::sectionHeight(int index, int section) const
{
    const Item *item = madeOrNull(size_t(index));
    if (!item || !item->isSectioned())
        return m_entries.at(size_t(index)).height;
    return sectionShare(index, section);
}

bool EnhancedMarkdownText::isLaidOutDownTo(int index, qreal y) const
{
    const Type type = m_entries.at(size_t(index)).type;
    if (type == Type::horizontalRule || type == Type::image)
        return true;
    const Item *made = madeOrNull(size_t(index));
    if (!made || !made->laidOutAt(m_width))
        return false;
    const Item &item = *made;
    if (item.type == Type::codeBlock) {
        // Section by section from the first, each laid out from where it begins.
        qreal top = originOf(item).y();
        for (const Section &section : item.sections) {
            if (!section.flow.started)
                return false;
            if (!section.flow.done)
                return top + section.flow.top >= y;
            top += section.flow.top;
            if (top >= y)
                return true;
        }
        return true;
    }
    // Section by section from the first, each going on from the one before it.
    qreal top = rectOf(size_t(index)).top();
    for (size_t index = 0; index < item.sections.size(); ++index) {
        const Section &section = item.sections.at(index);
        if (!section.flow.started || !section.chained)
            return false;
        if (section.flow.done || top + section.flow.top >= y)
            return true;
        if (!item.isComplete(index))
            return false;
        top += section.flow.top;
    }
    return true;
}

int EnhancedMarkdownText::laidOutBlockCount() const
{
    int count = 0;
    for (const size_t index : m_made)
        count += m_items.at(index)->laidOutAt(m_width) ? 1 : 0;
    return count;
}

qsizetype EnhancedMarkdownText::laidOutCharacters() const
{
    qsizetype count = 0;
    for (const size_t index : m_made) {
        const Item *item = m_items.at(index).get();
        if (!item->laidOutAt(m_width))
            continue;
        for (const Section &section : item->sections)
            count += section.flow.from - (item->type == Type::codeBlock ? section.start : section.flow.begin);
    }
    return count;
}

void EnhancedMarkdownText::imageResized()
{
    // Only the picture's height changed: the blocks from it on are placed again at the same width.
    auto *image = qobject_cast<MarkdownImageView *>(sender());
    if (m_width > 0 && image && m_imageBlocks.contains(image))
        placeAfterChange(size_t(m_imageBlocks.value(image)));
    if (m_onDemand) {
        Q_EMIT documentHeightChanged();
    } else {
        updateGeometry();
    }
    update();
}

int EnhancedMarkdownText::heightForWidth(int width) const
{
    return qCeil(layoutAt(width));
}

QSize EnhancedMarkdownText::sizeHint() const
{
    const int width = m_width > 0 ? int(m_width) : 640;
    return QSize(width, heightForWidth(width));
}

QSize EnhancedMarkdownText::minimumSizeHint() const
{
    return QSize(120, 0);
}

void EnhancedMarkdownText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutAt(width());
}

void EnhancedMarkdownText::paintEvent(QPaintEvent *event)
{
    layoutAt(width());
    const QRectF exposed = QRectF(event->rect()).translated(0, m_origin);
    // Shown on demand, what comes into view is laid out by whoever shows the document; a paint
    // that finds a block not laid out lays it out itself, and the document is placed again.
    if (m_onDemand && layOutArea(exposed.top(), exposed.bottom()))
        QMetaObject::invokeMethod(this, &EnhancedMarkdownText::documentHeightChanged, Qt::QueuedConnection);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, -m_origin);
    // Blocks are in order from the top: skip to the first one that reaches the painted area.
    for (size_t block = firstEndingBelow(exposed.top(), false); block < m_entries.size(); ++block) {
        const QRectF rect = rectOf(block);
        if (rect.top() > exposed.bottom())
            break;
        const Type type = m_entries.at(block).type;
        const Item *made = madeOrNull(block);
        // A block not made is not laid out: its room is drawn (a code block's box), not its text.
        static const Item notMade;
        const Item &item = made ? *made : notMade;
        const QPointF textOrigin = made ? originOf(item) : rect.topLeft();
        const bool laidOut = made && item.laidOutAt(m_width);
        switch (type) {
        case Type::image:
            break;
        case Type::horizontalRule: {
            QColor rule = AppTheme::textTertiary();
            rule.setAlphaF(rule.alphaF() * 0.5f);
            painter.fillRect(QRectF(rect.left(), rect.top() + ruleInset, rect.width(), 1), rule);
            break;
        }
        case Type::codeBlock: {
            QPainterPath box;
            box.addRoundedRect(rect, codeRadius, codeRadius);
            painter.fillPath(box, codeBackground());
            if (!laidOut)
                break;
            painter.save();
            painter.setClipRect(rect.adjusted(codeInset, 0, -codeInset, 0));
            painter.setPen(AppTheme::textPrimary());
            qreal sectionTop = textOrigin.y();
            for (size_t section = 0; section < item.sections.size() && sectionTop <= exposed.bottom(); ++section) {
                const qreal height = item.sectionHeight(section, 0);
                const auto &parts = item.sections.at(section).flow.parts;
                for (size_t index = 0; sectionTop + height >= exposed.top() && index < parts.size(); ++index) {
                    const TextPart &part = *parts.at(index);
                    if (sectionTop + part.top > exposed.bottom())
                        break;
                    if (index + 1 < parts.size() && sectionTop + parts.at(index + 1)->top < exposed.top())
                        continue;
                    for (int i = 0; i < part.lines; ++i)
                        part.layout.lineAt(i).draw(&painter, QPointF(textOrigin.x() - item.scroll, sectionTop + part.top));
                }
                sectionTop += height;
            }
            painter.restore();
            break;
        }
        default:
            if (!laidOut)
                break;
            if (item.marker) {
                painter.setPen(AppTheme::textSecondary());
                const qreal markerX = rect.left() + item.markerWidth - naturalWidth(*item.marker);
                item.marker->draw(&painter, QPointF(markerX, rect.top()));
            }
            painter.setPen(AppTheme::textPrimary());
            const qreal textWidth = std::max<qreal>(1, rect.width() - item.indent());
            qreal sectionTop = textOrigin.y();
            for (size_t section = 0; section < item.sections.size(); ++section) {
                if (sectionTop > exposed.bottom())
                    break;
                const qreal height = item.sectionHeight(section, textWidth);
                const auto &parts = item.sections.at(section).flow.parts;
                // A long paragraph's sections and windows above the painted area draw nothing there.
                if (sectionTop + height >= exposed.top()) {
                    for (size_t index = 0; index < parts.size(); ++index) {
                        const TextPart &part = *parts.at(index);
                        const QPointF at(textOrigin.x(), sectionTop + part.top);
                        if (at.y() > exposed.bottom())
                            break;
                        if (index + 1 < parts.size() && sectionTop + parts.at(index + 1)->top < exposed.top())
                            continue;
                        if (part.lines == part.layout.lineCount()) {
                            part.layout.draw(&painter, at);
                            continue;
                        }
                        for (int i = 0; i < part.lines; ++i)
                            part.layout.lineAt(i).draw(&painter, at);
                    }
                }
                sectionTop += height;
            }
            break;
        }
    }
}

int EnhancedMarkdownText::itemAt(const QPointF &point) const
{
    if (m_entries.empty())
        return -1;
    const int index = blockAt(point.y());
    return rectOf(size_t(index)).contains(point) ? index : -1;
}

std::optional<std::pair<int, qsizetype>> EnhancedMarkdownText::characterAt(const QPointF &point) const
{
    layoutAt(width());
    if (m_entries.empty())
        return std::nullopt;
    // The room above a block, and above a part of a block's text, belongs to it: the ink of an
    // accent on a capital rises above its line. The block is the first one that ends below the
    // point.
    const size_t found = firstEndingBelow(point.y(), true);
    if (found == m_entries.size())
        return std::nullopt;
    const int index = int(found);
    const QRectF rect = rectOf(found);
    const qreal top = index > 0 ? rectOf(found - 1).bottom() : rect.top();
    if (point.y() < top || point.x() < rect.left() || point.x() >= rect.right())
        return std::nullopt;
    const Item *made = madeOrNull(found);
    if (!made || made->type == Type::codeBlock || !made->laidOutAt(m_width))
        return std::nullopt;
    const Item &item = *made;
    const QPointF textOrigin = originOf(item);
    const QPointF local = point - textOrigin;
    // The bottom of a part's last line, below the top of the section that holds it.
    const auto bottomOf = [](const TextPart &part) {
        const QTextLine last = part.layout.lineAt(part.lines - 1);
        return part.top + last.y() + last.height();
    };
    const qreal textWidth = std::max<qreal>(1, rect.width() - item.indent());
    qreal sectionTop = 0;
    qreal sectionAbove = 0;
    for (size_t section = 0; section < item.sections.size(); ++section) {
        const qreal height = item.sectionHeight(section, textWidth);
        const auto &parts = item.sections.at(section).flow.parts;
        if (sectionTop + height >= local.y()) {
            for (size_t k = 0; k < parts.size(); ++k) {
                const TextPart &part = *parts.at(k);
                // The room above a part belongs to it where the lines above it are laid out: those
                // of the part before it, or of the section it goes on from.
                qreal above = 0;
                if (k > 0) {
                    above = std::max<qreal>(0, part.top - bottomOf(*parts.at(k - 1)));
                } else if (section == 0) {
                    above = part.top + textOrigin.y() - top;
                } else if (item.sections.at(section).chained) {
                    const auto &before = item.sections.at(section - 1).flow.parts;
                    if (!before.empty())
                        above = std::max<qreal>(0, sectionTop - sectionAbove - bottomOf(*before.back()));
                }
                const QPointF at = local - QPointF(0, sectionTop + part.top);
                if (const auto found = brevanto::characterAt(part.layout, part.lines, at, above, part.lead))
                    return std::pair{index, part.start + std::max<qsizetype>(0, *found - part.lead)};
            }
        }
        if (sectionTop > local.y())
            break;
        sectionAbove = sectionTop;
        sectionTop += height;
    }
    return std::nullopt;
}

std::optional<QUrl> EnhancedMarkdownText::linkAt(const QPointF &point) const
{
    const auto place = characterAt(point);
    // A block under a point is laid out, so made.
    const Item *item = place ? madeOrNull(size_t(place->first)) : nullptr;
    return item ? item->text.linkAt(place->second) : std::nullopt;
}

bool EnhancedMarkdownText::openLink(const QUrl &url)
{
    // Documents are outside text: only web and mail addresses leave the app.
    return ExternalBrowser::open(url);
}

QList<QRectF> EnhancedMarkdownText::blockRects() const
{
    layoutAt(width());
    QList<QRectF> out;
    out.reserve(qsizetype(m_entries.size()));
    for (size_t index = 0; index < m_entries.size(); ++index)
        out.append(rectOf(index));
    return out;
}

QList<EnhancedMarkdownText::ShownLine> EnhancedMarkdownText::shownLines(int index, qreal top, qreal bottom) const
{
    QList<ShownLine> out;
    const Item *made = madeOrNull(size_t(index));
    if (!made || !made->hasText() || !made->laidOutAt(m_width))
        return out;
    const Item &item = *made;
    const qreal textWidth = std::max<qreal>(1, rectOf(size_t(index)).width() - item.indent());
    const QPointF textOrigin = originOf(item);
    qreal sectionTop = textOrigin.y();
    for (size_t section = 0; section < item.sections.size() && sectionTop <= bottom; ++section) {
        for (const std::unique_ptr<TextPart> &part : item.sections.at(section).flow.parts) {
            for (int i = 0; i < part->lines; ++i) {
                const QTextLine line = part->layout.lineAt(i);
                const QRectF rect = line.naturalTextRect().translated(textOrigin.x(), sectionTop + part->top);
                if (rect.bottom() < top || rect.top() > bottom)
                    continue;
                // The mark of the direction before a part is none of the text's.
                const qsizetype start = std::max<qsizetype>(line.textStart(), part->lead);
                out.append({rect, part->start + start - part->lead, line.textStart() + line.textLength() - start});
            }
        }
        sectionTop += item.sectionHeight(section, textWidth);
    }
    return out;
}

void EnhancedMarkdownText::mouseMoveEvent(QMouseEvent *event)
{
    setCursor(linkAt(event->position() + QPointF(0, m_origin)) ? Qt::PointingHandCursor : m_textCursor);
    QWidget::mouseMoveEvent(event);
}

void EnhancedMarkdownText::mousePressEvent(QMouseEvent *event)
{
    m_pressedLink = event->button() == Qt::LeftButton ? linkAt(event->position() + QPointF(0, m_origin)) : std::nullopt;
    if (!m_pressedLink)
        QWidget::mousePressEvent(event);
}

void EnhancedMarkdownText::mouseReleaseEvent(QMouseEvent *event)
{
    const std::optional<QUrl> pressed = std::exchange(m_pressedLink, std::nullopt);
    if (pressed && event->button() == Qt::LeftButton && linkAt(event->position() + QPointF(0, m_origin)) == pressed) {
        openLink(*pressed);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void EnhancedMarkdownText::wheelEvent(QWheelEvent *event)
{
    // Sideways scrolling moves the code block under the pointer; the rest goes to the scroll view.
    QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 4 : event->pixelDelta();
    if (delta.x() == 0 && (event->modifiers() & Qt::ShiftModifier))
        delta = QPoint(delta.y(), 0);
    if (delta.x() != 0) {
        const int index = itemAt(event->position() + QPointF(0, m_origin));
        Item *item = index >= 0 ? madeOrNull(size_t(index)) : nullptr;
        if (item && item->type == Type::codeBlock && item->overflow > 0) {
            item->scroll = std::clamp<qreal>(item->scroll - delta.x(), 0, item->overflow);
            update();
            event->accept();
            return;
        }
    }
    event->ignore();
}

} // namespace brevanto
