#pragma once

#include "AttachmentItem.h"
#include "PickerModel.h"

#include "app/navigation/SidebarDestination.h"
#include "app/state/PendingAttachment.h"
#include "model/Agent.h"
#include "model/StreamEvent.h"
#include "model/Thread.h"
#include "rendering/MessageBubble.h"
#include "threads/WorkLogEntry.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

namespace brevanto {

class AgentsManager;
class APIClient;
class AppState;
class AuthManager;
class BillingManager;
class EnvironmentsManager;
class NotificationBus;
class StoredSelection;
class ThreadsManager;

// What the thread screen shows and does, without pixels: the composer, sending a task, the rows of
// the current thread, opening and following a stored thread, agent and environment selection with
// pre-warming, the daily briefing, the greeting and account states, banners, sheets and the split
// layout's navigation. VorlixView draws it; tests drive it directly.
//
// Related flags share one change signal (the sheets, the banners, the greeting...): the screen
// redraws the affected part as a whole, so finer signals would buy nothing.
class VorlixViewModel : public QObject {
    Q_OBJECT
public:
    // The stores the screen reads; the application's shared ones unless a test brings its own.
    struct Stores {
        ThreadsManager *threads;
        EnvironmentsManager *environments;
        AgentsManager *agents;
        BillingManager *billing;
        APIClient *apiClient;
        StoredSelection *selection;
        NotificationBus *bus;
        static Stores shared();
    };

    enum class SizeClass { compact, regular };
    enum class ColumnVisibility { doubleColumn, detailOnly };
    // Which frame the screen builds: the composer and thread alone (a stored thread), the split
    // view with the sidebar, or one navigation stack.
    enum class Layout { threadOnly, split, stack };
    // What the middle of the screen shows.
    enum class ContentMode { loading, welcome, messages };
    // The welcome area's state of the account set-up.
    enum class AccountState { settingUp, setupError, greeting, loading };
    enum class SendSymbol { progress, stop, send };

    // A stored message's row: its identity in the list and what its bubble shows.
    struct MessageRow {
        QString id;
        MessageBubble::Fields bubble;
        bool showsCreatedFiles = false;
    };
    // The row under the stored ones while a reply arrives: the streaming bubble, or "Thinking...".
    struct StreamingRow {
        enum class Kind { bubble, thinking };
        Kind kind = Kind::thinking;
        MessageBubble::Fields bubble;
        // "streaming" or "loading".
        QString id;
    };

    // The new-task screen.
    VorlixViewModel(AppState &appState, AuthManager &authManager, Stores stores = Stores::shared(),
                    QObject *parent = nullptr);
    // The screen of a stored thread.
    VorlixViewModel(Thread existingThread, AppState &appState, AuthManager &authManager,
                    Stores stores = Stores::shared(), QObject *parent = nullptr);
    ~VorlixViewModel() override;

    AppState &appState() const { return m_appState; }
    AuthManager &authManager() const { return m_auth; }
    const Stores &stores() const { return m_stores; }
    const std::optional<Thread> &existingThread() const { return m_existingThread; }
    bool isNewTaskScreen() const { return !m_existingThread; }

    // --- composer
    const QString &taskInput() const { return m_taskInput; }
    void setTaskInput(const QString &text);
    bool hasUsedShiftEnter() const { return m_hasUsedShiftEnter; }
    void setHasUsedShiftEnter(bool used);
    bool isInputFocused() const { return m_isInputFocused; }
    void setInputFocused(bool focused);
    const QList<AttachmentItem> &attachments() const { return m_attachments; }
    void removeAttachment(const QUuid &id);
    const EnabledSkills &enabledSkills() const { return m_enabledSkills; }
    void setEnabledSkills(const EnabledSkills &skills);

    // --- selection (stored in the user defaults)
    std::optional<QString> selectedAgentId() const;
    void setSelectedAgentId(const std::optional<QString> &id);
    std::optional<QString> selectedEnvironmentId() const;
    void setSelectedEnvironmentId(const std::optional<QString> &id);
    // The stored agent, or the first listed one while none is stored; a stored id that matches
    // nothing gives none.
    std::optional<Agent> selectedAgent() const;
    QString selectedEnvironmentName() const;
    // The chip's text: the selected agent's name or "select_agent".
    QString agentChipText() const;
    // What the two picker sheets show; they follow the stores while open.
    PickerModel &agentPicker() { return m_agentPicker; }
    PickerModel &environmentPicker() { return m_environmentPicker; }

