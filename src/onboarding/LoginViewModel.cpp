/*
 * Holds the state behind the sign-in screen and runs the provider sign-ins one at a time.
 * startProviderSignIn() clears the old error and raises the loading flag, then runProviderSignIn()
 * awaits the chosen operation, stores an error if there is one to show and lowers the flag. The
 * e-mail sheet's flag and the legal links work independently of that cycle.
 */
#include "LoginViewModel.h"

#include "account/AuthError.h"
#include "account/AuthManager.h"
#include "account/UserAPIService.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/ExternalBrowser.h"

#include <QPointer>

namespace brevanto {

// Apple leaves the switch and takes the final return, so every path returns a title.
QString authProviderTitle(AuthProvider provider)
{
    switch (provider) {
    case AuthProvider::google:
        return L("continue_with_google");
    case AuthProvider::microsoft:
        return L("continue_with_microsoft");
    case AuthProvider::apple:
        break;
    }
    return L("continue_with_apple");
}

namespace {

std::optional<QUrl> webPage(const QString &path)
{
    // A base without a scheme, such as "host", gives "host/terms", which is a valid relative URL;
    // the scheme and host checks are what reject it.
    const QUrl url(UserAPIService::shared().webAppBaseURL() + path, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

LoginViewModel::Operations LoginViewModel::Operations::fromAuthManager()
{
    // The order must match the members of Operations: all three have the same type, so the
    // compiler would accept a swap.
    return {
        [] { return AuthManager::shared().signInWithGoogle(); },
        [] { return AuthManager::shared().signInWithMicrosoft(); },
        [] { return AuthManager::shared().signInWithApple(); },
    };
}

LoginViewModel::LoginViewModel(Operations operations, QObject *parent)
    : QObject(parent)
    , m_operations(std::move(operations))
{
}

void LoginViewModel::setShowEmailAuth(bool show)
{
    if (show == m_showEmailAuth)
        return;
    m_showEmailAuth = show;
    Q_EMIT changed();
}

void LoginViewModel::startProviderSignIn(AuthProvider provider)
{
    if (m_isLoading)
        return;
    m_isLoading = true;
    m_errorMessage.reset();
    Q_EMIT changed();
    runProviderSignIn(provider);
}

QCoro::Task<> LoginViewModel::runProviderSignIn(AuthProvider provider)
{
    // The model may be destroyed during the await, so this is checked before any member is touched
    // again.
    QPointer<LoginViewModel> self(this);
    std::optional<QString> failure;
    try {
        switch (provider) {
        case AuthProvider::google:
            co_await m_operations.signInWithGoogle();
            break;
        case AuthProvider::microsoft:
            co_await m_operations.signInWithMicrosoft();
            break;
        case AuthProvider::apple:
            co_await m_operations.signInWithApple();
            break;
        }
    } catch (const AuthError &error) {
        // The match is case-sensitive. A cancelled Apple sign-in leaves failure empty and ends as
        // a success does: loading over, no message.
        const QString text = error.description();
        // Microsoft and Apple report a person's own "no" as an error; it is not one to show.
        // Google's flow already ends quietly then, so whatever reaches here from it is shown.
        if (provider == AuthProvider::google || !text.contains(QLatin1String("cancelled")))
            failure = text;
    } catch (const std::exception &) {
        failure = describe(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure)
        m_errorMessage = failure;
    m_isLoading = false;
    Q_EMIT changed();
}

std::optional<QUrl> LoginViewModel::termsOfUseURL()
{
    return webPage(QStringLiteral("/terms"));
}

std::optional<QUrl> LoginViewModel::contentPolicyURL()
{
    return webPage(QStringLiteral("/content-policy"));
}

void LoginViewModel::openTermsOfUse()
{
    // Without a usable address the click does nothing.
    if (const auto url = termsOfUseURL())
        ExternalBrowser::open(*url);
}

void LoginViewModel::openContentPolicy()
{
    if (const auto url = contentPolicyURL())
        ExternalBrowser::open(*url);
}

} // namespace brevanto
