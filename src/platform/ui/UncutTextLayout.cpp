#include "UncutTextLayout.h"

#include "platform/ShapedRuns.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintDevice>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace brevanto {

namespace {

// A document splits its text into paragraphs at these; inside a layout a line feed is a break
// opportunity of no width, as a zero-width space is.
bool endsDocumentParagraph(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

// Marks the ranges that begin a run at a line's start, apart from every other format.
constexpr int lineRunProperty = QTextFormat::UserProperty + 0x5e9;

} // namespace

UncutTextLayout::UncutTextLayout()
{
    m_layout.emplace();
}

UncutTextLayout::UncutTextLayout(const QString &text, const QFont &font)
{
    m_layout.emplace();
    m_layout->setFont(font);
    setText(text);
}

UncutTextLayout::~UncutTextLayout() = default;

void UncutTextLayout::setText(const QString &text)
{
    const QList<qsizetype> starts = shapedRunStarts(text);
    if (starts.isEmpty() && !m_document) {
        m_layout->setText(text);
        return;
    }
    const QFont font = m_layout->font();
    const QTextOption option = m_layout->textOption();
    const QList<QTextLayout::FormatRange> formats = m_layout->formats();
    m_layout.reset();
    m_document.reset();
    if (starts.isEmpty()) {
        m_layout.emplace(text);
    } else {
        m_document = std::make_unique<QTextDocument>();
        m_document->setUndoRedoEnabled(false);
        QString paragraph = text;
        for (QChar &c : paragraph) {
            if (endsDocumentParagraph(c))
                c = QChar(0x200B);
        }
        // Two formats that draw alike and differ in a property of ours: Qt shapes each stretch of
        // one format on its own.
        QTextCharFormat plain;
        QTextCharFormat marked;
        marked.setProperty(QTextFormat::UserProperty + 0x5e7, true);
        QTextCursor cursor(m_document.get());
        // The runs go in as one edit: outside one, a cursor places itself after each insert by the
        // layout of the whole paragraph, which Qt makes anew each time (a long text took seconds).
        cursor.beginEditBlock();
        qsizetype from = 0;
        for (qsizetype i = 0; i <= starts.size(); ++i) {
            const qsizetype to = i < starts.size() ? starts.at(i) : paragraph.size();
            cursor.insertText(QStringView(paragraph).sliced(from, to - from).toString(), i % 2 ? marked : plain);
            from = to;
        }
        cursor.endEditBlock();
        m_layout.emplace(m_document->firstBlock());
        // A layout of a block reads its text from the block and answers text() with none of it;
        // those who take it for a QTextLayout read the text it lays out there.
        m_layout->setText(text);
    }
    m_layout->setFont(font);
    m_layout->setTextOption(option);
    m_layout->setFormats(formats);
}

bool beginRunsAtLineStarts(QTextLayout &layout, bool keepBegun)
{
    QList<QTextLayout::FormatRange> formats;
    QList<int> laid;
    // Where a run begins already: at each end of another format (a bold word, a code span), and
    // at and after a tab or a line separator. A line that starts there needs no run of its own,
    // nor another pass (a paragraph of many spans, whose lines mostly start at one, paid for a
    // pass more than once).
    std::vector<int> begun;
    for (const QTextLayout::FormatRange &range : layout.formats()) {
        if (range.format.hasProperty(lineRunProperty)) {
            laid.append(range.start);
        } else {
            formats.append(range);
            begun.push_back(range.start);
            begun.push_back(range.start + range.length);
        }
    }
    std::sort(begun.begin(), begun.end());
    const QString &text = layout.text();
    const auto beginsRun = [&](int at) {
        return isHardBreak(text.at(at - 1)) || isHardBreak(text.at(at)) || std::binary_search(begun.cbegin(), begun.cend(), at);
    };
    QList<int> starts;
    for (int i = 1; i < layout.lineCount(); ++i) {
        const int at = layout.lineAt(i).textStart();
        if (at > 0 && at < text.size() && !joinsAcross(text, at) && !beginsRun(at))
            starts.append(at);
    }
    if (keepBegun) {
        // The first line that starts where no run begins: the runs begun before it stay, and
        // after it they begin where the lines now start.
        const auto moved = std::find_if(starts.cbegin(), starts.cend(),
                                        [&](int at) { return !std::binary_search(laid.cbegin(), laid.cend(), at); });
        if (moved == starts.cend())
            return false;
        QList<int> kept;
        for (const int at : std::as_const(laid)) {
            if (at < *moved)
                kept.append(at);
        }
        kept.append(QList<int>(moved, starts.cend()));
        starts = kept;
    }
    if (starts == laid)
        return false;
    QTextCharFormat mark;
    mark.setProperty(lineRunProperty, true);
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const int end = i + 1 < starts.size() ? starts.at(i + 1) : int(text.size());
        formats.append({starts.at(i), end - starts.at(i), mark});
    }
    layout.setFormats(formats);
    return true;
}