    // --- account, greeting and header
    QString userFirstName() const;
    static const QStringList &greetingKeys();
    int greetingIndex() const { return m_greetingIndex; }
    QString greetingText() const;
    QString planBadgeText() const;
    AccountState accountState() const;
    qint64 remainingTokens() const;
    QString remainingTokensText() const;
    // The principal toolbar item: the agent chip's text, or the stored thread's title.
    QString headerTitle() const;
    bool showsProfileButton() const { return isNewTaskScreen(); }
    bool toolbarHasItems() const;
    bool showGreeting() const { return m_showGreeting; }
    bool showInputBar() const { return m_showInputBar; }
    static bool greetingRevealPlayed();
    // Tests begin each case as a fresh process would.
    static void setGreetingRevealPlayed(bool played);
    void scheduleGreetingReveal();
    void retryAPIKey();

    // --- briefing
    bool briefingAvailable() const { return m_briefingAvailable; }
    const std::optional<QString> &briefingUrl() const { return m_briefingUrl; }
    const std::optional<QString> &briefingDate() const { return m_briefingDate; }
    QCoro::Task<> loadBriefingURL();

    // --- sending
    void sendMessage();
    void sendOrStop();
    // From the send until the service has the message (or refused it): a second send waits.
    bool isSendInFlight() const { return m_sendInFlight; }
    bool isSendButtonActive() const;
    bool isSendButtonDisabled() const;
    SendSymbol sendSymbol() const;
    QString sendButtonAccessibilityLabel() const;
    QString sendButtonAccessibilityHint() const;
    bool showThinkingIndicator() const { return m_showThinkingIndicator; }
    static void logStreamEvent(const StreamEvent &event);

    // --- banners
    bool isShowingError() const { return m_showError; }
    const QString &errorMessage() const { return m_errorMessage; }
    // The one way the screen reports a failure: the banner with `message`, hidden 5 s later.
    void showError(const QString &message);
    void dismissError();
    bool showOutOfTokens() const { return m_showOutOfTokens; }
    void dismissOutOfTokens();

    // --- content
    ContentMode contentMode() const;
    bool isScrollEnabled() const;
    bool isLoadingThread() const { return m_isLoadingThread; }
    QList<MessageRow> messageRows() const;
    std::optional<StreamingRow> streamingRow() const;

    // --- lifecycle
    void handleAppear();
    void handleDisappear();
    bool isOnScreen() const { return m_onScreen; }

    // --- stored threads and polling
    void openStoredThread(const Thread &thread);
    QCoro::Task<> loadThreadData(Thread thread);
    void notificationThreadRequested(const std::optional<QString> &threadId);
    QCoro::Task<> loadThreadFromNotification(QString threadId);
    const std::optional<Thread> &notificationThread() const { return m_notificationThread; }
    bool navigateToNotificationThread() const { return m_navigateToNotificationThread; }
    void setNavigateToNotificationThread(bool navigate);
    // The pushed stored-thread screen goes away: its back control, or a new chat.
    void closeNotificationThread() { setNavigateToNotificationThread(false); }
    // A stored-thread screen pushed over another shows a back control that asks its host to pop it.
    bool canGoBack() const { return m_canGoBack; }
    void setCanGoBack(bool canGoBack);
    void goBack() { Q_EMIT backRequested(); }
    bool isPollingLogs() const { return m_isPollingLogs; }
    void startLogPolling(const QString &threadId);
    void stopLogPolling();
    static constexpr int pollIntervalMs = 1500;

    // --- selection restore and pre-warming
    QCoro::Task<> restoreEnvironmentSelection();
    QCoro::Task<> restoreAgentSelection();
    void prewarmContainer(const QString &environmentId, const std::optional<QString> &agentId);
    void checkPendingAttachments();
    void processPendingAttachments(const QList<PendingAttachment> &pending);

    // --- layout and navigation
    std::optional<SizeClass> horizontalSizeClass() const { return m_sizeClass; }
    void setHorizontalSizeClass(std::optional<SizeClass> sizeClass);
    Layout layout() const;
    ColumnVisibility sidebarVisibility() const { return m_sidebarVisibility; }
    std::optional<SidebarDestination> sidebarSelection() const { return m_sidebarSelection; }
    void toggleSidebarColumn();
    void collapseSidebar();
    void selectDestination(SidebarDestination destination);
    void leaveDestination();
    void startNewChat();
    void postDetailChange(std::optional<SidebarDestination> selection);
    void handleNewTaskRequest(bool requested);
    // A request for the new-task screen with the files it carries.
    void takeNewTaskRequest(QList<PendingAttachment> attachments);
    void pressProfileButton();
    // The profile panel lies over the screen: only in a compact window, while its flag is set.
    bool showsProfileMenuOverlay() const;
    // The end of a drag over the screen: where it began and how far it went, in points.
    void handleEdgeSwipe(qreal startX, qreal translationX);

