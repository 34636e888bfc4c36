#pragma once

#include "rendering/AttributedText.h"
#include "rendering/EnhancedMarkdown.h"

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
