#include "ManualAnimationDriver.h"

#include <QCoreApplication>

namespace brevanto::test {

namespace {
constexpr int frameMilliseconds = 16;

// Started animations join the running ones through queued calls; let those arrive.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}
} // namespace

ManualAnimationDriver::ManualAnimationDriver()
{
    install();
    m_keepRunning.setStartValue(0);
    m_keepRunning.setEndValue(1);
    m_keepRunning.setDuration(1000);
    m_keepRunning.setLoopCount(-1);
    m_keepRunning.start();
    settle();
    // One frame at the present moment: animations that ran on the real clock until now take the
    // time since their last frame here, so none of it reaches what the test starts next.
    QAnimationDriver::advance();
    settle();
}

ManualAnimationDriver::~ManualAnimationDriver()
{
    m_keepRunning.stop();
    uninstall();
}

void ManualAnimationDriver::advance(int milliseconds)
{
    settle();
    for (int passed = 0; passed < milliseconds; passed += frameMilliseconds) {
        m_elapsed += std::min(frameMilliseconds, milliseconds - passed);
        QAnimationDriver::advance();
        settle();
    }
}

} // namespace brevanto::test
