#pragma once

#include "model/Thread.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace brevanto {

// What a thread row shows, derived from the thread record alone.
class ThreadRowModel {
public:
    ThreadRowModel() = delete;

    // A run is in progress: the status is exactly "active" or "running".
    static bool isRunning(const Thread &thread);
    // The title, or the catalog's name for an untitled thread.
    static QString titleText(const Thread &thread);
    // The symbol of the application that created the thread; "curlybraces" when unknown.
    static QString originSymbol(const std::optional<QString> &appId);

    // The creation time as the row shows it: "HH:mm" today, "yesterday" the day before, "MMM d"
    // any other day; empty when `createdAt` is no internet date-time. Days are the user's local
    // days around `now`.
    static QString timeText(const QString &createdAt, const QDateTime &now);
    static QString relativeTime(const QDateTime &instant, const QDateTime &now);
};

} // namespace brevanto
