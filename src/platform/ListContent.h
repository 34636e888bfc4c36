#pragma once

namespace brevanto {

// What a searched list of records shows, the same rule for every list screen.
enum class ListContent { loading, error, empty, list, noResults };

// The spinner only while the first load runs (records already shown stay during a refresh); a
// load error over everything else; then no records at all; then the records, unless a search
// matches none of them.
inline ListContent listContent(bool isLoading, bool hasError, bool hasRecords, bool searching, bool hasMatches)
{
    if (isLoading && !hasRecords)
        return ListContent::loading;
    if (hasError)
        return ListContent::error;
    if (!hasRecords)
        return ListContent::empty;
    if (!searching || hasMatches)
        return ListContent::list;
    return ListContent::noResults;
}

} // namespace brevanto
