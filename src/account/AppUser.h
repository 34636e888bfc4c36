#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace brevanto {

// The signed-in user as the screens see it.
struct AppUser {
    QString uid;
    std::optional<QString> email;
    std::optional<QString> displayName;
    std::optional<QString> photoURL;
    bool emailVerified = false;

    static AppUser fromJson(const QJsonValue &value, const QString &path = {});
    QJsonObject toJson() const;

    bool operator==(const AppUser &) const = default;
};

} // namespace brevanto
