#pragma once

#include "platform/Worker.h"

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace brevanto::test {

// Keeps every worker of the pool that takes long work off the main thread busy until released:
// work handed to a worker meanwhile waits for it, so a test sees what shows while that work is being done (and
// that the window answers then), whatever the machine's speed.
class HeldWorkers {
public:
    HeldWorkers()
        : m_count(worker::pool().maxThreadCount())
        , m_gates(std::make_shared<Gates>())
    {
        for (int i = 0; i < m_count; ++i) {
            // The gates outlive this holder for as long as a worker stands at them.
            worker::pool().start([gates = m_gates] {
                gates->started.release();
                gates->go.acquire();
            });
        }
        // Every worker holds before the test goes on (work begun before ends first).
        m_gates->started.acquire(m_count);
    }
    ~HeldWorkers() { release(); }
    HeldWorkers(const HeldWorkers &) = delete;
    HeldWorkers &operator=(const HeldWorkers &) = delete;

    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_gates->go.release(m_count);
    }

private:
    struct Gates {
        QSemaphore started;
        QSemaphore go;
    };
    const int m_count;
    std::shared_ptr<Gates> m_gates;
    bool m_released = false;
};

} // namespace brevanto::test
