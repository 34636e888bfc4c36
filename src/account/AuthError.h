#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace brevanto {

// A failed sign-in, as the sign-in screens show it.
class AuthError : public std::exception {
public:
    enum class Kind { unknown, invalidEmail, wrongPassword, userNotFound, emailAlreadyInUse, weakPassword, networkError, tooManyRequests };

    explicit AuthError(Kind kind);
    // `unknown` with the text to show.
    static AuthError unknown(const QString &text);

    Kind kind() const { return m_kind; }
    // The carried text for `unknown`, else the catalog wording of the case.
    QString errorDescription() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    AuthError(Kind kind, QString text);

    Kind m_kind;
    QString m_text;
    QByteArray m_what;
};

} // namespace brevanto
