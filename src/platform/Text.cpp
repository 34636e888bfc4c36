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

} // namespace

void GraphemeFinder::Close::operator()(UBreakIterator *iterator) const
{
    ubrk_close(iterator);
}

GraphemeFinder::GraphemeFinder(QStringView text)
    // ICU counts in 32 bits: a text longer than that is walked as far as they reach.
    : m_text(text.first(std::min<qsizetype>(text.size(), std::numeric_limits<int32_t>::max())))
{
    UErrorCode status = U_ZERO_ERROR;
    if (const UBreakIterator *prototype = characterIterator())
        m_icu.reset(ubrk_clone(prototype, &status));
    if (m_icu)
        ubrk_setText(m_icu.get(), m_text.utf16(), int32_t(m_text.size()), &status);
    if (U_FAILURE(status))
        m_icu.reset();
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
