#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace brevanto {

// Internet date-times (RFC 3339, "2026-01-15T09:30:00.123Z" or "...+02:00"), parsed strictly:
// out-of-range fields (month 13, hour 24, ...) and anything else do not parse.
namespace internetDate {

// With or without a fraction of a second, as asked.
std::optional<QDateTime> parse(const QString &text, bool withFraction);
// With a fraction first, then without.
std::optional<QDateTime> parse(const QString &text);

} // namespace internetDate

} // namespace brevanto
