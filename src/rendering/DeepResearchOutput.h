#pragma once

#include "threads/WorkLogEntry.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace brevanto {

// What the research tool wrote into a step's output, one JSON object per line, read in order.
struct ParsedDeepResearchOutput {
    enum class DeepResearchStatus { starting, thinking, researching, complete, error };

    DeepResearchStatus status = DeepResearchStatus::starting;
    std::optional<QString> topic;
    QStringList thinkingSummaries;
    std::optional<QString> reportFile;
    qint64 sourcesCount = 0;
    QStringList sources;
    qint64 elapsedSeconds = 0;
    std::optional<QString> errorMessage;

    bool operator==(const ParsedDeepResearchOutput &) const = default;
};

// Reads every line; what it cannot read it skips. Never fails.
ParsedDeepResearchOutput parseDeepResearchOutput(const std::optional<QString> &output);

// 125 -> "2m 5s", 59 -> "59s". Plain text, not a catalog key.
QString formatElapsed(qint64 seconds);

// The same parse for an output that keeps growing at its end while the step streams: the lines
// read before are neither read nor compared again, so each new event costs what its new lines
// cost. Gives exactly what parseDeepResearchOutput gives for the same text when the output only
// grows; an output that is shorter, or whose last line read is no longer where it was, is taken
// as a new output and read from its start.
class DeepResearchOutputReader {
public:
    const ParsedDeepResearchOutput &read(const std::optional<QString> &output);

private:
    void reset();
    void undoUnfinishedLine();
    void readUnfinishedLine(QStringView line);

    // Where the complete lines read so far end, and the end of the last of them as read.
    qsizetype m_readEnd = 0;
    QString m_lastLineEnd;
    // Where the text ended at the last read, and its end there: the unfinished line before that
    // holds no line break.
    qsizetype m_scanned = 0;
    QString m_scannedEnd;
    // The parse of the complete lines, with the unfinished last line applied on top when it says
    // something; what that line changed is undone before the next read.
    ParsedDeepResearchOutput m_state;
    struct UnfinishedLine {
        ParsedDeepResearchOutput before; // without the summaries, which only grow
        qsizetype summaries = 0;
    };
    std::optional<UnfinishedLine> m_unfinished;
};

// The values a deep-research box shows, preferring the step's record and falling back on its
// parsed output field by field.
struct DeepResearchFacts {
    std::optional<QString> researchTopic;
    QStringList thoughts;
    bool isComplete = false;
    bool hasError = false;
    bool hasOutput = false;
    qint64 elapsedSeconds = 0;
    qint64 sourcesCount = 0;
    QStringList sources;
    std::optional<QString> reportFile;
    std::optional<QString> errorMessage;

    static DeepResearchFacts of(const WorkLogEntry &log, const ParsedDeepResearchOutput &parsed);

    // All thoughts, or the last three unless every one is asked for.
    QStringList visibleThoughts(bool showAllThoughts) const;
};

} // namespace brevanto
