#pragma once

#include "service/FileKind.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace brevanto {

// One entry of a folder listing of an environment's workspace. `path` is also its identity.
struct EnvironmentFile {
    QString path;
    qint64 size = 0;
    // As the service writes it; never parsed here.
    QString lastModified;
    // "directory" for a folder; anything else is a file.
    QString type;
    std::optional<bool> hasChildren;

    const QString &id() const { return path; }
    FileKind fileKind() const;

    static EnvironmentFile fromJson(const QJsonValue &value, const QString &path = {});
    QJsonObject toJson() const;

    friend bool operator==(const EnvironmentFile &, const EnvironmentFile &) = default;
};

size_t qHash(const EnvironmentFile &file, size_t seed = 0);

// The answer of a folder listing. Only `files` is used; the rest is read so that a malformed
// answer is refused as a whole.
struct ListFilesResponse {
    QString environmentId;
    QString path;
    qint64 depth = 0;
    QList<EnvironmentFile> files;
    qint64 count = 0;

    static ListFilesResponse fromJson(const QJsonValue &value, const QString &path = {});
};

// Body of making a folder.
struct CreateDirectoryRequest {
    QString path;

    QJsonObject toJson() const;
};

// Body of moving or renaming an entry.
struct MoveFileRequest {
    QString sourcePath;
    QString destPath;

    QJsonObject toJson() const;
};

} // namespace brevanto
