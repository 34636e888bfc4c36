/*
 * Flattens the visible tree entries into table rows, adding a loading row where an open folder has
 * no entries to show yet. Table rows and item positions can therefore differ: m_rows leads from a
 * table row to its item, and m_rowByPath from a path to its table row. setRows replaces everything
 * inside one model reset, so row numbers and item pointers taken before it must not be used after
 * it.
 */
#include "FileTableModel.h"

#include "FileLabels.h"

#include "platform/Catalog.h"
#include "platform/Clock.h"

namespace brevanto {

FileTableModel::FileTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void FileTableModel::setRows(const QList<FileListItem> &items, const QSet<QString> &expanded,
                             const QSet<QString> &loading)
{
    beginResetModel();
    m_items = items;
    m_expanded = expanded;
    m_rows.clear();
    m_rows.reserve(items.size());
    m_rowByPath.clear();
    m_rowByPath.reserve(items.size());
    for (int i = 0; i < items.size(); ++i) {
        const FileListItem &item = items.at(i);
        // The size of m_rows is the number of the row appended next, so this must come before the
        // append.
        if (!m_rowByPath.contains(item.fullPath))
            m_rowByPath.insert(item.fullPath, int(m_rows.size()));
        // An open, loading folder followed by a file at the same depth gives items 0, -1, 1: the
        // file is table row 2 but has stripe 1.
        m_rows.append(Row{i, item.depth, i});
        if (item.isFolder() && expanded.contains(item.fullPath) && loading.contains(item.fullPath)) {
            // The loading row stands where the folder's first entry will be.
            const bool childrenShown = i + 1 < items.size() && items.at(i + 1).depth > item.depth;
            if (!childrenShown)
                m_rows.append(Row{-1, item.depth, -1});
        }
    }
    endResetModel();
}

const FileListItem *FileTableModel::itemAt(int row) const
{
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).item < 0)
        return nullptr;
    // The pointer leads into m_items and holds only until the next setRows.
    return &m_items.at(m_rows.at(row).item);
}

int FileTableModel::rowOf(const QString &fullPath) const
{
    return m_rowByPath.value(fullPath, -1);
}

int FileTableModel::stripeIndex(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).stripe : -1;
}

int FileTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FileTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant FileTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    // These roles are answered first because a loading row has no item to look up.
    switch (role) {
    case itemIndexRole:
        return row.item;
    case depthRole:
        return row.depth;
    case isLoadingRowRole:
        return row.item < 0;
    default:
        break;
    }
    if (row.item < 0)
        return role == Qt::DisplayRole && index.column() == nameColumn ? QVariant(L("files_loading_row")) : QVariant();
    const FileListItem &item = m_items.at(row.item);
    if (role == isFolderRole)
        return item.isFolder();
    if (role == fullPathRole)
        return item.fullPath;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case nameColumn:
        return FileTree::fileName(item.file.path);
    case dateColumn:
        return fileLabels::modifiedText(item.file.lastModified, Clock::shared().now());
    case sizeColumn:
        return fileLabels::sizeText(item.file);
    case kindColumn:
        return fileLabels::kindText(item.file);
    default:
        return {};
    }
}

Qt::ItemFlags FileTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || m_rows.at(index.row()).item < 0)
        return Qt::NoItemFlags;
    // Rows are enabled but not selectable, since the selection is not kept by Qt's selection
    // model.
    return Qt::ItemIsEnabled;
}

} // namespace brevanto