void layOutWithRunsAtLineStarts(QTextLayout &layout, const std::function<void()> &layOut)
{
    layOut();
    // A few passes settle the lines moved by the runs begun before. A line whose end still goes
    // back and forth (Qt measures whether a line fits with a glyph of the run after it, so that a
    // run begun at either end makes the line end at the other) then keeps the run begun at its
    // other end too, from the first such line on, one by one: it ends where it ended with both,
    // and a run begins there. Found in either order, the pair is the same, and a part of the text
    // laid out alone (which takes the run begun inside its first line) ends its lines as the whole.
    constexpr int replacing = 3;
    constexpr int passes = replacing + 12;
    for (int pass = 0; pass < passes && beginRunsAtLineStarts(layout, pass >= replacing); ++pass)
        layOut();
}

QList<int> runsBegunInside(const QTextLayout &layout, int line)
{
    QList<int> out;
    if (line < 0 || line >= layout.lineCount())
        return out;
    const int start = layout.lineAt(line).textStart();
    const int end = line + 1 < layout.lineCount() ? layout.lineAt(line + 1).textStart() : int(layout.text().size());
    for (const QTextLayout::FormatRange &range : layout.formats()) {
        if (range.format.hasProperty(lineRunProperty) && range.start > start && range.start < end)
            out.append(range.start);
    }
    return out;
}

void beginRunsAt(QTextLayout &layout, const QList<int> &at)
{
    if (at.isEmpty())
        return;
    QList<QTextLayout::FormatRange> formats = layout.formats();
    for (const int start : at) {
        if (start > 0 && start < layout.text().size())
            formats.append({start, int(layout.text().size()) - start, QTextCharFormat()});
    }
    layout.setFormats(formats);
}

void drawUncutText(QPainter &painter, const QPointF &baseline, const QString &text)
{
    if (text.size() <= longestShapedRun) {
        painter.drawText(baseline, text);
        return;
    }
    UncutTextLayout layout(text, painter.font());
    QTextOption option;
    option.setTextDirection(painter.layoutDirection());
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, -line.ascent()));
    }
    layout.endLayout();
    layout.draw(&painter, baseline);
}

namespace {

// A text laid out for drawUncutText, its lines placed one below the other from (0, 0), and the box
// they take.
struct LaidText {
    UncutTextLayout layout;
    qreal width = 0;
    qreal height = 0;
};

// The one-line texts drawn last, kept laid out: a label, a button or a row draws the same text at
// every paint (a show, a hover, a repaint of the window), and several rows of a list often the
// same text, while each layout shapes the text again, where a colour emoji's picture is decoded
// once more to tell its advance (about a tenth of a millisecond each: a row of emoji cost
// milliseconds at every paint). Kept on the main thread only, for a layout holds its fonts, and
// let go before the application's fonts go and when they change.
struct KeptLine {
    QString text;
    QString font;
    int dpi = 0;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    Qt::Alignment alignment;
    QTextOption::Flags flags;
    qreal tabStop = 0;
    std::shared_ptr<const LaidText> laid;

