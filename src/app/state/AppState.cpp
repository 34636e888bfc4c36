#include "AppState.h"

#include "platform/ResetRegistry.h"

namespace brevanto {

AppState::AppState(QObject *parent)
    : QObject(parent)
{
    // Files and a thread meant for one account must not reach the next one after sign-out.
    ResetRegistry::add(this, [this] {
        setPendingAttachments({});
        setShouldNavigateToNewTask(false);
        setPendingNotificationThreadId(std::nullopt);
    });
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
}

void AppState::setPendingNotificationThreadId(std::optional<QString> threadId)
{
    m_pendingNotificationThreadId = std::move(threadId);
    Q_EMIT pendingNotificationThreadIdChanged();
}

} // namespace brevanto
