/*
 * Carries agents between JSON and typed values and gives their settings readable names. An agent
 * read from JSON can be written back under the same keys, while the create and update requests are
 * only written, each with its own choice of fields. The display names are worked out from the
 * stored identifiers at each call and leave those untouched. The hashes let agents and skills
 * serve as keys in Qt's hashed containers.
 */
#include "Agent.h"

#include "model/Coding.h"

namespace brevanto {

using coding::optionalHash;
using coding::putOptionalList;

// The keys here are spelled again in toJson, so a field added to one needs adding to the other, or
// it is lost when an agent is read and written back.
Agent Agent::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    Agent out;
    out.id = r.string(u"id");
    out.name = r.string(u"name");
    out.description = r.optionalString(u"description");
    out.model = r.optionalString(u"model");
    out.instructions = r.optionalString(u"instructions");
    out.reasoningEffort = r.optionalString(u"reasoningEffort");
    out.enabledSkills = r.optionalList(u"enabledSkills", &json::toString);
    out.isDefault = r.optionalBoolean(u"isDefault");
    out.isSystem = r.optionalBoolean(u"isSystem");
    out.createdAt = r.optionalString(u"createdAt");
    out.updatedAt = r.optionalString(u"updatedAt");
    return out;
}

// The id and name are written even when empty; the other fields go through the optional helpers.
QJsonObject Agent::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), name);
    json::putOptional(o, QStringLiteral("description"), description);
    json::putOptional(o, QStringLiteral("model"), model);
    json::putOptional(o, QStringLiteral("instructions"), instructions);
    json::putOptional(o, QStringLiteral("reasoningEffort"), reasoningEffort);
    putOptionalList(o, QStringLiteral("enabledSkills"), enabledSkills);
    json::putOptional(o, QStringLiteral("isDefault"), isDefault);
    json::putOptional(o, QStringLiteral("isSystem"), isSystem);
    json::putOptional(o, QStringLiteral("createdAt"), createdAt);
    json::putOptional(o, QStringLiteral("updatedAt"), updatedAt);
    return o;
}

// Matches whole identifiers, case included. An unset model reads "Default", but one set to an
// empty string falls through to the end and comes back empty.
QString Agent::modelDisplayName() const
{
    if (!model)
        return QStringLiteral("Default");
    if (*model == u"claude-opus-4-6")
        return QStringLiteral("Claude Opus 4.6");
    if (*model == u"claude-sonnet-4-5")
        return QStringLiteral("Claude Sonnet 4.5");
    if (*model == u"claude-haiku-4-5")
        return QStringLiteral("Claude Haiku 4.5");
    // A model not listed above shows its raw identifier: "claude-x" stays "claude-x".
    return *model;
}

// Unset and "medium" both read "Medium", so the text cannot tell whether an effort was chosen.
QString Agent::reasoningEffortDisplayName() const
{
    if (!reasoningEffort)
        return QStringLiteral("Medium");
    if (*reasoningEffort == u"minimal")
        return QStringLiteral("Minimal");
    if (*reasoningEffort == u"low")
        return QStringLiteral("Low");
    if (*reasoningEffort == u"medium")
        return QStringLiteral("Medium");
    if (*reasoningEffort == u"high")
        return QStringLiteral("High");
    return *reasoningEffort;
}

// Equal agents must hash alike, so a field that equality ignores must not be mixed in here. The
// order of the fields affects the result.
size_t qHash(const Agent &a, size_t seed)
{
    return qHashMulti(seed, a.id, a.name, optionalHash(a.description), optionalHash(a.model),
                      optionalHash(a.instructions), optionalHash(a.reasoningEffort),
                      optionalHash(a.enabledSkills), optionalHash(a.isDefault),
                      optionalHash(a.isSystem), optionalHash(a.createdAt),
                      optionalHash(a.updatedAt));
}

// Only the name is written unconditionally.
QJsonObject CreateAgentRequest::toJson() const
{
    QJsonObject o;
    json::putOptional(o, QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), name);
    json::putOptional(o, QStringLiteral("description"), description);
    json::putOptional(o, QStringLiteral("model"), model);
    json::putOptional(o, QStringLiteral("instructions"), instructions);
    json::putOptional(o, QStringLiteral("reasoningEffort"), reasoningEffort);
    putOptionalList(o, QStringLiteral("enabledSkills"), enabledSkills);
    json::putOptional(o, QStringLiteral("binary"), binary);
    json::putOptional(o, QStringLiteral("isDefault"), isDefault);
    json::putOptional(o, QStringLiteral("isSystem"), isSystem);
    return o;
}

// No field is written unconditionally, and the agent's id is not part of the body, so the caller
// has to name the agent some other way.
QJsonObject UpdateAgentRequest::toJson() const
{
    QJsonObject o;
    json::putOptional(o, QStringLiteral("name"), name);
    json::putOptional(o, QStringLiteral("description"), description);
    json::putOptional(o, QStringLiteral("model"), model);
    json::putOptional(o, QStringLiteral("instructions"), instructions);
    json::putOptional(o, QStringLiteral("reasoningEffort"), reasoningEffort);
    putOptionalList(o, QStringLiteral("enabledSkills"), enabledSkills);
    return o;
}

size_t qHash(const Skill &s, size_t seed)
{
    return qHashMulti(seed, s.id, s.name, s.tagline, s.description, s.iconName, s.accentColor,
                      s.capabilities, s.useCases);
}

} // namespace brevanto
