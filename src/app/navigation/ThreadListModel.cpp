#include "ThreadListModel.h"

#include "app/state/MacNotifications.h"
#include "app/state/MacUserInfo.h"

#include "platform/AppError.h"
#include "threads/ThreadsManager.h"

#include "platform/ApiKeyProvider.h"
#include "platform/Catalog.h"
#include "platform/Console.h"
#include "platform/NotificationBus.h"
#include "platform/SignalWait.h"

#include <QPointer>

namespace brevanto {

using namespace MacNotification;

namespace {

constexpr int listLimit = 50;

QString textualForm(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

ThreadListModel::ThreadListModel(ThreadsManager &threads, NotificationBus &bus, ApiKey apiKey, Host host,
                                 QObject *parent)
    : QObject(parent)
    , m_threads(threads)
    , m_bus(bus)
    , m_apiKey(std::move(apiKey))
    , m_host(std::move(host))
{
    for (auto signal : {&ThreadsManager::threadsChanged, &ThreadsManager::isLoadingChanged,
                        &ThreadsManager::errorChanged})
        connect(&threads, signal, this, &ThreadListModel::changed);

    bus.addObserver(macSearchTextChanged, this, [this](const QVariantMap &info) {
        setSearchText(MacUserInfo::text(info, MacNotificationKey::text));
    });
    // Another section replaces the list, so an opened thread closes.
    bus.addObserver(macDetailViewChanged, this, [this](const QVariantMap &) { setNavigateToThread(false); });
    bus.addObserver(macThreadsSelectMode, this, [this](const QVariantMap &) { enterSelectMode(); });
    bus.addObserver(macThreadsMenu, this, [this](const QVariantMap &info) {
        const QString action = MacUserInfo::text(info, MacNotificationKey::action);
        if (action == QStringLiteral("newThread"))
            startNewThread();
        else if (action == QStringLiteral("refresh"))
            reload();
    });
}

ThreadListModel::~ThreadListModel()
{
    // The toolbar shows an opened thread's title and back button until it hears the thread close;
    // a list that goes away (a sign-out, another section) closes it too.
    if (m_navigateToThread && m_openedThread)
        m_bus.post(macThreadDetailChanged);
}

QList<Thread> ThreadListModel::filter(const QList<Thread> &threads, const QString &searchText)
{
    if (searchText.isEmpty())
        return threads;
    const QString needle = searchText.toLower();
    QList<Thread> matches;
    for (const Thread &thread : threads) {
        if (thread.title && thread.title->toLower().contains(needle))
            matches << thread;
    }
    return matches;
}

ThreadListModel::Content ThreadListModel::contentFor(bool isLoading, bool hasError, bool hasThreads, bool hasMatches,
                                                     bool isSearching)
{
    if (isLoading && !hasThreads)
        return Content::loading;
    if (hasError)
        return Content::error;
    if (!hasThreads)
        return Content::empty;
    if (!hasMatches && isSearching)
        return Content::noResults;
    return Content::list;
}

ThreadListModel::Content ThreadListModel::content() const
{
    return contentFor(m_threads.isLoading(), m_threads.error().has_value(), !m_threads.threads().isEmpty(),
                      !filteredThreads().isEmpty(), !m_searchText.isEmpty());
}

QList<Thread> ThreadListModel::filteredThreads() const
{
    return filter(m_threads.threads(), m_searchText);
}

bool ThreadListModel::isHighlighted(const QString &threadId) const
{
    return m_selectedThreadId == threadId || m_contextMenuThreadId == threadId;
}

void ThreadListModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT changed();
}

void ThreadListModel::setContextMenuThreadId(std::optional<QString> threadId)
{
    if (threadId == m_contextMenuThreadId)
        return;
    m_contextMenuThreadId = std::move(threadId);
    Q_EMIT changed();
}

QCoro::Task<> ThreadListModel::loadThreads()
{
    return load(true);
}

QCoro::Task<> ThreadListModel::load(bool mayWaitForKey)
{
    QPointer<ThreadListModel> self(this);
    ThreadsManager *threads = &m_threads;
    // A create, list or message fetch of the store is under way: load after it, not never.
    while (threads->isLoading()) {
        if (!co_await SignalWait(threads, &ThreadsManager::isLoadingChanged) || !self)
            co_return;
    }
    if (mayWaitForKey) {
        // The list may be asked for just before the account published its key.
        const bool ready =
            co_await ApiKeyProvider::waitForKey(QStringLiteral("API not configured yet, waiting..."), {}, m_apiKey);
        if (self && ready)
            co_await load(false);
        co_return;
    }
    const std::optional<QString> key = m_apiKey();
    if (key && !key->isEmpty()) {
        const quint64 session = threads->generation();
        try {
            co_await threads->fetchThreads(std::nullopt, std::nullopt, listLimit);
            Console::line(QStringLiteral("Threads loaded: ") + QString::number(threads->threads().size()));
        } catch (const std::exception &error) {
            Console::line(QStringLiteral("Failed to load threads: ") + textualForm(error));
            // A failure that arrives after a sign-out belongs to the account that asked.
            if (threads->generation() == session)
                threads->setError(L("failed_to_load_threads_error %@", {describe(std::current_exception())}));
        }
    }
}

QCoro::Task<> ThreadListModel::reload()
{
    QPointer<ThreadListModel> self(this);
    ThreadsManager *threads = &m_threads;
    if (threads->isLoading()) {
        // What is loading now may have started before the change this refresh is for: load once
        // more after it. Asked again meanwhile, that one more load serves both.
        if (m_reloadQueued)
            co_return;
        m_reloadQueued = true;
        while (threads->isLoading()) {
            if (!co_await SignalWait(threads, &ThreadsManager::isLoadingChanged) || !self)
                co_return;
        }
        m_reloadQueued = false;
    }
    const std::optional<QString> key = m_apiKey();
    if (!key || key->isEmpty())
        co_return;
    const quint64 session = threads->generation();
    try {
        co_await threads->fetchThreads(std::nullopt, std::nullopt, listLimit);
    } catch (const std::exception &error) {
        Console::line(QStringLiteral("Failed to refresh threads: ") + textualForm(error));
        // Asked for by the person: the failure shows, the list stays as it was.
        if (self && threads->generation() == session)
            Q_EMIT errorAlert(describe(std::current_exception()));
    }
}

QCoro::Task<> ThreadListModel::retry()
{
    m_threads.setError(std::nullopt);
    co_await loadThreads();
}

void ThreadListModel::tap(const QString &threadId)
{
    if (m_isSelectMode) {
        if (!m_selectedThreadIds.remove(threadId))
            m_selectedThreadIds.insert(threadId);
        Q_EMIT changed();
        return;
    }
    m_selectedThreadId = threadId;
    setNavigateToThread(true);
    Q_EMIT changed();
}

void ThreadListModel::contextMenuShown(const QString &threadId)
{
    setContextMenuThreadId(threadId);
}

QCoro::Task<> ThreadListModel::deleteThread(QString threadId)
{
    QPointer<ThreadListModel> self(this);
    try {
        co_await m_threads.deleteThread(threadId);
    } catch (const std::exception &) {
        // The row stays, as the store keeps a thread it could not delete, and the list says why.
        if (self)
            Q_EMIT deleteFailed(1, 1, describe(std::current_exception()));
    }
}

void ThreadListModel::beginCopy(const Thread &thread)
{
    m_threadToCopy = thread;
    const QString name = (thread.title ? *thread.title : L("untitled_thread")) + QLatin1Char(' ') + L("copy_suffix");
    Q_EMIT copyPromptRequested(name);
}

QCoro::Task<> ThreadListModel::confirmCopy(QString name)
{
    if (!m_threadToCopy)
        co_return;
    QPointer<ThreadListModel> self(this);
    ThreadsManager *threads = &m_threads;
    const QString id = m_threadToCopy->id;
    try {
        co_await threads->copyThread(id, name);
    } catch (const std::exception &error) {
        Console::line(QStringLiteral("Failed to copy thread: ") + textualForm(error));
        if (self) {
            Q_EMIT errorAlert(describe(std::current_exception()));
            setContextMenuThreadId(std::nullopt);
        }
        co_return;
    }
    if (self)
        setContextMenuThreadId(std::nullopt);
    // The copy shows already; the list is read again for the service's order. That read's
    // failure is the list's, not the copy's.
    const quint64 session = threads->generation();
    try {
        co_await threads->fetchThreads(std::nullopt, std::nullopt, listLimit);
    } catch (const std::exception &) {
        if (self && threads->generation() == session)
            Q_EMIT copiedButNotRead(describe(std::current_exception()));
    }
}

void ThreadListModel::beginRename(const Thread &thread)
{
    m_threadToRename = thread;
    Q_EMIT renamePromptRequested(thread.title.value_or(QString()));
}

QCoro::Task<> ThreadListModel::confirmListRename(QString title)
{
    if (!m_threadToRename)
        co_return;
    QPointer<ThreadListModel> self(this);
    try {
        co_await m_threads.renameThread(m_threadToRename->id, title);
    } catch (const std::exception &error) {
        Console::line(QStringLiteral("Failed to rename thread: ") + textualForm(error));
        if (self)
            Q_EMIT errorAlert(describe(std::current_exception()));
    }
    if (self)
        setContextMenuThreadId(std::nullopt);
}

void ThreadListModel::promptClosed()
{
    setContextMenuThreadId(std::nullopt);
}

void ThreadListModel::enterSelectMode()
{
    if (m_isSelectMode)
        return;
    m_isSelectMode = true;
    announceTitle();
    Q_EMIT selectModeChanged(true);
    Q_EMIT changed();
}

void ThreadListModel::exitSelectMode()
{
    m_isSelectMode = false;
    m_selectedThreadIds.clear();
    announceTitle();
    Q_EMIT selectModeChanged(true);
    Q_EMIT changed();
}

void ThreadListModel::announceTitle()
{
    // Where the window's toolbar names the list, select mode's title shows there.
    QVariantMap info{{MacNotificationKey::detail, QStringLiteral("threads")}};
    if (m_isSelectMode)
        info.insert(MacNotificationKey::title, L("Select Threads"));
    m_bus.post(MacNotification::macListTitleChanged, info);
}

QCoro::Task<> ThreadListModel::deleteSelectedThreads()
{
    QPointer<ThreadListModel> self(this);
    ThreadsManager *threads = &m_threads;
    const QSet<QString> marked = m_selectedThreadIds;
    qsizetype failed = 0;
    QString firstFailure;
    for (const QString &id : marked) {
        try {
            co_await threads->deleteThread(id);
        } catch (const std::exception &) {
            // One failure does not stop the others; its thread stays in the list.
            if (failed++ == 0)
                firstFailure = describe(std::current_exception());
        }
    }
    if (!self)
        co_return;
    m_selectedThreadIds.clear();
    m_isSelectMode = false;
    announceTitle();
    Q_EMIT selectModeChanged(false);
    Q_EMIT changed();
    // What stayed is said, with the first reason: the list shows which went.
    if (failed > 0)
        Q_EMIT deleteFailed(failed, marked.size(), firstFailure);
}

void ThreadListModel::startNewThread()
{
    m_threads.clearCurrentThread();
    m_host.dismiss();
    if (m_host.closeProfileMenu)
        m_host.closeProfileMenu();
}

void ThreadListModel::createThreadFromEmptyState()
{
    if (m_host.closeProfileMenu)
        m_host.closeProfileMenu();
    else
        m_host.dismiss();
}

void ThreadListModel::setNavigateToThread(bool navigate)
{
    if (navigate) {
        m_navigateToThread = true;
        // The thread screen opens for the thread as the list has it now, or for nothing.
        m_openedThread.reset();
        for (const Thread &thread : m_threads.threads()) {
            if (thread.id == m_selectedThreadId) {
                m_openedThread = thread;
                break;
            }
        }
        if (m_openedThread) {
            observeOpenedThread(true);
            m_bus.post(macThreadDetailChanged,
                       {{MacNotificationKey::title, m_openedThread->title.value_or(QStringLiteral("Thread"))}});
        }
        Q_EMIT openedThreadChanged();
        return;
    }
    if (!m_navigateToThread)
        return;
    m_navigateToThread = false;
    const bool wasShown = m_openedThread.has_value();
    m_openedThread.reset();
    m_selectedThreadId.reset();
    if (wasShown) {
        observeOpenedThread(false);
        m_bus.post(macThreadDetailChanged);
    }
    Q_EMIT openedThreadChanged();
    Q_EMIT changed();
}

void ThreadListModel::observeOpenedThread(bool observe)
{
    const QStringList names = {macThreadDetailBack, macThreadOptionsMenu, macThreadRename, macThreadDelete};
    if (!observe) {
        for (const QString &name : names)
            m_bus.removeObserver(this, name);
        return;
    }
    m_bus.addObserver(macThreadDetailBack, this, [this](const QVariantMap &) { closeThread(); });
    m_bus.addObserver(macThreadOptionsMenu, this, [this](const QVariantMap &) { Q_EMIT threadOptionsRequested(); });
    m_bus.addObserver(macThreadRename, this, [this](const QVariantMap &) {
        if (m_openedThread)
            Q_EMIT openThreadRenameRequested(m_openedThread->title.value_or(QString()));
    });
    m_bus.addObserver(macThreadDelete, this, [this](const QVariantMap &) { Q_EMIT openThreadDeleteRequested(); });
}

void ThreadListModel::closeThread()
{
    setNavigateToThread(false);
}

QCoro::Task<> ThreadListModel::renameOpenThread(QString title)
{
    if (!m_openedThread)
        co_return;
    QPointer<ThreadListModel> self(this);
    const QString id = m_openedThread->id;
    std::optional<Thread> renamed;
    try {
        renamed = co_await m_threads.renameThread(id, title);
    } catch (const std::exception &) {
        // The toolbar keeps the title the service still has.
        if (self)
            Q_EMIT errorAlert(describe(std::current_exception()));
        co_return;
    }
    // Nothing when a rename made since is newer: the toolbar shows that one's title already.
    if (!self || !renamed || !m_openedThread || m_openedThread->id != id)
        co_return;
    const QString shown = renamed->title.value_or(title);
    m_openedThread->title = shown;
    m_bus.post(macThreadDetailChanged, {{MacNotificationKey::title, shown}});
}

QCoro::Task<> ThreadListModel::deleteOpenThread()
{
    if (!m_openedThread)
        co_return;
    QPointer<ThreadListModel> self(this);
    const QString id = m_openedThread->id;
    try {
        co_await m_threads.deleteThread(id);
    } catch (const std::exception &) {
        // The thread still exists: stay on it and say why.
        if (self)
            Q_EMIT deleteFailed(1, 1, describe(std::current_exception()));
        co_return;
    }
    if (self && m_openedThread && m_openedThread->id == id)
        closeThread();
}

QString ThreadListModel::bulkDeleteTitle(qsizetype count)
{
    return L("Delete %lld thread%@?", {qlonglong(count), count == 1 ? QString() : QStringLiteral("s")});
}

QString ThreadListModel::deleteFailureTitle(qsizetype failed, qsizetype asked)
{
    if (asked == 1)
        return L("Could not delete thread");
    return L("Could not delete %lld of %lld threads", {qlonglong(failed), qlonglong(asked)});
}

} // namespace brevanto
