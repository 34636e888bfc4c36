#include "ReplyCutOff.h"

#include "platform/Catalog.h"

namespace brevanto {

ReplyCutOff::ReplyCutOff(std::optional<QString> cause)
    : m_cause(std::move(cause))
{
}

QString ReplyCutOff::description() const
{
    return L("reply_cut_off");
}

} // namespace brevanto
