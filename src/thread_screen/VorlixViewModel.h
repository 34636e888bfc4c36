#pragma once

#include "ComposerModel.h"
#include "NavigationModel.h"
#include "SelectionModel.h"
#include "ThreadScreenStores.h"
#include "TimelineModel.h"
#include "WelcomeModel.h"

#include "app/state/PendingAttachment.h"
#include "model/Thread.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace brevanto {

class AppState;
class AuthManager;

// The thread screen without pixels. It owns one part per concern (the selection, the timeline,
// the composer, the welcome area and the navigation), which VorlixView binds to and tests drive,
// and carries what spans them: showing and leaving the screen, a new chat, the new-task hand-over.
class VorlixViewModel : public QObject {
    Q_OBJECT
public:
    using Stores = ThreadScreenStores;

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

    SelectionModel &selection() const { return *m_selection; }
    TimelineModel &timeline() const { return *m_timeline; }
    ComposerModel &composer() const { return *m_composer; }
    WelcomeModel &welcome() const { return *m_welcome; }
    NavigationModel &navigation() const { return *m_navigation; }

    // The principal toolbar item: the agent chip's text, or the stored thread's title.
    QString headerTitle() const;
    bool showsProfileButton() const { return isNewTaskScreen(); }

    void handleAppear();
    void handleDisappear();
    bool isOnScreen() const { return m_onScreen; }

    void startNewChat();
    void handleNewTaskRequest(bool requested);
    // A request for the new-task screen with the files it carries.
    void takeNewTaskRequest(QList<PendingAttachment> attachments);

Q_SIGNALS:
    void headerTitleChanged(const QString &title);

private:
    VorlixViewModel(std::optional<Thread> existingThread, AppState &appState, AuthManager &authManager, Stores stores,
                    QObject *parent);
    void connectParts();
    void apiKeyChanged();
    void restoreSelections();
    QCoro::Task<> delayedPendingAttachmentCheck(quint64 appearance);

    AppState &m_appState;
    AuthManager &m_auth;
    Stores m_stores;
    std::optional<Thread> m_existingThread;
    SelectionModel *m_selection;
    TimelineModel *m_timeline;
    ComposerModel *m_composer;
    WelcomeModel *m_welcome = nullptr;
    NavigationModel *m_navigation;
    bool m_onScreen = false;
    // Bumped by every appearance and disappearance: the pending-attachment check begun for one
    // showing of the screen ends quietly after the next.
    quint64 m_appearance = 0;
};

} // namespace brevanto
