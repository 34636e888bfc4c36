#include "BreakOpportunities.h"

#include <QTextBoundaryFinder>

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

AttributedText withBreakOpportunities(AttributedText in)
{
    showControlCharacters(in.text);
    QList<qsizetype> breaks; // positions in `in.text` before which a break goes
    // Made only when a long run turns up: most texts have none.
    std::unique_ptr<QTextBoundaryFinder> graphemes;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= in.text.size(); ++i) {
        if (i < in.text.size() && !in.text.at(i).isSpace())
            continue;
        if (i - runStart > longestUnbrokenRun) {
            if (!graphemes)
                graphemes = std::make_unique<QTextBoundaryFinder>(QTextBoundaryFinder::Grapheme, in.text);
            for (qsizetype at = runStart + unbrokenPiece; at < i;) {
                graphemes->setPosition(at);
                if (!graphemes->isAtBoundary())
                    at = graphemes->toNextBoundary();
                if (at < 0 || at >= i)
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
