// The whole client against the identity emulator and the service's stand-in, used as a person
// uses it: with the keyboard alone on the sign-in screens, into the forms the sheets and editors
// open, a save the service refuses, the toolbar's search and the lists' select mode.
#include "app/AccountLink.h"
#include "app/MainAppView.h"
#include "app/RootView.h"
#include "app/SceneDelegate.h"
#include "app/WindowToolbar.h"
#include "app/brevantoApp.h"
#include "app/navigation/ProfileMenuItemLabel.h"
#include "app/navigation/ProfileMenuView.h"
#include "app/navigation/ProfileSidebarContent.h"
#include "app/navigation/ThreadRowView.h"
#include "app/navigation/ThreadsView.h"
#include "agents/AgentDetailView.h"
#include "agents/AgentEditView.h"
#include "agents/AgentsView.h"
#include "environments/EnvironmentDetailView.h"
#include "environments/EnvironmentEditView.h"
#include "environments/EnvironmentsView.h"
#include "onboarding/EmailAuthView.h"
#include "onboarding/ForgotPasswordView.h"
#include "onboarding/FormField.h"
#include "onboarding/LoginView.h"
#include "onboarding/OnboardingManager.h"
#include "onboarding/OnboardingPageView.h"
#include "onboarding/OnboardingView.h"
#include "schedules/ScheduleDetailView.h"
#include "schedules/ScheduleEditView.h"
#include "schedules/ScheduleRowView.h"
#include "schedules/SchedulesView.h"
#include "settings/IntegrationsView.h"
#include "thread_screen/VorlixView.h"
#include "thread_screen/VorlixViewModel.h"
#include "threads/ThreadsManager.h"

#include "account/AuthManager.h"
#include "platform/Catalog.h"
#include "model/Responses.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/LeadingIconButton.h"
#include "platform/ui/MenuButton.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/RecordRow.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/TextButton.h"
#include "service/APIClient.h"

#include "IdentityEmulator.h"
#include "LongTexts.h"
#include "RunTask.h"
#include "ShapedRuns.h"
#include "AppWindowTest.h"
#include "SignedInWindow.h"
#include "StandinService.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QContextMenuEvent>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QtTest>
#include "PatientWaits.h"

using namespace brevanto;
using brevanto::test::settle;

namespace {

const QString email = QStringLiteral("keys@example.com");

// Where the keyboard is, for a failure's message.
QString keyboardAt()
{
    QStringList chain;
    for (QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
        chain << QString::fromLatin1(widget->metaObject()->className());
    return chain.isEmpty() ? QStringLiteral("nowhere") : chain.mid(0, 6).join(QStringLiteral(" < "));
}

bool hasKeyboard(const QWidget *widget)
{
    const QWidget *focus = QApplication::focusWidget();
    return widget && focus && (focus == widget || widget->isAncestorOf(focus));
}

} // namespace

class WindowUseTest : public test::AppWindowTest {
    Q_OBJECT

    test::SignInFixture &fixture;

    // Tab from wherever the keyboard is until `target` has it; false when it never does.
    static bool tabTo(QWidget *target)
    {
        for (int i = 0; i < 60; ++i) {
            if (target->hasFocus())
                return true;
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : target->window(), Qt::Key_Tab);
        }
        return target->hasFocus();
    }

    template <class View>
    View *openSection(const QString &title)
    {
        ProfileSidebarContent *sidebar = nullptr;
        if (!QTest::qWaitFor([&] {
                for (ProfileSidebarContent *candidate : taskScreen()->findChildren<ProfileSidebarContent *>())
                    if (candidate->isSelectionMode() && candidate->isVisible())
                        sidebar = candidate;
                return sidebar != nullptr;
            }))
            return nullptr;
        for (ProfileMenuItemLabel *item : sidebar->items())
            if (item->text() == title)
                QTest::mouseClick(item, Qt::LeftButton);
        View *view = nullptr;
        (void)QTest::qWaitFor([&] {
            view = qobject_cast<View *>(taskScreen()->destinationScreen());
            return view && view->isVisible();
        });
        return view;
    }


