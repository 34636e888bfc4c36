#include "Text.h"

#include <unicode/ubrk.h>

#include <algorithm>
#include <limits>

namespace brevanto::text {

namespace {

// ICU's character break iterator, opened once a thread (reading its rules from ICU's data costs
// a few milliseconds) and cloned for each walk, which costs about as much as a small allocation.
UBreakIterator *characterIterator()
{
    thread_local const std::unique_ptr<UBreakIterator, void (*)(UBreakIterator *)> opened(
        [] {
            UErrorCode status = U_ZERO_ERROR;
            UBreakIterator *iterator = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
            return U_SUCCESS(status) ? iterator : nullptr;
        }(),
        [](UBreakIterator *iterator) { ubrk_close(iterator); });
    return opened.get();
}

// The units ICU reaches: it counts in 32 bits.
QStringView reachable(QStringView text)
{
    return text.first(std::min<qsizetype>(text.size(), std::numeric_limits<int32_t>::max()));
}

// A walk of its own over `text` (which must outlive it), or none without ICU's data.
std::unique_ptr<UBreakIterator, void (*)(UBreakIterator *)> iteratorOver(QStringView text)
{
    std::unique_ptr<UBreakIterator, void (*)(UBreakIterator *)> out(nullptr, [](UBreakIterator *iterator) {
        ubrk_close(iterator);
    });
    UErrorCode status = U_ZERO_ERROR;
    if (const UBreakIterator *prototype = characterIterator())
        out.reset(ubrk_clone(prototype, &status));
    if (out)
        ubrk_setText(out.get(), text.utf16(), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        out.reset();
    return out;
}

bool betweenHalvesOfAPair(QStringView text, qsizetype at)
{
    return at > 0 && at < text.size() && text.at(at - 1).isHighSurrogate() && text.at(at).isLowSurrogate();
}

} // namespace

void GraphemeFinder::Close::operator()(UBreakIterator *iterator) const
{
    ubrk_close(iterator);
}

GraphemeFinder::GraphemeFinder(QStringView text)
    // A text longer than ICU counts is walked as far as it reaches.
    : m_text(reachable(text))
    , m_icu(iteratorOver(m_text).release())
{
}

GraphemeFinder::~GraphemeFinder() = default;

qsizetype GraphemeFinder::toNextBoundary()
{
    if (m_position >= m_text.size())
        return -1;
    if (m_icu) {
        const int32_t next = ubrk_next(m_icu.get());
        m_position = next == UBRK_DONE ? m_text.size() : next;
    } else {
        // Without ICU's data (never on a system that has Qt): code points, at least never
        // splitting a surrogate pair.
        const bool pair = m_text.at(m_position).isHighSurrogate() && m_position + 1 < m_text.size()
            && m_text.at(m_position + 1).isLowSurrogate();
        m_position += pair ? 2 : 1;
    }
    return m_position;
}

qsizetype nextCharacterBoundary(QStringView text, qsizetype at)
{
    if (at >= text.size())
        return text.size();
    at = std::max<qsizetype>(at, 0);
    // ICU reads back from `at` only as far as it needs to know where the character it is in
    // began (a row of flags, to its start).
    const QStringView walked = reachable(text);
    if (at < walked.size()) {
        if (const auto icu = iteratorOver(walked)) {
            const int32_t next = ubrk_following(icu.get(), int32_t(at));
            return next == UBRK_DONE ? walked.size() : next;
        }
    }
    // Without ICU's data, or beyond what it counts: code points.
    return at + (betweenHalvesOfAPair(text, at + 1) ? 2 : 1);
}

qsizetype previousCharacterBoundary(QStringView text, qsizetype at)
{
    if (at <= 0)
        return 0;
    at = std::min(at, text.size());
    const QStringView walked = reachable(text);
    if (at <= walked.size()) {
        if (const auto icu = iteratorOver(walked)) {
            // ICU reads a place inside a surrogate pair as the pair's start, before which it
            // looks; no place between characters lies inside the pair, so it looks before its end.
            const qsizetype from = betweenHalvesOfAPair(walked, at) ? at + 1 : at;
            const int32_t previous = ubrk_preceding(icu.get(), int32_t(from));
            return previous == UBRK_DONE ? 0 : previous;
        }
    }
    return at - (betweenHalvesOfAPair(text, at - 1) ? 2 : 1);
}

namespace {

bool isCharacterBoundary(QStringView text, qsizetype at)
{
    if (at <= 0 || at >= text.size())
        return true;
    const QStringView walked = reachable(text);
    if (at < walked.size()) {
        if (const auto icu = iteratorOver(walked))
            return ubrk_isBoundary(icu.get(), int32_t(at));
    }
    return !betweenHalvesOfAPair(text, at);
}

} // namespace

qsizetype characterStartAt(QStringView text, qsizetype at)
{
    at = std::clamp<qsizetype>(at, 0, text.size());
    return isCharacterBoundary(text, at) ? at : previousCharacterBoundary(text, at);
}

qsizetype characterEndAt(QStringView text, qsizetype at)
{
    at = std::clamp<qsizetype>(at, 0, text.size());
    return isCharacterBoundary(text, at) ? at : nextCharacterBoundary(text, at);
}

QString withoutLoneHalves(const QString &text)
{
    const auto lone = [&text](qsizetype at) {
        const QChar unit = text.at(at);
        if (unit.isHighSurrogate())
            return at + 1 >= text.size() || !text.at(at + 1).isLowSurrogate();
        if (unit.isLowSurrogate())
            return at == 0 || !text.at(at - 1).isHighSurrogate();
        return false;
    };
    qsizetype first = 0;
    while (first < text.size() && !lone(first))
        ++first;
    if (first == text.size())
        return text;
    QString out;
    out.reserve(text.size() - 1);
    out.append(QStringView(text).first(first));
    for (qsizetype at = first + 1; at < text.size(); ++at)
        if (!lone(at))
            out.append(text.at(at));
    return out;
}

qsizetype graphemeCount(const QString &text)
{
    GraphemeFinder finder(text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

namespace {

// The end of graphemePrefix(text, count) in `text`.
qsizetype prefixEnd(const QString &text, qsizetype count)
{
    // A text no longer than the limit in UTF-16 units, nor than a character is kept, holds no
    // more than it; no walk then.
    if (text.size() <= count && text.size() <= longestCharacter)
        return text.size();
    // Read as far as `count` characters of the longest length kept and one unit more reach: a
    // character that goes on to there is longer than kept. A boundary before that end is one in
    // the whole text too (where one lies hangs only on the text before it and the code point
    // after), once the part read ends between code points.
    qsizetype reach = std::min(text.size(), (count + 1) * longestCharacter + 1);
    if (reach < text.size() && text.at(reach - 1).isHighSurrogate() && text.at(reach).isLowSurrogate())
        ++reach;
    GraphemeFinder finder(QStringView(text).first(reach));
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        if (next - end > longestCharacter) {
            // Too long to show whole: its start, cut between code points.
            qsizetype cut = end + longestCharacter;
            if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
                --cut;
            return cut;
        }
        end = next;
    }
    return end;
}

} // namespace

bool longerThan(const QString &text, qsizetype count)
{
    return prefixEnd(text, count) < text.size();
}

QString graphemePrefix(const QString &text, qsizetype count)
{
    return text.left(prefixEnd(text, count));
}

QString shortened(const QString &text, qsizetype count, QStringView more)
{
    const qsizetype end = prefixEnd(text, count);
    if (end == text.size())
        return text;
    QString out = text.left(end);
    out += more;
    return out;
}

} // namespace brevanto::text
