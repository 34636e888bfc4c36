#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace brevanto {

// An agent as the service reports it. Two agents are equal only when every field is.
struct Agent {
    QString id{};
    QString name{};
    std::optional<QString> description{};
    std::optional<QString> model{};
    std::optional<QString> instructions{};
    std::optional<QString> reasoningEffort{};
    std::optional<QStringList> enabledSkills{};
    std::optional<bool> isDefault{};
    std::optional<bool> isSystem{};
    std::optional<QString> createdAt{};
    std::optional<QString> updatedAt{};

    static Agent fromJson(const QJsonValue &value, const QString &path = {});
    QJsonObject toJson() const;

    // "Default" without a model, the known models' names, any other id unchanged.
    QString modelDisplayName() const;
    // "Medium" without an effort, the known efforts capitalised, any other text unchanged.
    QString reasoningEffortDisplayName() const;

    friend bool operator==(const Agent &, const Agent &) = default;
};
size_t qHash(const Agent &agent, size_t seed = 0);

struct CreateAgentRequest {
    std::optional<QString> id{};
    QString name{};
    std::optional<QString> description{};
    std::optional<QString> model{};
    std::optional<QString> instructions{};
    std::optional<QString> reasoningEffort{};
    std::optional<QStringList> enabledSkills{};
    // The agent program the service runs for this agent.
    std::optional<QString> binary{};
    std::optional<bool> isDefault{};
    std::optional<bool> isSystem{};

    QJsonObject toJson() const;
};

// Carries only what the edit changes.
struct UpdateAgentRequest {
    std::optional<QString> name{};
    std::optional<QString> description{};
    std::optional<QString> model{};
    std::optional<QString> instructions{};
    std::optional<QString> reasoningEffort{};
    std::optional<QStringList> enabledSkills{};

    QJsonObject toJson() const;
};

// One entry of the built-in skill catalogue; never sent or received.
struct Skill {
    QString id{};
    QString name{};
    QString tagline{};
    QString description{};
    QString iconName{};
    // "purple", "blue", "pink", "orange", "red" or "green".
    QString accentColor{};
    QStringList capabilities{};
    QStringList useCases{};

    friend bool operator==(const Skill &, const Skill &) = default;
};
size_t qHash(const Skill &skill, size_t seed = 0);

} // namespace brevanto
