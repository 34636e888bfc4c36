#pragma once

#include "service/EnvironmentFile.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace brevanto {

// One visible row of the file browser's tree. `fullPath` (names joined from the root) is the
// row's identity everywhere: selection, drops, highlights and the folder path it lists.
struct FileListItem {
    EnvironmentFile file;
    int depth = 0;
    QString fullPath;

    bool isFolder() const { return file.type == QLatin1String("directory"); }
};

// How the file table orders each folder's entries: by a column, up or down. Folders always come
// before files; entries that tie on the column follow their names.
struct FileSortOrder {
    enum class Column { name, dateModified, size, kind };
    Column column = Column::name;
    bool ascending = true;

    bool operator==(const FileSortOrder &) const = default;
    // A click on a column's title: that column up, or the other way when it already sorts.
    FileSortOrder clicked(Column on) const { return on == column ? FileSortOrder{on, !ascending} : FileSortOrder{on, true}; }
};

// The root browser's tree: the root listing, the search, which folders are open and what each
// loaded. The visible rows are kept until something they depend on changes, so scrolling,
// painting and selecting never rebuild them; every listing is ordered once, when it arrives.
class FileTree {
public:
    // Folders first, then by the order's column; by name in natural order ("file2" before
    // "file10") without regard to letter case; names that compare equal keep the service's order.
    static void sortFileItems(QList<EnvironmentFile> &files, FileSortOrder order = {});
    // The last path component, a trailing "/" ignored.
    static QString fileName(const QString &path);
    // A listing without its entries that name nothing ("/", "" or "//": at best the folder itself).
    // Every listing is cut this way as it arrives, so rows, counts, bulk actions and name checks
    // all see the same entries.
    static QList<EnvironmentFile> namedEntries(QList<EnvironmentFile> files);

    void setFiles(QList<EnvironmentFile> files);
    // The root listing in the service's order.
    const QList<EnvironmentFile> &files() const { return m_files; }

    void setSortOrder(FileSortOrder order);
    FileSortOrder sortOrder() const { return m_order; }

    void setSearchText(const QString &text);
    const QString &searchText() const { return m_searchText; }
    // The root entries shown under the search, in service order: those whose name or path holds
    // it (any letter case), and the open folders that hold such an entry somewhere below.
    QList<EnvironmentFile> filteredFiles() const;

    bool isExpanded(const QString &fullPath) const { return m_expanded.contains(fullPath); }
    void setExpanded(const QString &fullPath, bool expanded);
    bool hasChildren(const QString &fullPath) const { return m_children.contains(fullPath); }
    // What the folder with this key listed when it loaded, in the service's order; nullptr when
    // it has not loaded (or was forgotten).
    const QList<EnvironmentFile> *loadedChildren(const QString &fullPath) const
    {
        const auto found = m_children.constFind(fullPath);
        return found == m_children.cend() ? nullptr : &found->listed;
    }
    void setChildren(const QString &fullPath, QList<EnvironmentFile> files);
    bool isLoading(const QString &fullPath) const { return m_loading.contains(fullPath); }
    void setLoading(const QString &fullPath, bool loading);
    const QSet<QString> &expandedFolders() const { return m_expanded; }
    const QSet<QString> &loadingFolders() const { return m_loading; }

    // Forgets what closed folders loaded, so opening one asks again.
    void forgetClosedFolders();
    // Takes the entry with this path out of the root listing and out of every loaded folder.
    // Returns whether any listing held it.
    bool removeEntry(const QString &path);
    // Closes every folder and forgets what they loaded (after a move, or another environment).
    void collapseAll();
    // A folder moved from one key to another stays open where it went, with the open folders
    // inside it; what they loaded named the old paths, so they load again.
    void moveFolder(const QString &from, const QString &to);
    // Back to a fresh screen: no listing and no open folders. The search stays: it is the
    // window's search field, which keeps its text.
    void clear();

    // Depth-first: each folder's open contents follow it, each level in sort order.
    const QList<FileListItem> &visibleItems() const;
    // The position of the first visible row with that key, or -1.
    qsizetype indexOf(const QString &fullPath) const;

private:
    struct Listing {
        // In the service's order, to sort again when the order changes.
        QList<EnvironmentFile> listed;
        QList<EnvironmentFile> sorted;
        // Lower-cased paths in sorted order, for the search.
        QStringList lowerPaths;
        QStringList lowerNames;
    };
    Listing makeListing(const QList<EnvironmentFile> &files) const;
    void appendVisibleItems(const Listing &listing, int depth, const QString &parentPath, QList<FileListItem> &out,
                            QSet<QString> &onPath) const;
    // The rows of `sorted` under the search: a matching entry with all its open contents, and a
    // folder that does not match only when something open below it does, with just that.
    bool appendMatchingItems(const Listing &listing, int depth, const QString &parentPath, const QString &query,
                             QList<FileListItem> &out, QSet<QString> &onPath) const;
    // The children to show under a row, or nullptr: only open folders that loaded something, and
    // never a key already on the way down (a listing that names its own folder again).
    const Listing *openChildren(const EnvironmentFile &file, const QString &fullPath,
                                               const QSet<QString> &onPath) const;
    void invalidate() { m_dirty = true; }

    QList<EnvironmentFile> m_files;
    FileSortOrder m_order;
    Listing m_root;
    QString m_searchText;
    QSet<QString> m_expanded;
    QHash<QString, Listing> m_children;
    QSet<QString> m_loading;
    mutable QList<FileListItem> m_visible;
    mutable QHash<QString, qsizetype> m_indexByPath;
    mutable bool m_dirty = true;
    mutable bool m_indexDirty = true;
};

} // namespace brevanto
