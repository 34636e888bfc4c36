/*
 * Reads the answers about one environment and about its whole file tree, and adds up the bytes in
 * that tree. Parsing and summing both recurse: a node reads its children with its own parser, and
 * its total calls the list sum, which calls each child's total. Additions go through one clamping
 * helper, so a huge tree gives a limit value and not a wrapped one.
 */
#include "EnvironmentResponse.h"

#include "platform/Json.h"

#include <limits>

namespace brevanto {

namespace {

// A tree whose sizes leave the 64-bit range stops at the range's end rather than wrapping.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // Two numbers overflow only when they have the same sign, so the sign of b alone tells which
    // end was passed.
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

qint64 sumOf(const QList<FileNode> &nodes)
{
    qint64 total = 0;
    for (const FileNode &node : nodes)
        total = saturatingAdd(total, node.totalSize());
    return total;
}

} // namespace

EnvironmentResponse EnvironmentResponse::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    return {r.record(u"environment", &AgentEnvironment::fromJson)};
}

QJsonObject StartRequest::toJson() const
{
    QJsonObject out;
    json::putOptional(out, QStringLiteral("agentId"), agentId);
    return out;
}

qint64 FileNode::totalSize() const
{
    // A present "size" of 0 still wins over "sizeBytes"; only an absent one falls through.
    const qint64 own = size ? *size : sizeBytes.value_or(0);
    return children ? saturatingAdd(own, sumOf(*children)) : own;
}

FileNode FileNode::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    FileNode out;
    out.name = r.optionalString(u"name");
    out.path = r.optionalString(u"path");
    out.type = r.optionalString(u"type");
    out.size = r.optionalInteger(u"size");
    out.sizeBytes = r.optionalInteger(u"sizeBytes");
    out.children = r.optionalList(u"children", &FileNode::fromJson);
    return out;
}

qint64 FilesResponse::totalSize() const
{
    // Presence decides, not content: an empty "files" list gives 0 even when "data" has entries.
    if (files)
        return sumOf(*files);
    if (data)
        return sumOf(*data);
    return 0;
}

FilesResponse FilesResponse::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    FilesResponse out;
    out.files = r.optionalList(u"files", &FileNode::fromJson);
    out.data = r.optionalList(u"data", &FileNode::fromJson);
    return out;
}

} // namespace brevanto
