#pragma once

#include "platform/AppError.h"

#include <QString>

#include <optional>

namespace brevanto {

// How the reply of a task ended, when the service took the task (it answered the send with its
// stream's head) and the reply did not end whole. The task stays in the thread: it is no
// refusal, and sending it again would start a second run. What the reply showed stays as the
// reply, and reading the thread back tells what the service kept.
class ReplyEnd : public AppError {
public:
    // The reply the chat keeps for what the run showed; none when the person left the chat
    // meanwhile, or when the run showed nothing that a reply keeps.
    const std::optional<QString> &replyId() const { return m_replyId; }
    void setReplyId(std::optional<QString> id) { m_replyId = std::move(id); }

    // Whether a send's failure is the end of a reply of a task the service took, rather than a
    // refusal of the task.
    static bool isTaken(const std::exception_ptr &failure);

private:
    std::optional<QString> m_replyId;
};

// The service ended the run with its own error (an error event in the stream): its words are
// the description.
class ReplyFailed : public ReplyEnd {
public:
    explicit ReplyFailed(std::exception_ptr serviceError);

    const std::exception_ptr &serviceError() const { return m_serviceError; }
    QString description() const override;

private:
    std::exception_ptr m_serviceError;
};

} // namespace brevanto
