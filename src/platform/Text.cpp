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

bool graphemeCountExceeds(const QString &text, qsizetype count)
{
    // A character is at least one unit long.
    if (text.size() <= count)
        return false;
    // The walk reads as far as it goes: a long text costs what the count does.
    GraphemeFinder finder(text);
    for (qsizetype taken = 0; taken < count; ++taken) {
        if (finder.toNextBoundary() == -1)
            return false;
    }
    return finder.position() < text.size();
}

QString graphemePrefix(const QString &text, qsizetype count)
{
    // Most texts are shorter than the limit in UTF-16 units already; no walk then.
    if (text.size() <= count)
        return text;
    GraphemeFinder finder(text);
    for (qsizetype taken = 0; taken < count && finder.toNextBoundary() != -1; ++taken) {
    }
    return text.left(finder.position());
}

QString shortened(const QString &text, qsizetype count)
{
    if (!graphemeCountExceeds(text, count))
        return text;
    return graphemePrefix(text, count) + QStringLiteral("…");
}

} // namespace brevanto::text
