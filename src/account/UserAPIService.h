#pragma once

#include "platform/HttpTransport.h"
#include "account/UserAPIError.h"
#include "account/WebAppRecords.h"
#include "model/ContentReport.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>


namespace brevanto {

// The client of the web application's own API under "/api/", which accepts the identity
// service's ID token instead of the API key. Keeps no state but its address and whoever keeps the
// token fresh: no token, no cache; every call gets the token from its caller. The one retry: a call
// refused with 401 goes once more with a renewed token, when the token keeper can give one.
//
// Failures: `UserAPIError` for a refused status, an unusable address or an answer that is not
// HTTP; `TransportError` for the HTTP layer; `JsonDecodeError` for an answer that does not read.
class UserAPIService {
public:
    // The web application's origin when nothing else is configured.
    static constexpr const char *compiledInBaseURL = "https://app.brevanto.app";

    static UserAPIService &shared();

    UserAPIService();
    ~UserAPIService();
    UserAPIService(const UserAPIService &) = delete;
    UserAPIService &operator=(const UserAPIService &) = delete;

    // BREVANTO_WEB_URL when set, else the compiled-in origin; no path, no trailing "/".
    const QString &webAppBaseURL() const { return m_webAppBaseURL; }
    void setWebAppBaseURL(const QString &origin) { m_webAppBaseURL = origin; }

    // Who keeps the identity token fresh (the account store fills this in). `fresh` gives the
    // token to send in place of the caller's, before every call; `renewed` a new one after the
    // service refused the one sent, or none when there is no new one to be had.
    struct TokenKeeper {
        std::function<QCoro::Task<QString>(QString token)> fresh;
        std::function<QCoro::Task<std::optional<QString>>(QString rejected)> renewed;
    };
    void setTokenKeeper(TokenKeeper keeper) { m_tokenKeeper = std::move(keeper); }

    QCoro::Task<QString> fetchStreamingKey(QString idToken);
    QCoro::Task<WebAppBudgetResponse> fetchBudget(QString idToken, QString projectId);
    QCoro::Task<WebAppCostSummaryResponse> fetchCostSummary(QString idToken, QString projectId,
                                                            std::optional<QString> startDate,
                                                            std::optional<QString> endDate);
    QCoro::Task<QList<APIKey>> listAPIKeys(QString idToken);
    QCoro::Task<QString> createAPIKey(QString idToken, QString name, std::optional<QString> description);
    QCoro::Task<> revokeAPIKey(QString idToken, QString keyId);
    QCoro::Task<EmailIntegrationStatus> fetchEmailStatus(QString idToken);
    QCoro::Task<EmailIntegrationStatus> linkEmail(QString idToken, QString email);
    QCoro::Task<EmailIntegrationStatus> confirmEmailLink(QString idToken, QString verificationCode);
    QCoro::Task<> unlinkEmail(QString idToken);
    QCoro::Task<TelegramIntegrationStatus> fetchTelegramStatus(QString idToken);
    QCoro::Task<TelegramIntegrationStatus> linkTelegram(QString idToken, QString code);
    QCoro::Task<> unlinkTelegram(QString idToken);
    QCoro::Task<DiscordIntegrationStatus> fetchDiscordStatus(QString idToken);
    // The address of the authorisation page to open in the browser.
    QCoro::Task<QString> startDiscordLink(QString idToken);
    QCoro::Task<> unlinkDiscord(QString idToken);

    // Where the day's briefing page is. A public lookup: sent without credentials of any kind,
    // and only the answer's body counts, whatever its status. None, and nothing sent, when the
    // web app's origin gives no usable address.
    QCoro::Task<std::optional<BriefingUrlResponse>> fetchBriefingURL();

    static constexpr std::chrono::milliseconds requestTimeout{60'000};

private:
    struct Call {
        Call(QByteArray method, QString path)
            : method(std::move(method))
            , path(std::move(path))
        {
        }

        QByteArray method;
        QString path;
        std::optional<QJsonObject> body;
        // Sent without a body by the Discord link, which the service expects all the same.
        bool jsonContentType = false;
        QList<int> accepted{200};
        // Only the streaming key tells 403 and 404 apart.
        bool namesForbiddenAndNotFound = false;
        // A removal (a key revoked, a messenger unlinked) answered 404 found nothing left to
        // remove: revoked or unlinked meanwhile elsewhere, which is what it asked for.
        bool goneIsDone = false;
    };

    // Sends the call and returns the accepted answer's body; once more with a renewed token
    // after a 401.
    QCoro::Task<QByteArray> send(QString idToken, Call call);
    QCoro::Task<QByteArray> sendOnce(QString idToken, Call call);

    template <class Record>
    static Record decode(const QByteArray &body);
    // The answer's body read as `Record` by decode: on a worker when it is long (worker::read).
    template <class Record>
    static QCoro::Task<Record> read(QByteArray body);
    // The authorisation page's address in the Discord link's answer.
    static QString discordLinkAddress(const QByteArray &answer);

    QString m_webAppBaseURL;
    TokenKeeper m_tokenKeeper;
    std::unique_ptr<HttpTransport> m_transport;
};

} // namespace brevanto
