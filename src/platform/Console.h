#pragma once

#include <QString>

#include <functional>

namespace brevanto {

// Plain diagnostic lines on standard output, such as "[DeepLink] opened ...". Never a secret.
class Console {
public:
    static void line(const QString &text);

    // Tests capture lines; an empty function restores printing.
    static void setSink(std::function<void(const QString &)> sink);
};

} // namespace brevanto
