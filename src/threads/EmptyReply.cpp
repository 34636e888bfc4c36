/*
 * Looks up one fixed catalog text, with no cause to add.
 */
#include "EmptyReply.h"

#include "platform/Catalog.h"

namespace brevanto {

QString EmptyReply::description() const
{
    return L("reply_empty");
}

} // namespace brevanto
