#pragma once

#include <QString>

#include <exception>

namespace brevanto {

// The text a person reads for any failure that reaches the account layer.
QString localizedDescription(const std::exception &error);

} // namespace brevanto
