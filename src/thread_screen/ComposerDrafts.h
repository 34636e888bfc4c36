#pragma once

#include "AttachmentItem.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

namespace brevanto {

// What a stored thread's composer holds, per thread, while no screen of the thread is open: a
// thread closed with a task half typed (by Back, Escape, another section) shows it again, files
// and all, when it opens again, as the new-task screen keeps its own. Kept for this run only, and
// forgotten at sign-out.
class ComposerDrafts : public QObject {
    Q_OBJECT
public:
    struct Draft {
        QString text;
        QList<AttachmentItem> attachments;
        // Shift+Return was used in the text: Return goes on breaking lines.
        bool hasUsedShiftEnter = false;

        bool isEmpty() const { return text.isEmpty() && attachments.isEmpty(); }
    };

    static ComposerDrafts &shared();

    // The thread's draft; an empty one when there is none.
    Draft draft(const QString &threadId) const;
    // An empty draft leaves nothing behind.
    void setDraft(const QString &threadId, Draft draft);
    // Every thread's draft forgotten (a sign-out).
    void clear();

private:
    explicit ComposerDrafts(QObject *parent);

    QHash<QString, Draft> m_drafts;
};

} // namespace brevanto
