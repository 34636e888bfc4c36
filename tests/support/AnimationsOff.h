#pragma once

#include "platform/ui/Animations.h"

namespace brevanto::test {

// The application's animations set for as long as it lives, as they were after: off, a test that
// compares the screen frame by frame, or at rest, sees each change at its end at once; on, a test
// of a fade or a slide plays it wherever the machine's settings would have them off.
template <bool on>
class AnimationsSet {
public:
    AnimationsSet()
        : m_was(Animations::isEnabled())
    {
        Animations::setEnabled(on);
    }
    ~AnimationsSet() { Animations::setEnabled(m_was); }
    AnimationsSet(const AnimationsSet &) = delete;
    AnimationsSet &operator=(const AnimationsSet &) = delete;

private:
    bool m_was;
};
using AnimationsOff = AnimationsSet<false>;
using AnimationsOn = AnimationsSet<true>;

} // namespace brevanto::test
