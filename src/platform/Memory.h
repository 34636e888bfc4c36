#pragma once

namespace brevanto {

// How the process's allocator treats large buffers.
class Memory {
public:
    // A buffer of a megabyte or more (a file's text, a decoded picture, a long output) gets pages
    // of its own, which go back to the system as soon as it is freed. Called once, first thing in
    // the process.
    static void returnLargeBuffersWhenFreed();
};

} // namespace brevanto
