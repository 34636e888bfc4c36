/*
 * Takes over the message at construction; description() hands it back unchanged.
 */
#include "SignInFlowError.h"

namespace brevanto {

SignInFlowError::SignInFlowError(QString description)
    : m_description(std::move(description))
{
}

} // namespace brevanto
