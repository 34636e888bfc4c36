/*
 * Carries the failure that ended a stream and describes itself in that failure's words.
 */
#include "InterruptedStream.h"

namespace brevanto {

InterruptedStream::InterruptedStream(std::exception_ptr cause)
    : m_cause(std::move(cause))
{
}

QString InterruptedStream::description() const
{
    return describe(m_cause);
}

} // namespace brevanto
