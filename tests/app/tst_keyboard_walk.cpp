// The whole client against the identity emulator and the service's stand-in, walked with the
// keyboard alone: every key goes where a desktop sends it (the window that has the keyboard, or
// the popup that holds it), and nothing is clicked. Sign-up and the tour, the sections with
// their records, editors, sheets and dialogs, and every popup over them: each Tab stop shows where
// the keyboard is, each text box lets Tab go, and each Escape closes one thing.
#include "app/AccountLink.h"
#include "app/MainAppView.h"
#include "app/NamePromptSheet.h"
#include "app/RootView.h"
#include "app/SceneDelegate.h"
#include "app/WindowToolbar.h"
#include "app/brevantoApp.h"
#include "app/navigation/ProfileMenuItemLabel.h"
#include "app/navigation/ProfileMenuView.h"
#include "app/state/AppState.h"
#include "app/state/PendingAttachment.h"
#include "app/navigation/ProfileSidebarContent.h"
#include "app/navigation/ThreadRowView.h"
#include "app/navigation/ThreadsView.h"
#include "agents/AgentDetailView.h"
#include "agents/AgentEditView.h"
#include "agents/AgentsView.h"
#include "environments/EnvironmentDetailView.h"
#include "environments/EnvironmentEditView.h"
#include "environments/EnvironmentsView.h"
#include "files/BriefingViewerSheet.h"
#include "files/FileTableModel.h"
#include "files/FileTableView.h"
#include "files/FilesView.h"
#include "files/UnifiedFilePreviewView.h"
#include "onboarding/EmailAuthView.h"
#include "onboarding/ForgotPasswordView.h"
#include "onboarding/FormField.h"
#include "onboarding/LoginView.h"
#include "onboarding/OnboardingManager.h"
#include "onboarding/OnboardingNextButton.h"
#include "onboarding/OnboardingView.h"
#include "schedules/ScheduleDetailView.h"
#include "schedules/ScheduleEditView.h"
#include "schedules/ScheduleRowView.h"
#include "schedules/SchedulesView.h"
#include "settings/APIKeysModel.h"
#include "settings/APIKeysView.h"
#include "settings/IntegrationsView.h"
#include "settings/SettingsView.h"
#include "thread_screen/AttachFilesSheet.h"
#include "thread_screen/AttachmentPreview.h"
#include "thread_screen/MacInputTextView.h"
#include "thread_screen/PlusMenuSheet.h"
#include "thread_screen/MacTaskInputView.h"
#include "thread_screen/MessageListView.h"
#include "rendering/AgentStepsContainer.h"
#include "thread_screen/VorlixView.h"
#include "thread_screen/VorlixViewModel.h"
#include "threads/ThreadsManager.h"

#include "account/AuthManager.h"
#include "model/Responses.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Animations.h"
#include "platform/ui/LeadingIconButton.h"
#include "platform/ui/ListScreen.h"
#include "platform/ui/MenuButton.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/PageDots.h"
#include "platform/ui/RecordRow.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/TextButton.h"
#include "platform/ui/ToggleSwitch.h"
#include "service/AgentsManager.h"
#include "service/APIClient.h"
#include "service/EnvironmentsManager.h"
#include "pickers/PickerSheet.h"
#include "service/EnvironmentResponse.h"

#include "IdentityEmulator.h"
#include "RunTask.h"
#include "AccentPixels.h"
#include "AppWindowTest.h"
#include "SignedInWindow.h"
#include "StandinService.h"
#include "FileDialogs.h"
#include "Popups.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolTip>
#include <QWindow>
#include <QtTest>

#include <functional>
#include "CallbackScope.h"
#include "Screenshot.h"
#include "PatientWaits.h"

using namespace brevanto;
using brevanto::test::topmostPopup;
using brevanto::test::settle;

namespace {

const QString email = QStringLiteral("walker@example.com");

QWidget *focus()
{
    return QApplication::focusWidget();
}

// A control, named for a failure's message.
QString describe(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    QString name = QString::fromLatin1(widget->metaObject()->className());
    QString label = widget->accessibleName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget); button && label.isEmpty())
        label = button->text();
    if (label.isEmpty())
        label = widget->objectName();
    if (!label.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(label);
    if (const QWidget *parent = widget->parentWidget())
        name += QStringLiteral(" in ") + QString::fromLatin1(parent->metaObject()->className());
    return name;
}

// Where the keyboard types: a caret shows it, whatever the field's frame does.
bool isTextBox(const QWidget *widget)
{
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(widget))
        return !rich->isReadOnly();
    return false;
}

bool within(const QWidget *widget, const QWidget *container)
{
    return widget && container && (widget == container || container->isAncestorOf(widget));
}

// Whether the person can see `widget`: the middle of its shown part is its own, not something
// that lies over it (a panel, a box). Parts that let the pointer through count as their holder.
bool seenByThePerson(QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return false;
    const QRect shown = widget->visibleRegion().boundingRect();
    if (shown.isEmpty())
        return false;
    QWidget *top = widget->window();
    QWidget *hit = top->childAt(widget->mapTo(top, shown.center()));
    if (!hit)
        return widget == top;
    return hit == widget || widget->isAncestorOf(hit)
           || (hit->isAncestorOf(widget) && widget->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// What a widget paints of itself, without the controls inside it.
QImage ownLook(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return image;
}

// A picture with one area of it blanked out.
QImage withoutArea(QImage image, const QRect &area)
{
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(area, Qt::transparent);
    return image;
}

// Whether `with` (a control with the keyboard) shows the kit's accent ring that `without` (the
// same control after the keyboard left) does not: a faint fill alone, which a resting pointer
// gives too, is not enough to tell where the keyboard is.
bool showsTheRing(const QImage &with, const QImage &without)
{
    if (with.size() != without.size())
        return true;
    // White: the ring on the accent's own fill.
    const QList<QColor> rings{AppTheme::accent().lighter(130), AppTheme::accent(), QColor(Qt::white)};
    int ringPixels = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            const QRgb pixel = with.pixel(x, y);
            if (pixel == without.pixel(x, y))
                continue;
            const QColor colour = QColor::fromRgb(pixel);
            ringPixels += std::any_of(rings.cbegin(), rings.cend(), [&colour](const QColor &ring) {
                return qAbs(colour.red() - ring.red()) < 40 && qAbs(colour.green() - ring.green()) < 40
                    && qAbs(colour.blue() - ring.blue()) < 40;
            });
        }
    return ringPixels >= 8;
}

} // namespace

class KeyboardWalkTest : public test::AppWindowTest {
    Q_OBJECT

    test::SignInFixture &fixture;
    // Tab stops met on the way that showed no ring for the keyboard.
    QStringList m_unmarked;

