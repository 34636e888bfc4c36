#pragma once

#include "ThreadScreenStores.h"

#include "app/navigation/SidebarDestination.h"
#include "model/Thread.h"
#include "platform/CollectionReads.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace brevanto {

class AppState;

// Where the thread screen is and what lies over it: the frame for the window's width, the
// sidebar and its destinations, the sheets, the stored thread a notification pushes and the way
// back from it.
class NavigationModel : public QObject {
    Q_OBJECT
public:
    enum class SizeClass { compact, regular };
    enum class ColumnVisibility { doubleColumn, detailOnly };
    // Which frame the screen builds: the composer and thread alone (a stored thread), the split
    // view with the sidebar, or one navigation stack.
    enum class Layout { threadOnly, split, stack };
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

    // `storedThread`: the screen shows one stored thread (no sidebar, no notification route).
    NavigationModel(AppState &appState, ThreadScreenStores stores, bool storedThread, QObject *parent = nullptr);
    ~NavigationModel() override;

    std::optional<SizeClass> horizontalSizeClass() const { return m_sizeClass; }
    void setHorizontalSizeClass(std::optional<SizeClass> sizeClass);
    Layout layout() const;
    ColumnVisibility sidebarVisibility() const { return m_sidebarVisibility; }
    std::optional<SidebarDestination> sidebarSelection() const { return m_sidebarSelection; }
    void toggleSidebarColumn();
    // The window's sidebar button: the sidebar column, or the profile panel in a compact window.
    void toggleSidebar();
    void collapseSidebar();
    void selectDestination(SidebarDestination destination);
    void leaveDestination();
    // The open section goes and the composer shows, wherever the section is: beside the sidebar,
    // or in the compact window's profile panel.
    void leaveSection();
    // A width change carries the open section between the split and the compact window's panel
    // without closing anything in it, and without a word to the toolbar, which goes on naming it.
    // Narrowed: the split holds no section any more and the panel opens over the screen with it.
    void carrySectionToPanel();
    // Widened: the section the panel showed is the split's again and the panel closes.
    void carrySectionToSplit(SidebarDestination destination);
    // The composer's column comes to the front, the sidebar folded away.
    void showComposerColumn();
    void postDetailChange(std::optional<SidebarDestination> selection);
    // The profile button: the sidebar on a wide window, the profile panel on a compact one.
    void pressProfileButton();
    // The profile panel lies over the screen: only in a compact window, while its flag is set.
    bool showsProfileMenuOverlay() const;
    bool toolbarHasItems() const;
    // The end of a drag over the screen: where it began and how far it went, in points.
    void handleEdgeSwipe(qreal startX, qreal translationX);

    bool isSheetShown(SheetKind sheet) const;
    void setSheetShown(SheetKind sheet, bool shown);
    // The plus menu's and attach-files sheet's entries: close the menu, open the next sheet.
    void chooseFromMenu(SheetKind from, SheetKind next);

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

Q_SIGNALS:
    void layoutChanged(NavigationModel::Layout layout);
    void sidebarVisibilityChanged(NavigationModel::ColumnVisibility visibility);
    // The detail column's destination changed: the split layout builds its screen afresh.
    void destinationChanged(std::optional<SidebarDestination> destination);
    void sheetShownChanged(NavigationModel::SheetKind sheet, bool shown);
    void canGoBackChanged(bool canGoBack);
    void notificationNavigationChanged();
    void backRequested();
    // The window's "new chat" command.
    void newChatRequested();
    void profileMenuRequested();
    // A failure the person should read.
    void failed(const QString &message);

private:
    void observeMacNotifications(bool observe);
    void setSidebarSelection(std::optional<SidebarDestination> selection);
    void setSidebarVisibility(ColumnVisibility visibility);

    AppState &m_appState;
    ThreadScreenStores m_stores;
    bool m_storedThread;
    std::optional<SizeClass> m_sizeClass;
    ColumnVisibility m_sidebarVisibility = ColumnVisibility::doubleColumn;
    std::optional<SidebarDestination> m_sidebarSelection;
    bool m_observingMacNotifications = false;
    QSet<int> m_shownSheets;
    std::optional<Thread> m_notificationThread;
    // The reads of the threads notifications named: an answer older than one shown opens nothing.
    CollectionReads m_notificationReads;
    bool m_navigateToNotificationThread = false;
    bool m_canGoBack = false;
};

} // namespace brevanto
