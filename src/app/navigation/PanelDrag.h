#pragma once

namespace brevanto {

// Dragging the profile panel towards the leading edge: it follows the pointer leftwards only, and
// closes when let go more than 100 points to the left.
struct PanelDrag {
    static constexpr double closeDistance = 100;
    // Pointer travel before a press counts as a drag.
    static constexpr double minimumDistance = 10;

    double offset = 0;

    // A translation of 0 or more keeps the last leftward position.
    void changed(double translation)
    {
        if (translation < 0)
            offset = translation;
    }
    // True when the panel closes; the panel springs back to 0 either way.
    bool ended(double translation)
    {
        offset = 0;
        return translation < -closeDistance;
    }
};

} // namespace brevanto
