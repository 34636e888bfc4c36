#pragma once

#include "settings/IntegrationCardModels.h"
#include "platform/ui/Screen.h"

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace brevanto {

class BusyIndicator;
class CapsuleButton;
class IconView;
class IntegrationMessageLine;
class NotificationBus;
class ReadStateView;
class StepStack;
class TextButton;

// The frame every integration card shares: symbol, title and status line, the description, the
// card's own state block, and the message lines.
class IntegrationCardFrame : public QWidget {
    Q_OBJECT
public:
    IntegrationCardFrame(const QString &symbol, int symbolSize, const QString &title, const QString &description,
                         QWidget *parent);

    QLabel *statusLine() const { return m_status; }
    // Reads the status again; shown while the status is not known.
    QAbstractButton *retryButton() const;
    IntegrationMessageLine *errorLine() const { return m_error; }
    IntegrationMessageLine *successLine() const { return m_success; }
    // A field of the card's step on show holds what the person typed (an address, a code), not
    // yet sent.
    bool holdsTyping() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The card's state block, between the description and the messages: one page a mode, the
    // spinner row first, as tall as the page on show. A step that changes under the keyboard
    // leaves it on the card.
    StepStack *modes() const { return m_modes; }
    // The chat cards' linked page: the bot's commands and Disconnect.
    QWidget *makeCommandsPage(CapsuleButton *&disconnect);
    // The chat cards' pages in order: loading, linked, not linked.
    void showChatMode(const IntegrationCardModel &model, bool linked);
    // The code step of a card that verifies by code: the field follows the model; Verify needs a
    // code and turns while it is checked.
    static void showCodeStep(const IntegrationCardModel &model, QLineEdit *field, CapsuleButton *verify, bool verifying);
    void showMessages(const IntegrationCardModel &model);
    void setStatus(const QString &text, const QColor &color);
    // The spinner row shown while a status read runs.
    QWidget *makeSpinnerRow();
    // The last page of every card: the status could not be read, why, and Retry.
    void addUnknownPage(IntegrationCardModel &model);
    void showUnknownReason(const IntegrationCardModel &model);

private:
    QLabel *m_status;
    ReadStateView *m_unknown = nullptr;
    IntegrationMessageLine *m_error;
    IntegrationMessageLine *m_success;
    StepStack *m_modes = nullptr;
};

class EmailIntegrationCard : public IntegrationCardFrame {
    Q_OBJECT
public:
    EmailIntegrationCard(AuthManager &auth, UserAPIService &service, QWidget *parent = nullptr);
    EmailIntegrationModel &model() const { return *m_model; }
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *codeField() const { return m_code; }
    CapsuleButton *linkButton() const { return m_link; }
    CapsuleButton *verifyButton() const { return m_verify; }

private:
    void render();
    EmailIntegrationModel *m_model;
    QLineEdit *m_email;
    CapsuleButton *m_link;
    QLineEdit *m_code;
    CapsuleButton *m_verify;
    CapsuleButton *m_disconnect;
};

class TelegramIntegrationCard : public IntegrationCardFrame {
    Q_OBJECT
public:
    TelegramIntegrationCard(AuthManager &auth, UserAPIService &service, QWidget *parent = nullptr);
    TelegramIntegrationModel &model() const { return *m_model; }

private:
    void render();
    TelegramIntegrationModel *m_model;
    QLineEdit *m_code;
    CapsuleButton *m_verify;
    CapsuleButton *m_disconnect;
};

class DiscordIntegrationCard : public IntegrationCardFrame {
    Q_OBJECT
public:
    DiscordIntegrationCard(AuthManager &auth, UserAPIService &service, QWidget *parent = nullptr);
    DiscordIntegrationModel &model() const { return *m_model; }

private:
    void render();
    DiscordIntegrationModel *m_model;
    CapsuleButton *m_connect;
    CapsuleButton *m_disconnect;
};

// The integrations destination: the three cards, each reading its status whenever the screen
// comes into view.
class IntegrationsView : public Screen {
    Q_OBJECT
public:
    IntegrationsView(AuthManager &auth, UserAPIService &service, NotificationBus &bus, QWidget *parent = nullptr);
    EmailIntegrationCard *emailCard() const { return m_email; }
    TelegramIntegrationCard *telegramCard() const { return m_telegram; }
    DiscordIntegrationCard *discordCard() const { return m_discord; }
    void setOwnBarShown(bool shown) override;
    bool isOwnBarShown() const;
    bool holdsUnsavedTyping() const override;

protected:
    void onAppear() override;

private:
    EmailIntegrationCard *m_email;
    TelegramIntegrationCard *m_telegram;
    DiscordIntegrationCard *m_discord;
    QLabel *m_heading;
};

} // namespace brevanto
