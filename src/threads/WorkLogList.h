#pragma once

#include "threads/WorkLogEntry.h"

#include <QList>

namespace brevanto {

// The steps of the run being followed, with what the event handler looks up on every event kept
// at hand: the last web-search step and the last open web-search and deep-research steps. Finding
// them costs the same with ten steps as with ten thousand.
class WorkLogList {
public:
    WorkLogList() = default;
    explicit WorkLogList(QList<WorkLogEntry> entries);

    const QList<WorkLogEntry> &entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }
    const WorkLogEntry &at(qsizetype index) const { return m_entries.at(index); }

    void append(WorkLogEntry entry);
    // `index` must lie within the list.
    void replace(qsizetype index, WorkLogEntry entry);

    // Index of the last web-search step, whatever its output; -1 when there is none.
    qsizetype lastWebSearchIndex() const;
    // Index of the last step of `type` that is still open (no output yet); -1 when there is none.
    // Only web-search and deep-research steps are ever open.
    qsizetype lastOpenIndex(WorkLogType type) const;

private:
    void track(qsizetype index, const WorkLogEntry &entry);
    void untrack(qsizetype index, const WorkLogEntry &entry);

    QList<WorkLogEntry> m_entries;
    // Ascending indices.
    QList<qsizetype> m_webSearch;
    QList<qsizetype> m_openWebSearch;
    QList<qsizetype> m_openDeepResearch;
};

} // namespace brevanto
