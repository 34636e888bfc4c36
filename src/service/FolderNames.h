#pragma once

#include "service/EnvironmentFile.h"

#include <QHash>
#include <QList>
#include <QString>

namespace brevanto {

// The names one folder of a workspace holds, as the service listed them just before a write
// into it: a write onto a taken name replaces that entry without a word, so whoever writes asks
// here first (FilesManager::namesInFolder) and decides what a taken name becomes.
//
// Names that differ only in how their accents are composed count as one: a name typed on one
// system and listed by another may be written either way and still name the same entry.
class FolderNames {
public:
    FolderNames() = default;
    explicit FolderNames(const QList<EnvironmentFile> &entries);

    bool contains(const QString &name) const;
    // Whether `name` is taken by a folder (a file never takes a folder's place).
    bool isFolder(const QString &name) const;
    // Counts `name` as an entry of the folder from now on (a file unless said otherwise): a
    // write about to be made, or on its way, takes it.
    void add(const QString &name, bool folder = false);

    // `name` when it is free, else the first free one of "notes 2.txt", "notes 3.txt", ...
    QString freeName(const QString &name) const;

private:
    // By the name's composed form; true for a folder.
    QHash<QString, bool> m_entries;
};

} // namespace brevanto
