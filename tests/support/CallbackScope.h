#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <type_traits>
#include <utility>

namespace brevanto::test {

// A callback a test hands to something that outlives the test function, for as long as the scope
// lives: one of the application's process-wide hooks (a console sink, a link opener, a drag taker,
// a save-location chooser, ...), or a connection to an object that stays (a shared store, the
// application, an object a case leaves behind). Such a callback usually captures the function's
// locals by reference; the scope takes it away when the function ends, also when a check failed
// and returned early, so nothing later in the process calls it into a frame that has returned.
//
//     const test::CallbackScope sink(Console::setSink, [&](const QString &line) { lines.append(line); });
//     const test::CallbackScope heard = connect(&AuthManager::shared(), &AuthManager::isLoadingChanged, [&] { ... });
class CallbackScope {
public:
    // Installs `hook` through `install`; at the scope's end the hook is the application's own
    // again (the setter's empty value), or `restore` when one is given.
    template <class Hook>
    CallbackScope(void (*install)(Hook), std::type_identity_t<Hook> hook, std::type_identity_t<Hook> restore = Hook())
        : m_end([install, restore = std::move(restore)]() mutable { install(std::move(restore)); })
    {
        install(std::move(hook));
    }
    // Ends the connection at the scope's end.
    CallbackScope(QMetaObject::Connection connection)
        : m_end([connection] { QObject::disconnect(connection); })
    {
    }
    ~CallbackScope() { end(); }
    // Takes the callback away before the scope ends; nothing more happens when it does.
    void end()
    {
        if (m_end)
            std::exchange(m_end, nullptr)();
    }
    CallbackScope(const CallbackScope &) = delete;
    CallbackScope &operator=(const CallbackScope &) = delete;

private:
    std::function<void()> m_end;
};

} // namespace brevanto::test
