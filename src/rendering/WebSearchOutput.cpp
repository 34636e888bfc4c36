/*
 * Turns the text of a web search into a summary, results and images, and derives domains, favicon
 * addresses and preview file names from those. parseWebSearchOutput tries resultsShape, then
 * markdownShape, then blockShape; the first two return nothing when the text does not suit them,
 * the last returns what it finds, even if that is empty. Summaries pass through
 * cleanWebSearchText, and results through resultOf, which asks domainOf for the host. The preview
 * functions go by the image's address first and by its bytes second.
 */
#include "WebSearchOutput.h"

#include "TextScan.h"

#include "platform/Text.h"
#include "platform/TextPattern.h"
#include "platform/UrlEncoding.h"

#include <QFileInfo>
#include <QSet>

namespace brevanto {

namespace {

// Patterns are compiled once per process, on first use.

std::optional<QString> group(const QRegularExpressionMatch &match, int n)
{
    // A group that took no part in the match starts at -1. The test keeps "absent" apart from
    // "matched but empty", which captured alone would blur.
    if (match.capturedStart(n) < 0)
        return std::nullopt;
    return match.captured(n);
}

// Group 1 of the first match of `expression` in `text`, or absent.
std::optional<QString> firstGroup(const TextPattern &expression, const QString &text)
{
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return group(match, 1);
}

QList<WebSearchImage> imagesOf(const QString &output)
{
    // No multiline option is given, so $ means the end of the output and the lazy group takes in
    // every line after the heading.
    static const TextPattern imageSection(QString::fromUtf8(R"re(##\s*Images\s*\n([\s\S]*?)$)re"), QRegularExpression::CaseInsensitiveOption);
    static const TextPattern imageItem(QString::fromUtf8(R"re([-*]\s*!\[([^\]]*)\]\(([^)]+)\)(?:\{([^}]+)\})?)re"), QRegularExpression::NoPatternOption);
    QList<WebSearchImage> images;
    const std::optional<QString> section = firstGroup(imageSection, output);
    if (!section)
        return images;
    for (const QRegularExpressionMatch &match : imageItem.globalMatch(*section)) {
        const std::optional<QString> target = group(match, 2);
        if (!target)
            continue;
        const std::optional<QString> braced = group(match, 3);
        const std::optional<QString> alt = group(match, 1);
        WebSearchImage image;
        // An item such as ![Cat](small.jpg){big.jpg} gives the title Cat, the thumbnail small.jpg
        // and the full-size address big.jpg. Without braces both addresses are small.jpg.
        image.url = braced && !braced->isEmpty() ? *braced : *target;
        image.thumbnail = *target;
        if (alt && !alt->isEmpty())
            image.title = alt;
        images.append(std::move(image));
    }
    return images;
}

// Every {"title":"...","url":"..."} of the listing, as the pattern
// \{"title":"([^"]*?)","url":"([^"]*?)"\} finds them: neither part can hold a quote, so each runs
// to the next quote, and the fixed text around them decides the match. Scanned by hand, as a
// long listing has thousands of items.
template <class Visit>
void forEachResultsItem(QStringView text, Visit visit)
{
    static constexpr QStringView opener = u"{\"title\":\"";
    static constexpr QStringView middle = u"\",\"url\":\"";
    static constexpr QStringView closer = u"\"}";
    for (qsizetype at = text.indexOf(opener); at >= 0;) {
        const qsizetype titleStart = at + opener.size();
        const qsizetype titleEnd = text.indexOf(u'"', titleStart);
        // titleEnd is the quote that closes the title and also the first character of the middle
        // part, so the comparison starts on it. The same goes for urlEnd and the closer.
        if (titleEnd >= 0 && text.sliced(titleEnd).startsWith(middle)) {
            const qsizetype urlStart = titleEnd + middle.size();
            const qsizetype urlEnd = text.indexOf(u'"', urlStart);
            if (urlEnd >= 0 && text.sliced(urlEnd).startsWith(closer)) {
                visit(text.sliced(titleStart, titleEnd - titleStart), text.sliced(urlStart, urlEnd - urlStart));
                // For {"title":"A","url":"B"} at position 0, the title starts at 10 and its quote
                // is at 11, the address starts at 20 and its quote is at 21, and the search goes
                // on at 23.
                at = text.indexOf(opener, urlEnd + closer.size());
                continue;
            }
        }
        // After a broken item the search moves on by one character only, so a complete item that
        // begins inside the broken one is still found.
        at = text.indexOf(opener, at + 1);
    }
}

WebSearchResult resultOf(const QString &url, const QString &title)
{
    WebSearchResult result;
    result.url = url;
    result.title = title;
    // Left absent when no host can be read from the address.
    result.domain = domainOf(url);
    return result;
}

std::optional<ParsedWebSearchOutput> resultsShape(const QString &output)
{
    // This phrase marks the shape. Without it the text is left to the other parsers, even if it
    // holds items of the same form.
    if (!output.contains(QLatin1String("Web search results for query:")))
        return std::nullopt;
    // Takes the text after the first "}]", the end of the link list, up to an images heading or
    // the end of the output.
    static const TextPattern linksSummary(QString::fromUtf8(R"re(\}]\s*([\s\S]*?)(?=##\s*Images|$))re"), QRegularExpression::CaseInsensitiveOption);

    ParsedWebSearchOutput out;
    forEachResultsItem(output, [&out](QStringView title, QStringView url) {
        const QString address = url.toString();
        // A result without a title shows its address instead.
        out.results.append(resultOf(address, title.isEmpty() ? address : title.toString()));
    });
    out.images = imagesOf(output);

    const qsizetype links = output.indexOf(QLatin1String("Links:"));
    if (links >= 0) {
        // The search starts at "Links:", so a "}]" earlier in the output is not mistaken for the
        // end of the list.
        if (const std::optional<QString> tail = firstGroup(linksSummary, output.sliced(links))) {
            const QString summary = tail->trimmed();
            // Very short remains, or text that begins like another object or list, are not taken
            // as a summary; results and images found so far still count.
            if (text::longerThan(summary, 10) && !summary.startsWith(u'{') && !summary.startsWith(u'[')) {
                out.summary = cleanWebSearchText(summary);
                return out;
            }
        }
    }
    if (!out.results.isEmpty() || !out.images.isEmpty())
        return out;
    // The phrase alone is not enough: with nothing extracted, the next shape gets its turn.
    return std::nullopt;
}

std::optional<ParsedWebSearchOutput> markdownShape(const QString &output)
{
    static const TextPattern searchResultsSection(QString::fromUtf8(R"re(##\s*Search Results\s*\n([\s\S]*?)(?=##\s*Sources|##\s*Images|$))re"), QRegularExpression::CaseInsensitiveOption);
    static const TextPattern sourcesSection(QString::fromUtf8(R"re(##\s*Sources\s*\n([\s\S]*?)(?=##\s*Images|$))re"), QRegularExpression::CaseInsensitiveOption);
    static const TextPattern sourceItem(QString::fromUtf8(R"re([-*]\s*\[([^\]]+)\]\(([^)]+)\)(?:\{([^}]+)\})?)re"), QRegularExpression::NoPatternOption);

    ParsedWebSearchOutput out;
    // A heading followed by nothing still gives an empty string, not an absent one, so it counts
    // as a find in the test at the end.
    if (const std::optional<QString> summary = firstGroup(searchResultsSection, output))
        out.summary = cleanWebSearchText(*summary);
    if (const std::optional<QString> section = firstGroup(sourcesSection, output)) {
        for (const QRegularExpressionMatch &match : sourceItem.globalMatch(*section)) {
            const std::optional<QString> title = group(match, 1);
            const std::optional<QString> url = group(match, 2);
            if (!title || !url)
                continue;
            WebSearchResult result = resultOf(*url, *title);
            // A domain given in braces after the link takes precedence over the one read from the
            // address.
            if (const std::optional<QString> domain = group(match, 3))
                result.domain = domain;
            out.results.append(std::move(result));
        }
    }
    out.images = imagesOf(output);
    if (out.summary || !out.results.isEmpty() || !out.images.isEmpty())
        return out;
    return std::nullopt;
}

ParsedWebSearchOutput blockShape(const QString &output)
{
    static const TextPattern summaryBlock(QString::fromUtf8(R"re(SUMMARY:\s*([\s\S]*?)(?=SOURCES:|JSON OUTPUT:|IMAGES:|$))re"), QRegularExpression::CaseInsensitiveOption);
    // The dashes after the heading let a ruled line under it be skipped along with the white
    // space.
    static const TextPattern sourcesBlock(QString::fromUtf8(R"re(SOURCES:\s*-*\s*([\s\S]*?)(?=JSON OUTPUT:|IMAGES:|$))re"), QRegularExpression::CaseInsensitiveOption);
    static const TextPattern numberedTitle(QString::fromUtf8(R"re(^\[(\d+)\]\s+(.+))re"), QRegularExpression::NoPatternOption);
    static const TextPattern urlLine(QString::fromUtf8(R"re(^\s*URL:\s*(https?://\S+))re"), QRegularExpression::NoPatternOption);
    static const TextPattern bareAddress(QString::fromUtf8(R"re((https?://\S+))re"), QRegularExpression::NoPatternOption);
    static const TextPattern imageAddress(QString::fromUtf8(R"re((https?://[^\s"'<>]+\.(?:jpg|jpeg|png|gif|webp)(?:\?[^\s"'<>]*)?))re"), QRegularExpression::CaseInsensitiveOption);

