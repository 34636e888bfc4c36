#pragma once

#include <QObject>

namespace brevanto {

// Whether this person has been through the tour, kept in the standard defaults under
// "hasCompletedOnboarding". It holds nothing itself; every read goes to the defaults.
class OnboardingManager : public QObject {
    Q_OBJECT
public:
    static OnboardingManager &shared();

    bool hasCompletedOnboarding() const;
    void setHasCompletedOnboarding(bool completed);

    static inline const QString defaultsKey = QStringLiteral("hasCompletedOnboarding");

private:
    using QObject::QObject;
};

} // namespace brevanto
