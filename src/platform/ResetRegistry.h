#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace brevanto {

// Stores register how to forget the signed-in user's data; sign-out runs them all. A registration
// ends with its context object.
class ResetRegistry {
public:
    enum class Holds {
        // Data of an account, possibly read back from what an earlier run left on disk.
        accountData,
        // Only requests made in this run, never persisted: a sign-out drops them, the start-up
        // clean-up of an earlier run's leftovers leaves them for whoever signs in.
        thisRunsRequests,
    };

    static void add(QObject *context, std::function<void()> reset, Holds holds = Holds::accountData);
    // An account goes (sign-out, another user): every reset.
    static void runAll();
    // The start with nobody restored: what an earlier run may have left goes, this run's requests stay.
    static void runEarlierRunResets();
};

} // namespace brevanto
