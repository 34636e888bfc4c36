/*
 * Loads fixture files and turns work-log steps into short strings, so a test can compare a whole
 * list of steps at once.
 */
#pragma once

#include "threads/WorkLogEntry.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

// Helpers shared by the thread-store tests.
namespace brevanto::test {

inline QByteArray threadsFixture(const QString &name)
{
    // THREADS_FIXTURES_DIR has to expand to a string literal, since it is joined with "/" at
    // compile time.
    QFile file(QStringLiteral(THREADS_FIXTURES_DIR "/") + name);
    // qFatal ends the run here; an empty array would only surface later as a puzzling mismatch.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

inline QString typeName(WorkLogType type)
{
    // There is no default branch, so a compiler can warn about an unhandled enumerator.
    switch (type) {
    case WorkLogType::reasoning: return QStringLiteral("reasoning");
    case WorkLogType::toolCall: return QStringLiteral("toolCall");
    case WorkLogType::toolResult: return QStringLiteral("toolResult");
    case WorkLogType::fileChange: return QStringLiteral("fileChange");
    case WorkLogType::text: return QStringLiteral("text");
    case WorkLogType::skill: return QStringLiteral("skill");
    case WorkLogType::deepResearch: return QStringLiteral("deepResearch");
    case WorkLogType::webSearch: return QStringLiteral("webSearch");
    case WorkLogType::imageGeneration: return QStringLiteral("imageGeneration");
    }
    return {};
}

// "type: content" per step, which reads well in a failure message.
inline QStringList describe(const QList<WorkLogEntry> &steps)
{
    QStringList out;
    for (const WorkLogEntry &step : steps)
        out.append(typeName(step.type) + QStringLiteral(": ") + step.content);
    return out;
}

} // namespace brevanto::test
