#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

namespace brevanto::standin {

// The scripted runs of a local trial, one for each kind of work the client shows, picked by the
// task's words: "research", "web search" (or "search"), "image" (or "picture", "photo"), "report"
// (or "document", "pdf"), "command" (or "shell", "terminal"), "long code" (a 200 KB code block
// in deltas of 64 characters, fast, to watch the window keep up), "long line" (the same with the
// block's code on one line), "log" (a 100,000-line log and twelve small outputs), "hebrew" (or
// "arabic", "right-to-left": a long right-to-left reply with English terms), "fail" (or "error":
// part of an answer, then the service's error event), "pieces" (an answer in pieces that ends with
// the run's completion and no whole message), "steps only" (a thought and a command, then the
// completion, no text), "think long" (a minute of silence before the short reply's first event);
// any other task gets the short reply. A run is its streamed events and the
// files it leaves in the workspace.
struct ScriptedRun {
    QString kind;
    QList<QJsonObject> events;
    QMap<QString, QByteArray> files; // workspace path (without "/workspace/") -> bytes
    // The pause between two events, when the run has its own pace.
    int pauseMs = -1;
    // How long the run thinks, silent, before its first event.
    int thinkingMs = 0;
    // The thread's status once the run has sent its last event.
    QString endStatus = QStringLiteral("completed");
};

class TaskRuns {
public:
    // The run's kind for a task: "research", "search", "image", "report", "command", "code",
    // "line", "log", "rtl", "fail", "pieces", "steps", "slow", "think" or "short".
    static QString kindFor(const QString &task);
    // The run of `kind`; `imageBase` is the origin that serves the search results' pictures.
    static ScriptedRun make(const QString &kind, const QString &imageBase);
    // Whether the run of `task` refuses to be stopped ("unstoppable"), to try how a client tells a
    // refused stop.
    static bool refusesStop(const QString &task);
};

} // namespace brevanto::standin
