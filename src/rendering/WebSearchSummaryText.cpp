/*
 * Turns a summary text into a column of widgets in two stages. The text is first cut line by line
 * into typed blocks, then each block becomes one widget in the same order. Headings, paragraphs
 * and list items also pass through the inline markup step, which drops the delimiters and yields
 * the runs that are converted to character formats; code blocks skip it and show their text
 * literally. New content replaces all widgets of the old.
 */
#include "WebSearchSummaryText.h"

#include "StyledTextView.h"
#include "TextScan.h"

#include "platform/Catalog.h"
#include "platform/TextPattern.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NameFit.h"
#include "platform/ui/RoundedPanel.h"
#include "platform/ui/UncutTextDocument.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace brevanto {

namespace {

using Block = WebSearchSummaryText::SimpleBlock;
using BlockType = WebSearchSummaryText::SimpleBlockType;

// Length of a leading "<digits>.<whitespace...>", or 0.
qsizetype numberedPrefix(QStringView line)
{
    const qsizetype digits = textscan::leadingDigits(line);
    // The size check keeps the access to the character after the digits in range for a line such
    // as "12".
    if (digits == 0 || digits >= line.size() || line.at(digits) != u'.')
        return 0;
    qsizetype end = digits + 1;
    while (end < line.size() && line.at(end).isSpace())
        ++end;
    // At least one space must follow the dot: "12. Name" gives 4, while "3.14" gives 0 and stays
    // paragraph text.
    return end > digits + 1 ? end : 0;
}

// Length of a leading run of "#" and the whitespace after it.
qsizetype headingPrefix(QStringView line)
{
    qsizetype end = 0;
    while (end < line.size() && line.at(end) == u'#')
        ++end;
    while (end < line.size() && line.at(end).isSpace())
        ++end;
    return end;
}

// Text and formats come from the same parsed value, because the runs count positions in the text
// without its delimiters. Bounding comes before parsing for the same reason: cutting afterwards
// would leave runs pointing past the end.
StyledTextView *styledText(const QString &text, const QFont &font, const QColor &color, qreal lineSpacing,
                           QWidget *parent)
{
    auto *view = new StyledTextView(parent);
    // A block of the tool's summary is bounded as a page's paragraph before it is laid out.
    const AttributedText styled = WebSearchSummaryText::inlineMarkup(NameFit::paragraph(text));
    view->setBaseFont(font);
    view->setColor(color);
    view->setLineSpacing(lineSpacing);
    view->setText(styled.text, WebSearchSummaryText::formatsFor(styled));
    return view;
}

} // namespace

WebSearchSummaryText::WebSearchSummaryText(const QString &content, QWidget *parent)
    : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    setContent(content);
}

void WebSearchSummaryText::setContent(const QString &content)
{
    // An empty column never counts as up to date, so the constructor's first call goes through
    // even when the content equals the initial empty string.
    if (content == m_content && m_column->count() > 0)
        return;
    m_content = content;
    // An item taken from the layout belongs to the caller and doesn't own its widget, so both are
    // deleted, the widget first while the item can still name it.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const SimpleBlock &block : parseSummaryBlocks(content))
        m_column->addWidget(renderBlock(block));
}

QWidget *WebSearchSummaryText::renderBlock(const SimpleBlock &block)
{
    switch (block.type) {
    case SimpleBlockType::paragraph:
        return styledText(block.content, Fonts::system(13), AppTheme::textSecondary(), 3, this);
    case SimpleBlockType::heading:
        return styledText(block.content, Fonts::system(15, QFont::DemiBold), AppTheme::textPrimary(), 0, this);
    case SimpleBlockType::listItem: {
        auto *row = new QWidget(this);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto *bullet = new QLabel(Catalog::text(QStringLiteral("\u2022")), row);
        bullet->setTextFormat(Qt::PlainText);
        bullet->setFont(Fonts::system(13));
        bullet->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::textTertiary().name(QColor::HexArgb)));
        layout->addWidget(bullet, 0, Qt::AlignTop);
        // The stretch gives the text all the width the bullet leaves, so wrapped lines align with
        // the first line's text and not under the bullet.
        layout->addWidget(styledText(block.content, Fonts::system(13), AppTheme::textSecondary(), 3, row), 1);
        return row;
    }
    case SimpleBlockType::codeBlock: {
        auto *panel = new RoundedPanel(whiteAt(0.05), Qt::transparent, 6, this);
        auto *layout = new QVBoxLayout(panel);
        layout->setContentsMargins(8, 8, 8, 8);
        auto *code = new QLabel(block.content, panel);
        // Keeps the label from interpreting code that looks like HTML, such as "<b>", as rich
        // text.
        code->setTextFormat(Qt::PlainText);
        code->setFont(Fonts::monospaced(12));
        code->setWordWrap(true);
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        UncutTextDocument::keep(code);
        code->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::textSecondary().name(QColor::HexArgb)));
        layout->addWidget(code);
        return panel;
    }
    }
    // Reached only by a value outside the enumerators; the caller still gets a widget to add.
    return new QWidget(this);
}