    ParsedWebSearchOutput out;
    if (const std::optional<QString> summary = firstGroup(summaryBlock, output))
        out.summary = cleanWebSearchText(*summary);

    if (const std::optional<QString> sources = firstGroup(sourcesBlock, output)) {
        // Carries the title of a numbered line such as "[1] Some title" to the "URL:" line after
        // it. A further numbered line before any address replaces it.
        std::optional<QString> pendingTitle;
        for (const QStringView rawLine : QStringView(*sources).tokenize(u'\n')) {
            const QString line = rawLine.toString();
            const QString trimmed = textscan::trimmedHorizontally(line).toString();
            // Blank and ruled lines are passed over without dropping the pending title, so they
            // may stand between a title and its address.
            if (trimmed.isEmpty() || isOnlyDashes(trimmed))
                continue;
            if (const QRegularExpressionMatch title = numberedTitle.match(trimmed); title.hasMatch()) {
                pendingTitle = group(title, 2);
                continue;
            }
            // Matched on the untrimmed line, as the pattern allows leading space itself. Without a
            // pending title the line falls through to the bare-address case below and is listed
            // under its address.
            if (const QRegularExpressionMatch url = urlLine.match(line); url.hasMatch() && pendingTitle) {
                out.results.append(resultOf(url.captured(1), *pendingTitle));
                pendingTitle.reset();
                continue;
            }
            if (const QRegularExpressionMatch bare = bareAddress.match(trimmed); bare.hasMatch())
                out.results.append(resultOf(bare.captured(1), bare.captured(1)));
        }
    }