    bool sameAs(const QString &otherText, const QString &otherFont, int otherDpi, const QTextOption &option) const
    {
        return laid && dpi == otherDpi && direction == option.textDirection() && alignment == option.alignment()
            && flags == option.flags() && tabStop == option.tabStopDistance() && text.size() == otherText.size()
            && text == otherText && font == otherFont;
    }
};

// Enough for the rows a window shows with their subtitles, its bars and buttons.
constexpr int keptLineCount = 64;
// A line longer than this is laid out at each draw: no row shows one, and what a layout keeps
// grows with its text.
constexpr qsizetype longestKeptLine = 1024;

struct KeptLines {
    std::array<KeptLine, keptLineCount> lines;
    int next = 0;
    bool watched = false;
};

KeptLines &keptLines()
{
    static KeptLines kept;
    return kept;
}

void forgetKeptLines()
{
    KeptLines &kept = keptLines();
    for (KeptLine &line : kept.lines)
        line = KeptLine();
}

// As the application ends, before its fonts go.
void forgetKeptLinesForGood()
{
    forgetKeptLines();
    keptLines().watched = false;
}

// Whether `text` is laid out on one line whatever the room: no line separator in it.
bool isOneLine(const QString &text)
{
    return std::none_of(text.cbegin(), text.cend(),
                        [](QChar c) { return c == QChar::LineSeparator || c == QChar::ParagraphSeparator; });
}

} // namespace

