#pragma once

#include "platform/AppError.h"

#include <QString>

#include <optional>

namespace brevanto {

// A web-app API call that the service refused or that could not be made. Its description is a
// fixed English text, or for a refusal the service's own words in a sentence.
class UserAPIError : public AppError {
public:
    enum class Kind { serverError, invalidURL, invalidResponse, unauthorized, forbidden, notFound };

    static UserAPIError serverError(int statusCode, QString message);
    static UserAPIError invalidURL();
    static UserAPIError invalidResponse();
    static UserAPIError unauthorized();
    static UserAPIError forbidden();
    static UserAPIError notFound();

    Kind kind() const { return m_kind; }
    int statusCode() const { return m_statusCode; }
    const QString &message() const { return m_message; }

    QString description() const override;
    // What the service said in a refused answer's JSON body ({"error": "..."} or
    // {"message": "..."}), for a screen that shows the service's words; absent otherwise.
    std::optional<QString> serviceMessage() const;

private:
    UserAPIError(Kind kind, int statusCode = 0, QString message = {});

    Kind m_kind;
    int m_statusCode;
    QString m_message;
};

} // namespace brevanto
