#pragma once

#include "model/Thread.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace brevanto {

class NotificationBus;
class ThreadsManager;

// The thread list without pixels: what it shows (filter and state), its selection, its prompts
// and every request it makes of the thread store. It also serves the toolbar of a thread opened
// from the list, because the thread screen knows nothing of the list around it.
class ThreadListModel : public QObject {
    Q_OBJECT
public:
    // What the list shows, the first that applies.
    enum class Content { loading, error, empty, noResults, list };

    struct Host {
        // Takes the list away: the profile panel closes, the thread screen drops its section.
        std::function<void()> closeProfileMenu;
        // Leaves the screen where a host pushed it.
        std::function<void()> dismiss = [] {};
    };
    using ApiKey = std::function<std::optional<QString>()>;

    ThreadListModel(ThreadsManager &threads, NotificationBus &bus, ApiKey apiKey, Host host, QObject *parent = nullptr);
    ~ThreadListModel() override;

    static QList<Thread> filter(const QList<Thread> &threads, const QString &searchText);
    static Content contentFor(bool isLoading, bool hasError, bool hasThreads, bool hasMatches, bool isSearching);

    ThreadsManager &threads() const { return m_threads; }
    Content content() const;
    QList<Thread> filteredThreads() const;

    const QString &searchText() const { return m_searchText; }
    bool isSelectMode() const { return m_isSelectMode; }
    const QSet<QString> &selectedThreadIds() const { return m_selectedThreadIds; }
    const std::optional<QString> &selectedThreadId() const { return m_selectedThreadId; }
    const std::optional<QString> &contextMenuThreadId() const { return m_contextMenuThreadId; }
    // The row is highlighted: opened from the list, or its context menu is open.
    bool isHighlighted(const QString &threadId) const;
    // The thread shown over the list, when one is open and still in the store's list.
    const std::optional<Thread> &openedThread() const { return m_openedThread; }
    bool navigateToThread() const { return m_navigateToThread; }

    // Loads the list when the screen appears. Waits for a thread-store request already under way
    // instead of skipping the load, and for the API key once, one second.
    QCoro::Task<> loadThreads();
    // The person's refresh (F5, the menu): the list stays while it loads; a failure is alerted.
    QCoro::Task<> reload();
    // Clears the failure and loads again.
    QCoro::Task<> retry();

    // Rows.
    void tap(const QString &threadId);
    void contextMenuShown(const QString &threadId);
    QCoro::Task<> deleteThread(QString threadId);
    // Starts the copy prompt; `copyPromptRequested` carries the proposed name.
    void beginCopy(const Thread &thread);
    QCoro::Task<> confirmCopy(QString name);
    void beginRename(const Thread &thread);
    QCoro::Task<> confirmListRename(QString title);
    // A copy or rename prompt closed, whichever way: the row's highlight ends.
    void promptClosed();

    void enterSelectMode();
    void exitSelectMode();
    QCoro::Task<> deleteSelectedThreads();

    void startNewThread();
    // The empty state's "Create Thread": leaves the list, keeps the current thread.
    void createThreadFromEmptyState();

    // The opened thread.
    void closeThread();
    QCoro::Task<> renameOpenThread(QString title);
    QCoro::Task<> deleteOpenThread();

    // The bulk-delete confirmation's title for `count` marked threads.
    static QString bulkDeleteTitle(qsizetype count);
    // The title of the alert that tells `failed` of `asked` threads were not deleted.
    static QString deleteFailureTitle(qsizetype failed, qsizetype asked);

Q_SIGNALS:
    // Select mode turned on or off, before the `changed()` that shows it; `animated` when the
    // change should play out (the menu, the toolbar, "Done" and cancel) rather than show at once
    // (the end of a bulk delete).
    void selectModeChanged(bool animated);
    // Any change of what the list shows (store data or view state).
    void changed();
    void openedThreadChanged();
    void copyPromptRequested(const QString &proposedName);
    void renamePromptRequested(const QString &title);
    // The opened thread's options, rename prompt and delete confirmation.
    void threadOptionsRequested();
    void openThreadRenameRequested(const QString &title);
    void openThreadDeleteRequested();
    // A failure the person must see: the text is the error's description.
    void errorAlert(const QString &message);
    // A copy was made, and the list read after it failed: told as done, with the read's reason.
    void copiedButNotRead(const QString &reason);
    // `failed` of the `asked` threads to delete (a row's, the marked ones, the opened one) were
    // not deleted; `reason` is the first failure's description.
    void deleteFailed(qsizetype failed, qsizetype asked, const QString &reason);

private:
    void announceTitle();
    QCoro::Task<> load(bool mayWaitForKey);
    void setNavigateToThread(bool navigate);
    void observeOpenedThread(bool observe);
    void setSearchText(const QString &text);
    void setContextMenuThreadId(std::optional<QString> threadId);

    ThreadsManager &m_threads;
    NotificationBus &m_bus;
    ApiKey m_apiKey;
    Host m_host;

    std::optional<QString> m_selectedThreadId;
    bool m_navigateToThread = false;
    std::optional<Thread> m_openedThread;
    QString m_searchText;
    bool m_isSelectMode = false;
    // A refresh waits for the store's current load; one waiting is enough.
    bool m_reloadQueued = false;
    QSet<QString> m_selectedThreadIds;
    std::optional<QString> m_contextMenuThreadId;
    std::optional<Thread> m_threadToCopy;
    std::optional<Thread> m_threadToRename;
};

} // namespace brevanto