    // --- sheets
    enum class SheetKind {
        agentPicker,
        environmentPicker,
        profileMenu,
        plusMenu,
        attachFiles,
        skills,
        planTask,
        fileBrowserForAttachment,
        fileUploadPicker,
        photoPickerForAttachment,
        briefingPreview,
    };
    bool isSheetShown(SheetKind sheet) const;
    void setSheetShown(SheetKind sheet, bool shown);
    // The plus menu's and attach-files sheet's entries: close the menu, open the next sheet.
    void chooseFromMenu(SheetKind from, SheetKind next);

Q_SIGNALS:
    void taskInputChanged();
    void composerChanged();
    void attachmentsChanged();
    void selectionChanged();
    void greetingChanged();
    void briefingChanged();
    void bannersChanged();
    void thinkingChanged();
    void loadingThreadChanged();
    void pollingChanged();
    void layoutChanged();
    void sheetsChanged();
    void notificationNavigationChanged();
    // The detail column's destination changed: the split layout builds its screen afresh.
    void destinationChanged();
    void backRequested();

private:
    struct SendSnapshot {
        QString environmentId;
        QString title;
        QString content;
        QList<MessageAttachment> attachments;
        qint64 sendStart = 0;
        // What the composer held, given back when the service does not take the message.
        QString typed;
        QList<AttachmentItem> items;
    };

    void connectStores();
    void observeMacNotifications(bool observe);
    QCoro::Task<> startTask(SendSnapshot snapshot);
    void giveBackToComposer(const SendSnapshot &snapshot);
    QCoro::Task<> stopAndReload();
    QCoro::Task<> revealThinkingIndicator();
    QCoro::Task<> revealGreeting();
    QCoro::Task<> hideErrorLater();
    QCoro::Task<> pollLogs(QString threadId, quint64 ticket);
    QCoro::Task<> delayedPendingAttachmentCheck(quint64 appearance);
    void startTaskIfAPIKeyPresent(QCoro::Task<> (VorlixViewModel::*body)());
    void apiKeyChanged();
    void apiKeyLoadingChanged(bool loading);
    void environmentSelectionChanged();
    void agentSelectionChanged();
    void setSidebarSelection(std::optional<SidebarDestination> selection);
    void setShowGreeting(bool shown);
    void setShowInputBar(bool shown);
    void setShowThinkingIndicator(bool shown);
    void setLoadingThread(bool loading);
    void setPollingLogs(bool polling);
    void setShowErrorFlag(bool shown);
    void setShowOutOfTokens(bool shown);
    void setAttachments(QList<AttachmentItem> attachments);
    void mapSendFailure(const std::exception_ptr &failure);
    QString rowAgentName() const;
    QString rowEnvironmentName() const;
    std::optional<QString> rowEnvironmentId() const;

    void refreshAgentPicker();
    void refreshRowNames();
    void refreshEnvironmentPicker();

    AppState &m_appState;
    AuthManager &m_auth;
    Stores m_stores;
    PickerModel m_agentPicker;
    PickerModel m_environmentPicker;
    // The agent's and environment's names of the rows, kept while the selection stays.
    QPair<QString, QString> m_rowNames;
    QUuid m_streamingRowId = QUuid::createUuid();
    std::optional<Thread> m_existingThread;

    QString m_taskInput;
    bool m_hasUsedShiftEnter = false;
    bool m_isInputFocused = false;
    QList<AttachmentItem> m_attachments;
    EnabledSkills m_enabledSkills;

    std::optional<SizeClass> m_sizeClass;
    ColumnVisibility m_sidebarVisibility = ColumnVisibility::doubleColumn;
    std::optional<SidebarDestination> m_sidebarSelection;
    bool m_observingMacNotifications = false;

    bool m_showError = false;
    QString m_errorMessage;
    bool m_showOutOfTokens = false;
    bool m_isLoadingThread = false;
    bool m_isPollingLogs = false;
    bool m_showGreeting = false;
    bool m_showInputBar = false;
    bool m_showThinkingIndicator = false;
    bool m_sendInFlight = false;
    bool m_canGoBack = false;
    // After a stop the screen shows the thread as the service kept it: the last reply carries
    // the reloaded run log, as on a stored thread.
    bool m_showsStoredRun = false;
    std::optional<Thread> m_notificationThread;
    bool m_navigateToNotificationThread = false;
    QSet<int> m_shownSheets;

    bool m_briefingAvailable = false;
    std::optional<QString> m_briefingUrl;
    std::optional<QString> m_briefingDate;

    int m_greetingIndex;
    bool m_onScreen = false;
    // Bumped by every appearance and disappearance: work begun for one showing of the screen
    // (loading a stored thread, the pending-attachment check) ends quietly after the next.
    quint64 m_appearance = 0;
    // Bumped by every start and stop of polling; a poll runs only while its ticket is current.
    quint64 m_pollTicket = 0;
    // Whether this screen's poll raised the store's streaming flag, so that leaving lowers only
    // what the screen itself raised.
    bool m_pollOwnsStreaming = false;
};

} // namespace brevanto
