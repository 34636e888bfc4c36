/*
 * Turns a failed sign-in into display text: the kind is fixed at construction, and the catalog is
 * asked on each description() call, so no wording is stored for the known kinds.
 */
#include "AuthError.h"

#include "platform/Catalog.h"

namespace brevanto {

namespace {
QString catalogKey(AuthError::Kind kind)
{
    switch (kind) {
    case AuthError::Kind::invalidEmail: return QStringLiteral("auth_error_invalid_email");
    case AuthError::Kind::wrongPassword: return QStringLiteral("auth_error_wrong_password");
    case AuthError::Kind::userNotFound: return QStringLiteral("auth_error_user_not_found");
    case AuthError::Kind::emailAlreadyInUse: return QStringLiteral("auth_error_email_in_use");
    case AuthError::Kind::weakPassword: return QStringLiteral("auth_error_weak_password");
    case AuthError::Kind::networkError: return QStringLiteral("auth_error_network");
    case AuthError::Kind::tooManyRequests: return QStringLiteral("auth_error_too_many_requests");
    case AuthError::Kind::unknown: break;
    }
    return {};
}
} // namespace

// Leaves the text empty, so Kind::unknown passed here gives an empty description; unknown()
// carries one.
AuthError::AuthError(Kind kind)
    : AuthError(kind, QString())
{
}

AuthError::AuthError(Kind kind, QString text)
    : m_kind(kind)
    , m_text(std::move(text))
{
}

AuthError AuthError::unknown(const QString &text)
{
    return AuthError(Kind::unknown, text);
}

QString AuthError::description() const
{
    // Tested first because catalogKey() has no entry for unknown and returns an empty key.
    if (m_kind == Kind::unknown)
        return m_text;
    return Catalog::text(catalogKey(m_kind));
}

} // namespace brevanto
