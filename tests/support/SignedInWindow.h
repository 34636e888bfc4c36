#pragma once

#include "RunTask.h"
#include "SignInFixture.h"

#include "account/AuthManager.h"
#include "app/MainAppView.h"
#include "app/NamePromptSheet.h"
#include "app/RootView.h"
#include "app/SceneDelegate.h"
#include "app/brevantoApp.h"
#include "model/Schedule.h"
#include "onboarding/OnboardingView.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/TextButton.h"
#include "platform/ui/Sheet.h"
#include "service/APIClient.h"

#include <QMainWindow>
#include <QPointer>
#include <QtTest>
#include "PatientWaits.h"

namespace brevanto::test {

// The window's half of a sign-in, for the tests that start the whole application: the account
// signs in, and the window reaches its main view past the first run's cover and name prompt.
// Header only: just the tests that link the application include it.
class SignedInWindow {
public:
    // `email` names an account that exists. `main` is the window's main view, or null (and the
    // test failed) when the window never gets there; it is watched, not owned: the root may
    // replace its screen at any moment.
    static void signIn(brevantoApp &app, const QString &email, QPointer<MainAppView> &main)
    {
        main = nullptr;
        await(AuthManager::shared().signIn(email, SignInFixture::password()));
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::Main));
        QTRY_VERIFY(AuthManager::shared().apiKey().has_value());
        QTRY_VERIFY((main = mainView(app)));
        passTheFirstRunScreens(app);
    }

    // The window's main view while it shows one.
    static MainAppView *mainView(brevantoApp &app)
    {
        return qobject_cast<MainAppView *>(app.rootContent()->current());
    }

    // The first run's tour and name prompt, where they stand over the window's main view, are
    // skipped with their own Skip buttons, as a person passes them (the tour's end is what lets
    // the screens under it appear). The main view is looked up afresh at every step.
    static void passTheFirstRunScreens(brevantoApp &app)
    {
        const QPointer<MainAppView> main = mainView(app);
        QVERIFY(main);
        if (Sheet *cover = main->onboardingCover()) {
            const QPointer<OnboardingView> tour = qobject_cast<OnboardingView *>(cover->content());
            QVERIFY(tour);
            QTRY_VERIFY(!tour || tour->skipButton()->isVisible());
            QVERIFY2(tour && main, "the main view was replaced while its tour showed");
            QTest::mouseClick(tour->skipButton(), Qt::LeftButton);
            QTRY_VERIFY(!main || !main->onboardingCover());
            QVERIFY2(main, "the main view was replaced while its tour closed");
        }
        // A name prompt, if one is open, is skipped.
        if (auto *prompt = app.scene()->window()->findChild<NamePromptSheet *>(); prompt && prompt->isVisible())
            prompt->skipButton()->click();
    }

    // A planned task of the signed-in account, on the stand-in's agent and environment, for the
    // tests that open one.
    static void addPlannedTask(const QString &name)
    {
        CreateScheduleRequest planned;
        planned.name = name;
        planned.task = QStringLiteral("Summarise the day");
        planned.agentId = QStringLiteral("agent-standin");
        planned.agentName = QStringLiteral("Helper");
        planned.environmentId = QStringLiteral("env-standin");
        planned.scheduleType = ScheduleType::recurring;
        planned.cronExpression = QStringLiteral("0 9 * * *");
        planned.timezone = QStringLiteral("UTC");
        await(APIClient::shared().request<ScheduleResponse>(QStringLiteral("/schedules"), QStringLiteral("POST"),
                                                            planned, 1));
    }
};

} // namespace brevanto::test
