#include "NameFit.h"

#include "UncutTextLayout.h"

#include "platform/Text.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <array>
#include <vector>

namespace brevanto::NameFit {

namespace {

const QString ellipsis = QStringLiteral("\u2026");

// Past this many units a name is measured by its start alone: far wider than any window already.
constexpr qsizetype measuredUnits = 4096;

// The last answers given, for the names asked about again and again: a widget asks for its size at
// every pass of its layout and fits its name at every resize and paint, a window's title bar, a
// screen's header and a picker's rows the same name each time, and a name of a thousand emoji
// sequences costs tens of milliseconds to measure (each colour glyph's picture is read to tell its
// advance). Names, fonts and rooms are compared whole; a name is shared, not copied.
template <class Answer, int Count>
class Answers {
public:
    template <class Same>
    const Answer *find(Same &&same) const
    {
        for (const Answer &answer : m_answers) {
            if (answer.valid && same(answer))
                return &answer;
        }
        return nullptr;
    }
    void keep(Answer answer)
    {
        answer.valid = true;
        m_answers[m_next] = std::move(answer);
        m_next = (m_next + 1) % Count;
    }

private:
    std::array<Answer, Count> m_answers;
    int m_next = 0;
};

// A font is kept by its description: a font kept past the end of the application would let go of
// its engine after the font database is gone.
struct WidthAnswer {
    bool valid = false;
    QString name;
    QString font;
    int width = 0;
};

struct ShortenedAnswer {
    bool valid = false;
    QString name;
    QString font;
    qreal room = 0;
    Qt::TextElideMode mode = Qt::ElideRight;
    QString shown;
};

// Widgets are made and painted on one thread; each thread keeps answers of its own all the same.
thread_local Answers<WidthAnswer, 16> widthAnswers;
thread_local Answers<ShortenedAnswer, 32> shortenedAnswers;

// The widest a window can be: as wide as the widest screen, and at least as a large one.
qreal widestWindow()
{
    qreal widest = 2560;
    for (const QScreen *screen : QGuiApplication::screens())
        widest = std::max<qreal>(widest, screen->virtualSize().width());
    return widest;
}

bool sameName(const QString &a, const QString &b)
{
    return a.size() == b.size() && (a.isSharedWith(b) || a == b);
}

qreal advance(const QFontMetricsF &metrics, QStringView text)
{
    return metrics.horizontalAdvance(text.toString());
}

// The places between the characters of `text` from `from` on, as far as `maxCharacters`
// characters and `maxUnits` units reach; the first is the end of the first whole character after
// `from` (when `from` may lie inside one, its end is dropped: `fromInside`). Only places the whole
// text has too: a part read ends between code points, and a place at the part's end is not one
// (what follows may join the character before it). A character longer than a cut keeps
// (text::longestCharacter units) ends the places, cut after that many of its units: shaped whole it
// would hold the window.
std::vector<qsizetype> placesFrom(const QString &text, qsizetype from, qsizetype maxCharacters, qsizetype maxUnits,
                                  bool fromInside)
{
    qsizetype end = std::min(text.size(), from + maxUnits);
    if (end < text.size() && end > from && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        ++end;
    const QStringView part = QStringView(text).sliced(from, end - from);
    text::GraphemeFinder finder(part);
    std::vector<qsizetype> places;
    bool first = true;
    qsizetype previous = 0;
    for (qsizetype at = finder.toNextBoundary(); at != -1; previous = at, at = finder.toNextBoundary()) {
        if (at - previous > text::longestCharacter) {
            qsizetype cut = previous + text::longestCharacter;
            if (part.at(cut - 1).isHighSurrogate())
                --cut;
            if (!first || !fromInside)
                places.push_back(from + cut);
            break;
        }
        if (end < text.size() && at == part.size())
            break;
        if (first && fromInside) {
            first = false;
            continue;
        }
        first = false;
        places.push_back(from + at);
        if (qsizetype(places.size()) >= maxCharacters)
            break;
    }
    return places;
}

// A cut's side that shows without trailing (or, at the end of a name, leading) spaces: "…" reads
// as part of the word beside it.
QStringView trimmedHead(QStringView head)
{
    while (!head.isEmpty() && head.back().isSpace())
        head.chop(1);
    return head;
}

QStringView trimmedTail(QStringView tail)
{
    while (!tail.isEmpty() && tail.front().isSpace())
        tail = tail.sliced(1);
    return tail;
}

// Where each of the first `count` characters of `text` (`places` are their ends) ends along one
// line of `font`, from one shaping of them: a guess of what fits, which a measure of the text cut
// there then confirms.
std::vector<qreal> endsAlong(const QString &text, const std::vector<qsizetype> &places, qsizetype count, const QFont &font)
{
    std::vector<qreal> ends;
    if (count <= 0)
        return ends;
    const QString laid = text.first(places[size_t(count - 1)]);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(0x01000000);
    layout.endLayout();
    if (!line.isValid())
        return ends;
    // The direction of what was laid out, as the layout took it: a text with no letter of either
    // direction (numbers, spaces) is otherwise looked through whole, all of its megabytes at each
    // guess.
    const bool rightToLeft = laid.isRightToLeft();
    for (qsizetype i = 0; i < count; ++i) {
        const qreal x = line.cursorToX(int(places[size_t(i)]));
        ends.push_back(rightToLeft ? line.naturalTextWidth() - x : x);
    }
    return ends;
}

QString shortenedRight(const QString &name, const QFont &font, const QFontMetricsF &metrics, qreal room)
{
    // Every character shown takes at least a pixel: what the room holds bounds the characters
    // read, and a few units per character bounds what one character may bring.
    const qsizetype reach = qCeil(room) + 1;
    const std::vector<qsizetype> places = placesFrom(name, 0, reach, 8 * reach + 64, false);
    const bool whole = !places.empty() && places.back() == name.size();
    if (whole && advance(metrics, name) <= room)
        return name;
    if (metrics.horizontalAdvance(ellipsis) > room)
        return {};
    // The most characters that fit before "…": at least none, fewer than all. The characters that
    // fit are guessed from one shaping of a few of them, twice as many each time while they all
    // fit: a name of a thousand emoji sequences, each shaped at a cost, is shaped about as far as
    // it shows, not once for each halving of the characters read.
    qsizetype fits = 0;
    qsizetype tooMany = qsizetype(places.size()) + (whole ? 0 : 1);
    const qreal ellipsisWidth = metrics.horizontalAdvance(ellipsis);
    for (qsizetype shaped = std::min<qsizetype>(qsizetype(places.size()), 16);;) {
        const std::vector<qreal> ends = endsAlong(name, places, shaped, font);
        if (ends.empty())
            break;
        qsizetype guess = 0;
        while (guess < shaped && ends[size_t(guess)] + ellipsisWidth <= room)
            ++guess;
        if (guess < shaped || shaped == qsizetype(places.size())) {
            // Confirmed by measures of the text as it would show, a character either side.
            const auto fitsWith = [&](qsizetype count) {
                return count == 0
                    || advance(metrics, trimmedHead(QStringView(name).first(places[size_t(count - 1)])).toString() + ellipsis)
                    <= room;
            };
            if (!fitsWith(guess)) {
                tooMany = guess;
            } else if (guess + 1 < tooMany && fitsWith(guess + 1)) {
                // More fit than the guess (a space before "…" is left out): the search goes on
                // from there.
                fits = guess + 1;
            } else {
                fits = guess;
                tooMany = std::min(tooMany, guess + 1);
            }
            break;
        }
        shaped = std::min<qsizetype>(qsizetype(places.size()), shaped * 2);
    }
    while (tooMany - fits > 1) {
        const qsizetype count = (fits + tooMany) / 2;
        const QStringView head = trimmedHead(QStringView(name).first(places[size_t(count - 1)]));
        if (advance(metrics, head.toString() + ellipsis) <= room)
            fits = count;
        else
            tooMany = count;
    }
    if (fits == 0)
        return ellipsis;
    return trimmedHead(QStringView(name).first(places[size_t(fits - 1)])).toString() + ellipsis;
}

QString shortenedMiddle(const QString &name, const QFontMetricsF &metrics, qreal room)
{
    const qsizetype reach = qCeil(room) + 1;
    const qsizetype unitReach = 8 * reach + 64;
    // The ends of the leading characters.
    const std::vector<qsizetype> heads = placesFrom(name, 0, reach, unitReach, false);
    if (!heads.empty() && heads.back() == name.size() && advance(metrics, name) <= room)
        return name;
    if (metrics.horizontalAdvance(ellipsis) > room)
        return {};
    // The starts of the last 1, 2, ... characters, read from a place far enough back (the first
    // character found there dropped: it may be the end of a longer one); none when a character too
    // long to keep stands in the way of the end.
    const qsizetype tailFrom = std::max<qsizetype>(0, name.size() - unitReach);
    const std::vector<qsizetype> ends = placesFrom(name, tailFrom, name.size(), name.size() - tailFrom, tailFrom > 0);
    std::vector<qsizetype> tails;
    if (!ends.empty() && ends.back() == name.size()) {
        for (qsizetype i = qsizetype(ends.size()) - 2; i >= 0; --i)
            tails.push_back(ends[size_t(i)]);
        if (tailFrom == 0)
            tails.push_back(0);
    }
    auto shown = [&](qsizetype count) {
        // Half from the end as far as the end can give, the rest from the start.
        const qsizetype tailCount = std::min<qsizetype>(count / 2, qsizetype(tails.size()));
        const qsizetype headCount = std::min<qsizetype>(count - tailCount, qsizetype(heads.size()));
        const qsizetype headEnd = headCount > 0 ? heads[size_t(headCount - 1)] : 0;
        const qsizetype tailStart = tailCount > 0 ? std::max(headEnd, tails[size_t(tailCount - 1)]) : name.size();
        return trimmedHead(QStringView(name).first(headEnd)).toString() + ellipsis
            + trimmedTail(QStringView(name).sliced(tailStart)).toString();
    };
    qsizetype fits = 0;
    qsizetype tooMany = std::min<qsizetype>(qsizetype(heads.size()) + qsizetype(tails.size()) + 1, 2 * reach);
    while (tooMany - fits > 1) {
        const qsizetype count = (fits + tooMany) / 2;
        if (advance(metrics, shown(count)) <= room)
            fits = count;
        else
            tooMany = count;
    }
    return shown(fits);
}

} // namespace

QString shortened(const QString &name, const QFont &font, qreal room, Qt::TextElideMode mode)
{
    if (name.isEmpty() || room <= 0)
        return {};
    const QString fontKey = font.key();
    const auto same = [&](const ShortenedAnswer &answer) {
        return answer.room == room && answer.mode == mode && sameName(answer.name, name) && answer.font == fontKey;
    };
    if (const ShortenedAnswer *known = shortenedAnswers.find(same))
        return known->shown;
    const QFontMetricsF metrics(font);
    QString shown = mode == Qt::ElideMiddle ? shortenedMiddle(name, metrics, room) : shortenedRight(name, font, metrics, room);
    shortenedAnswers.keep({true, name, fontKey, room, mode, shown});
    return shown;
}

int width(const QString &name, const QFont &font)
{
    if (name.isEmpty())
        return 0;
    const QString fontKey = font.key();
    const auto same = [&](const WidthAnswer &answer) { return sameName(answer.name, name) && answer.font == fontKey; };
    if (const WidthAnswer *known = widthAnswers.find(same))
        return known->width;
    // Measured from its start, on as many units as the width so far says reach the widest a window
    // is: a name wider is asked for no further (a thousand emoji sequences, each shaped at a cost,
    // took tens of milliseconds measured whole). Every character as a cut keeps it: one of a
    // megabyte of marks is not shaped whole.
    const QFontMetricsF metrics(font);
    const qreal widest = widestWindow();
    qsizetype units = std::min<qsizetype>(name.size(), 64);
    qreal measuredWidth = 0;
    for (;;) {
        const QString measured = text::graphemePrefix(units < name.size() ? name.first(units) : name, units);
        measuredWidth = metrics.horizontalAdvance(measured);
        if (units >= std::min(name.size(), measuredUnits) || measuredWidth > widest)
            break;
        // As many more as the width so far says the widest window takes, and a little over.
        const qreal perUnit = std::max<qreal>(measuredWidth / units, 0.5);
        units = std::min<qsizetype>({name.size(), measuredUnits, std::max(2 * units, qsizetype(widest / perUnit * 1.2) + 1)});
    }
    const int width = qCeil(measuredWidth);
    widthAnswers.keep({true, name, fontKey, width});
    return width;
}

QString wrapped(const QString &name)
{
    return text::shortened(name, longestWrapped);
}

QString paragraph(const QString &text)
{
    return text::shortened(text, longestParagraph);
}

QString block(const QString &text)
{
    return text::shortened(text, longestBlock);
}

QString inLine(const QString &line, QStringView placeholder, const QString &name, const QFont &font, int lineWidth)
{
    const qsizetype at = line.indexOf(placeholder);
    if (at < 0)
        return line;
    QString fitted = name;
    if (lineWidth > 0) {
        const QString after = line.mid(at + placeholder.size()).section(u' ', 0, 0);
        fitted = shortened(name, font, std::max(lineWidth / 2, lineWidth - width(after, font)));
    }
    QString out = line;
    return out.replace(at, placeholder.size(), fitted);
}

Lines inLines(const QString &text, const QFont &font, int width)
{
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    struct Span {
        qsizetype from;
        qsizetype length;
    };
    std::vector<Span> tooWide;
    int widest = 0;
    bool wraps = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const qsizetype end = line.textStart() + line.textLength();
        if (end < laid.size() && laid.at(end - 1) != QChar::LineSeparator)
            wraps = true;
        if (line.naturalTextWidth() > width)
            tooWide.push_back({line.textStart(), line.textLength()});
        widest = std::max(widest, qCeil(line.naturalTextWidth()));
    }
    layout.endLayout();
    QString out = text;
    for (auto span = tooWide.rbegin(); span != tooWide.rend(); ++span) {
        const qsizetype from = span->from;
        qsizetype to = span->from + span->length;
        while (to > from && out.at(to - 1).isSpace())
            --to;
        out.replace(from, to - from, shortened(out.sliced(from, to - from), font, width, Qt::ElideMiddle));
    }
    return {out, wraps ? width : std::min(widest, width)};
}

Qt::LayoutDirection direction(const QString &name)
{
    return name.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

void draw(QPainter &painter, const QRect &rect, Qt::Alignment alignment, const QString &shown)
{
    const Qt::LayoutDirection reads = direction(shown);
    const int flags = int(QStyle::visualAlignment(reads, alignment))
        | (reads == Qt::RightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight) | Qt::TextSingleLine;
    drawUncutText(painter, QRectF(rect), flags, shown);
}

} // namespace brevanto::NameFit
