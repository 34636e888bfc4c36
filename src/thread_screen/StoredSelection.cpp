/*
 * Keeps the two chosen ids as text in the standard defaults and reads them afresh on every call,
 * with no cached copy. Each setter writes first and then signals, so a slot that reads the id back
 * gets the new one.
 */
#include "StoredSelection.h"

#include "platform/AppPaths.h"

#include <QCoreApplication>

namespace brevanto {

using namespace Qt::StringLiterals;

namespace {

const QString agentKey = u"selectedAgentId"_s;
const QString environmentKey = u"selectedEnvironmentId"_s;

std::optional<QString> read(const QString &key)
{
    const QString value = Defaults::standard().value(key).toString();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

// True when the stored text changed.
bool write(const QString &key, const std::optional<QString> &id)
{
    const QString value = id.value_or(QString());
    // A missing key also reads as empty text; without contains() the first "no choice" would never
    // be stored.
    if (Defaults::standard().value(key).toString() == value && Defaults::standard().contains(key))
        return false;
    Defaults::standard().setValue(key, value);
    return true;
}

} // namespace

StoredSelection &StoredSelection::shared()
{
    static StoredSelection *instance = new StoredSelection(QCoreApplication::instance());
    return *instance;
}

std::optional<QString> StoredSelection::agentId() const
{
    return read(agentKey);
}

std::optional<QString> StoredSelection::environmentId() const
{
    return read(environmentKey);
}

void StoredSelection::setAgentId(const std::optional<QString> &id)
{
    const bool wasAbsent = !agentId();
    // The second agentId() reads after the write. Storing no id over a missing key writes "" but
    // stays silent, while going from "a1" to none signals.
    if (write(agentKey, id) && !(wasAbsent && !agentId()))
        Q_EMIT agentIdChanged();
}

void StoredSelection::setEnvironmentId(const std::optional<QString> &id)
{
    const bool wasAbsent = !environmentId();
    if (write(environmentKey, id) && !(wasAbsent && !environmentId()))
        Q_EMIT environmentIdChanged();
}

} // namespace brevanto
