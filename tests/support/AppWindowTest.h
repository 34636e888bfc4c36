#pragma once

#include "IdentityEmulator.h"
#include "SignInFixture.h"
#include "SignedInWindow.h"

#include "app/AccountLink.h"
#include "app/MainAppView.h"
#include "app/RootView.h"
#include "app/SceneDelegate.h"
#include "app/WindowToolbar.h"
#include "app/brevantoApp.h"
#include "onboarding/LoginView.h"
#include "platform/ui/MenuButton.h"
#include "platform/ui/RecordRow.h"
#include "platform/ui/Sheet.h"
#include "thread_screen/VorlixView.h"
#include "thread_screen/VorlixViewModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QtTest>

#include <memory>
#include "PatientWaits.h"

namespace brevanto::test {

// Lets what was posted run and what was deleted go, then a moment pass.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QTest::qWait(20);
}

// The common ground of the tests that drive the whole application's window: the application as
// its executable starts it, and what shows in the window, found as a person finds it. Every
// lookup waits for its thing to show; a lookup that never sees it returns null. Header only: just
// the tests that link the application include it.
class AppWindowTest : public QObject {
protected:
    std::unique_ptr<brevantoApp> app;

    QMainWindow *window() const { return app->scene()->window(); }
    WindowToolbar *toolbar() const { return app->scene()->toolbar(); }
    MainAppView *mainView() const { return qobject_cast<MainAppView *>(app->rootContent()->current()); }
    LoginView *loginView() const { return qobject_cast<LoginView *>(app->rootContent()->current()); }

    // The window's new-task screen (not a pushed or opened thread).
    VorlixView *taskScreen() const
    {
        for (VorlixView *screen : window()->findChildren<VorlixView *>())
            if (!screen->model().existingThread())
                return screen;
        return nullptr;
    }

    QList<QDialog *> shownDialogs() const
    {
        QList<QDialog *> shown;
        for (QDialog *dialog : window()->findChildren<QDialog *>())
            if (dialog->isVisible())
                shown << dialog;
        return shown;
    }

    // Every popup, sheet and dialog closed from outside: where a test starts, not what it tests.
    void closeDialogs()
    {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        for (QDialog *dialog : shownDialogs()) {
            if (auto *sheet = qobject_cast<Sheet *>(dialog))
                sheet->dismiss();
            else
                dialog->reject();
        }
        settle();
        QTRY_VERIFY(shownDialogs().isEmpty());
    }

    // A fresh account `email` on the identity emulator, and the application started on the
    // sign-in screen.
    void startSignedOut(const QString &email)
    {
        IdentityEmulator::wipeAccounts();
        IdentityEmulator::createAccount(email, SignInFixture::password());
        app = std::make_unique<brevantoApp>(AccountLink::fromStores(), AppDelegate::storeHooks());
        app->start();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_COMPARE(app->rootContent()->state(), std::optional<RootState>(RootState::SignIn));
    }

    // The account signed out at the end, so that the next test starts from the sign-in screen.
    void signOutAtTheEnd()
    {
        if (app && app->rootContent()->state() == RootState::Main)
            AuthManager::shared().signOut();
        settle();
    }

