#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <exception>
#include <functional>

namespace brevanto::test {

// An account call that the test finishes when it chooses: the call waits for open(), then
// returns or throws what the test put in. It records how often it was called.
class Gate : public QObject {
    Q_OBJECT
public:
    int calls = 0;
    std::exception_ptr failure;

    // A plain lambda around a member coroutine: a coroutine lambda's captures would die with
    // the std::function that called it.
    std::function<QCoro::Task<>()> operation()
    {
        return [this] { return call(); };
    }

    QCoro::Task<> call()
    {
        ++calls;
        co_await qCoro(this, &Gate::opened);
        if (failure)
            std::rethrow_exception(failure);
    }

    void open() { Q_EMIT opened(); }

Q_SIGNALS:
    void opened();
};

} // namespace brevanto::test
