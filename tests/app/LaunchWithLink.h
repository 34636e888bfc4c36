#pragma once

// The parts of a launch by a "brevanto://startThread" link that its tests share: the file the
// other program hands over, the sign-in a person does in the window, and what the new task's
// composer then holds.

#include "app/MainAppView.h"
#include "app/NamePromptSheet.h"
#include "app/RootView.h"
#include "app/SceneDelegate.h"
#include "app/brevantoApp.h"
#include "onboarding/EmailAuthView.h"
#include "onboarding/FormField.h"
#include "onboarding/LoginView.h"
#include "onboarding/OnboardingView.h"
#include "platform/AppPaths.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/LeadingIconButton.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/TextButton.h"
#include "thread_screen/AttachmentPreview.h"
#include "thread_screen/ComposerView.h"

#include "SignInFixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QtTest>
#include "PatientWaits.h"

namespace brevanto::test {

class LaunchWithLink {
public:
    static inline const QString link = QStringLiteral("brevanto://startThread?attachment=notes.txt");

    // What the other program leaves before it opens the link: the file in the shared container
    // and its details in the shared defaults.
    static void placeSharedFile()
    {
        const QString container = AppPaths::sharedContainerDirectory();
        QVERIFY(QDir().mkpath(container + QStringLiteral("/SharedFiles")));
        QFile file(container + QStringLiteral("/SharedFiles/notes.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello");
        file.close();
        QSettings &shared = Defaults::shared();
        shared.setValue(QStringLiteral("pendingAttachmentFileName"), QStringLiteral("notes.txt"));
        shared.setValue(QStringLiteral("pendingAttachmentDisplayName"), QStringLiteral("Meeting notes.txt"));
        shared.sync();
    }

    // Signed in as a person does: the window's e-mail sheet, typed into, submitted.
    static void signInThroughTheWindow(brevantoApp &app, const QString &email)
    {
        auto *login = app.scene()->window()->findChild<LoginView *>();
        QVERIFY(login);
        QTRY_VERIFY(login->emailButton()->isVisible() && login->emailButton()->isEnabled());
        QTest::mouseClick(login->emailButton(), Qt::LeftButton);
        QVERIFY(login->emailSheet());
        auto *sheet = qobject_cast<EmailAuthView *>(login->emailSheet()->content());
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->emailField()->entry()->isVisible());
        QTest::keyClicks(sheet->emailField()->entry(), email);
        QTest::keyClicks(sheet->passwordField()->entry(), SignInFixture::password());
        QVERIFY(sheet->submitButton()->isEnabled());
        QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::Main));
    }

    // Past the first run's cover and name prompt, as a person passes them, the new task's
    // composer holds the linked file, and nothing waits in the app state any more.
    static void expectTheFileInTheComposer(brevantoApp &app)
    {
        QPointer<MainAppView> main;
        QTRY_VERIFY((main = qobject_cast<MainAppView *>(app.rootContent()->current())));
        QVERIFY2(main->onboardingCover(), "a first run starts with the tour");
        const QPointer<OnboardingView> tour = qobject_cast<OnboardingView *>(main->onboardingCover()->content());
        QVERIFY(tour);
        QTest::mouseClick(tour->skipButton(), Qt::LeftButton);
        QTRY_VERIFY(!main || !main->onboardingCover());
        QVERIFY(main);
        if (auto *prompt = app.scene()->window()->findChild<NamePromptSheet *>(); prompt && prompt->isVisible())
            QTest::mouseClick(prompt->skipButton(), Qt::LeftButton);
        auto *composer = main->findChild<ComposerView *>();
        QVERIFY(composer);
        QTRY_COMPARE(composer->attachmentChips().size(), 1);
        QCOMPARE(composer->attachmentChips().first()->attachment().name, QStringLiteral("Meeting notes.txt"));
        QTRY_VERIFY(composer->attachmentChips().first()->isVisible());
        QVERIFY(app.appState()->pendingAttachments().isEmpty());
        QVERIFY(!app.appState()->shouldNavigateToNewTask());
    }
};

} // namespace brevanto::test
