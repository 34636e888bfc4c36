#pragma once

#include "rendering/MarkdownBlock.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace brevanto {

// The chat dialect's block parser, fed one complete line at a time. It keeps the open paragraph
// or code block as state, so a growing text is parsed once: a line costs what the line costs.
class MarkdownBlockParser {
public:
    // What one line is, on its own and in the parser's state.
    struct Line {
        enum class Kind { fence, codeLine, rule, heading1, heading2, heading3, listItem, numberedListItem, blank, text };
        Kind kind = Kind::text;
        // Where the block's text starts in the line (markers and headings).
        qsizetype contentStart = 0;
        qint64 number = 1;
    };
    // Classifies `line`; inside a code block only a fence ends it, every other line is code.
    static Line classify(QStringView line, bool inCode);
    // True when more characters at the end of `line` cannot change what classify says of it.
    static bool isSettled(QStringView line, bool inCode);

    explicit MarkdownBlockParser(int firstId = 0);

    void takeLine(QStringView line);
    // Ends the text: an open paragraph or code block becomes a block.
    void finish();

    // The blocks that are final, in order.
    const QList<MarkdownBlock> &blocks() const { return m_blocks; }
    QList<MarkdownBlock> takeBlocks() { return std::move(m_blocks); }
    int nextId() const { return m_nextId; }

    bool inCode() const { return m_code.has_value(); }
    // The open code block's text, and its language.
    const QString &code() const { return *m_code; }
    const std::optional<QString> &language() const { return m_language; }
    // The open paragraph's lines joined by spaces, untrimmed; empty when none is open.
    const QString &paragraph() const { return m_paragraph; }

private:
    void flush();
    void addBlock(MarkdownBlockType type, QString content, std::optional<QString> language = {},
                  std::optional<qint64> number = {});

    QList<MarkdownBlock> m_blocks;
    QString m_paragraph;
    int m_nextId = 0;
    std::optional<QString> m_code;
    std::optional<QString> m_language;
};

} // namespace brevanto
