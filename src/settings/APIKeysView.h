#pragma once

#include "settings/APIKeysModel.h"
#include "settings/SettingsSubScreen.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/CircleButton.h"
#include "platform/ui/Sheet.h"

#include <QAbstractButton>
#include <QPointer>

#include <optional>
#include <utility>

class QLabel;
class QVBoxLayout;

namespace brevanto {

class BusyIndicator;
class ReadStateView;


class Sheet;

// One API key: name, state, description, prefix with copy and revoke, dates. Its trash asks the
// screen to confirm the revoke: the rows are built again on every change of the list (a copy's
// check mark clearing, a reload), and a confirmation of the row would go with it.
class APIKeyRow : public QWidget {
    Q_OBJECT
public:
    APIKeyRow(const APIKey &key, const std::optional<QString> &copiedKeyId, std::function<void(QString)> onCopy,
              std::function<void()> onRevokeAsked, QWidget *parent = nullptr);

    QAbstractButton *copyButton() const { return m_copy; }
    QAbstractButton *revokeButton() const { return m_revoke; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_active;
    CircleButton *m_copy = nullptr;
    CircleButton *m_revoke = nullptr;
};

// The API keys screen.
class APIKeysView : public SettingsSubScreen {
    Q_OBJECT
public:
    APIKeysView(AuthManager &auth, UserAPIService &service, NotificationBus &bus, QWidget *parent = nullptr);

    APIKeysModel &model() const { return *m_model; }
    const QList<APIKeyRow *> &rows() const { return m_rows; }
    QWidget *newKeyCard() const { return m_newKeyCard; }
    QLabel *newKeyLabel() const { return m_newKeyLabel; }
    QAbstractButton *newKeyCopyButton() const;
    QAbstractButton *createButton() const;
    Sheet *createSheet() const { return m_createSheet; }
    // The open revoke confirmation, if any.
    QDialog *revokeConfirmation() const { return m_revokeConfirmation; }

protected:
    void onAppear() override;

private:
    void render();
    void renderRows();
    void presentCreateSheet();
    // Asks whether to revoke `key`; "Revoke" revokes it, "Cancel" changes nothing.
    void confirmRevoke(const APIKey &key);

    AuthManager &m_auth;
    UserAPIService &m_service;
    APIKeysModel *m_model;
    QWidget *m_newKeyCard;
    QLabel *m_newKeyLabel;
    CircleButton *m_newKeyCopy;
    QLabel *m_error;
    ReadStateView *m_keysRead;
    QWidget *m_progressBox;
    BusyIndicator *m_progress;
    QWidget *m_empty;
    QVBoxLayout *m_list;
    QList<APIKeyRow *> m_rows;
    // What the rows show: they are built again only when it changes (not for a sheet opening),
    // so that a keyboard on a row's button stays there.
    std::optional<std::pair<QList<APIKey>, std::optional<QString>>> m_rowsShow;
    QAbstractButton *m_create;
    QPointer<Sheet> m_createSheet;
    QPointer<QDialog> m_revokeConfirmation;
};

// The sheet that names and creates a key.
class CreateAPIKeySheet : public Screen {
    Q_OBJECT
public:
    CreateAPIKeySheet(AuthManager &auth, UserAPIService &service, std::function<void(QString)> onCreated,
                      QWidget *parent = nullptr);

    CreateAPIKeyModel &model() const { return *m_model; }
    QAbstractButton *createButton() const { return m_button; }

Q_SIGNALS:
    void dismissRequested();

protected:
    void onAppear() override;

private:
    void render();
    CreateAPIKeyModel *m_model;
    QWidget *m_nameField;
    // Name and description, held still while the key is created.
    QList<QWidget *> m_fields;
    QLabel *m_error;
    CapsuleButton *m_button;
};

} // namespace brevanto
