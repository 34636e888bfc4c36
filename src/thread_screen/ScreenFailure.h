#pragma once

#include <QString>

#include <exception>

namespace brevanto::screenFailure {

// The localized description a person reads for a failure the thread screen met.
QString describe(const std::exception_ptr &failure);

} // namespace brevanto::screenFailure
