/*
 * Builds the loaded and not-read states and runs the retry that a not-read state carries.
 */
#include "ReadState.h"

#include "AppError.h"

namespace brevanto {

ReadState ReadState::loaded()
{
    ReadState state;
    state.m_kind = Kind::loaded;
    return state;
}

ReadState ReadState::notRead(QString reason, std::function<void()> readAgain)
{
    ReadState state;
    state.m_kind = Kind::notRead;
    state.m_reason = std::move(reason);
    // An empty function leaves the pointer null, so canReadAgain() is false; wrapped, it would
    // look callable and throw when called.
    if (readAgain)
        state.m_readAgain = std::make_shared<const std::function<void()>>(std::move(readAgain));
    return state;
}

ReadState ReadState::notRead(const std::exception_ptr &failure, std::function<void()> readAgain)
{
    return notRead(describe(failure), std::move(readAgain));
}

void ReadState::readAgain() const
{
    // Copied first: reading again may replace the state that holds it.
    if (const auto again = m_readAgain; again && isNotRead())
        (*again)();
}

} // namespace brevanto
