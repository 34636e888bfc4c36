#pragma once

#include "FileTree.h"

#include <QAbstractTableModel>
#include <QHash>

namespace brevanto {

// The file table's rows: every visible row of the tree and, under a folder that is loading, a
// row that says so. Rebuilt only when the rows change, never for painting or selection.
class FileTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { nameColumn, dateColumn, sizeColumn, kindColumn, columnCount_ };
    enum Role {
        // The position of the row's FileListItem among the visible rows; -1 for a loading row.
        itemIndexRole = Qt::UserRole + 1,
        depthRole,
        isLoadingRowRole,
        isFolderRole,
        fullPathRole,
    };

    explicit FileTableModel(QObject *parent = nullptr);

    // Takes the visible rows and which folders are open or loading.
    void setRows(const QList<FileListItem> &items, const QSet<QString> &expanded, const QSet<QString> &loading);
    const QList<FileListItem> &items() const { return m_items; }
    bool isExpanded(const QString &fullPath) const { return m_expanded.contains(fullPath); }
    // The item shown on a table row, or nullptr for a loading row.
    const FileListItem *itemAt(int row) const;
    // The table row of a visible row key (the first, should a key repeat), or -1. Painting asks
    // it for every row it draws, so it is a look-up, not a scan.
    int rowOf(const QString &fullPath) const;
    // The row's index among the rows of entries, which the zebra stripes count; -1 for a
    // loading row, which has no stripe and does not shift the stripes after it.
    int stripeIndex(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Row {
        int item; // -1: loading row
        int depth;
        int stripe; // -1: loading row
    };
    QList<FileListItem> m_items;
    QList<Row> m_rows;
    QHash<QString, int> m_rowByPath;
    QSet<QString> m_expanded;
};

} // namespace brevanto
