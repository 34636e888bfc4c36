#pragma once

#include "model/RawValue.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace brevanto {

// Who wrote a message. A message keeps its role as text; a text outside the three cases counts
// as `user` wherever the role is looked at (see ThreadMessage::messageRole).
enum class ThreadMessageRole { user, assistant, system };

template <>
std::optional<ThreadMessageRole> fromRawValue<ThreadMessageRole>(const QString &raw);
QString rawValue(ThreadMessageRole role);

// The applications through which a thread can be started, in their fixed order. The first case
// is the one this client sends when it creates a thread.
enum class ClientApplication {
    ios,
    web,
    android,
    api,
    cli,
    email,
    telegram,
    discord,
    slack,
    schedule,
    github,
};

template <>
std::optional<ClientApplication> fromRawValue<ClientApplication>(const QString &raw);
QString rawValue(ClientApplication application);
// Every case, in order.
const QList<ClientApplication> &clientApplicationCases();

// An attachment record as the service stores it with a message or a run-log entry. The client
// turns each one into a MessageAttachment at once (MessageAttachment::fromRecord).
struct APIAttachment {
    std::optional<QString> id{};
    std::optional<QString> name{};
    std::optional<QString> filename{};
    std::optional<QString> type{};
    std::optional<QString> workspacePath{};
    std::optional<QString> path{};
    std::optional<QString> url{};

    static APIAttachment fromJson(const QJsonValue &value, const QString &path = {});
    QJsonObject toJson() const;
};

// An attachment as the client holds it with a message.
struct MessageAttachment {
    QString id{};
    QString name{};
    QString type{};
    std::optional<QString> workspacePath{};
    // Bytes of an image the user has just sent, kept on this device only: never read or written.
    std::optional<QByteArray> imageData{};

    static MessageAttachment fromJson(const QJsonValue &value, const QString &path = {});
    QJsonObject toJson() const;

    // Fills what the record leaves out: a fresh id, the name "Unknown", the type "file".
    static MessageAttachment fromRecord(const APIAttachment &record);

    // Reads a list of service attachment records leniently: a list that fails to read for any
    // reason gives none instead of failing whatever holds it.
    static std::optional<QList<MessageAttachment>> fromRecordList(const QJsonValue &value,
                                                                  const QString &path = {});
};

// Run data the service keeps with a message; only its attachments are read.
struct MessageLogMetadata {
    std::optional<QList<MessageAttachment>> attachments{};

    static MessageLogMetadata fromJson(const QJsonValue &value, const QString &path = {});
    QJsonObject toJson() const;
};

struct ThreadMessage {
    // Made afresh at every reading when the service sends none.
    QString id{};
    QString role{};
    QString content{};
    std::optional<QString> createdAt{};
    std::optional<QList<MessageAttachment>> attachments{};
    std::optional<MessageLogMetadata> logMetadata{};

    static ThreadMessage fromJson(const QJsonValue &value, const QString &path = {});
    QJsonObject toJson() const;

    // The role as a case; any text outside the three counts as `user`.
    ThreadMessageRole messageRole() const;
};

struct Thread {
    QString id{};
    std::optional<QString> environmentId{};
    std::optional<QString> agentId{};
    std::optional<QString> appId{};
    std::optional<QString> title{};
    std::optional<QString> status{};
    // The three counters read as 0 when missing or null and are always written.
    qint64 messageCount = 0;
    qint64 totalTokens = 0;
    qint64 totalCT = 0;
    QString createdAt{};
    std::optional<QString> updatedAt{};
    std::optional<QString> environmentName{};
    std::optional<QString> agentName{};
    std::optional<QString> lastMessagePreview{};

    static Thread fromJson(const QJsonValue &value, const QString &path = {});
    QJsonObject toJson() const;
};

struct CreateThreadRequest {
    QString environmentId{};
    std::optional<QString> agentId{};
    std::optional<QString> title{};
    std::optional<QString> appId{};

    QJsonObject toJson() const;
};

struct CreateThreadResponse {
    Thread thread{};

    static CreateThreadResponse fromJson(const QJsonValue &value, const QString &path = {});
};

struct SendMessageRequest {
    struct Attachment {
        QString id{};
        QString filename{};
        QString type{};
        std::optional<QString> workspacePath{};
        std::optional<QString> mimeType{};
        std::optional<qint64> size{};
        std::optional<QString> url{};

        QJsonObject toJson() const;
    };

    struct AgentConfig {
        std::optional<QString> model{};
        std::optional<QString> instructions{};
        std::optional<QString> reasoningEffort{};

        QJsonObject toJson() const;
    };

    QString content{};
    // None leaves the key out; an empty list is written as [].
    std::optional<QList<Attachment>> attachments{};
    std::optional<AgentConfig> agentConfig{};
    std::optional<bool> isFollowUp{};

    QJsonObject toJson() const;
};

} // namespace brevanto
