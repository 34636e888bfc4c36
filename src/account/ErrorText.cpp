/*
 * Picks the text for an exception by testing it against the account, domain, service and decoding
 * errors in turn; the first match supplies its own description.
 */
#include "ErrorText.h"

#include "account/AuthError.h"
#include "account/UserAPIError.h"
#include "platform/DomainError.h"
#include "platform/Json.h"
#include "service/APIError.h"
#include "service/TransportError.h"

namespace brevanto {

QString localizedDescription(const std::exception &error)
{
    if (const auto *e = dynamic_cast<const UserAPIError *>(&error))
        return e->errorDescription();
    if (const auto *e = dynamic_cast<const AuthError *>(&error))
        return e->errorDescription();
    if (const auto *e = dynamic_cast<const DomainError *>(&error))
        return e->description();
    if (const auto *e = dynamic_cast<const APIError *>(&error))
        return e->errorDescription();
    if (const auto *e = dynamic_cast<const TransportError *>(&error))
        return e->description();
    if (const auto *e = dynamic_cast<const JsonDecodeError *>(&error))
        return e->description();
    // Reached by errors of none of these types, such as a std::runtime_error; what() gives plain
    // bytes, read here as UTF-8.
    return QString::fromUtf8(error.what());
}

} // namespace brevanto
