#include "AppError.h"

#include "Catalog.h"

namespace brevanto {

const char *AppError::what() const noexcept
{
    // Made on first ask: most errors are shown through description() and never asked.
    if (m_what.isEmpty())
        m_what = description().toUtf8();
    return m_what.constData();
}

QString describe(const std::exception_ptr &error)
{
    if (!error)
        return L("error_unknown");
    try {
        std::rethrow_exception(error);
    } catch (const AppError &e) {
        return e.description();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return L("error_unknown");
    }
}

} // namespace brevanto
