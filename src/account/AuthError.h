#pragma once

#include "platform/AppError.h"

#include <QString>

namespace brevanto {

// A failed sign-in, as the sign-in screens show it.
class AuthError : public AppError {
public:
    enum class Kind { unknown, invalidEmail, wrongPassword, userNotFound, emailAlreadyInUse, weakPassword, networkError, tooManyRequests };

    explicit AuthError(Kind kind);
    // `unknown` with the text to show.
    static AuthError unknown(const QString &text);

    Kind kind() const { return m_kind; }
    // The carried text for `unknown`, else the catalog wording of the case.
    QString description() const override;

private:
    AuthError(Kind kind, QString text);

    Kind m_kind;
    QString m_text;
};

} // namespace brevanto
