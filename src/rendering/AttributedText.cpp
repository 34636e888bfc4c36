#include "AttributedText.h"

namespace brevanto {

void AttributedText::replace(qsizetype start, qsizetype length, const QString &replacement, InlineRun run)
{
    replaceAll({Replacement{start, length, replacement, std::move(run)}});
}

void AttributedText::replaceAll(const QList<Replacement> &replacements)
{
    if (replacements.isEmpty())
        return;
    QString out;
    qsizetype grown = 0;
    for (const Replacement &r : replacements)
        grown += r.text.size() - r.length;
    out.reserve(text.size() + std::max<qsizetype>(0, grown));
    QList<InlineRun> written;
    written.reserve(runs.size() + replacements.size() * 2);
    // The run being looked at: an earlier run, or what is left of one after a replaced range cut
    // into it (positions are those of the text before any replacement).
    qsizetype nextRun = 0;
    std::optional<InlineRun> current;
    auto advance = [&] {
        current = nextRun < runs.size() ? std::optional<InlineRun>(runs.at(nextRun++)) : std::nullopt;
    };
    advance();
    qsizetype copied = 0;
    qsizetype shift = 0; // how far the replacements so far moved what follows them
    std::optional<qsizetype> previousEnd;
    for (const Replacement &r : replacements) {
        const qsizetype start = r.start;
        const qsizetype end = r.start + r.length;
        out.append(QStringView(text).sliced(copied, start - copied));
        // Replaced from the last to the first, an empty replacement right at the end of the one
        // before it would be cut away by that one, as any empty run at a replaced range's end is.
        bool inserted = r.text.isEmpty() && previousEnd == start;
        previousEnd = end;
        while (current) {
            InlineRun &run = *current;
            const qsizetype runEnd = run.start + run.length;
            if (runEnd <= start) {
                run.start += shift;
                written.append(std::move(run));
                advance();
                continue;
            }
            if (run.start < start) {
                InlineRun head = run;
                head.start += shift;
                head.length = start - run.start;
                written.append(std::move(head));
            }
            if (!inserted) {
                InlineRun added = r.run;
                added.start = start + shift;
                added.length = r.text.size();
                written.append(std::move(added));
                inserted = true;
            }
            // A run wholly after the range waits for the ranges after it; an empty run right at
            // the range's end goes with the range.
            if (run.start > end || (run.start == end && run.length > 0))
                break;
            if (runEnd > end) {
                run.length = runEnd - std::max(run.start, end);
                run.start = std::max(run.start, end);
                break;
            }
            advance();
        }
        if (!inserted) {
            InlineRun added = r.run;
            added.start = start + shift;
            added.length = r.text.size();
            written.append(std::move(added));
        }
        out.append(r.text);
        copied = end;
        shift += r.text.size() - r.length;
    }
    out.append(QStringView(text).sliced(copied));
    while (current) {
        current->start += shift;
        written.append(std::move(*current));
        advance();
    }
    text = std::move(out);
    runs = std::move(written);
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

// Where the next `stop` lies at or after a position. A pass asks with positions that only grow,
// so the answer of the last search is reused until the scan passes it: every character is looked
// at once per pass, however many openers wait for a closer that never comes.
class NextStop {
public:
    NextStop(QStringView text, QChar stop)
        : m_text(text)
        , m_stop(stop)
    {
    }

    // Length of the run of characters other than the stop from `at`.
    qsizetype runFrom(qsizetype at)
    {
        if (m_found == notSearched || at < m_asked || (m_found >= 0 && m_found < at))
            m_found = m_text.indexOf(m_stop, at);
        m_asked = at;
        return (m_found < 0 ? m_text.size() : m_found) - at;
    }

private:
    QStringView m_text;
    QChar m_stop;
    static constexpr qsizetype notSearched = -2;
    qsizetype m_asked = 0;
    qsizetype m_found = notSearched;
};

// The three patterns, (?<!!)\[([^\]]+)\]\(([^)]+)\), \*\*([^*]+)\*\* and `([^`]+)`, matched by
// hand: each is a fixed opener, one greedy run of characters that cannot be its closer, and the
// closer, so a scan from left to right finds exactly the matches an expression engine would, and
// does so without building a match object per block. Matches never overlap; the next search
// starts where a match ends.
class SpanScanner {
public:
    virtual ~SpanScanner() = default;
    virtual std::optional<SpanMatch> matchAt(QStringView text, qsizetype at) = 0;
    // Whether an opener failed only because the text ended: more text could still close it.
    bool leftOpen() const { return m_leftOpen; }

protected:
    std::nullopt_t open()
    {
        m_leftOpen = true;
        return std::nullopt;
    }

private:
    bool m_leftOpen = false;
};

class LinkScanner : public SpanScanner {
public:
    explicit LinkScanner(QStringView text)
        : m_labelEnd(text, u']')
        , m_targetEnd(text, u')')
    {
    }

    std::optional<SpanMatch> matchAt(QStringView text, qsizetype at) override
    {
        if (text.at(at) != u'[' || (at > 0 && text.at(at - 1) == u'!'))
            return std::nullopt;
        const qsizetype label = m_labelEnd.runFrom(at + 1);
        const qsizetype afterLabel = at + 1 + label;
        if (afterLabel + 1 >= text.size())
            return open();
        if (label == 0 || text.at(afterLabel + 1) != u'(')
            return std::nullopt;
        const qsizetype targetStart = afterLabel + 2;
        const qsizetype target = m_targetEnd.runFrom(targetStart);
        if (targetStart + target >= text.size())
            return open();
        if (target == 0)
            return std::nullopt;
        return SpanMatch{at, targetStart + target + 1 - at, at + 1, label, targetStart, target};
    }

private:
    NextStop m_labelEnd;
    NextStop m_targetEnd;
};

class BoldScanner : public SpanScanner {
public:
    explicit BoldScanner(QStringView text)
        : m_innerEnd(text, u'*')
    {
    }

    std::optional<SpanMatch> matchAt(QStringView text, qsizetype at) override
    {
        if (at + 1 == text.size())
            return open();
        if (!text.sliced(at).startsWith(u"**"))
            return std::nullopt;
        const qsizetype inner = m_innerEnd.runFrom(at + 2);
        const qsizetype close = at + 2 + inner;
        if (close + 1 >= text.size())
            return open();
        if (inner == 0 || !text.sliced(close).startsWith(u"**"))
            return std::nullopt;
        return SpanMatch{at, inner + 4, at + 2, inner, 0, 0};
    }

private:
    NextStop m_innerEnd;
};

class CodeScanner : public SpanScanner {
public:
    explicit CodeScanner(QStringView text)
        : m_innerEnd(text, u'`')
    {
    }

    std::optional<SpanMatch> matchAt(QStringView text, qsizetype at) override
    {
        if (text.at(at) != u'`')
            return std::nullopt;
        const qsizetype inner = m_innerEnd.runFrom(at + 1);
        if (at + 1 + inner >= text.size())
            return open();
        if (inner == 0)
            return std::nullopt;
        return SpanMatch{at, inner + 2, at + 1, inner, 0, 0};
    }

private:
    NextStop m_innerEnd;
};

QList<SpanMatch> allMatches(QStringView text, QChar opener, SpanScanner &scanner)
{
    QList<SpanMatch> out;
    qsizetype at = text.indexOf(opener);
    while (at >= 0) {
        if (const std::optional<SpanMatch> match = scanner.matchAt(text, at)) {
            out.append(*match);
            at = text.indexOf(opener, match->start + match->length);
        } else {
            at = text.indexOf(opener, at + 1);
        }
    }
    return out;
}

std::optional<QUrl> linkTarget(QStringView target)
{
    const QUrl url(target.toString(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Rewrites every match where it was found, in one walk over the text and its runs: a match's
// markers go, its text takes the pass's style, and whatever style its characters had before is
// dropped (the parts of an earlier run outside the match stay).
void applyPass(AttributedText &out, InlineStyle style, QChar opener, SpanScanner &scanner)
{
    const QString &source = out.text;
    const QList<SpanMatch> matches = allMatches(source, opener, scanner);
    if (matches.isEmpty())
        return;
    const QList<InlineRun> &runs = out.runs;
    QString text;
    text.reserve(source.size());
    QList<InlineRun> written;
    written.reserve(runs.size() + matches.size());
    qsizetype nextRun = 0;
    // Copies source[from, to) with the parts of the earlier runs that lie in it.
    auto keep = [&](qsizetype from, qsizetype to) {
        const qsizetype offset = text.size() - from;
        text.append(QStringView(source).sliced(from, to - from));
        while (nextRun < runs.size() && runs.at(nextRun).start + runs.at(nextRun).length <= from)
            ++nextRun;
        for (qsizetype k = nextRun; k < runs.size() && runs.at(k).start < to; ++k) {
            const InlineRun &run = runs.at(k);
            const qsizetype low = std::max(run.start, from);
            const qsizetype high = std::min(run.start + run.length, to);
            if (high <= low)
                continue;
            InlineRun piece = run;
            piece.start = low + offset;
            piece.length = high - low;
            written.append(std::move(piece));
        }
    };
    qsizetype done = 0;
    for (const SpanMatch &match : matches) {
        keep(done, match.start);
        InlineRun run;
        run.style = style;
        run.start = text.size();
        run.length = match.textLength;
        if (style == InlineStyle::link)
            run.link = linkTarget(QStringView(source).sliced(match.targetStart, match.targetLength));
        text.append(QStringView(source).sliced(match.textStart, match.textLength));
        written.append(std::move(run));
        done = match.start + match.length;
    }
    keep(done, source.size());
    out.text = std::move(text);
    out.runs = std::move(written);
}

} // namespace

std::optional<QUrl> AttributedText::linkAt(qsizetype position) const
{
    for (const InlineRun &run : runs) {
        if (run.link && position >= run.start && position < run.start + run.length)
            return run.link;
    }
    return std::nullopt;
}

AttributedText inlineAttributedText(const QString &text, bool *leftOpen)
{
    AttributedText out{text, {}};
    bool open = false;
    {
        LinkScanner links(out.text);
        applyPass(out, InlineStyle::link, u'[', links);
        open = open || links.leftOpen();
    }
    {
        BoldScanner bold(out.text);
        applyPass(out, InlineStyle::bold, u'*', bold);
        open = open || bold.leftOpen();
    }
    {
        CodeScanner code(out.text);
        applyPass(out, InlineStyle::code, u'`', code);
        open = open || code.leftOpen();
    }
    if (leftOpen)
        *leftOpen = open;
    return out;
}

} // namespace brevanto
