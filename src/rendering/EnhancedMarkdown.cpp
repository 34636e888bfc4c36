#include "EnhancedMarkdown.h"

#include "MarkdownBlockParser.h"

#include <QStringDecoder>

#include <cstring>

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

// The first "![alt](target)" of a line, as the pattern !\[([^\]]*)\]\(([^)]+)\) finds it.
struct ImageMatch {
    QStringView alt;
    QStringView target;
};

// Where the next "![" starts at or after `from`, or -1. Looked for by its "!", which a scan for
// one character finds several times faster than one for two: every line of a document is
// searched whole, the ones without an image included.
qsizetype nextImageOpener(QStringView line, qsizetype from)
{
    for (qsizetype at = line.indexOf(u'!', from); at >= 0; at = line.indexOf(u'!', at + 1)) {
        if (at + 1 < line.size() && line.at(at + 1) == u'[')
            return at;
    }
    return -1;
}

std::optional<ImageMatch> findImage(QStringView line)
{
    // Every "![" before a "]" ends its text at that same "]", so when the "](" after it is missing
    // the search goes on past that "]" rather than finding it again from each "![": a line of
    // openers with one closer costs one look at each character.
    for (qsizetype at = nextImageOpener(line, 0); at >= 0;) {
        const qsizetype altStart = at + 2;
        const qsizetype altEnd = line.indexOf(u']', altStart);
        if (altEnd < 0)
            return std::nullopt;
        if (altEnd + 1 >= line.size() || line.at(altEnd + 1) != u'(') {
            at = nextImageOpener(line, altEnd + 1);
            continue;
        }
        const qsizetype targetStart = altEnd + 2;
        const qsizetype targetEnd = line.indexOf(u')', targetStart);
        if (targetEnd < 0)
            return std::nullopt;
        if (targetEnd == targetStart) {
            at = nextImageOpener(line, altEnd + 1);
            continue;
        }
        return ImageMatch{line.sliced(altStart, altEnd - altStart), line.sliced(targetStart, targetEnd - targetStart)};
    }
    return std::nullopt;
}

class DocumentParser {
public:
    DocumentParser() = default;
    // Gives each block as it ends, with the byte its first line begins at, rather than keeping it.
    explicit DocumentParser(std::function<void(EnhancedMarkdownBlock &&, qsizetype)> sink)
        : m_sink(std::move(sink))
    {
    }

    QList<EnhancedMarkdownBlock> run(const QString &text, const std::function<bool()> &stopped)
    {
        qsizetype lines = 0;
        for (QStringView line : QStringView(text).tokenize(u'\n')) {
            // Asked now and then whether the document is still wanted: one of a hundred megabytes
            // takes a second to read.
            if (stopped && ++lines % 4096 == 0 && stopped())
                return {};
            takeLine(line);
        }
        end();
        return std::move(m_blocks);
    }

    // One line, without its line end, that begins at byte `start` of the file.
    void takeLine(QStringView line, qsizetype start = 0)
    {
        m_lineStart = start;
        // CRLF documents read as their LF twins.
        if (line.endsWith(u'\r'))
            line.chop(1);
        take(line);
    }

    void end()
    {
        flush();
        if (m_code)
            add(Type::codeBlock, std::move(*m_code), std::move(m_language), {}, {}, m_codeStart);
        m_code.reset();
    }

private:
    // The lines are read as the chat reads them (fences, rules, headings, list markers); the
    // document's one block of its own is a line that holds an image, tested before the rest.
    void take(QStringView line)
    {
        using Kind = MarkdownBlockParser::Line::Kind;
        const MarkdownBlockParser::Line kind = MarkdownBlockParser::classify(line, m_code.has_value());
        if (kind.kind == Kind::fence) {
            if (m_code) {
                add(Type::codeBlock, std::move(*m_code), std::move(m_language), {}, {}, m_codeStart);
                m_code.reset();
                m_language.reset();
            } else {
                flush();
                m_code = QString();
                m_codeStart = m_lineStart;
                m_language.reset();
                if (line.size() >= 4)
                    m_language = line.sliced(3).toString();
            }
            return;
        }
        if (kind.kind == Kind::codeLine) {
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
        const auto content = [&] { return line.sliced(kind.contentStart).toString(); };
        switch (kind.kind) {
        case Kind::rule:
            flush();
            add(Type::horizontalRule, QString());
            return;
        case Kind::heading1:
        case Kind::heading2:
        case Kind::heading3:
            flush();
            add(kind.kind == Kind::heading1   ? Type::heading1
                    : kind.kind == Kind::heading2 ? Type::heading2
                                                  : Type::heading3,
                content());
            return;
        case Kind::listItem:
            flush();
            add(Type::listItem, content());
            return;
        case Kind::numberedListItem:
            flush();
            add(Type::numberedListItem, content(), {}, kind.number);
            return;
        case Kind::blank:
            flush();
            return;
        case Kind::fence:
        case Kind::codeLine:
        case Kind::text:
            break;
        }
        if (!m_paragraph.isEmpty())
            m_paragraph.append(u' ');
        else
            m_paragraphStart = m_lineStart;
        m_paragraph.append(line);
    }

    void flush()
    {
        if (m_paragraph.isEmpty())
            return;
        QString text = m_paragraph.trimmed();
        m_paragraph.clear();
        if (!text.isEmpty())
            add(Type::paragraph, std::move(text), {}, {}, {}, m_paragraphStart);
    }

    // A block, whose first line began at `start` (the line taken last, unless said).
    void add(Type type, QString content, std::optional<QString> language = {}, std::optional<qint64> number = {},
             std::optional<QString> imagePath = {}, std::optional<qsizetype> start = {})
    {
        EnhancedMarkdownBlock block{m_nextId++, type, std::move(content), std::move(language), number,
                                    std::move(imagePath)};
        if (m_sink)
            m_sink(std::move(block), start.value_or(m_lineStart));
        else
            m_blocks.append(std::move(block));
    }

    std::function<void(EnhancedMarkdownBlock &&, qsizetype)> m_sink;
    qsizetype m_lineStart = 0;
    qsizetype m_paragraphStart = 0;
    qsizetype m_codeStart = 0;
    QList<EnhancedMarkdownBlock> m_blocks;
    QString m_paragraph;
    qint64 m_nextId = 0;
    std::optional<QString> m_code;
    std::optional<QString> m_language;
};

} // namespace

