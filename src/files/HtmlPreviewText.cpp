#include "HtmlPreviewText.h"

#include "platform/PathSegments.h"

#include <QList>
#include <QUrl>

#include <algorithm>
#include <initializer_list>

namespace brevanto::htmlPreviewText {

using namespace Qt::StringLiterals;

QString environmentFileUrl(const QString &workspacePath)
{
    return QStringLiteral("env-file:///") + QString::fromLatin1(QUrl::toPercentEncoding(workspacePath, "/"));
}

namespace {

// `reference` walked from the page's folder `base` (already walked; "/x" starts from the root
// instead), then joined without a leading "workspace/". `kept` is the caller's, reused.
QString resolvedFrom(QStringView reference, const std::vector<QStringView> &base, std::vector<QStringView> &kept)
{
    // The segments are walked as a browser walks them: the scheme handler refuses an address
    // that still holds "." or "..", and a climb past the workspace root stops at the root.
    if (reference.startsWith(u'/'))
        kept.clear();
    else
        kept.assign(base.begin(), base.end());
    pathSegments::walk(reference, kept, pathSegments::AboveRoot::stays);
    const bool underWorkspace = kept.size() > 1 && kept.front() == u"workspace";
    return pathSegments::joined(kept, underWorkspace ? 1 : 0);
}

std::vector<QStringView> walkedBase(const std::optional<QString> &basePath)
{
    std::vector<QStringView> base;
    if (basePath)
        pathSegments::walk(*basePath, base, pathSegments::AboveRoot::stays);
    return base;
}

} // namespace

QString resolveRelativePath(const QString &reference, const std::optional<QString> &basePath)
{
    std::vector<QStringView> kept;
    return resolvedFrom(reference, walkedBase(basePath), kept);
}

namespace {

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Whether `word` (lower-case ASCII letters, digits and punctuation) stands at `at`, in any case.
bool startsWithAt(QStringView text, qsizetype at, QLatin1StringView word)
{
    if (text.size() - at < word.size())
        return false;
    for (qsizetype k = 0; k < word.size(); ++k) {
        const char16_t c = text.at(at + k).unicode();
        const char16_t w = char16_t(uchar(word.at(k).toLatin1()));
        if (c != w && !(w >= u'a' && w <= u'z' && c == w - 0x20))
            return false;
    }
    return true;
}

// An address that stays as written: outside the workspace, inline, or within the page.
bool isOutside(QStringView text, qsizetype at, bool link)
{
    for (QLatin1StringView prefix : {"http://"_L1, "https://"_L1, "data:"_L1, "//"_L1, "#"_L1}) {
        if (startsWithAt(text, at, prefix))
            return true;
    }
    return link && (startsWithAt(text, at, "mailto:"_L1) || startsWithAt(text, at, "tel:"_L1));
}

// One scan of the page. Every candidate (a "src" or "href" attribute whose value opens with a
// quote) is tested with fixed steps; the end of a value is looked up once per quoted run, so no
// character is examined more than a few times whatever the page holds.
class ResourceRewriter {
public:
    ResourceRewriter(const QString &html, const std::optional<QString> &basePath)
        : m_page(html)
        , m_html(html)
        , m_base(walkedBase(basePath))
    {
    }

    QString run()
    {
        QString out;
        qsizetype copied = 0;
        for (qsizetype i = 0; i < m_html.size(); ++i) {
            // Only ASCII letters start an attribute name; the case is folded by hand.
            const char16_t c = m_html.at(i).unicode() | 0x20;
            qsizetype end = -1;
            if (c == u's' && startsWithAt(m_html, i, "src"_L1))
                end = tryAttribute(i, 3, false, out, copied);
            else if (c == u'h' && startsWithAt(m_html, i, "href"_L1))
                end = tryAttribute(i, 4, true, out, copied);
            if (end > 0) {
                copied = end;
                i = end - 1;
            }
        }
        // A page with nothing to rewrite is handed back as it is, without a copy.
        if (copied == 0)
            return m_page;
        out.append(m_html.sliced(copied));
        return out;
    }

private:
    // The end of the run of characters other than quotes that starts at `from`.
    qsizetype runEnd(qsizetype from)
    {
        if (from < m_runStart || from > m_runEnd) {
            qsizetype end = from;
            while (end < m_html.size() && !isQuote(m_html.at(end)))
                ++end;
            m_runStart = from;
            m_runEnd = end;
        }
        return m_runEnd;
    }

