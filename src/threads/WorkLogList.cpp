/*
 * Holds the steps of a run next to three ascending lists of indices, so that the last web search
 * and the last open step are read off the end of a list instead of searched for. Both ways of
 * changing a step go through track and untrack, which decide from its type and open state which
 * lists its index belongs in. No method removes a step, so a recorded index keeps naming the same
 * position.
 */
#include "WorkLogList.h"

#include <algorithm>

namespace brevanto {

namespace {

// Indices arrive in ascending order when appended; a replace may touch one in the middle.
void insertSorted(QList<qsizetype> &indices, qsizetype index)
{
    if (indices.isEmpty() || indices.constLast() < index) {
        indices.append(index);
        return;
    }
    // With 1, 4, 9 held, 6 goes in before 9, while 4 is found already there and is not added
    // twice.
    const auto it = std::lower_bound(indices.begin(), indices.end(), index);
    if (it == indices.end() || *it != index)
        indices.insert(it, index);
}

void removeSorted(QList<qsizetype> &indices, qsizetype index)
{
    if (!indices.isEmpty() && indices.constLast() == index) {
        indices.removeLast();
        return;
    }
    const auto it = std::lower_bound(indices.begin(), indices.end(), index);
    if (it != indices.end() && *it == index)
        indices.erase(it);
}

qsizetype lastOf(const QList<qsizetype> &indices)
{
    return indices.isEmpty() ? -1 : indices.constLast();
}

} // namespace

WorkLogList::WorkLogList(QList<WorkLogEntry> entries)
    : m_entries(std::move(entries))
{
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        track(i, m_entries.at(i));
}

void WorkLogList::append(WorkLogEntry entry)
{
    // The size before the append is the index the step is about to get, and the step must be read
    // before it is moved away.
    track(m_entries.size(), entry);
    m_entries.append(std::move(entry));
}

void WorkLogList::replace(qsizetype index, WorkLogEntry entry)
{
    // The old step must still be in place here, since its type tells which lists hold the index. A
    // search that gets its output thus leaves the open list but stays in m_webSearch.
    untrack(index, m_entries.at(index));
    track(index, entry);
    m_entries[index] = std::move(entry);
}

qsizetype WorkLogList::lastWebSearchIndex() const
{
    return lastOf(m_webSearch);
}

qsizetype WorkLogList::lastOpenIndex(WorkLogType type) const
{
    switch (type) {
    case WorkLogType::webSearch: return lastOf(m_openWebSearch);
    case WorkLogType::deepResearch: return lastOf(m_openDeepResearch);
    default: return -1;
    }
}

void WorkLogList::track(qsizetype index, const WorkLogEntry &entry)
{
    if (entry.type == WorkLogType::webSearch) {
        insertSorted(m_webSearch, index);
        if (entry.isOpen())
            insertSorted(m_openWebSearch, index);
    } else if (entry.type == WorkLogType::deepResearch && entry.isOpen()) {
        insertSorted(m_openDeepResearch, index);
    }
}

void WorkLogList::untrack(qsizetype index, const WorkLogEntry &entry)
{
    if (entry.type == WorkLogType::webSearch) {
        removeSorted(m_webSearch, index);
        // A search that was already closed is not in this list, and the removal then does nothing.
        removeSorted(m_openWebSearch, index);
    } else if (entry.type == WorkLogType::deepResearch) {
        removeSorted(m_openDeepResearch, index);
    }
}

} // namespace brevanto
