/*
 * Stores a network error code and its text, both unchanged.
 */
#include "TransportError.h"

namespace brevanto {

TransportError::TransportError(QNetworkReply::NetworkError code, QString description)
    : m_code(code)
    , m_description(std::move(description))
{
}

} // namespace brevanto