void drawUncutText(QPainter &painter, const QRectF &rect, int flags, const QString &text)
{
    const bool wrap = flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere);
    const bool justified = flags & Qt::TextJustificationForced;
    const bool mayKeep = !wrap && !justified && text.size() <= longestKeptLine && qApp
        && QThread::currentThread() == qApp->thread();
    if (text.size() <= longestShapedRun && !mayKeep) {
        painter.drawText(rect, flags, text);
        return;
    }
    // As Qt draws nothing.
    if (text.isEmpty() || painter.pen().style() == Qt::NoPen)
        return;
    const Qt::LayoutDirection direction = (flags & Qt::TextForceLeftToRight) ? Qt::LeftToRight
        : (flags & Qt::TextForceRightToLeft)                                 ? Qt::RightToLeft
                                                                             : painter.layoutDirection();
    const bool rightToLeft = direction == Qt::RightToLeft;
    // Left and right as the direction reads them, unless given as absolute.
    int align = flags;
    if (!(align & Qt::AlignHorizontal_Mask))
        align |= Qt::AlignLeft;
    if (rightToLeft && !(align & Qt::AlignAbsolute) && (align & (Qt::AlignLeft | Qt::AlignRight)))
        align ^= Qt::AlignLeft | Qt::AlignRight;
    const bool singleLine = flags & Qt::TextSingleLine;
    const bool expandTabs = (flags & Qt::TextExpandTabs)
        && (((align & Qt::AlignLeft) && !rightToLeft) || ((align & Qt::AlignRight) && rightToLeft));
    const bool mnemonics = flags & (Qt::TextShowMnemonic | Qt::TextHideMnemonic);
    // The text as Qt draws it: line feeds end lines, tabs are spaces unless they expand.
    QString shown = text;
    for (QChar &c : shown) {
        if (c == u'\r' || (singleLine && c == u'\n'))
            c = u' ';
        else if (c == u'\n')
            c = QChar::LineSeparator;
        else if (c == u'\t' && !expandTabs)
            c = u' ';
    }
    // Mnemonics and length variants (rare in long text) are drawn by Qt itself, and so is a short
    // text of several lines.
    const bool keeps = mayKeep && isOneLine(shown);
    if ((mnemonics && shown.contains(u'&')) || shown.contains(QChar(0x9C)) || (text.size() <= longestShapedRun && !keeps)
        || (!keeps && shapedRunStarts(shown).isEmpty())) {
        painter.drawText(rect, flags, text);
        return;
    }
    const QFontMetricsF metrics(painter.font());
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment((flags & Qt::AlignJustify) ? Qt::AlignJustify : Qt::AlignLeft);
    if (flags & Qt::TextWrapAnywhere)
        option.setWrapMode(QTextOption::WrapAnywhere);
    if (expandTabs)
        option.setTabStopDistance(qRound(metrics.horizontalAdvance(u'x') * 8));
    if (!wrap || (flags & Qt::TextIncludeTrailingSpaces))
        option.setFlags(option.flags() | QTextOption::IncludeTrailingSpaces);
    const bool clip = !(flags & Qt::TextDontClip);
    const auto layOutText = [&] {
        auto laid = std::make_shared<LaidText>();
        UncutTextLayout &layout = laid->layout;
        layout.setFont(painter.font());
        layout.setText(shown);
        layout.setTextOption(option);
        // Kept for the draws to come: the glyphs stay shaped.
        layout.layout().setCacheEnabled(keeps);
        const qreal lineWidth = wrap || justified ? std::max<qreal>(0, rect.width()) : 0x01000000;
        const qreal leading = metrics.leading();
        const auto layOut = [&] {
            layout.beginLayout();
            laid->height = -leading;
            laid->width = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(lineWidth);
                laid->height += leading;
                // Lines stand on whole pixels.
                laid->height = std::ceil(laid->height);
                line.setPosition(QPointF(0, laid->height));
                laid->height += line.ascent() + line.descent();
                laid->width = std::max(laid->width, line.naturalTextWidth());
                if (clip && laid->height >= rect.height())
                    break;
            }
            layout.endLayout();
        };
        // Each line as tall as what it draws.
        layOutWithRunsAtLineStarts(layout, layOut);
        return laid;
    };
    std::shared_ptr<const LaidText> laid;
    if (keeps) {
        // One line is laid out alike whatever the room: kept by its text, font and option.
        KeptLines &kept = keptLines();
        if (!kept.watched && qApp) {
            kept.watched = true;
            qAddPostRoutine(forgetKeptLinesForGood);
            QObject::connect(qApp, &QGuiApplication::fontDatabaseChanged, qApp, forgetKeptLines);
        }
        const QString fontKey = painter.font().key();
        const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
        for (const KeptLine &line : kept.lines) {
            if (line.sameAs(shown, fontKey, dpi, option)) {
                laid = line.laid;
                break;
            }
        }
        if (!laid) {
            laid = layOutText();
            kept.lines[size_t(kept.next)] = {shown,         fontKey,        dpi, option.textDirection(), option.alignment(),
                                             option.flags(), option.tabStopDistance(), laid};
            kept.next = (kept.next + 1) % keptLineCount;
        }
    } else {
        laid = layOutText();
    }
    const UncutTextLayout &layout = laid->layout;
    const qreal width = laid->width;
    const qreal height = laid->height;
    qreal yOffset = 0;
    const bool rounds = painter.transform().type() <= QTransform::TxScale;
    if (align & Qt::AlignBottom) {
        yOffset = rect.height() - height;
    } else if (align & Qt::AlignVCenter) {
        yOffset = (rect.height() - height) / 2;
    }
    qreal xOffset = 0;
    if (align & Qt::AlignRight) {
        xOffset = rect.width() - width;
    } else if (align & Qt::AlignHCenter) {
        xOffset = (rect.width() - width) / 2;
        const qreal scale = painter.transform().m11();
        if (rounds && scale != 0)
            xOffset = qRound(xOffset * scale) / scale;
    }
    const QRectF bounds(rect.x() + xOffset, rect.y() + yOffset, width, height);
    painter.save();
    if (clip && !rect.contains(bounds))
        painter.setClipRect(rect, Qt::IntersectClip);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        qreal x = 0;
        if (align & Qt::AlignRight)
            x = rect.width() - line.horizontalAdvance();
        else if (align & Qt::AlignHCenter)
            x = (rect.width() - line.horizontalAdvance()) / 2;
        line.draw(&painter, QPointF(rect.x() + x, rect.y() + yOffset));
    }
    painter.restore();
}

} // namespace brevanto
