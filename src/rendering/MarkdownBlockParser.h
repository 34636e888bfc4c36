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
    // What classify and isSettled read of a line beyond its first few characters: the runs at its
    // start and end. A line that grows at its end (the last line of a streamed text) is looked at
    // from where the runs stopped, so its facts cost what the new characters cost.
    struct LineFacts {
        qsizetype size = 0;
        // The leading decimal digits, whether all of them are 0 to 9, and the number they show
        // once something follows them (1 when it does not fit or is in another script).
        qsizetype digits = 0;
        bool asciiDigits = true;
        qint64 number = 1;
        // The leading horizontal white space, and where the trailing horizontal white space and
        // the trailing white space of any kind begin.
        qsizetype lead = 0;
        qsizetype trailStart = 0;
        qsizetype spaceTrailStart = 0;
        // From `lead` on: how many characters are the first one (when it is a rule mark) or a
        // plain space, and how many of those are the mark.
        qsizetype markRun = 0;
        qsizetype marks = 0;

        friend bool operator==(const LineFacts &, const LineFacts &) = default;
    };
    // The facts of `line`, given those of a prefix of it.
    static LineFacts facts(QStringView line, const LineFacts &prefix);
    static LineFacts facts(QStringView line);
    // The facts of `line`, a prefix of the line whose facts are `whole`: what a cut leaves of a
    // line is read only at its end, unless the cut falls in one of the line's leading runs.
    static LineFacts factsOfPrefix(QStringView line, const LineFacts &whole);

    // Classifies `line`; inside a code block only a fence ends it, every other line is code.
    static Line classify(QStringView line, bool inCode);
    static Line classify(QStringView line, bool inCode, const LineFacts &facts);
    // True when more characters at the end of `line` cannot change what classify says of it.
    static bool isSettled(QStringView line, bool inCode);
    static bool isSettled(QStringView line, bool inCode, const LineFacts &facts);

    explicit MarkdownBlockParser(int firstId = 0);

    void takeLine(QStringView line);
    // Goes back to a line where no paragraph or code block was open and `blocks` blocks were
    // closed, the next of them to be numbered `nextId`.
    void rewind(qsizetype blocks, int nextId);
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