AttributedText WebSearchSummaryText::inlineMarkup(const QString &text)
{
    static const TextPattern bold(QStringLiteral(R"(\*\*([^*]+)\*\*|__([^_]+)__)"));
    static const TextPattern code(QStringLiteral(R"(`([^`]+)`)"));
    AttributedText out{text, {}};
    // The matches of a pass never overlap, so they are applied together in one walk over the
    // text: one at a time, each would copy the text and every run after it.
    QList<AttributedText::Replacement> replacements;
    for (const QRegularExpressionMatch &match : bold.globalMatch(out.text)) {
        // The whole match is taken and stripped, since which capture group is filled depends on
        // the delimiter used. In "a **b** c" the match starts at 2 with length 5 and becomes "b".
        QString inner = match.captured(0);
        inner.remove(QLatin1String("**"));
        inner.remove(QLatin1String("__"));
        replacements.append({match.capturedStart(0), match.capturedLength(0), std::move(inner),
                             InlineRun{0, 0, InlineStyle::bold, {}}});
    }
    out.replaceAll(replacements);
    // The bold replacements hold positions in the text before it was shortened, so they must be
    // gone before the code pass, which matches against the already rewritten text.
    replacements.clear();
    for (const QRegularExpressionMatch &match : code.globalMatch(out.text)) {
        QString inner = match.captured(0);
        inner.remove(u'`');
        replacements.append({match.capturedStart(0), match.capturedLength(0), std::move(inner),
                             InlineRun{0, 0, InlineStyle::code, {}}});
    }
    out.replaceAll(replacements);
    return out;
}

QList<QTextLayout::FormatRange> WebSearchSummaryText::formatsFor(const AttributedText &text)
{
    QList<QTextLayout::FormatRange> out;
    for (const InlineRun &run : text.runs) {
        QTextCharFormat format;
        if (run.style == InlineStyle::code) {
            // All font properties are set, so a run takes this font entirely and inherits nothing
            // from the base font of its block, not even a heading's size.
            format.setFont(Fonts::monospaced(11), QTextCharFormat::FontPropertiesAll);
            format.setBackground(whiteAt(0.1));
        } else {
            format.setFont(Fonts::system(12, QFont::DemiBold), QTextCharFormat::FontPropertiesAll);
        }
        out.append({int(run.start), int(run.length), format});
    }
    return out;
}

QList<WebSearchSummaryText::SimpleBlock> WebSearchSummaryText::parseSummaryBlocks(const QString &text)
{
    QList<Block> blocks;
    QString paragraph;
    QString code;
    bool inCode = false;

    // Ends the paragraph being gathered. Each branch that starts another block calls it first,
    // which keeps blocks in source order; calling it with nothing gathered adds nothing.
    const auto flush = [&] {
        const QString trimmed = paragraph.trimmed();
        if (!trimmed.isEmpty())
            blocks.append({BlockType::paragraph, trimmed});
        paragraph.clear();
    };

    for (const QStringView line : QStringView(text).tokenize(u'\n')) {
        // Tested before every other form, so that a line such as "# note" inside a fence stays
        // code. Whatever follows the backticks, such as a language name, is dropped.
        if (line.startsWith(u"```")) {
            if (inCode) {
                blocks.append({BlockType::codeBlock, code.trimmed()});
                code.clear();
                inCode = false;
            } else {
                flush();
                inCode = true;
            }
        } else if (inCode) {
            if (!code.isEmpty())
                code.append(u'\n');
            code.append(line);
        } else if (line.startsWith(u"# ") || line.startsWith(u"## ") || line.startsWith(u"### ")) {
            flush();
            blocks.append({BlockType::heading, line.sliced(headingPrefix(line)).toString()});
        } else if (line.startsWith(u"- ") || line.startsWith(u"* ") || line.startsWith(u"\u2022 ")) {
            flush();
            // Each of the three markers is two characters long, the bullet sign included.
            blocks.append({BlockType::listItem, line.sliced(2).toString()});
        } else if (const qsizetype marker = numberedPrefix(line)) {
            flush();
            blocks.append({BlockType::listItem, line.sliced(marker).toString()});
        } else if (!textscan::trimmedHorizontally(line).isEmpty()) {
            // Adjacent lines flow into one paragraph: "a", "b", an empty line, "c" give the
            // paragraphs "a b" and "c".
            if (!paragraph.isEmpty())
                paragraph.append(u' ');
            paragraph.append(line);
        } else {
            flush();
        }
    }
    // The last paragraph usually has no empty line after it and would otherwise be lost.
    flush();
    return blocks;
}

} // namespace brevanto
