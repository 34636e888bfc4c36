#pragma once

#include "PatientWaits.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace brevanto::test {

// Runs a coroutine to its end from a plain test function, turning the event loop meanwhile.
// Unlike QCoro::waitFor it hands a thrown exception back to the test instead of hanging. The
// guard is only a safety net against a task that never ends, with the tests' patience: a task
// that needs a second of its own time can take far longer on a busy machine.
namespace detail {

template <class T>
struct TaskOutcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
};

template <class T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value.emplace(true);
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    outcome->loop.quit();
}

template <class T>
std::shared_ptr<TaskOutcome<T>> runToEnd(QCoro::Task<T> task, std::chrono::milliseconds guard)
{
    auto outcome = std::make_shared<TaskOutcome<T>>();
    capture<T>(std::move(task), outcome);
    if (!outcome->done) {
        QTimer::singleShot(guard, &outcome->loop, [o = outcome.get()] { o->loop.quit(); });
        outcome->loop.exec();
    }
    if (!outcome->done) {
        qWarning("A task run from the test did not finish within %lld s", qlonglong(guard.count() / 1000));
        throw std::runtime_error("the task did not finish within the test's guard time");
    }
    return outcome;
}

// The test library tells a case that ended in an exception without its reason (the exception's
// own words): they go to the test's log before the exception goes on to the case.
inline void tellThrown(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &thrown) {
        qWarning("A task run from the test threw %s: %s", typeid(thrown).name(), thrown.what());
    } catch (...) {
        qWarning("A task run from the test threw something other than a std::exception");
    }
}

} // namespace detail

template <class T>
T await(QCoro::Task<T> task, std::chrono::milliseconds guard = std::chrono::milliseconds(BREVANTO_TEST_PATIENCE_MS))
{
    auto outcome = detail::runToEnd<T>(std::move(task), guard);
    if (outcome->error) {
        detail::tellThrown(outcome->error);
        std::rethrow_exception(outcome->error);
    }
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

// Runs the task and returns the exception of type E it threw; anything else (a result, another
// exception) throws std::runtime_error naming what happened, which fails the test.
template <class E, class T>
E expectThrow(QCoro::Task<T> task, std::chrono::milliseconds guard = std::chrono::milliseconds(BREVANTO_TEST_PATIENCE_MS))
{
    auto outcome = detail::runToEnd<T>(std::move(task), guard);
    if (!outcome->error)
        throw std::runtime_error(std::string("expected ") + typeid(E).name() + ", the task succeeded");
    try {
        std::rethrow_exception(outcome->error);
    } catch (const E &error) {
        return error;
    } catch (const std::exception &other) {
        detail::tellThrown(outcome->error);
        throw std::runtime_error(std::string("expected ") + typeid(E).name() + ", got: " + other.what());
    }
}

} // namespace brevanto::test
