#pragma once

namespace brevanto {

// How the process's allocator treats large buffers.
class Memory {
public:
    // A buffer of a megabyte or more (a file's text, a decoded picture, a long output) gets pages
    // of its own, which go back to the system as soon as it is freed; every thread allocates from
    // one heap, all of which a trim gives back (see giveBackFreed). Called once, first thing in the
    // process.
    static void returnLargeBuffersWhenFreed();
    // Gives the system back what the allocator keeps of freed memory, in the heaps of every thread:
    // after many small pieces were freed at once (a long document's blocks, a large drawing's
    // parse), which the allocator keeps for itself otherwise, the window holding it after the view
    // is gone. Takes a moment in a large heap: called on a worker, after such a freeing.
    static void giveBackFreed();
};

} // namespace brevanto
