#include "WebSearchSummaryText.h"

#include "TextScan.h"

namespace brevanto {

namespace {

using Block = WebSearchSummaryText::SimpleBlock;
using Type = WebSearchSummaryText::SimpleBlockType;

// Length of a leading "<digits>.<whitespace...>", or 0.
qsizetype numberedPrefix(QStringView line)
{
    const qsizetype digits = textscan::leadingDigits(line);
    if (digits == 0 || digits >= line.size() || line.at(digits) != u'.')
        return 0;
    qsizetype end = digits + 1;
    while (end < line.size() && line.at(end).isSpace())
        ++end;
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

} // namespace

QList<WebSearchSummaryText::SimpleBlock> WebSearchSummaryText::parseSummaryBlocks(const QString &text)
{
    QList<Block> blocks;
    QString paragraph;
    QString code;
    bool inCode = false;

    const auto flush = [&] {
        const QString trimmed = paragraph.trimmed();
        if (!trimmed.isEmpty())
            blocks.append({Type::paragraph, trimmed});
        paragraph.clear();
    };

    for (const QStringView line : QStringView(text).tokenize(u'\n')) {
        if (line.startsWith(u"```")) {
            if (inCode) {
                blocks.append({Type::codeBlock, code.trimmed()});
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
            blocks.append({Type::heading, line.sliced(headingPrefix(line)).toString()});
        } else if (line.startsWith(u"- ") || line.startsWith(u"* ") || line.startsWith(u"\u2022 ")) {
            flush();
            blocks.append({Type::listItem, line.sliced(2).toString()});
        } else if (const qsizetype marker = numberedPrefix(line)) {
            flush();
            blocks.append({Type::listItem, line.sliced(marker).toString()});
        } else if (!textscan::trimmedHorizontally(line).isEmpty()) {
            if (!paragraph.isEmpty())
                paragraph.append(u' ');
            paragraph.append(line);
        } else {
            flush();
        }
    }
    flush();
    return blocks;
}

} // namespace brevanto
