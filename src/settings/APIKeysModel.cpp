#include "APIKeysModel.h"

#include "account/AuthManager.h"
#include "account/UserAPIService.h"
#include "model/EditedText.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/Clock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>

namespace brevanto {

APIKeysModel::APIKeysModel(AuthManager &auth, UserAPIService &service, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_service(service)
{
}

void APIKeysModel::setShowCreateSheet(bool shown)
{
    if (m_showCreate == shown)
        return;
    m_showCreate = shown;
    Q_EMIT changed();
}

QCoro::Task<> APIKeysModel::loadAPIKeys()
{
    const std::optional<QString> token = m_auth.idToken();
    QPointer<APIKeysModel> self(this);
    const auto readAgain = [self] {
        if (self)
            self->loadAPIKeys();
    };
    if (!token) {
        m_isLoading = false;
        m_keysRead = ReadState::notRead(L("Please sign in again"), readAgain);
        Q_EMIT changed();
        co_return;
    }
    m_isLoading = true;
    if (!m_keysRead.isLoaded())
        m_keysRead = ReadState::loading();
    Q_EMIT changed();
    try {
        // Named, not a temporary of the co_await expression: GCC 12 destroys those twice.
        const std::function<QCoro::Task<QList<APIKey>>()> ask = [this, token = *token] {
            return m_service.listAPIKeys(token);
        };
        std::optional<QList<APIKey>> keys = co_await CollectionReads::read(this, &m_reads, ask);
        // Older than what shows, or than a key made or revoked since: a newer read shows the list.
        if (!self || !keys)
            co_return;
        m_keys = std::move(*keys);
        m_keysRead = ReadState::loaded();
    } catch (const std::exception &) {
        if (!self)
            co_return;
        m_keysRead = ReadState::notRead(std::current_exception(), readAgain);
    }
    m_isLoading = false;
    Q_EMIT changed();
}

QCoro::Task<> APIKeysModel::revokeKey(APIKey key)
{
    const std::optional<QString> token = m_auth.idToken();
    if (!token)
        co_return;
    QPointer<APIKeysModel> self(this);
    m_errorMessage.reset();
    try {
        co_await m_service.revokeAPIKey(*token, key.id);
    } catch (const std::exception &) {
        if (!self)
            co_return;
        m_errorMessage = describe(std::current_exception());
        Q_EMIT changed();
        co_return;
    }
    if (!self)
        co_return;
    // Revoked: it leaves the list whatever the read after it does, and that read's failure is
    // told as the list's.
    m_reads.changed();
    m_keys.removeIf([&key](const APIKey &listed) { return listed.id == key.id; });
    Q_EMIT changed();
    co_await loadAPIKeys();
}

void APIKeysModel::copyKeyPreview(const QString &id, const APIKey &key)
{
    // Only the visible start: the full key is never copied from a row.
    QGuiApplication::clipboard()->setText(key.keyPrefix + QStringLiteral("..."));
    m_copiedKeyId = id;
    Q_EMIT changed();
    clearCopiedMarkLater();
}

QCoro::Task<> APIKeysModel::clearCopiedMarkLater()
{
    // Each copy clears the mark on its own, whichever key the mark names by then: a second copy
    // within the time moves the mark, and the first copy's clearing ends it early.
    QPointer<APIKeysModel> self(this);
    co_await Clock::shared().sleep(copiedMarkDuration);
    if (!self || !m_copiedKeyId)
        co_return;
    m_copiedKeyId.reset();
    Q_EMIT changed();
}

void APIKeysModel::copyNewKey(const QString &key)
{
    QGuiApplication::clipboard()->setText(key);
    m_newKey.reset();
    Q_EMIT changed();
}

void APIKeysModel::keyCreated(const QString &key)
{
    m_reads.changed();
    m_newKey = key;
    Q_EMIT changed();
    loadAPIKeys();
}

QString APIKeysModel::formatDate(const QString &timestamp)
{
    APIKey probe;
    probe.createdAt = timestamp;
    return probe.formattedDate();
}

CreateAPIKeyModel::CreateAPIKeyModel(AuthManager &auth, UserAPIService &service,
                                     std::function<void(QString)> onCreated, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_service(service)
    , m_onCreated(std::move(onCreated))
{
}

void CreateAPIKeyModel::setKeyName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT changed();
}

void CreateAPIKeyModel::setKeyDescription(const QString &description)
{
    if (m_description == description)
        return;
    m_description = description;
    Q_EMIT changed();
}

QCoro::Task<> CreateAPIKeyModel::createKey()
{
    if (m_name.isEmpty() || m_isLoading)
        co_return;
    const std::optional<QString> token = m_auth.idToken();
    if (!token) {
        m_errorMessage = L("Please sign in again");
        Q_EMIT changed();
        co_return;
    }
    QPointer<CreateAPIKeyModel> self(this);
    m_isLoading = true;
    m_errorMessage.reset();
    Q_EMIT changed();
    const std::optional<QString> description = textIfAny(m_description);
    // The callback is taken now: the sheet may be closed before the answer comes, and the key
    // must still reach the screen that shows it once.
    const std::function<void(QString)> onCreated = m_onCreated;
    try {
        const QString key = co_await m_service.createAPIKey(*token, m_name, description);
        if (onCreated)
            onCreated(key);
        if (self)
            Q_EMIT dismissRequested();
    } catch (const std::exception &) {
        if (!self)
            co_return;
        m_errorMessage = describe(std::current_exception());
        m_isLoading = false;
        Q_EMIT changed();
    }
}

} // namespace brevanto
