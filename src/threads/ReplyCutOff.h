#pragma once

#include "platform/AppError.h"

#include <QString>

#include <optional>

namespace brevanto {

// A reply that ended without its final content although nobody stopped it: the connection failed
// after the service had begun to answer, or the stream closed without the reply. Whatever the
// reply showed stays in the chat until the thread is read back from the service.
class ReplyCutOff : public AppError {
public:
    // `cause`: the failure that cut the stream, none when the stream simply ended.
    explicit ReplyCutOff(std::optional<QString> cause = std::nullopt);

    const std::optional<QString> &cause() const { return m_cause; }
    QString description() const override;

private:
    std::optional<QString> m_cause;
};

} // namespace brevanto
