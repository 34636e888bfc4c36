#include "ResetRegistry.h"

#include <QList>

namespace brevanto {

namespace {
struct Registration {
    QPointer<QObject> context;
    std::function<void()> reset;
};

QList<Registration> &registrations()
{
    static QList<Registration> list;
    return list;
}
} // namespace

void ResetRegistry::add(QObject *context, std::function<void()> reset)
{
    registrations().append({context, std::move(reset)});
}

void ResetRegistry::runAll()
{
    auto &list = registrations();
    list.removeIf([](const Registration &r) { return r.context.isNull(); });
    // A reset may register again (a store re-creating a helper): run over a copy.
    const QList<Registration> current = list;
    for (const Registration &r : current) {
        if (r.context)
            r.reset();
    }
}

} // namespace brevanto
