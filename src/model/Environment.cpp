/*
 * Reads environments and their nested parts from the service's JSON, writes them back, and decides
 * which runtime versions to show. AgentEnvironment::fromJson hands nested objects and lists of
 * records to the fromJson of their own type, and toJson mirrors it through the helpers of
 * model/Coding.h. Optional fields keep absence apart from emptiness: an absent list stays out of
 * the written object, while a present empty one is written as []. The hashes follow each type's
 * equality, so a change to one has to be matched in the other.
 */
#include "Environment.h"

#include "model/Coding.h"

namespace brevanto {

using coding::optionalHash;
using coding::putOptionalList;
using coding::putOptionalRecord;

// MARK: runtimes

RuntimeConfig RuntimeConfig::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    RuntimeConfig out;
    out.python = r.optionalString(u"python");
    out.nodejs = r.optionalString(u"nodejs");
    out.go = r.optionalString(u"go");
    out.rust = r.optionalString(u"rust");
    out.java = r.optionalString(u"java");
    out.ruby = r.optionalString(u"ruby");
    out.php = r.optionalString(u"php");
    return out;
}

QJsonObject RuntimeConfig::toJson() const
{
    QJsonObject o;
    json::putOptional(o, QStringLiteral("python"), python);
    json::putOptional(o, QStringLiteral("nodejs"), nodejs);
    json::putOptional(o, QStringLiteral("go"), go);
    json::putOptional(o, QStringLiteral("rust"), rust);
    json::putOptional(o, QStringLiteral("java"), java);
    json::putOptional(o, QStringLiteral("ruby"), ruby);
    json::putOptional(o, QStringLiteral("php"), php);
    return o;
}

// The set is built once, on the first call, and shared afterwards, so the returned reference stays
// valid for callers that keep it. PHP is left without a version, so an environment showing the
// defaults shows none for it.
const RuntimeConfig &RuntimeConfig::defaultRuntimes()
{
    static const RuntimeConfig runtimes{
        .python = QStringLiteral("3.12"),
        .nodejs = QStringLiteral("22"),
        .go = QStringLiteral("1.23"),
        .rust = QStringLiteral("stable"),
        .java = QStringLiteral("21"),
        .ruby = QStringLiteral("3.3"),
        .php = std::nullopt,
    };
    return runtimes;
}

bool RuntimeConfig::hasAnyRuntime() const
{
    // The loop runs over pointers to the members, which avoids copying seven optional strings. A
    // runtime added to the struct must be added here too, or a set naming only that one would
    // count as empty.
    for (const std::optional<QString> *version : {&python, &nodejs, &go, &rust, &java, &ruby, &php}) {
        // Presence alone is not enough: a set holding only python "" gives false, while python ""
        // with go "1.23" gives true.
        if (*version && !(*version)->isEmpty())
            return true;
    }
    return false;
}

// The result refers to a member of this environment or to the shared defaults, never to a copy. It
// must not outlive the environment or a reassignment of its sets, so don't keep a reference
// obtained from a temporary.
const RuntimeConfig &AgentEnvironment::shownRuntimes() const
{
    if (runtimes && runtimes->hasAnyRuntime())
        return *runtimes;
    if (packageVersions && packageVersions->hasAnyRuntime())
        return *packageVersions;
    // Reached only when neither set names a version. With runtimes holding python "" and no
    // packageVersions, that empty set is returned here, so a person who removed every runtime does
    // not see the defaults come back.
    if (runtimes)
        return *runtimes;
    if (packageVersions)
        return *packageVersions;
    return RuntimeConfig::defaultRuntimes();
}

size_t qHash(const RuntimeConfig &c, size_t seed)
{
    // Equality compares all seven versions, so all seven may enter the hash. Each goes through
    // optionalHash because an absent version and a present "" are unequal.
    return qHashMulti(seed, optionalHash(c.python), optionalHash(c.nodejs), optionalHash(c.go),
                      optionalHash(c.rust), optionalHash(c.java), optionalHash(c.ruby),
                      optionalHash(c.php));
}

// MARK: MCP servers, context files, packages

