#pragma once

#include "VorlixViewModel.h"

#include "platform/ui/Screen.h"
#include "platform/ui/Sheet.h"

#include <QPointF>
#include <QPointer>

#include <memory>

class QAbstractButton;
class QLabel;
class QStackedWidget;
class QHBoxLayout;
class QVBoxLayout;

namespace brevanto {

class Banner;
class MacTaskInputView;
class MessageListView;
class NavigationStack;

// The main task screen: the composer, the thread's messages as they stream, the greeting with the
// daily briefing, the banners and the sheets; on a wide window also the sidebar with the screens
// of its destinations. All it shows comes from its VorlixViewModel.
class VorlixView : public Screen {
    Q_OBJECT
public:
    // The new-task screen.
    VorlixView(AppState &appState, AuthManager &authManager, QWidget *parent = nullptr);
    // The screen of a stored thread.
    VorlixView(Thread existingThread, AppState &appState, AuthManager &authManager, QWidget *parent = nullptr);
    // A screen over a given model (tests bring models over their own stores); takes ownership.
    explicit VorlixView(VorlixViewModel *model, QWidget *parent = nullptr);
    ~VorlixView() override;

    // Below this width the window counts as compact: one stack instead of the split view.
    static constexpr int compactWidthLimit = 700;

    VorlixViewModel &model() const { return *m_model; }

    // The parts, for tests.
    MessageListView *messageList() const { return m_messageList; }
    MacTaskInputView *taskInput() const { return m_taskInput; }
    QAbstractButton *sendButton() const { return m_sendButton; }
    QAbstractButton *plusButton() const { return m_plusButton; }
    QAbstractButton *agentChip() const { return m_agentChip; }
    QAbstractButton *environmentChip() const { return m_environmentChip; }
    QWidget *sidebarColumn() const { return m_sidebarHost; }
    QWidget *welcomeArea() const { return m_welcome; }
    QWidget *headerBar() const { return m_header; }
    // Set where the window's toolbar shows this thread's title and options (a thread opened
    // beside the sidebar): the screen's own header then stays hidden.
    void setHeaderInToolbar(bool inToolbar)
    {
        m_headerInToolbar = inToolbar;
        renderLayout();
    }
    QAbstractButton *profileButton() const { return m_profileButton; }
    // The pushed stored-thread screen's way back.
    QAbstractButton *backButton() const { return m_backButton; }
    QWidget *briefingCard() const { return m_briefingCard; }
    // The stored-thread screen a notification pushed, while it is shown.
    VorlixView *pushedThreadScreen() const;
    QLabel *headerTitle() const { return m_headerTitle; }
    QLabel *greetingLabel() const { return m_greetingLine; }
    Banner *errorBanner() const { return m_errorBanner; }
    Banner *outOfTokensBanner() const { return m_outOfTokensBanner; }
    QWidget *contentPage() const;
    Screen *destinationScreen() const;
    Sheet *presentedSheet() const { return m_sheet; }
    // The profile panel over a compact window, while it is open.
    Screen *profileMenu() const { return m_profileMenu; }
    // The spinner the send button shows while a stop is on its way.
    QWidget *stoppingIndicator() const { return m_stoppingIndicator; }

protected:
    void onAppear() override;
    void onDisappear() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QWidget *buildHeader();
    QWidget *buildWelcome();
    QWidget *buildComposer();
    void renderLayout();
    void renderDestination();
    void renderHeader();
    void renderContent();
    void renderContentMode(TimelineModel::ContentMode mode);
    void renderRows();
    void renderStreamingRow();
    void renderWelcome();
    void renderComposer();
    void renderAttachments();
    void renderBanners();
    void showBanner(Banner *banner, bool shown, bool animated);
    void placeBanners();
    void renderProfileMenu();
    void watchEdgeSwipes(bool watch);
    // A press, drag and release over the composer and thread, for the edge swipe.
    void trackSwipe(QEvent *event);
    void renderSheets();
    void renderNotificationNavigation();
    void presentSheet(NavigationModel::SheetKind kind, Screen *content);
    void updateSizeClass();

    VorlixViewModel *m_model;

    QHBoxLayout *m_columns = nullptr;
    QWidget *m_sidebarHost = nullptr;
    QPointer<Screen> m_sidebar;
    QStackedWidget *m_detail = nullptr;
    NavigationStack *m_mainStack = nullptr;
    NavigationStack *m_destinationStack = nullptr;
    std::optional<SidebarDestination> m_shownDestination;
    bool m_destinationRendered = false;
    QWidget *m_mainPage = nullptr;

    QWidget *m_header = nullptr;
    bool m_headerInToolbar = false;
    QAbstractButton *m_profileButton = nullptr;
    QAbstractButton *m_backButton = nullptr;
    QLabel *m_headerTitle = nullptr;
    QAbstractButton *m_headerChip = nullptr;
    QLabel *m_tokens = nullptr;

    QStackedWidget *m_content = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_welcome = nullptr;
    MessageListView *m_messageList = nullptr;

    QWidget *m_settingUp = nullptr;
    QWidget *m_setupError = nullptr;
    QLabel *m_setupErrorText = nullptr;
    QWidget *m_loadingAccount = nullptr;
    QWidget *m_greeting = nullptr;
    QLabel *m_planBadge = nullptr;
    QLabel *m_greetingLine = nullptr;
    QWidget *m_briefingCard = nullptr;
    QLabel *m_briefingDate = nullptr;

    QWidget *m_composer = nullptr;
    QWidget *m_attachmentStrip = nullptr;
    QHBoxLayout *m_attachmentRow = nullptr;
    MacTaskInputView *m_taskInput = nullptr;
    QAbstractButton *m_plusButton = nullptr;
    QAbstractButton *m_agentChip = nullptr;
    QAbstractButton *m_environmentChip = nullptr;
    QAbstractButton *m_sendButton = nullptr;
    QWidget *m_stoppingIndicator = nullptr;

    Banner *m_errorBanner = nullptr;
    Banner *m_outOfTokensBanner = nullptr;

    QPointer<Sheet> m_sheet;
    std::optional<NavigationModel::SheetKind> m_sheetKind;
    QPointer<VorlixView> m_pushedThread;
    bool m_briefingPressed = false;
    QPointer<Screen> m_profileMenu;
    bool m_watchingSwipes = false;
    std::optional<QPointF> m_swipeStart;
    bool m_swiping = false;
};

} // namespace brevanto
