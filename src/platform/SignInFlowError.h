#pragma once

#include "AppError.h"

#include <QString>

namespace brevanto {

// The user ended a browser sign-in: pressed Cancel in the waiting window or declined on the
// provider's page. Each provider decides whether that is an error for the caller.
class SignInCancelled : public AppError {
public:
    QString description() const override { return QStringLiteral("sign-in cancelled"); }
};

// A browser sign-in that failed outside the identity service: the page could not be opened,
// the provider answered with an error, or its token endpoint refused. `description` is what
// the user may read.
class SignInFlowError : public AppError {
public:
    explicit SignInFlowError(QString description);

    QString description() const override { return m_description; }

private:
    QString m_description;
};

} // namespace brevanto
