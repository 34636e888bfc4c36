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

// What the edit of a stored record sends for a value its form opened with, where the record may
// hold none and the form then shows a default (an agent's model, an environment's runtimes or
// internet access, a task's cron expression): the record's own value, none included, while the
// field still holds what it opened with; the field's value once the person changed it. So a
// default the form showed is never written into the record by a save of something else.
template <class T>
std::optional<T> editedChoice(const T &shown, const T &opened, const std::optional<T> &stored)
{
    if (shown == opened)
        return stored;
    return shown;
}

// What a request that creates a record sends for an optional text: the text when it holds any.
inline std::optional<QString> textIfAny(const QString &typed)
{
    return typed.isEmpty() ? std::nullopt : std::optional<QString>(typed);
}

} // namespace brevanto
