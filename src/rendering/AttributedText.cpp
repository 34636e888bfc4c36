#include "AttributedText.h"


namespace brevanto {

void AttributedText::replace(qsizetype start, qsizetype length, const QString &replacement, InlineRun run)
{
    const qsizetype end = start + length;
    const qsizetype shift = replacement.size() - length;
    QList<InlineRun> out;
    out.reserve(runs.size() + 2);
    bool inserted = false;
    run.start = start;
    run.length = replacement.size();
    for (const InlineRun &r : std::as_const(runs)) {
        const qsizetype rEnd = r.start + r.length;
        if (rEnd <= start) {
            out.append(r);
            continue;
        }
        if (r.start < start) {
            InlineRun head = r;
            head.length = start - r.start;
            out.append(head);
        }
        if (!inserted) {
            out.append(run);
            inserted = true;
        }
        if (rEnd > end) {
            InlineRun tail = r;
            tail.start = std::max(r.start, end) + shift;
            tail.length = rEnd - std::max(r.start, end);
            out.append(tail);
        }
    }
    if (!inserted)
        out.append(run);
    text.replace(start, length, replacement);
    runs = std::move(out);
}

namespace {

// One match of a span pattern: the whole match and its groups, as positions in the searched text.
struct SpanMatch {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype textStart = 0;
    qsizetype textLength = 0;
    qsizetype targetStart = 0;
    qsizetype targetLength = 0;
};

// Length of the run of characters other than `stop` from `at`.
qsizetype runUntil(QStringView text, qsizetype at, QChar stop)
{
    const qsizetype found = text.indexOf(stop, at);
    return (found < 0 ? text.size() : found) - at;
}

// The three patterns, (?<!!)\[([^\]]+)\]\(([^)]+)\), \*\*([^*]+)\*\* and `([^`]+)`, matched by
// hand: each is a fixed opener, one greedy run of characters that cannot be its closer, and the
// closer, so a scan from left to right finds exactly the matches an expression engine would, and
// does so without building a match object per block. Matches never overlap; the next search
// starts where a match ends.
std::optional<SpanMatch> matchLinkAt(QStringView text, qsizetype at)
{
    if (text.at(at) != u'[' || (at > 0 && text.at(at - 1) == u'!'))
        return std::nullopt;
    const qsizetype label = runUntil(text, at + 1, u']');
    const qsizetype afterLabel = at + 1 + label;
    if (label == 0 || afterLabel + 1 >= text.size() || text.at(afterLabel + 1) != u'(')
        return std::nullopt;
    const qsizetype targetStart = afterLabel + 2;
    const qsizetype target = runUntil(text, targetStart, u')');
    if (target == 0 || targetStart + target >= text.size())
        return std::nullopt;
    return SpanMatch{at, targetStart + target + 1 - at, at + 1, label, targetStart, target};
}

std::optional<SpanMatch> matchBoldAt(QStringView text, qsizetype at)
{
    if (!text.sliced(at).startsWith(u"**"))
        return std::nullopt;
    const qsizetype inner = runUntil(text, at + 2, u'*');
    const qsizetype close = at + 2 + inner;
    if (inner == 0 || !text.sliced(close).startsWith(u"**"))
        return std::nullopt;
    return SpanMatch{at, inner + 4, at + 2, inner, 0, 0};
}

std::optional<SpanMatch> matchCodeAt(QStringView text, qsizetype at)
{
    if (text.at(at) != u'`')
        return std::nullopt;
    const qsizetype inner = runUntil(text, at + 1, u'`');
    if (inner == 0 || at + 1 + inner >= text.size())
        return std::nullopt;
    return SpanMatch{at, inner + 2, at + 1, inner, 0, 0};
}

using Matcher = std::optional<SpanMatch> (*)(QStringView, qsizetype);

QList<SpanMatch> allMatches(QStringView text, QChar opener, Matcher matchAt)
{
    QList<SpanMatch> out;
    qsizetype at = text.indexOf(opener);
    while (at >= 0) {
        if (const std::optional<SpanMatch> match = matchAt(text, at)) {
            out.append(*match);
            at = text.indexOf(opener, match->start + match->length);
        } else {
            at = text.indexOf(opener, at + 1);
        }
    }
    return out;
}

std::optional<QUrl> linkTarget(const QString &target)
{
    const QUrl url(target, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

void applyPass(AttributedText &out, InlineStyle style, QChar opener, Matcher matchAt)
{
    // Every match is found on the text as the previous pass left it, then rewritten from the
    // last to the first at the first place its whole text occurs by then.
    const QString searched = out.text;
    const QList<SpanMatch> matches = allMatches(searched, opener, matchAt);
    for (auto it = matches.crbegin(); it != matches.crend(); ++it) {
        const QStringView whole = QStringView(searched).sliced(it->start, it->length);
        const qsizetype at = out.text.indexOf(whole);
        if (at < 0)
            continue;
        InlineRun run;
        run.style = style;
        if (style == InlineStyle::link)
            run.link = linkTarget(searched.sliced(it->targetStart, it->targetLength));
        out.replace(at, it->length, searched.sliced(it->textStart, it->textLength), run);
    }
}

} // namespace

AttributedText inlineAttributedText(const QString &text)
{
    AttributedText out{text, {}};
    applyPass(out, InlineStyle::link, u'[', matchLinkAt);
    applyPass(out, InlineStyle::bold, u'*', matchBoldAt);
    applyPass(out, InlineStyle::code, u'`', matchCodeAt);
    return out;
}

} // namespace brevanto
