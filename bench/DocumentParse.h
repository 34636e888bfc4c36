#pragma once

#include "rendering/AttributedText.h"
#include "rendering/EnhancedMarkdown.h"

#include <md4c.h>

#include <QByteArray>
#include <QString>

// The document view's whole parse of `text`, blocks and their inline spans: what the markdown and
// document benchmarks measure of ours. Returns the spans found, so the work cannot be skipped.
inline int parseDocumentText(const QString &text)
{
    int runs = 0;
    for (const brevanto::EnhancedMarkdownBlock &block : brevanto::parseEnhancedMarkdown(text)) {
        if (block.type == brevanto::EnhancedMarkdownBlockType::codeBlock
            || block.type == brevanto::EnhancedMarkdownBlockType::image
            || block.type == brevanto::EnhancedMarkdownBlockType::horizontalRule)
            continue;
        runs += int(brevanto::inlineAttributedText(block.content).runs.size());
    }
    return runs;
}

// md4c's parse of the same text with callbacks that do nothing: the reference both benchmarks
// weigh a parse of ours against.
inline void parseMd4c(const QByteArray &utf8)
{
    MD_PARSER parser{};
    parser.enter_block = [](MD_BLOCKTYPE, void *, void *) { return 0; };
    parser.leave_block = [](MD_BLOCKTYPE, void *, void *) { return 0; };
    parser.enter_span = [](MD_SPANTYPE, void *, void *) { return 0; };
    parser.leave_span = [](MD_SPANTYPE, void *, void *) { return 0; };
    parser.text = [](MD_TEXTTYPE, const MD_CHAR *, MD_SIZE, void *) { return 0; };
    md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, nullptr);
}
