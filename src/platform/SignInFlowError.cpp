#include "SignInFlowError.h"

namespace brevanto {

SignInFlowError::SignInFlowError(QString description)
    : m_description(std::move(description))
    , m_what(m_description.toUtf8())
{
}

} // namespace brevanto
