/*
 * Builds the errors of the agent API client and turns them into text. Each factory goes through
 * the private constructor, which sets the kind alone; the factories with a payload then fill in
 * the status, the text or the underlying error. httpError and streamError share one text field, so
 * a reader has to check the kind first. description() picks the catalog text for the kind, and
 * what() puts the kind's name before it.
 */
#include "APIError.h"

#include "platform/Catalog.h"
#include "platform/Json.h"
#include "platform/ServiceMessage.h"

namespace brevanto {

APIError::APIError(Kind kind)
    : m_kind(kind)
{
}

APIError::Underlying APIError::Underlying::invalidResponse()
{
    // The code 0 is written out again inside the description, so the two have to be changed
    // together.
    return {QStringLiteral("Invalid response"), 0, QStringLiteral("Invalid response (0)")};
}

APIError::Underlying APIError::Underlying::maxRetriesExceeded()
{
    return {QStringLiteral("Max retries exceeded"), 0, QStringLiteral("Max retries exceeded (0)")};
}

APIError APIError::decodingError(const JsonDecodeError &error)
{
    return decodingError(Underlying{QStringLiteral("JSON"), 0, error.description()});
}

APIError APIError::unreadableAnswer(const JsonDecodeError &error, const QByteArray &answer)
{
    // The service's own words win over the JSON reader's complaint, because they tell a person
    // more. The domain, "service" or "JSON", records which of the two the description came from.
    if (const std::optional<QString> said = ServiceMessage::fromAnswer(answer))
        return decodingError(Underlying{QStringLiteral("service"), 0, ServiceMessage::sentence(*said)});
    return decodingError(error);
}

APIError APIError::decodingError(Underlying underlying)
{
    APIError e(Kind::decodingError);
    e.m_underlying = std::move(underlying);
    return e;
}

// Keeps the answer's body as it came; description() looks for the service's words in it only when
// the text is asked for.
APIError APIError::httpError(qint64 statusCode, QString responseText)
{
    APIError e(Kind::httpError);
    e.m_statusCode = statusCode;
    e.m_text = std::move(responseText);
    return e;
}

APIError APIError::networkError(Underlying underlying)
{
    APIError e(Kind::networkError);
    e.m_underlying = std::move(underlying);
    return e;
}

APIError APIError::streamError(QString message)
{
    APIError e(Kind::streamError);
    e.m_text = std::move(message);
    return e;
}

// These kinds carry no payload: their status stays 0, and their text and underlying error stay
// empty.
APIError APIError::invalidURL() { return APIError(Kind::invalidURL); }
APIError APIError::noData() { return APIError(Kind::noData); }
APIError APIError::unauthorized() { return APIError(Kind::unauthorized); }
APIError APIError::paymentRequired() { return APIError(Kind::paymentRequired); }
APIError APIError::notFound() { return APIError(Kind::notFound); }
APIError APIError::rateLimited() { return APIError(Kind::rateLimited); }
APIError APIError::serverError() { return APIError(Kind::serverError); }

QString APIError::description() const
{
    switch (m_kind) {
    case Kind::decodingError:
        return L("error_decoding %@", {m_underlying.description});
    case Kind::httpError:
        // The service's own words when its answer has them; its raw answer is no text to read.
        if (const std::optional<QString> said = ServiceMessage::fromBody(m_text))
            return ServiceMessage::sentence(*said);
        // Reached when the body holds no words of the service: a 418 with an empty body, say, is
        // shown by its number alone.
        return L("error_http %lld", {m_statusCode});
    case Kind::networkError:
        return L("error_network %@", {m_underlying.description});
    case Kind::streamError:
        return L("error_stream %@", {m_text});
    case Kind::invalidURL:
        return L("error_invalid_url");
    case Kind::noData:
        return L("error_no_data");
    case Kind::unauthorized:
        return L("error_unauthorized");
    case Kind::paymentRequired:
        return L("error_insufficient_credits");
    case Kind::notFound:
        return L("error_not_found");
    case Kind::rateLimited:
        return L("error_rate_limited");
    case Kind::serverError:
        return L("error_server");
    }
    // Not reached for a listed kind, as each case returns. Without a default label, a compiler
    // that checks switches can warn when a new kind has no case here.
    return {};
}

const char *APIError::what() const noexcept
{
    // Built on the first call and kept in a mutable member, because the returned pointer must stay
    // valid after the call, for as long as this error lives unchanged. The ": " makes a finished
    // text never empty, so empty means not built yet.
    if (m_what.isEmpty())
        m_what = (kindName(m_kind) + QStringLiteral(": ") + description()).toUtf8();
    return m_what.constData();
}

QString APIError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::decodingError: return QStringLiteral("decodingError");
    case Kind::httpError: return QStringLiteral("httpError");
    case Kind::networkError: return QStringLiteral("networkError");
    case Kind::streamError: return QStringLiteral("streamError");
    case Kind::invalidURL: return QStringLiteral("invalidURL");
    case Kind::noData: return QStringLiteral("noData");
    case Kind::unauthorized: return QStringLiteral("unauthorized");
    case Kind::paymentRequired: return QStringLiteral("paymentRequired");
    case Kind::notFound: return QStringLiteral("notFound");
    case Kind::rateLimited: return QStringLiteral("rateLimited");
    case Kind::serverError: return QStringLiteral("serverError");
    }
    return {};
}

bool APIError::isNotFound(const std::exception_ptr &failure)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so "no failure" is answered first.
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const APIError &error) {
        // Only the kind counts: an httpError made with status 404 gives false, as does an
        // exception of another type.
        return error.kind() == Kind::notFound;
    } catch (...) {
    }
    return false;
}

} // namespace brevanto
