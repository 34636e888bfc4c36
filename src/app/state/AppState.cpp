#include "AppState.h"

#include "platform/ResetRegistry.h"

namespace brevanto {

AppState::AppState(QObject *parent)
    : QObject(parent)
{
    // Files and a thread meant for one account must not reach the next one after sign-out. A
    // request made before anybody signed in (a link that started the application) waits for
    // whoever signs in: nothing here outlives the run, so the start-up clean-up passes it by.
    ResetRegistry::add(
        this,
        [this] {
            setPendingAttachments({});
            setShouldNavigateToNewTask(false);
            setPendingNotificationThreadId(std::nullopt);
        },
        ResetRegistry::Holds::thisRunsRequests);
}

void AppState::setPendingAttachments(QList<PendingAttachment> attachments)
{
    m_pendingAttachments = std::move(attachments);
    Q_EMIT pendingAttachmentsChanged();
}

void AppState::appendPendingAttachments(const QList<PendingAttachment> &attachments)
{
    m_pendingAttachments.append(attachments);
    Q_EMIT pendingAttachmentsChanged();
}

void AppState::setShouldNavigateToNewTask(bool value)
{
    m_shouldNavigateToNewTask = value;
    Q_EMIT shouldNavigateToNewTaskChanged();
    if (value && m_shouldNavigateToNewTask)
        Q_EMIT newTaskRequested(m_pendingAttachments);
}

void AppState::requestNewTask(const QList<PendingAttachment> &attachments)
{
    if (!attachments.isEmpty())
        appendPendingAttachments(attachments);
    setShouldNavigateToNewTask(true);
}

void AppState::setPendingNotificationThreadId(std::optional<QString> threadId)
{
    m_pendingNotificationThreadId = std::move(threadId);
    Q_EMIT pendingNotificationThreadIdChanged();
}

} // namespace brevanto
