#pragma once

#include "model/Thread.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brevanto {

// The stored run log of a thread. Only read, never written.

struct DeepResearchMetadata {
    std::optional<QString> sessionId{};
    std::optional<QString> event{};
    std::optional<QString> topic{};
    std::optional<QString> thinkingSummary{};
    std::optional<QString> thinkingPhase{};
    std::optional<QString> reportFile{};
    std::optional<qint64> sourcesCount{};
    std::optional<QStringList> sources{};
    std::optional<qint64> elapsedSeconds{};
    std::optional<QString> errorMessage{};

    static DeepResearchMetadata fromJson(const QJsonValue &value, const QString &path = {});
};

struct LogMetadata {
    // Read like MessageLogMetadata's: a list that fails to read leaves it absent.
    std::optional<QList<MessageAttachment>> attachments{};
    std::optional<QStringList> filePaths{};
    std::optional<QStringList> changeKinds{};
    std::optional<QString> result{};
    std::optional<QString> command{};
    std::optional<QString> output{};
    std::optional<QString> toolName{};
    std::optional<QString> serverName{};
    std::optional<DeepResearchMetadata> deepResearch{};

    static LogMetadata fromJson(const QJsonValue &value, const QString &path = {});
};

struct LogEntry {
    QString time{};
    QString message{};
    QString type{};
    std::optional<QString> eventType{};
    std::optional<bool> isUserMessage{};
    std::optional<bool> isReasoning{};
    std::optional<bool> isActionSummary{};
    std::optional<bool> isPlanning{};
    std::optional<bool> isLLMResponse{};
    std::optional<LogMetadata> metadata{};

    static LogEntry fromJson(const QJsonValue &value, const QString &path = {});

    // `time`, "-", then the first 20 user-perceived characters of `message`. Entries that agree
    // in both share an identity.
    QString id() const;
};

struct ThreadLogsResponse {
    QList<LogEntry> logs{};
    QString threadId{};
    std::optional<QString> status{};
    std::optional<QString> duration{};
    std::optional<double> totalCost{};
    std::optional<qint64> inputTokens{};
    std::optional<qint64> outputTokens{};

    static ThreadLogsResponse fromJson(const QJsonValue &value, const QString &path = {});
};

// A file that a run created or modified, built on this device and never serialised.
struct CreatedFile {
    QString id{};
    // As the run reported it: absolute under "/workspace/" or relative to the workspace.
    QString path{};
    // "created", "modified" or the change kind the run log names.
    QString kind{};
};

} // namespace brevanto
