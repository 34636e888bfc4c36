#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace brevanto {

// Stores register how to forget the signed-in user's data; sign-out runs them all. A registration
// ends with its context object.
class ResetRegistry {
public:
    static void add(QObject *context, std::function<void()> reset);
    static void runAll();
};

} // namespace brevanto
