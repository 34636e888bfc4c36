#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace brevanto {

// The body of reporting an agent's reply. Texts are sent as the caller gives them.
struct ContentReportRequest {
    std::optional<QString> threadId{};
    QString messageContent{};
    QString reason{};
    QString category{};

    QJsonObject toJson() const;
};

struct ContentReportResponse {
    bool success = false;
    std::optional<QString> reportId{};

    static ContentReportResponse fromJson(const QJsonValue &value, const QString &path = {});
};

// The address of the day's briefing page; without `url` there is no briefing to offer.
struct BriefingUrlResponse {
    std::optional<QString> url{};
    std::optional<QString> date{};

    static BriefingUrlResponse fromJson(const QJsonValue &value, const QString &path = {});
};

} // namespace brevanto
