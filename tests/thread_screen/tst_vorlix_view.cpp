#include "LoopbackServer.h"
#include "ManualClock.h"

#include "thread_screen/MacInputTextView.h"
#include "thread_screen/MacTaskInputView.h"
#include "thread_screen/MessageListView.h"
#include "thread_screen/VorlixView.h"

#include "account/AuthManager.h"
#include "app/navigation/ProfileMenuView.h"
#include "app/navigation/ThreadsView.h"
#include "account/UserAPIService.h"
#include "service/APIClient.h"
#include "app/state/AppState.h"
#include "platform/AppPaths.h"
#include "platform/Catalog.h"
#include "platform/ui/Banner.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationStack.h"
#include "threads/ThreadsManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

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
        QTest::keyClick(textView(), Qt::Key_Return);
        QCOMPARE(view->model().taskInput(), QStringLiteral("line one\nline two\n"));
        QVERIFY(view->model().hasUsedShiftEnter());
        QVERIFY(!view->model().isShowingError());

        // While an input method composes, Return is the input method's.
        QInputMethodEvent composing(QStringLiteral("ni"), {});
        QApplication::sendEvent(textView(), &composing);
        QTest::keyClick(textView(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!view->model().isShowingError());
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("你"));
        QApplication::sendEvent(textView(), &commit);

        // Command-Return sends whatever Shift-Return did: without an account key the send is
        // refused with its banner, which shows that the send ran.
        QTest::keyClick(textView(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(view->model().isShowingError());
        QVERIFY(view->errorBanner()->isVisible());
        QCOMPARE(view->errorBanner()->message(), L("please_wait_account_setup"));
    }

    void placeholderFollowsTheText()
    {
        show(1200);
        QLabel *placeholder = view->taskInput()->placeholder();
        QVERIFY(placeholder->isVisible());
        QTest::keyClicks(textView(), "x");
        QVERIFY(!placeholder->isVisible());
        view->model().setTaskInput(QString());
        QVERIFY(placeholder->isVisible());
        QCOMPARE(textView()->toPlainText(), QString());
    }

    void inputGrowsToSixLinesThenScrolls()
    {
        show(1200);
        const int line = textView()->fontMetrics().lineSpacing();
        view->model().setTaskInput(QStringLiteral("1\n2\n3"));
        QCOMPARE(textView()->height(), 3 * line);
        QVERIFY(!textView()->isScrollingEnabled());
        view->model().setTaskInput(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
        QCOMPARE(textView()->height(), 6 * line);
        QVERIFY(textView()->isScrollingEnabled());
        view->model().setTaskInput(QStringLiteral("1\n2"));
        QCOMPARE(textView()->height(), 2 * line);
        QVERIFY(!textView()->isScrollingEnabled());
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
        view->model().selectDestination(SidebarDestination::files);
        QVERIFY(view->destinationScreen());
        view->model().leaveDestination();
        QVERIFY(!view->destinationScreen());
        QVERIFY(!view->sidebarColumn()->isVisible());

        view->resize(500, 800);
        QCOMPARE(view->model().layout(), VorlixViewModel::Layout::stack);
        QVERIFY(!view->sidebarColumn()->isVisible());
        QVERIFY(view->headerBar()->isVisible());
    }

    void compactProfileMenuSlidesOverTheScreen()
    {
        show(500);
        QVERIFY(view->headerBar()->isVisible());
        QVERIFY(!view->profileMenu());
        QTest::mouseClick(view->profileButton(), Qt::LeftButton);
        auto *panel = qobject_cast<ProfileMenuView *>(view->profileMenu());
        QVERIFY(panel);
        QVERIFY(panel->isOnScreen());
        QCOMPARE(panel->size(), view->size());
        // While the panel is open the navigation bar has no items.
        QVERIFY(!view->headerBar()->isVisible());
        // Its sections open on its own stack.
        panel->open(SidebarDestination::threads);
        QVERIFY(qobject_cast<ThreadsView *>(panel->stack()->top()));
        // Closing hands the flag back to the screen: the panel leaves, the bar returns.
        panel->close();
        QVERIFY(!view->profileMenu());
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
        view->model().showError(QStringLiteral("Upload failed"));
        QVERIFY(view->errorBanner()->isVisible());
        QCOMPARE(view->errorBanner()->message(), QStringLiteral("Upload failed"));
        QCOMPARE(view->contentPage()->size(), content);
        // Its close button takes it away at once.
        auto *close = view->errorBanner()->findChild<QAbstractButton *>();
        QVERIFY(close);
        QCOMPARE(close->accessibleName(), L("Dismiss error"));
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!view->errorBanner()->isVisible());
        QVERIFY(!view->model().isShowingError());
        // The same error again brings it back.
        view->model().showError(QStringLiteral("Upload failed"));
        QVERIFY(view->errorBanner()->isVisible());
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
};

QTEST_MAIN(VorlixViewTest)
#include "tst_vorlix_view.moc"