    QSet<QString> seen;
    int considered = 0;
    // Searches the whole output and not just an images block, so picture addresses within the
    // summary or the sources are found too.
    for (const QRegularExpressionMatch &match : imageAddress.globalMatch(output)) {
        // Counts matches, not pictures kept: the first ten are looked at and the eleventh ends the
        // loop. If three of the ten are repeats, seven images result.
        if (considered++ == 10)
            break;
        const QString address = match.captured(1);
        if (seen.contains(address))
            continue;
        seen.insert(address);
        WebSearchImage image;
        image.url = address;
        image.thumbnail = address;
        out.images.append(std::move(image));
    }
    return out;
}

} // namespace

ParsedWebSearchOutput parseWebSearchOutput(const std::optional<QString> &output)
{
    if (!output)
        return {};
    // The order matters: blockShape accepts any text, so it can only come last.
    if (std::optional<ParsedWebSearchOutput> results = resultsShape(*output))
        return std::move(*results);
    if (std::optional<ParsedWebSearchOutput> markdown = markdownShape(*output))
        return std::move(*markdown);
    return blockShape(*output);
}

QString cleanWebSearchText(const QString &text)
{
    static const TextPattern leadingDashes(QString::fromUtf8(R"re(^[\s-]+)re"), QRegularExpression::NoPatternOption);
    static const TextPattern reminder(QString::fromUtf8(R"re(REMINDER:.*?markdown hyperlinks\.?)re"), QRegularExpression::CaseInsensitiveOption);
    static const TextPattern manyNewlines(QString::fromUtf8(R"re(\n{3,})re"), QRegularExpression::NoPatternOption);
    static const TextPattern throughListEnd(QString::fromUtf8(R"re(^[\s\S]*?\}]\s*)re"), QRegularExpression::NoPatternOption);
    // The steps build on one another. Removing a reminder that stood between two blank lines
    // leaves four line breaks in a row, which the next step reduces to two.
    QString out = leadingDashes.removedFrom(text.trimmed());
    out = reminder.removedFrom(out);
    out = manyNewlines.replacedIn(out, u"\n\n");
    // Drops what is left of a link list: everything from the start through the first "}]". Text
    // without that ending is unchanged.
    return throughListEnd.removedFrom(out).trimmed();
}

