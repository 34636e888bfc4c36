/*
 * Converts workspace entries and folder listings from JSON into plain structs, and the bodies for
 * making a folder or moving an entry into JSON. A listing reads its entries by handing the
 * single-entry parser to the reader, so both share one set of keys. An entry's kind is worked out
 * from its type and path on each call and not stored, so it follows a change to either.
 */
#include "EnvironmentFile.h"

#include "platform/Json.h"

namespace brevanto {

FileKind EnvironmentFile::fileKind() const
{
    return FileKind::classify(type, path);
}

EnvironmentFile EnvironmentFile::fromJson(const QJsonValue &value, const QString &path)
{
    // The parameter `path` goes to the reader; the entry's own path comes from the "path" key
    // below.
    const JsonObjectReader r(value, path);
    EnvironmentFile out;
    out.path = r.string(u"path");
    out.size = r.integer(u"size");
    out.lastModified = r.string(u"lastModified");
    out.type = r.string(u"type");
    out.hasChildren = r.optionalBoolean(u"hasChildren");
    return out;
}

QJsonObject EnvironmentFile::toJson() const
{
    QJsonObject out{
        {QStringLiteral("path"), path},
        {QStringLiteral("size"), size},
        {QStringLiteral("lastModified"), lastModified},
        {QStringLiteral("type"), type},
    };
    json::putOptional(out, QStringLiteral("hasChildren"), hasChildren);
    return out;
}

size_t qHash(const EnvironmentFile &file, size_t seed)
{
    // An absent flag hashes as the mark 0, a present one as 1 followed by its value, so that
    // absent and false never collide by construction.
    const int children = file.hasChildren ? (*file.hasChildren ? 3 : 2) : 0;
    // Takes in every field the defaulted equality compares, so equal entries hash alike.
    return qHashMulti(seed, file.path, file.size, file.lastModified, file.type, children);
}

ListFilesResponse ListFilesResponse::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    ListFilesResponse out;
    out.environmentId = r.string(u"environmentId");
    out.path = r.string(u"path");
    out.depth = r.integer(u"depth");
    out.files = r.list(u"files", &EnvironmentFile::fromJson);
    out.count = r.integer(u"count");
    return out;
}

QJsonObject CreateDirectoryRequest::toJson() const
{
    return QJsonObject{{QStringLiteral("path"), path}};
}

QJsonObject MoveFileRequest::toJson() const
{
    return QJsonObject{{QStringLiteral("sourcePath"), sourcePath}, {QStringLiteral("destPath"), destPath}};
}

} // namespace brevanto
