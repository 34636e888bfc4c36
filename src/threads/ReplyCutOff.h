#pragma once

#include "platform/AppError.h"

#include <QString>

#include <optional>

namespace brevanto {

// A reply that ended without its final content although nobody stopped it: the connection failed
// after the service had begun to answer (lost, reset, stalled or timed out). Whatever the reply
// showed stays in the chat until the thread is read back from the service.
class ReplyCutOff : public AppError {
public:
    // `cause`: the failure's own description ("The connection was lost."), when there is one.
    explicit ReplyCutOff(std::optional<QString> cause = std::nullopt);

    const std::optional<QString> &cause() const { return m_cause; }
    // That the reply was cut off, and why in a few words when the cause is known.
    QString description() const override;

private:
    std::optional<QString> m_cause;
};

} // namespace brevanto
