#include "EnhancedMarkdown.h"

#include "TextScan.h"

namespace brevanto {

namespace {

using Type = EnhancedMarkdownBlockType;

bool isRuleOf(QStringView text, QChar mark, qsizetype *marks)
{
    qsizetype count = 0;
    for (const QChar c : text) {
        if (c == mark)
            ++count;
        else if (c != u' ')
            return false;
    }
    if (marks)
        *marks = count;
    return true;
}

bool isRuleLine(QStringView trimmed)
{
    if (trimmed.size() < 3)
        return false;
    for (const QChar mark : {u'-', u'*', u'_'}) {
        qsizetype marks = 0;
        if (isRuleOf(trimmed, mark, &marks) && marks >= 3)
            return true;
    }
    return false;
}

// The first "![alt](target)" of a line, as the pattern !\[([^\]]*)\]\(([^)]+)\) finds it.
struct ImageMatch {
    QStringView alt;
    QStringView target;
};

std::optional<ImageMatch> findImage(QStringView line)
{
    // Every "![" before a "]" ends its text at that same "]", so when the "](" after it is missing
    // the search goes on past that "]" rather than finding it again from each "![": a line of
    // openers with one closer costs one look at each character.
    for (qsizetype at = line.indexOf(u"!["); at >= 0;) {
        const qsizetype altStart = at + 2;
        const qsizetype altEnd = line.indexOf(u']', altStart);
        if (altEnd < 0)
            return std::nullopt;
        if (altEnd + 1 >= line.size() || line.at(altEnd + 1) != u'(') {
            at = line.indexOf(u"![", altEnd + 1);
            continue;
        }
        const qsizetype targetStart = altEnd + 2;
        const qsizetype targetEnd = line.indexOf(u')', targetStart);
        if (targetEnd < 0)
            return std::nullopt;
        if (targetEnd == targetStart) {
            at = line.indexOf(u"![", altEnd + 1);
            continue;
        }
        return ImageMatch{line.sliced(altStart, altEnd - altStart), line.sliced(targetStart, targetEnd - targetStart)};
    }
    return std::nullopt;
}

// "<digits>. " at the start of the line: the marker's length, and the number it shows.
qsizetype numberedMarker(QStringView line, qint64 &number)
{
    bool asciiOnly = true;
    const qsizetype digits = textscan::leadingDigits(line, &asciiOnly);
    if (digits == 0 || digits + 1 >= line.size() || line.at(digits) != u'.' || line.at(digits + 1) != u' ')
        return 0;
    bool ok = false;
    const qint64 value = asciiOnly ? line.first(digits).toLongLong(&ok) : 0;
    // Digits of another script, or more than 64 bits hold, show as item 1.
    number = ok ? value : 1;
    return digits + 2;
}

class DocumentParser {
public:
    QList<EnhancedMarkdownBlock> run(const QString &text)
    {
        for (QStringView line : QStringView(text).tokenize(u'\n')) {
            // CRLF documents read as their LF twins.
            if (line.endsWith(u'\r'))
                line.chop(1);
            take(line);
        }
        flush();
        if (m_code)
            add(Type::codeBlock, std::move(*m_code), std::move(m_language));
        return std::move(m_blocks);
    }

private:
    void take(QStringView line)
    {
        if (line.startsWith(u"```")) {
            if (m_code) {
                add(Type::codeBlock, std::move(*m_code), std::move(m_language));
                m_code.reset();
                m_language.reset();
            } else {
                flush();
                m_code = QString();
                m_language.reset();
                if (line.size() >= 4)
                    m_language = line.sliced(3).toString();
            }
            return;
        }
        if (m_code) {
            // Blank lines right after the opening fence vanish; later ones stay.
            if (!m_code->isEmpty())
                m_code->append(u'\n');
            m_code->append(line);
            return;
        }
        if (const std::optional<ImageMatch> image = findImage(line)) {
            flush();
            add(Type::image, image->alt.toString(), {}, {}, image->target.toString());
            return;
        }
        const QStringView trimmed = textscan::trimmedHorizontally(line);
        if (isRuleLine(trimmed)) {
            flush();
            add(Type::horizontalRule, QString());
            return;
        }
        if (line.startsWith(u"### ")) {
            flush();
            add(Type::heading3, line.sliced(4).toString());
            return;
        }
        if (line.startsWith(u"## ")) {
            flush();
            add(Type::heading2, line.sliced(3).toString());
            return;
        }
        if (line.startsWith(u"# ")) {
            flush();
            add(Type::heading1, line.sliced(2).toString());
            return;
        }
        if (line.startsWith(u"- ") || line.startsWith(u"* ")) {
            flush();
            add(Type::listItem, line.sliced(2).toString());
            return;
        }
        qint64 number = 1;
        if (const qsizetype marker = numberedMarker(line, number)) {
            flush();
            add(Type::numberedListItem, line.sliced(marker).toString(), {}, number);
            return;
        }
        if (trimmed.isEmpty()) {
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
            add(Type::paragraph, std::move(text));
    }

    void add(Type type, QString content, std::optional<QString> language = {}, std::optional<qint64> number = {},
             std::optional<QString> imagePath = {})
    {
        m_blocks.append(EnhancedMarkdownBlock{m_nextId++, type, std::move(content), std::move(language), number,
                                              std::move(imagePath)});
    }

    QList<EnhancedMarkdownBlock> m_blocks;
    QString m_paragraph;
    qint64 m_nextId = 0;
    std::optional<QString> m_code;
    std::optional<QString> m_language;
};

} // namespace

QList<EnhancedMarkdownBlock> parseEnhancedMarkdown(const QString &text)
{
    return DocumentParser().run(text);
}

bool isDashRule(QStringView text)
{
    return isRuleOf(text, u'-', nullptr);
}

bool isStarRule(QStringView text)
{
    return isRuleOf(text, u'*', nullptr);
}

bool isUnderscoreRule(QStringView text)
{
    return isRuleOf(text, u'_', nullptr);
}

} // namespace brevanto