    // Writes the rewritten attribute starting at `at` and returns where it ends, or -1 when
    // the attribute is not one to rewrite.
    qsizetype tryAttribute(qsizetype at, qsizetype nameLength, bool link, QString &out, qsizetype copied)
    {
        qsizetype i = at + nameLength;
        while (i < m_html.size() && m_html.at(i).isSpace())
            ++i;
        if (i >= m_html.size() || m_html.at(i) != QLatin1Char('='))
            return -1;
        ++i;
        while (i < m_html.size() && m_html.at(i).isSpace())
            ++i;
        if (i >= m_html.size() || !isQuote(m_html.at(i)))
            return -1;
        const qsizetype valueStart = i + 1;
        const qsizetype valueEnd = runEnd(valueStart);
        // Unclosed (the page ends inside it) or empty: not an attribute value.
        if (valueEnd >= m_html.size() || valueEnd == valueStart || isOutside(m_html, valueStart, link))
            return -1;
        qsizetype referenceEnd = valueEnd;
        if (link) {
            // Only style sheets: the reference runs to the last ".css" of the value, and what
            // follows it (a query) is kept as written.
            const QStringView value = m_html.sliced(valueStart, valueEnd - valueStart);
            const qsizetype css = value.lastIndexOf(".css"_L1, value.size(), Qt::CaseInsensitive);
            if (css < 1)
                return -1;
            referenceEnd = valueStart + css + 4;
        }
        const QStringView reference = m_html.sliced(valueStart, referenceEnd - valueStart);
        const QString url = environmentFileUrl(resolvedFrom(reference, m_base, m_kept));
        // The page is written into one string that doubles what it holds when it must grow: a
        // page of many short references, each longer once rewritten, grew through more copies
        // into fresh memory than the page's length asks for, a cost that rose faster than the page.
        const qsizetype needed = out.size() + (valueStart - copied) + url.size() + (valueEnd + 1 - referenceEnd);
        if (out.capacity() < needed)
            out.reserve(std::max(needed, out.isNull() ? m_html.size() + m_html.size() / 8 : 2 * out.capacity()));
        out.append(m_html.sliced(copied, valueStart - copied));
        out.append(url);
        out.append(m_html.sliced(referenceEnd, valueEnd + 1 - referenceEnd));
        return valueEnd + 1;
    }

    const QString &m_page;
    QStringView m_html;
    // The page's folder, walked once for every reference.
    const std::vector<QStringView> m_base;
    // The segments of the reference being resolved, one list for all of them.
    std::vector<QStringView> m_kept;
    qsizetype m_runStart = -1;
    qsizetype m_runEnd = -1;
};

} // namespace

QString rewriteRelativeResources(const QString &html, const std::optional<QString> &environmentId,
                                 const std::optional<QString> &basePath)
{
    if (!environmentId)
        return html;
    return ResourceRewriter(html, basePath).run();
}

QString injectDarkStyle(const QString &html)
{
    static const QString style = QStringLiteral(
        "<style>\n"
        ":root { color-scheme: dark; }\n"
        "body { background-color: #1C1C1E; color: #FFFFFF; font-family: -apple-system, BlinkMacSystemFont, "
        "'Segoe UI', Roboto, Helvetica, Arial, sans-serif; padding: 16px; margin: 0; line-height: 1.6; }\n"
        "a { color: #0A84FF; }\n"
        "pre, code { background-color: rgba(255, 255, 255, 0.1); border-radius: 6px; padding: 2px 6px; "
        "font-family: 'SF Mono', Menlo, monospace; }\n"
        "pre { padding: 12px; overflow-x: auto; }\n"
        "img { max-width: 100%; height: auto; border-radius: 8px; }\n"
        "table { border-collapse: collapse; width: 100%; }\n"
        "th, td { border: 1px solid rgba(255, 255, 255, 0.2); padding: 8px 12px; text-align: left; }\n"
        "th { background-color: rgba(255, 255, 255, 0.1); }\n"
        "blockquote { border-left: 4px solid #0A84FF; margin-left: 0; padding-left: 16px; "
        "color: rgba(255, 255, 255, 0.8); }\n"
        "hr { border: none; border-top: 1px solid rgba(255, 255, 255, 0.2); }\n"
        "</style>");
    // Once, at the first head (or, without one, the first html tag): a page that repeats the
    // tag gets one style, not one copy per tag.
    // Each result is built once, in a string of its final size.
    const auto joined = [](std::initializer_list<QStringView> parts) {
        qsizetype size = 0;
        for (QStringView part : parts)
            size += part.size();
        QString out;
        out.reserve(size);
        for (QStringView part : parts)
            out.append(part);
        return out;
    };
    const QStringView page(html);
    const qsizetype head = page.indexOf("<head>"_L1, 0, Qt::CaseInsensitive);
    if (head >= 0)
        return joined({page.first(head), u"<head>", style, page.sliced(head + 6)});
    const qsizetype root = page.indexOf("<html>"_L1, 0, Qt::CaseInsensitive);
    if (root >= 0)
        return joined({page.first(root), u"<html><head>", style, u"</head>", page.sliced(root + 6)});
    return joined({u"<!DOCTYPE html>\n<html>\n<head>\n    <meta charset=\"UTF-8\">\n"
                   u"    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n    ",
                   style, u"\n</head>\n<body>\n    ", page, u"\n</body>\n</html>"});
}

QString schemeHandlerMimeType(const QString &path)
{
    const QString last = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : last.mid(dot + 1).toLower();
    static const QList<std::pair<QStringList, QString>> table = {
        {{"png"}, "image/png"},
        {{"jpg", "jpeg"}, "image/jpeg"},
        {{"gif"}, "image/gif"},
        {{"webp"}, "image/webp"},
        {{"svg"}, "image/svg+xml"},
        {{"css"}, "text/css"},
        {{"js"}, "application/javascript"},
        {{"json"}, "application/json"},
        {{"html", "htm"}, "text/html"},
        {{"txt"}, "text/plain"},
        {{"woff"}, "font/woff"},
        {{"woff2"}, "font/woff2"},
        {{"ttf"}, "font/ttf"},
        {{"otf"}, "font/otf"},
    };
    for (const auto &[extensions, type] : table) {
        if (extensions.contains(extension))
            return type;
    }
    return QStringLiteral("application/octet-stream");
}

} // namespace brevanto::htmlPreviewText
