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

// The root browser's tree: the root listing, the search, which folders are open and what each
// loaded. The visible rows are kept until something they depend on changes, so scrolling,
// painting and selecting never rebuild them; every listing is ordered once, when it arrives.
class FileTree {
public:
    // Folders first, then by name in natural order ("file2" before "file10") without regard to
    // letter case; names that compare equal keep the service's order.
    static void sortFileItems(QList<EnvironmentFile> &files);
    // The last path component, a trailing "/" ignored.
    static QString fileName(const QString &path);

    void setFiles(QList<EnvironmentFile> files);
    // The root listing in the service's order.
    const QList<EnvironmentFile> &files() const { return m_files; }

    void setSearchText(const QString &text);
    const QString &searchText() const { return m_searchText; }
    // The root entries whose name or path holds the search (any letter case), in service order.
    QList<EnvironmentFile> filteredFiles() const;

    bool isExpanded(const QString &fullPath) const { return m_expanded.contains(fullPath); }
    void setExpanded(const QString &fullPath, bool expanded);
    bool hasChildren(const QString &fullPath) const { return m_children.contains(fullPath); }
    void setChildren(const QString &fullPath, QList<EnvironmentFile> files);
    bool isLoading(const QString &fullPath) const { return m_loading.contains(fullPath); }
    void setLoading(const QString &fullPath, bool loading);
    const QSet<QString> &expandedFolders() const { return m_expanded; }
    const QSet<QString> &loadingFolders() const { return m_loading; }

    // Forgets what closed folders loaded, so opening one asks again.
    void forgetClosedFolders();
    // Closes every folder and forgets what they loaded (after a move, or another environment).
    void collapseAll();
    // Back to a fresh screen: no listing, no search, no open folders.
    void clear();

    // Depth-first: each folder's open contents follow it, each level in sort order.
    const QList<FileListItem> &visibleItems() const;
    // The position of the first visible row with that key, or -1.
    qsizetype indexOf(const QString &fullPath) const;

private:
    struct Listing {
        QList<EnvironmentFile> sorted;
        // Lower-cased paths in sorted order, for the search.
        QStringList lowerPaths;
        QStringList lowerNames;
    };
    static Listing makeListing(const QList<EnvironmentFile> &files);
    void appendVisibleItems(const QList<EnvironmentFile> &sorted, int depth, const QString &parentPath,
                            QList<FileListItem> &out) const;
    void invalidate() { m_dirty = true; }

    QList<EnvironmentFile> m_files;
    Listing m_root;
    QString m_searchText;
    QSet<QString> m_expanded;
    QHash<QString, QList<EnvironmentFile>> m_children; // sorted
    QSet<QString> m_loading;
    mutable QList<FileListItem> m_visible;
    mutable QHash<QString, qsizetype> m_indexByPath;
    mutable bool m_dirty = true;
    mutable bool m_indexDirty = true;
};

} // namespace brevanto
