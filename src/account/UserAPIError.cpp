/*
 * Builds the errors of the web-app API and turns them into text for the user. Named factories are
 * the way in, since the constructor is private; serverError alone carries a status and the
 * answer's text. That text stays raw until description or serviceMessage looks for the service's
 * words in it.
 */
#include "UserAPIError.h"

#include "platform/ServiceMessage.h"

namespace brevanto {

UserAPIError::UserAPIError(Kind kind, int statusCode, QString message)
    : m_kind(kind)
    , m_statusCode(statusCode)
    , m_message(std::move(message))
{
}

UserAPIError UserAPIError::serverError(int statusCode, QString message)
{
    return UserAPIError(Kind::serverError, statusCode, std::move(message));
}

UserAPIError UserAPIError::invalidURL() { return UserAPIError(Kind::invalidURL); }
UserAPIError UserAPIError::invalidResponse() { return UserAPIError(Kind::invalidResponse); }
UserAPIError UserAPIError::unauthorized() { return UserAPIError(Kind::unauthorized); }
UserAPIError UserAPIError::forbidden() { return UserAPIError(Kind::forbidden); }
UserAPIError UserAPIError::notFound() { return UserAPIError(Kind::notFound); }

std::optional<QString> UserAPIError::serviceMessage() const
{
    // The other kinds hold an empty message, so there is nothing to search.
    if (m_kind != Kind::serverError)
        return std::nullopt;
    return ServiceMessage::fromBody(m_message);
}

QString UserAPIError::description() const
{
    switch (m_kind) {
    case Kind::serverError:
        // The service's own words when its answer has them; its raw answer is no text to read.
        if (const std::optional<QString> said = serviceMessage())
            return ServiceMessage::sentence(*said);
        // Reached when the body holds no words of the service: status 500 gives "Server error
        // (500).".
        return QStringLiteral("Server error (%1).").arg(m_statusCode);
    case Kind::invalidURL:
        return QStringLiteral("Invalid URL");
    case Kind::invalidResponse:
        return QStringLiteral("Invalid response from server");
    case Kind::unauthorized:
        return QStringLiteral("Please sign in again");
    case Kind::forbidden:
        return QStringLiteral("Access denied");
    case Kind::notFound:
        return QStringLiteral("User not found");
    }
    // The switch has no default, so a compiler can warn about a new Kind left out above.
    return {};
}

} // namespace brevanto
