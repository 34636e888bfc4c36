#pragma once

#include "platform/AppError.h"

#include <exception>

namespace brevanto {

// A streamed answer that the service began (it answered with a success head) and that then ended
// in a failure instead of its end: the connection failed (a reset, a chunk cut short, a stall), or
// the service sent an error event. The request was taken: what failed is its stream, not the
// asking. A failure before the head, or the service's words in place of a stream, is thrown as
// it is: then the service took nothing.
class InterruptedStream : public AppError {
public:
    explicit InterruptedStream(std::exception_ptr cause);

    // The failure as the client met it (a TransportError, or the error event's APIError).
    const std::exception_ptr &cause() const { return m_cause; }
    QString description() const override;

private:
    std::exception_ptr m_cause;
};

} // namespace brevanto