    // The e-mail sheet over the sign-in screen, opened with the keyboard.
    EmailAuthView *openEmailSheet(Qt::Key key)
    {
        LoginView *login = loginView();
        if (!login || !tabTo(login->emailButton()))
            return nullptr;
        QTest::keyClick(QApplication::focusWidget(), key);
        return shownSheet<EmailAuthView>();
    }

public:
    explicit WindowUseTest(test::SignInFixture &signIn)
        : fixture(signIn)
    {
    }

private Q_SLOTS:
    void initTestCase() { startSignedOut(email); }

    void cleanupTestCase() { signOutAtTheEnd(); }

    // With the keyboard alone: Return and Enter press the sign-in screens' buttons and links as
    // Space does, and the e-mail sheet opens with the keyboard in its first field.
    void signInScreensAnswerReturnAndEnter_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        for (const char *control : {"Continue with Email", "Forgot password?", "Sign up", "Create Account"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, Return").arg(QLatin1String(control))))
                << QString::fromLatin1(control) << int(Qt::Key_Return);
            QTest::newRow(qPrintable(QStringLiteral("%1, Enter").arg(QLatin1String(control))))
                << QString::fromLatin1(control) << int(Qt::Key_Enter);
        }
    }

    void signInScreensAnswerReturnAndEnter()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        toSignIn();
        if (QTest::currentTestFailed())
            return;
        EmailAuthView *sheet = openEmailSheet(Qt::Key(key));
        QVERIFY2(sheet, "the e-mail sheet opens");
        QTRY_VERIFY2(sheet->emailField()->entry()->hasFocus(), "the keyboard is in the e-mail field");
        if (control == QLatin1String("Continue with Email"))
            return;
        if (control == QLatin1String("Forgot password?")) {
            QVERIFY(tabTo(sheet->forgotPasswordButton()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            QVERIFY2(shownSheet<ForgotPasswordView>(), "the reset sheet opens");
            return;
        }
        QVERIFY(tabTo(sheet->modeSwitch()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QTRY_VERIFY2(sheet->model().isNewUser(), "the sheet turns to sign-up");
        if (control == QLatin1String("Sign up"))
            return;
        // A new account, typed in and created with the key alone.
        const QString address = QStringLiteral("new-%1@example.com").arg(key);
        QVERIFY(tabTo(sheet->nameField()->entry()));
        QTest::keyClicks(QApplication::focusWidget(), "Kim Keys");
        QVERIFY(tabTo(sheet->emailField()->entry()));
        QTest::keyClicks(QApplication::focusWidget(), address);
        QVERIFY(tabTo(sheet->passwordField()->entry()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Sunny-Days-42!"));
        QTRY_VERIFY(sheet->submitButton()->isEnabled());
        QCOMPARE(sheet->submitButton()->text(), QStringLiteral("Create Account"));
        QVERIFY(tabTo(sheet->submitButton()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QTRY_COMPARE(app->rootContent()->state(), std::optional<RootState>(RootState::Main));
        QTRY_VERIFY(AuthManager::shared().currentUser() && AuthManager::shared().currentUser()->email == address);
    }

    // A new account's tour greets by the first word of the name given, however it was given: the
    // account exists (and the window turns to the main screen) a moment before its name lands.
    void tourGreetsByTheNameGiven_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("greeted");
        QTest::newRow("typed") << QStringLiteral("Meera Iyer") << false << QStringLiteral("Meera");
        QTest::newRow("pasted, Devanagari and an emoji")
            << QStringLiteral("प्रिया 👍🏽 Sharma") << true << QStringLiteral("प्रिया");
    }

    void tourGreetsByTheNameGiven()
    {
        QFETCH(QString, name);
        QFETCH(bool, pasted);
        QFETCH(QString, greeted);
        toSignIn();
        if (QTest::currentTestFailed())
            return;
        OnboardingManager::shared().setHasCompletedOnboarding(false);
        const auto tourDone = qScopeGuard([] { OnboardingManager::shared().setHasCompletedOnboarding(true); });
        EmailAuthView *sheet = openEmailSheet(Qt::Key_Return);
        QVERIFY(sheet);
        QTest::mouseClick(sheet->modeSwitch(), Qt::LeftButton);
        QTRY_VERIFY(sheet->model().isNewUser());
        QLineEdit *nameEntry = sheet->nameField()->entry();
        QTRY_VERIFY(nameEntry->isVisible());
        nameEntry->setFocus(Qt::MouseFocusReason);
        if (pasted) {
            QApplication::clipboard()->setText(name);
            QTest::keyClick(nameEntry, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(nameEntry, name);
        }
        QCOMPARE(nameEntry->text(), name);
        QTest::keyClicks(sheet->emailField()->entry(),
                         QStringLiteral("tour-%1@example.com").arg(QString::fromLatin1(QTest::currentDataTag()).section(u',', 0, 0)));
        QTest::keyClicks(sheet->passwordField()->entry(), QStringLiteral("Sunny-Days-42!"));
        QTRY_VERIFY(sheet->submitButton()->isEnabled());
        QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);

        OnboardingView *tour = nullptr;
        QTRY_VERIFY((tour = shownSheet<OnboardingView>()));
        QTRY_VERIFY(AuthManager::shared().currentUser() && AuthManager::shared().currentUser()->displayName == name);
        QTRY_COMPARE(tour->welcomePage()->greetingLabel()->text(), L("Welcome, %@!", {greeted}));
    }

    // Every sheet and editor with a form opens with the keyboard in its first field.
    void formsOpenWithTheKeyboardInTheirFirstField_data()
    {
        QTest::addColumn<QString>("form");
        for (const char *form : {"Create Agent", "Edit Agent", "Create Environment", "Edit Environment",
                                 "New Planned Task", "Edit Planned Task"})
            QTest::newRow(form) << QString::fromLatin1(form);
    }

    void formsOpenWithTheKeyboardInTheirFirstField()
    {
        QFETCH(QString, form);
        toTaskScreen(email);
        if (QTest::currentTestFailed())
            return;
        QLineEdit *first = nullptr;
        if (form.endsWith(QLatin1String("Agent"))) {
            auto *list = openSection<AgentsView>(QStringLiteral("Agents"));
            QVERIFY(list);
            if (form.startsWith(QLatin1String("Create"))) {
                QVERIFY(chooseFromMore(QStringLiteral("New Agent")));
            } else {
                QTest::mouseClick(rowTitled(list, QStringLiteral("Helper")), Qt::LeftButton);
                QTRY_VERIFY(list->detail() && list->detail()->isVisible());
                QTest::mouseClick(toolbarButton(QStringLiteral("agentMenu")), Qt::LeftButton);
                QVERIFY(clickButton(shownBox(QStringLiteral("Agent Options")), QStringLiteral("Edit")));
            }
            auto *editor = shownSheet<AgentEditView>();
            QVERIFY(editor);
            first = editor->nameField();
        } else if (form.endsWith(QLatin1String("Environment"))) {
            auto *list = openSection<EnvironmentsView>(QStringLiteral("Environments"));
            QVERIFY(list);
            if (form.startsWith(QLatin1String("Create"))) {
                QVERIFY(chooseFromMore(QStringLiteral("New Environment")));
            } else {
                QTest::mouseClick(rowTitled(list, QStringLiteral("Sandbox")), Qt::LeftButton);
                QTRY_VERIFY(list->detail() && list->detail()->isVisible());
                QTest::mouseClick(toolbarButton(QStringLiteral("environmentMenu")), Qt::LeftButton);
                QVERIFY(clickButton(shownBox(QStringLiteral("Environment Options")), QStringLiteral("Edit")));
            }
            EnvironmentEditView *editor = nullptr;
            QTRY_VERIFY((editor = qobject_cast<EnvironmentEditView *>(list->stack()->top())));
            first = editor->nameField();
        } else {
            test::SignedInWindow::addPlannedTask(QStringLiteral("Weekly review"));
            auto *list = openSection<SchedulesView>(QStringLiteral("Planned Tasks"));
            QVERIFY(list);
            if (form.startsWith(QLatin1String("New"))) {
                QVERIFY(chooseFromMore(QStringLiteral("New Planned Task")));
            } else {
                QTRY_VERIFY(!list->rows().isEmpty() && list->rows().first()->isVisible());
                QTest::mouseClick(list->rows().first(), Qt::LeftButton);
                QTRY_VERIFY(list->detail() && list->detail()->isVisible());
                QTest::mouseClick(toolbarButton(QStringLiteral("scheduleMenu")), Qt::LeftButton);
                QVERIFY(clickButton(shownBox(QStringLiteral("Task Options")), QStringLiteral("Edit")));
            }
            auto *editor = shownSheet<ScheduleEditView>();
            QVERIFY(editor);
            first = editor->nameField();
        }
        QTRY_VERIFY2(first->hasFocus(), qPrintable(form + QStringLiteral(": the keyboard is in the name field, not at ") + keyboardAt()));
    }

    // A new environment saved without a name: the save goes out, and the service's refusal
    // stands at the top of the form, in view, with the keyboard still in the form.
    void saveWithoutANameShowsTheServicesAnswer_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("Save clicked") << false;
        QTest::newRow("Save pressed with Return") << true;
    }

    void saveWithoutANameShowsTheServicesAnswer()
    {
        QFETCH(bool, byKeyboard);
        toTaskScreen(email);
        if (QTest::currentTestFailed())
            return;
        auto *list = openSection<EnvironmentsView>(QStringLiteral("Environments"));
        QVERIFY(list);
        QVERIFY(chooseFromMore(QStringLiteral("New Environment")));
        EnvironmentEditView *editor = nullptr;
        QTRY_VERIFY((editor = qobject_cast<EnvironmentEditView *>(list->stack()->top())));
        QTRY_VERIFY(editor->nameField()->hasFocus());
        const qsizetype sentBefore = fixture.standin().requestLog().size();
        QAbstractButton *save = toolbarButton(QStringLiteral("environmentEditSave"));
        QVERIFY(save);
        if (byKeyboard) {
            QVERIFY(tabTo(save));
            QTest::keyClick(save, Qt::Key_Return);
        } else {
            QTest::mouseClick(save, Qt::LeftButton);
        }
        QTRY_VERIFY2(!editor->errorText().isEmpty(), "the service's answer is shown");
        QVERIFY(fixture.standin().requestLog().mid(sentBefore).contains(QStringLiteral("POST /v1/environments")));
        QCOMPARE(list->stack()->top(), editor);
        // In view at the top of the form, and the keyboard stays in the form.
        auto *error = editor->findChild<QLabel *>(QStringLiteral("saveError"));
        QVERIFY(error && error->isVisible());
        QVERIFY(!error->visibleRegion().isEmpty());
        QTRY_VERIFY2(hasKeyboard(editor), "the keyboard stays in the form");

        // Named, the same form creates the environment and closes.
        editor->nameField()->setFocus();
        QTest::keyClicks(editor->nameField(), "Named at last");
        QTest::mouseClick(toolbarButton(QStringLiteral("environmentEditSave")), Qt::LeftButton);
        QTRY_VERIFY(list->stack()->top() != editor);
        QTRY_VERIFY(rowTitled(list, QStringLiteral("Named at last")));
    }

    // In the compact window's panel: Escape in the toolbar's search field first clears it, and
    // only in the empty field goes back.
    void escapeInTheSearchFieldClearsItFirst()
    {
        toTaskScreen(email, 600);
        if (QTest::currentTestFailed())
            return;
        VorlixView *screen = taskScreen();
        QTest::mouseClick(toolbarButton(QStringLiteral("sidebarToggle")), Qt::LeftButton);
        ProfileMenuView *panel = nullptr;
        QTRY_VERIFY((panel = qobject_cast<ProfileMenuView *>(screen->profileMenu())) && panel->isVisible());
        for (ProfileMenuItemLabel *item : panel->sidebar()->items())
            if (item->text() == QLatin1String("Environments"))
                QTest::mouseClick(item, Qt::LeftButton);
        QTRY_COMPARE(panel->stack()->depth(), 2);
        EnvironmentsView *list = panel->findChild<EnvironmentsView *>();
        QVERIFY(list);
        QTRY_VERIFY(rowTitled(list, QStringLiteral("Sandbox")));
        auto *search = qobject_cast<QLineEdit *>(toolbar()->itemWidget(QStringLiteral("detailSearch")));
        QVERIFY(search);
        search->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(search, "zz");
        QTRY_VERIFY(list->rows().isEmpty());

        QTest::keyClick(search, Qt::Key_Escape);
        QCOMPARE(search->text(), QString());
        QTRY_VERIFY(rowTitled(list, QStringLiteral("Sandbox")));
        QCOMPARE(panel->stack()->depth(), 2);

        QTest::keyClick(search, Qt::Key_Escape);
        QTRY_COMPARE(panel->stack()->depth(), 1);
    }

    // Every one-line field of the forms keeps a pasted line longer than Qt shapes in one run whole,
    // a character outside the basic plane where Qt would cut it: the e-mail sign-in, the agent,
    // environment and planned-task forms, the list's search.
    void oneLineFieldsKeepPastedLinesWhole_data()
    {
        QTest::addColumn<QString>("form");
        for (const char *form : {"Sign in", "Create Agent", "Create Environment", "New Planned Task", "Search"})
            QTest::newRow(form) << QString::fromLatin1(form);
    }

    void oneLineFieldsKeepPastedLinesWhole()
    {
        QFETCH(QString, form);
        QWidget *shown = nullptr;
        if (form == QLatin1String("Sign in")) {
            toSignIn();
            shown = openEmailSheet(Qt::Key_Return);
        } else {
            toTaskScreen(email);
            if (QTest::currentTestFailed())
                return;
            if (form == QLatin1String("Create Agent")) {
                QVERIFY(openSection<AgentsView>(QStringLiteral("Agents")));
                QVERIFY(chooseFromMore(QStringLiteral("New Agent")));
                shown = shownSheet<AgentEditView>();
            } else if (form == QLatin1String("Create Environment")) {
                auto *list = openSection<EnvironmentsView>(QStringLiteral("Environments"));
                QVERIFY(list);
                QVERIFY(chooseFromMore(QStringLiteral("New Environment")));
                (void)QTest::qWaitFor([&] { return (shown = qobject_cast<EnvironmentEditView *>(list->stack()->top())); });
            } else if (form == QLatin1String("New Planned Task")) {
                QVERIFY(openSection<SchedulesView>(QStringLiteral("Planned Tasks")));
                QVERIFY(chooseFromMore(QStringLiteral("New Planned Task")));
                shown = shownSheet<ScheduleEditView>();
            } else {
                QVERIFY(openSection<EnvironmentsView>(QStringLiteral("Environments")));
                shown = toolbar()->itemWidget(QStringLiteral("detailSearch"));
            }
        }
        QVERIFY(shown);
        QList<QLineEdit *> fields;
        if (auto *search = qobject_cast<QLineEdit *>(shown))
            fields.append(search);
        // Not the text of a date or time, which its box writes itself.
        for (QLineEdit *field : shown->findChildren<QLineEdit *>())
            if (field->isVisible() && field->echoMode() == QLineEdit::Normal && !field->isReadOnly()
                && !qobject_cast<QAbstractSpinBox *>(field->parentWidget()))
                fields.append(field);
        QVERIFY(!fields.isEmpty());
        const QString line = test::fillerWithCharacterAt(test::Filler::words, 4095);
        for (QLineEdit *field : std::as_const(fields)) {
            field->setFocus(Qt::MouseFocusReason);
            QApplication::clipboard()->setText(line);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(field->text(), line);
            // Drawn from its start, where the character stands.
            QTest::keyClick(field, Qt::Key_Home);
            const QString cut = test::firstCutRun(test::shapedRunsOf(*field));
            QVERIFY2(cut.isEmpty(), qPrintable(form + QStringLiteral(", ") + field->placeholderText() + QStringLiteral(": ") + cut));
            field->clear();
        }
    }

    // The e-mail card's "Link" pressed with the keyboard: the keyboard stays in the card, at the
    // code the next step asks for.
    void linkKeepsTheKeyboardInTheEmailCard()
    {
        toTaskScreen(email);
        if (QTest::currentTestFailed())
            return;
        auto *view = openSection<IntegrationsView>(QStringLiteral("Integrations"));
        QVERIFY(view);
        EmailIntegrationCard *card = view->emailCard();
        QTRY_VERIFY(card->emailField()->isVisible());
        card->emailField()->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(card->emailField(), "me@work.example");
        QVERIFY(tabTo(card->linkButton()));
        QTest::keyClick(card->linkButton(), Qt::Key_Return);
        QTRY_VERIFY(card->codeField()->isVisible());
        QTRY_VERIFY2(hasKeyboard(card), "the keyboard stays in the card");
        QVERIFY(card->codeField()->hasFocus());
    }

    // In select mode the toolbar names the list by select mode's title, and by its own again
    // after.
    void selectModeTitleNamesTheList_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("selectTitle");
        QTest::newRow("threads") << "Threads" << " Recent Threads" << " Select Threads";
        QTest::newRow("planned tasks") << "Planned Tasks" << " Planned Tasks" << " Select Tasks";
    }

    void selectModeTitleNamesTheList()
    {
        QFETCH(QString, section);
        QFETCH(QString, title);
        QFETCH(QString, selectTitle);
        toTaskScreen(email);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(openSection<Screen>(section));
        const auto toolbarTitle = [this] {
            auto *label = qobject_cast<QLabel *>(toolbar()->itemWidget(QStringLiteral("detailTitle")));
            return label ? label->text() : QString();
        };
        QTRY_COMPARE(toolbarTitle(), title);
        QVERIFY(chooseFromMore(QStringLiteral("Select")));
        QTRY_COMPARE(toolbarTitle(), selectTitle);
        // "Done", the list's own while it selects.
        QAbstractButton *done = nullptr;
        for (QAbstractButton *button : taskScreen()->destinationScreen()->findChildren<QAbstractButton *>())
            if (button->text() == QLatin1String("Done") && button->isVisible())
                done = button;
        QVERIFY(done);
        QTest::mouseClick(done, Qt::LeftButton);
        QTRY_COMPARE(toolbarTitle(), title);
    }

    // Only the row under a right-click is lit, also after a thread was opened from the list and
    // left again; and the row of the thread just left is not lit as if it were still open.
    void rowsLightOnlyWhereThePersonIs_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide window") << 1200;
        QTest::newRow("compact window") << 600;
    }

    void rowsLightOnlyWhereThePersonIs()
    {
        QFETCH(int, width);
        toTaskScreen(email, width);
        if (QTest::currentTestFailed())
            return;
        if (ThreadsManager::shared().threads().size() < 3)
            for (const char *title : {"Alpha plan", "Beta plan", "Gamma plan"})
                test::await(ThreadsManager::shared().createThread(QStringLiteral("env-standin"), std::nullopt,
                                                                  QString::fromLatin1(title)));
        ThreadsView *list = nullptr;
        if (width >= VorlixView::compactWidthLimit) {
            list = openSection<ThreadsView>(QStringLiteral("Threads"));
        } else {
            QTest::mouseClick(toolbarButton(QStringLiteral("sidebarToggle")), Qt::LeftButton);
            ProfileMenuView *panel = nullptr;
            QTRY_VERIFY((panel = qobject_cast<ProfileMenuView *>(taskScreen()->profileMenu())) && panel->isVisible());
            for (ProfileMenuItemLabel *item : panel->sidebar()->items())
                if (item->text() == QLatin1String("Threads"))
                    QTest::mouseClick(item, Qt::LeftButton);
            QTRY_VERIFY((list = panel->findChild<ThreadsView *>()) && list->isVisible());
        }
        QVERIFY(list);
        list->model().reload();
        QTRY_VERIFY(list->rows().size() >= 3 && list->rows().last()->isVisible());
        const auto lit = [list] {
            QStringList titles;
            for (ThreadRowView *row : list->rows())
                if (row->state().isSelected)
                    titles << row->state().thread.title.value_or(QString());
            return titles;
        };

        // Opened with a click, then left by the toolbar's back: no row stays lit.
        ThreadRowView *opened = list->rows().first();
        const QString openedTitle = opened->state().thread.title.value_or(QString());
        QTest::mouseClick(opened, Qt::LeftButton, {}, QPoint(60, 20));
        QTRY_VERIFY(qobject_cast<VorlixView *>(list->stack()->top()));
        QTest::mouseClick(toolbarButton(QStringLiteral("threadBack")), Qt::LeftButton);
        QTRY_VERIFY(!qobject_cast<VorlixView *>(list->stack()->top()));
        settle();
        QCOMPARE(lit(), QStringList());

        // A right-click on another row lights that row alone.
        ThreadRowView *other = list->rows().last();
        const QString otherTitle = other->state().thread.title.value_or(QString());
        QVERIFY(otherTitle != openedTitle);
        const QPoint at(60, 20);
        QTest::mousePress(other, Qt::RightButton, {}, at);
        QTest::mouseRelease(other, Qt::RightButton, {}, at);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, other->mapToGlobal(at));
        QApplication::sendEvent(other, &menuEvent);
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = other->findChild<QMenu *>(QStringLiteral("threadRowMenu"))) && menu->isVisible());
        QCOMPARE(lit(), QStringList{otherTitle});
        menu->close();
        QTRY_COMPARE(lit(), QStringList());
    }

