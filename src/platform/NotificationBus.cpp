#include "NotificationBus.h"

#include <algorithm>

namespace brevanto {

NotificationBus &NotificationBus::shared()
{
    static NotificationBus center;
    return center;
}

void NotificationBus::addObserver(const QString &name, QObject *context, Handler handler)
{
    Q_ASSERT(context);
    m_observers.push_back(std::make_shared<Observer>(Observer{name, context, std::move(handler)}));
}

void NotificationBus::removeObserver(QObject *context, const QString &name)
{
    for (const auto &observer : m_observers) {
        if (observer->context == context && (name.isEmpty() || observer->name == name))
            observer->removed = true;
    }
    std::erase_if(m_observers, [](const auto &o) { return o->removed; });
}

void NotificationBus::post(const QString &name, const QVariantMap &userInfo)
{
    std::erase_if(m_observers, [](const auto &o) { return o->context.isNull() || o->removed; });
    // A handler may add or remove observers (a screen closing itself): deliver to the set that
    // existed at the post, skipping any removed or destroyed on the way.
    std::vector<std::shared_ptr<Observer>> receivers;
    for (const auto &observer : m_observers) {
        if (observer->name == name)
            receivers.push_back(observer);
    }
    for (const auto &observer : receivers) {
        if (!observer->removed && !observer->context.isNull())
            observer->handler(userInfo);
    }
}

int NotificationBus::observerCount(const QString &name) const
{
    return int(std::count_if(m_observers.begin(), m_observers.end(), [&](const auto &o) {
        return o->name == name && !o->removed && !o->context.isNull();
    }));
}

} // namespace brevanto
