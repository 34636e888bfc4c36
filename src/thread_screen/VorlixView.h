#pragma once

#include "VorlixViewModel.h"

#include "app/navigation/ProfileMenuView.h"

#include "platform/ui/Screen.h"
#include "platform/ui/Sheet.h"

#include <QPointF>
#include <QPointer>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QStackedWidget;

namespace brevanto {

class AttachmentPreview;

class Banner;
class FadeReveal;
class KeyboardCover;
class ComposerView;
class MacTaskInputView;
class MessageListView;
class NavigationStack;
class ThreadBanners;
class ThreadHeaderView;
class TimelineView;
class WelcomeView;

// The main task screen. It assembles the header, the timeline (with the welcome area while there
// is no thread), the composer and its banners, and on a wide window the sidebar with the screens
// of its destinations; it presents the sheets, the compact profile panel and the thread a
// notification pushes. All it shows comes from its VorlixViewModel's parts.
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
    MessageListView *messageList() const;
    MacTaskInputView *taskInput() const;
    QAbstractButton *sendButton() const;
    QAbstractButton *plusButton() const;
    QAbstractButton *agentChip() const;
    QAbstractButton *environmentChip() const;
    QWidget *sidebarColumn() const { return m_sidebarHost; }
    QWidget *welcomeArea() const;
    QWidget *headerBar() const;
    // The composer's dock at the foot of the screen.
    QWidget *composerDock() const { return m_composerHolder; }
    // Set where the window's toolbar shows this thread's title and options (a thread opened
    // beside the sidebar): the screen's own header then stays hidden.
    void setHeaderInToolbar(bool inToolbar)
    {
        m_headerInToolbar = inToolbar;
        renderLayout();
    }
    // Set where the window's toolbar shows the remaining tokens: the header then leaves them out,
    // so the count shows once.
    void setCreditsInToolbar(bool inToolbar);
    QAbstractButton *profileButton() const;
    // The pushed stored-thread screen's way back.
    QAbstractButton *backButton() const;
    QWidget *briefingCard() const;
    // The stored-thread screen a notification pushed, while it is shown.
    VorlixView *pushedThreadScreen() const;
    QLabel *headerTitle() const;
    QLabel *greetingLabel() const;
    Banner *errorBanner() const;
    Banner *outOfTokensBanner() const;
    QWidget *contentPage() const;
    Screen *destinationScreen() const;
    Sheet *presentedSheet() const { return m_sheet; }
    // The strip of attachment chips above the input bar, and its chips in order.
    QWidget *attachmentStrip() const;
    QList<AttachmentPreview *> attachmentChips() const;
    // The profile panel over a compact window, while it is open.
    Screen *profileMenu() const { return m_profileMenu; }
    // The spinner the send button shows while a stop is on its way.
    QWidget *stoppingIndicator() const;

protected:
    void onAppear() override;
    void takeKeyboard() override;
    void onDisappear() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void renderLayout();
    void renderHeaderVisibility();
    void renderDestination();
    // Between the split and the compact window's panel, once per change of layout; true when
    // a section was carried.
    bool carrySectionAcross(bool split);
    void renderProfileMenu();
    void watchEdgeSwipes(bool watch);
    // A press, drag and release over the composer and thread, for the edge swipe.
    void trackSwipe(QEvent *event);
    void renderSheets();
    void presentFilePicker();
    void renderNotificationNavigation();
    void presentSheet(NavigationModel::SheetKind kind, Screen *content);
    void updateSizeClass();
    void fitComposerHolder();
    // A sheet or dialog shows over the window.
    bool boxOpenInWindow() const;

    VorlixViewModel *m_model;

    QHBoxLayout *m_columns = nullptr;
    QWidget *m_sidebarHost = nullptr;
    QPointer<Screen> m_sidebar;
    QStackedWidget *m_detail = nullptr;
    NavigationStack *m_mainStack = nullptr;
    NavigationStack *m_destinationStack = nullptr;
    std::optional<SidebarDestination> m_shownDestination;
    // The section the destination stack holds.
    std::optional<SidebarDestination> m_stackDestination;
    // A section on its way between the split and the panel, and which of the two held sections
    // at the last layout.
    std::optional<ProfileMenuView::CarriedSection> m_carried;
    std::optional<bool> m_sectionsInSplit;
    bool m_destinationRendered = false;
    QWidget *m_mainPage = nullptr;
    bool m_headerInToolbar = false;
    bool m_creditsInToolbar = false;

    ThreadHeaderView *m_header = nullptr;
    WelcomeView *m_welcome = nullptr;
    TimelineView *m_timeline = nullptr;
    ComposerView *m_composer = nullptr;
    QWidget *m_composerHolder = nullptr;
    ThreadBanners *m_banners = nullptr;

    QPointer<Sheet> m_sheet;
    // The desktop's open-file dialog of the upload entries, while it is open.
    QPointer<QDialog> m_filePicker;
    std::optional<NavigationModel::SheetKind> m_sheetKind;
    QPointer<VorlixView> m_pushedThread;
    QPointer<Screen> m_profileMenu;
    // The open panel's slide; it belongs to the panel.
    QPointer<FadeReveal> m_profileSlide;
    // Keeps the keyboard out of what the open panel covers; it belongs to the panel.
    QPointer<KeyboardCover> m_profileCover;
    bool m_watchingSwipes = false;
    std::optional<QPointF> m_swipeStart;
    bool m_swiping = false;
};

} // namespace brevanto
