/*
 * Keeps one process-wide list of reset functions and runs them in the order they were added,
 * either all or without those that hold only this run's requests.
 */
#include "ResetRegistry.h"

#include <QList>

namespace brevanto {

namespace {
struct Registration {
    QPointer<QObject> context;
    std::function<void()> reset;
    ResetRegistry::Holds holds;
};

QList<Registration> &registrations()
{
    static QList<Registration> list;
    return list;
}

void run(bool includeThisRunsRequests)
{
    auto &list = registrations();
    // Entries whose context is destroyed leave the list only here, at the next run.
    list.removeIf([](const Registration &r) { return r.context.isNull(); });
    // A reset may register again (a store re-creating a helper): run over a copy.
    const QList<Registration> current = list;
    for (const Registration &r : current) {
        // The context is checked again because an earlier reset in this loop may have destroyed
        // it.
        if (r.context && (includeThisRunsRequests || r.holds != ResetRegistry::Holds::thisRunsRequests))
            r.reset();
    }
}
} // namespace

void ResetRegistry::add(QObject *context, std::function<void()> reset, Holds holds)
{
    registrations().append({context, std::move(reset), holds});
}

void ResetRegistry::runAll()
{
    run(true);
}

void ResetRegistry::runEarlierRunResets()
{
    run(false);
}

} // namespace brevanto
