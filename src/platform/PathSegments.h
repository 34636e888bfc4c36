#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace brevanto {

// A workspace path walked segment by segment as a browser resolves a relative address: empty and
// "." segments are dropped, ".." takes back the segment before it. The segments kept are views
// into the texts walked, so an address of a million segments costs its length and no more: no
// list of copies, no segment looked at twice.
namespace pathSegments {

// What a ".." does with nothing left to take back.
enum class AboveRoot {
    stays,   // nothing: the walk stays at the root (a page's address)
    refused, // the walk ends and says so (a document's picture)
};

// Walks the "/"-separated segments of `path` onto `kept`. False when a ".." found nothing to take
// back and `aboveRoot` refuses it (`kept` then holds what was walked so far).
bool walk(QStringView path, std::vector<QStringView> &kept, AboveRoot aboveRoot);

// The kept segments from `first` on, joined with "/".
QString joined(const std::vector<QStringView> &kept, size_t first = 0);

} // namespace pathSegments

} // namespace brevanto
