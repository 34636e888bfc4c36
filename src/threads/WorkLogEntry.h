#pragma once

#include "model/RunLog.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

namespace brevanto {

// One step of a run's work log: reasoning, a command with its output, a file change, a web
// search, deep research, a generated image, a skill. Steps live in memory only; they are rebuilt
// from the service's data whenever needed and never encoded or sent.
struct WorkLogEntry {
    enum class WorkLogType {
        reasoning,
        toolCall,
        toolResult,
        fileChange,
        // No producer makes these, but every consumer skips them.
        text,
        skill,
        deepResearch,
        webSearch,
        imageGeneration,
    };

    // The step's identity in lists; kept when an open step gets its output.
    QUuid id;
    WorkLogType type = WorkLogType::toolResult;
    // The title line: reasoning text, command, query, topic, prompt or skill label.
    QString content;
    // When the step was made: this client's clock for a streamed step, the run log's own time
    // for a stored one.
    QDateTime timestamp;
    std::optional<QString> command;
    std::optional<QString> output;
    std::optional<QString> skillName;
    std::optional<DeepResearchMetadata> deepResearch;

    // A new step with a fresh id, stamped `timestamp` (now, when not given).
    static WorkLogEntry make(WorkLogType type, QString content, QDateTime timestamp = {});

    // The title of a skill step: "Using <name> Skill", or "Using Skill" without a name.
    static QString skillTitle(const std::optional<QString> &skillName);

    // A web search or deep research that still waits for its result.
    bool isOpen() const;
    // The same step with its output filled in; everything else, the id included, unchanged.
    WorkLogEntry withOutput(std::optional<QString> output) const;
};

using WorkLogType = WorkLogEntry::WorkLogType;

} // namespace brevanto

// Every member moves as its bytes, so a long work log grows without copying its steps one by one.
Q_DECLARE_TYPEINFO(brevanto::WorkLogEntry, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(brevanto::WorkLogEntry)