    // The sign-in screen, nothing over it, and the keyboard in the window.
    void toSignIn()
    {
        closeDialogs();
        if (app->rootContent()->state() == RootState::Main)
            AuthManager::shared().signOut();
        QTRY_COMPARE(app->rootContent()->state(), std::optional<RootState>(RootState::SignIn));
        QTRY_VERIFY(loginView() && loginView()->isVisible());
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    // Signed in as `email`, on the new-task screen of a window `width` wide, nothing open, no
    // section chosen, the sidebar shown.
    void toTaskScreen(const QString &email, int width = 1200)
    {
        closeDialogs();
        // The account of the test, not one a sign-up made.
        const std::optional<AppUser> user = AuthManager::shared().currentUser();
        if (app->rootContent()->state() == RootState::Main && (!user || user->email != std::optional<QString>(email))) {
            AuthManager::shared().signOut();
            QTRY_COMPARE(app->rootContent()->state(), std::optional<RootState>(RootState::SignIn));
        }
        if (app->rootContent()->state() != RootState::Main || !AuthManager::shared().apiKey()) {
            QPointer<MainAppView> main;
            SignedInWindow::signIn(*app, email, main);
            QVERIFY(main);
        }
        QTRY_VERIFY(taskScreen());
        window()->resize(width, 820);
        VorlixView *screen = taskScreen();
        QTRY_COMPARE(screen->model().navigation().layout(), width >= VorlixView::compactWidthLimit
                                                                ? NavigationModel::Layout::split
                                                                : NavigationModel::Layout::stack);
        screen->model().navigation().setSheetShown(NavigationModel::SheetKind::profileMenu, false);
        screen->model().navigation().leaveDestination();
        if (screen->model().navigation().sidebarVisibility() != NavigationModel::ColumnVisibility::doubleColumn)
            screen->model().navigation().toggleSidebarColumn();
        settle();
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    // The window toolbar's button `identifier`, once it shows.
    QAbstractButton *toolbarButton(const QString &identifier) const
    {
        QAbstractButton *button = nullptr;
        (void)QTest::qWaitFor([&] {
            button = qobject_cast<QAbstractButton *>(toolbar()->itemWidget(identifier));
            return button && button->isVisible();
        });
        return button;
    }

    // The shown alert whose title is `title`.
    QMessageBox *shownBox(const QString &title) const
    {
        QMessageBox *box = nullptr;
        (void)QTest::qWaitFor([&] {
            for (QMessageBox *candidate : window()->findChildren<QMessageBox *>())
                if (candidate->isVisible() && candidate->text() == title)
                    box = candidate;
            return box != nullptr;
        });
        return box;
    }

    // The sheet over the window whose content is a `Content`, once it shows.
    template <class Content>
    Content *shownSheet() const
    {
        Content *content = nullptr;
        (void)QTest::qWaitFor([&] { return (content = sheetShowing<Content>()) != nullptr; });
        return content;
    }

    // The same, as it is now: for a wait until such a sheet has gone, which must not wait for
    // one to come at each look.
    template <class Content>
    Content *sheetShowing() const
    {
        for (Sheet *sheet : window()->findChildren<Sheet *>())
            if (auto *content = sheet->isVisible() ? qobject_cast<Content *>(sheet->content()) : nullptr)
                return content;
        return nullptr;
    }

    // The shown row titled `title` of a list of records.
    template <class List>
    static RecordRow *rowTitled(List *list, const QString &title)
    {
        RecordRow *found = nullptr;
        (void)QTest::qWaitFor([&] {
            for (RecordRow *row : list->rows())
                if (row->title() == title && row->isVisible())
                    found = row;
            return found != nullptr;
        });
        return found;
    }

    // The alert's button `text`, clicked.
    static bool clickButton(QMessageBox *box, const QString &text)
    {
        if (!box)
            return false;
        for (QAbstractButton *button : box->buttons())
            if (button->text() == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                return true;
            }
        return false;
    }

    // The entry `text` of the menu `button` opens, clicked.
    static bool chooseFromMenu(MenuButton *button, const QString &text)
    {
        if (!button)
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        QMenu *menu = button->popupMenu();
        if (!menu || !QTest::qWaitFor([menu] { return menu->isVisible(); }))
            return false;
        for (QAction *action : menu->actions())
            if (action->text() == text) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return true;
            }
        return false;
    }

    // The entry `text` of the menu a toolbar button (the list's "More" unless said) opens,
    // clicked, and the window given the keyboard back as a desktop gives it when a menu closes
    // (the offscreen platform leaves it inactive, with the keyboard nowhere).
    bool chooseFromMore(const QString &text, const QString &identifier = QStringLiteral("detailMenu"))
    {
        if (!chooseFromMenu(qobject_cast<MenuButton *>(toolbarButton(identifier)), text))
            return false;
        window()->activateWindow();
        return QTest::qWaitForWindowActive(window());
    }
};

} // namespace brevanto::test
