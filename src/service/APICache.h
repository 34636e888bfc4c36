#pragma once

#include "platform/Json.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace brevanto {

// One cache file: the list as the service last returned it, and when it was written, in seconds
// since 1 January 2001 00:00:00 UTC (the reference date the cache files have always used).
template <class T>
struct CacheEntry {
    QList<T> data;
    double cachedAt = 0;

    static CacheEntry fromJson(const QJsonValue &value, const QString &path = {})
    {
        const JsonObjectReader reader(value, path);
        CacheEntry entry;
        entry.data = reader.list(u"data", &T::fromJson);
        entry.cachedAt = reader.number(u"cachedAt");
        return entry;
    }

    QJsonObject toJson() const
    {
        return QJsonObject{
            {QStringLiteral("data"), json::fromList(data, [](const T &record) { return record.toJson(); })},
            {QStringLiteral("cachedAt"), cachedAt},
        };
    }
};

// The last list of each store on disk, so a store shows it at once at the next start while fresh
// data loads. One JSON file per list in the folder "APICache" under the user's caches directory.
// Nothing here ever fails towards its caller: a missing, unreadable, undecodable or stale file
// reads as nothing, and a failed write leaves the previous file in place.
class APICache {
public:
    // Entries older than this are not used (they stay on disk until the next save or clear).
    static constexpr double maxAgeSeconds = 86400;

    // The cache folder (mode 0700), made on first use.
    static QString directory();

    template <class T>
    static std::optional<QList<T>> load(const QString &fileName)
    {
        const std::optional<QByteArray> bytes = readFile(fileName);
        if (!bytes)
            return std::nullopt;
        try {
            const CacheEntry<T> entry
                = json::read(*bytes, [](const QJsonValue &value) { return CacheEntry<T>::fromJson(value); });
            // A negative age (the clock was set back) is accepted.
            if (secondsSinceReferenceDate(now()) - entry.cachedAt > maxAgeSeconds)
                return std::nullopt;
            return entry.data;
        } catch (const JsonDecodeError &) {
            return std::nullopt;
        }
    }

    template <class T>
    static void save(const QList<T> &list, const QString &fileName)
    {
        const CacheEntry<T> entry{list, secondsSinceReferenceDate(now())};
        writeFile(fileName, QJsonDocument(entry.toJson()).toJson(QJsonDocument::Compact));
    }

    // Removes every cached list (sign-out) and leaves the folder empty.
    static void clear();

    static double secondsSinceReferenceDate(const QDateTime &time);

private:
    static QDateTime now();
    static std::optional<QByteArray> readFile(const QString &fileName);
    // Replaces the file in one step (mode 0600); a failure leaves the old file as it was.
    static void writeFile(const QString &fileName, const QByteArray &bytes);
};

} // namespace brevanto
