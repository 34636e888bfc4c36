#include "AnimationsOff.h"
#include "ApiKeyScope.h"
#include "FileDialogs.h"
#include "LoopbackServer.h"
#include "ManualAnimationDriver.h"
#include "ManualClock.h"
#include "RunTask.h"

#include "rendering/AgentStepItem.h"
#include "rendering/AgentStepsContainer.h"
#include "rendering/MarkdownText.h"
#include "platform/ui/FoldingBox.h"
#include "rendering/WorkLogPanel.h"
#include "thread_screen/AttachFilesSheet.h"
#include "thread_screen/AttachmentPreview.h"
#include "thread_screen/ComposerView.h"
#include "thread_screen/MacInputTextView.h"
#include "thread_screen/MacTaskInputView.h"
#include "thread_screen/MessageListView.h"
#include "pickers/PickerSheet.h"
#include "thread_screen/PlusMenuSheet.h"
#include "thread_screen/SkillsSelectionSheet.h"
#include "thread_screen/StoredSelection.h"
#include "thread_screen/DestinationScreens.h"
#include "schedules/ScheduleEditView.h"
#include "schedules/ScheduleScreens.h"
#include "schedules/SchedulesView.h"
#include "thread_screen/VorlixView.h"

#include "account/AuthManager.h"
#include "app/navigation/ProfileMenuView.h"
#include "app/navigation/ThreadsView.h"
#include "account/UserAPIService.h"
#include "service/APIClient.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"
#include "app/state/AppState.h"
#include "platform/AppPaths.h"
#include "platform/ResetRegistry.h"
#include "platform/Catalog.h"
#include "platform/ui/Animations.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Banner.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/Sheet.h"
#include "platform/NotificationBus.h"
#include "app/state/MacNotifications.h"
#include "threads/ThreadsManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QClipboard>
#include <QJsonObject>
#include <QLabel>
#include <QScopeGuard>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <QImage>
#include <QScrollBar>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTemporaryDir>
#include <QTest>
#include "PatientWaits.h"
#include "ScrollBars.h"

using namespace brevanto;

// The thread screen's widgets wired to its model, under the offscreen platform.
class VorlixViewTest : public QObject {
    Q_OBJECT

    QTemporaryDir dataRoot;
    std::unique_ptr<test::ManualClock> clock;
    std::unique_ptr<test::LoopbackServer> server;
    std::unique_ptr<AppState> appState;
    std::unique_ptr<VorlixView> view;
    ThreadsManager &threads = ThreadsManager::shared();

    MacInputTextView *textView() const { return view->taskInput()->textView(); }

