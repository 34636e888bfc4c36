/*
 * Turns the service's flat listings into the ordered, filtered rows of a folder tree. A listing
 * that arrives loses its nameless entries and is sorted, with lower-cased paths made for the
 * search; the root's result is stored apart from those of loaded folders, which are keyed by names
 * joined from the root. Later changes mark the rows stale instead of rebuilding them. The next
 * visibleItems call walks down from the root through folders that are both open and loaded, and
 * indexOf builds its lookup from those rows.
 */
#include "FileTree.h"

#include "FileLabels.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QDateTime>

#include <algorithm>
#include <limits>
#include <numeric>

namespace brevanto {

namespace {

const QCollator &nameCollator()
{
    // One fixed collation, so the order does not change with the desktop's language.
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::English, QLocale::UnitedStates));
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

bool isFolder(const EnvironmentFile &file)
{
    return file.type == QLatin1String("directory");
}

} // namespace

QString FileTree::fileName(const QString &path)
{
    // For "/a/b/" end drops from 5 to 4, the slash before the name is at 2, and one character is
    // taken from 3: "b".
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    // Without a slash this is -1, so the name starts at 0. For "//" end is 0, so the search starts
    // at -1, the last character, and finds the slash at 1; mid then starts at the string's end and
    // gives the empty name that namedEntries looks for.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
    return path.mid(slash + 1, end - slash - 1);
}

QList<EnvironmentFile> FileTree::namedEntries(QList<EnvironmentFile> files)
{
    files.removeIf([](const EnvironmentFile &file) { return fileName(file.path).isEmpty(); });
    return files;
}

void FileTree::sortFileItems(QList<EnvironmentFile> &files, FileSortOrder order)
{
    if (files.size() < 2)
        return;
    const QCollator &collator = nameCollator();
    // A sort key costs more to make than to compare, so each name gets one up front. The key
    // vectors follow the order of `files`, so one position finds a file and its keys alike.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(files.size());
    for (const EnvironmentFile &file : std::as_const(files))
        keys.push_back(collator.sortKey(fileName(file.path)));
    // The other columns' keys, made once rather than in every comparison.
    std::vector<qint64> numbers;
    std::vector<QCollatorSortKey> kinds;
    if (order.column == FileSortOrder::Column::dateModified || order.column == FileSortOrder::Column::size) {
        numbers.reserve(files.size());
        for (const EnvironmentFile &file : std::as_const(files)) {
            if (order.column == FileSortOrder::Column::size) {
                numbers.push_back(isFolder(file) ? 0 : file.size);
                continue;
            }
            const QDateTime date = QDateTime::fromString(file.lastModified, Qt::ISODateWithMs);
            // A date that does not parse gets the smallest number, so among files such entries
            // come first in ascending order and last in descending.
            numbers.push_back(date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min());
        }
    } else if (order.column == FileSortOrder::Column::kind) {
        kinds.reserve(files.size());
        for (const EnvironmentFile &file : std::as_const(files))
            kinds.push_back(collator.sortKey(fileLabels::kindText(file)));
    }
    // Negative: a before b in the column's own (ascending) order.
    const auto columnOrder = [&](qsizetype a, qsizetype b) -> int {
        switch (order.column) {
        case FileSortOrder::Column::name:
            return keys[a].compare(keys[b]);
        case FileSortOrder::Column::dateModified:
        case FileSortOrder::Column::size:
            return numbers[a] < numbers[b] ? -1 : numbers[a] > numbers[b] ? 1 : 0;
        case FileSortOrder::Column::kind:
            return kinds[a].compare(kinds[b]);
        }
        return 0;
    };
    // Positions are sorted instead of the files themselves, because the keys stay where they were
    // made; moving a file during the sort would part it from its key.
    std::vector<qsizetype> positions(files.size());
    std::iota(positions.begin(), positions.end(), 0);
    std::stable_sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
        const bool folderA = isFolder(files.at(a));
        const bool folderB = isFolder(files.at(b));
        if (folderA != folderB)
            return folderA;
        const int byColumn = columnOrder(a, b);
        // Only the column's result is reversed. Two files of equal size still run from "a" to "b"
        // in descending order, and equal names give false both ways, so the stable sort leaves
        // them as they came.
        if (byColumn != 0)
            return order.ascending ? byColumn < 0 : byColumn > 0;
        return keys[a].compare(keys[b]) < 0;
    });
    QList<EnvironmentFile> sorted;
    sorted.reserve(files.size());
    for (qsizetype i : positions)
        sorted.append(files.at(i));
    files = std::move(sorted);
}

