#include "FileTree.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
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
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
    return path.mid(slash + 1, end - slash - 1);
}

void FileTree::sortFileItems(QList<EnvironmentFile> &files)
{
    if (files.size() < 2)
        return;
    const QCollator &collator = nameCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(files.size());
    for (const EnvironmentFile &file : std::as_const(files))
        keys.push_back(collator.sortKey(fileName(file.path)));
    std::vector<qsizetype> order(files.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const bool folderA = isFolder(files.at(a));
        const bool folderB = isFolder(files.at(b));
        if (folderA != folderB)
            return folderA;
        return keys[a].compare(keys[b]) < 0;
    });
    QList<EnvironmentFile> sorted;
    sorted.reserve(files.size());
    for (qsizetype i : order)
        sorted.append(files.at(i));
    files = std::move(sorted);
}

FileTree::Listing FileTree::makeListing(const QList<EnvironmentFile> &files)
{
    Listing listing;
    listing.sorted = files;
    sortFileItems(listing.sorted);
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
    m_files = std::move(files);
    m_root = makeListing(m_files);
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
    const QString q = m_searchText.toLower();
    QList<EnvironmentFile> out;
    for (const EnvironmentFile &file : m_files) {
        if (file.path.toLower().contains(q) || fileName(file.path).toLower().contains(q))
            out.append(file);
    }
    return out;
}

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
    sortFileItems(files);
    m_children.insert(fullPath, std::move(files));
    invalidate();
}

void FileTree::setLoading(const QString &fullPath, bool loading)
{
    if (loading)
        m_loading.insert(fullPath);
    else
        m_loading.remove(fullPath);
}

void FileTree::forgetClosedFolders()
{
    m_children.removeIf([this](const auto &entry) { return !m_expanded.contains(entry.key()); });
    invalidate();
}

void FileTree::collapseAll()
{
    m_expanded.clear();
    m_children.clear();
    invalidate();
}

void FileTree::clear()
{
    m_files.clear();
    m_root = {};
    m_searchText.clear();
    m_expanded.clear();
    m_children.clear();
    m_loading.clear();
    invalidate();
}

void FileTree::appendVisibleItems(const QList<EnvironmentFile> &sorted, int depth, const QString &parentPath,
                                  QList<FileListItem> &out) const
{
    for (const EnvironmentFile &file : sorted) {
        const QString name = fileName(file.path);
        QString fullPath = parentPath.isEmpty() ? name : parentPath + QLatin1Char('/') + name;
        const bool open = isFolder(file) && m_expanded.contains(fullPath);
        out.append(FileListItem{file, depth, fullPath});
        if (open) {
            const auto children = m_children.constFind(fullPath);
            if (children != m_children.cend())
                appendVisibleItems(*children, depth + 1, fullPath, out);
        }
    }
}

const QList<FileListItem> &FileTree::visibleItems() const
{
    if (!m_dirty)
        return m_visible;
    m_visible.clear();
    m_visible.reserve(m_root.sorted.size());
    if (m_searchText.isEmpty()) {
        appendVisibleItems(m_root.sorted, 0, QString(), m_visible);
    } else {
        const QString q = m_searchText.toLower();
        // The root listing is already ordered, so the search only picks from it.
        QList<EnvironmentFile> passing;
        for (qsizetype i = 0; i < m_root.sorted.size(); ++i) {
            if (m_root.lowerPaths.at(i).contains(q)
                || (!m_root.lowerNames.at(i).isEmpty() && m_root.lowerNames.at(i).contains(q)))
                passing.append(m_root.sorted.at(i));
        }
        appendVisibleItems(passing, 0, QString(), m_visible);
    }
    m_indexDirty = true;
    m_dirty = false;
    return m_visible;
}

qsizetype FileTree::indexOf(const QString &fullPath) const
{
    visibleItems();
    if (m_indexDirty) {
        m_indexByPath.clear();
        m_indexByPath.reserve(m_visible.size());
        for (qsizetype i = m_visible.size() - 1; i >= 0; --i)
            m_indexByPath.insert(m_visible.at(i).fullPath, i);
        m_indexDirty = false;
    }
    return m_indexByPath.value(fullPath, -1);
}

} // namespace brevanto