    // A key, sent where a desktop sends it: to the popup on top while one is open (a popup holds
    // the keyboard: on X11 it grabs it, and the key event names the popup's window), else to the
    // window that has the keyboard.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget *popup = QApplication::activePopupWidget();
        QWindow *target = popup ? popup->windowHandle() : QGuiApplication::focusWindow();
        if (!target)
            target = window()->windowHandle();
        QTest::keyClick(target, key, modifiers);
        // The menu key: on X11 the desktop also asks the control with the keyboard for its menu
        // (the offscreen platform sends the key alone).
        if (key == Qt::Key_Menu && !popup) {
            if (QWidget *at = focus()) {
                QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at->rect().center(),
                                          at->mapToGlobal(at->rect().center()));
                QApplication::sendEvent(at, &menuKey);
            }
        }
        QCoreApplication::processEvents();
    }

    void type(const QString &text)
    {
        for (const QChar c : text) {
            QWidget *popup = QApplication::activePopupWidget();
            QWindow *target = popup ? popup->windowHandle() : QGuiApplication::focusWindow();
            if (!target)
                target = window()->windowHandle();
            QTest::keyClick(target, c.toLatin1());
        }
        QCoreApplication::processEvents();
    }

    // Tab (or Shift+Tab) until `found` says the keyboard is where it should be; null when it
    // never gets there. Each stop passed on the way must show that it has the keyboard: a text
    // box by its caret, any other control by looking different once the keyboard leaves it.
    QWidget *tabTo(const std::function<bool(QWidget *)> &found, bool backwards = false, int limit = 120)
    {
        for (int i = 0; i < limit; ++i) {
            QWidget *now = focus();
            if (now && found(now))
                return now;
            QPointer<QWidget> before = now;
            // A Tab stop (not a page the keyboard was put on as it opened) is judged.
            const bool judged = now && !isTextBox(now) && (now->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
            const QImage seen = judged ? now->grab().toImage() : QImage();
            const QImage seenAlone = judged ? ownLook(now) : QImage();
            press(backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
            if (before && before != focus() && before->isVisible() && judged) {
                settle();
                // A stop drawn again meanwhile (a list's rows built anew) has gone: nothing is
                // left of it to judge.
                if (!before)
                    continue;
                // A control holding the next one is judged by its own look alone, or by its look
                // outside the next one (a view whose ring is drawn over what it holds).
                bool marked = false;
                if (focus() && before->isAncestorOf(focus())) {
                    const QRect inner(focus()->mapTo(before, QPoint(0, 0)), focus()->size());
                    marked = showsTheRing(seenAlone, ownLook(before))
                             || showsTheRing(withoutArea(seen, inner), withoutArea(before->grab().toImage(), inner));
                } else {
                    marked = showsTheRing(seen, before->grab().toImage());
                }
                if (before && !marked && !m_unmarked.contains(describe(before)))
                    m_unmarked << describe(before);
            }
        }
        return nullptr;
    }

    QWidget *tabTo(QWidget *target, bool backwards = false)
    {
        QPointer<QWidget> guard(target);
        return tabTo([guard](QWidget *now) { return guard && now == guard; }, backwards);
    }

    // The button (or row) labelled `text` under `root`, reached with Tab.
    QAbstractButton *tabToButton(const QString &text, QWidget *root = nullptr)
    {
        QWidget *at = tabTo([text, root](QWidget *now) {
            const auto *button = qobject_cast<QAbstractButton *>(now);
            return button && (button->text() == text || button->accessibleName() == text) && (!root || within(now, root));
        });
        return qobject_cast<QAbstractButton *>(at);
    }

    // Tab from where the keyboard is round everything Tab reaches until it comes back there;
    // false when it never does (a stop that keeps Tab, or one that sends it elsewhere).
    bool tabRound(int limit = 250)
    {
        // From a Tab stop: a page the keyboard was put on as it opened is never come back to.
        if (focus() && (focus()->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
            press(Qt::Key_Tab);
        QPointer<QWidget> start = focus();
        if (!start)
            return false;
        int steps = 0;
        return tabTo([&steps, start](QWidget *now) { return steps++ > 0 && now == start; }, false, limit) != nullptr;
    }

    void verifyEveryStopShowedTheKeyboard()
    {
        QVERIFY2(m_unmarked.isEmpty(),
                 qPrintable(QStringLiteral("Tab stops that showed no ring: ") + m_unmarked.join(QStringLiteral("; "))));
    }

    // The reply to `task`, just sent, whole: the person sees its answer under the task, with
    // nothing streaming any more. (A short run can start and end between two looks, so the
    // stream's start is no sign to wait for.)
    static bool replyIsIn(const QString &task)
    {
        const QList<ThreadMessage> messages = ThreadsManager::shared().messages();
        if (ThreadsManager::shared().isStreaming() || messages.size() < 2)
            return false;
        const ThreadMessage &asked = messages.at(messages.size() - 2);
        return messages.last().messageRole() == ThreadMessageRole::assistant
               && asked.messageRole() == ThreadMessageRole::user && asked.content.contains(task);
    }

    // `task` typed into the task screen's composer, which has the keyboard, and sent with Return,
    // as a person sends it: true once its whole reply is in.
    bool sendTask(VorlixView *screen, const QString &task)
    {
        QPlainTextEdit *text = screen->taskInput()->textView();
        text->clear();
        if (!QTest::qWaitFor([text] { return text->hasFocus(); }))
            return false;
        type(task);
        press(Qt::Key_Return);
        return QTest::qWaitFor([&task] { return replyIsIn(task); });
    }

    // A new chat by the toolbar's button, with the keyboard: the task screen shows its welcome.
    bool newChatByKeyboard()
    {
        QPointer<VorlixView> screen = taskScreen();
        QAbstractButton *newChat = toolbarButton(QStringLiteral("newChat"));
        if (!screen || !newChat || !tabTo(newChat))
            return false;
        press(Qt::Key_Return);
        return QTest::qWaitFor([screen] {
            return screen && screen->model().timeline().contentMode() == TimelineModel::ContentMode::welcome;
        });
    }

    // Down through an open menu to the entry `text`, chosen with Return.
    bool chooseInMenu(const QString &text)
    {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        for (int i = 0; i < menu->actions().size() + 1; ++i) {
            if (menu->activeAction() && menu->activeAction()->text() == text) {
                press(Qt::Key_Return);
                return true;
            }
            press(Qt::Key_Down);
        }
        return false;
    }

    // The section `title` picked in the sidebar with the keyboard.
    template <class View>
    View *openSection(const QString &title)
    {
        QWidget *item = tabTo([title](QWidget *now) {
            auto *label = qobject_cast<ProfileMenuItemLabel *>(now);
            return label && label->text() == title;
        });
        if (!item)
            return nullptr;
        press(Qt::Key_Return);
        View *view = nullptr;
        (void)QTest::qWaitFor([&] {
            view = qobject_cast<View *>(taskScreen()->destinationScreen());
            return view && view->isVisible();
        });
        return view;
    }

    // The section `title` picked with the keyboard where the window's width shows the sections:
    // in the sidebar of a wide window, in the profile panel of a compact one.
    template <class View>
    View *openSectionAt(int width, const QString &title)
    {
        if (width >= VorlixView::compactWidthLimit)
            return openSection<View>(title);
        QPointer<VorlixView> screen = taskScreen();
        if (!tabTo(screen->profileButton()))
            return nullptr;
        press(Qt::Key_Return);
        if (!QTest::qWaitFor([screen] { return screen && screen->profileMenu() && screen->profileMenu()->isVisible(); }))
            return nullptr;
        QWidget *item = tabTo([title, screen](QWidget *now) {
            auto *label = qobject_cast<ProfileMenuItemLabel *>(now);
            return label && label->text() == title && within(now, screen->profileMenu());
        });
        if (!item)
            return nullptr;
        press(Qt::Key_Return);
        // The panel shows the section under a bar of its own.
        View *view = nullptr;
        (void)QTest::qWaitFor([&] {
            auto *panel = screen ? qobject_cast<ProfileMenuView *>(screen->profileMenu()) : nullptr;
            if (!panel || panel->stack()->depth() < 2)
                return false;
            view = qobject_cast<View *>(panel->stack()->top()->findChild<Screen *>(QString(), Qt::FindDirectChildrenOnly));
            return view && view->isVisible();
        });
        return view;
    }

    // The first record row of the section on show, opened with the keyboard.
    bool openRecord(const QString &title)
    {
        QWidget *row = tabTo([title](QWidget *now) {
            if (auto *record = qobject_cast<RecordRow *>(now))
                return record->title() == title;
            if (auto *planned = qobject_cast<ScheduleRowView *>(now))
                return planned->schedule().name == title;
            return false;
        });
        if (!row)
            return false;
        press(Qt::Key_Return);
        return true;
    }

    // The toolbar's "More" of the list on show, pressed with the keyboard, and `entry` chosen in
    // its menu.
    bool chooseInMoreMenu(const QString &entry)
    {
        QAbstractButton *more = toolbarButton(QStringLiteral("detailMenu"));
        if (!more || !tabTo(more))
            return false;
        press(Qt::Key_Return);
        return QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }) && chooseInMenu(entry);
    }

    // The toolbar's "…" of the record on show, pressed with the keyboard, and `entry` chosen in
    // the options it asks with.
    bool chooseRecordOption(const QString &identifier, const QString &question, const QString &entry)
    {
        QAbstractButton *options = toolbarButton(identifier);
        if (!options || !tabTo(options))
            return false;
        press(Qt::Key_Return);
        QMessageBox *box = shownBox(question);
        if (!box)
            return false;
        QAbstractButton *choice = tabToButton(entry, box);
        if (!choice)
            return false;
        press(Qt::Key_Space);
        return true;
    }


    // Signed in, on the new-task screen of a window `width` wide, nothing open, the keyboard in
    // the composer.
    void toTaskScreen(int width = 1200)
    {
        // The tour is not what these walks look at (one walk signs up through it).
        OnboardingManager::shared().setHasCompletedOnboarding(true);
        AppWindowTest::toTaskScreen(email, width);
        if (QTest::currentTestFailed())
            return;
        taskScreen()->taskInput()->textView()->setFocus(Qt::OtherFocusReason);
        m_unmarked.clear();
    }

    // A step that did not get where it should, for the failure's message.
    QString m_failedStep;
    bool failedAt(int line)
    {
        m_failedStep = QStringLiteral("line %1, the keyboard at %2").arg(line).arg(describe(focus()));
        return false;
    }

    // What is open, from the bottom up; each Escape closes the top one only.
    struct Layer {
        QString name;
        std::function<bool()> isOpen;
    };

    // A level a popup can stand on, opened with the keyboard, with what the person typed there.
    bool openLevel(const QString &level, QList<Layer> &layers, QPointer<QLineEdit> &typedInto)
    {
        if (level == QLatin1String("a sheet over a sheet")) {
            toSignIn();
            if (QTest::currentTestFailed())
                return failedAt(__LINE__);
            m_unmarked.clear();
            QPointer<LoginView> login = loginView();
            layers << Layer{QStringLiteral("sign-in screen"), [login] { return login && login->isVisible(); }};
            if (!tabTo(login->emailButton()))
                return failedAt(__LINE__);
            press(Qt::Key_Return);
            QPointer<EmailAuthView> sheet = shownSheet<EmailAuthView>();
            if (!sheet || !QTest::qWaitFor([sheet] { return sheet->emailField()->entry()->hasFocus(); }))
                return failedAt(__LINE__);
            type(QStringLiteral("someone@example.com"));
            layers << Layer{QStringLiteral("e-mail sheet"), [sheet] { return sheet && sheet->isVisible(); }};
            if (!tabTo(sheet->forgotPasswordButton()))
                return failedAt(__LINE__);
            press(Qt::Key_Return);
            QPointer<ForgotPasswordView> reset = shownSheet<ForgotPasswordView>();
            if (!reset)
                return failedAt(__LINE__);
            layers << Layer{QStringLiteral("reset sheet"), [reset] { return reset && reset->isVisible(); }};
            auto *field = reset->findChild<QLineEdit *>();
            if (!field || !tabTo(field))
                return failedAt(__LINE__);
            type(QStringLiteral("typed@example.com"));
            typedInto = field;
            return true;
        }

        toTaskScreen();
        if (QTest::currentTestFailed())
            return failedAt(__LINE__);
        if (level == QLatin1String("an editor over a record")) {
            QPointer<EnvironmentsView> list = openSection<EnvironmentsView>(QStringLiteral("Environments"));
            if (!list || !openRecord(QStringLiteral("Sandbox")))
                return failedAt(__LINE__);
            layers << Layer{QStringLiteral("environment list"), [list] { return list && list->isVisible(); }};
            if (!QTest::qWaitFor([list] { return list->detail() && list->detail()->isVisible(); }))
                return failedAt(__LINE__);
            // Under its editor, the record is the stack's page below (not shown, still open).
            layers << Layer{QStringLiteral("environment"), [list] { return list && list->detail(); }};
            if (!chooseRecordOption(QStringLiteral("environmentMenu"), QStringLiteral("Environment Options"),
                                    QStringLiteral("Edit")))
                return failedAt(__LINE__);
            QPointer<EnvironmentEditView> editor;
            if (!QTest::qWaitFor([&] { return (editor = qobject_cast<EnvironmentEditView *>(list->stack()->top())); }))
                return failedAt(__LINE__);
            layers << Layer{QStringLiteral("environment editor"), [list, editor] {
                                return list && editor && list->stack()->top() == editor;
                            }};
            if (!QTest::qWaitFor([editor] { return editor->nameField()->hasFocus(); }))
                return failedAt(__LINE__);
            type(QStringLiteral(" typed"));
            typedInto = editor->nameField();
            return true;
        }

        test::SignedInWindow::addPlannedTask(QStringLiteral("Weekly review"));
        QPointer<SchedulesView> list = openSection<SchedulesView>(QStringLiteral("Planned Tasks"));
        if (!list)
            return failedAt(__LINE__);
        layers << Layer{QStringLiteral("planned-task list"), [list] { return list && list->isVisible(); }};
        if (level == QLatin1String("a list"))
            return true;
        if (level == QLatin1String("a sheet over a list")) {
            if (!chooseInMoreMenu(QStringLiteral("New Planned Task")))
                return failedAt(__LINE__);
        } else {
            if (!QTest::qWaitFor([list] { return !list->rows().isEmpty(); }) || !openRecord(QStringLiteral("Weekly review")))
                return failedAt(__LINE__);
            if (!QTest::qWaitFor([list] { return list->detail() && list->detail()->isVisible(); }))
                return failedAt(__LINE__);
            layers << Layer{QStringLiteral("planned task"), [list] { return list && list->detail() && list->detail()->isVisible(); }};
            if (level == QLatin1String("a record"))
                return true;
            if (!chooseRecordOption(QStringLiteral("scheduleMenu"), QStringLiteral("Task Options"), QStringLiteral("Edit")))
                return failedAt(__LINE__);
        }
        QPointer<ScheduleEditView> editor = shownSheet<ScheduleEditView>();
        if (!editor)
            return failedAt(__LINE__);
        layers << Layer{QStringLiteral("planned-task editor"), [editor] { return editor && editor->isVisible(); }};
        if (!QTest::qWaitFor([editor] { return editor->nameField()->hasFocus(); }))
            return failedAt(__LINE__);
        type(QStringLiteral(" typed"));
        typedInto = editor->nameField();
        // The pickers fill once the lists are in.
        return QTest::qWaitFor([editor] { return editor->agentPicker()->count() >= 1 && !editor->model().selectedAgentId().isEmpty(); })
               || failedAt(__LINE__);
    }

    // The popup `kind`, opened with the keyboard where the keyboard is.
    bool openPopup(const QString &kind)
    {
        if (kind == QLatin1String("agent list") || kind == QLatin1String("environment list")) {
            const QString name = kind == QLatin1String("agent list") ? QStringLiteral("Agent") : QStringLiteral("Environment");
            if (!tabTo([name](QWidget *now) { return qobject_cast<QComboBox *>(now) && now->accessibleName() == name; }))
                return false;
            press(Qt::Key_Space);
        } else if (kind == QLatin1String("time field's menu")) {
            if (!tabTo([](QWidget *now) { return qobject_cast<QAbstractSpinBox *>(now) != nullptr; }))
                return false;
            press(Qt::Key_Menu);
        } else if (kind == QLatin1String("field's menu")) {
            if (!qobject_cast<QLineEdit *>(focus())) {
                auto *search = toolbar()->itemWidget(QStringLiteral("detailSearch"));
                if (!search || !tabTo(search))
                    return false;
            }
            press(Qt::Key_Menu);
        } else if (kind == QLatin1String("More menu")) {
            QAbstractButton *more = toolbarButton(QStringLiteral("detailMenu"));
            if (!more || !tabTo(more))
                return false;
            press(Qt::Key_Return);
        } else if (kind == QLatin1String("runtime menu")) {
            if (!tabTo([](QWidget *now) { return now->property("kit").toString() == QLatin1String("picker"); }))
                return false;
            press(Qt::Key_Return);
        } else if (kind == QLatin1String("tool tip")) {
            // As the pointer resting on the control would show it.
            QWidget *at = focus();
            if (!at)
                return false;
            QToolTip::showText(at->mapToGlobal(at->rect().center()), QStringLiteral("A tip about this control"), at);
            return QTest::qWaitFor([] { return QToolTip::isVisible(); });
        }
        return QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; });
    }

    // Requests since `from` that change something at the service.
    QStringList changesSince(qsizetype from) const
    {
        QStringList changes;
        for (const QString &request : fixture.standin().requestLog().mid(from))
            // An environment's machine is woken as a thread opens: that changes nothing of the
            // person's.
            if (!request.startsWith(QLatin1String("GET")) && !request.endsWith(QLatin1String("/start")))
                changes << request;
        return changes;
    }

    // The file table's row the keyboard moves to with Down until it stands on a folder (or a
    // file); false when there is none.
    bool downToEntry(FileTableView *table, bool folder)
    {
        for (int i = 0; i < 40; ++i) {
            if (const std::optional<QString> at = table->keyboardItem()) {
                for (int row = 0; row < table->fileModel()->rowCount(); ++row) {
                    const FileListItem *item = table->fileModel()->itemAt(row);
                    if (item && item->fullPath == *at && item->isFolder() == folder)
                        return true;
                }
            }
            press(Qt::Key_Down);
        }
        return false;
    }

    // The page `page` opened in a window `width` wide, as `opener` says: a record of a section, a
    // folder or a file's preview, a settings page, an editor. Returns the page pushed (or the
    // preview or editor's sheet shown).
    // A row (of records, of the settings) pressed as `opener` says: Return once Tab has reached
    // it, or a click with the pointer while the keyboard is in the toolbar's search (or nowhere).
    bool pressRow(const QString &opener, QWidget *in, const QString &title)
    {
        if (opener == QLatin1String("Return"))
            return qobject_cast<SettingsView *>(in) ? tabToButton(title, in) != nullptr : openRecord(title);
        QWidget *row = nullptr;
        for (QWidget *candidate : in->findChildren<QWidget *>()) {
            auto *record = qobject_cast<RecordRow *>(candidate);
            auto *planned = qobject_cast<ScheduleRowView *>(candidate);
            auto *button = qobject_cast<QAbstractButton *>(candidate);
            if (candidate->isVisible()
                && ((record && record->title() == title) || (planned && planned->schedule().name == title)
                    || (button && (button->text() == title || button->accessibleName() == title))))
                row = candidate;
        }
        if (!row)
            return false;
        if (QWidget *search = toolbar()->itemWidget(QStringLiteral("detailSearch")); search && search->isVisible())
            QTest::mouseClick(search, Qt::LeftButton);
        else if (focus())
            focus()->clearFocus();
        QTest::mouseClick(row, Qt::LeftButton);
        return true;
    }

    QWidget *openPageByKeyboard(const QString &page, int width, const QString &opener)
    {
        const auto recordOf = [&](auto *list, const QString &record, const QString &how) -> QWidget * {
            if (!list)
                return nullptr;
            if (!QTest::qWaitFor([list] { return !list->rows().isEmpty(); }) || !pressRow(how, list, record))
                return nullptr;
            NavigationStack *stack = list->stack();
            (void)QTest::qWaitFor([stack] { return stack->depth() > 1 && stack->top()->isVisible(); });
            return stack->depth() > 1 ? stack->top() : nullptr;
        };
        if (page == QLatin1String("section in the panel")) {
            QPointer<EnvironmentsView> list = openSectionAt<EnvironmentsView>(width, QStringLiteral("Environments"));
            auto *panel = taskScreen() ? qobject_cast<ProfileMenuView *>(taskScreen()->profileMenu()) : nullptr;
            return list && panel ? panel->stack()->top() : nullptr;
        }
        if (page == QLatin1String("environment"))
            return recordOf(openSectionAt<EnvironmentsView>(width, QStringLiteral("Environments")), QStringLiteral("Sandbox"), opener);
        if (page == QLatin1String("agent"))
            return recordOf(openSectionAt<AgentsView>(width, QStringLiteral("Agents")), QStringLiteral("Helper"), opener);
        if (page == QLatin1String("planned task")) {
            test::SignedInWindow::addPlannedTask(QStringLiteral("Weekly review"));
            return recordOf(openSectionAt<SchedulesView>(width, QStringLiteral("Planned Tasks")), QStringLiteral("Weekly review"), opener);
        }
        if (page == QLatin1String("skill")) {
            QPointer<ListScreen> skills = openSectionAt<ListScreen>(width, QStringLiteral("Skills"));
            if (!skills || !QTest::qWaitFor([skills] { return !skills->rows().isEmpty(); }))
                return nullptr;
            return recordOf(skills.data(), skills->rows().first()->title(), opener);
        }
        if (page == QLatin1String("thread")) {
            if (ThreadsManager::shared().threads().isEmpty())
                test::await(ThreadsManager::shared().createThread(QStringLiteral("env-standin"), std::nullopt,
                                                                  QStringLiteral("Walked thread")));
            QPointer<ThreadsView> threads = openSectionAt<ThreadsView>(width, QStringLiteral("Threads"));
            if (!threads || !QTest::qWaitFor([threads] { return !threads->rows().isEmpty(); }))
                return nullptr;
            if (opener == QLatin1String("click")) {
                if (focus())
                    focus()->clearFocus();
                QTest::mouseClick(threads->rows().first(), Qt::LeftButton);
            } else {
                if (!tabTo([threads](QWidget *now) { return within(now, threads) && !qobject_cast<QAbstractButton *>(now); }))
                    return nullptr;
                press(Qt::Key_Down);
                press(Qt::Key_Return);
            }
            (void)QTest::qWaitFor([threads] { return threads && qobject_cast<VorlixView *>(threads->stack()->top()); });
            return threads ? qobject_cast<VorlixView *>(threads->stack()->top()) : nullptr;
        }
        if (page == QLatin1String("folder") || page == QLatin1String("file preview")) {
            QPointer<FilesView> files = openSectionAt<FilesView>(width, QStringLiteral("Files"));
            if (!files || !tabTo(files->table()))
                return nullptr;
            FileTableView *table = files->table();
            if (!QTest::qWaitFor([table] { return table->fileModel()->rowCount() > 1; }))
                return nullptr;
            const bool folder = page == QLatin1String("folder");
            if (!downToEntry(table, folder))
                return nullptr;
            press(Qt::Key_Return);
            if (!folder)
                return shownSheet<UnifiedFilePreviewView>();
            (void)QTest::qWaitFor([files] { return files && files->stack()->depth() > 1 && files->stack()->top()->isVisible(); });
            return files && files->stack()->depth() > 1 ? files->stack()->top() : nullptr;
        }
        if (page == QLatin1String("new environment") || page == QLatin1String("environment editor")) {
            QPointer<EnvironmentsView> list = openSectionAt<EnvironmentsView>(width, QStringLiteral("Environments"));
            if (!list)
                return nullptr;
            if (page == QLatin1String("new environment")) {
                if (!chooseInMoreMenu(QStringLiteral("New Environment")))
                    return nullptr;
            } else {
                if (!recordOf(list.data(), QStringLiteral("Sandbox"), QStringLiteral("Return")))
                    return nullptr;
                if (!chooseRecordOption(QStringLiteral("environmentMenu"), QStringLiteral("Environment Options"),
                                        QStringLiteral("Edit")))
                    return nullptr;
            }
            EnvironmentEditView *editor = nullptr;
            (void)QTest::qWaitFor([&] { return list && (editor = qobject_cast<EnvironmentEditView *>(list->stack()->top())); });
            return editor;
        }
        if (page == QLatin1String("new agent") || page == QLatin1String("agent editor")) {
            QPointer<AgentsView> list = openSectionAt<AgentsView>(width, QStringLiteral("Agents"));
            if (!list)
                return nullptr;
            if (page == QLatin1String("new agent")) {
                if (!chooseInMoreMenu(QStringLiteral("New Agent")))
                    return nullptr;
            } else if (!recordOf(list.data(), QStringLiteral("Helper"), QStringLiteral("Return"))
                       || !chooseRecordOption(QStringLiteral("agentMenu"), QStringLiteral("Agent Options"), QStringLiteral("Edit"))) {
                return nullptr;
            }
            return shownSheet<AgentEditView>();
        }
        if (page == QLatin1String("new planned task") || page == QLatin1String("planned task editor")) {
            test::SignedInWindow::addPlannedTask(QStringLiteral("Weekly review"));
            QPointer<SchedulesView> list = openSectionAt<SchedulesView>(width, QStringLiteral("Planned Tasks"));
            if (!list)
                return nullptr;
            if (page == QLatin1String("new planned task")) {
                if (!chooseInMoreMenu(QStringLiteral("New Planned Task")))
                    return nullptr;
            } else if (!recordOf(list.data(), QStringLiteral("Weekly review"), QStringLiteral("Return"))
                       || !chooseRecordOption(QStringLiteral("scheduleMenu"), QStringLiteral("Task Options"), QStringLiteral("Edit"))) {
                return nullptr;
            }
            return shownSheet<ScheduleEditView>();
        }
        // A page of the settings, by its row.
        QPointer<SettingsView> settings = openSectionAt<SettingsView>(width, QStringLiteral("Settings"));
        if (!settings || !pressRow(opener, settings, page))
            return nullptr;
        if (opener == QLatin1String("Return"))
            press(Qt::Key_Return);
        (void)QTest::qWaitFor([settings] { return settings && settings->stack()->depth() > 1 && settings->stack()->top()->isVisible(); });
        return settings && settings->stack()->depth() > 1 ? settings->stack()->top() : nullptr;
    }

    // The thread list's first thread opened with the keyboard, in a window `width` wide (the list
    // opened first unless it shows): its screen, with the keyboard in its composer.
    VorlixView *openThreadByKeyboard(int width, QPointer<ThreadsView> &threads)
    {
        if (ThreadsManager::shared().threads().isEmpty())
            test::await(ThreadsManager::shared().createThread(QStringLiteral("env-standin"), std::nullopt,
                                                              QStringLiteral("Walked thread")));
        if (!threads || !threads->isVisible())
            threads = openSectionAt<ThreadsView>(width, QStringLiteral("Threads"));
        if (!threads || !QTest::qWaitFor([threads] { return threads && !threads->rows().isEmpty(); }))
            return nullptr;
        if (!within(focus(), threads) || qobject_cast<QAbstractButton *>(focus()))
            if (!tabTo([threads](QWidget *now) { return within(now, threads) && !qobject_cast<QAbstractButton *>(now); }))
                return nullptr;
        press(Qt::Key_Home);
        press(Qt::Key_Return);
        VorlixView *thread = nullptr;
        (void)QTest::qWaitFor([&] {
            thread = threads ? qobject_cast<VorlixView *>(threads->stack()->top()) : nullptr;
            return thread && thread->isVisible() && thread->taskInput()->textView()->hasFocus();
        });
        return thread && thread->taskInput()->textView()->hasFocus() ? thread : nullptr;
    }

    // Settings, then API Keys, by keys, with at least two keys that can be revoked, so that a row
    // is told apart from its neighbour.
    void openKeysPageWithTwoKeys(QPointer<APIKeysView> &keysPage)
    {
        QPointer<SettingsView> settings = openSection<SettingsView>(QStringLiteral("Settings"));
        QVERIFY(settings);
        QVERIFY(tabToButton(QStringLiteral("API Keys"), settings));
        press(Qt::Key_Return);
        QTRY_VERIFY((keysPage = qobject_cast<APIKeysView *>(settings->stack()->top())) && keysPage->isVisible());
        QTRY_VERIFY(!keysPage->model().isLoading());
        while (std::count_if(keysPage->model().apiKeys().cbegin(), keysPage->model().apiKeys().cend(),
                             [](const APIKey &key) { return key.isActive; }) < 2) {
            QVERIFY(tabToButton(QStringLiteral("Create API key"), keysPage));
            press(Qt::Key_Return);
            QVERIFY(shownSheet<CreateAPIKeySheet>());
            type(QStringLiteral("Walked key"));
            press(Qt::Key_Return);
            QTRY_VERIFY(!sheetShowing<CreateAPIKeySheet>());
            QTRY_VERIFY(!keysPage->model().isLoading());
        }
    }

    // A back key as a person presses it: Escape, or Alt+Left.
    void pressBackKey(const QString &key)
    {
        if (key == QLatin1String("Escape"))
            press(Qt::Key_Escape);
        else
            press(Qt::Key_Left, Qt::AltModifier);
    }

    // Signed in as `address` with the keyboard alone, through the e-mail sheet; the window's main
    // view shows, with the name prompt over it for an account without a name.
    void signInByKeyboard(const QString &address)
    {
        toSignIn();
        if (QTest::currentTestFailed())
            return;
        OnboardingManager::shared().setHasCompletedOnboarding(true);
        QVERIFY(tabTo(loginView()->emailButton()));
        press(Qt::Key_Return);
        auto *sheet = shownSheet<EmailAuthView>();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->emailField()->entry()->hasFocus());
        type(address);
        QVERIFY(tabTo(sheet->passwordField()->entry()));
        type(test::SignInFixture::password());
        QVERIFY(tabTo(sheet->submitButton()));
        press(Qt::Key_Return);
        QTRY_COMPARE(app->rootContent()->state(), std::optional<RootState>(RootState::Main));
        QTRY_VERIFY(taskScreen() && taskScreen()->isVisible());
    }

    // Tab goes round the window as it is drawn: the toolbar, then the sidebar, then the content,
    // and inside each from the top and, along one line, from the left. One round from the
    // toolbar's first control, with what is out of order named; empty when all is in order.
    QStringList tabOrderAgainstTheDrawing()
    {
        QWidget *toggle = toolbar()->itemWidget(QStringLiteral("sidebarToggle"));
        if (!toggle || !tabTo(toggle))
            return {QStringLiteral("the toolbar's first control was not reached")};
        const auto region = [](const QWidget *stop) {
            for (const QWidget *at = stop; at; at = at->parentWidget()) {
                if (qobject_cast<const WindowToolbar *>(at))
                    return 0;
                if (qobject_cast<const ProfileSidebarContent *>(at))
                    return 1;
            }
            return 2;
        };
        const auto drawnAt = [this](const QWidget *stop) { return QRect(stop->mapTo(window(), QPoint(0, 0)), stop->size()); };
        QStringList wrong;
        QWidget *previous = toggle;
        for (int i = 0; i < 200; ++i) {
            press(Qt::Key_Tab);
            QWidget *now = focus();
            if (!now || now == toggle)
                break;
            const QRect a = drawnAt(previous);
            const QRect b = drawnAt(now);
            const bool above = b.bottom() < a.top();
            const bool leftOnTheSameLine = !(b.bottom() < a.top() || a.bottom() < b.top()) && b.right() < a.left();
            if (region(now) < region(previous) || (region(now) == region(previous) && (above || leftOnTheSameLine)))
                wrong << QStringLiteral("%1 after %2").arg(describe(now), describe(previous));
            previous = now;
        }
        return wrong;
    }