// Entry i of lowerPaths and lowerNames belongs to entry i of `sorted`; appendMatchingItems reads
// them side by side, so they must be built together.
FileTree::Listing FileTree::makeListing(const QList<EnvironmentFile> &files) const
{
    Listing listing;
    listing.listed = files;
    listing.sorted = files;
    sortFileItems(listing.sorted, m_order);
    listing.lowerPaths.reserve(files.size());
    listing.lowerNames.reserve(files.size());
    for (const EnvironmentFile &file : std::as_const(listing.sorted)) {
        listing.lowerPaths.append(file.path.toLower());
        // The name is the path's tail, so a path that holds the search covers the name too;
        // only a path that does not end with its name needs the name tested on its own.
        const QString name = fileName(file.path).toLower();
        listing.lowerNames.append(listing.lowerPaths.last().endsWith(name) ? QString() : name);
    }
    return listing;
}

void FileTree::setFiles(QList<EnvironmentFile> files)
{
    m_files = namedEntries(std::move(files));
    m_root = makeListing(m_files);
    invalidate();
}

void FileTree::setSortOrder(FileSortOrder order)
{
    if (order == m_order)
        return;
    m_order = order;
    // Sorting starts from the service's order again, not from the last sorted one, so ties do not
    // depend on which columns were used before.
    m_root = makeListing(m_files);
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
        *it = makeListing(it->listed);
    invalidate();
}

void FileTree::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    invalidate();
}

QList<EnvironmentFile> FileTree::filteredFiles() const
{
    if (m_searchText.isEmpty())
        return m_files;
    QSet<QString> shown;
    // At depth 0 a row's key is just the entry's name, which is why the loop below can look
    // entries up by fileName.
    for (const FileListItem &item : visibleItems()) {
        if (item.depth == 0)
            shown.insert(item.fullPath);
    }
    QList<EnvironmentFile> out;
    for (const EnvironmentFile &file : m_files) {
        if (shown.contains(fileName(file.path)))
            out.append(file);
    }
    return out;
}

// Closing a folder keeps its listing and leaves open folders inside it marked open, so they
// reappear if it is opened again before forgetClosedFolders runs.
void FileTree::setExpanded(const QString &fullPath, bool expanded)
{
    if (expanded == m_expanded.contains(fullPath))
        return;
    if (expanded)
        m_expanded.insert(fullPath);
    else
        m_expanded.remove(fullPath);
    invalidate();
}

void FileTree::setChildren(const QString &fullPath, QList<EnvironmentFile> files)
{
    m_children.insert(fullPath, makeListing(namedEntries(std::move(files))));
    invalidate();
}

// The rows do not depend on which folders are loading, so they are not marked stale; the loading
// set has to be read beside them.
void FileTree::setLoading(const QString &fullPath, bool loading)
{
    if (loading)
        m_loading.insert(fullPath);
    else
        m_loading.remove(fullPath);
}

void FileTree::forgetClosedFolders()
{
    // Each key is judged by itself. With "a" closed and "a/b" still marked open, the listing of
    // "a" goes and that of "a/b" stays, out of sight until "a" is open and loaded again.
    m_children.removeIf([this](const auto &entry) { return !m_expanded.contains(entry.key()); });
    invalidate();
}

bool FileTree::removeEntry(const QString &path)
{
    // `path` is compared with the entries' own paths, not with row keys. A listing that held it is
    // built anew, which keeps its lower-cased lists in step with the sorted one.
    bool removed = false;
    if (m_files.removeIf([&](const EnvironmentFile &file) { return file.path == path; }) > 0) {
        m_root = makeListing(m_files);
        removed = true;
    }
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        QList<EnvironmentFile> files = it->listed;
        if (files.removeIf([&](const EnvironmentFile &file) { return file.path == path; }) > 0) {
            *it = makeListing(files);
            removed = true;
        }
    }
    if (removed)
        invalidate();
    return removed;
}

void FileTree::collapseAll()
{
    m_expanded.clear();
    m_children.clear();
    invalidate();
}

void FileTree::moveFolder(const QString &from, const QString &to)
{
    // The slash keeps "docs2" from counting as inside "docs".
    const QString inside = from + QLatin1Char('/');
    const auto moves = [&](const QString &key) { return key == from || key.startsWith(inside); };
    QSet<QString> expanded;
    // Moving "a/b" to "c/b" turns the key "a/b/x" into "c/b" plus "/x".
    for (const QString &key : std::as_const(m_expanded))
        expanded.insert(moves(key) ? to + key.mid(from.size()) : key);
    m_expanded = std::move(expanded);
    m_children.removeIf([&](const auto &entry) { return moves(entry.key()); });
    invalidate();
}