bool isOnlyDashes(QStringView text)
{
    // Empty text passes as well, since there is no character to object to.
    for (const QChar c : text) {
        if (c != u'-')
            return false;
    }
    return true;
}

namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Characters a strictly parsed address may hold as they are, outside its host.
bool isAddressCharacter(QChar c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    return QStringView(u"-._~:/?#[]@!$&'()*+,;=").contains(c);
}

// Whether the URL parse would keep `host` (letters, digits, dots and dashes) exactly as it is.
// It rewrites hosts that read as an IPv4 address in any of its forms ("1.2.3", "0x7f.1"), decodes
// or refuses "xn--" labels, and refuses empty labels, labels longer than 63 characters and labels
// that begin or end with a dash. A host with none of these is a plain domain name.
bool isPlainDomainName(QStringView host)
{
    bool hasWordLabel = false;
    for (const QStringView label : host.tokenize(u'.')) {
        // The test for emptiness comes first, as front and back need at least one character.
        if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-'
            || label.startsWith(u"xn--"))
            return false;
        // A label that begins with a letter is no number in any base, so the host is no address.
        hasWordLabel = hasWordLabel || (label.front() >= u'a' && label.front() <= u'z');
    }
    return hasWordLabel;
}

// The host of a plain "http(s)://host/..." address whose host is letters, digits, dots and
// dashes, that the URL parse keeps as it is, and whose rest holds only address characters and
// well-formed escapes: the common case, read without a full URL parse. Anything else is left to
// QUrl (nullopt), which decides.
std::optional<QString> plainHost(QStringView address)
{
    qsizetype at = 0;
    if (address.startsWith(u"https://"))
        at = 8;
    else if (address.startsWith(u"http://"))
        at = 7;
    else
        return std::nullopt;
    const qsizetype hostStart = at;
    // Stops at an upper-case letter, a port's colon or a user name's "@". None of these may follow
    // the host in the test below, so such addresses go to QUrl.
    while (at < address.size()) {
        const QChar c = address.at(at);
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-')
            ++at;
        else
            break;
    }
    const qsizetype hostEnd = at;
    if (!isPlainDomainName(address.sliced(hostStart, hostEnd - hostStart)))
        return std::nullopt;
    if (at < address.size() && address.at(at) != u'/' && address.at(at) != u'?' && address.at(at) != u'#')
        return std::nullopt;
    bool fragment = false;
    for (; at < address.size(); ++at) {
        const QChar c = address.at(at);
        if (c == u'#') {
            // Only the first "#" can begin a fragment; an address with a second one is left to
            // QUrl.
            if (fragment)
                return std::nullopt;
            fragment = true;
        } else if (c == u'%') {
            // An escape needs two hex digits after it, so "%4" at the very end is turned down
            // before anything past the text is read.
            if (at + 2 >= address.size() || !isHexDigit(address.at(at + 1)) || !isHexDigit(address.at(at + 2)))
                return std::nullopt;
            // Lands on the second digit; the loop's own step then moves past it.
            at += 2;
        } else if (!isAddressCharacter(c) || c == u'[' || c == u']') {
            return std::nullopt;
        }
    }
    return address.sliced(hostStart, hostEnd - hostStart).toString();
}

} // namespace

