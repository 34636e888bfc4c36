#pragma once

#include "threads/ReplyEnd.h"

namespace brevanto {

// The service took a task and said its run was over (the end marker) without a single event
// before it: nothing of a reply came, neither steps nor text. Not a cut, since the service ended
// it; what the service kept shows when the thread is read back.
class EmptyReply : public ReplyEnd {
public:
    QString description() const override;
};

} // namespace brevanto
