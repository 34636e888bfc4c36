/*
 * Tells a reply's ending from other failures by exception type, and describes a failed reply
 * through the service's error.
 */
#include "ReplyEnd.h"

namespace brevanto {

bool ReplyEnd::isTaken(const std::exception_ptr &failure)
{
    // Rethrowing a null pointer is undefined, so it is answered first.
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const ReplyEnd &) {
        return true;
    } catch (...) {
    }
    return false;
}

ReplyFailed::ReplyFailed(std::exception_ptr serviceError)
    : m_serviceError(std::move(serviceError))
{
}

QString ReplyFailed::description() const
{
    return describe(m_serviceError);
}

} // namespace brevanto