    // The delete questions of an opened planned task and an opened thread ask with the question
    // mark, as the other delete questions do.
    void deleteQuestionsShowTheQuestionMark_data()
    {
        QTest::addColumn<QString>("record");
        QTest::newRow("planned task") << "planned task";
        QTest::newRow("thread") << "thread";
    }

    void deleteQuestionsShowTheQuestionMark()
    {
        QFETCH(QString, record);
        toTaskScreen(email);
        if (QTest::currentTestFailed())
            return;
        QMessageBox *question = nullptr;
        if (record == QLatin1String("planned task")) {
            test::SignedInWindow::addPlannedTask(QStringLiteral("To be asked about"));
            auto *list = openSection<SchedulesView>(QStringLiteral("Planned Tasks"));
            QVERIFY(list);
            QTRY_VERIFY(!list->rows().isEmpty() && list->rows().first()->isVisible());
            QTest::mouseClick(list->rows().first(), Qt::LeftButton);
            QTRY_VERIFY(list->detail() && list->detail()->isVisible());
            QTest::mouseClick(toolbarButton(QStringLiteral("scheduleMenu")), Qt::LeftButton);
            QVERIFY(clickButton(shownBox(QStringLiteral("Task Options")), QStringLiteral("Delete")));
            question = shownBox(QStringLiteral("Delete Planned Task?"));
        } else {
            if (ThreadsManager::shared().threads().isEmpty())
                test::await(ThreadsManager::shared().createThread(QStringLiteral("env-standin"), std::nullopt,
                                                                  QStringLiteral("Asked about")));
            auto *list = openSection<ThreadsView>(QStringLiteral("Threads"));
            QVERIFY(list);
            list->model().reload();
            QTRY_VERIFY(!list->rows().isEmpty() && list->rows().first()->isVisible());
            QTest::mouseClick(list->rows().first(), Qt::LeftButton, {}, QPoint(60, 20));
            QTRY_VERIFY(qobject_cast<VorlixView *>(list->stack()->top()));
            QVERIFY(chooseFromMore(QStringLiteral("Delete"), QStringLiteral("threadMenu")));
            question = shownBox(QStringLiteral("Delete Thread?"));
        }
        QVERIFY(question);
        QCOMPARE(question->icon(), QMessageBox::Question);
        clickButton(question, QStringLiteral("Cancel"));
    }
};

int main(int argc, char **argv)
{
    // The shared stores keep network managers in statics that end after main(); the application
    // object must still exist then, so it is left to the process's end.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    new QApplication(argc, argv);
    test::SignInFixture fixture(test::SignInFixture::Endpoints::environment);
    WindowUseTest test(fixture);
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window_use.moc"
