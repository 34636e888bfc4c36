/*
 * Turns a captured exception into text by rethrowing it and letting the order of the catch clauses
 * pick the wording.
 */
#include "ScreenFailure.h"

#include "platform/Catalog.h"
#include "service/APIError.h"

namespace brevanto::screenFailure {

QString describe(const std::exception_ptr &failure)
{
    try {
        // The pointer must hold an exception: rethrowing a null exception_ptr is undefined.
        std::rethrow_exception(failure);
    } catch (const APIError &error) {
        return error.errorDescription();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return L("error_unknown");
    }
}

} // namespace brevanto::screenFailure