McpServer McpServer::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    McpServer out;
    const std::optional<QString> id = r.optionalString(u"id");
    // The test is for presence, not for text, so an id of "" is kept. Since a server without an id
    // gets a new one at each reading, reading the same JSON twice gives two servers that compare
    // unequal.
    out.id = id ? *id : Uuid::make();
    out.name = r.string(u"name");
    out.type = r.string(u"type");
    out.command = r.optionalString(u"command");
    out.args = r.optionalList(u"args", &json::toString);
    out.url = r.optionalString(u"url");
    out.bearerToken = r.optionalString(u"bearerToken");
    // An env object without entries still yields a present, empty map, which toJson writes as {}
    // rather than leaving the key out.
    if (const std::optional<QJsonObject> env = r.optionalObjectValue(u"env")) {
        QMap<QString, QString> map;
        const QString envPath = r.pathOf(u"env");
        // Each value is read with a path made of the env path and its own key, so that the path
        // identifies the single variable being read.
        for (auto it = env->constBegin(); it != env->constEnd(); ++it)
            map.insert(it.key(), json::toString(it.value(), json::joinPath(envPath, it.key())));
        out.env = map;
    }
    out.enabled = r.optionalBoolean(u"enabled");
    return out;
}

QJsonObject McpServer::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("type"), type);
    json::putOptional(o, QStringLiteral("command"), command);
    putOptionalList(o, QStringLiteral("args"), args);
    json::putOptional(o, QStringLiteral("url"), url);
    json::putOptional(o, QStringLiteral("bearerToken"), bearerToken);
    if (env) {
        QJsonObject envObject;
        for (auto it = env->constBegin(); it != env->constEnd(); ++it)
            envObject.insert(it.key(), it.value());
        o.insert(QStringLiteral("env"), envObject);
    }
    json::putOptional(o, QStringLiteral("enabled"), enabled);
    return o;
}

size_t qHash(const McpServer &server, size_t seed)
{
    // Equality looks at id alone, so nothing else may be hashed: two servers with the same id but
    // different commands are equal and must land in the same bucket of a QHash or QSet.
    return qHash(server.id, seed);
}

DocumentationFile DocumentationFile::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    DocumentationFile out;
    out.id = r.string(u"id");
    out.name = r.string(u"name");
    out.content = r.string(u"content");
    out.mimeType = r.optionalString(u"mimeType");
    return out;
}

QJsonObject DocumentationFile::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("content"), content);
    json::putOptional(o, QStringLiteral("mimeType"), mimeType);
    return o;
}

size_t qHash(const DocumentationFile &file, size_t seed)
{
    return qHashMulti(seed, file.id, file.name, file.content, optionalHash(file.mimeType));
}

PackagesConfig PackagesConfig::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    PackagesConfig out;
    // The three lists are read independently, and an absent one is not turned into an empty one,
    // so writing the record back does not add keys.
    out.system = r.optionalList(u"system", &json::toString);
    out.python = r.optionalList(u"python", &json::toString);
    out.node = r.optionalList(u"node", &json::toString);
    return out;
}

QJsonObject PackagesConfig::toJson() const
{
    QJsonObject o;
    putOptionalList(o, QStringLiteral("system"), system);
    putOptionalList(o, QStringLiteral("python"), python);
    putOptionalList(o, QStringLiteral("node"), node);
    return o;
}

size_t qHash(const PackagesConfig &p, size_t seed)
{
    return qHashMulti(seed, optionalHash(p.system), optionalHash(p.python), optionalHash(p.node));
}

// MARK: environments

