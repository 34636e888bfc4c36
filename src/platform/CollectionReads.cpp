/*
 * Judges late answers by read number and change count; answered() shares the verdict of failed()
 * and records the number only on take.
 */
#include "CollectionReads.h"

namespace brevanto {

CollectionReads::Read CollectionReads::begin(quint64 changes)
{
    m_latestSaw = changes;
    return {++m_begun, changes};
}

CollectionReads::Answer CollectionReads::answered(const Read &read, quint64 changes)
{
    const Answer answer = failed(read, changes);
    if (answer == Answer::take)
        m_taken = read.number;
    return answer;
}

CollectionReads::Answer CollectionReads::failed(const Read &read, quint64 changes) const
{
    if (isOvertaken(read))
        return Answer::drop;
    if (read.changes != changes) {
        // Asked before a change made here: the change is not in it.
        const bool askedSinceTheChange = m_latestSaw == changes && m_begun > read.number;
        // Read 1 saw 0 changes and the count is now 1: askAgain, but drop if read 2 began at 1.
        return askedSinceTheChange ? Answer::drop : Answer::askAgain;
    }
    return Answer::take;
}

} // namespace brevanto
