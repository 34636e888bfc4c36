#include "BreakOpportunities.h"

#include "platform/Text.h"

#include <algorithm>
#include <memory>

namespace brevanto {

namespace {

constexpr qsizetype longestUnbrokenRun = 200;
constexpr qsizetype unbrokenPiece = 100;

} // namespace

QString &showControlCharacters(QString &text)
{
    const auto hidden = [](QChar c) {
        return (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F)) && c != u'\t' && c != u'\n'
            && c != u'\r';
    };
    // Nearly every text holds none: it is not detached then.
    if (std::any_of(std::as_const(text).begin(), std::as_const(text).end(), hidden)) {
        for (QChar &c : text) {
            if (hidden(c))
                c = QChar::ReplacementCharacter;
        }
    }
    return text;
}

bool endsRunAfter(QChar before, QChar next, QChar nextLow)
{
    if (before.isSpace())
        return true;
    const char16_t c = before.unicode();
    const bool ideographic = (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF01 && c <= 0xFF60);
    if (!ideographic)
        return false;
    char32_t following = next.unicode();
    if (next.isHighSurrogate() && nextLow.isLowSurrogate())
        following = QChar::surrogateToUcs4(next, nextLow);
    const QChar::Category category = QChar::category(following);
    return category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
        && category != QChar::Mark_Enclosing && following != 0x200D;
}

AttributedText withBreakOpportunities(AttributedText in)
{
    showControlCharacters(in.text);
    QList<qsizetype> breaks; // positions in `in.text` before which a break goes
    // Made only when a long run turns up: most texts have none. It reads on from the text's start
    // (a row of flags pairs its letters from its first), only forward: each place asked for lies
    // after the last.
    std::unique_ptr<text::GraphemeFinder> graphemes;
    qsizetype runStart = 0;
    const auto at = [&](qsizetype i) { return i < in.text.size() ? in.text.at(i) : QChar(); };
    for (qsizetype i = 0; i <= in.text.size(); ++i) {
        if (i < in.text.size() && !endsRunAfter(in.text.at(i), at(i + 1), at(i + 2)))
            continue;
        if (i - runStart > longestUnbrokenRun) {
            if (!graphemes)
                graphemes = std::make_unique<text::GraphemeFinder>(in.text);
            for (qsizetype at = runStart + unbrokenPiece; at < i;) {
                while (graphemes->position() < at && graphemes->toNextBoundary() != -1) {
                }
                at = graphemes->position();
                if (at >= i)
                    break;
                breaks.append(at);
                at += unbrokenPiece;
            }
        }
        runStart = i + 1;
    }
    if (breaks.isEmpty())
        return in;
    QString text;
    text.reserve(in.text.size() + breaks.size());
    qsizetype done = 0;
    for (const qsizetype at : std::as_const(breaks)) {
        text.append(QStringView(in.text).sliced(done, at - done));
        text.append(QChar(0x200B));
        done = at;
    }
    text.append(QStringView(in.text).sliced(done));
    // A position moves by the number of breaks before it.
    auto moved = [&](qsizetype position) {
        return position + (std::upper_bound(breaks.cbegin(), breaks.cend(), position) - breaks.cbegin());
    };
    for (InlineRun &run : in.runs) {
        if (run.length == 0) {
            run.start = moved(run.start);
            continue;
        }
        const qsizetype end = run.start + run.length;
        run.start = moved(run.start);
        // A break right at the run's end belongs after it.
        run.length = moved(end - 1) + 1 - run.start;
    }
    in.text = std::move(text);
    return in;
}

} // namespace brevanto