public:
    explicit KeyboardWalkTest(test::SignInFixture &signIn)
        : fixture(signIn)
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet("WALK_DEBUG"))
            connect(qApp, &QApplication::focusChanged, this,
                    [](QWidget *, QWidget *now) { qDebug() << "focus ->" << describe(now); });
        // Pictures of a control taken a moment apart differ only by what the keyboard did.
        Animations::setEnabled(false);
        OnboardingManager::shared().setHasCompletedOnboarding(false);
        startSignedOut(email);
    }

    void cleanupTestCase() { signOutAtTheEnd(); }

    // A new account made with the keyboard alone, through the tour, to a first message sent: the
    // tour answers its keys from the start, and the keyboard lands in the composer after it.
    void signUpTourAndSendByKeyboard()
    {
        toSignIn();
        if (QTest::currentTestFailed())
            return;
        m_unmarked.clear();
        OnboardingManager::shared().setHasCompletedOnboarding(false);
        QVERIFY(tabTo(loginView()->emailButton()));
        press(Qt::Key_Return);
        auto *sheet = shownSheet<EmailAuthView>();
        QVERIFY2(sheet, "the e-mail sheet opens");
        QTRY_VERIFY(sheet->emailField()->entry()->hasFocus());
        QVERIFY(tabTo(sheet->modeSwitch()));
        press(Qt::Key_Return);
        QTRY_VERIFY(sheet->model().isNewUser());
        // The new form's first field has the keyboard: the name is typed at once.
        QTRY_VERIFY2(sheet->nameField()->entry()->hasFocus(),
                     qPrintable(QStringLiteral("the keyboard is at ") + describe(focus())));
        type(QStringLiteral("Kim Keys"));
        QCOMPARE(sheet->nameField()->entry()->text(), QStringLiteral("Kim Keys"));
        QVERIFY(tabTo(sheet->emailField()->entry()));
        type(QStringLiteral("tour@example.com"));
        QVERIFY(tabTo(sheet->passwordField()->entry()));
        type(QStringLiteral("Sunny-Days-42!"));
        QTRY_VERIFY(sheet->submitButton()->isEnabled());
        // Round the whole sheet once: every stop shows the keyboard, and none lies outside it.
        QVERIFY(tabTo([](QWidget *) { return false; }, false, 14) == nullptr);
        QVERIFY2(within(focus(), sheet), qPrintable(QStringLiteral("Tab left the sheet for ") + describe(focus())));
        verifyEveryStopShowedTheKeyboard();
        QVERIFY(tabTo(sheet->submitButton()));
        press(Qt::Key_Return);

        // The tour, with the keyboard on Next.
        QTRY_COMPARE(app->rootContent()->state(), std::optional<RootState>(RootState::Main));
        OnboardingView *tour = nullptr;
        QTRY_VERIFY((tour = shownSheet<OnboardingView>()));
        QTRY_VERIFY2(tour->nextButton()->hasFocus(), qPrintable(QStringLiteral("the keyboard is at ") + describe(focus())));
        const QImage nextWithKeyboard = tour->nextButton()->grab().toImage();
        press(Qt::Key_Right);
        QTRY_COMPARE(tour->model().currentPage(), 1);
        press(Qt::Key_Right);
        QTRY_COMPARE(tour->model().currentPage(), 2);
        press(Qt::Key_Left);
        QTRY_COMPARE(tour->model().currentPage(), 1);
        QVERIFY2(tour->nextButton()->hasFocus(), "the arrows turn pages, the keyboard stays on Next");
        // Tab reaches Skip and goes round inside the tour; Shift+Tab comes back to Next.
        QVERIFY(tabTo(tour->skipButton()));
        QVERIFY2(tour->nextButton()->grab().toImage() != nextWithKeyboard, "Next showed the keyboard");
        QVERIFY(tabTo(tour->nextButton(), true));
        QVERIFY(tabTo(tour->nextButton()));
        press(Qt::Key_Return);
        QTRY_COMPARE(tour->model().currentPage(), 2);
        press(Qt::Key_Space);
        QTRY_COMPARE(tour->model().currentPage(), 3);
        press(Qt::Key_Escape);
        QVERIFY2(shownSheet<OnboardingView>() == tour, "Escape does not end the tour");
        while (tour && !tour->model().isLastPage())
            press(Qt::Key_Right);
        QVERIFY(tour && tour->nextButton()->hasFocus());
        press(Qt::Key_Return);
        QTRY_VERIFY(!sheetShowing<OnboardingView>());
        verifyEveryStopShowedTheKeyboard();

        // The main screen, with the keyboard in the composer's text: typing lands there, and
        // Return sends it.
        VorlixView *screen = nullptr;
        QTRY_VERIFY((screen = taskScreen()) && screen->isVisible());
        QTRY_VERIFY2(screen->taskInput()->textView()->hasFocus(),
                     qPrintable(QStringLiteral("the keyboard is at ") + describe(focus())));
        type(QStringLiteral("hello there"));
        QCOMPARE(screen->taskInput()->textView()->toPlainText(), QStringLiteral("hello there"));
        press(Qt::Key_Return);
        QTRY_VERIFY(!ThreadsManager::shared().messages().isEmpty());
    }

    // One Escape closes the popup on top and nothing under it: not the sheet or editor it stands
    // in (nor what was typed there), not the record under that. The next Escapes close the rest,
    // one at a time.
    void escapeClosesTheTopmostThingOnly_data()
    {
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QString>("level");
        const QList<std::pair<const char *, QList<const char *>>> rows{
            {"agent list", {"a sheet over a list", "a sheet over a record"}},
            {"environment list", {"a sheet over a list", "a sheet over a record"}},
            {"time field's menu", {"a sheet over a list"}},
            {"field's menu", {"a list", "a sheet over a record", "an editor over a record", "a sheet over a sheet"}},
            {"More menu", {"a list"}},
            {"runtime menu", {"an editor over a record"}},
            {"tool tip", {"a record", "a sheet over a record", "an editor over a record", "a sheet over a sheet"}},
        };
        for (const auto &[popup, levels] : rows)
            for (const char *level : levels)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(popup), QLatin1String(level))))
                    << QString::fromLatin1(popup) << QString::fromLatin1(level);
    }

    void escapeClosesTheTopmostThingOnly()
    {
        QFETCH(QString, popup);
        QFETCH(QString, level);
        QList<Layer> layers;
        QPointer<QLineEdit> typedInto;
        QVERIFY2(openLevel(level, layers, typedInto), qPrintable(QStringLiteral("reached ") + level + QStringLiteral(": ") + m_failedStep));
        const QString typed = typedInto ? typedInto->text() : QString();
        QVERIFY2(openPopup(popup), qPrintable(QStringLiteral("opened the ") + popup));
        press(Qt::Key_Escape);
        settle();
        QTRY_VERIFY2(!topmostPopup(), "the popup closed");
        for (const Layer &layer : layers)
            QVERIFY2(layer.isOpen(), qPrintable(layer.name + QStringLiteral(" stays open under the popup's Escape")));
        if (typedInto)
            QCOMPARE(typedInto->text(), typed);
        // A screen the back keys leave keeps what was typed in it: Escape leaves it be until the
        // typing is taken back (a sheet closes on Escape as a box does).
        if (level == QLatin1String("an editor over a record")) {
            press(Qt::Key_Escape);
            settle();
            QVERIFY2(layers.last().isOpen(), "the editor stays over its typed name");
            QCOMPARE(typedInto->text(), typed);
            QVERIFY(tabTo(typedInto.data()));
            press(Qt::Key_End);
            for (qsizetype i = 0; i < QStringLiteral(" typed").size(); ++i)
                press(Qt::Key_Backspace);
        }
        // Then one thing per Escape, down to the screen at the bottom.
        while (layers.size() > 1) {
            const Layer top = layers.takeLast();
            press(Qt::Key_Escape);
            settle();
            QTRY_VERIFY2(!top.isOpen(), qPrintable(top.name + QStringLiteral(" closes with the next Escape")));
            for (const Layer &layer : layers)
                QVERIFY2(layer.isOpen(), qPrintable(layer.name + QStringLiteral(" stays open as ") + top.name + QStringLiteral(" closes")));
        }
        verifyEveryStopShowedTheKeyboard();
    }

    // In every form, Tab goes on from each text box of several lines, types no tab into it, and
    // reaches the form's Create or Save, which shows that it has the keyboard.
    void tabLeavesEveryTextBox_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("width");
        const QList<const char *> forms{"Create Agent", "Edit Agent", "New Planned Task", "Create Environment",
                                        "Edit Environment"};
        for (const char *form : forms)
            QTest::newRow(form) << QString::fromLatin1(form) << 1200;
        for (const char *form : forms)
            QTest::newRow(qPrintable(QStringLiteral("600 px, %1").arg(QLatin1String(form))))
                << QString::fromLatin1(form) << 600;
    }

    void tabLeavesEveryTextBox()
    {
        QFETCH(QString, form);
        QFETCH(int, width);
        toTaskScreen(width);
        if (QTest::currentTestFailed())
            return;
        QPointer<QWidget> formWidget;
        QPointer<QAbstractButton> confirm;
        if (form.endsWith(QLatin1String("Agent"))) {
            QPointer<AgentsView> list = openSectionAt<AgentsView>(width, QStringLiteral("Agents"));
            QVERIFY(list);
            if (form.startsWith(QLatin1String("Create"))) {
                QVERIFY(chooseInMoreMenu(QStringLiteral("New Agent")));
            } else {
                QVERIFY(openRecord(QStringLiteral("Helper")));
                QTRY_VERIFY(list->detail() && list->detail()->isVisible());
                QVERIFY(chooseRecordOption(QStringLiteral("agentMenu"), QStringLiteral("Agent Options"), QStringLiteral("Edit")));
            }
            auto *editor = shownSheet<AgentEditView>();
            QVERIFY(editor);
            QTRY_VERIFY(editor->nameField()->hasFocus());
            if (form.startsWith(QLatin1String("Create")))
                type(QStringLiteral("Typist"));
            formWidget = editor;
            confirm = editor->confirmButton();
        } else if (form.endsWith(QLatin1String("Planned Task"))) {
            QVERIFY(openSectionAt<SchedulesView>(width, QStringLiteral("Planned Tasks")));
            QVERIFY(chooseInMoreMenu(QStringLiteral("New Planned Task")));
            auto *editor = shownSheet<ScheduleEditView>();
            QVERIFY(editor);
            QTRY_VERIFY(editor->nameField()->hasFocus());
            type(QStringLiteral("Typed task"));
            formWidget = editor;
            confirm = editor->saveButton();
        } else {
            QPointer<EnvironmentsView> list = openSectionAt<EnvironmentsView>(width, QStringLiteral("Environments"));
            QVERIFY(list);
            if (form.startsWith(QLatin1String("Create"))) {
                QVERIFY(chooseInMoreMenu(QStringLiteral("New Environment")));
            } else {
                QVERIFY(openRecord(QStringLiteral("Sandbox")));
                QTRY_VERIFY(list->detail() && list->detail()->isVisible());
                QVERIFY(chooseRecordOption(QStringLiteral("environmentMenu"), QStringLiteral("Environment Options"),
                                           QStringLiteral("Edit")));
            }
            EnvironmentEditView *editor = nullptr;
            QTRY_VERIFY((editor = qobject_cast<EnvironmentEditView *>(list->stack()->top())));
            QTRY_VERIFY(editor->nameField()->hasFocus());
            if (form.startsWith(QLatin1String("Create")))
                type(QStringLiteral("Typed environment"));
            // The sections with boxes of several lines, opened and given a row, by keyboard.
            for (const auto &[section, add] : {std::pair{QStringLiteral("Setup Scripts"), QStringLiteral("Add Script")},
                                               std::pair{QStringLiteral("Context Files"), QStringLiteral("Add File")},
                                               std::pair{QStringLiteral("Dockerfile Extensions"), QString()}}) {
                QVERIFY2(tabToButton(section, editor), qPrintable(section));
                press(Qt::Key_Return);
                if (!add.isEmpty()) {
                    QVERIFY2(tabToButton(add, editor), qPrintable(add));
                    press(Qt::Key_Return);
                }
            }
            formWidget = editor;
            confirm = toolbarButton(QStringLiteral("environmentEditSave"));
        }
        QVERIFY(formWidget && confirm);

        // From the first field to the confirming button: each text box of several lines takes a
        // line and lets Tab go on.
        QVERIFY(tabTo(formWidget->findChild<QLineEdit *>(), true));
        QList<QPlainTextEdit *> visited;
        QWidget *at = tabTo([&visited, confirm, this](QWidget *now) {
            auto *box = qobject_cast<QPlainTextEdit *>(now);
            if (box && !box->isReadOnly() && !visited.contains(box)) {
                visited << box;
                type(QStringLiteral("one line"));
            }
            return now == confirm;
        });
        QVERIFY2(at == confirm, qPrintable(QStringLiteral("Tab reached ") + form + QStringLiteral("'s confirm; it stopped at ")
                                           + describe(focus())));
        for (QPlainTextEdit *box : formWidget->findChildren<QPlainTextEdit *>()) {
            if (!box->isVisible() || box->isReadOnly())
                continue;
            QVERIFY2(visited.contains(box), qPrintable(QStringLiteral("Tab passed every text box: not ") + describe(box)));
            QVERIFY2(!box->toPlainText().contains(QLatin1Char('\t')),
                     qPrintable(QStringLiteral("no tab typed into ") + describe(box)));
        }
        QVERIFY2(!visited.isEmpty(), "the form has a text box of several lines");
        // The confirming button shows that it has the keyboard.
        const QImage withKeyboard = confirm->grab().toImage();
        press(Qt::Key_Tab);
        settle();
        QVERIFY2(confirm->grab().toImage() != withKeyboard, qPrintable(describe(confirm) + QStringLiteral(" showed the keyboard")));
        verifyEveryStopShowedTheKeyboard();

        if (form == QLatin1String("Create Agent")) {
            QVERIFY(tabTo(confirm));
            press(Qt::Key_Return);
            // The form itself, not a wait for some sheet to show (which would wait its whole
            // patience for none).
            QTRY_VERIFY(!formWidget || !formWidget->isVisible());
            const QList<Agent> agents = AgentsManager::shared().agents();
            const auto saved = std::find_if(agents.begin(), agents.end(), [](const Agent &agent) { return agent.name == QLatin1String("Typist"); });
            QVERIFY(saved != agents.end());
            QCOMPARE(saved->instructions, std::optional<QString>(QStringLiteral("one line")));
        }
    }

    // The environment editor's section headers answer Return, Enter and Space as every button
    // does; Escape leaves the editor by Cancel's path, sending nothing.
    void environmentEditorKeys_data()
    {
        QTest::addColumn<bool>("creating");
        QTest::newRow("Create Environment") << true;
        QTest::newRow("Edit Environment") << false;
    }

    void environmentEditorKeys()
    {
        QFETCH(bool, creating);
        toTaskScreen();
        if (QTest::currentTestFailed())
            return;
        QPointer<EnvironmentsView> list = openSection<EnvironmentsView>(QStringLiteral("Environments"));
        QVERIFY(list);
        if (creating) {
            QVERIFY(chooseInMoreMenu(QStringLiteral("New Environment")));
        } else {
            QVERIFY(openRecord(QStringLiteral("Sandbox")));
            QTRY_VERIFY(list->detail() && list->detail()->isVisible());
            QVERIFY(chooseRecordOption(QStringLiteral("environmentMenu"), QStringLiteral("Environment Options"),
                                       QStringLiteral("Edit")));
        }
        QPointer<EnvironmentEditView> editor;
        QTRY_VERIFY((editor = qobject_cast<EnvironmentEditView *>(list->stack()->top())));
        QTRY_VERIFY(editor->nameField()->hasFocus());
        type(QStringLiteral("Never saved"));
        using Section = EnvironmentEditorModel::Section;
        QVERIFY(tabToButton(QStringLiteral("Packages"), editor));
        press(Qt::Key_Enter);
        QTRY_VERIFY2(editor->isSectionOpen(Section::packages), "Enter opens the section");
        press(Qt::Key_Return);
        QTRY_VERIFY2(!editor->isSectionOpen(Section::packages), "Return closes it");
        press(Qt::Key_Space);
        QTRY_VERIFY2(editor->isSectionOpen(Section::packages), "Space opens it");

        const qsizetype sentBefore = fixture.standin().requestLog().size();
        // The name typed and not saved: Escape leaves it be.
        press(Qt::Key_Escape);
        settle();
        QVERIFY2(editor && editor->isVisible(), "Escape keeps the typed name");
        QVERIFY(editor->nameField()->text().endsWith(QLatin1String("Never saved")));
        // Taken back, the name as it opened: Escape leaves.
        QVERIFY(tabTo(editor->nameField()));
        press(Qt::Key_End);
        for (qsizetype i = 0; i < QStringLiteral("Never saved").size(); ++i)
            press(Qt::Key_Backspace);
        press(Qt::Key_Escape);
        QTRY_VERIFY2(!editor, "Escape leaves the editor");
        if (creating)
            QVERIFY(!list->detail());
        else
            QVERIFY2(list->detail() && list->detail()->isVisible(), "the environment it edited stays open");
        settle();
        for (const QString &request : fixture.standin().requestLog().mid(sentBefore))
            QVERIFY2(!request.startsWith(QLatin1String("POST")) && !request.startsWith(QLatin1String("PUT"))
                         && !request.startsWith(QLatin1String("PATCH")),
                     qPrintable(QStringLiteral("nothing saved: ") + request));
        verifyEveryStopShowedTheKeyboard();
    }

    // Picking the section on show again in the sidebar: the environments section closes the
    // environment it shows; a section whose own rule keeps its record keeps it.
    void pickingTheOpenSectionAgain_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Environments") << "Environments" << true;
        QTest::newRow("Agents") << "Agents" << false;
    }

    void pickingTheOpenSectionAgain()
    {
        QFETCH(QString, section);
        QFETCH(bool, closes);
        toTaskScreen();
        if (QTest::currentTestFailed())
            return;
        std::function<bool()> recordOpen;
        if (section == QLatin1String("Environments")) {
            QPointer<EnvironmentsView> list = openSection<EnvironmentsView>(section);
            QVERIFY(list);
            QVERIFY(openRecord(QStringLiteral("Sandbox")));
            recordOpen = [list] { return list && list->detail() && list->detail()->isVisible(); };
        } else {
            QPointer<AgentsView> list = openSection<AgentsView>(section);
            QVERIFY(list);
            QVERIFY(openRecord(QStringLiteral("Helper")));
            recordOpen = [list] { return list && list->detail() && list->detail()->isVisible(); };
        }
        QTRY_VERIFY(recordOpen());
        QVERIFY(tabTo([section](QWidget *now) {
            auto *label = qobject_cast<ProfileMenuItemLabel *>(now);
            return label && label->text() == section;
        }));
        press(Qt::Key_Return);
        settle();
        if (closes) {
            QTRY_VERIFY2(!recordOpen(), "the record closes");
            QVERIFY(toolbarButton(QStringLiteral("detailMenu")));
        } else {
            QVERIFY2(recordOpen(), "the record stays");
        }
    }

    // A control a click gave the keyboard to shows no ring; the same control reached with the
    // keyboard shows it.
    void focusRingsOnlyForTheKeyboard()
    {
        toTaskScreen();
        if (QTest::currentTestFailed())
            return;
        ProfileMenuItemLabel *item = nullptr;
        for (ProfileMenuItemLabel *candidate : taskScreen()->findChildren<ProfileMenuItemLabel *>())
            if (candidate->text() == QLatin1String("Agents") && candidate->isVisible())
                item = candidate;
        QVERIFY(item);
        // Picked with a click, which gives it the keyboard; the pointer then moves away.
        QTest::mouseClick(item, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<AgentsView *>(taskScreen()->destinationScreen()));
        QTest::mouseMove(window(), QPoint(window()->width() - 5, window()->height() - 5));
        settle();
        QVERIFY(item->hasFocus());
        const QImage clicked = item->grab().toImage();
        // The keyboard elsewhere (a click into the search field), then back with Shift+Tab.
        auto *search = qobject_cast<QLineEdit *>(toolbar()->itemWidget(QStringLiteral("detailSearch")));
        QVERIFY(search);
        QTest::mouseClick(search, Qt::LeftButton);
        QTest::mouseMove(window(), QPoint(window()->width() - 5, window()->height() - 5));
        settle();
        QVERIFY(!item->hasFocus());
        const QImage without = item->grab().toImage();
        test::keepScreenshot(clicked, QStringLiteral("walk-ring-clicked"));
        test::keepScreenshot(without, QStringLiteral("walk-ring-without"));
        QVERIFY2(clicked == without, "no ring after the click");
        QVERIFY(tabTo(item, true));
        settle();
        QVERIFY2(item->grab().toImage() != without, "the ring shows for the keyboard");
    }

    // With a picker's list open, a window that narrows closes the list, the sheet staying.
    void listClosesWhenTheWindowNarrows()
    {
        QList<Layer> layers;
        QPointer<QLineEdit> typedInto;
        QVERIFY2(openLevel(QStringLiteral("a sheet over a list"), layers, typedInto), qPrintable(m_failedStep));
        QVERIFY(openPopup(QStringLiteral("agent list")));
        QPointer<QWidget> list = QApplication::activePopupWidget();
        window()->resize(600, 820);
        QTRY_VERIFY2(!QApplication::activePopupWidget(), "the list closes");
        QVERIFY(!list || !list->isVisible());
        QVERIFY(shownSheet<ScheduleEditView>());
        window()->resize(1200, 820);
    }

    // Every section by keyboard: picked in the sidebar, walked round with Tab, a record of it
    // opened, walked round, and left with one Escape.
    void everySectionByKeyboard_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("width");
        const QList<const char *> sections{"Threads", "Files", "Planned Tasks", "Agents", "Environments", "Skills",
                                           "Integrations", "Settings"};
        for (const char *section : sections)
            QTest::newRow(section) << QString::fromLatin1(section) << 1200;
        // The compact window, where the sections open in the profile panel.
        for (const char *section : sections)
            QTest::newRow(qPrintable(QStringLiteral("600 px, %1").arg(QLatin1String(section))))
                << QString::fromLatin1(section) << 600;
    }

    void everySectionByKeyboard()
    {
        QFETCH(QString, section);
        QFETCH(int, width);
        toTaskScreen(width);
        if (QTest::currentTestFailed())
            return;
        if (section == QLatin1String("Planned Tasks"))
            test::SignedInWindow::addPlannedTask(QStringLiteral("Weekly review"));
        if (section == QLatin1String("Threads") && ThreadsManager::shared().threads().isEmpty())
            test::await(ThreadsManager::shared().createThread(QStringLiteral("env-standin"), std::nullopt,
                                                              QStringLiteral("Walked thread")));
        // The window's toolbar keeps its height from screen to screen: what lies below it stays.
        auto *toolbar = window()->findChild<WindowToolbar *>();
        QVERIFY(toolbar);
        const int toolbarHeight = toolbar->height();
        const qsizetype sentBefore = fixture.standin().requestLog().size();
        QPointer<Screen> list = openSectionAt<Screen>(width, section);
        QVERIFY(list);
        settle();
        QCOMPARE(toolbar->height(), toolbarHeight);
        QVERIFY2(tabRound(), qPrintable(QStringLiteral("Tab went round ") + section + QStringLiteral(", stopping at ")
                                        + describe(focus())));
        QStringList outOfOrder = tabOrderAgainstTheDrawing();
        QVERIFY2(outOfOrder.isEmpty(), qPrintable(QStringLiteral("Tab out of the drawn order: ") + outOfOrder.join(QStringLiteral("; "))));

        // A record of the section, where it has them, opened and left with the keyboard.
        std::function<bool()> recordOpen;
        if (section == QLatin1String("Threads")) {
            auto *threads = qobject_cast<ThreadsView *>(list.data());
            QVERIFY(threads);
            QTRY_VERIFY(!threads->rows().isEmpty());
            QVERIFY(tabTo([threads](QWidget *now) { return within(now, threads) && !qobject_cast<QAbstractButton *>(now); }));
            press(Qt::Key_Down);
            press(Qt::Key_Return);
            recordOpen = [threads] { return threads && qobject_cast<VorlixView *>(threads->stack()->top()); };
        } else if (section == QLatin1String("Files")) {
            auto *files = qobject_cast<FilesView *>(list.data());
            QVERIFY(files);
            QVERIFY(tabTo([](QWidget *now) { return qobject_cast<QAbstractItemView *>(now) != nullptr; }));
            const int depth = files->stack()->depth();
            QTRY_VERIFY(qobject_cast<QAbstractItemView *>(focus())->model()->rowCount() > 0);
            press(Qt::Key_Down);
            press(Qt::Key_Return);
            recordOpen = [files, depth] { return files && files->stack()->depth() > depth; };
        } else if (section == QLatin1String("Settings")) {
            auto *settings = qobject_cast<SettingsView *>(list.data());
            QVERIFY(settings);
            QVERIFY(tabToButton(QStringLiteral("Update Password"), settings));
            press(Qt::Key_Return);
            recordOpen = [settings] { return settings && settings->stack()->depth() > 1; };
        } else if (section == QLatin1String("Integrations")) {
            verifyEveryStopShowedTheKeyboard();
            return;
        } else {
            auto *records = qobject_cast<ListScreen *>(list.data());
            auto *planned = qobject_cast<SchedulesView *>(list.data());
            QVERIFY(records || planned);
            QTRY_VERIFY(records ? !records->rows().isEmpty() : !planned->rows().isEmpty());
            QVERIFY(tabTo([](QWidget *now) { return qobject_cast<RecordRow *>(now) || qobject_cast<ScheduleRowView *>(now); }));
            press(Qt::Key_Return);
            NavigationStack *stack = records ? records->stack() : planned->stack();
            recordOpen = [stack] { return stack && stack->depth() > 1; };
        }
        QTRY_VERIFY2(recordOpen(), "a record opens");
        settle();
        QCOMPARE(toolbar->height(), toolbarHeight);
        QVERIFY2(tabRound(), qPrintable(QStringLiteral("Tab went round the record, stopping at ") + describe(focus())));
        outOfOrder = tabOrderAgainstTheDrawing();
        QVERIFY2(outOfOrder.isEmpty(), qPrintable(QStringLiteral("Tab out of the drawn order: ") + outOfOrder.join(QStringLiteral("; "))));
        press(Qt::Key_Escape);
        QTRY_VERIFY2(!recordOpen(), "Escape closes the record");
        QVERIFY(list && list->isVisible());
        verifyEveryStopShowedTheKeyboard();
        // Walked round by Tab, opened by Return and left by Escape: nothing changed on the way.
        const QStringList changes = changesSince(sentBefore);
        QVERIFY2(changes.isEmpty(), qPrintable(QStringLiteral("the walk changed: ") + changes.join(QStringLiteral(", "))));
        window()->resize(1200, 820);
    }

    // Every page a person opens (a record of each section, a folder, a file's preview, each
    // settings page, an editor), opened each way there is, at each width: the page holds the
    // keyboard itself, or what it shows first (a form's first field, a thread's composer, a
    // folder's files) has it. No key pressed then (Space, the arrows, Home and End) changes
    // anything: none reaches a switch or a button the person never went to.
    void aPageOpensOnItself_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("first");
        // How each page opens: Return on its row, a click on its row (the keyboard in the
        // toolbar's search, or on nothing), the list's "More" menu, the record's options.
        const QList<std::tuple<const char *, QList<const char *>, const char *>> pages{
            {"environment", {"Return", "click"}, "page"},
            {"agent", {"Return", "click"}, "page"},
            {"skill", {"Return", "click"}, "page"},
            {"planned task", {"Return", "click"}, "page"},
            {"thread", {"Return", "click"}, "composer"},
            {"folder", {"Return"}, "files"},
            {"file preview", {"Return"}, "page"},
            {"Update Name", {"Return", "click"}, "field"},
            {"Update Password", {"Return", "click"}, "field"},
            {"API Keys", {"Return", "click"}, "page"},
            {"Legal", {"Return", "click"}, "page"},
            {"Delete Account", {"Return", "click"}, "field"},
            {"new environment", {"More menu"}, "field"},
            {"environment editor", {"options"}, "field"},
            {"new agent", {"More menu"}, "field"},
            {"agent editor", {"options"}, "field"},
            {"new planned task", {"More menu"}, "field"},
            {"planned task editor", {"options"}, "field"},
        };
        for (const int width : {1200, 600})
            for (const auto &[page, openers, first] : pages)
                for (const char *opener : openers)
                    QTest::newRow(qPrintable(QStringLiteral("%1 px, %2, %3").arg(width).arg(QLatin1String(page), QLatin1String(opener))))
                        << QString::fromLatin1(page) << width << QString::fromLatin1(opener) << QString::fromLatin1(first);
        // The compact window opens a section in the profile panel, over the panel's menu.
        QTest::newRow("600 px, section in the panel, Return") << QStringLiteral("section in the panel") << 600
                                                              << QStringLiteral("Return") << QStringLiteral("page");
    }

    void aPageOpensOnItself()
    {
        QFETCH(QString, page);
        QFETCH(int, width);
        QFETCH(QString, opener);
        QFETCH(QString, first);
        toTaskScreen(width);
        if (QTest::currentTestFailed())
            return;
        QPointer<QWidget> opened = openPageByKeyboard(page, width, opener);
        QVERIFY2(opened, qPrintable(page + QStringLiteral(" opened")));
        settle();
        const qsizetype sentBefore = fixture.standin().requestLog().size();
        QWidget *at = focus();
        const QString where = describe(at);
        QVERIFY2(within(at, opened), qPrintable(QStringLiteral("the keyboard is on the page, not on ") + where));
        if (first == QLatin1String("page")) {
            // The page itself, or a part of it that is no control (a text that scrolls).
            const bool control = qobject_cast<QAbstractButton *>(at) || qobject_cast<QComboBox *>(at)
                                 || qobject_cast<QLineEdit *>(at) || qobject_cast<QAbstractItemView *>(at)
                                 || at->inherits("brevanto::ToggleSwitch");
            QVERIFY2(!control, qPrintable(QStringLiteral("the page holds the keyboard, not ") + where));
        } else if (first == QLatin1String("field")) {
            QVERIFY2(qobject_cast<QLineEdit *>(at), qPrintable(QStringLiteral("the form's first field, not ") + where));
            QWidget *firstField = nullptr;
            for (QWidget *w = opened->nextInFocusChain(); w != opened && !firstField; w = w->nextInFocusChain())
                if (within(w, opened) && qobject_cast<QLineEdit *>(w) && w->isVisible() && w->isEnabled())
                    firstField = w;
            QVERIFY2(at == firstField, qPrintable(QStringLiteral("the first field is %1, the keyboard at %2")
                                                      .arg(describe(firstField), where)));
        } else if (first == QLatin1String("composer")) {
            QVERIFY2(qobject_cast<MacInputTextView *>(at), qPrintable(QStringLiteral("the composer, not ") + where));
        } else {
            QVERIFY2(qobject_cast<QAbstractItemView *>(at), qPrintable(QStringLiteral("the files, not ") + where));
        }
        // The keys a person presses to look round a page change nothing.
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Down, Qt::Key_Space, Qt::Key_End, Qt::Key_Home})
            press(key);
        settle();
        QVERIFY2(opened, "the page stays open");
        const QStringList changes = changesSince(sentBefore);
        QVERIFY2(changes.isEmpty(), qPrintable(QStringLiteral("keys pressed on ") + page + QStringLiteral(" changed: ")
                                               + changes.join(QStringLiteral(", "))));
        closeDialogs();
        window()->resize(1200, 820);
    }

    // A control busy with its own request (a switch that gives way to its spinner, a button that
    // waits for its answer) keeps the keyboard: while the request runs the keyboard goes to no
    // other control (a toolbar button whose Space acts, a field whose typing changes what is being
    // saved), and once the control is back it has the keyboard again, where the next Space acts.
    void aBusyControlKeepsTheKeyboard_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("width");
        for (const int width : {1200, 600})
            QTest::newRow(qPrintable(QStringLiteral("%1 px, planned task's Enabled switch").arg(width)))
                << QStringLiteral("Enabled switch") << width;
        QTest::newRow("planned task's Run Now") << QStringLiteral("Run Now") << 1200;
        QTest::newRow("planned task editor's Save") << QStringLiteral("editor's Save") << 1200;
        QTest::newRow("name prompt's Continue") << QStringLiteral("name prompt's Continue") << 1200;
    }

    void aBusyControlKeepsTheKeyboard()
    {
        QFETCH(QString, control);
        QFETCH(int, width);
        // Where the keyboard went while `holder` is on show, other than the holder itself and the
        // busy control: named as it happens (a box's controls go with the box; a box being hidden
        // hands the keyboard back as it goes, its controls still counted as shown).
        QStringList strays;
        const auto watchKeyboard = [this, &strays](QWidget *holder, QWidget *busy) {
            strays.clear();
            return connect(qApp, &QApplication::focusChanged, this,
                           [&strays, holder = QPointer<QWidget>(holder), busy = QPointer<QWidget>(busy)](QWidget *, QWidget *now) {
                               if (holder && holder->isVisible() && holder->isVisibleTo(holder->window()) && now != holder
                                   && now != busy)
                                   strays << describe(now);
                           });
        };

        if (control == QLatin1String("name prompt's Continue")) {
            const QString address = QStringLiteral("busy-%1@example.com").arg(QDateTime::currentMSecsSinceEpoch());
            test::IdentityEmulator::createAccount(address, test::SignInFixture::password());
            signInByKeyboard(address);
            if (QTest::currentTestFailed())
                return;
            QPointer<NamePromptSheet> prompt = shownSheet<NamePromptSheet>();
            QVERIFY(prompt);
            QTRY_VERIFY(prompt->nameField()->hasFocus());
            type(QStringLiteral("Busy Bee"));
            QVERIFY(tabTo(prompt->continueButton()));
            test::CallbackScope watch = watchKeyboard(prompt, prompt->continueButton());
            press(Qt::Key_Space);
            QTRY_VERIFY(!prompt || !prompt->isVisible());
            watch.end();
            QTRY_COMPARE(AuthManager::shared().currentUser()->displayName, std::optional<QString>(QStringLiteral("Busy Bee")));
            QVERIFY2(strays.isEmpty(), qPrintable(QStringLiteral("while the name was saved the keyboard went to ")
                                                  + strays.join(QStringLiteral("; "))));
            AuthManager::shared().signOut();
            return;
        }

        toTaskScreen(width);
        if (QTest::currentTestFailed())
            return;
        QPointer<QWidget> page = openPageByKeyboard(QStringLiteral("planned task"), width, QStringLiteral("Return"));
        QVERIFY(page);
        QPointer<ScheduleDetailView> detail = qobject_cast<ScheduleDetailView *>(page.data());
        if (!detail)
            detail = page->findChild<ScheduleDetailView *>();
        QVERIFY(detail);
        settle();

        if (control == QLatin1String("editor's Save")) {
            QVERIFY(chooseRecordOption(QStringLiteral("scheduleMenu"), QStringLiteral("Task Options"), QStringLiteral("Edit")));
            QPointer<ScheduleEditView> editor = shownSheet<ScheduleEditView>();
            QVERIFY(editor);
            QTRY_VERIFY(editor->nameField()->hasFocus());
            QTRY_VERIFY(editor->saveButton()->isEnabled());
            type(QStringLiteral(" renamed"));
            QVERIFY(tabTo(editor->saveButton()));
            test::CallbackScope watch = watchKeyboard(editor, editor->saveButton());
            press(Qt::Key_Space);
            QTRY_VERIFY(!editor || !editor->isVisible());
            watch.end();
            QVERIFY2(strays.isEmpty(), qPrintable(QStringLiteral("while it saved the keyboard went to ")
                                                  + strays.join(QStringLiteral("; "))));
            QTRY_COMPARE(detail->model().currentSchedule().name, QStringLiteral("Weekly review renamed"));
            closeDialogs();
            window()->resize(1200, 820);
            return;
        }

        QPointer<QAbstractButton> busy = control == QLatin1String("Run Now") ? static_cast<QAbstractButton *>(detail->runNowButton())
                                                                            : static_cast<QAbstractButton *>(detail->enabledSwitch());
        QVERIFY(tabTo(busy));
        // Twice: the second press acts where the first one left the keyboard.
        for (int round = 0; round < (control == QLatin1String("Run Now") ? 1 : 2); ++round) {
            const bool wasOn = detail->enabledSwitch()->isOn();
            const qsizetype sentBefore = fixture.standin().requestLog().size();
            test::CallbackScope watch = watchKeyboard(detail, busy);
            press(Qt::Key_Space);
            QTRY_VERIFY(changesSince(sentBefore).size() == 1);
            QTRY_VERIFY(busy->isVisible() && busy->isEnabled());
            settle();
            watch.end();
            QVERIFY2(focus() == busy, qPrintable(QStringLiteral("once its answer is in, the keyboard is back on %1, not on %2")
                                                     .arg(describe(busy), describe(focus()))));
            QVERIFY2(strays.isEmpty(), qPrintable(QStringLiteral("while it ran the keyboard went to ")
                                                  + strays.join(QStringLiteral("; "))));
            if (control != QLatin1String("Run Now"))
                QTRY_COMPARE(detail->enabledSwitch()->isOn(), !wasOn);
        }
        closeDialogs();
        window()->resize(1200, 820);
    }

    // While a box is open (an alert, a sheet, a preview), no shortcut of what it covers acts: a
    // key typed there reaches the box alone. Each shortcut of the screens, under each box that
    // can stand over it; once the box is closed, the same key acts again.
    void coveredShortcutsSleep_data()
    {
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("box");
        const QList<std::pair<const char *, QList<const char *>>> rows{
            {"Ctrl+N, API Keys", {"revoke alert", "Create API Key sheet"}},
            {"Escape, API Keys", {"revoke alert", "Create API Key sheet"}},
            {"F5, planned tasks", {"New Planned Task sheet", "delete confirmation"}},
            {"Escape, planned task", {"options", "delete confirmation", "editor"}},
            {"F5, threads", {"delete confirmation"}},
            {"Ctrl+R, threads", {"delete confirmation"}},
            {"F5, files", {"file preview", "delete confirmation"}},
            {"Ctrl+R, files", {"file preview"}},
        };
        for (const auto &[shortcut, boxes] : rows)
            for (const char *box : boxes)
                QTest::newRow(qPrintable(QStringLiteral("%1 under the %2").arg(QLatin1String(shortcut), QLatin1String(box))))
                    << QString::fromLatin1(shortcut) << QString::fromLatin1(box);
    }

    void coveredShortcutsSleep()
    {
        QFETCH(QString, shortcut);
        QFETCH(QString, box);
        toTaskScreen();
        if (QTest::currentTestFailed())
            return;
        const QString keys = shortcut.section(QLatin1String(", "), 0, 0);
        const QString where = shortcut.section(QLatin1String(", "), 1);
        const auto pressShortcut = [this, keys] {
            if (keys == QLatin1String("Ctrl+N"))
                press(Qt::Key_N, Qt::ControlModifier);
            else if (keys == QLatin1String("Ctrl+R"))
                press(Qt::Key_R, Qt::ControlModifier);
            else if (keys == QLatin1String("F5"))
                press(Qt::Key_F5);
            else
                press(Qt::Key_Escape);
            settle();
            // A button's shortcut presses it the way a click looks, and clicks a moment later.
            QTRY_VERIFY([this] {
                const QList<QAbstractButton *> buttons = window()->findChildren<QAbstractButton *>();
                return std::none_of(buttons.cbegin(), buttons.cend(), [](const QAbstractButton *button) { return button->isDown(); });
            }());
            settle();
        };
        const auto gets = [this](const QString &ending) {
            return std::count_if(fixture.standin().requestLog().cbegin(), fixture.standin().requestLog().cend(),
                                 [ending](const QString &request) {
                                     return request.startsWith(QLatin1String("GET ")) && request.endsWith(ending);
                                 });
        };
        // What the shortcut does, as a number that changes when it acts.
        std::function<qsizetype()> effect;

        if (where == QLatin1String("API Keys")) {
            QPointer<SettingsView> settings = openSectionAt<SettingsView>(1200, QStringLiteral("Settings"));
            QVERIFY(settings);
            QVERIFY(tabToButton(QStringLiteral("API Keys"), settings));
            press(Qt::Key_Return);
            QPointer<APIKeysView> keysPage;
            QTRY_VERIFY((keysPage = qobject_cast<APIKeysView *>(settings->stack()->top())) && keysPage->isVisible());
            QTRY_VERIFY(!keysPage->model().isLoading());
            const auto openCreateSheet = [&] {
                QVERIFY(tabToButton(QStringLiteral("Create API key"), keysPage));
                press(Qt::Key_Return);
                QVERIFY(shownSheet<CreateAPIKeySheet>());
            };
            if (box == QLatin1String("revoke alert")) {
                if (std::none_of(keysPage->model().apiKeys().cbegin(), keysPage->model().apiKeys().cend(),
                                 [](const APIKey &key) { return key.isActive; })) {
                    openCreateSheet();
                    type(QStringLiteral("Walked key"));
                    press(Qt::Key_Return);
                    QTRY_VERIFY(!sheetShowing<CreateAPIKeySheet>());
                }
                QVERIFY(tabToButton(QStringLiteral("Revoke API key"), keysPage));
                press(Qt::Key_Return);
                QVERIFY(shownBox(QStringLiteral("Revoke API Key?")));
            } else {
                openCreateSheet();
            }
            if (keys == QLatin1String("Ctrl+N"))
                effect = [this] {
                    qsizetype shown = 0;
                    for (Sheet *sheet : window()->findChildren<Sheet *>())
                        shown += sheet->isVisible() && qobject_cast<CreateAPIKeySheet *>(sheet->content());
                    return shown;
                };
            else
                effect = [settings] { return settings ? settings->stack()->depth() : 0; };
        } else if (where == QLatin1String("planned tasks") || where == QLatin1String("planned task")) {
            test::SignedInWindow::addPlannedTask(QStringLiteral("Weekly review"));
            QPointer<SchedulesView> list = openSection<SchedulesView>(QStringLiteral("Planned Tasks"));
            QVERIFY(list);
            QTRY_VERIFY(!list->rows().isEmpty());
            if (where == QLatin1String("planned tasks")) {
                effect = [gets] { return gets(QStringLiteral("/schedules")); };
                if (box == QLatin1String("New Planned Task sheet")) {
                    QVERIFY(chooseInMoreMenu(QStringLiteral("New Planned Task")));
                    QVERIFY(shownSheet<ScheduleEditView>());
                } else {
                    // Select mode: a row chosen, then the bar's Delete.
                    QVERIFY(chooseInMoreMenu(QStringLiteral("Select")));
                    QVERIFY(tabTo([](QWidget *now) { return qobject_cast<ScheduleRowView *>(now) != nullptr; }));
                    press(Qt::Key_Space);
                    QVERIFY(tabTo([list](QWidget *now) {
                        auto *button = qobject_cast<QAbstractButton *>(now);
                        return button && within(button, list) && button->text().startsWith(QLatin1String("Delete"));
                    }));
                    press(Qt::Key_Return);
                    QTRY_VERIFY(!shownDialogs().isEmpty());
                }
            } else {
                QVERIFY(openRecord(QStringLiteral("Weekly review")));
                QTRY_VERIFY(list->detail() && list->detail()->isVisible());
                effect = [list] { return list && list->detail() ? 1 : 0; };
                QAbstractButton *options = toolbarButton(QStringLiteral("scheduleMenu"));
                QVERIFY(options && tabTo(options));
                press(Qt::Key_Return);
                QMessageBox *asked = shownBox(QStringLiteral("Task Options"));
                QVERIFY(asked);
                if (box != QLatin1String("options")) {
                    QVERIFY(tabToButton(box == QLatin1String("editor") ? QStringLiteral("Edit") : QStringLiteral("Delete"), asked));
                    press(Qt::Key_Space);
                    if (box == QLatin1String("editor"))
                        QVERIFY(shownSheet<ScheduleEditView>());
                    else
                        QVERIFY(shownBox(QStringLiteral("Delete Planned Task?")));
                }
            }
        } else if (where == QLatin1String("threads")) {
            if (ThreadsManager::shared().threads().isEmpty())
                test::await(ThreadsManager::shared().createThread(QStringLiteral("env-standin"), std::nullopt,
                                                                  QStringLiteral("Walked thread")));
            QPointer<ThreadsView> threads = openSection<ThreadsView>(QStringLiteral("Threads"));
            QVERIFY(threads);
            QTRY_VERIFY(!threads->rows().isEmpty());
            QVERIFY(tabTo([threads](QWidget *now) { return within(now, threads) && !qobject_cast<QAbstractButton *>(now); }));
            press(Qt::Key_Down);
            press(Qt::Key_Delete);
            QVERIFY(shownBox(QStringLiteral("Delete Thread?")));
            effect = [gets] { return gets(QStringLiteral("/threads")); };
        } else {
            QPointer<FilesView> files = openSection<FilesView>(QStringLiteral("Files"));
            QVERIFY(files && tabTo(files->table()));
            FileTableView *table = files->table();
            QTRY_VERIFY(table->fileModel()->rowCount() > 1);
            QVERIFY(downToEntry(table, false));
            if (box == QLatin1String("file preview")) {
                press(Qt::Key_Return);
                QVERIFY(shownSheet<UnifiedFilePreviewView>());
            } else {
                press(Qt::Key_Delete);
                QTRY_VERIFY(!shownDialogs().isEmpty());
            }
            effect = [gets] { return gets(QStringLiteral("/files")); };
        }
        settle();
        // The box in front: the one nothing covers.
        QPointer<QDialog> front;
        for (QDialog *dialog : shownDialogs())
            if (!Overlay::covers(dialog))
                front = dialog;
        QVERIFY2(front, qPrintable(box + QStringLiteral(" is open")));

        // Under the box: the key reaches the box alone (Escape closes it, and nothing else).
        const qsizetype before = effect();
        pressShortcut();
        QVERIFY2(effect() == before, qPrintable(shortcut + QStringLiteral(" acted under the ") + box));
        if (keys == QLatin1String("Escape"))
            QTRY_VERIFY2(!front || !front->isVisible(), "Escape closes the box");
        else
            QVERIFY2(front && front->isVisible(), "the box stays open");

        // The box closed, the key acts again.
        closeDialogs();
        const qsizetype uncovered = effect();
        pressShortcut();
        QTRY_VERIFY2(effect() != uncovered, qPrintable(shortcut + QStringLiteral(" acts once nothing covers it")));
        closeDialogs();
    }

    // Return in a form's one-line field sends the form while it can be sent, as a dialog's default
    // button does: the name asked for after signing in, the account's name and password, an
    // integration's address and code. Each on an account of its own, made for the row.
    void returnSendsTheForm_data()
    {
        QTest::addColumn<QString>("form");
        for (const char *form : {"name prompt", "Update Name", "Update Password", "e-mail integration", "Telegram integration"})
            QTest::newRow(form) << QString::fromLatin1(form);
    }

    void returnSendsTheForm()
    {
        QFETCH(QString, form);
        const QString address = QStringLiteral("return-%1@example.com").arg(QDateTime::currentMSecsSinceEpoch());
        test::IdentityEmulator::createAccount(address, test::SignInFixture::password());
        if (form == QLatin1String("name prompt")) {
            signInByKeyboard(address);
            if (QTest::currentTestFailed())
                return;
            QPointer<NamePromptSheet> prompt = shownSheet<NamePromptSheet>();
            QVERIFY(prompt);
            QTRY_VERIFY(prompt->nameField()->hasFocus());
            type(QStringLiteral("Rita Return"));
            press(Qt::Key_Return);
            QTRY_VERIFY2(!prompt || !prompt->isVisible(), "Return sends the name and the prompt closes");
            QTRY_COMPARE(AuthManager::shared().currentUser()->displayName, std::optional<QString>(QStringLiteral("Rita Return")));
            AuthManager::shared().signOut();
            return;
        }
        AppWindowTest::toTaskScreen(address, 1200);
        if (QTest::currentTestFailed())
            return;
        const qsizetype sentBefore = fixture.standin().requestLog().size();
        if (form.startsWith(QLatin1String("Update"))) {
            QPointer<SettingsView> settings = openSection<SettingsView>(QStringLiteral("Settings"));
            QVERIFY(settings);
            QVERIFY(tabToButton(form, settings));
            press(Qt::Key_Return);
            QPointer<QWidget> page;
            QTRY_VERIFY(settings->stack()->depth() > 1 && (page = settings->stack()->top())->isVisible());
            const QList<QLineEdit *> fields = page->findChildren<QLineEdit *>();
            QTRY_VERIFY(fields.first()->hasFocus());
            if (form == QLatin1String("Update Name")) {
                type(QStringLiteral("Nora Return"));
            } else {
                type(test::SignInFixture::password());
                for (QLineEdit *field : fields.mid(1)) {
                    QVERIFY(tabTo(field));
                    type(QStringLiteral("Brand-New-Day-42!"));
                }
            }
            press(Qt::Key_Return);
            QVERIFY2(shownBox(QStringLiteral("Success")), "Return sends the form");
            if (form == QLatin1String("Update Name"))
                QTRY_COMPARE(AuthManager::shared().currentUser()->displayName, std::optional<QString>(QStringLiteral("Nora Return")));
        } else {
            QPointer<IntegrationsView> integrations = openSection<IntegrationsView>(QStringLiteral("Integrations"));
            QVERIFY(integrations);
            const bool email = form.startsWith(QLatin1String("e-mail"));
            QWidget *card = email ? static_cast<QWidget *>(integrations->findChild<EmailIntegrationCard *>())
                                  : integrations->findChild<TelegramIntegrationCard *>();
            QVERIFY(card);
            QLineEdit *field = nullptr;
            QTRY_VERIFY([&] {
                for (QLineEdit *candidate : card->findChildren<QLineEdit *>())
                    if (candidate->isVisible())
                        field = candidate;
                return field != nullptr;
            }());
            QVERIFY(tabTo(field));
            type(email ? QStringLiteral("me@example.com") : QStringLiteral("123456"));
            press(Qt::Key_Return);
            const QString sent = email ? QStringLiteral("POST /api/user/email") : QStringLiteral("POST /api/user/telegram");
            QTRY_VERIFY2(changesSince(sentBefore).contains(sent), qPrintable(QStringLiteral("Return sends ") + sent));
        }
        closeDialogs();
        AuthManager::shared().signOut();
    }

    // A card that changes its own step under the keyboard (an address linked, a code verified, a
    // link cancelled, a card disconnected) leaves the keyboard where no key undoes the step: on
    // the card, or in the emptied field that the new step asks to be filled (the code, typed at
    // once after the address). Never on the new step's first button: after Verify that was
    // Disconnect, and the next Space unlinked the address just linked. Each on an account of its
    // own, made for the row.
    void aCardStepLeavesTheKeyboardWhereNoKeyUndoes_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("width");
        const QList<std::pair<const char *, QStringList>> rows{
            {"e-mail", {"link", "verify"}},
            {"e-mail", {"link", "cancel"}},
            {"e-mail", {"link", "verify", "disconnect"}},
            {"Telegram", {"verify"}},
            {"Telegram", {"verify", "disconnect"}},
        };
        for (const int width : {1200, 600})
            for (const auto &[card, steps] : rows)
                QTest::newRow(qPrintable(QStringLiteral("%1 px, %2: %3").arg(width).arg(QLatin1String(card), steps.join(QStringLiteral(", ")))))
                    << QString::fromLatin1(card) << steps << width;
    }

    void aCardStepLeavesTheKeyboardWhereNoKeyUndoes()
    {
        QFETCH(QString, card);
        QFETCH(QStringList, steps);
        QFETCH(int, width);
        const QString address = QStringLiteral("steps-%1@example.com").arg(QDateTime::currentMSecsSinceEpoch());
        test::IdentityEmulator::createAccount(address, test::SignInFixture::password());
        AppWindowTest::toTaskScreen(address, width);
        if (QTest::currentTestFailed())
            return;
        m_unmarked.clear();
        QPointer<IntegrationsView> integrations = openSectionAt<IntegrationsView>(width, QStringLiteral("Integrations"));
        QVERIFY(integrations);
        const bool email = card == QLatin1String("e-mail");
        QPointer<EmailIntegrationCard> emailCard = integrations->emailCard();
        QPointer<TelegramIntegrationCard> telegramCard = integrations->telegramCard();
        QPointer<QWidget> frame = email ? static_cast<QWidget *>(emailCard.data()) : telegramCard.data();
        const auto linked = [&] {
            return email ? emailCard && emailCard->model().mode() == EmailIntegrationModel::Mode::connected
                         : telegramCard && telegramCard->model().isLinked();
        };
        QTRY_VERIFY(email ? emailCard->model().mode() == EmailIntegrationModel::Mode::notLinked
                          : !telegramCard->model().isLoading());
        // The card's field and its Disconnect as they show now.
        const auto shown = [&frame](auto *kind, const QString &text = QString()) {
            using Kind = std::remove_pointer_t<decltype(kind)>;
            Kind *found = nullptr;
            for (Kind *candidate : frame->findChildren<Kind *>()) {
                const auto *button = qobject_cast<const QAbstractButton *>(candidate);
                if (candidate->isVisible() && (text.isEmpty() || (button && button->text() == text)))
                    found = candidate;
            }
            return found;
        };
        for (const QString &step : std::as_const(steps)) {
            if (step == QLatin1String("link")) {
                QVERIFY(tabTo(shown(static_cast<QLineEdit *>(nullptr))));
                type(address);
                press(Qt::Key_Return);
                QTRY_COMPARE(emailCard->model().mode(), EmailIntegrationModel::Mode::awaitingCode);
            } else if (step == QLatin1String("verify")) {
                // Typed at once where the step before left the keyboard, or in the field Tab reaches.
                if (focus() != shown(static_cast<QLineEdit *>(nullptr)))
                    QVERIFY(tabTo(shown(static_cast<QLineEdit *>(nullptr))));
                type(email ? QStringLiteral("123456") : QStringLiteral("777123"));
                press(Qt::Key_Return);
                QTRY_VERIFY2(linked(), "the code links the card");
            } else if (step == QLatin1String("cancel")) {
                QVERIFY(tabToButton(QStringLiteral("Cancel"), frame));
                press(Qt::Key_Return);
                QTRY_COMPARE(emailCard->model().mode(), EmailIntegrationModel::Mode::notLinked);
            } else {
                QAbstractButton *disconnect = shown(static_cast<QAbstractButton *>(nullptr), QStringLiteral("Disconnect"));
                QVERIFY(disconnect);
                QVERIFY(tabTo(disconnect));
                press(Qt::Key_Space);
                QTRY_VERIFY2(!linked(), "Disconnect unlinks the card");
            }
            settle();
            QVERIFY(frame);
            // On the card, or in the new step's emptied field: nothing a key there undoes.
            QWidget *at = focus();
            auto *field = qobject_cast<QLineEdit *>(at);
            QVERIFY2(at == frame || (field && field == shown(static_cast<QLineEdit *>(nullptr)) && field->text().isEmpty()),
                     qPrintable(QStringLiteral("after %1 the keyboard is on %2").arg(step, describe(at))));
            const bool wasLinked = linked();
            const qsizetype sentBefore = fixture.standin().requestLog().size();
            press(Qt::Key_Return);
            if (!field)
                press(Qt::Key_Space);
            settle();
            QVERIFY2(changesSince(sentBefore).isEmpty(), qPrintable(QStringLiteral("after %1 a key changed: %2")
                                                                       .arg(step, changesSince(sentBefore).join(QStringLiteral(", ")))));
            QCOMPARE(linked(), wasLinked);
        }
        verifyEveryStopShowedTheKeyboard();
        closeDialogs();
        AuthManager::shared().signOut();
        window()->resize(1200, 820);
    }

    // A box of several choices none of which is the safe one opens with none of them taking
    // Return or Space: the report box (its first category sent a report nobody chose), a planned
    // task's options, an environment's and an agent's. Return and Space there choose nothing and
    // leave it open; Tab reaches the choices; Escape closes it.
    void aBoxOfSeveralChoicesWaitsForOne_data()
    {
        QTest::addColumn<QString>("box");
        for (const char *box : {"Report this response", "Task Options", "Environment Options", "Agent Options"})
            QTest::newRow(box) << QString::fromLatin1(box);
    }

    void aBoxOfSeveralChoicesWaitsForOne()
    {
        QFETCH(QString, box);
        toTaskScreen();
        if (QTest::currentTestFailed())
            return;
        QPointer<VorlixView> screen = taskScreen();
        if (box == QLatin1String("Report this response")) {
            QVERIFY(sendTask(screen, QStringLiteral("a short task to report")));
            settle();
            QVERIFY(tabTo([](QWidget *now) { return qobject_cast<QAbstractButton *>(now) && now->accessibleName() == QLatin1String("Report this response"); }));
        } else {
            const bool planned = box == QLatin1String("Task Options");
            const bool environment = box == QLatin1String("Environment Options");
            if (planned)
                test::SignedInWindow::addPlannedTask(QStringLiteral("Weekly review"));
            QPointer<Screen> list = planned ? static_cast<Screen *>(openSection<SchedulesView>(QStringLiteral("Planned Tasks")))
                                    : environment ? static_cast<Screen *>(openSection<EnvironmentsView>(QStringLiteral("Environments")))
                                                  : static_cast<Screen *>(openSection<AgentsView>(QStringLiteral("Agents")));
            QVERIFY(list);
            QVERIFY(openRecord(planned ? QStringLiteral("Weekly review") : environment ? QStringLiteral("Sandbox") : QStringLiteral("Helper")));
            QAbstractButton *options = toolbarButton(planned ? QStringLiteral("scheduleMenu")
                                                             : environment ? QStringLiteral("environmentMenu") : QStringLiteral("agentMenu"));
            QVERIFY(options);
            QVERIFY(tabTo(options));
        }
        press(Qt::Key_Return);
        QPointer<QMessageBox> asked = shownBox(box);
        QVERIFY2(asked, qPrintable(box + QStringLiteral(" opens")));
        settle();
        const qsizetype sentBefore = fixture.standin().requestLog().size();
        QVERIFY2(!qobject_cast<QAbstractButton *>(focus()),
                 qPrintable(QStringLiteral("the box opens on no choice, not on ") + describe(focus())));
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter})
            press(key);
        settle();
        QVERIFY2(asked && asked->isVisible(), "no key chose anything");
        QVERIFY2(changesSince(sentBefore).isEmpty(), qPrintable(QStringLiteral("keys on the box sent: ")
                                                               + changesSince(sentBefore).join(QStringLiteral(", "))));
        QCOMPARE(shownDialogs().size(), 1);
        QVERIFY(tabTo([&asked](QWidget *now) { return qobject_cast<QAbstractButton *>(now) && within(now, asked); }));
        press(Qt::Key_Escape);
        QTRY_VERIFY2(!asked || !asked->isVisible(), "Escape closes the box");
        QVERIFY(changesSince(sentBefore).isEmpty());
        verifyEveryStopShowedTheKeyboard();
        closeDialogs();
    }

    // A box that closes gives the keyboard back to the place it was opened from: Ctrl+N from an
    // API key's row button, then Escape, puts it back on that button although the list was
    // drawn again meanwhile (it went to the toolbar's sidebar toggle, whose next Space hid the
    // sidebar); the daily briefing closes with Escape and gives the keyboard back to its "Read",
    // each time (one time of two it went to the sidebar toggle).
    void aClosedBoxGivesTheKeyboardBack_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("API key's row, Ctrl+N, Escape") << QStringLiteral("API keys");
        QTest::newRow("daily briefing, Escape") << QStringLiteral("briefing");
    }

    void aClosedBoxGivesTheKeyboardBack()
    {
        QFETCH(QString, box);
        toTaskScreen();
        if (QTest::currentTestFailed())
            return;
        QWidget *sidebarToggle = toolbar()->itemWidget(QStringLiteral("sidebarToggle"));
        if (box == QLatin1String("API keys")) {
            QPointer<APIKeysView> keysPage;
            openKeysPageWithTwoKeys(keysPage);
            if (QTest::currentTestFailed())
                return;
            QTRY_VERIFY(keysPage->rows().size() >= 2 && keysPage->rows().at(1)->revokeButton());
            QVERIFY(tabTo(keysPage->rows().at(1)->revokeButton()));
            press(Qt::Key_N, Qt::ControlModifier);
            QVERIFY(shownSheet<CreateAPIKeySheet>());
            press(Qt::Key_Escape);
            QTRY_VERIFY(!sheetShowing<CreateAPIKeySheet>());
            settle();
            QVERIFY(keysPage);
            QTRY_VERIFY2(keysPage->rows().size() >= 2 && focus() == keysPage->rows().at(1)->revokeButton(),
                         qPrintable(QStringLiteral("the keyboard is back on the second key's Revoke, not on ") + describe(focus())));
            QVERIFY(focus() != sidebarToggle);
        } else {
            QPointer<VorlixView> screen = taskScreen();
            // A new chat, whose welcome shows the briefing's card (a row before may have left a
            // thread on the screen).
            QVERIFY(newChatByKeyboard());
            QTRY_VERIFY(screen->model().welcome().briefingAvailable());
            QAbstractButton *read = nullptr;
            QTRY_VERIFY([&] {
                for (QAbstractButton *button : screen->findChildren<QAbstractButton *>())
                    if (button->text() == QLatin1String("Read") && button->isVisible())
                        read = button;
                return read != nullptr;
            }());
            QPointer<QAbstractButton> readButton = read;
            for (int round = 0; round < 2; ++round) {
                QVERIFY(tabTo(readButton));
                press(Qt::Key_Return);
                QPointer<BriefingViewerSheet> briefing = shownSheet<BriefingViewerSheet>();
                QVERIFY(briefing);
                // The keyboard in the sheet (its page's own Escape is the previews' test's: a web
                // view needs its engine, which these walks do not start).
                QTRY_VERIFY2(within(focus(), briefing), qPrintable(QStringLiteral("the sheet has the keyboard, not ") + describe(focus())));
                press(Qt::Key_Escape);
                QTRY_VERIFY2(!briefing || !briefing->isVisible(), "Escape closes the briefing");
                settle();
                QTRY_VERIFY2(focus() == readButton, qPrintable(QStringLiteral("round %1: the keyboard is back on Read, not on %2")
                                                                    .arg(round + 1)
                                                                    .arg(describe(focus()))));
            }
        }
        verifyEveryStopShowedTheKeyboard();
        closeDialogs();
    }

    // Tab follows what is drawn, also for what a screen makes after it opened: a reply's work log
    // and menu, the items a section puts in the toolbar, the chips of files attached above the
    // text. Round the window from the toolbar's first control, on each of them.
    void tabFollowsWhatIsDrawn_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("width");
        for (const int width : {1200, 600})
            for (const char *screen : {"a thread with a reply", "a section", "attachment chips"})
                QTest::newRow(qPrintable(QStringLiteral("%1 px, %2").arg(width).arg(QLatin1String(screen))))
                    << QString::fromLatin1(screen) << width;
    }

    void tabFollowsWhatIsDrawn()
    {
        QFETCH(QString, screen);
        QFETCH(int, width);
        toTaskScreen(width);
        if (QTest::currentTestFailed())
            return;
        QPointer<VorlixView> task = taskScreen();
        if (screen == QLatin1String("a thread with a reply")) {
            QVERIFY(sendTask(task, QStringLiteral("a short keyboard task")));
        } else if (screen == QLatin1String("a section")) {
            QVERIFY(openSectionAt<EnvironmentsView>(width, QStringLiteral("Environments")));
        } else {
            PendingAttachment handed;
            handed.name = QStringLiteral("handed.txt");
            handed.data = QByteArray("handed over");
            app->appState()->setPendingAttachments({handed});
            app->appState()->setShouldNavigateToNewTask(true);
            QTRY_COMPARE(task->attachmentChips().size(), 1);
        }
        settle();
        const QStringList wrong = tabOrderAgainstTheDrawing();
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("Tab out of the drawn order: ") + wrong.join(QStringLiteral("; "))));
        verifyEveryStopShowedTheKeyboard();
        closeDialogs();
        window()->resize(1200, 820);
    }

    // What lies under something else takes no key: at each width, with each thing that covers
    // another open (the compact window's panel, with a section in it; a section beside the
    // sidebar, which hides the composer; a sheet), Tab and Shift+Tab stop only where the person
    // can see, and words typed with the keyboard on nothing, then Return, send no task.
    void coveredTakesNoKey_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("cover");
        for (const char *cover : {"panel", "panel with Environments", "panel with Planned Tasks",
                                  "panel with Settings carried over", "sheet"})
            QTest::newRow(qPrintable(QStringLiteral("600 px, %1").arg(QLatin1String(cover)))) << 600 << QString::fromLatin1(cover);
        for (const char *cover : {"section Environments", "section Settings", "sheet"})
            QTest::newRow(qPrintable(QStringLiteral("1200 px, %1").arg(QLatin1String(cover)))) << 1200 << QString::fromLatin1(cover);
    }

    void coveredTakesNoKey()
    {
        QFETCH(int, width);
        QFETCH(QString, cover);
        toTaskScreen();
        if (QTest::currentTestFailed())
            return;
        QPointer<VorlixView> screen = taskScreen();
        const qsizetype sentBefore = fixture.standin().requestLog().size();
        if (cover == QLatin1String("panel with Settings carried over")) {
            QVERIFY(openSection<SettingsView>(QStringLiteral("Settings")));
            window()->resize(width, 820);
            QTRY_VERIFY(screen->profileMenu() && screen->profileMenu()->findChild<SettingsView *>());
        } else {
            window()->resize(width, 820);
            QTRY_COMPARE(screen->model().navigation().layout(), width >= VorlixView::compactWidthLimit
                                                                     ? NavigationModel::Layout::split
                                                                     : NavigationModel::Layout::stack);
            settle();
            screen->taskInput()->textView()->setFocus(Qt::OtherFocusReason);
        }
        if (cover == QLatin1String("panel with Planned Tasks"))
            test::SignedInWindow::addPlannedTask(QStringLiteral("Weekly review"));
        if (cover.startsWith(QLatin1String("panel with ")) && !cover.endsWith(QLatin1String("carried over"))) {
            QVERIFY(tabTo(screen->profileButton()));
            press(Qt::Key_Return);
            QTRY_VERIFY(screen->profileMenu() && screen->profileMenu()->isVisible());
            const QString section = cover.mid(11);
            QVERIFY(tabTo([section, screen](QWidget *now) {
                auto *label = qobject_cast<ProfileMenuItemLabel *>(now);
                return label && label->text() == section && within(now, screen->profileMenu());
            }));
            press(Qt::Key_Return);
            auto *panel = qobject_cast<ProfileMenuView *>(screen->profileMenu());
            QVERIFY(panel);
            QTRY_VERIFY(panel->stack()->depth() > 1 && panel->stack()->top()->isVisible());
        } else if (cover == QLatin1String("panel")) {
            QVERIFY(tabTo(screen->profileButton()));
            press(Qt::Key_Return);
            QTRY_VERIFY(screen->profileMenu() && screen->profileMenu()->isVisible());
        } else if (cover.startsWith(QLatin1String("section "))) {
            QVERIFY(openSection<Screen>(cover.mid(8)));
        } else if (cover == QLatin1String("sheet")) {
            QVERIFY(tabTo(screen->agentChip()));
            press(Qt::Key_Return);
            QVERIFY(screen->presentedSheet());
            QTRY_VERIFY(screen->presentedSheet()->isVisible());
        }
        settle();
        if (cover.startsWith(QLatin1String("panel")))
            QTRY_VERIFY2(within(focus(), screen->profileMenu()),
                         qPrintable(QStringLiteral("the panel has the keyboard, not ") + describe(focus())));

        QStringList hidden;
        const auto walk = [&](bool backwards) {
            for (int i = 0; i < 60; ++i) {
                press(backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
                QWidget *now = focus();
                if (now && !seenByThePerson(now) && !hidden.contains(describe(now))) {
                    hidden << describe(now);
                    if (qEnvironmentVariableIsSet("WALK_DEBUG")) {
                        const QRect shown = now->visibleRegion().boundingRect();
                        qDebug() << "hidden" << describe(now) << shown << now->size()
                                 << describe(now->window()->childAt(now->mapTo(now->window(), shown.center())));
                    }
                }
            }
        };
        walk(false);
        walk(true);
        QVERIFY2(hidden.isEmpty(), qPrintable(QStringLiteral("Tab stops nobody can see: ") + hidden.join(QStringLiteral("; "))));

        // The keyboard on nothing: what is typed, and Return, reach nothing hidden.
        if (QWidget *now = focus())
            now->clearFocus();
        type(QStringLiteral("hidden words"));
        press(Qt::Key_Return);
        settle();
        QVERIFY2(!focus() || seenByThePerson(focus()), qPrintable(QStringLiteral("the keys went to ") + describe(focus())));
        press(Qt::Key_Tab);
        QVERIFY2(!focus() || seenByThePerson(focus()), qPrintable(QStringLiteral("Tab from nothing went to ") + describe(focus())));
        if (screen) {
            QVERIFY2(!screen->taskInput()->textView()->toPlainText().contains(QLatin1String("hidden")),
                     "nothing typed reached the covered composer");
        }
        for (const QString &request : fixture.standin().requestLog().mid(sentBefore))
            QVERIFY2(!(request.startsWith(QLatin1String("POST")) && request.contains(QLatin1String("/threads"))),
                     qPrintable(QStringLiteral("no task sent: ") + request));
        window()->resize(1200, 820);
    }

    // A page taller than the window scrolls with the keys while the keyboard is on it or on
    // nothing, and is no Tab stop of its own.
    void longPageScrollsByKeys_data()
    {
        QTest::addColumn<bool>("onNothing");
        QTest::newRow("the keyboard as the page opens") << false;
        QTest::newRow("the keyboard on nothing") << true;
    }

    void longPageScrollsByKeys()
    {
        QFETCH(bool, onNothing);
        toTaskScreen();
        if (QTest::currentTestFailed())
            return;
        window()->resize(1000, 480);
        QPointer<ListScreen> skills = openSection<ListScreen>(QStringLiteral("Skills"));
        QVERIFY(skills);
        QTRY_VERIFY(!skills->rows().isEmpty());
        QVERIFY(tabTo([](QWidget *now) { return qobject_cast<RecordRow *>(now) != nullptr; }));
        press(Qt::Key_Return);
        QTRY_VERIFY(skills->stack()->depth() > 1 && skills->stack()->top()->isVisible());
        QWidget *detail = skills->stack()->top();
        auto *page = detail->findChild<QScrollArea *>();
        QVERIFY(page);
        QScrollBar *bar = page->verticalScrollBar();
        QTRY_VERIFY2(bar->maximum() > 0, "the page is taller than the window");
        settle();
        if (onNothing && focus())
            focus()->clearFocus();
        const QString where = describe(focus());
        const auto after = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
            press(key, modifiers);
            return bar->value();
        };
        QCOMPARE(bar->value(), 0);
        QVERIFY2(after(Qt::Key_PageDown) > 0, qPrintable(QStringLiteral("PageDown scrolls, the keyboard at ") + where));
        QCOMPARE(after(Qt::Key_PageUp), 0);
        QVERIFY2(after(Qt::Key_Down) > 0, "Down scrolls");
        QCOMPARE(after(Qt::Key_Up), 0);
        QCOMPARE(after(Qt::Key_End), bar->maximum());
        QCOMPARE(after(Qt::Key_Home), 0);
        QVERIFY2(after(Qt::Key_Space) > 0, "Space scrolls");
        QCOMPARE(after(Qt::Key_Space, Qt::ShiftModifier), 0);
        // The page is no Tab stop: Tab goes round without stopping on it.
        bool stoppedOnPage = false;
        for (int i = 0; i < 40; ++i) {
            press(Qt::Key_Tab);
            stoppedOnPage = stoppedOnPage || focus() == page;
        }
        QVERIFY2(!stoppedOnPage, "the page is no Tab stop");
        window()->resize(1200, 820);
    }

    // A thread with a reply in it, walked round with Tab: every part of the reply that takes the
    // keyboard (its work log, its menu, sources, files made) shows the ring when it has it.
    void threadScreenByKeyboard_data()
    {
        QTest::addColumn<QString>("task");
        QTest::newRow("short reply") << QStringLiteral("a short keyboard task");
        QTest::newRow("web search") << QStringLiteral("web search the storage market");
        QTest::newRow("files made") << QStringLiteral("write a report document");
    }

    void threadScreenByKeyboard()
    {
        QFETCH(QString, task);
        toTaskScreen();
        if (QTest::currentTestFailed())
            return;
        QPointer<VorlixView> screen = taskScreen();
        QVERIFY(sendTask(screen, task));
        settle();
        m_unmarked.clear();
        QVERIFY(tabRound());
        verifyEveryStopShowedTheKeyboard();
        press(Qt::Key_Escape);
    }

    // Every part of a reply that opens something when clicked is reached by Tab, and every stop
    // of a reply is named for a screen reader: a web search's pictures and source pills, a
    // research's source pills (each skipped by Tab), the work log's steps. Walked round with the
    // reply's work log unfolded.
    void everyPartOfAReplyIsReachedAndNamed_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QStringList>("reached");
        QTest::newRow("short reply") << QStringLiteral("a short named task") << QStringList();
        QTest::newRow("web search") << QStringLiteral("web search the storage market")
                                    << QStringList{QStringLiteral("brevanto::WebSearchImageButton"),
                                                   QStringLiteral("brevanto::WebSearchSourcePill")};
        QTest::newRow("research") << QStringLiteral("research the storage market")
                                  << QStringList{QStringLiteral("brevanto::DeepResearchSourcePill")};
    }

    void everyPartOfAReplyIsReachedAndNamed()
    {
        QFETCH(QString, task);
        QFETCH(QStringList, reached);
        toTaskScreen();
        if (QTest::currentTestFailed())
            return;
        QPointer<VorlixView> screen = taskScreen();
        // The run the task's words pick (a web search, a research), as in the local trial.
        fixture.standin().setRunsByTaskWords(true);
        const auto byDefault = qScopeGuard([this] { fixture.standin().setRunsByTaskWords(false); });
        // A thread of its own: the reply is the thread's only one.
        QVERIFY(newChatByKeyboard());
        screen->taskInput()->textView()->setFocus(Qt::OtherFocusReason);
        QVERIFY(sendTask(screen, task));
        settle();
        QPointer<QWidget> reply(screen->messageList());
        QVERIFY(reply);
        // The work log unfolded, as a person opens it to see the steps.
        if (QWidget *log = tabTo([reply](QWidget *now) { return within(now, reply) && now->inherits("brevanto::WorkLogPanelHeader"); })) {
            QPointer<QWidget> panel = log->parentWidget();
            press(Qt::Key_Return);
            // Once its steps show.
            QTRY_VERIFY([panel] {
                auto *steps = panel ? panel->findChild<AgentStepsContainer *>() : nullptr;
                return steps && steps->isVisible() && steps->stepCount() > 0 && steps->items().size() == steps->stepCount();
            }());
            settle();
        }
        m_unmarked.clear();
        QStringList kinds;
        QStringList unnamed;
        QPointer<QWidget> start = focus();
        QVERIFY(start);
        for (int i = 0; i < 250; ++i) {
            press(Qt::Key_Tab);
            QWidget *now = focus();
            if (!now || now == start)
                break;
            if (!within(now, reply))
                continue;
            kinds << QString::fromLatin1(now->metaObject()->className());
            const auto *button = qobject_cast<const QAbstractButton *>(now);
            if (now->accessibleName().isEmpty() && !(button && !button->text().isEmpty()) && !unnamed.contains(describe(now)))
                unnamed << describe(now);
        }
        QVERIFY2(focus() == start, qPrintable(QStringLiteral("Tab went round the thread, stopping at ") + describe(focus())));
        for (const QString &kind : std::as_const(reached))
            QVERIFY2(kinds.contains(kind), qPrintable(QStringLiteral("Tab reaches a %1; it reached %2").arg(kind, kinds.join(QStringLiteral(", ")))));
        QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("stops without a name: ") + unnamed.join(QStringLiteral("; "))));
        // Round once more, judging that each stop shows the keyboard.
        QVERIFY(tabRound());
        verifyEveryStopShowedTheKeyboard();
        press(Qt::Key_Escape);
    }

    // The file dialog's name typed by the keyboard, its completion list showing, Return, and the
    // task typed at once: every letter reaches the task's text. The dialog's completion list holds
    // the keyboard while it shows, and it stayed up after the dialog had gone (until the dialog was
    // deleted): the first letters went to it and were lost.
    void lettersRightAfterTheFileDialog_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("width");
        for (const int width : {1200, 600}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 px, Upload File").arg(width))) << 1 << QStringLiteral("notes.txt") << width;
            QTest::newRow(qPrintable(QStringLiteral("%1 px, Upload Photo").arg(width))) << 2 << QStringLiteral("photo.png") << width;
        }
    }

    void lettersRightAfterTheFileDialog()
    {
        QFETCH(int, row);
        QFETCH(QString, file);
        QFETCH(int, width);
        QTemporaryDir folder;
        const QString path = folder.filePath(file);
        if (file.endsWith(QLatin1String(".png"))) {
            QImage picture(24, 16, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            QVERIFY(picture.save(path));
        } else {
            QFile notes(path);
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.write("some notes\n");
        }
        toTaskScreen(width);
        if (QTest::currentTestFailed())
            return;
        QPointer<VorlixView> screen = taskScreen();
        QPointer<QPlainTextEdit> text = screen->taskInput()->textView();
        text->clear();
        // The files attached by the rows before stay with the task.
        const qsizetype chips = screen->attachmentChips().size();
        QVERIFY(tabTo(screen->plusButton()));
        press(Qt::Key_Return);
        auto *plusMenu = shownSheet<PlusMenuSheet>();
        QVERIFY(plusMenu);
        QVERIFY(tabTo(plusMenu->rows().at(0))); // Attach Files
        press(Qt::Key_Return);
        auto *attach = shownSheet<AttachFilesSheet>();
        QVERIFY(attach);
        QVERIFY(tabTo(attach->rows().at(row)));
        press(Qt::Key_Return);
        QPointer<QFileDialog> dialog = test::openFileDialog();
        QVERIFY(dialog);
        // The person goes to the folder by its name, waits for the file to be listed, and types
        // the file's name; its completion list shows as it is typed.
        type(folder.path());
        press(Qt::Key_Return);
        auto *listing = dialog->findChild<QFileSystemModel *>();
        QVERIFY(listing);
        QTRY_VERIFY(dialog && QFileInfo(dialog->directory().absolutePath()) == QFileInfo(folder.path()));
        QTRY_VERIFY(listing->index(path).isValid() && listing->rowCount(listing->index(folder.path())) > 0);
        type(file);
        QTRY_VERIFY2(QApplication::activePopupWidget(), "the dialog's completion list shows");
        // What holds the keyboard as the dialog closes, on that very turn (a person's next letter
        // may come before anything else runs).
        QString heldBy;
        QWidget *waitsAt = nullptr;
        const test::CallbackScope closing = connect(dialog, &QDialog::finished, this, [&] {
            heldBy = describe(QApplication::activePopupWidget());
            waitsAt = window()->focusWidget();
        });
        press(Qt::Key_Return);
        QVERIFY2(!dialog || !dialog->isVisible(), "the dialog closed");
        QCOMPARE(heldBy, describe(nullptr));
        QVERIFY2(waitsAt == text, qPrintable(QStringLiteral("the keyboard waits at ") + describe(waitsAt)));
        type(QStringLiteral("about these"));
        QCOMPARE(text->toPlainText(), QStringLiteral("about these"));
        QTRY_COMPARE(screen->attachmentChips().size(), chips + 1);
        QCOMPARE(text->toPlainText(), QStringLiteral("about these"));
        // The task screen is left as it was found, for the walks after this one.
        screen->model().composer().clear();
        closeDialogs();
        window()->resize(1200, 820);
    }

    // A file's preview hands the file to a new task by its "File actions" menu (Return, Down,
    // Return), and the task is typed at once into the composer. The closing preview gave the
    // keyboard back to the file list it was opened from, after the composer had taken it: the
    // list went with the task screen, and the letters typed reached nothing.
    void previewHandsTheFileAndTheKeyboardToTheTask_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1200 px") << 1200;
        QTest::newRow("600 px") << 600;
    }

    void previewHandsTheFileAndTheKeyboardToTheTask()
    {
        QFETCH(int, width);
        toTaskScreen(width);
        if (QTest::currentTestFailed())
            return;
        QPointer<VorlixView> screen = taskScreen();
        QPointer<QPlainTextEdit> text = screen->taskInput()->textView();
        text->clear();
        const qsizetype chips = screen->attachmentChips().size();
        QPointer<QWidget> preview = openPageByKeyboard(QStringLiteral("file preview"), width, QStringLiteral("Return"));
        QVERIFY(preview);
        auto *actions = preview->findChild<MenuButton *>();
        QVERIFY(actions);
        QVERIFY(tabTo(actions));
        press(Qt::Key_Return);
        QTRY_VERIFY(QApplication::activePopupWidget());
        press(Qt::Key_Down);
        // As a person sees it: the compact window's panel slides away with the files in it.
        Animations::setEnabled(true);
        const auto still = qScopeGuard([] { Animations::setEnabled(false); });
        press(Qt::Key_Return);
        QTRY_VERIFY(!preview || !preview->isVisible());
        QTRY_VERIFY(screen->isVisible());
        QTRY_COMPARE(screen->attachmentChips().size(), chips + 1);
        settle();
        QVERIFY2(focus() == text, qPrintable(QStringLiteral("the keyboard waits at ") + describe(focus())));
        type(QStringLiteral("about this file"));
        QCOMPARE(text->toPlainText(), QStringLiteral("about this file"));
        // The task screen is left as it was found, for the walks after this one.
        screen->model().composer().clear();
        closeDialogs();
        window()->resize(1200, 820);
    }

    // After an action the keyboard waits where the person goes on: what is typed next lands
    // there, and the next Tab reaches what comes next.
    void keyboardWaitsWhereThePersonGoesOn_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("width");
        for (const char *action : {"attach a file", "new chat from Settings", "password-reset sheet", "log out",
                                   "hand-over with the plus menu open", "Add Script"})
            QTest::newRow(action) << QString::fromLatin1(action) << 1200;
        // Leaving a record's editor, or deleting the record, at each width: the compact window
        // shows the list in the profile panel.
        for (const int width : {1200, 600})
            for (const char *action :
                 {"new environment, Save", "new environment, Cancel", "edited environment, Save",
                  "edited environment, Escape", "environment, Delete", "new agent, Create", "new agent, Escape",
                  "edited agent, Save", "edited agent, Cancel", "agent, Delete"})
                QTest::newRow(qPrintable(QStringLiteral("%1 px, %2").arg(width).arg(QLatin1String(action))))
                    << QString::fromLatin1(action) << width;
    }

    void keyboardWaitsWhereThePersonGoesOn()
    {
        QFETCH(QString, action);
        QFETCH(int, width);
        if (action.contains(QLatin1String("environment")) || action.contains(QLatin1String("agent"))) {
            leaveEditor(action, width);
            window()->resize(1200, 820);
            closeDialogs();
            return;
        }
        if (action == QLatin1String("password-reset sheet")) {
            toSignIn();
            if (QTest::currentTestFailed())
                return;
            QVERIFY(tabTo(loginView()->emailButton()));
            press(Qt::Key_Return);
            auto *sheet = shownSheet<EmailAuthView>();
            QVERIFY(sheet);
            QVERIFY(tabTo(sheet->forgotPasswordButton()));
            press(Qt::Key_Return);
            QPointer<ForgotPasswordView> reset = shownSheet<ForgotPasswordView>();
            QVERIFY(reset);
            type(QStringLiteral("typed@example.com"));
            QCOMPARE(reset->emailField()->entry()->text(), QStringLiteral("typed@example.com"));
            closeDialogs();
            return;
        }
        toTaskScreen();
        if (QTest::currentTestFailed())
            return;
        QPointer<VorlixView> screen = taskScreen();
        // The screen goes with a log out.
        QPointer<QPlainTextEdit> text = screen->taskInput()->textView();
        text->clear();
        if (action == QLatin1String("attach a file")) {
            QTemporaryDir folder;
            const QString path = folder.filePath(QStringLiteral("notes.txt"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("some notes\n");
            file.close();
            QVERIFY(tabTo(screen->plusButton()));
            press(Qt::Key_Return);
            auto *plusMenu = shownSheet<PlusMenuSheet>();
            QVERIFY(plusMenu);
            QVERIFY(tabTo(plusMenu->rows().at(0))); // Attach Files
            press(Qt::Key_Return);
            auto *attach = shownSheet<AttachFilesSheet>();
            QVERIFY(attach);
            QVERIFY(tabTo(attach->rows().at(1))); // Upload File
            press(Qt::Key_Return);
            QVERIFY(test::chooseInFileDialog(path));
            // Typed at once, while the file is still on its way up: the words go into the text,
            // none presses the "+" the file was attached with.
            QVERIFY2(window()->focusWidget() == text,
                     qPrintable(QStringLiteral("the keyboard waits at ") + describe(window()->focusWidget())));
            window()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window()));
            type(QStringLiteral("about these"));
            QTRY_COMPARE(screen->attachmentChips().size(), 1);
            QCOMPARE(text->toPlainText(), QStringLiteral("about these"));
            QVERIFY2(!sheetShowing<PlusMenuSheet>() && !sheetShowing<AttachFilesSheet>(), "no menu opened");
        } else if (action == QLatin1String("new chat from Settings")) {
            QVERIFY(openSection<SettingsView>(QStringLiteral("Settings")));
            QAbstractButton *newChat = toolbarButton(QStringLiteral("newChat"));
            QVERIFY(newChat);
            QVERIFY(tabTo(newChat));
            press(Qt::Key_Return);
            QTRY_VERIFY(!screen->destinationScreen() || !screen->destinationScreen()->isVisible());
            settle();
            type(QStringLiteral("next task"));
            QTRY_COMPARE(text->toPlainText(), QStringLiteral("next task"));
        } else if (action == QLatin1String("log out")) {
            QPointer<SettingsView> settings = openSection<SettingsView>(QStringLiteral("Settings"));
            QVERIFY(settings);
            QVERIFY(tabToButton(QStringLiteral("Log Out"), settings));
            press(Qt::Key_Return);
            QMessageBox *box = shownBox(QStringLiteral("Log Out"));
            QVERIFY(box);
            QVERIFY(tabToButton(QStringLiteral("Log Out"), box));
            press(Qt::Key_Return);
            QTRY_COMPARE(app->rootContent()->state(), std::optional<RootState>(RootState::SignIn));
            QTRY_VERIFY(loginView() && loginView()->isVisible());
            settle();
            press(Qt::Key_Tab);
            QVERIFY2(focus() == loginView()->emailButton(),
                     qPrintable(QStringLiteral("the first Tab reached ") + describe(focus())));
        } else if (action == QLatin1String("Add Script")) {
            QPointer<EnvironmentsView> list = openSection<EnvironmentsView>(QStringLiteral("Environments"));
            QVERIFY(list);
            QVERIFY(chooseInMoreMenu(QStringLiteral("New Environment")));
            QPointer<EnvironmentEditView> editor;
            QTRY_VERIFY((editor = qobject_cast<EnvironmentEditView *>(list->stack()->top())));
            QTRY_VERIFY(editor->nameField()->hasFocus());
            QVERIFY(tabToButton(QStringLiteral("Setup Scripts"), editor));
            press(Qt::Key_Return);
            QTRY_VERIFY(editor->isSectionOpen(EnvironmentEditorModel::Section::setupScripts));
            for (const char *script : {"echo one", "echo two"}) {
                QVERIFY(tabToButton(QStringLiteral("Add Script"), editor));
                press(Qt::Key_Return);
                settle();
                type(QString::fromLatin1(script));
                QVERIFY2(qobject_cast<QPlainTextEdit *>(focus()),
                         qPrintable(QStringLiteral("the keyboard is in the new box, not ") + describe(focus())));
                QCOMPARE(qobject_cast<QPlainTextEdit *>(focus())->toPlainText(), QString::fromLatin1(script));
            }
            // The scripts typed stay through Escape; Cancel drops them.
            press(Qt::Key_Escape);
            settle();
            QVERIFY2(editor && editor->isVisible(), "Escape keeps the typed scripts");
            QAbstractButton *cancel = toolbarButton(QStringLiteral("environmentEditCancel"));
            QVERIFY(cancel && tabTo(cancel));
            press(Qt::Key_Return);
            QTRY_VERIFY(!editor);
        } else if (action == QLatin1String("hand-over with the plus menu open")) {
            QVERIFY(tabTo(screen->plusButton()));
            press(Qt::Key_Return);
            QTRY_VERIFY(screen->presentedSheet() && screen->presentedSheet()->isVisible());
            PendingAttachment handed;
            handed.name = QStringLiteral("handed.txt");
            handed.data = QByteArray("handed over");
            app->appState()->setPendingAttachments({handed});
            app->appState()->setShouldNavigateToNewTask(true);
            QTRY_COMPARE(screen->attachmentChips().size(), 1);
            QTRY_VERIFY2(!screen->presentedSheet() || !screen->presentedSheet()->isVisible(), "the plus menu closes");
            settle();
            type(QStringLiteral("with this"));
            QTRY_COMPARE(text->toPlainText(), QStringLiteral("with this"));
        }
        if (text)
            text->clear();
        closeDialogs();
    }

    // An environment's or agent's editor left by `action` (Save, Create, Cancel, Escape) with the
    // keyboard alone, or the record deleted, in a window `width` wide: the keyboard then waits on
    // the record's row in the list (after a Delete, on the row that took its place), where Return
    // opens it again, and never on the toolbar's sidebar toggle.
    void leaveEditor(const QString &action, int width)
    {
        const bool environment = action.contains(QLatin1String("environment"));
        const bool creating = action.startsWith(QLatin1String("new "));
        const bool editing = action.startsWith(QLatin1String("edited "));
        const QString how = action.section(QLatin1String(", "), 1);
        const QString suffix = QStringLiteral(" %1").arg(width);
        toTaskScreen(width);
        if (QTest::currentTestFailed())
            return;
        // Records of this row's own, on the stand-in: a deleted one with a neighbour on each side.
        QStringList own;
        if (how == QLatin1String("Delete")) {
            for (const char *name : {"Before", "Doomed", "After"}) {
                own << QString::fromLatin1(name) + suffix;
                if (environment) {
                    CreateEnvironmentRequest request;
                    request.name = own.last();
                    test::await(APIClient::shared().request<EnvironmentResponse>(QStringLiteral("/environments"),
                                                                                QStringLiteral("POST"), request, 1));
                } else {
                    CreateAgentRequest request;
                    request.name = own.last();
                    request.model = QStringLiteral("claude-sonnet-4-5");
                    test::await(APIClient::shared().request<AgentResponse>(QStringLiteral("/agents"),
                                                                          QStringLiteral("POST"), request, 1));
                }
            }
        }
        const QString section = environment ? QStringLiteral("Environments") : QStringLiteral("Agents");
        QPointer<ListScreen> list = environment ? static_cast<ListScreen *>(openSectionAt<EnvironmentsView>(width, section))
                                                : static_cast<ListScreen *>(openSectionAt<AgentsView>(width, section));
        QVERIFY2(list, qPrintable(section + QStringLiteral(" opened")));
        QTRY_VERIFY(!list->rows().isEmpty());
        const auto rowTitles = [list] {
            QStringList titles;
            for (RecordRow *row : list->rows())
                if (row->isVisible())
                    titles << row->title();
            return titles;
        };
        const auto recordOpen = [list] { return list && list->stack()->depth() > 1; };

        QString expected;
        QStringList landings;
        QMetaObject::Connection landingWatch;
        const auto stopWatching = qScopeGuard([&landingWatch] { QObject::disconnect(landingWatch); });
        QString record = environment ? QStringLiteral("Sandbox") : QStringLiteral("Helper");
        if (how == QLatin1String("Delete")) {
            record = own.at(1);
            QTRY_VERIFY2(rowTitles().contains(record), qPrintable(rowTitles().join(QStringLiteral(", "))));
        }
        const QStringList before = rowTitles();
        if (!creating) {
            QVERIFY(openRecord(record));
            QTRY_VERIFY(recordOpen() && list->stack()->top()->isVisible());
            settle();
        }

        if (how == QLatin1String("Delete")) {
            const qsizetype at = before.indexOf(record);
            expected = at + 1 < before.size() ? before.at(at + 1) : before.value(at - 1);
            QVERIFY(chooseRecordOption(environment ? QStringLiteral("environmentMenu") : QStringLiteral("agentMenu"),
                                       environment ? QStringLiteral("Environment Options") : QStringLiteral("Agent Options"),
                                       QStringLiteral("Delete")));
            QMessageBox *confirm = shownBox(environment ? QStringLiteral("Delete Environment?") : QStringLiteral("Delete Agent?"));
            QVERIFY(confirm);
            QAbstractButton *remove = tabToButton(QStringLiteral("Delete"), confirm);
            QVERIFY(remove);
            press(Qt::Key_Space);
            QTRY_VERIFY2(!rowTitles().contains(record), "the record is deleted");
        } else {
            QPointer<QWidget> editor;
            QPointer<QWidget> firstField;
            if (creating) {
                // From the list, where the keyboard comes back to the row it was last on when
                // nothing is made.
                QString lastRow;
                test::CallbackScope watch =
                    connect(qApp, &QApplication::focusChanged, this, [&lastRow, list](QWidget *, QWidget *now) {
                        if (auto *row = qobject_cast<RecordRow *>(now); row && within(row, list))
                            lastRow = row->title();
                    });
                QVERIFY(tabTo([record](QWidget *now) {
                    auto *row = qobject_cast<RecordRow *>(now);
                    return row && row->title() == record;
                }));
                QVERIFY(chooseInMoreMenu(environment ? QStringLiteral("New Environment") : QStringLiteral("New Agent")));
                watch.end();
                record = lastRow;
            } else {
                QVERIFY(chooseRecordOption(environment ? QStringLiteral("environmentMenu") : QStringLiteral("agentMenu"),
                                           environment ? QStringLiteral("Environment Options") : QStringLiteral("Agent Options"),
                                           QStringLiteral("Edit")));
            }
            if (environment) {
                EnvironmentEditView *form = nullptr;
                QTRY_VERIFY((form = qobject_cast<EnvironmentEditView *>(list->stack()->top())));
                editor = form;
                firstField = form->nameField();
            } else {
                auto *form = shownSheet<AgentEditView>();
                QVERIFY(form);
                editor = form;
                firstField = form->nameField();
            }
            QTRY_VERIFY(firstField->hasFocus());
            if (creating) {
                expected = (environment ? QStringLiteral("Keyed environment") : QStringLiteral("Keyed agent")) + suffix;
                type(expected);
            } else {
                expected = record;
            }
            // From the last key on, every control outside the form that takes the keyboard: it
            // reads naturally when the keyboard goes once, to where it stays (the same row drawn
            // again under it counts once).
            const auto watchLandings = [&] {
                landings.clear();
                landingWatch = connect(qApp, &QApplication::focusChanged, this, [&landings, editor](QWidget *, QWidget *now) {
                    if (now && (now->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !within(now, editor)
                        && (landings.isEmpty() || landings.last() != describe(now)))
                        landings << describe(now);
                });
            };
            if (how == QLatin1String("Escape")) {
                watchLandings();
                press(Qt::Key_Escape);
            } else if (environment) {
                QAbstractButton *button = toolbarButton(how == QLatin1String("Save") ? QStringLiteral("environmentEditSave")
                                                                                     : QStringLiteral("environmentEditCancel"));
                QVERIFY(button);
                QVERIFY(tabTo(button));
                watchLandings();
                press(Qt::Key_Return);
            } else {
                auto *form = qobject_cast<AgentEditView *>(editor.data());
                QVERIFY(tabTo(how == QLatin1String("Cancel") ? static_cast<QWidget *>(form->cancelButton())
                                                             : static_cast<QWidget *>(form->confirmButton())));
                watchLandings();
                press(Qt::Key_Return);
            }
            QTRY_VERIFY2(!editor || !editor->isVisible(), qPrintable(how + QStringLiteral(" leaves the editor")));
        }
        settle();
        QWidget *sidebarToggle = toolbar()->itemWidget(QStringLiteral("sidebarToggle"));
        QVERIFY2(!sidebarToggle || focus() != sidebarToggle, "the keyboard is not on the sidebar toggle");
        if (creating && how != QLatin1String("Save") && how != QLatin1String("Create")) {
            // Nothing was made: back in the list, on the row it was last on.
            expected = record;
        }
        if (editing) {
            // Back on the record's page, as when it opened (keys scroll it, none flips a switch
            // of it); leaving the record then puts it on the record's row.
            QVERIFY(recordOpen());
            QVERIFY2(focus() == list->stack()->top(),
                     qPrintable(QStringLiteral("the keyboard is back on the record's page, not on ") + describe(focus())));
            press(Qt::Key_Escape);
        }
        QTRY_VERIFY2(!recordOpen(), "the list shows again");
        settle();
        // Once the rows built again for what changed are in.
        const auto onExpectedRow = [&] {
            auto *row = qobject_cast<RecordRow *>(focus());
            return row && within(row, list) && row->title() == expected;
        };
        QTRY_VERIFY2(onExpectedRow(), qPrintable(QStringLiteral("the keyboard waits on the row \"%1\", not on %2")
                                                     .arg(expected, describe(focus()))));
        QVERIFY2(seenByThePerson(focus()), "the row with the keyboard is in sight");
        if (creating) {
            disconnect(landingWatch);
            QVERIFY2(landings == QStringList{describe(focus())},
                     qPrintable(QStringLiteral("the keyboard went once, to the row; it went to: ") + landings.join(QStringLiteral("; "))));
        }
        // The next key acts there: Return opens that record.
        press(Qt::Key_Return);
        QTRY_VERIFY2(recordOpen(), "Return opens the record the keyboard waits on");
        press(Qt::Key_Escape);
        QTRY_VERIFY(!recordOpen());
        verifyEveryStopShowedTheKeyboard();
    }

    // No back key throws away what a person typed. A thread's composer keeps its draft: Escape
    // or Alt+Left closes the thread, and the thread opened again shows the text. Every other
    // place the back keys would leave with typed, unsaved text stays, the text as typed, until
    // the typing is taken back (the same key then leaves). At both widths where the place is
    // reached by both.
    void backKeysKeepWhatWasTyped_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("width");
        const QList<std::pair<const char *, QList<int>>> places{
            {"thread's composer", {1200, 600}},
            {"new environment's name", {1200, 600}},
            {"edited environment's new variable", {1200}},
            {"display name", {1200}},
            {"password", {1200}},
            {"account deletion's word", {1200}},
            {"integration's address", {600}},
        };
        for (const auto &[place, widths] : places)
            for (const int width : widths)
                for (const char *key : {"Escape", "Alt+Left"})
                    QTest::newRow(qPrintable(QStringLiteral("%1 px, %2, %3").arg(width).arg(QLatin1String(place), QLatin1String(key))))
                        << QString::fromLatin1(place) << QString::fromLatin1(key) << width;
    }

    void backKeysKeepWhatWasTyped()
    {
        QFETCH(QString, place);
        QFETCH(QString, key);
        QFETCH(int, width);
        toTaskScreen(width);
        if (QTest::currentTestFailed())
            return;
        const auto leaveAtTheEnd = qScopeGuard([this] {
            window()->resize(1200, 820);
            closeDialogs();
        });
        const QString typed = QStringLiteral("half typed");

        if (place == QLatin1String("thread's composer")) {
            QPointer<ThreadsView> threads;
            QPointer<VorlixView> thread = openThreadByKeyboard(width, threads);
            QVERIFY2(thread, qPrintable(QStringLiteral("the thread opened with the keyboard in its composer, not ") + describe(focus())));
            const QString id = thread->model().existingThread()->id;
            type(typed);
            QCOMPARE(thread->taskInput()->textView()->toPlainText(), typed);
            pressBackKey(key);
            QTRY_VERIFY2(!thread || !thread->isVisible(), "the back key closes the thread");
            settle();
            // Opened again: the draft is there, and typing goes on after it.
            QVERIFY(threads && threads->stack()->depth() == 1);
            thread = openThreadByKeyboard(width, threads);
            QVERIFY(thread);
            QCOMPARE(thread->model().existingThread()->id, id);
            QCOMPARE(thread->taskInput()->textView()->toPlainText(), typed);
            type(QStringLiteral(" task"));
            QCOMPARE(thread->taskInput()->textView()->toPlainText(), typed + QStringLiteral(" task"));
            // Taken back, so the next walk finds an empty composer.
            thread->taskInput()->textView()->clear();
            return;
        }

        // The place, with the keyboard where its text is typed; `stillThere` says it shows.
        QPointer<QWidget> screen;
        std::function<bool()> stillThere;
        if (place.contains(QLatin1String("environment"))) {
            const bool creating = place.startsWith(QLatin1String("new"));
            auto *editor = qobject_cast<EnvironmentEditView *>(
                openPageByKeyboard(creating ? QStringLiteral("new environment") : QStringLiteral("environment editor"), width,
                                   QStringLiteral("Return")));
            QVERIFY(editor);
            QTRY_VERIFY(editor->nameField()->hasFocus());
            screen = editor;
            if (!creating) {
                QVERIFY(tabToButton(QStringLiteral("Environment Variables"), editor));
                press(Qt::Key_Return);
                QTRY_VERIFY(editor->isSectionOpen(EnvironmentEditorModel::Section::variables));
                QVERIFY(tabToButton(QStringLiteral("Add Variable"), editor));
                press(Qt::Key_Return);
                QTRY_VERIFY2(qobject_cast<QLineEdit *>(focus()) && within(focus(), editor),
                             qPrintable(QStringLiteral("the new variable's key has the keyboard, not ") + describe(focus())));
            }
            stillThere = [screen] { return screen && screen->isVisible(); };
        } else if (place == QLatin1String("integration's address")) {
            QPointer<IntegrationsView> integrations = openSectionAt<IntegrationsView>(width, QStringLiteral("Integrations"));
            QVERIFY(integrations);
            QLineEdit *address = integrations->emailCard()->emailField();
            QTRY_VERIFY(address->isVisible());
            QVERIFY(tabTo(address));
            screen = integrations;
            stillThere = [integrations] { return integrations && integrations->isVisible(); };
        } else {
            const QString page = place == QLatin1String("display name") ? QStringLiteral("Update Name")
                                 : place == QLatin1String("password")   ? QStringLiteral("Update Password")
                                                                        : QStringLiteral("Delete Account");
            screen = openPageByKeyboard(page, width, QStringLiteral("Return"));
            QVERIFY2(screen, qPrintable(page));
            QTRY_VERIFY(qobject_cast<QLineEdit *>(focus()) && within(focus(), screen));
            // At the end of what the field holds (the display name's, the account's name).
            press(Qt::Key_End);
            stillThere = [screen] { return screen && screen->isVisible(); };
        }
        QPointer<QLineEdit> field = qobject_cast<QLineEdit *>(focus());
        QVERIFY2(field, qPrintable(QStringLiteral("the keyboard is in a field, not ") + describe(focus())));
        const QString before = field->text();
        type(typed);
        QCOMPARE(field->text(), before + typed);
        const qsizetype sentBefore = fixture.standin().requestLog().size();

        pressBackKey(key);
        settle();
        QVERIFY2(stillThere(), qPrintable(key + QStringLiteral(" left the typed text behind")));
        QVERIFY(field);
        QCOMPARE(field->text(), before + typed);
        QVERIFY2(field->hasFocus(), qPrintable(QStringLiteral("the keyboard stays in the field, not on ") + describe(focus())));
        QCOMPARE(changesSince(sentBefore), QStringList());

        // Taken back by the person: nothing typed is left, and the same key leaves.
        for (qsizetype i = 0; i < typed.size(); ++i)
            press(Qt::Key_Backspace);
        QCOMPARE(field->text(), before);
        pressBackKey(key);
        QTRY_VERIFY2(!stillThere(), qPrintable(key + QStringLiteral(" leaves once nothing typed is left")));
        QCOMPARE(changesSince(sentBefore), QStringList());
    }

    // After a control goes or a list is drawn again, the keyboard goes where the person goes on,
    // never to nothing (whose next Tab starts at the toolbar's sidebar toggle): a chip removed by
    // keys gives it to the next chip, the one before, then the composer's text; a copied key's
    // row keeps it; an Add gives it to the new row's first field, and a row removed to its
    // list's Add; a planned task deleted from its page gives it to the row now at its place.
    void keyboardGoesOnAfterAChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("chips removed by keys") << QStringLiteral("chips");
        QTest::newRow("Copy key preview") << QStringLiteral("copy");
        for (const char *add : {"Add Variable", "Add Secret", "Add MCP Server", "Add File", "Add Script", "Add"})
            QTest::newRow(add) << QString::fromLatin1(add);
        QTest::newRow("planned task deleted from its page") << QStringLiteral("planned task");
    }

    void keyboardGoesOnAfterAChange()
    {
        QFETCH(QString, change);
        toTaskScreen();
        if (QTest::currentTestFailed())
            return;
        const auto leaveAtTheEnd = qScopeGuard([this] { closeDialogs(); });
        // The keyboard is on a control in Tab's round, where the person goes on from: Shift+Tab
        // then Tab come back to it (from nothing, Tab starts at the toolbar's first control).
        const auto tabGoesOnFromThere = [&] {
            QPointer<QWidget> landed = focus();
            press(Qt::Key_Backtab, Qt::ShiftModifier);
            press(Qt::Key_Tab);
            return landed && focus() == landed;
        };

        if (change == QLatin1String("chips")) {
            QPointer<VorlixView> screen = taskScreen();
            // Only the files handed over here (a walk before may have left one in the composer).
            screen->model().composer().clear();
            QTRY_VERIFY(screen->attachmentChips().isEmpty());
            QList<PendingAttachment> handed;
            for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
                PendingAttachment file;
                file.name = QString::fromLatin1(name);
                file.data = QByteArray("notes");
                handed << file;
            }
            app->appState()->setPendingAttachments(handed);
            app->appState()->setShouldNavigateToNewTask(true);
            QTRY_COMPARE(screen->attachmentChips().size(), 3);
            const auto chipNames = [screen] {
                QStringList names;
                for (AttachmentPreview *chip : screen->attachmentChips())
                    names << chip->attachment().name;
                return names;
            };
            const auto onRemoveOf = [screen](const QString &name) {
                for (AttachmentPreview *chip : screen->attachmentChips())
                    if (chip->attachment().name == name)
                        return focus() == chip->removeButton();
                return false;
            };
            QVERIFY(tabTo(screen->attachmentChips().at(1)->removeButton(), true));
            // The middle chip: the next one takes the keyboard.
            press(Qt::Key_Return);
            QTRY_COMPARE(chipNames(), QStringList({QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
            QTRY_VERIFY2(onRemoveOf(QStringLiteral("c.txt")), qPrintable(QStringLiteral("the next chip has the keyboard, not ") + describe(focus())));
            QVERIFY(tabGoesOnFromThere());
            // The last chip: the one before it.
            press(Qt::Key_Space);
            QTRY_COMPARE(chipNames(), QStringList{QStringLiteral("a.txt")});
            QTRY_VERIFY2(onRemoveOf(QStringLiteral("a.txt")), qPrintable(QStringLiteral("the chip before has the keyboard, not ") + describe(focus())));
            // The only chip: the composer's text, where the task is typed.
            press(Qt::Key_Return);
            QTRY_VERIFY(chipNames().isEmpty());
            QTRY_VERIFY2(focus() == screen->taskInput()->textView(),
                         qPrintable(QStringLiteral("the composer's text has the keyboard, not ") + describe(focus())));
            type(QStringLiteral("x"));
            QCOMPARE(screen->taskInput()->textView()->toPlainText(), QStringLiteral("x"));
            screen->taskInput()->textView()->clear();
        } else if (change == QLatin1String("copy")) {
            QPointer<APIKeysView> keysPage;
            openKeysPageWithTwoKeys(keysPage);
            if (QTest::currentTestFailed())
                return;
            QTRY_VERIFY(keysPage->rows().size() >= 2 && keysPage->rows().at(1)->copyButton());
            QVERIFY(tabTo(keysPage->rows().at(1)->copyButton()));
            const QString copied = keysPage->model().apiKeys().at(1).id;
            press(Qt::Key_Return);
            QTRY_COMPARE(keysPage->model().copiedKeyId(), std::optional<QString>(copied));
            QTRY_VERIFY2(keysPage->rows().size() >= 2 && focus() == keysPage->rows().at(1)->copyButton(),
                         qPrintable(QStringLiteral("the copied key's row keeps the keyboard, not ") + describe(focus())));
            QVERIFY(tabGoesOnFromThere());
        } else if (change.startsWith(QLatin1String("Add"))) {
            using Section = EnvironmentEditorModel::Section;
            const QMap<QString, std::pair<QString, Section>> sections{
                {QStringLiteral("Add Variable"), {QStringLiteral("Environment Variables"), Section::variables}},
                {QStringLiteral("Add Secret"), {QStringLiteral("Secrets"), Section::secrets}},
                {QStringLiteral("Add MCP Server"), {QStringLiteral("MCP Servers"), Section::mcpServers}},
                {QStringLiteral("Add File"), {QStringLiteral("Context Files"), Section::contextFiles}},
                {QStringLiteral("Add Script"), {QStringLiteral("Setup Scripts"), Section::setupScripts}},
                {QStringLiteral("Add"), {QStringLiteral("Packages"), Section::packages}},
            };
            const auto &[title, section] = sections.value(change);
            QPointer<EnvironmentEditView> editor = qobject_cast<EnvironmentEditView *>(
                openPageByKeyboard(QStringLiteral("new environment"), 1200, QStringLiteral("Return")));
            QVERIFY(editor);
            QTRY_VERIFY(editor->nameField()->hasFocus());
            QVERIFY(tabToButton(title, editor));
            press(Qt::Key_Return);
            QTRY_VERIFY(editor->isSectionOpen(section));
            // Twice: the second row's field takes it too, not the first's.
            for (const QString &typed : {QStringLiteral("first"), QStringLiteral("second")}) {
                QVERIFY(tabToButton(change, editor));
                press(Qt::Key_Return);
                QTRY_VERIFY2(isTextBox(focus()) && within(focus(), editor),
                             qPrintable(QStringLiteral("the new row's field has the keyboard, not ") + describe(focus())));
                type(typed);
                const auto *line = qobject_cast<QLineEdit *>(focus());
                const auto *box = qobject_cast<QPlainTextEdit *>(focus());
                QCOMPARE(line ? line->text() : box ? box->toPlainText() : QString(), typed);
            }
            // The rows removed with their buttons: the last one's gives the keyboard to the row
            // before (its own Remove), the only one's to its list's Add.
            const auto rowsLeft = [editor] {
                int left = 0;
                for (QWidget *button : editor->findChildren<QWidget *>())
                    left += button->isVisible() && button->accessibleName() == QLatin1String("Remove");
                return left;
            };
            QCOMPARE(rowsLeft(), 2);
            QVERIFY(tabTo([](QWidget *now) { return now->accessibleName() == QLatin1String("Remove"); }));
            press(Qt::Key_Return);
            QTRY_COMPARE(rowsLeft(), 1);
            QTRY_VERIFY2(focus() && focus()->accessibleName() == QLatin1String("Remove") && within(focus(), editor),
                         qPrintable(QStringLiteral("the row before has the keyboard, not ") + describe(focus())));
            press(Qt::Key_Return);
            QTRY_COMPARE(rowsLeft(), 0);
            QTRY_VERIFY2(qobject_cast<QAbstractButton *>(focus()) && qobject_cast<QAbstractButton *>(focus())->text() == change,
                         qPrintable(QStringLiteral("the list's Add has the keyboard, not ") + describe(focus())));
            QVERIFY(tabGoesOnFromThere());
            // Left by its Cancel: what was typed is the person's to drop.
            QAbstractButton *cancel = toolbarButton(QStringLiteral("environmentEditCancel"));
            QVERIFY(cancel && tabTo(cancel));
            press(Qt::Key_Return);
            QTRY_VERIFY(!editor);
        } else if (change == QLatin1String("planned task")) {
            const QStringList names{QStringLiteral("Before task"), QStringLiteral("Doomed task"), QStringLiteral("After task")};
            for (const QString &name : names)
                test::SignedInWindow::addPlannedTask(name);
            QPointer<SchedulesView> list = openSection<SchedulesView>(QStringLiteral("Planned Tasks"));
            QVERIFY(list);
            const auto shownNames = [list] {
                QStringList shown;
                for (ScheduleRowView *row : list->rows())
                    if (row->isVisible())
                        shown << row->schedule().name;
                return shown;
            };
            QTRY_VERIFY(shownNames().contains(names.at(1)));
            const QStringList before = shownNames();
            const qsizetype at = before.indexOf(names.at(1));
            const QString expected = at + 1 < before.size() ? before.at(at + 1) : before.value(at - 1);
            QVERIFY(openRecord(names.at(1)));
            QTRY_VERIFY(list->detail() && list->detail()->isVisible());
            QVERIFY(chooseRecordOption(QStringLiteral("scheduleMenu"), QStringLiteral("Task Options"), QStringLiteral("Delete")));
            QMessageBox *confirm = shownBox(QStringLiteral("Delete Planned Task?"));
            QVERIFY(confirm);
            QVERIFY(tabToButton(QStringLiteral("Delete"), confirm));
            press(Qt::Key_Space);
            QTRY_VERIFY(!shownNames().contains(names.at(1)));
            QTRY_VERIFY(!list->detail());
            QTRY_VERIFY2(qobject_cast<ScheduleRowView *>(focus())
                             && qobject_cast<ScheduleRowView *>(focus())->schedule().name == expected,
                         qPrintable(QStringLiteral("the row \"%1\" has the keyboard, not %2").arg(expected, describe(focus()))));
            QVERIFY(seenByThePerson(focus()));
            QVERIFY(tabGoesOnFromThere());
            // Return opens the task the keyboard waits on.
            press(Qt::Key_Return);
            QTRY_VERIFY(list->detail() && list->detail()->model().currentSchedule().name == expected);
            press(Qt::Key_Escape);
            QTRY_VERIFY(!list->detail());
        }
        verifyEveryStopShowedTheKeyboard();
    }

    // A picker opened with the keyboard starts on the value it holds, so that Return keeps it:
    // a value chosen by keys, then the picker opened again, is where the keyboard starts, and
    // Return there changes nothing. Before, a runtime's menu started on "Not installed" and the
    // composer's sheets on their first row.
    void aPickerOpensOnTheValueHeld_data()
    {
        QTest::addColumn<QString>("picker");
        for (const char *picker : {"runtime", "MCP transport", "composer's agent", "composer's environment", "planned task's agent"})
            QTest::newRow(picker) << QString::fromLatin1(picker);
    }

    void aPickerOpensOnTheValueHeld()
    {
        QFETCH(QString, picker);
        toTaskScreen();
        if (QTest::currentTestFailed())
            return;
        const auto leaveAtTheEnd = qScopeGuard([this] { closeDialogs(); });
        QPointer<VorlixView> screen = taskScreen();

        if (picker == QLatin1String("runtime") || picker == QLatin1String("MCP transport")) {
            QPointer<EnvironmentEditView> editor = qobject_cast<EnvironmentEditView *>(
                openPageByKeyboard(QStringLiteral("new environment"), 1200, QStringLiteral("Return")));
            QVERIFY(editor);
            QTRY_VERIFY(editor->nameField()->hasFocus());
            QString name = QStringLiteral("Python");
            if (picker == QLatin1String("MCP transport")) {
                QVERIFY(tabToButton(QStringLiteral("MCP Servers"), editor));
                press(Qt::Key_Return);
                QVERIFY(tabToButton(QStringLiteral("Add MCP Server"), editor));
                press(Qt::Key_Return);
                name = QStringLiteral("Transport");
            }
            QPointer<QAbstractButton> button = qobject_cast<QAbstractButton *>(tabTo([name, editor](QWidget *now) {
                return within(now, editor) && now->property("kit").toString() == QLatin1String("picker") && now->accessibleName() == name;
            }));
            QVERIFY(button);
            const QString first = button->text();
            // Another value chosen with the keyboard.
            press(Qt::Key_Return);
            QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
            press(Qt::Key_Down);
            press(Qt::Key_Return);
            QTRY_VERIFY(!QApplication::activePopupWidget());
            QTRY_VERIFY(button && button->text() != first);
            const QString held = button->text();
            // Opened again: on that value; Return keeps it.
            QVERIFY(tabTo(button));
            press(Qt::Key_Return);
            QMenu *menu = nullptr;
            QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
            QVERIFY2(menu->activeAction() && held.startsWith(menu->activeAction()->text()),
                     qPrintable(QStringLiteral("the menu starts on %1, not %2")
                                    .arg(held, menu->activeAction() ? menu->activeAction()->text() : QStringLiteral("nothing"))));
            press(Qt::Key_Return);
            QTRY_VERIFY(!QApplication::activePopupWidget());
            settle();
            QCOMPARE(button->text(), held);
            QAbstractButton *cancel = toolbarButton(QStringLiteral("environmentEditCancel"));
            QVERIFY(cancel && tabTo(cancel));
            press(Qt::Key_Return);
            QTRY_VERIFY(!editor);
        } else if (picker.startsWith(QLatin1String("composer's"))) {
            const bool agent = picker.endsWith(QLatin1String("agent"));
            // A second one to choose.
            if (agent) {
                if (AgentsManager::shared().agents().size() < 2) {
                    CreateAgentRequest request;
                    request.name = QStringLiteral("Picked agent");
                    request.model = QStringLiteral("claude-sonnet-4-5");
                    test::await(APIClient::shared().request<AgentResponse>(QStringLiteral("/agents"), QStringLiteral("POST"), request, 1));
                    test::await(AgentsManager::shared().fetchAgents(50));
                }
            } else if (EnvironmentsManager::shared().environments().size() < 2) {
                CreateEnvironmentRequest request;
                request.name = QStringLiteral("Picked environment");
                test::await(APIClient::shared().request<EnvironmentResponse>(QStringLiteral("/environments"), QStringLiteral("POST"), request, 1));
                test::await(EnvironmentsManager::shared().fetchEnvironments(50));
            }
            SelectionModel &selection = screen->model().selection();
            const auto held = [&selection, agent] {
                return agent ? selection.selectedAgentId() : selection.selectedEnvironmentId();
            };
            QAbstractButton *chip = agent ? screen->agentChip() : screen->environmentChip();
            PickerSheet *sheet = nullptr;
            const auto openSheet = [&] {
                if (!tabTo(chip))
                    return false;
                press(Qt::Key_Return);
                sheet = shownSheet<PickerSheet>();
                return sheet && QTest::qWaitFor([&sheet] { return sheet->rows().size() >= 2; });
            };
            QVERIFY(openSheet());
            // The row after the one held, chosen with the keyboard.
            QTRY_VERIFY(within(focus(), sheet));
            const PickerModel &model = agent ? selection.agentPicker() : selection.environmentPicker();
            qsizetype heldRow = 0;
            for (qsizetype i = 0; i < model.items().size(); ++i)
                if (model.items().at(i).id == held())
                    heldRow = i;
            QAbstractButton *other = sheet->rows().at((heldRow + 1) % sheet->rows().size());
            QVERIFY(tabTo(other));
            press(Qt::Key_Return);
            QTRY_VERIFY(!sheetShowing<PickerSheet>());
            QTRY_VERIFY(held().has_value());
            const std::optional<QString> chosen = held();
            QVERIFY(openSheet());
            const qsizetype chosenRow = [&] {
                for (qsizetype i = 0; i < model.items().size(); ++i)
                    if (model.items().at(i).id == chosen)
                        return i;
                return qsizetype(-1);
            }();
            QVERIFY(chosenRow >= 0);
            QTRY_VERIFY2(focus() == sheet->rows().at(chosenRow),
                         qPrintable(QStringLiteral("the sheet starts on the row held, not on ") + describe(focus())));
            press(Qt::Key_Return);
            QTRY_VERIFY(!sheetShowing<PickerSheet>());
            QCOMPARE(held(), chosen);
        } else {
            QVERIFY(openSectionAt<SchedulesView>(1200, QStringLiteral("Planned Tasks")));
            QVERIFY(chooseInMoreMenu(QStringLiteral("New Planned Task")));
            auto *editor = shownSheet<ScheduleEditView>();
            QVERIFY(editor);
            QComboBox *agents = editor->agentPicker();
            QTRY_VERIFY(agents->count() >= 2);
            QVERIFY(tabTo(agents));
            press(Qt::Key_Down);
            const int held = agents->currentIndex();
            press(Qt::Key_Space);
            QTRY_VERIFY(agents->view()->isVisible());
            QCOMPARE(agents->view()->currentIndex().row(), held);
            press(Qt::Key_Return);
            QTRY_VERIFY(!agents->view()->isVisible());
            QCOMPARE(agents->currentIndex(), held);
        }
    }

    // Signed in with the keyboard alone, the window opens with the keyboard in the composer.
    void signInLandsInTheComposer()
    {
        signInByKeyboard(email);
        if (QTest::currentTestFailed())
            return;
        VorlixView *screen = taskScreen();
        // An account without a name is asked for one first: the prompt has the keyboard, and
        // Escape skips it.
        QPointer<NamePromptSheet> prompt = shownSheet<NamePromptSheet>();
        QVERIFY2(prompt, "this account has no name: the prompt asks for one");
        QTRY_VERIFY2(within(focus(), prompt), qPrintable(QStringLiteral("the keyboard is at ") + describe(focus())));
        // Its field has the keyboard, and shows it before anything is typed: the accent border
        // round it (the caret blinks in it), and a name a screen reader tells.
        QLineEdit *field = prompt->nameField();
        QTRY_VERIFY(field->hasFocus());
        QTRY_VERIFY2(test::accentOnTopEdge(field->grab().toImage()) > field->width() / 2,
                     "the name's field shows the keyboard's border");
        QVERIFY(!field->accessibleName().isEmpty());
        press(Qt::Key_Escape);
        QTRY_VERIFY(!prompt || !prompt->isVisible());
        QTRY_VERIFY2(screen->taskInput()->textView()->hasFocus(),
                     qPrintable(QStringLiteral("the keyboard is at ") + describe(focus())));
        verifyEveryStopShowedTheKeyboard();
    }
};

int main(int argc, char **argv)
{
    // The shared stores keep network managers in statics that end after main(); the application
    // object must still exist then, so it is left to the process's end.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    new QApplication(argc, argv);
    test::SignInFixture fixture(test::SignInFixture::Endpoints::environment);
    KeyboardWalkTest test(fixture);
    return QTest::qExec(&test, argc, argv);
}
#include "tst_keyboard_walk.moc"