void FileTree::clear()
{
    m_files.clear();
    m_root = {};
    m_expanded.clear();
    m_children.clear();
    m_loading.clear();
    invalidate();
}

const FileTree::Listing *FileTree::openChildren(const EnvironmentFile &file, const QString &fullPath,
                                                const QSet<QString> &onPath) const
{
    if (!isFolder(file) || !m_expanded.contains(fullPath) || onPath.contains(fullPath))
        return nullptr;
    // The pointer leads into m_children, so it holds only while that hash is unchanged; the walks
    // that use it only read.
    const auto children = m_children.constFind(fullPath);
    return children == m_children.cend() ? nullptr : &*children;
}

void FileTree::appendVisibleItems(const Listing &listing, int depth, const QString &parentPath,
                                  QList<FileListItem> &out, QSet<QString> &onPath) const
{
    for (const EnvironmentFile &file : listing.sorted) {
        const QString name = fileName(file.path);
        QString fullPath = parentPath.isEmpty() ? name : parentPath + QLatin1Char('/') + name;
        const Listing *children = openChildren(file, fullPath, onPath);
        out.append(FileListItem{file, depth, fullPath});
        if (children) {
            // Taken out again on the way back up, so onPath names just the ancestors of the row
            // being added, not every folder visited so far.
            onPath.insert(fullPath);
            appendVisibleItems(*children, depth + 1, fullPath, out, onPath);
            onPath.remove(fullPath);
        }
    }
}

bool FileTree::appendMatchingItems(const Listing &listing, int depth, const QString &parentPath, const QString &query,
                                   QList<FileListItem> &out, QSet<QString> &onPath) const
{
    bool any = false;
    for (qsizetype i = 0; i < listing.sorted.size(); ++i) {
        const EnvironmentFile &file = listing.sorted.at(i);
        const QString name = fileName(file.path);
        QString fullPath = parentPath.isEmpty() ? name : parentPath + QLatin1Char('/') + name;
        const Listing *children = openChildren(file, fullPath, onPath);
        const bool matches = listing.lowerPaths.at(i).contains(query)
            || (!listing.lowerNames.at(i).isEmpty() && listing.lowerNames.at(i).contains(query));
        if (matches) {
            // A folder that matches shows everything open below it, as without a search.
            out.append(FileListItem{file, depth, fullPath});
            if (children) {
                onPath.insert(fullPath);
                appendVisibleItems(*children, depth + 1, fullPath, out, onPath);
                onPath.remove(fullPath);
            }
            any = true;
            continue;
        }
        if (!children)
            continue;
        // Whether this folder shows is known only after its contents were searched, yet its row
        // must come before theirs, so the matches wait in a list of their own.
        QList<FileListItem> below;
        onPath.insert(fullPath);
        const bool found = appendMatchingItems(*children, depth + 1, fullPath, query, below, onPath);
        onPath.remove(fullPath);
        if (found) {
            out.append(FileListItem{file, depth, fullPath});
            out.append(below);
            any = true;
        }
    }
    return any;
}

const QList<FileListItem> &FileTree::visibleItems() const
{
    if (!m_dirty)
        return m_visible;
    m_visible.clear();
    m_visible.reserve(m_root.sorted.size());
    QSet<QString> onPath;
    if (m_searchText.isEmpty())
        appendVisibleItems(m_root, 0, QString(), m_visible, onPath);
    else
        appendMatchingItems(m_root, 0, QString(), m_searchText.toLower(), m_visible, onPath);
    m_indexDirty = true;
    m_dirty = false;
    return m_visible;
}

qsizetype FileTree::indexOf(const QString &fullPath) const
{
    // Brings the rows up to date first, which also sets m_indexDirty if they were rebuilt. Testing
    // the flag before this call could answer with old positions.
    visibleItems();
    if (m_indexDirty) {
        m_indexByPath.clear();
        m_indexByPath.reserve(m_visible.size());
        // Runs backwards so that the first of several rows with one key wins: if rows 2 and 5
        // share a key, 5 goes in first and 2 replaces it.
        for (qsizetype i = m_visible.size() - 1; i >= 0; --i)
            m_indexByPath.insert(m_visible.at(i).fullPath, i);
        m_indexDirty = false;
    }
    return m_indexByPath.value(fullPath, -1);
}

} // namespace brevanto
