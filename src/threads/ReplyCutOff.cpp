#include "ReplyCutOff.h"

#include "platform/Catalog.h"

namespace brevanto {

ReplyCutOff::ReplyCutOff(std::optional<QString> cause)
    : m_cause(std::move(cause))
{
}

QString ReplyCutOff::description() const
{
    QString cause = m_cause.value_or(QString()).trimmed();
    if (cause.isEmpty())
        return L("reply_cut_off");
    // The cause goes on inside the sentence: its capital drops, unless the word is all capitals
    // ("HTTP ..."), and it ends as a sentence does.
    if (cause.size() > 1 && cause.at(0).isUpper() && !cause.at(1).isUpper())
        cause[0] = cause.at(0).toLower();
    if (!cause.back().isPunct())
        cause.append(u'.');
    return L("reply_cut_off_because %@", {cause});
}

} // namespace brevanto
