#pragma once

#include "platform/Json.h"
#include "platform/Uuid.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace brevanto {

// The service sends every stored secret value, and every stored bearer token of an "http" MCP
// server, as this mask: eight U+2022 BULLET characters.
inline const QString &secretMask()
{
    static const QString mask(8, QChar(0x2022));
    return mask;
}

// Runtime versions of an environment; the empty text means no version.
struct RuntimeConfig {
    std::optional<QString> python{};
    std::optional<QString> nodejs{};
    std::optional<QString> go{};
    std::optional<QString> rust{};
    std::optional<QString> java{};
    std::optional<QString> ruby{};
    std::optional<QString> php{};

    static RuntimeConfig fromJson(const QJsonValue &value, const QString &path = {});
    QJsonObject toJson() const;

    // The versions shown and preselected for an environment that carries no runtime set at all.
    static const RuntimeConfig &defaultRuntimes();
    // Whether any runtime holds a version of at least one character (blanks count).
    bool hasAnyRuntime() const;

    friend bool operator==(const RuntimeConfig &, const RuntimeConfig &) = default;
};
size_t qHash(const RuntimeConfig &config, size_t seed = 0);

// A variable or a secret of an environment: the same shape, two distinct types. `id` lives only
// on this device: it is made afresh at every reading and never written.
template <class Kind>
struct EnvironmentEntry {
    QString id{};
    QString key{};
    QString value{};

    static EnvironmentEntry fromJson(const QJsonValue &json, const QString &path = {})
    {
        const JsonObjectReader r(json, path);
        EnvironmentEntry out;
        out.id = Uuid::make();
        out.key = r.string(u"key");
        out.value = r.string(u"value");
        return out;
    }
    QJsonObject toJson() const
    {
        return {{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
    }

    friend bool operator==(const EnvironmentEntry &, const EnvironmentEntry &) = default;
};
template <class Kind>
size_t qHash(const EnvironmentEntry<Kind> &entry, size_t seed = 0)
{
    return qHashMulti(seed, entry.id, entry.key, entry.value);
}

struct EnvironmentVariableKind;
struct EnvironmentSecretKind;
using EnvironmentVariable = EnvironmentEntry<EnvironmentVariableKind>;
// A stored secret's value arrives as secretMask().
using EnvironmentSecret = EnvironmentEntry<EnvironmentSecretKind>;

// A Model Context Protocol server offered to the agent. Identified by `id` alone.
struct McpServer {
    QString id{};
    QString name{};
    // "stdio" or "http".
    QString type{};
    std::optional<QString> command{};
    std::optional<QStringList> args{};
    std::optional<QString> url{};
    // A stored token arrives as secretMask().
    std::optional<QString> bearerToken{};
    std::optional<QMap<QString, QString>> env{};
    std::optional<bool> enabled{};

    // A missing or null "id" gets a fresh UUID text, which is written like any other.
    static McpServer fromJson(const QJsonValue &value, const QString &path = {});
    QJsonObject toJson() const;

    friend bool operator==(const McpServer &a, const McpServer &b) { return a.id == b.id; }
};
size_t qHash(const McpServer &server, size_t seed = 0);

// A context file given to the agent.
struct DocumentationFile {
    QString id{};
    QString name{};
    QString content{};
    std::optional<QString> mimeType{};

    static DocumentationFile fromJson(const QJsonValue &value, const QString &path = {});
    QJsonObject toJson() const;

    friend bool operator==(const DocumentationFile &, const DocumentationFile &) = default;
};
size_t qHash(const DocumentationFile &file, size_t seed = 0);

struct PackagesConfig {
    std::optional<QStringList> system{};
    std::optional<QStringList> python{};
    std::optional<QStringList> node{};

    static PackagesConfig fromJson(const QJsonValue &value, const QString &path = {});
    QJsonObject toJson() const;

    friend bool operator==(const PackagesConfig &, const PackagesConfig &) = default;
};
size_t qHash(const PackagesConfig &packages, size_t seed = 0);

// One environment with its whole configuration. Two values are equal when `id` and `updatedAt`
// agree, whatever else differs; the hash covers `id` alone.
struct AgentEnvironment {
    QString id{};
    QString name{};
    std::optional<QString> description{};
    std::optional<RuntimeConfig> runtimes{};
    std::optional<RuntimeConfig> packageVersions{};
    std::optional<bool> internetAccess{};
    // Megabytes of 1,048,576 bytes.
    std::optional<double> estimatedStorageMB{};
    std::optional<bool> isDefault{};
    std::optional<bool> isSystem{};
    std::optional<QString> createdAt{};
    std::optional<QString> updatedAt{};
    std::optional<QList<EnvironmentVariable>> environmentVariables{};
    std::optional<QList<EnvironmentSecret>> secrets{};
    std::optional<QStringList> setupScripts{};
    std::optional<QList<McpServer>> mcpServers{};
    std::optional<QList<DocumentationFile>> documentation{};
    std::optional<PackagesConfig> packages{};
    std::optional<QString> dockerfileExtensions{};

    static AgentEnvironment fromJson(const QJsonValue &value, const QString &path = {});
    QJsonObject toJson() const;

    // The runtime versions the environment is shown with, on its page and in its editor: its own
    // set when that names a version, else the versions installed by the service when those name
    // one, else none when it carries a set that names none (every runtime taken out). Only an
    // environment that carries no set at all shows the default versions.
    const RuntimeConfig &shownRuntimes() const;

    friend bool operator==(const AgentEnvironment &a, const AgentEnvironment &b)
    {
        return a.id == b.id && a.updatedAt == b.updatedAt;
    }
};
size_t qHash(const AgentEnvironment &environment, size_t seed = 0);

struct CreateEnvironmentRequest {
    QString name{};
    std::optional<QString> description{};
    std::optional<RuntimeConfig> runtimes{};
    std::optional<bool> internetAccess{};

    QJsonObject toJson() const;
};

// Carries only what its sender filled in; with nothing filled in it is the empty object.
struct UpdateEnvironmentRequest {
    std::optional<QString> name{};
    std::optional<QString> description{};
    std::optional<RuntimeConfig> runtimes{};
    std::optional<QList<EnvironmentVariable>> environmentVariables{};
    std::optional<QList<EnvironmentSecret>> secrets{};
    std::optional<QStringList> setupScripts{};
    std::optional<QList<McpServer>> mcpServers{};
    std::optional<QList<DocumentationFile>> documentation{};
    std::optional<bool> internetAccess{};
    std::optional<PackagesConfig> packages{};
    std::optional<QString> dockerfileExtensions{};

    QJsonObject toJson() const;
};

} // namespace brevanto
