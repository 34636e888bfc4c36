#pragma once

#include <QString>

#include <optional>

namespace brevanto {

// What the edit of a stored record sends for one of its optional texts: the text as typed, also
// when the person cleared it, since "" is how the service learns to forget the stored one. Left
// out only when the record had none and none was typed, so a field left alone changes nothing.
// Every editor of a stored record builds its optional texts through here.
inline std::optional<QString> editedText(const QString &typed, const std::optional<QString> &stored)
{
    if (typed.isEmpty() && stored.value_or(QString()).isEmpty())
        return std::nullopt;
    return typed;
}

// What a request that creates a record sends for an optional text: the text when it holds any.
inline std::optional<QString> textIfAny(const QString &typed)
{
    return typed.isEmpty() ? std::nullopt : std::optional<QString>(typed);
}

} // namespace brevanto
