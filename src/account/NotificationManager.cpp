/*
 * Registers the device's push token with the service and remembers the thread a tapped
 * notification points to. A token arrives as raw bytes in registerDeviceToken(), is published as
 * hex text and posted by registerPushToken(), which waits for an API key if there is none.
 * unregisterPushToken() sends the removal and then drops the token here.
 */
#include "NotificationManager.h"

#include "model/Responses.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "service/APIClient.h"

#include <QCoreApplication>

#include <algorithm>

namespace brevanto {

using namespace Qt::StringLiterals;

namespace {

const QString pushTokenPath = u"/notifications/push-token"_s;

bool hasKey(const std::optional<QString> &key)
{
    return key && !key->isEmpty();
}

} // namespace

QJsonObject PushTokenRequest::toJson() const
{
    return {{u"token"_s, token}, {u"platform"_s, platform}, {u"bundleId"_s, bundleId}};
}

QJsonObject PushTokenUnregisterRequest::toJson() const
{
    return {{u"token"_s, token}};
}

NotificationManager &NotificationManager::shared()
{
    static NotificationManager *instance = new NotificationManager(QCoreApplication::instance());
    return *instance;
}

NotificationManager::NotificationManager(QObject *parent)
    : QObject(parent)
{
}

void NotificationManager::setPendingThreadId(std::optional<QString> threadId)
{
    m_pendingThreadId = std::move(threadId);
    // Emitted without comparing, so a second tap on the same thread is signalled too.
    emit pendingThreadIdChanged();
}

void NotificationManager::setAuthorized(bool authorized)
{
    m_isAuthorized = authorized;
    emit isAuthorizedChanged();
}

void NotificationManager::setDeviceToken(std::optional<QString> token)
{
    m_deviceToken = std::move(token);
    emit deviceTokenChanged();
}

QCoro::Task<> NotificationManager::checkAuthorizationStatus()
{
    const bool authorized = NotificationCenter::shared().authorizationStatus() == NotificationCenter::AuthorizationStatus::authorized;
    setAuthorized(authorized);
    if (authorized)
        NotificationCenter::shared().registerForRemoteNotifications();
    co_return;
}

void NotificationManager::registerDeviceToken(const QByteArray &token)
{
    const QString text = QString::fromLatin1(token.toHex());
    setDeviceToken(text);
    m_tokenRegisteredWithBackend = false;
    // Runs on by itself; nobody waits for the registration.
    registerPushToken(text, 0);
}

QCoro::Task<> NotificationManager::registerPushToken(QString token, int attempt)
{
    // The manager may be destroyed during a wait below, so its members are touched only after self
    // is checked.
    QPointer<NotificationManager> self(this);
    for (int n = attempt;;) {
        if (hasKey(APIClient::shared().apiKey())) {
            bool accepted = false;
            try {
                const JsonBody body(PushTokenRequest{token, u"ios"_s, QString::fromLatin1(bundleIdentifier)});
                const auto answer = co_await APIClient::shared().request<PushTokenResponse>(pushTokenPath, u"POST"_s, body, 3);
                // The service says in the answer whether it kept the token.
                accepted = answer.success;
            } catch (const std::exception &) {
            }
            if (!self)
                co_return;
            if (accepted) {
                m_tokenRegisteredWithBackend = true;
                co_return;
            }
            // Only a failure at n = 0 earns a second try, 5 seconds later with n = 1. When the key
            // turned up after a wait, n is already above 0 and one failure ends the registration.
            if (n != 0)
                co_return;
            co_await Clock::shared().sleep(std::chrono::seconds(5));
            if (!self)
                co_return;
            n = 1;
            continue;
        }
        // No key yet: look again after 1, 2, then 3 seconds, 16 looks in all.
        if (n > 14)
            co_return;
        // Starting from n = 0 the waits are 1, 2 and then thirteen times 3 seconds, so the last
        // look comes after 42 seconds.
        co_await Clock::shared().sleep(std::chrono::seconds(std::min(n + 1, 3)));
        if (!self)
            co_return;
        ++n;
    }
}

QCoro::Task<> NotificationManager::unregisterPushToken()
{
    co_await unregisterPushToken(APIClient::shared().apiKey(), m_deviceToken);
}

// The key comes as a parameter, so the removal can still be sent with it after the client's own
// key is cleared.
QCoro::Task<> NotificationManager::unregisterPushToken(std::optional<QString> apiKey, std::optional<QString> token)
{
    if (!token || !hasKey(apiKey))
        co_return;
    QPointer<NotificationManager> self(this);
    try {
        const JsonBody body(PushTokenUnregisterRequest{*token});
        co_await APIClient::shared().request<PushTokenResponse>(pushTokenPath, u"DELETE"_s, body, 3, apiKey);
    } catch (const std::exception &) {
    }
    // Dropped even when the request failed; a call without token or key has returned earlier and
    // leaves it.
    if (self)
        setDeviceToken(std::nullopt);
}

void NotificationManager::handleNotificationTap(const QVariantMap &userInfo)
{
    // A missing entry gives an invalid variant and a number would convert to text; the type check
    // ignores both and keeps the pending thread.
    const QVariant threadId = userInfo.value(u"threadId"_s);
    if (threadId.typeId() == QMetaType::QString)
        setPendingThreadId(threadId.toString());
}

} // namespace brevanto