std::optional<QString> domainOf(const QString &address)
{
    if (std::optional<QString> host = plainHost(address))
        return host->remove(QLatin1String("www."));

    // Reached when the quick reading declined. Strict parsing may still refuse the address, and
    // one without a host has no domain either.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url.host().remove(QLatin1String("www."));
}

std::optional<QUrl> faviconURL(const std::optional<QString> &domain)
{
    if (!domain)
        return std::nullopt;
    // The environment variable replaces the default origin when set. Slashes at its end are cut
    // because the path added below begins with one.
    QString origin = qEnvironmentVariable("BREVANTO_FAVICON_ORIGIN", QStringLiteral("https://t1.gstatic.com"));
    while (origin.endsWith(u'/'))
        origin.chop(1);
    // The site's own address is a value inside the query, so it is encoded before it is joined in.
    const QUrl url(origin + QStringLiteral("/faviconV2?client=SOCIAL&type=FAVICON&fallback_opts=TYPE,SIZE,URL&url=")
                       + UrlEncoding::pathSegment(QStringLiteral("https://") + *domain) + QStringLiteral("&size=32"),
                   QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QString> imageFileExtension(const QByteArray &bytes)
{
    // Shorter data is turned down at once, whatever it begins with.
    if (bytes.size() < 8)
        return std::nullopt;
    if (bytes.startsWith("GIF8"))
        return QStringLiteral("gif");
    // RIFF is a container that sound and video files use too, so the four bytes at offset 8 must
    // say WEBP. That test needs 12 bytes, more than the general minimum.
    if (bytes.startsWith("RIFF"))
        return bytes.size() >= 12 && bytes.mid(8, 4) == "WEBP" ? std::optional(QStringLiteral("webp")) : std::nullopt;
    if (bytes.startsWith("\x89PNG"))
        return QStringLiteral("png");
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("jpg");
    if (bytes.startsWith("BM"))
        return QStringLiteral("bmp");
    return std::nullopt;
}

namespace {
QString previewPath(const WebSearchImage &image)
{
    const QUrl url(image.url, QUrl::StrictMode);
    // The path leaves out the query, so a "?size=2" never becomes part of a file name. An address
    // that does not parse gets a stock name.
    return url.isValid() ? url.path() : QStringLiteral("image.jpg");
}

QString imageFileName(const QString &path)
{
    // The part after the last slash: "/a/b.png" gives "b.png", while a path ending in a slash
    // gives an empty name.
    return path.section(u'/', -1);
}
} // namespace

QString previewFileExtension(const WebSearchImage &image, const QByteArray &bytes)
{
    const QString name = imageFileName(previewPath(image));
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in first place does not count, so ".png" has no extension, while "Photo.PNG" gives
    // "png".
    const QString extension = dot > 0 ? name.sliced(dot + 1).toLower() : QString();
    static const QStringList known{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                   QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp")};
    // A name like "view.php" says nothing about the picture's format, so the bytes decide, and jpg
    // is the last resort.
    if (!extension.isEmpty() && known.contains(extension))
        return extension;
    return imageFileExtension(bytes).value_or(QStringLiteral("jpg"));
}

QString previewFileName(const WebSearchImage &image, const QString &extension)
{
    const QString name = imageFileName(previewPath(image));
    // The extension is used only when the address gives no name: "/" with png becomes "image.png".
    // A name that is there is kept as it stands.
    return name.isEmpty() ? QStringLiteral("image.") + extension : name;
}

} // namespace brevanto
