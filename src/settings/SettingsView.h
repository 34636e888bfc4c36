#pragma once

#include "platform/ui/OneLineLabel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Sheet.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>

class QLabel;

namespace brevanto {

class AuthManager;
class NavigationStack;
class NotificationBus;
class Sheet;
class SettingsRowLabel;
class UserAPIService;

// The account settings: who is signed in, log out, and the way to the name, password, API keys,
// help, tutorial, legal pages and account deletion. Sub-screens push onto its own stack.
class SettingsView : public Screen {
    Q_OBJECT
public:
    // The onboarding pages replayed as the tutorial; they call `setPresented(false)` to close.
    using TutorialFactory = std::function<Screen *(std::function<void(bool)> setPresented)>;

    SettingsView(AuthManager &auth, UserAPIService &service, NotificationBus &bus, TutorialFactory tutorial,
                 QWidget *parent = nullptr);

    NavigationStack *stack() const { return m_stack; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *emailLabel() const { return m_email; }
    // The rows in order, by title.
    SettingsRowLabel *row(const QString &title) const;
    QList<SettingsRowLabel *> rows() const;
    QAbstractButton *logOutButton() const { return m_logOut; }
    // The address of the help page.
    static QUrl helpAddress();

    void showLogoutAlert();
    // Opens the sub-screen behind a row; the same as clicking it.
    void open(const QString &title);
    void setOwnBarShown(bool shown) override;
    bool isOwnBarShown() const;

private:
    void renderUser();
    void push(Screen *screen);
    void showTutorial();

    AuthManager &m_auth;
    UserAPIService &m_service;
    NotificationBus &m_bus;
    TutorialFactory m_tutorial;
    NavigationStack *m_stack;
    OneLineLabel *m_name;
    OneLineLabel *m_email;
    QWidget *m_card = nullptr;
    QAbstractButton *m_logOut;
    QWidget *m_root;
    QLabel *m_heading = nullptr;
    QPointer<Sheet> m_tutorialSheet;
};

} // namespace brevanto
