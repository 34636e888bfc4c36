#pragma once

#include <QString>

#include <optional>

namespace brevanto {

// Enumerations that travel as text: `fromRawValue<E>(text)` gives the case whose text matches
// exactly (case-sensitive) or none; each enumeration's header declares its specialisation and a
// `rawValue(E)` overload that gives the text back.
template <class E>
std::optional<E> fromRawValue(const QString &raw);

} // namespace brevanto
