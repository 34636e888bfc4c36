#pragma once

#include "account/WebAppRecords.h"
#include "platform/CollectionReads.h"
#include "platform/ReadState.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace brevanto {

class AuthManager;
class UserAPIService;

// The API keys screen's state: the list as last loaded, the once-shown new key and the copy marks.
// A new key's secret lives only here and only until it is copied or the screen goes away; it is
// never written anywhere else.
class APIKeysModel : public QObject {
    Q_OBJECT
public:
    APIKeysModel(AuthManager &auth, UserAPIService &service, QObject *parent = nullptr);

    const QList<APIKey> &apiKeys() const { return m_keys; }
    bool isLoading() const { return m_isLoading; }
    // What the reads of the list gave: a list that could not be read says why, with Retry, and is
    // never shown as an account without keys.
    const ReadState &keysRead() const { return m_keysRead; }
    // Why the last revoke failed.
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &newlyCreatedKey() const { return m_newKey; }
    const std::optional<QString> &copiedKeyId() const { return m_copiedKeyId; }
    bool showCreateSheet() const { return m_showCreate; }
    void setShowCreateSheet(bool shown);
    // How long a copied row shows its check mark.
    static constexpr std::chrono::milliseconds copiedMarkDuration{2000};

    QCoro::Task<> loadAPIKeys();
    QCoro::Task<> revokeKey(APIKey key);
    void copyKeyPreview(const QString &id, const APIKey &key);
    void copyNewKey(const QString &key);
    // The creation sheet's answer: shown once, then the list reloads.
    void keyCreated(const QString &key);

    static QString formatDate(const QString &timestamp);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> clearCopiedMarkLater();

    AuthManager &m_auth;
    UserAPIService &m_service;
    QList<APIKey> m_keys;
    bool m_isLoading = false;
    ReadState m_keysRead;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_newKey;
    std::optional<QString> m_copiedKeyId;
    bool m_showCreate = false;
    // A key created or revoked here is a change a list read asked before it does not show.
    CollectionReads m_reads;
};

// The key creation sheet's form.
class CreateAPIKeyModel : public QObject {
    Q_OBJECT
public:
    CreateAPIKeyModel(AuthManager &auth, UserAPIService &service, std::function<void(QString)> onCreated,
                      QObject *parent = nullptr);

    const QString &keyName() const { return m_name; }
    const QString &keyDescription() const { return m_description; }
    void setKeyName(const QString &name);
    void setKeyDescription(const QString &description);
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool canSubmit() const { return !m_name.isEmpty() && !m_isLoading; }

    QCoro::Task<> createKey();

Q_SIGNALS:
    void changed();
    void dismissRequested();

private:
    AuthManager &m_auth;
    UserAPIService &m_service;
    std::function<void(QString)> m_onCreated;
    QString m_name;
    QString m_description;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
};

} // namespace brevanto
