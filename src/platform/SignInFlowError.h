#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace brevanto {

// The user ended a browser sign-in: pressed Cancel in the waiting window or declined on the
// provider's page. Each provider decides whether that is an error for the caller.
class SignInCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "sign-in cancelled"; }
};

// A browser sign-in that failed outside the identity service: the page could not be opened,
// the provider answered with an error, or its token endpoint refused. `description` is what
// the user may read.
class SignInFlowError : public std::exception {
public:
    explicit SignInFlowError(QString description);

    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_description;
    QByteArray m_what;
};

} // namespace brevanto
