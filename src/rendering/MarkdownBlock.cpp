#include "MarkdownBlock.h"

#include "TextScan.h"

namespace brevanto {

namespace {

// Three or more of one of "-", "*", "_", with nothing but plain spaces between them.
bool isRule(QStringView t)
{
    if (t.size() < 3)
        return false;
    for (const QChar mark : {u'-', u'*', u'_'}) {
        qsizetype marks = 0;
        bool onlyMarkAndSpace = true;
        for (const QChar c : t) {
            if (c == mark)
                ++marks;
            else if (c != u' ') {
                onlyMarkAndSpace = false;
                break;
            }
        }
        if (onlyMarkAndSpace && marks >= 3)
            return true;
    }
    return false;
}

// Matches a leading "<digits>. " where the digits are any script's decimal digits. Returns the
// length of the marker (digits, full stop and space) or 0, and the number it shows.
qsizetype numberedMarker(QStringView line, qint64 &number)
{
    bool asciiOnly = true;
    const qsizetype i = textscan::leadingDigits(line, &asciiOnly);
    if (i == 0 || i + 1 >= line.size() || line.at(i) != u'.' || line.at(i + 1) != u' ')
        return 0;
    bool ok = false;
    const qint64 value = asciiOnly ? line.first(i).toLongLong(&ok) : 0;
    // Digits of another script, or more than a 64-bit number holds, show as item 1.
    number = ok ? value : 1;
    return i + 2;
}

class BlockParser {
public:
    explicit BlockParser(int firstId = 0)
        : m_nextId(firstId)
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
                take(content.sliced(lineStart));
                break;
            }
            take(content.sliced(lineStart, end - lineStart));
            lineStart = end + 1;
            if (!m_code && m_paragraph.isEmpty()) {
                m_resumeOffset = lineStart;
                m_resumeBlockCount = m_nextId;
            }
        }
        flush();
        if (m_code)
            addBlock(MarkdownBlockType::codeBlock, *m_code, m_language);
        return MarkdownParse{std::move(m_blocks), m_resumeOffset, m_resumeBlockCount};
    }

private:
    void take(QStringView line)
    {
        if (line.startsWith(u"```")) {
            if (m_code) {
                addBlock(MarkdownBlockType::codeBlock, *m_code, m_language);
                m_code.reset();
                m_language.reset();
            } else {
                flush();
                m_code = QString();
                if (line.size() >= 4)
                    m_language = line.sliced(3).toString();
            }
            return;
        }
        if (m_code) {
            // Blank lines right after the opening fence are dropped; later ones are kept.
            if (m_code->isEmpty())
                *m_code = line.toString();
            else {
                m_code->append(u'\n');
                m_code->append(line);
            }
            return;
        }
        const QStringView t = textscan::trimmedHorizontally(line);
        if (isRule(t)) {
            flush();
            addBlock(MarkdownBlockType::horizontalRule, QString());
            return;
        }
        // Markers are tested on the untrimmed line, so an indented marker is paragraph text.
        if (line.startsWith(u"### ")) {
            flush();
            addBlock(MarkdownBlockType::heading3, line.sliced(4).toString());
            return;
        }
        if (line.startsWith(u"## ")) {
            flush();
            addBlock(MarkdownBlockType::heading2, line.sliced(3).toString());
            return;
        }
        if (line.startsWith(u"# ")) {
            flush();
            addBlock(MarkdownBlockType::heading1, line.sliced(2).toString());
            return;
        }
        if (line.startsWith(u"- ") || line.startsWith(u"* ")) {
            flush();
            addBlock(MarkdownBlockType::listItem, line.sliced(2).toString());
            return;
        }
        qint64 number = 1;
        if (const qsizetype marker = numberedMarker(line, number)) {
            flush();
            addBlock(MarkdownBlockType::numberedListItem, line.sliced(marker).toString(), {}, number);
            return;
        }
        if (t.isEmpty()) {
            flush();
            return;
        }
        if (!m_paragraph.isEmpty())
            m_paragraph.append(u' ');
        m_paragraph.append(line);
    }

    void flush()
    {
        if (m_paragraph.isEmpty())
            return;
        QString text = m_paragraph.trimmed();
        m_paragraph.clear();
        if (!text.isEmpty())
            addBlock(MarkdownBlockType::paragraph, std::move(text));
    }

    void addBlock(MarkdownBlockType type, QString content, std::optional<QString> language = {},
              std::optional<qint64> number = {})
    {
        m_blocks.append(MarkdownBlock{m_nextId++, type, std::move(content), std::move(language), number});
    }

    QList<MarkdownBlock> m_blocks;
    QString m_paragraph;
    int m_nextId = 0;
    qsizetype m_resumeOffset = 0;
    int m_resumeBlockCount = 0;
    std::optional<QString> m_code;
    std::optional<QString> m_language;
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
