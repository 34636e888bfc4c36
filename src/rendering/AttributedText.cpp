#include "AttributedText.h"

#include <QRegularExpression>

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

struct Pass {
    InlineStyle style;
    const QRegularExpression &pattern;
    // A cheap test that no match can exist, so most blocks skip the expression entirely.
    QStringView needle;
};

const QRegularExpression &linkPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"((?<!!)\[([^\]]+)\]\(([^)]+)\))"));
    return pattern;
}

const QRegularExpression &boldPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\*\*([^*]+)\*\*)"));
    return pattern;
}

const QRegularExpression &codePattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(`([^`]+)`)"));
    return pattern;
}

std::optional<QUrl> linkTarget(const QString &target)
{
    const QUrl url(target, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

void applyPass(AttributedText &out, const Pass &pass)
{
    if (!out.text.contains(pass.needle) || !pass.pattern.isValid())
        return;
    struct Found {
        QString whole;
        QString runText;
        QString target;
    };
    QList<Found> found;
    const bool isLink = pass.style == InlineStyle::link;
    auto matches = pass.pattern.globalMatch(out.text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (isLink && match.lastCapturedIndex() < 2)
            continue;
        found.append({match.captured(0), match.captured(1), isLink ? match.captured(2) : QString()});
    }
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        const qsizetype at = out.text.indexOf(it->whole);
        if (at < 0)
            continue;
        InlineRun run;
        run.style = pass.style;
        if (isLink)
            run.link = linkTarget(it->target);
        out.replace(at, it->whole.size(), it->runText, run);
    }
}

} // namespace

AttributedText inlineAttributedText(const QString &text)
{
    AttributedText out{text, {}};
    applyPass(out, {InlineStyle::link, linkPattern(), u"]("});
    applyPass(out, {InlineStyle::bold, boldPattern(), u"**"});
    applyPass(out, {InlineStyle::code, codePattern(), u"`"});
    return out;
}

} // namespace brevanto
