#pragma once

#include <Qt>

#include <functional>

class QMimeData;

namespace brevanto {

// A drag handed to the desktop, which can carry it out of the window. Qt runs such a drag in a
// loop of its own until the drop, on every platform, and offers no other way: so a drag never
// starts inside the handler that asks for it (whose widget may be gone when the loop returns),
// and the loop holds nothing of the screen that asked for it. The drag's source is an object of
// its own, alive for the drag's length, so drops inside the window still tell it is ours.
class SystemDrag {
public:
    SystemDrag() = delete;

    // Takes `data`. The drag begins on the next turn of the event loop.
    static void start(QMimeData *data, Qt::DropActions actions, Qt::DropAction defaultAction);

    // Tests only: takes the drags in place of the desktop (which an offscreen test has not), on
    // the same turn the drag would begin; the function owns the data it is given. Empty: the
    // desktop again.
    using Taker = std::function<void(QMimeData *data)>;
    static void setTaker(Taker taker);
};

} // namespace brevanto
