#include "MarkdownBlockParser.h"

#include "TextScan.h"

namespace brevanto {

namespace {

bool isRuleMark(QChar c)
{
    return c == u'-' || c == u'*' || c == u'_';
}

// The trimmed line is three or more of one of "-", "*", "_", with nothing but plain spaces
// between them.
bool isRule(const MarkdownBlockParser::LineFacts &f)
{
    return f.lead < f.size && f.markRun >= f.trailStart - f.lead && f.marks >= 3;
}

// Whether the line could still become a rule: nothing but one mark and plain spaces so far.
bool mayBecomeRule(const MarkdownBlockParser::LineFacts &f)
{
    return f.lead == f.size || (f.markRun > 0 && f.markRun >= f.trailStart - f.lead);
}

} // namespace

MarkdownBlockParser::LineFacts MarkdownBlockParser::facts(QStringView line, const LineFacts &prefix)
{
    LineFacts f = prefix;
    const qsizetype before = prefix.size;
    const qsizetype size = line.size();
    f.size = size;
    if (size == before)
        return f;
    // The digits go on when they reached the prefix's end, or stopped at a surrogate it cut.
    const bool digitsOpen = prefix.digits == before
        || (prefix.digits == before - 1 && line.at(prefix.digits).isHighSurrogate());
    if (digitsOpen) {
        bool ascii = true;
        f.digits = prefix.digits + textscan::leadingDigits(line.sliced(prefix.digits), &ascii);
        f.asciiDigits = prefix.asciiDigits && ascii;
        f.number = 1;
        if (f.digits > 0 && f.digits < size && f.asciiDigits) {
            // Digits of another script, or more than a 64-bit number holds, show as item 1.
            bool ok = false;
            const qint64 value = line.first(f.digits).toLongLong(&ok);
            f.number = ok ? value : 1;
        }
    }
    const bool bodyStarted = prefix.lead < before;
    if (!bodyStarted) {
        while (f.lead < size && textscan::isHorizontalSpace(line.at(f.lead)))
            ++f.lead;
        f.markRun = 0;
        f.marks = 0;
    }
    if (f.lead < size && isRuleMark(line.at(f.lead)) && f.lead + f.markRun == std::max(before, f.lead)) {
        const QChar mark = line.at(f.lead);
        qsizetype at = f.lead + f.markRun;
        for (; at < size && (line.at(at) == mark || line.at(at) == u' '); ++at) {
            if (line.at(at) == mark)
                ++f.marks;
        }
        f.markRun = at - f.lead;
    }
    // The trailing runs: where the new characters end in white space, back to the first that is
    // not; when all of them are, the runs begin where they began before.
    qsizetype trail = size;
    while (trail > before && textscan::isHorizontalSpace(line.at(trail - 1)))
        --trail;
    f.trailStart = trail == before ? prefix.trailStart : trail;
    qsizetype space = size;
    while (space > before && line.at(space - 1).isSpace())
        --space;
    f.spaceTrailStart = space == before ? prefix.spaceTrailStart : space;
    return f;
}

MarkdownBlockParser::LineFacts MarkdownBlockParser::facts(QStringView line)
{
    return facts(line, LineFacts{});
}

MarkdownBlockParser::LineFacts MarkdownBlockParser::factsOfPrefix(QStringView line, const LineFacts &whole)
{
    const qsizetype size = line.size();
    // A cut inside one of the leading runs: the prefix is read again (it is that run).
    if (whole.digits >= size - 1 || whole.lead >= size || whole.lead + whole.markRun >= size)
        return facts(line);
    LineFacts f = whole;
    f.size = size;
    f.trailStart = size;
    while (f.trailStart > 0 && textscan::isHorizontalSpace(line.at(f.trailStart - 1)))
        --f.trailStart;
    f.spaceTrailStart = size;
    while (f.spaceTrailStart > 0 && line.at(f.spaceTrailStart - 1).isSpace())
        --f.spaceTrailStart;
    return f;
}

MarkdownBlockParser::Line MarkdownBlockParser::classify(QStringView line, bool inCode)
{
    return classify(line, inCode, inCode ? LineFacts{} : facts(line));
}

MarkdownBlockParser::Line MarkdownBlockParser::classify(QStringView line, bool inCode, const LineFacts &f)
{
    using Kind = Line::Kind;
    if (line.startsWith(u"```"))
        return {Kind::fence, 3};
    if (inCode)
        return {Kind::codeLine, 0};
    if (isRule(f))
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
    // A leading "<digits>. " where the digits are any script's decimal digits.
    const qsizetype d = f.digits;
    if (d > 0 && d + 1 < line.size() && line.at(d) == u'.' && line.at(d + 1) == u' ')
        return {Kind::numberedListItem, d + 2, f.number};
    if (f.lead == line.size())
        return {Kind::blank, 0};
    return {Kind::text, 0};
}

bool MarkdownBlockParser::isSettled(QStringView line, bool inCode)
{
    return isSettled(line, inCode, inCode ? LineFacts{} : facts(line));
}

bool MarkdownBlockParser::isSettled(QStringView line, bool inCode, const LineFacts &f)
{
    // A fence needs three characters, a heading marker four; digits may still end in ". ".
    if (line.size() < 4)
        return false;
    if (inCode)
        return true;
    const qsizetype digits = f.digits;
    if (digits > 0 && (digits == line.size() || (digits == line.size() - 1 && line.at(digits) == u'.')))
        return false;
    return !mayBecomeRule(f);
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

void MarkdownBlockParser::rewind(qsizetype blocks, int nextId)
{
    m_blocks.resize(std::min(blocks, m_blocks.size()));
    m_paragraph.clear();
    m_code.reset();
    m_language.reset();
    m_nextId = nextId;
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
