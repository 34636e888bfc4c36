#pragma once

#include "PendingAttachment.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace brevanto {

// The app-wide state through which screens that hold no reference to each other pass requests:
// files for a new task, the request to start that task, and the thread a tapped notification
// names. One instance, made by the application and handed to every screen; main thread only.
//
// Hand-over order: a producer writes pendingAttachments first and raises shouldNavigateToNewTask
// after, so observers of the flag find the list complete. The thread screen takes the list,
// empties it and only then lowers the flag. Every assignment is announced, also of an equal value.
class AppState : public QObject {
    Q_OBJECT
public:
    explicit AppState(QObject *parent = nullptr);

    const QList<PendingAttachment> &pendingAttachments() const { return m_pendingAttachments; }
    void setPendingAttachments(QList<PendingAttachment> attachments);
    // What the file screens do: add to whatever is waiting.
    void appendPendingAttachments(const QList<PendingAttachment> &attachments);

    bool shouldNavigateToNewTask() const { return m_shouldNavigateToNewTask; }
    // Raising the flag also announces newTaskRequested with the waiting files.
    void setShouldNavigateToNewTask(bool value);
    // Asks for the new-task screen with `attachments` added to the waiting files, in one step.
    void requestNewTask(const QList<PendingAttachment> &attachments = {});

    const std::optional<QString> &pendingNotificationThreadId() const { return m_pendingNotificationThreadId; }
    void setPendingNotificationThreadId(std::optional<QString> threadId);

Q_SIGNALS:
    void pendingAttachmentsChanged();
    void shouldNavigateToNewTaskChanged();
    // The new-task screen is asked for, with every file waiting for it: the one place a screen
    // needs to listen, whichever order a producer wrote the list and the flag in.
    void newTaskRequested(const QList<brevanto::PendingAttachment> &attachments);
    void pendingNotificationThreadIdChanged();

private:
    QList<PendingAttachment> m_pendingAttachments;
    bool m_shouldNavigateToNewTask = false;
    std::optional<QString> m_pendingNotificationThreadId;
};

} // namespace brevanto
