/*
 * Resolves the "." and ".." of a path by using `kept` as a stack, then writes what is left as one
 * string: "a/./b/../c" keeps "a" and "c" and joins to "a/c".
 */
#include "PathSegments.h"

namespace brevanto::pathSegments {

bool walk(QStringView path, std::vector<QStringView> &kept, AboveRoot aboveRoot)
{
    for (const QStringView segment : path.tokenize(u'/', Qt::SkipEmptyParts)) {
        if (segment == u"..") {
            // Segments the caller had in `kept` before the walk can be taken back too.
            if (!kept.empty())
                kept.pop_back();
            else if (aboveRoot == AboveRoot::refused)
                return false;
        } else if (segment != u".") {
            kept.push_back(segment);
        }
    }
    return true;
}

QString joined(const std::vector<QStringView> &kept, size_t first)
{
    // Past the end, the unsigned subtraction below would wrap around.
    if (first >= kept.size())
        return {};
    qsizetype size = qsizetype(kept.size() - first) - 1;
    for (size_t i = first; i < kept.size(); ++i)
        size += kept[i].size();
    QString out;
    out.reserve(size);
    for (size_t i = first; i < kept.size(); ++i) {
        if (i > first)
            out.append(u'/');
        out.append(kept[i]);
    }
    return out;
}

} // namespace brevanto::pathSegments
