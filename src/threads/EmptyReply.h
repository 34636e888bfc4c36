#pragma once

#include "platform/AppError.h"

namespace brevanto {

// The service took a task (it answered with success) and ended its answer without a single
// event: nothing of a reply came, neither steps nor text. Not a cut, since nothing was under way;
// what the service kept shows when the thread is read back.
class EmptyReply : public AppError {
public:
    QString description() const override;
};

} // namespace brevanto
