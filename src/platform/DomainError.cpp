/*
 * Stores the domain, code and description, moving both strings into place.
 */
#include "DomainError.h"

namespace brevanto {

DomainError::DomainError(QString domain, int code, QString description)
    : m_domain(std::move(domain))
    , m_code(code)
    , m_description(std::move(description))
{
}

} // namespace brevanto
