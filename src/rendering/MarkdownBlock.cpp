#include "MarkdownBlock.h"

#include "MarkdownBlockParser.h"

namespace brevanto {

namespace {

class BlockParser {
public:
    explicit BlockParser(int firstId = 0)
        : m_parser(firstId)
        , m_resumeBlockCount(firstId)
    {
    }

    // Parses content[from, end) from a clean state. Records the last point where a later parse
    // may resume: the start of a line after which nothing is open (no paragraph, no code block)
    // and before which every line is complete.
    MarkdownParse run(QStringView content, qsizetype from)
    {
        m_resumeOffset = from;
        qsizetype lineStart = from;
        while (lineStart <= content.size()) {
            const qsizetype end = content.indexOf(u'\n', lineStart);
            if (end < 0) {
                m_parser.takeLine(content.sliced(lineStart));
                break;
            }
            m_parser.takeLine(content.sliced(lineStart, end - lineStart));
            lineStart = end + 1;
            if (!m_parser.inCode() && m_parser.paragraph().isEmpty()) {
                m_resumeOffset = lineStart;
                m_resumeBlockCount = m_parser.nextId();
            }
        }
        m_parser.finish();
        return MarkdownParse{m_parser.takeBlocks(), m_resumeOffset, m_resumeBlockCount};
    }

private:
    MarkdownBlockParser m_parser;
    qsizetype m_resumeOffset = 0;
    int m_resumeBlockCount = 0;
};

} // namespace

QList<MarkdownBlock> parseMarkdownBlocks(const QString &content)
{
    return BlockParser().run(content, 0).blocks;
}

MarkdownParse parseMarkdownBlocksFrom(QStringView content, qsizetype from, int firstId)
{
    return BlockParser(firstId).run(content, from);
}

} // namespace brevanto
