/*
 * Carries out three account forms: changing the display name, changing the password and deleting
 * the account. Each submit is a coroutine that checks its input, raises the loading flag, awaits
 * the identity service, then lowers the flag with the outcome and emits changed for the form to
 * redraw. While the flag is up a second submit returns at once. The form may be closed during a
 * wait, so each coroutine keeps a guarded pointer to its model and tests it before touching
 * members again.
 */
#include "AccountFormModels.h"

#include "account/AuthManager.h"
#include "account/NotificationManager.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/PasswordRequirement.h"
#include "platform/DomainError.h"
#include "platform/IdentityService.h"
#include "platform/Text.h"
#include "service/TransportError.h"

#include <QPointer>

namespace brevanto {

namespace {

// Shown when the identity service has no current user, which each form checks before sending its
// request.
QString signInAgainText()
{
    return L("Please sign in again");
}

// A failure that says nothing about the password: the network or the service itself.
bool isConnectionFailure(const std::exception &error)
{
    if (dynamic_cast<const TransportError *>(&error))
        return true;
    // A domain error counts only with the network code; one with another code, such as a refusal,
    // gives false.
    if (const auto *domain = dynamic_cast<const DomainError *>(&error))
        return domain->code() == IdentityErrorCode::networkError;
    return false;
}

} // namespace

// MARK: display name

UpdateNameModel::UpdateNameModel(AuthManager &auth, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
{
}

// Setting the same text again emits nothing, so a field that writes its text back on changed
// cannot start a loop.
void UpdateNameModel::setNewName(const QString &name)
{
    if (m_newName == name)
        return;
    m_newName = name;
    Q_EMIT changed();
}

void UpdateNameModel::setShowSuccess(bool shown)
{
    m_showSuccess = shown;
    Q_EMIT changed();
}

// Replaces whatever was typed. With no user or no display name the field becomes empty, the same
// fallback isChanged() uses, so straight after this call isChanged() is false.
void UpdateNameModel::fillFromCurrentUser()
{
    const std::optional<AppUser> &user = m_auth.currentUser();
    m_newName = user && user->displayName ? *user->displayName : QString();
    Q_EMIT changed();
}

// For an account without a name, an empty field is unchanged and "Ann" is a change.
bool UpdateNameModel::isChanged() const
{
    const std::optional<AppUser> &user = m_auth.currentUser();
    return m_newName != (user && user->displayName ? *user->displayName : QString());
}

QCoro::Task<> UpdateNameModel::updateName()
{
    // The same test as canSubmit(), made again here because a submit need not come through the
    // button.
    if (m_newName.isEmpty() || m_isLoading)
        co_return;
    QPointer<UpdateNameModel> self(this);
    m_isLoading = true;
    m_errorMessage.reset();
    Q_EMIT changed();
    // Without a user there is nothing to rename. The flag is already up, so this way out has to
    // lower it too.
    if (!IdentityService::shared().currentUser()) {
        m_isLoading = false;
        m_errorMessage = signInAgainText();
        Q_EMIT changed();
        co_return;
    }
    // After the first wait the model, and its m_auth member, may be gone. This copy lives in the
    // coroutine, so the account is still reloaded when the form was closed during the save.
    AuthManager *auth = &m_auth;
    try {
        co_await IdentityService::shared().updateDisplayName(m_newName);
    } catch (const std::exception &) {
        if (!self)
            co_return;
        m_isLoading = false;
        m_errorMessage = describe(std::current_exception());
        Q_EMIT changed();
        co_return;
    }
    // The name is saved whatever the read after it does; that read's failure is its own.
    std::optional<QString> notReadAgain;
    try {
        co_await auth->reloadUser();
    } catch (...) {
        notReadAgain = describe(std::current_exception());
    }
    if (!self)
        co_return;
    m_isLoading = false;
    // Assigned on every successful save, so a reload that works clears the reason left by an
    // earlier one.
    m_notReadAgain = notReadAgain;
    m_showSuccess = true;
    Q_EMIT changed();
}

// MARK: password

UpdatePasswordModel::UpdatePasswordModel(AuthManager &auth, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
{
}

void UpdatePasswordModel::setCurrentPassword(const QString &text)
{
    m_current = text;
    Q_EMIT changed();
}

void UpdatePasswordModel::setNewPassword(const QString &text)
{
    m_new = text;
    Q_EMIT changed();
}

void UpdatePasswordModel::setConfirmPassword(const QString &text)
{
    m_confirm = text;
    Q_EMIT changed();
}

void UpdatePasswordModel::setShowSuccess(bool shown)
{
    m_showSuccess = shown;
    Q_EMIT changed();
}

// The two new entries are compared in composed form: "é" typed as one character matches "e"
// followed by a combining accent, which look the same to the person typing.
bool UpdatePasswordModel::isFormValid() const
{
    // The rule sign-up uses: a change cannot bring a weaker password in.
    return !m_current.isEmpty() && !m_new.isEmpty()
           && m_new.normalized(QString::NormalizationForm_C) == m_confirm.normalized(QString::NormalizationForm_C)
           && PasswordRequirement::allMet(m_new);
}

// Every way out after the loading flag is raised must pass through here; otherwise the flag stays
// up and each later submit is turned away. An empty error clears the last message.
void UpdatePasswordModel::finish(std::optional<QString> error, bool success)
{
    m_isLoading = false;
    m_errorMessage = std::move(error);
    m_showSuccess = success;
    Q_EMIT changed();
}

QCoro::Task<> UpdatePasswordModel::updatePassword()
{
    if (!isFormValid() || m_isLoading)
        co_return;
    const std::optional<AppUser> &user = m_auth.currentUser();
    // Reauthentication needs an email address. This return comes before the flag is raised, so
    // there is nothing to lower.
    if (!user || !user->email)
        co_return;
    // Copies, because the fields can be edited and the store's user can change during the waits.
    // The password that is set is thus the one that passed isFormValid().
    const QString email = *user->email;
    const QString current = m_current;
    const QString wanted = m_new;
    QPointer<UpdatePasswordModel> self(this);
    m_isLoading = true;
    m_errorMessage.reset();
    Q_EMIT changed();
    IdentityService &identity = IdentityService::shared();
    if (!identity.currentUser()) {
        finish(signInAgainText(), false);
        co_return;
    }
    try {
        co_await identity.reauthenticate(email, current);
    } catch (const std::exception &error) {
        // Only a refused password reads as one; a lost connection says so instead.
        const QString text = isConnectionFailure(error) ? describe(std::current_exception()) : L("current_password_incorrect");
        if (self)
            finish(text, false);
        co_return;
    }
    // The session may have ended while the password was being checked, so it is tested again
    // before the change is sent.
    if (!identity.currentUser()) {
        if (self)
            finish(signInAgainText(), false);
        co_return;
    }
    try {
        // The answer's new tokens replace the stored session (and its keychain copy).
        co_await identity.updatePassword(wanted);
    } catch (const std::exception &) {
        if (self)
            finish(describe(std::current_exception()), false);
        co_return;
    }
    if (self)
        finish(std::nullopt, true);
}

// MARK: deletion

DeleteAccountModel::DeleteAccountModel(QObject *parent)
    : QObject(parent)
{
}

void DeleteAccountModel::setConfirmationText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT changed();
}

QCoro::Task<> DeleteAccountModel::deleteAccount()
{
    // The match is exact: "delete" or "DELETE " with a trailing space does not arm the form.
    if (!isArmed() || m_isLoading)
        co_return;
    QPointer<DeleteAccountModel> self(this);
    m_isLoading = true;
    m_errorMessage.reset();
    Q_EMIT changed();
    IdentityService &identity = IdentityService::shared();
    if (!identity.currentUser()) {
        m_isLoading = false;
        m_errorMessage = signInAgainText();
        Q_EMIT changed();
        co_return;
    }
    try {
        co_await NotificationManager::shared().unregisterPushToken();
    } catch (const std::exception &) {
        // A token that stays registered is the lesser harm than an account that cannot go.
    }
    try {
        // Reached whether or not the token was unregistered, and even if the form was closed
        // meanwhile: the model is not tested first, as only the local service reference is used
        // here.
        co_await identity.deleteUser();
    } catch (const std::exception &) {
        if (!self)
            co_return;
        m_isLoading = false;
        m_errorMessage = describe(std::current_exception());
        Q_EMIT changed();
        co_return;
    }
    // Success has no flag of its own in this model; the form only stops loading.
    if (!self)
        co_return;
    m_isLoading = false;
    Q_EMIT changed();
}

} // namespace brevanto
