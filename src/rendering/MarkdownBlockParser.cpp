#include "MarkdownBlockParser.h"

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

// Whether the line could still become a rule: nothing but one mark and plain spaces so far.
bool mayBecomeRule(QStringView line)
{
    const QStringView t = textscan::trimmedHorizontally(line);
    if (t.isEmpty())
        return true;
    const QChar mark = t.front();
    if (mark != u'-' && mark != u'*' && mark != u'_')
        return false;
    for (const QChar c : t) {
        if (c != mark && c != u' ')
            return false;
    }
    return true;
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

} // namespace

MarkdownBlockParser::Line MarkdownBlockParser::classify(QStringView line, bool inCode)
{
    using Kind = Line::Kind;
    if (line.startsWith(u"```"))
        return {Kind::fence, 3};
    if (inCode)
        return {Kind::codeLine, 0};
    const QStringView t = textscan::trimmedHorizontally(line);
    if (isRule(t))
        return {Kind::rule, 0};
    // Markers are tested on the untrimmed line, so an indented marker is paragraph text.
    if (line.startsWith(u"### "))
        return {Kind::heading3, 4};
    if (line.startsWith(u"## "))
        return {Kind::heading2, 3};
    if (line.startsWith(u"# "))
        return {Kind::heading1, 2};
    if (line.startsWith(u"- ") || line.startsWith(u"* "))
        return {Kind::listItem, 2};
    qint64 number = 1;
    if (const qsizetype marker = numberedMarker(line, number))
        return {Kind::numberedListItem, marker, number};
    if (t.isEmpty())
        return {Kind::blank, 0};
    return {Kind::text, 0};
}

bool MarkdownBlockParser::isSettled(QStringView line, bool inCode)
{
    // A fence needs three characters, a heading marker four; digits may still end in ". ".
    if (line.size() < 4)
        return false;
    if (inCode)
        return true;
    const qsizetype digits = textscan::leadingDigits(line);
    if (digits > 0 && (digits == line.size() || (digits == line.size() - 1 && line.at(digits) == u'.')))
        return false;
    return !mayBecomeRule(line);
}

MarkdownBlockParser::MarkdownBlockParser(int firstId)
    : m_nextId(firstId)
{
}

void MarkdownBlockParser::takeLine(QStringView line)
{
    using Kind = Line::Kind;
    const Line kind = classify(line, inCode());
    switch (kind.kind) {
    case Kind::fence:
        if (m_code) {
            addBlock(MarkdownBlockType::codeBlock, std::move(*m_code), m_language);
            m_code.reset();
            m_language.reset();
        } else {
            flush();
            m_code = QString();
            if (line.size() >= 4)
                m_language = line.sliced(3).toString();
        }
        return;
    case Kind::codeLine:
        // Blank lines right after the opening fence are dropped; later ones are kept.
        if (m_code->isEmpty())
            *m_code = line.toString();
        else {
            m_code->append(u'\n');
            m_code->append(line);
        }
        return;
    case Kind::rule:
        flush();
        addBlock(MarkdownBlockType::horizontalRule, QString());
        return;
    case Kind::heading1:
    case Kind::heading2:
    case Kind::heading3: {
        flush();
        const MarkdownBlockType type = kind.kind == Kind::heading1 ? MarkdownBlockType::heading1
            : kind.kind == Kind::heading2                            ? MarkdownBlockType::heading2
                                                                     : MarkdownBlockType::heading3;
        addBlock(type, line.sliced(kind.contentStart).toString());
        return;
    }
    case Kind::listItem:
        flush();
        addBlock(MarkdownBlockType::listItem, line.sliced(kind.contentStart).toString());
        return;
    case Kind::numberedListItem:
        flush();
        addBlock(MarkdownBlockType::numberedListItem, line.sliced(kind.contentStart).toString(), {}, kind.number);
        return;
    case Kind::blank:
        flush();
        return;
    case Kind::text:
        if (!m_paragraph.isEmpty())
            m_paragraph.append(u' ');
        m_paragraph.append(line);
        return;
    }
}

void MarkdownBlockParser::finish()
{
    flush();
    if (m_code) {
        addBlock(MarkdownBlockType::codeBlock, std::move(*m_code), m_language);
        m_code.reset();
        m_language.reset();
    }
}

void MarkdownBlockParser::flush()
{
    if (m_paragraph.isEmpty())
        return;
    QString text = m_paragraph.trimmed();
    m_paragraph.clear();
    if (!text.isEmpty())
        addBlock(MarkdownBlockType::paragraph, std::move(text));
}

void MarkdownBlockParser::addBlock(MarkdownBlockType type, QString content, std::optional<QString> language,
                                   std::optional<qint64> number)
{
    m_blocks.append(MarkdownBlock{m_nextId++, type, std::move(content), std::move(language), number});
}

} // namespace brevanto
