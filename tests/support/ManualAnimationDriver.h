#pragma once

#include <QAnimationDriver>
#include <QVariantAnimation>

namespace brevanto::test {

// Animation time for tests: while it lives, animations move only when the test advances them,
// frame by frame, so a test can look at a transition half-way or at its end without waiting.
class ManualAnimationDriver : public QAnimationDriver {
public:
    ManualAnimationDriver();
    ~ManualAnimationDriver() override;

    qint64 elapsed() const override { return m_elapsed; }

    // Lets `milliseconds` of animation time pass in frames of 16 ms.
    void advance(int milliseconds);
    // Long enough for any transition of the screens to end.
    void finish() { advance(2000); }

private:
    qint64 m_elapsed = 0;
    // Runs for the driver's whole life, so that Qt never stops and restarts the driver between
    // two transitions: a restart would count the time already passed a second time.
    QVariantAnimation m_keepRunning;
};

} // namespace brevanto::test
