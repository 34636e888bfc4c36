/*
 * Plain value types for what the web-app API answers, which UserAPIService decodes and returns
 * whole or in part. An optional field is one the service may leave out, so its absence stays
 * distinct from zero or an empty text; the other fields are asked for as required, and their
 * initial values hold only until fromJson fills them. Times and dates are kept as the text the
 * service sent. Several fromJson functions fill their struct by position, so reordering fields
 * here means changing them too.
 */
#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brevanto {

// The answers of the web-app API. Read-only: decoded from the service's JSON, never sent.

struct StreamingKeyResponse {
    // What fetchStreamingKey returns to its caller; the other field is read but not passed on.
    QString apiKey;
    std::optional<QString> backendUrl;

    static StreamingKeyResponse fromJson(const QJsonValue &value, const QString &path = {});
};

struct WebAppBudgetResponse {
    std::optional<QString> projectId;
    // The amounts are doubles as they come from JSON, so exact comparison of computed sums is
    // unreliable.
    double budget = 0;
    double totalSpent = 0;
    double totalAdded = 0;
    // The service's own verdict, taken over as sent and not worked out from the amounts here.
    bool canExecuteTasks = false;
    bool lowBudgetWarning = false;
    QString tier;
    std::optional<QString> periodStartDate;
    std::optional<QString> periodEndDate;
    // Absent means the service gave no figure, which is not the same as a usage of 0.
    std::optional<double> currentPeriodUsage;
    double usagePercentage = 0;
    double tierQuota = 0;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static WebAppBudgetResponse fromJson(const QJsonValue &value, const QString &path = {});
};

struct WebAppCostSummaryResponse {
    // Only the total is certain to be there; the shares and the thread count may each be missing,
    // so a sum of the shares need not give the total.
    struct CostTotals {
        double totalCost = 0;
        std::optional<double> agentCost;
        std::optional<double> environmentCost;
        std::optional<qint64> totalThreads;

        static CostTotals fromJson(const QJsonValue &value, const QString &path = {});
    };
    struct DailyCost {
        QString date;
        double totalCost = 0;

        static DailyCost fromJson(const QJsonValue &value, const QString &path = {});
    };

    std::optional<QString> period;
    std::optional<QString> startDate;
    std::optional<QString> endDate;
    CostTotals totals;
    // Absent when the service sends no breakdown by day.
    std::optional<QList<DailyCost>> byDay;

    static WebAppCostSummaryResponse fromJson(const QJsonValue &value, const QString &path = {});
};
using CostTotals = WebAppCostSummaryResponse::CostTotals;
using DailyCost = WebAppCostSummaryResponse::DailyCost;

// A key as the list shows it: it carries a prefix of the key and not the key itself, which comes
// back from createAPIKey.
struct APIKey {
    QString id;
    QString name;
    std::optional<QString> description;
    QString keyPrefix;
    bool isActive = false;
    QString createdAt;
    std::optional<QString> lastUsedAt;
    std::optional<QString> keyType;
    std::optional<QStringList> scopes;

    // `createdAt` as a medium-style date in the user's locale and time zone; the text itself when
    // it is not an internet date-time with whole seconds and a zone.
    QString formattedDate() const;

    static APIKey fromJson(const QJsonValue &value, const QString &path = {});

    // Compares every field, so two copies of one key differ as soon as lastUsedAt does; compare id
    // to ask whether it is the same key.
    bool operator==(const APIKey &) const = default;
};

struct APIKeysResponse {
    QList<APIKey> keys;

    static APIKeysResponse fromJson(const QJsonValue &value, const QString &path = {});
};

// The answer to a creation: the key's text alone, without id or name, so those have to come from
// listAPIKeys.
struct CreateAPIKeyResponse {
    QString key;

    static CreateAPIKeyResponse fromJson(const QJsonValue &value, const QString &path = {});
};

struct EmailIntegrationStatus {
    // Two separate flags, as linking an email takes a request and then a confirmation; test the
    // one that is meant.
    bool linked = false;
    bool verified = false;
    std::optional<QString> email;
    std::optional<QString> linkedAt;
    std::optional<QString> verifiedAt;

    static EmailIntegrationStatus fromJson(const QJsonValue &value, const QString &path = {});
};

struct TelegramIntegrationStatus {
    bool linked = false;
    bool verified = false;
    // Kept as text, so no digits are lost to a JSON number's double precision.
    std::optional<QString> telegramId;
    std::optional<QString> telegramUsername;
    std::optional<QString> telegramFirstName;
    std::optional<QString> telegramLastName;
    std::optional<QString> linkedAt;
    std::optional<QString> verifiedAt;

    // The linked account's name for the Telegram card.
    QString displayName() const;

    static TelegramIntegrationStatus fromJson(const QJsonValue &value, const QString &path = {});
};

struct DiscordIntegrationStatus {
    // Read from the status request; starting a link returns an address and not this record.
    bool linked = false;
    bool verified = false;
    std::optional<QString> discordId;
    std::optional<QString> discordUsername;
    std::optional<QString> linkedAt;
    std::optional<QString> verifiedAt;

    static DiscordIntegrationStatus fromJson(const QJsonValue &value, const QString &path = {});
};

} // namespace brevanto
