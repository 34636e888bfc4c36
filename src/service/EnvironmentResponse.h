#pragma once

#include "model/Environment.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace brevanto {

// The answer that carries one environment: the default one, a fetched, updated, replaced or
// created one.
struct EnvironmentResponse {
    AgentEnvironment environment;

    static EnvironmentResponse fromJson(const QJsonValue &value, const QString &path = {});
};

// Body of an environment start that names the agent it readies the computer for.
struct StartRequest {
    std::optional<QString> agentId;

    QJsonObject toJson() const;
};

// One entry of an environment's whole file tree, as far as its storage use needs it.
struct FileNode {
    std::optional<QString> name;
    std::optional<QString> path;
    std::optional<QString> type;
    std::optional<qint64> size;
    std::optional<qint64> sizeBytes;
    std::optional<QList<FileNode>> children;

    // The entry's own bytes ("size", else "sizeBytes", else 0) plus everything below it.
    // A folder's own size counts on top of its contents.
    qint64 totalSize() const;

    static FileNode fromJson(const QJsonValue &value, const QString &path = {});
};

// The answer of the whole-tree listing of an environment's files. The service answers under
// either key; "files" wins when both are there.
struct FilesResponse {
    std::optional<QList<FileNode>> files;
    std::optional<QList<FileNode>> data;

    // Sum of the top-level entries' total sizes.
    qint64 totalSize() const;

    static FilesResponse fromJson(const QJsonValue &value, const QString &path = {});
};

} // namespace brevanto
