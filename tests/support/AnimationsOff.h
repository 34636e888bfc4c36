#pragma once

#include "platform/ui/Animations.h"

namespace brevanto::test {

// The application's animations off for as long as it lives, as they were after: a test that
// compares the screen frame by frame, or at rest, sees each change at its end at once.
class AnimationsOff {
public:
    AnimationsOff()
        : m_was(Animations::isEnabled())
    {
        Animations::setEnabled(false);
    }
    ~AnimationsOff() { Animations::setEnabled(m_was); }
    AnimationsOff(const AnimationsOff &) = delete;
    AnimationsOff &operator=(const AnimationsOff &) = delete;

private:
    bool m_was;
};

} // namespace brevanto::test
