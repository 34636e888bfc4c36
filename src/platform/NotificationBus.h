#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace brevanto {

// Named notifications between parts of the window that hold no reference to each other. Posting
// is synchronous: every observer of the name has run before post() returns. An observer is bound
// to a context object and ends with it, so a screen never has to remember to unsubscribe.
class NotificationBus {
public:
    using Handler = std::function<void(const QVariantMap &userInfo)>;

    static NotificationBus &shared();

    NotificationBus() = default;
    NotificationBus(const NotificationBus &) = delete;
    NotificationBus &operator=(const NotificationBus &) = delete;

    void addObserver(const QString &name, QObject *context, Handler handler);
    // Drops every observation `context` holds, or only those of `name` when it is given.
    void removeObserver(QObject *context, const QString &name = {});
    void post(const QString &name, const QVariantMap &userInfo = {});

    int observerCount(const QString &name) const;

private:
    struct Observer {
        QString name;
        QPointer<QObject> context;
        Handler handler;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Observer>> m_observers;
};

} // namespace brevanto