    void show(int width)
    {
        view->resize(width, 800);
        view->show();
        view->setOnScreen(true);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    static ThreadMessage stored(int i)
    {
        ThreadMessage m;
        m.id = QStringLiteral("m%1").arg(i);
        m.role = i % 2 ? QStringLiteral("assistant") : QStringLiteral("user");
        m.content = QStringLiteral("Message %1 with **some** text that wraps over a line or two.").arg(i);
        return m;
    }

private slots:
    void initTestCase()
    {
        qputenv("BREVANTO_DATA_ROOT", dataRoot.path().toUtf8());
    }

    void init()
    {
        clock = std::make_unique<test::ManualClock>();
        // Everything the screen asks of the service goes to a loopback peer.
        server = std::make_unique<test::LoopbackServer>();
        server->always("GET", "/api/briefing/url", test::ScriptedAnswer::text(200, "{}"));
        UserAPIService::shared().setWebAppBaseURL(server->baseUrl());
        APIClient::shared().setEndpoint(server->baseUrl());
        appState = std::make_unique<AppState>();
        threads.clearCurrentThread();
        Defaults::standard().clear();
        view = std::make_unique<VorlixView>(*appState, AuthManager::shared());
    }

    void cleanup()
    {
        view.reset();
        QTest::qWait(0);
        server.reset();
        clock.reset();
    }

    void returnChordsOnTheTextInput()
    {
        show(1200);
        textView()->setFocus();
        QTest::keyClicks(textView(), "line one");
        QTest::keyClick(textView(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(textView(), "line two");
        QCOMPARE(view->model().composer().taskInput(), QStringLiteral("line one\nline two"));
        QVERIFY(view->model().composer().hasUsedShiftEnter());
        QVERIFY(!view->model().composer().isShowingError());
        // Once Shift-Return was used, Return alone breaks the line too and sends nothing (a send
        // without an account key would show its banner).
        QTest::keyClick(textView(), Qt::Key_Return);
        QCOMPARE(view->model().composer().taskInput(), QStringLiteral("line one\nline two\n"));
        QVERIFY(!view->model().composer().isShowingError());
        QVERIFY(!view->errorBanner()->isVisible());

        // While an input method composes, Return is the input method's.
        QInputMethodEvent composing(QStringLiteral("ni"), {});
        QApplication::sendEvent(textView(), &composing);
        QTest::keyClick(textView(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!view->model().composer().isShowingError());
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("你"));
        QApplication::sendEvent(textView(), &commit);

        // Command-Return sends whatever Shift-Return did: without an account key the send is
        // refused with its banner, which shows that the send ran.
        QTest::keyClick(textView(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(view->model().composer().isShowingError());
        QVERIFY(view->errorBanner()->isVisible());
        QCOMPARE(view->errorBanner()->message(), L("please_wait_account_setup"));
    }

    // Every control Tab reaches on the main screen shows that it has the focus: the screen looks
    // different around it with the focus than without.
    void everyTabStopShowsTheFocus()
    {
        show(1200);
        view->model().welcome().showAll();
        auto *dock = view->findChild<ComposerView *>();
        QVERIFY(dock);
        QTRY_VERIFY(!dock->graphicsEffect()); // fully shown
        QList<QWidget *> stops;
        QWidget *start = view->nextInFocusChain();
        for (QWidget *at = start; at && stops.size() < 50; at = at->nextInFocusChain()) {
            if (at->isVisible() && at->isEnabled() && (at->focusPolicy() & Qt::TabFocus) && view->isAncestorOf(at)
                && !stops.contains(at))
                stops << at;
            if (at->nextInFocusChain() == start)
                break;
        }
        QVERIFY(stops.size() >= 4);
        // A steady caret: a text field's focus look is compared whatever the blink.
        const int flashTime = QApplication::cursorFlashTime();
        QApplication::setCursorFlashTime(0);
        QStringList silent;
        for (QWidget *stop : stops) {
            const QRect around = QRect(stop->mapTo(view.get(), QPoint(0, 0)), stop->size()).adjusted(-3, -3, 3, 3);
            if (QWidget *focused = QApplication::focusWidget())
                focused->clearFocus();
            QTest::qWait(1);
            const QImage before = view->grab(around).toImage();
            stop->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(stop->hasFocus());
            const QImage after = view->grab(around).toImage();
            if (before == after)
                silent << QString::fromLatin1(stop->metaObject()->className()) + u' ' + stop->accessibleName() + u' '
                        + stop->objectName() + QStringLiteral(" in ")
                        + QString::fromLatin1(stop->parentWidget()->metaObject()->className());
        }
        QApplication::setCursorFlashTime(flashTime);
        QVERIFY2(silent.isEmpty(), qPrintable(silent.join(QStringLiteral(", "))));
    }

    // The dock's background fades in from transparent at its top to the screen's colour at its
    // foot, so the thread scrolls out under it.
    void composerDockFadesIn()
    {
        show(1200);
        view->model().welcome().showAll();
        auto *dock = view->findChild<ComposerView *>();
        QTRY_VERIFY(!dock->graphicsEffect());
        QImage image(dock->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            static_cast<QWidget *>(dock)->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        }
        const int x = 2; // beside the input bar, which paints its own surface
        QVERIFY2(image.pixelColor(x, 0).lightness() > 220, "nearly transparent at the top");
        QCOMPARE(image.pixelColor(x, dock->height() - 1).rgb(), AppTheme::background().rgb());
    }

    // When the input bar comes in, the dock rises 20 points into its place as it fades in; the
    // thread above it keeps its height all the way.
    void composerDockSlidesUpAsItComesIn()
    {
        test::ManualAnimationDriver animations;
        show(1200);
        auto *dock = view->findChild<ComposerView *>();
        QWidget *holder = dock->parentWidget();
        QTRY_VERIFY(holder->height() > 0 && dock->height() == holder->height());
        const auto opacity = [dock] {
            const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(dock->graphicsEffect());
            return effect ? effect->opacity() : 1.0;
        };
        const QRect place = holder->rect();
        const QRect threadArea = view->messageList()->geometry();
        QCOMPARE(dock->pos(), place.topLeft() + QPoint(0, 20));
        QCOMPARE(opacity(), 0.0);

        view->model().welcome().showAll();
        animations.advance(80);
        QVERIFY2(dock->y() > place.top() && dock->y() < place.top() + 20, qPrintable(QString::number(dock->y())));
        QVERIFY(opacity() > 0.0 && opacity() < 1.0);
        QCOMPARE(view->messageList()->geometry(), threadArea);

        animations.finish();
        QCOMPARE(dock->geometry(), place);
        QVERIFY(!dock->graphicsEffect());
        QCOMPARE(view->messageList()->geometry(), threadArea);

        // A taller dock (a file to send) grows its holder, and the dock still fills it.
        const int before = holder->height();
        EnvironmentFile file;
        file.path = QStringLiteral("docs/a.txt");
        view->model().composer().addWorkspaceAttachments({file});
        QTRY_VERIFY(holder->height() > before);
        QTRY_COMPARE(dock->geometry(), holder->rect());
    }

    void placeholderFollowsTheText()
    {
        show(1200);
        QLabel *placeholder = view->taskInput()->placeholder();
        QVERIFY(placeholder->isVisible());
        QTest::keyClicks(textView(), "x");
        QVERIFY(!placeholder->isVisible());
        view->model().composer().setTaskInput(QString());
        QVERIFY(placeholder->isVisible());
        QCOMPARE(textView()->toPlainText(), QString());

        // A long text scrolls the input; emptied (as a send empties it), the placeholder shows
        // in its corner again, not scrolled away with the text.
        QStringList lines;
        for (int i = 1; i <= 60; ++i)
            lines.append(QStringLiteral("Line %1 of a long task").arg(i));
        QTest::keyClicks(textView(), lines.join(u' '));
        view->model().composer().setTaskInput(lines.join(u'\n'));
        QVERIFY(textView()->verticalScrollBar()->value() > 0);
        view->model().composer().setTaskInput(QString());
        QCoreApplication::processEvents();
        QVERIFY(placeholder->isVisible());
        QCOMPARE(placeholder->pos(), QPoint(0, 0));
        QVERIFY(textView()->viewport()->rect().contains(placeholder->geometry()));
    }

    void inputGrowsToSixLinesThenScrolls()
    {
        show(1200);
        const int line = textView()->fontMetrics().lineSpacing();
        view->model().composer().setTaskInput(QStringLiteral("1\n2\n3"));
        QCOMPARE(textView()->height(), 3 * line);
        QVERIFY(!textView()->isScrollingEnabled());
        view->model().composer().setTaskInput(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
        QCOMPARE(textView()->height(), 6 * line);
        QVERIFY(textView()->isScrollingEnabled());
        view->model().composer().setTaskInput(QStringLiteral("1\n2"));
        QCOMPARE(textView()->height(), 2 * line);
        QVERIFY(!textView()->isScrollingEnabled());
    }

    // A long log pasted into the composer stays whole, character for character, as the person
    // pasted it (markup, tabs, line ends and all), whether pasted into an empty composer or in the
    // middle of a sentence; the field stands six lines tall and scrolls, and the paste is undone
    // with one key.
    void pastedLogStaysWhole_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("empty composer") << QString();
        QTest::newRow("in a sentence") << QStringLiteral("See the log: ");
    }
    void pastedLogStaysWhole()
    {
        QFETCH(QString, before);
        show(1200);
        QString log;
        for (int line = 0; log.size() < 300 * 1000; ++line)
            log += QStringLiteral("09:%1 [build]\tstep %2: <b>compiling</b> unit_%2.cpp & more\n").arg(line % 60).arg(line);
        log += QString::fromUtf8("👩🏽‍❤️‍👨🏿 the end");
        view->model().composer().setTaskInput(before);
        textView()->setFocus();
        textView()->moveCursor(QTextCursor::End);
        QGuiApplication::clipboard()->setText(log);
        QTest::keyClick(textView(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(view->model().composer().taskInput(), before + log);
        QCOMPARE(textView()->toPlainText(), before + log);
        QCOMPARE(textView()->height(), 6 * textView()->fontMetrics().lineSpacing());
        QVERIFY(textView()->isScrollingEnabled());
        QTest::keyClick(textView(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(view->model().composer().taskInput(), before);
        QGuiApplication::clipboard()->clear();
    }

    // Stop pressed from the keyboard, the reply ends and the button has nothing to send: the
    // keyboard goes on to the text input, not to the next control of the window.
    void stopHandsTheKeyboardToTheInput()
    {
        show(1200);
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        threads.setStreaming(true);
        QVERIFY(view->sendButton()->isEnabled());
        view->sendButton()->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), view->sendButton());
        threads.setStreaming(false);
        QVERIFY(!view->sendButton()->isEnabled());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(textView()));
    }

    void sendButtonFollowsTheComposer()
    {
        show(1200);
        QVERIFY(!view->sendButton()->isEnabled());
        QTest::keyClicks(textView(), " ");
        QVERIFY(view->sendButton()->isEnabled());
        threads.setStreaming(true);
        QCOMPARE(view->sendButton()->accessibleName(), L("Stop response"));
        threads.setStreaming(false);
    }

    void splitAndCompactLayouts()
    {
        show(1200);
        QVERIFY(view->sidebarColumn()->isVisible());
        QVERIFY(!view->headerBar()->isVisible());
        view->model().navigation().selectDestination(SidebarDestination::files);
        QVERIFY(view->destinationScreen());
        view->model().navigation().leaveDestination();
        QVERIFY(!view->destinationScreen());
        QVERIFY(!view->sidebarColumn()->isVisible());

        view->resize(500, 800);
        QCOMPARE(view->model().navigation().layout(), NavigationModel::Layout::stack);
        QVERIFY(!view->sidebarColumn()->isVisible());
        QVERIFY(view->headerBar()->isVisible());
    }

    // An editor sheet of a section, half filled in, across narrowing the window past the split
    // and widening it again: the sheet stays open with what was typed, over the compact window
    // too, and the section comes back as it was, sheet and all.
    void sectionSheetStaysAcrossAWidthChange()
    {
        const auto realScreens = DestinationScreens::shared().destination;
        const auto restore = qScopeGuard([&] { DestinationScreens::shared().destination = realScreens; });
        QPointer<QLineEdit> name;
        QPointer<Sheet> sheet;
        DestinationScreens::shared().destination = [&](SidebarDestination, AppState &, AuthManager &, std::function<void()>) {
            auto *screen = new Screen;
            auto *create = new QPushButton(QStringLiteral("Create"), screen);
            connect(create, &QPushButton::clicked, screen, [&, screen] {
                auto *form = new Screen;
                auto *layout = new QVBoxLayout(form);
                name = new QLineEdit(form);
                layout->addWidget(name);
                sheet = new Sheet(screen, Sheet::Height::Medium);
                sheet->setContent(form);
                sheet->present();
                name->setFocus();
            });
            return screen;
        };
        show(1200);
        view->model().navigation().selectDestination(SidebarDestination::agents);
        QPointer<Screen> section = view->destinationScreen();
        QVERIFY(section);
        QTest::mouseClick(section->findChild<QPushButton *>(), Qt::LeftButton);
        QVERIFY(sheet && sheet->isVisible() && name);
        QTest::keyClicks(name, QStringLiteral("Nightly report"));

        view->resize(500, 800);
        QCOMPARE(view->model().navigation().layout(), NavigationModel::Layout::stack);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QVERIFY2(sheet && sheet->isVisible(), "the sheet stays open in the compact window");
        QCOMPARE(name->text(), QStringLiteral("Nightly report"));
        QVERIFY(view->rect().contains(QRect(sheet->mapTo(view.get(), QPoint()), sheet->size())));

        view->resize(1200, 800);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(name->text(), QStringLiteral("Nightly report"));
        QVERIFY2(section && view->destinationScreen() == section, "the section comes back as it was");
        QVERIFY(section->isOnScreen());

        QTest::keyClick(name, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QVERIFY(!sheet);
        QCOMPARE(view->destinationScreen(), section.data());
    }

    // The planned tasks' own editor sheet, half filled in, across narrowing the window past the
    // split and widening it again: the width change is not a change of section, so the list
    // keeps its sheet open with what was typed.
    void plannedTaskSheetStaysAcrossAWidthChange()
    {
        const auto realScreens = DestinationScreens::shared().destination;
        const auto restore = qScopeGuard([&] { DestinationScreens::shared().destination = realScreens; });
        DestinationScreens::shared().destination = [](SidebarDestination, AppState &, AuthManager &, std::function<void()>) {
            return ScheduleScreens::list();
        };
        server->always("GET", "/v1/schedules", test::ScriptedAnswer::json(200, QJsonObject{{"data", QJsonArray()}}));
        show(1200);
        view->model().navigation().selectDestination(SidebarDestination::schedules);
        QPointer<Screen> section = view->destinationScreen();
        QVERIFY(qobject_cast<SchedulesView *>(section));
        // The toolbar's "New Planned Task".
        NotificationBus::shared().post(MacNotification::macSchedulesMenu, {{MacNotificationKey::action, "newSchedule"}});
        QPointer<Sheet> sheet = static_cast<SchedulesView *>(section.data())->createSheet();
        QTRY_VERIFY(sheet && sheet->isVisible());
        auto *editor = qobject_cast<ScheduleEditView *>(sheet->content());
        QVERIFY(editor);
        QTest::keyClicks(editor->nameField(), "Morning digest");

        for (int width : {500, 1200}) {
            view->resize(width, 800);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            QVERIFY2(sheet && sheet->isVisible(), qPrintable(QStringLiteral("at %1 px").arg(width)));
            QCOMPARE(editor->nameField()->text(), QStringLiteral("Morning digest"));
        }
        QCOMPARE(view->destinationScreen(), section.data());
        // Choosing another section still closes it.
        view->model().navigation().selectDestination(SidebarDestination::agents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QTRY_VERIFY(!sheet);
    }

    void compactProfileMenuSlidesOverTheScreen()
    {
        show(500);
        QVERIFY(view->headerBar()->isVisible());
        QVERIFY(!view->profileMenu());
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        textView()->setFocus();
        QTest::mouseClick(view->profileButton(), Qt::LeftButton);
        auto *panel = qobject_cast<ProfileMenuView *>(view->profileMenu());
        QVERIFY(panel);
        // Typing while the panel is open does not write into the composer hidden behind it.
        QVERIFY(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), "abc");
        QCOMPARE(textView()->toPlainText(), QString());
        QVERIFY(panel->isOnScreen());
        QCOMPARE(panel->size(), view->size());
        // While the panel is open the navigation bar has no items.
        QVERIFY(!view->headerBar()->isVisible());
        // Its sections open on its own stack.
        panel->open(SidebarDestination::threads);
        QVERIFY(panel->stack()->top()->findChild<ThreadsView *>());
        // Closing hands the flag back to the screen: the panel leaves, the bar returns, and the
        // keyboard is back in the composer.
        panel->setFocus();
        panel->close();
        QVERIFY(!view->profileMenu());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(textView()));
        QVERIFY(!panel->isOnScreen());
        QVERIFY(view->headerBar()->isVisible());

        // A drag from the leading edge opens it; one that starts further in does not.
        QWidget *content = view->welcomeArea();
        auto drag = [&](int fromX, int toX) {
            const QPoint from = content->mapFrom(view.get(), QPoint(fromX, 300));
            QTest::mousePress(content, Qt::LeftButton, {}, from);
            QTest::mouseMove(content, from + QPoint((toX - fromX) / 2, 0));
            QTest::mouseMove(content, from + QPoint(toX - fromX, 0));
            QTest::mouseRelease(content, Qt::LeftButton, {}, from + QPoint(toX - fromX, 0));
        };
        drag(40, 200);
        QVERIFY(!view->profileMenu());
        drag(10, 150);
        QVERIFY(view->profileMenu());

        // A wide window shows the sidebar column instead.
        view->resize(1200, 800);
        QVERIFY(!view->profileMenu());
    }

    void errorBannerLiesOverTheContent()
    {
        show(1200);
        const QSize content = view->contentPage()->size();
        view->model().composer().showError(QStringLiteral("Upload failed"));
        QVERIFY(view->errorBanner()->isVisible());
        QCOMPARE(view->errorBanner()->message(), QStringLiteral("Upload failed"));
        QCOMPARE(view->contentPage()->size(), content);
        // Its close button takes it away at once.
        auto *close = view->errorBanner()->findChild<QAbstractButton *>();
        QVERIFY(close);
        QCOMPARE(close->accessibleName(), L("Dismiss error"));
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!view->errorBanner()->isVisible());
        QVERIFY(!view->model().composer().isShowingError());
        // The same error again brings it back.
        view->model().composer().showError(QStringLiteral("Upload failed"));
        QVERIFY(view->errorBanner()->isVisible());
    }

    // The banner stands clear above the composer, in a short window and a tall one, with the
    // composer empty or grown with several lines, and once it has moved into its place.
    void errorBannerStandsAboveTheComposer_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("typed");
        for (const QSize window : {QSize(1000, 700), QSize(1400, 1000)}) {
            QTest::addRow("%dx%d, empty", window.width(), window.height()) << window << QString();
            QTest::addRow("%dx%d, six lines", window.width(), window.height()) << window << QStringLiteral("1\n2\n3\n4\n5\n6");
        }
    }
    void errorBannerStandsAboveTheComposer()
    {
        QFETCH(QSize, window);
        QFETCH(QString, typed);
        // Where it stands once in: without the slide it is there at once.
        const test::AnimationsOff animationsOff;
        show(window.width());
        view->resize(window);
        QWidget *dock = view->composerDock();
        const int emptyHeight = dock->height();
        view->model().composer().setTaskInput(typed);
        if (!typed.isEmpty())
            QTRY_VERIFY(dock->height() > emptyHeight + 60);
        view->model().composer().showError(QStringLiteral("Upload failed"));
        Banner *banner = view->errorBanner();
        QVERIFY(banner->isVisible());
        const int bannerBottom = banner->mapToGlobal(QPoint(0, banner->height())).y();
        const int composerTop = dock->mapToGlobal(QPoint(0, 0)).y();
        QVERIFY2(bannerBottom <= composerTop, qPrintable(QStringLiteral("banner bottom %1, composer top %2").arg(bannerBottom).arg(composerTop)));
        view->model().composer().dismissError();
    }

    // A picker opened while its list loads shows the list once it arrives, and a choice writes
    // the selection and closes the sheet.
    void openPickersFollowTheirLists_data()
    {
        QTest::addColumn<NavigationModel::SheetKind>("kind");
        QTest::newRow("agents") << NavigationModel::SheetKind::agentPicker;
        QTest::newRow("environments") << NavigationModel::SheetKind::environmentPicker;
    }

    void openPickersFollowTheirLists()
    {
        QFETCH(NavigationModel::SheetKind, kind);
        const bool agents = kind == NavigationModel::SheetKind::agentPicker;
        ServiceStore &store = agents ? static_cast<ServiceStore &>(AgentsManager::shared())
                                     : static_cast<ServiceStore &>(EnvironmentsManager::shared());
        AgentsManager::shared().setAgents({});
        EnvironmentsManager::shared().setEnvironments({});
        show(1200);
        store.setLoading(true);
        view->model().navigation().setSheetShown(kind, true);
        QVERIFY(view->presentedSheet());
        auto *sheet = qobject_cast<PickerSheet *>(view->presentedSheet()->content());
        QVERIFY(sheet);
        QCOMPARE(sheet->shownContent(), PickerModel::Content::loading);

        if (agents) {
            Agent a, b;
            a.id = QStringLiteral("ag_a");
            a.name = QStringLiteral("Coder");
            b.id = QStringLiteral("ag_b");
            b.name = QStringLiteral("Writer");
            AgentsManager::shared().setAgents({a, b});
        } else {
            AgentEnvironment a, b;
            a.id = QStringLiteral("env_a");
            a.name = QStringLiteral("A");
            b.id = QStringLiteral("env_b");
            b.name = QStringLiteral("B");
            EnvironmentsManager::shared().setEnvironments({a, b});
        }
        store.setLoading(false);
        QCOMPARE(sheet->shownContent(), PickerModel::Content::list);
        QCOMPARE(sheet->rows().size(), 2);
        QTest::mouseClick(sheet->rows().at(1), Qt::LeftButton);
        if (agents)
            QCOMPARE(StoredSelection::shared().agentId(), std::optional<QString>("ag_b"));
        else
            QCOMPARE(StoredSelection::shared().environmentId(), std::optional<QString>("env_b"));
        QVERIFY(!view->model().navigation().isSheetShown(kind));
        AgentsManager::shared().setAgents({});
        EnvironmentsManager::shared().setEnvironments({});
    }

    // A tapped notification pushes its thread over the composer, in either layout; the pushed
    // screen has a way back, a second notification replaces it, and a new chat takes it away.
    void notificationRouteHasAWayBack_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("compact") << 600;
        QTest::newRow("split, from a destination") << 1200;
    }

    void notificationRouteHasAWayBack()
    {
        QFETCH(int, width);
        test::ApiKeyScope apiKey(QStringLiteral("key-1"));
        for (const char *id : {"t_n1", "t_n2"}) {
            const QByteArray path = QByteArray("/v1/threads/") + id;
            server->always("GET", path,
                           test::ScriptedAnswer::json(200, QJsonObject{{"thread", QJsonObject{{"id", id}, {"title", id}, {"createdAt", "2026-01-15T09:00:00Z"}}}}));
            server->always("GET", path + "/messages",
                           test::ScriptedAnswer::json(200, QJsonObject{{"object", "list"}, {"data", QJsonArray()}, {"has_more", false}}));
            server->always("GET", path + "/logs", test::ScriptedAnswer::json(200, QJsonObject{{"logs", QJsonArray()}, {"threadId", id}}));
        }
        show(width);
        if (width > VorlixView::compactWidthLimit) {
            view->model().navigation().selectDestination(SidebarDestination::files);
            QVERIFY(view->contentPage() != view->messageList());
        }
        appState->setPendingNotificationThreadId(QStringLiteral("t_n1"));
        QTRY_VERIFY(view->pushedThreadScreen());
        VorlixView *pushed = view->pushedThreadScreen();
        QCOMPARE(pushed->model().existingThread()->id, QStringLiteral("t_n1"));
        QTRY_VERIFY(pushed->isVisible());
        QVERIFY(pushed->backButton()->isVisible());
        QVERIFY(!view->backButton()->isVisible());

        QTest::mouseClick(pushed->backButton(), Qt::LeftButton);
        QVERIFY(!view->pushedThreadScreen());
        QVERIFY(!view->model().navigation().navigateToNotificationThread());

        appState->setPendingNotificationThreadId(QStringLiteral("t_n1"));
        QTRY_VERIFY(view->pushedThreadScreen());
        appState->setPendingNotificationThreadId(QStringLiteral("t_n2"));
        QTRY_COMPARE(view->pushedThreadScreen()->model().existingThread()->id, QStringLiteral("t_n2"));
        QTRY_VERIFY(view->pushedThreadScreen()->isVisible());

        view->model().startNewChat();
        QVERIFY(!view->pushedThreadScreen());
        QCOMPARE(view->contentPage(), view->welcomeArea());
    }

    // A stored thread's composer keeps what it holds when its screen goes (Back, Escape, another
    // section, a notification): the next screen of the same thread shows the text, the files
    // and the Shift+Return mode, another thread's screen none of it, and a sign-out forgets it.
    void aThreadKeepsItsDraftAcrossItsScreens()
    {
        test::ApiKeyScope apiKey(QStringLiteral("key-1"));
        for (const char *id : {"t_d1", "t_d2"}) {
            const QByteArray path = QByteArray("/v1/threads/") + id;
            server->always("GET", path + "/messages",
                           test::ScriptedAnswer::json(200, QJsonObject{{"object", "list"}, {"data", QJsonArray()}, {"has_more", false}}));
            server->always("GET", path + "/logs", test::ScriptedAnswer::json(200, QJsonObject{{"logs", QJsonArray()}, {"threadId", id}}));
        }
        const auto threadScreen = [this](const char *id) {
            Thread thread;
            thread.id = QString::fromLatin1(id);
            thread.title = QString::fromLatin1(id);
            auto screen = std::make_unique<VorlixView>(thread, *appState, AuthManager::shared());
            screen->resize(900, 700);
            screen->show();
            screen->setOnScreen(true);
            return screen;
        };
        auto first = threadScreen("t_d1");
        QVERIFY(QTest::qWaitForWindowExposed(first.get()));
        MacInputTextView *text = first->taskInput()->textView();
        text->setFocus();
        QTest::keyClicks(text, QStringLiteral("first line"));
        QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(text, QStringLiteral("second"));
        EnvironmentFile file;
        file.path = QStringLiteral("docs/plan.md");
        first->model().composer().addWorkspaceAttachments({file});
        QTRY_COMPARE(first->attachmentChips().size(), 1);
        first.reset();

        auto again = threadScreen("t_d1");
        QCOMPARE(again->taskInput()->textView()->toPlainText(), QStringLiteral("first line\nsecond"));
        QCOMPARE(again->attachmentChips().size(), 1);
        QCOMPARE(again->attachmentChips().first()->attachment().workspacePath, std::optional<QString>(file.path));
        // Return goes on breaking lines, as it did in the draft.
        again->taskInput()->textView()->setFocus();
        QTest::keyClick(again->taskInput()->textView(), Qt::Key_Return);
        QCOMPARE(again->taskInput()->textView()->toPlainText(), QStringLiteral("first line\nsecond\n"));
        again.reset();

        auto other = threadScreen("t_d2");
        QVERIFY(other->taskInput()->textView()->toPlainText().isEmpty());
        QVERIFY(other->attachmentChips().isEmpty());
        other.reset();

        ResetRegistry::runAll();
        auto afterSignOut = threadScreen("t_d1");
        QVERIFY(afterSignOut->taskInput()->textView()->toPlainText().isEmpty());
        QVERIFY(afterSignOut->attachmentChips().isEmpty());
    }

    // A notification of a thread the service no longer has (deleted since it was sent) opens
    // nothing and says the thread is gone, not that some item could not be found.
    void notificationOfADeletedThreadSaysItIsGone()
    {
        test::ApiKeyScope apiKey(QStringLiteral("key-1"));
        server->always("GET", "/v1/threads/t_gone",
                       test::ScriptedAnswer::json(404, QJsonObject{{"error", "thread not found"}}));
        show(1200);
        // This clock lets the banner's five seconds pass at once: what it said is what counts.
        QStringList banners;
        connect(&view->model().composer(), &ComposerModel::errorChanged, view.get(), [&](bool shown, const QString &message) {
            if (shown)
                banners.append(message);
        });
        appState->setPendingNotificationThreadId(QStringLiteral("t_gone"));
        QTRY_COMPARE(banners, QStringList{L("thread_gone")});
        QVERIFY(!view->pushedThreadScreen());
        QVERIFY(!appState->pendingNotificationThreadId());
    }

    // "Plan Task" opens a sheet, and closing it lowers the flag so the menu can open it again.
    void planTaskOpensASheetAndClosesIt()
    {
        show(1200);
        view->model().navigation().setSheetShown(NavigationModel::SheetKind::plusMenu, true);
        view->model().navigation().chooseFromMenu(NavigationModel::SheetKind::plusMenu, NavigationModel::SheetKind::planTask);
        QTRY_VERIFY(view->presentedSheet());
        QVERIFY(view->presentedSheet()->content());
        view->presentedSheet()->dismiss();
        QVERIFY(!view->model().navigation().isSheetShown(NavigationModel::SheetKind::planTask));
    }

    // The rows of the plus menu's sheets, drawn from a symbol and a label, say what they are to a
    // screen reader: each row's name is its title.
    void sheetRowsSayWhatTheyAre()
    {
        show(1200);
        QTest::mouseClick(view->plusButton(), Qt::LeftButton);
        QVERIFY(view->presentedSheet());
        auto *plus = qobject_cast<PlusMenuSheet *>(view->presentedSheet()->content());
        QVERIFY(plus);
        QStringList names;
        for (QAbstractButton *row : plus->rows())
            names << row->accessibleName();
        QCOMPARE(names, (QStringList{QStringLiteral("Attach Files"), QStringLiteral("Skills"), QStringLiteral("Plan Task")}));
        QTest::mouseClick(plus->rows().at(0), Qt::LeftButton);
        QTRY_VERIFY(view->presentedSheet() && qobject_cast<AttachFilesSheet *>(view->presentedSheet()->content()));
        auto *attach = qobject_cast<AttachFilesSheet *>(view->presentedSheet()->content());
        names.clear();
        for (QAbstractButton *row : attach->rows())
            names << row->accessibleName();
        QCOMPARE(names, (QStringList{QStringLiteral("From Workspace"), QStringLiteral("Upload File"), QStringLiteral("Upload Photo")}));
        view->presentedSheet()->dismiss();
    }

    // The plus menu leads to the attach-files sheet and the skills sheet, each opening once the
    // one before has closed.
    void plusMenuLeadsToTheAttachAndSkillsSheets()
    {
        show(1200);
        NavigationModel &navigation = view->model().navigation();
        QTest::mouseClick(view->plusButton(), Qt::LeftButton);
        QVERIFY(view->presentedSheet());
        auto *plus = qobject_cast<PlusMenuSheet *>(view->presentedSheet()->content());
        QVERIFY(plus);
        QTest::mouseClick(plus->rows().at(0), Qt::LeftButton);
        QVERIFY(!navigation.isSheetShown(NavigationModel::SheetKind::plusMenu));
        QVERIFY(!navigation.isSheetShown(NavigationModel::SheetKind::attachFiles)); // not in the same turn
        QTRY_VERIFY(view->presentedSheet() && qobject_cast<AttachFilesSheet *>(view->presentedSheet()->content()));
        auto *attach = qobject_cast<AttachFilesSheet *>(view->presentedSheet()->content());
        QTest::mouseClick(attach->rows().at(0), Qt::LeftButton);
        QTRY_VERIFY(navigation.isSheetShown(NavigationModel::SheetKind::fileBrowserForAttachment));
        QTRY_VERIFY(view->presentedSheet());
        view->presentedSheet()->dismiss();
        QVERIFY(!navigation.isSheetShown(NavigationModel::SheetKind::fileBrowserForAttachment));

        QTest::mouseClick(view->plusButton(), Qt::LeftButton);
        plus = qobject_cast<PlusMenuSheet *>(view->presentedSheet()->content());
        QTest::mouseClick(plus->rows().at(1), Qt::LeftButton);
        QTRY_VERIFY(view->presentedSheet() && qobject_cast<SkillsSelectionSheet *>(view->presentedSheet()->content()));
        auto *skills = qobject_cast<SkillsSelectionSheet *>(view->presentedSheet()->content());
        QTest::mouseClick(skills->rows().at(1), Qt::LeftButton);
        QVERIFY(!view->model().composer().enabledSkills().webSearch); // written while the sheet is open
        QVERIFY(view->model().composer().enabledSkills().memory);
        view->presentedSheet()->dismiss();
        // Opened again, the sheet shows what was written.
        QTest::mouseClick(view->plusButton(), Qt::LeftButton);
        plus = qobject_cast<PlusMenuSheet *>(view->presentedSheet()->content());
        QTest::mouseClick(plus->rows().at(1), Qt::LeftButton);
        QTRY_VERIFY(view->presentedSheet() && qobject_cast<SkillsSelectionSheet *>(view->presentedSheet()->content()));
        skills = qobject_cast<SkillsSelectionSheet *>(view->presentedSheet()->content());
        QVERIFY(!skills->rows().at(1)->isEnabled());
        QVERIFY(skills->rows().at(0)->isEnabled());
    }

    // A chip shows a short name whole and cuts a long one in the middle, and the chips stand over
    // the input bar's text however wide the window is.
    void chipsShowTheirNamesOverTheComposer()
    {
        show(1700);
        EnvironmentFile shortName;
        shortName.path = QStringLiteral("photos/sunset.png");
        EnvironmentFile longName;
        longName.path = QStringLiteral("reports/quarterly-report-final-version-2.pdf");
        view->model().composer().addWorkspaceAttachments({shortName, longName});
        QTRY_COMPARE(view->attachmentChips().size(), 2);
        AttachmentPreview *first = view->attachmentChips().at(0);
        QCOMPARE(first->shownName(), QStringLiteral("sunset.png"));
        const QString cut = view->attachmentChips().at(1)->shownName();
        QVERIFY2(cut.contains(QChar(0x2026)) && cut.startsWith(QStringLiteral("quar")) && cut.endsWith(QStringLiteral("pdf")),
                 qPrintable(cut));
        const auto chipX = [&] { return first->mapTo(view.get(), QPoint(0, 0)).x(); };
        const auto textX = [&] { return view->taskInput()->mapTo(view.get(), QPoint(0, 0)).x(); };
        QTRY_VERIFY2(qAbs(chipX() - textX()) <= 2, qPrintable(QStringLiteral("chip at %1, text at %2").arg(chipX()).arg(textX())));
    }

    // Chips follow the composer's list: removing one keeps the others in order, the last one
    // hides the strip; a failed upload changes nothing and says why.
    void stripOfChipsAndAFailedUpload()
    {
        show(1200);
        ComposerModel &composer = view->model().composer();
        EnvironmentFile a;
        a.path = QStringLiteral("docs/a.txt");
        EnvironmentFile b = a;
        b.path = QStringLiteral("docs/b.txt");
        EnvironmentFile c = a;
        c.path = QStringLiteral("c.pdf");
        composer.addWorkspaceAttachments({a, b, c, a});
        QCOMPARE(composer.attachments().size(), 3);
        QVERIFY(view->attachmentStrip()->isVisible());
        QCOMPARE(view->attachmentChips().size(), 3);
        AttachmentPreview *kept = view->attachmentChips().at(2);
        QTest::mouseClick(view->attachmentChips().at(1)->removeButton(), Qt::LeftButton);
        QStringList names;
        for (AttachmentPreview *chip : view->attachmentChips())
            names.append(chip->attachment().name);
        QCOMPARE(names, QStringList({"a.txt", "c.pdf"}));
        QCOMPARE(view->attachmentChips().at(1), kept); // the chip that stays is not made again

        test::ApiKeyScope apiKey(QStringLiteral("key"));
        view->model().selection().setSelectedEnvironmentId(QStringLiteral("env-1"));
        server->always("GET", "/v1/environments/env-1/files",
                       test::ScriptedAnswer::json(200, QJsonObject{{"environmentId", "env-1"}, {"path", ""}, {"depth", 1},
                                                                   {"files", QJsonArray{}}, {"count", 0}}));
        server->always("POST", "/v1/environments/env-1/files/upload",
                       test::ScriptedAnswer::json(500, QJsonObject{{"error", "disk full"}}));
        QFile file(dataRoot.filePath(QStringLiteral("report.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("numbers");
        file.close();
        // The banner hides itself on the test clock at once; its signal tells what it showed.
        QSignalSpy banner(&composer, &ComposerModel::errorChanged);
        composer.handlePickedDocument(QUrl::fromLocalFile(file.fileName()));
        QTRY_VERIFY(!banner.isEmpty());
        QVERIFY(banner.first().at(0).toBool());
        const QString shown = banner.first().at(1).toString();
        QVERIFY2(shown.startsWith(L("failed_to_upload_file_error", {QString()})), qPrintable(shown));
        QCOMPARE(composer.attachments().size(), 2);
        // A refusal reads as the service's own words in the banner's sentence, not as its JSON.
        server->always("POST", "/v1/environments/env-1/files/upload",
                       test::ScriptedAnswer::json(409, QJsonObject{{"error", "the workspace is read-only"}}));
        // The first banner has gone before the next one is watched for.
        QTRY_VERIFY(!composer.isShowingError());
        banner.clear();
        composer.handlePickedDocument(QUrl::fromLocalFile(file.fileName()));
        QTRY_VERIFY(!banner.isEmpty());
        QCOMPARE(banner.first().at(1).toString(),
                 QStringLiteral("Could not upload the file: The service said “the workspace is read-only”."));
        QCOMPARE(view->errorBanner()->message(), banner.first().at(1).toString());

        QTest::mouseClick(view->attachmentChips().at(0)->removeButton(), Qt::LeftButton);
        QTest::mouseClick(view->attachmentChips().at(0)->removeButton(), Qt::LeftButton);
        QVERIFY(composer.attachments().isEmpty());
        QVERIFY(!view->attachmentStrip()->isVisible());
    }

    // The composer's pickers are the desktop's own file dialog: the file chosen there and
    // accepted is uploaded into the environment and becomes a chip.
    void composerPickersUploadWhatIsChosen_data()
    {
        QTest::addColumn<int>("row"); // of the attach sheet: 1 a document, 2 a photo
        QTest::addColumn<QString>("chip");
        QTest::newRow("document") << 1 << "report.txt";
        QTest::newRow("photo") << 2 << "photo_";
    }
    void composerPickersUploadWhatIsChosen()
    {
        QFETCH(int, row);
        QFETCH(QString, chip);
        show(1200);
        test::ApiKeyScope apiKey(QStringLiteral("key"));
        view->model().selection().setSelectedEnvironmentId(QStringLiteral("env-1"));
        server->always("GET", "/v1/environments/env-1/files",
                       test::ScriptedAnswer::json(200, QJsonObject{{"environmentId", "env-1"}, {"path", ""}, {"depth", 1},
                                                                   {"files", QJsonArray{}}, {"count", 0}}));
        server->always("POST", "/v1/environments/env-1/files/upload", test::ScriptedAnswer::json(200, QJsonObject{}));
        QFile file(dataRoot.filePath(row == 1 ? QStringLiteral("report.txt") : QStringLiteral("shot.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (row == 1) {
            file.write("numbers");
        } else {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::blue);
            QVERIFY(image.save(&file, "PNG"));
        }
        file.close();

        QTest::mouseClick(view->plusButton(), Qt::LeftButton);
        auto *plus = qobject_cast<PlusMenuSheet *>(view->presentedSheet()->content());
        QVERIFY(plus);
        QTest::mouseClick(plus->rows().at(0), Qt::LeftButton);
        QTRY_VERIFY(view->presentedSheet() && qobject_cast<AttachFilesSheet *>(view->presentedSheet()->content()));
        auto *attach = qobject_cast<AttachFilesSheet *>(view->presentedSheet()->content());
        QTest::mouseClick(attach->rows().at(row), Qt::LeftButton);
        QVERIFY(test::chooseInFileDialog(file.fileName()));
        QTRY_COMPARE(view->model().composer().attachments().size(), 1);
        QVERIFY(view->model().composer().attachments().first().name.startsWith(chip));
        QCOMPARE(server->requests().last().target, QByteArray("/v1/environments/env-1/files/upload"));
    }

    // The whole briefing card opens the briefing, once there is one.
    void briefingCardOpensFromAnywhere()
    {
        show(1200);
        auto clickTitle = [this] {
            QLabel *title = nullptr;
            for (QLabel *label : view->briefingCard()->findChildren<QLabel *>()) {
                if (label->text() == L("Your Daily Briefing"))
                    title = label;
            }
            QVERIFY(title);
            const QPointF at(4, 4);
            QMouseEvent press(QEvent::MouseButtonPress, at, title->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
            QApplication::sendEvent(title, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, title->mapToGlobal(at), Qt::LeftButton, {}, {});
            QApplication::sendEvent(title, &release);
        };
        test::await(view->model().welcome().loadBriefingURL());
        clickTitle();
        QVERIFY(!view->model().navigation().isSheetShown(NavigationModel::SheetKind::briefingPreview));
        server->always("GET", "/api/briefing/url", test::ScriptedAnswer::text(200, "{\"url\":\"https://b.example/today\"}"));
        test::await(view->model().welcome().loadBriefingURL());
        QVERIFY(view->model().welcome().briefingAvailable());
        clickTitle();
        QVERIFY(view->model().navigation().isSheetShown(NavigationModel::SheetKind::briefingPreview));
    }

    void briefingCardHasItsLogo()
    {
        auto *logo = view->welcomeArea()->findChild<ImageView *>();
        QVERIFY(logo);
        QVERIFY(logo->isValid());
    }

    void welcomeUntilTheStoreStreams()
    {
        show(1200);
        QCOMPARE(view->contentPage(), view->welcomeArea());
        threads.setStreaming(true);
        QCOMPARE(view->contentPage(), view->messageList());
        threads.setStreaming(false);
        QCOMPARE(view->contentPage(), view->welcomeArea());
    }

    // After Stop the screen reads the thread back: the finished reply and the stopped one both
    // keep their work logs on screen, although the service names the messages by its own ids.
    void stopKeepsTheWorkLogsOfBothReplies()
    {
        test::ApiKeyScope apiKey(QStringLiteral("key"));
        show(1200);
        Thread thread;
        thread.id = QStringLiteral("t_s");
        threads.setCurrentThread(thread);
        const auto event = [](const QJsonObject &object) {
            return "data: " + QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n\n";
        };
        const auto step = [&](const QString &content) {
            return event({{"type", "response.item.completed"},
                          {"item", QJsonObject{{"type", "reasoning"}, {"content", content}}}});
        };
        server->enqueue("POST", "/v1/threads/t_s/messages",
                        test::ScriptedAnswer(200).header("Content-Type", "text/event-stream")
                            .chunk(step("plan one") + event({{"type", "response.completed"},
                                                             {"response", QJsonObject{{"content", "first answer"}}}})));
        test::await(threads.sendMessage(thread.id, QStringLiteral("task one")));
        server->enqueue("POST", "/v1/threads/t_s/messages",
                        test::ScriptedAnswer(200).header("Content-Type", "text/event-stream")
                            .chunk(step("step two")).pause().chunk(": closing\n\n"));
        auto second = threads.sendMessage(thread.id, QStringLiteral("task two"));
        QVERIFY(server->waitForPause());
        QTRY_COMPARE(threads.currentWorkLogs().size(), 1);

        server->enqueue("POST", "/v1/threads/t_s/cancel", test::ScriptedAnswer::json(200, QJsonObject()));
        const auto stored = [](const QString &id, const QString &role, const QString &content) {
            return QJsonObject{{"id", id}, {"role", role}, {"content", content}, {"createdAt", "2026-01-15T09:00:00Z"}};
        };
        server->enqueue("GET", "/v1/threads/t_s/messages",
                        test::ScriptedAnswer::json(200, QJsonObject{
                            {"object", "list"}, {"has_more", false}, {"total_count", 4},
                            {"data", QJsonArray{stored("s1", "user", "task one"), stored("s2", "assistant", "first answer"),
                                                stored("s3", "user", "task two"), stored("s4", "assistant", "stopped")}}}));
        server->enqueue("GET", "/v1/threads/t_s/logs",
                        test::ScriptedAnswer::json(200, QJsonObject{
                            {"threadId", "t_s"},
                            {"logs", QJsonArray{QJsonObject{{"time", "2026-01-15T09:00:01Z"}, {"message", "step two"},
                                                            {"type", "info"}, {"isReasoning", true}}}}}));
        QTest::mouseClick(view->sendButton(), Qt::LeftButton);
        QTRY_VERIFY(!threads.isStreaming() && !threads.isStopping());
        MessageListView *list = view->messageList();
        QTRY_COMPARE(list->rowCount(), 4);
        QTRY_VERIFY(list->bubble(QStringLiteral("s4")) && list->bubble(QStringLiteral("s4"))->workLogPanel());
        QVERIFY(list->bubble(QStringLiteral("s2")));
        QVERIFY(list->bubble(QStringLiteral("s2"))->workLogPanel());
        server->resume();
        test::await(std::move(second));
    }

    // A reply streams in piece by piece, laid out after each; once it ends, its row shows what
    // the whole text lays out (the same text set at once), not the pieces it came in. Here a code
    // block whose lines mix "#" with Arabic words: a piece kept at one of those lines read the
    // "#" left to right, where the whole block reads it right to left after the line before.
    void endedReplyShowsWhatItsWholeTextLaysOut()
    {
        test::ApiKeyScope apiKey(QStringLiteral("key"));
        show(1000);
        Thread thread;
        thread.id = QStringLiteral("t_w");
        threads.setCurrentThread(thread);
        QString reply = QStringLiteral("The script, with its comments:\n\n```\n");
        for (int i = 0; i < 40; ++i)
            reply += QStringLiteral("step_%1 = run() \u0645\u0631\u062d\u0628\u0627\n**# \u0645\u0631\u062d\u0628\u0627 value** x\n").arg(i);
        reply += QStringLiteral("```\n\nDone.");
        const auto event = [](const QJsonObject &object) {
            return "data: " + QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n\n";
        };
        test::ScriptedAnswer answer(200);
        answer.header("Content-Type", "text/event-stream");
        int pauses = 0;
        for (qsizetype at = 0; at < reply.size(); at += 48, ++pauses) {
            answer.chunk(event({{"type", "response.item.completed"},
                                {"item", QJsonObject{{"type", "text"}, {"content", reply.mid(at, 48)}}}}))
                .pause();
        }
        answer.chunk(event({{"type", "response.completed"}, {"response", QJsonObject{{"content", reply}}}}));
        server->enqueue("POST", "/v1/threads/t_w/messages", answer);
        auto sent = threads.sendMessage(thread.id, QStringLiteral("write the script"));
        MessageListView *list = view->messageList();
        for (int i = 0; i < pauses; ++i) {
            QVERIFY(server->waitForPause());
            // The streamed row lays its text out as it grows.
            if (MessageBubble *streaming = list->bubble(QStringLiteral("streaming")))
                streaming->replyText()->heightForWidth(streaming->replyText()->width());
            server->resume();
        }
        test::await(std::move(sent));
        QTRY_VERIFY(!threads.isStreaming());
        const QString id = threads.messages().constLast().id;
        QTRY_VERIFY(list->bubble(id));
        MarkdownText *shown = list->bubble(id)->replyText();
        QCOMPARE(shown->content(), reply);
        MarkdownText whole(reply);
        whole.resize(shown->width(), whole.heightForWidth(shown->width()));
        QCOMPARE(shown->height(), whole.height());
        for (qsizetype block = 0; block < whole.markdownLayout().blocks().size(); ++block)
            QCOMPARE(shown->markdownLayout().laidOutPieces(block), whole.markdownLayout().laidOutPieces(block));
        QImage expected(whole.size(), QImage::Format_ARGB32);
        QImage painted(whole.size(), QImage::Format_ARGB32);
        expected.fill(Qt::black);
        painted.fill(Qt::black);
        whole.render(&expected, QPoint(), QRegion(), QWidget::DrawChildren);
        shown->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
        QVERIFY(painted == expected);
    }

    void messageListFollowsARowThatGrows()
    {
        MessageListView list;
        list.resize(800, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        MessageListView::Row reply;
        reply.id = QStringLiteral("m1");
        reply.bubble.message.role = ChatMessage::MessageRole::assistant;
        reply.bubble.message.content = QStringLiteral("Done.");
        list.setRows({reply});
        QWidget *row = list.rowWidget(QStringLiteral("m1"));
        QVERIFY(row);
        const int before = row->height();

        // A finished run's steps reach its reply after the reply itself: the row's work log
        // shows up a turn later, and the row must make room for it rather than squeeze it.
        reply.bubble.workLogs = QList<WorkLogEntry>{
            WorkLogEntry::make(WorkLogType::reasoning, QStringLiteral("Looking at the files first.")),
            WorkLogEntry::make(WorkLogType::toolCall, QStringLiteral("ls /workspace")),
        };
        list.setRows({reply});
        QCOMPARE(list.rowWidget(QStringLiteral("m1")), row);
        QTRY_VERIFY(row->height() > before);
        QCOMPARE(row->height(), row->heightForWidth(row->width()));
        QCOMPARE(list.contentHeight(), row->height() + 40);
    }

    // "Thinking..." and the reply's row come in fading, from a little below their place; a row
    // that is fully in carries no effect (effects inside effects would not paint).
    void theTrailingRowComesInWithASlideAndFade()
    {
        MessageListView list;
        list.resize(800, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        MessageListView::Row question;
        question.id = QStringLiteral("m1");
        question.bubble.message.role = ChatMessage::MessageRole::user;
        question.bubble.message.content = QStringLiteral("What is in the workspace?");
        list.setRows({question});

        MessageListView::Row thinking;
        thinking.id = QStringLiteral("loading");
        thinking.kind = MessageListView::Row::Kind::thinking;
        MessageListView::Row streaming;
        streaming.id = QStringLiteral("streaming");
        streaming.bubble.message.role = ChatMessage::MessageRole::assistant;
        streaming.bubble.message.content = QStringLiteral("Looking.");
        streaming.bubble.isStreaming = true;
        for (const MessageListView::Row &row : {thinking, streaming}) {
            list.setTrailingRow(row);
            QWidget *widget = list.rowWidget(row.id);
            QVERIFY(widget);
            const int settledTop = list.rowWidget(QStringLiteral("m1"))->geometry().bottom() + 1 + MessageListView::rowSpacing;
            auto *fade = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
            QVERIFY2(fade, qPrintable(row.id));
            QVERIFY(fade->opacity() < 0.5);
            QCOMPARE(widget->y(), settledTop + MessageListView::entranceSlide);
            // Half-way it is still on its way: below its place, partly faded.
            QTRY_VERIFY(widget->y() < settledTop + MessageListView::entranceSlide);
            QTRY_VERIFY(!widget->graphicsEffect());
            QCOMPARE(widget->y(), settledTop);
        }
        // An update of the same row plays nothing again.
        streaming.bubble.message.content = QStringLiteral("Looking. Found three files.");
        list.setTrailingRow(streaming);
        QVERIFY(!list.rowWidget(QStringLiteral("streaming"))->graphicsEffect());
    }

    // A streamed reply under a long live work log grows line by line; the log above it keeps its
    // place and size all along (it used to be squeezed and laid out again at every line).
    void growingReplyLeavesTheWorkLogAlone()
    {
        MessageListView list;
        list.resize(800, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        MessageListView::Row streaming;
        streaming.id = QStringLiteral("streaming");
        streaming.bubble.message.role = ChatMessage::MessageRole::assistant;
        streaming.bubble.message.content = QStringLiteral("Starting.");
        streaming.bubble.isStreaming = true;
        QList<WorkLogEntry> steps;
        for (int i = 0; i < 60; ++i)
            steps.append(WorkLogEntry::make(WorkLogType::toolResult, QStringLiteral("step %1 output").arg(i)));
        streaming.bubble.workLogs = steps;
        list.setTrailingRow(streaming);
        list.scrollToBottom(QStringLiteral("streaming"));
        WorkLogPanel *panel = list.bubble(QStringLiteral("streaming"))->workLogPanel();
        QVERIFY(panel);
        // The live panel's opening ease is over: its box open and still, and the panel the same
        // size at three looks in a row, with the events between them handled.
        QSize last;
        int still = 0;
        QTRY_VERIFY([&] {
            const bool resting = panel->body() && panel->body()->isOpen() && !panel->body()->isMoving();
            still = resting && panel->size() == last ? still + 1 : 0;
            last = panel->size();
            return still >= 3;
        }());
        struct Sizes : QObject {
            QList<QSize> seen;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Resize)
                    seen.append(static_cast<QResizeEvent *>(event)->size());
                return false;
            }
        } sizes;
        panel->installEventFilter(&sizes);
        MarkdownText *reply = list.bubble(QStringLiteral("streaming"))->replyText();
        const int before = reply->height();
        for (int i = 0; i < 40; ++i) {
            list.appendToTrailingRow(QStringLiteral("streaming"), QStringLiteral(" and a few more words to wrap %1").arg(i));
            list.scrollToBottom(QStringLiteral("streaming"));
            QCoreApplication::processEvents();
        }
        QVERIFY(reply->height() > before + 40);
        QVERIFY2(sizes.seen.isEmpty(), qPrintable(QString::number(sizes.seen.size())));
    }

    void messageListBuildsOnlyRowsNearTheView()
    {
        MessageListView list;
        list.resize(800, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QList<MessageListView::Row> rows;
        for (int i = 0; i < 500; ++i) {
            MessageListView::Row row;
            row.id = QStringLiteral("m%1").arg(i);
            row.bubble.message.role = i % 2 ? ChatMessage::MessageRole::assistant : ChatMessage::MessageRole::user;
            row.bubble.message.content = stored(i).content;
            row.bubble.showHeader = i % 2;
            rows.append(row);
        }
        list.setRows(rows);
        QCOMPARE(list.rowCount(), 500);
        QVERIFY(list.builtRowCount() > 0);
        QVERIFY(list.builtRowCount() < 60);

        // The streaming row: its changes reach its own bubble only.
        MessageListView::Row streaming;
        streaming.id = QStringLiteral("streaming");
        streaming.bubble.message.role = ChatMessage::MessageRole::assistant;
        streaming.bubble.message.content = QStringLiteral("Hel");
        streaming.bubble.isStreaming = true;
        list.setTrailingRow(streaming);
        list.scrollToBottom(QStringLiteral("streaming"));
        QVERIFY(list.bubble(QStringLiteral("streaming")));
        QVERIFY(!list.rowWidget(QStringLiteral("m0")));
        QWidget *last = list.rowWidget(QStringLiteral("m499"));
        QVERIFY(last);
        streaming.bubble.message.content = QStringLiteral("Hello");
        list.setTrailingRow(streaming);
        QCOMPARE(list.rowWidget(QStringLiteral("m499")), last);
        QCOMPARE(list.bubble(QStringLiteral("streaming"))->fields().message.content, QStringLiteral("Hello"));
        // An id no row carries changes nothing.
        const int before = list.builtRowCount();
        list.scrollToBottom(QStringLiteral("m-unknown"));
        QCOMPARE(list.builtRowCount(), before);
    }

    // A long thread's rows are read when they come near, not when the thread opens: the list
    // reads what it builds, shows the right message when it scrolls far, and an update reads
    // again only the rows it read before.
    void messageListReadsRowsWhenTheyComeNear()
    {
        MessageListView list;
        list.resize(800, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QList<qsizetype> reads;
        QStringList texts;
        for (int i = 0; i < 2000; ++i)
            texts.append(stored(i).content);
        QStringList edited = texts;
        edited.last() += QStringLiteral(" (edited)");
        const auto source = [&reads](const QStringList &shown) {
            MessageListView::RowSource source;
            source.count = shown.size();
            source.sketch = [&shown](qsizetype i) {
                return MessageListView::RowSketch{stored(int(i)).id, shown.at(i).size(), i % 2 == 1, false};
            };
            source.row = [&reads, &shown](qsizetype i) {
                reads.append(i);
                MessageListView::Row row;
                row.id = stored(int(i)).id;
                row.bubble.message.role = i % 2 ? ChatMessage::MessageRole::assistant : ChatMessage::MessageRole::user;
                row.bubble.message.content = shown.at(i);
                row.bubble.showHeader = i % 2;
                return row;
            };
            return source;
        };
        list.setRows(source(texts));
        QCOMPARE(list.rowCount(), 2000);
        QVERIFY(list.builtRowCount() > 0);
        QCOMPARE(reads.size(), list.builtRowCount());

        // Far down: the rows there are read then, each once, and show their own message.
        list.scrollToBottom(QStringLiteral("m1999"));
        QCoreApplication::processEvents();
        MessageBubble *last = list.bubble(QStringLiteral("m1999"));
        QVERIFY(last);
        QCOMPARE(last->fields().message.content, stored(1999).content);
        QVERIFY(!list.rowWidget(QStringLiteral("m0")));
        QCOMPARE(QSet<qsizetype>(reads.cbegin(), reads.cend()).size(), reads.size());
        QVERIFY(reads.size() < 200);

        // An update: the rows read before are compared, the others stay unread. A changed row
        // that is built shows its new text in the same widget; the others keep theirs.
        const QSet<qsizetype> seen(reads.cbegin(), reads.cend());
        QWidget *kept = list.rowWidget(QStringLiteral("m1998"));
        QVERIFY(kept);
        reads.clear();
        list.setRows(source(edited));
        const QSet<qsizetype> readAgain(reads.cbegin(), reads.cend());
        QVERIFY(readAgain.contains(seen));
        for (qsizetype i : readAgain)
            QVERIFY2(seen.contains(i) || list.rowWidget(QStringLiteral("m%1").arg(i)), qPrintable(QString::number(i)));
        QCOMPARE(list.rowWidget(QStringLiteral("m1998")), kept);
        QCOMPARE(list.bubble(QStringLiteral("m1999")), last);
        QCOMPARE(last->fields().message.content, stored(1999).content + QStringLiteral(" (edited)"));
    }

    // Rows far away have only a guessed height until they come near. Scrolling up builds the rows
    // above, whose real heights differ from the guess: what the person looks at moves by what
    // they scrolled, not by the guesses' error as well.
    void scrollingUpKeepsTheShownRowsInPlace()
    {
        MessageListView list;
        list.resize(800, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QList<MessageListView::Row> rows;
        for (int i = 0; i < 300; ++i) {
            MessageListView::Row row;
            row.id = QStringLiteral("m%1").arg(i);
            row.bubble.message.role = ChatMessage::MessageRole::assistant;
            row.bubble.showHeader = false;
            // Short paragraphs: far taller than their length suggests.
            for (int k = 0; k < 12; ++k)
                row.bubble.message.content += QStringLiteral("Step %1.\n\n").arg(k);
            rows.append(row);
        }
        list.setRows(rows);
        list.scrollToBottom(QStringLiteral("m150"));
        QCoreApplication::processEvents();
        QWidget *shown = list.rowWidget(QStringLiteral("m150"));
        QVERIFY(shown);
        QCOMPARE(shown->geometry().bottom() + 1, list.viewport()->height() - 20);
        const int before = shown->y();
        const int heightBefore = list.contentHeight();
        QScrollBar *bar = list.verticalScrollBar();
        for (int step = 0; step < 3; ++step) {
            bar->setValue(bar->value() - 300);
            QCoreApplication::processEvents();
        }
        // The rows that came near were measured, and differ from their guesses...
        QVERIFY(list.contentHeight() != heightBefore);
        // ...yet the row shown before moved down by exactly what was scrolled.
        QCOMPARE(list.rowWidget(QStringLiteral("m150")), shown);
        QCOMPARE(shown->y(), before + 900);
    }

    // A reply's long work log, opened, at the end of a thread, its steps in many scripts (rows
    // that stand taller than their guess until they are measured): sent to the list's end by a
    // fast drag of the bar or by scrollToBottom, every part of the log that shows has its steps'
    // rows, the last step's among them. The list moved the reply after its log had made its rows
    // for where the reply stood before, and the log was not told: its end stayed blank.
    void longWorkLogShowsItsLastStepAtTheListsEnd_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("drag");
        for (quint32 seed = 1; seed <= 6; ++seed) {
            QTest::addRow("bar dragged, seed %u", seed) << seed << true;
            QTest::addRow("scroll to bottom, seed %u", seed) << seed << false;
        }
    }
    void longWorkLogShowsItsLastStepAtTheListsEnd()
    {
        QFETCH(quint32, seed);
        QFETCH(bool, drag);
        const test::AnimationsOff animationsOff;
        QRandomGenerator random(seed);
        const QStringList words{QStringLiteral("build"), QStringLiteral("\u6784\u5efa\u5931\u8d25"),
                                QStringLiteral("\u30c6\u30b9\u30c8\u3092\u5b9f\u884c"), QStringLiteral("\u0645\u0631\u062d\u0628\u0627"),
                                QStringLiteral("\u05e9\u05dc\u05d5\u05dd"), QString::fromUtf8("\xF0\x9F\x9A\x80"),
                                QStringLiteral("\u00e9t\u00e9"), QString::fromUtf8("\xE2\x9C\x85")};
        const auto mixed = [&](int count) {
            QString out;
            for (int k = 0; k < count; ++k)
                out += words.at(random.bounded(int(words.size()))) + (k % 9 == 8 ? u'\n' : u' ');
            return out;
        };
        MessageListView list;
        list.resize(800, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QList<WorkLogEntry> logs;
        for (int i = 0; i < 300; ++i) {
            const WorkLogType type = i % 3 == 0 ? WorkLogType::toolCall
                : i % 3 == 1                    ? WorkLogType::toolResult
                                                : WorkLogType::reasoning;
            logs.append(WorkLogEntry::make(type, type == WorkLogType::reasoning
                                                     ? QStringLiteral("step %1: ").arg(i) + mixed(random.bounded(80))
                                                     : QStringLiteral("%1 ").arg(i) + mixed(1 + random.bounded(8))));
        }
        QList<MessageListView::Row> rows;
        for (int i = 0; i < 20; ++i) {
            MessageListView::Row row;
            row.id = QStringLiteral("m%1").arg(i);
            row.bubble.message.role = i % 2 ? ChatMessage::MessageRole::assistant : ChatMessage::MessageRole::user;
            row.bubble.message.content = mixed(5 + random.bounded(60));
            rows.append(row);
        }
        MessageListView::Row reply;
        reply.id = QStringLiteral("reply");
        reply.bubble.message.role = ChatMessage::MessageRole::assistant;
        reply.bubble.message.content = QStringLiteral("Done.");
        reply.bubble.workLogs = logs;
        rows.append(reply);
        list.setRows(rows);
        // The reply's log opened where the thread ends: it unfolds below its header, taller than
        // the list.
        list.scrollToBottom(QStringLiteral("reply"));
        QCoreApplication::processEvents();
        MessageBubble *bubble = list.bubble(QStringLiteral("reply"));
        QVERIFY(bubble && bubble->workLogPanel());
        QTest::mouseClick(bubble->workLogPanel()->header(), Qt::LeftButton);
        QPointer<AgentStepsContainer> steps = bubble->workLogPanel()->stepsContainer();
        QTRY_VERIFY(steps && steps->isVisible());
        QScrollBar *bar = list.verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());

        if (drag) {
            // The handle taken and pulled past the bar's end in one move of the hand.
            QPoint at = test::handleOf(bar);
            QTest::mousePress(bar, Qt::LeftButton, {}, at);
            at.ry() = bar->height() + 20;
            QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &move);
            QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
        } else {
            list.scrollToBottom(QStringLiteral("reply"));
        }
        // What is wrong with the part of the log that shows, once the list has settled.
        const auto shownWrong = [&]() -> QString {
            if (bar->value() != bar->maximum())
                return QStringLiteral("the list is at %1 of %2").arg(bar->value()).arg(bar->maximum());
            if (!steps)
                return QStringLiteral("the reply's log went");
            const QRect shown = steps->visibleRegion().boundingRect();
            const QList<AgentStepItem *> made = steps->items();
            for (int y = shown.top(); y <= shown.bottom(); y += 4) {
                const bool covered = std::any_of(made.cbegin(), made.cend(), [y](AgentStepItem *row) {
                    return row->geometry().top() - 8 <= y && y <= row->geometry().bottom() + 8;
                });
                if (!covered)
                    return QStringLiteral("the log shows blank at %1 of %2 (%3 rows made)").arg(y).arg(steps->height()).arg(made.size());
            }
            if (made.isEmpty() || made.constLast()->log().id != logs.constLast().id
                || made.constLast()->visibleRegion().isEmpty())
                return QStringLiteral("the last step does not show");
            return {};
        };
        QTRY_VERIFY2(shownWrong().isEmpty(), qPrintable(shownWrong()));
    }
};

QTEST_MAIN(VorlixViewTest)
#include "tst_vorlix_view.moc"