QList<EnhancedMarkdownBlock> parseEnhancedMarkdown(const QString &text, const std::function<bool()> &stopped)
{
    return DocumentParser().run(text, stopped);
}

bool readEnhancedMarkdown(QByteArrayView bytes, const std::function<void(EnhancedMarkdownBlock &&, qsizetype)> &take,
                          const std::function<bool()> &stopped)
{
    // A megabyte of text at a time, cut after a line end (a line longer than that whole): a line
    // end is never inside a character, and each line of the text is a line of the bytes.
    constexpr qsizetype piece = 1024 * 1024;
    DocumentParser parser(take);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const char *data = bytes.data();
    for (qsizetype from = 0; from < bytes.size();) {
        if (stopped && stopped())
            return false;
        qsizetype to = std::min(bytes.size(), from + piece);
        if (to < bytes.size()) {
            const qsizetype last = QByteArrayView(data + from, to - from).lastIndexOf('\n');
            if (last >= 0) {
                to = from + last + 1;
            } else {
                const qsizetype next = bytes.indexOf('\n', to);
                to = next < 0 ? bytes.size() : next + 1;
            }
        }
        const QString text = decoder.decode(bytes.sliced(from, to - from));
        if (decoder.hasError())
            return false;
        // The lines of the text, each with where it begins in the bytes; the last piece's last
        // line runs to the end, with or without a line end before it (an empty one after it is a
        // blank line, as parsing the whole text reads it).
        const bool lastPiece = to == bytes.size();
        qsizetype lineByte = from;
        qsizetype lineChar = 0;
        for (;;) {
            const qsizetype charEnd = text.indexOf(u'\n', lineChar);
            if (charEnd < 0) {
                if (lastPiece)
                    parser.takeLine(QStringView(text).sliced(lineChar), lineByte);
                break;
            }
            parser.takeLine(QStringView(text).sliced(lineChar, charEnd - lineChar), lineByte);
            const auto *byteEnd = static_cast<const char *>(std::memchr(data + lineByte, '\n', size_t(to - lineByte)));
            lineByte = byteEnd - data + 1;
            lineChar = charEnd + 1;
        }
        from = to;
    }
    if (bytes.isEmpty())
        parser.takeLine(QStringView(), 0);
    parser.end();
    return true;
}

EnhancedMarkdownBlock enhancedMarkdownBlockAt(QByteArrayView bytes, qsizetype start, qsizetype end, qint64 index)
{
    // A mark of byte order opens the file and nothing else: one at the start of a later line is a
    // character of that line, as reading the whole file keeps it.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           start == 0 ? QStringDecoder::Flag::Default : QStringDecoder::Flag::ConvertInitialBom);
    start = std::clamp<qsizetype>(start, 0, bytes.size());
    end = std::clamp<qsizetype>(end, start, bytes.size());
    QList<EnhancedMarkdownBlock> blocks = parseEnhancedMarkdown(decoder.decode(bytes.sliced(start, end - start)));
    EnhancedMarkdownBlock block = blocks.isEmpty() ? EnhancedMarkdownBlock{} : std::move(blocks.first());
    block.id = index;
    return block;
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