AgentEnvironment AgentEnvironment::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    AgentEnvironment out;
    out.id = r.string(u"id");
    out.name = r.string(u"name");
    out.description = r.optionalString(u"description");
    // Both sets have the same shape but are kept apart, because shownRuntimes() prefers a version
    // named in runtimes over packageVersions.
    out.runtimes = r.optionalRecord(u"runtimes", &RuntimeConfig::fromJson);
    out.packageVersions = r.optionalRecord(u"packageVersions", &RuntimeConfig::fromJson);
    out.internetAccess = r.optionalBoolean(u"internetAccess");
    out.estimatedStorageMB = r.optionalNumber(u"estimatedStorageMB");
    out.isDefault = r.optionalBoolean(u"isDefault");
    out.isSystem = r.optionalBoolean(u"isSystem");
    out.createdAt = r.optionalString(u"createdAt");
    out.updatedAt = r.optionalString(u"updatedAt");
    // Variables and secrets get new ids at every reading, so non-empty lists from two readings of
    // the same JSON compare unequal even when keys and values agree.
    out.environmentVariables =
        r.optionalList(u"environmentVariables", &EnvironmentVariable::fromJson);
    out.secrets = r.optionalList(u"secrets", &EnvironmentSecret::fromJson);
    out.setupScripts = r.optionalList(u"setupScripts", &json::toString);
    out.mcpServers = r.optionalList(u"mcpServers", &McpServer::fromJson);
    out.documentation = r.optionalList(u"documentation", &DocumentationFile::fromJson);
    out.packages = r.optionalRecord(u"packages", &PackagesConfig::fromJson);
    out.dockerfileExtensions = r.optionalString(u"dockerfileExtensions");
    return out;
}

QJsonObject AgentEnvironment::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), name);
    json::putOptional(o, QStringLiteral("description"), description);
    putOptionalRecord(o, QStringLiteral("runtimes"), runtimes);
    putOptionalRecord(o, QStringLiteral("packageVersions"), packageVersions);
    json::putOptional(o, QStringLiteral("internetAccess"), internetAccess);
    json::putOptional(o, QStringLiteral("estimatedStorageMB"), estimatedStorageMB);
    json::putOptional(o, QStringLiteral("isDefault"), isDefault);
    json::putOptional(o, QStringLiteral("isSystem"), isSystem);
    json::putOptional(o, QStringLiteral("createdAt"), createdAt);
    json::putOptional(o, QStringLiteral("updatedAt"), updatedAt);
    putOptionalList(o, QStringLiteral("environmentVariables"), environmentVariables);
    // Values are written as they are held: a secret read as secretMask() and left alone goes out
    // as the mask again. The ids of the entries are not written.
    putOptionalList(o, QStringLiteral("secrets"), secrets);
    putOptionalList(o, QStringLiteral("setupScripts"), setupScripts);
    putOptionalList(o, QStringLiteral("mcpServers"), mcpServers);
    putOptionalList(o, QStringLiteral("documentation"), documentation);
    putOptionalRecord(o, QStringLiteral("packages"), packages);
    json::putOptional(o, QStringLiteral("dockerfileExtensions"), dockerfileExtensions);
    return o;
}

size_t qHash(const AgentEnvironment &environment, size_t seed)
{
    // Equality also needs updatedAt to agree, so two revisions of one environment share a hash yet
    // remain distinct keys. Equal values always have equal ids, which is all the hash requires.
    return qHash(environment.id, seed);
}

QJsonObject CreateEnvironmentRequest::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    json::putOptional(o, QStringLiteral("description"), description);
    putOptionalRecord(o, QStringLiteral("runtimes"), runtimes);
    json::putOptional(o, QStringLiteral("internetAccess"), internetAccess);
    return o;
}

QJsonObject UpdateEnvironmentRequest::toJson() const
{
    // Even the name is optional here, unlike in a create request. For lists the sender chooses
    // between two meanings: setupScripts without a value leaves the key out, while an empty list
    // is written as "setupScripts": [].
    QJsonObject o;
    json::putOptional(o, QStringLiteral("name"), name);
    json::putOptional(o, QStringLiteral("description"), description);
    putOptionalRecord(o, QStringLiteral("runtimes"), runtimes);
    putOptionalList(o, QStringLiteral("environmentVariables"), environmentVariables);
    putOptionalList(o, QStringLiteral("secrets"), secrets);
    putOptionalList(o, QStringLiteral("setupScripts"), setupScripts);
    putOptionalList(o, QStringLiteral("mcpServers"), mcpServers);
    putOptionalList(o, QStringLiteral("documentation"), documentation);
    json::putOptional(o, QStringLiteral("internetAccess"), internetAccess);
    putOptionalRecord(o, QStringLiteral("packages"), packages);
    json::putOptional(o, QStringLiteral("dockerfileExtensions"), dockerfileExtensions);
    return o;
}

} // namespace brevanto
