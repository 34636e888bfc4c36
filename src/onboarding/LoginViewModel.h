#pragma once

#include "onboarding/AuthProvider.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace brevanto {

// What the sign-in screen shows and does apart from its widgets: the provider sign-ins with
// their error text, and the e-mail sheet's presentation.
class LoginViewModel : public QObject {
    Q_OBJECT
public:
    // The provider sign-ins; by default the shared account store's. Each returns on success
    // (the store publishes the user) or when the person cancelled, and throws on failure.
    struct Operations {
        std::function<QCoro::Task<>()> signInWithGoogle;
        std::function<QCoro::Task<>()> signInWithMicrosoft;
        std::function<QCoro::Task<>()> signInWithApple;
        static Operations fromAuthManager();
    };

    explicit LoginViewModel(Operations operations = Operations::fromAuthManager(), QObject *parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool showEmailAuth() const { return m_showEmailAuth; }
    void setShowEmailAuth(bool show);

    void startProviderSignIn(AuthProvider provider);

    // The legal pages on the service's web host; nullopt when the configured host does not make
    // a valid address.
    static std::optional<QUrl> termsOfUseURL();
    static std::optional<QUrl> contentPolicyURL();
    void openTermsOfUse();
    void openContentPolicy();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> runProviderSignIn(AuthProvider provider);

    Operations m_operations;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    bool m_showEmailAuth = false;
};

} // namespace brevanto
