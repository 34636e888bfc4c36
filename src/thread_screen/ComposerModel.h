#pragma once

#include "AttachmentItem.h"
#include "AttachmentUploader.h"
#include "ThreadScreenStores.h"

#include "app/state/PendingAttachment.h"
#include "model/StreamEvent.h"
#include "model/Thread.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <exception>

namespace brevanto {

class AppState;
class AuthManager;
class SelectionModel;
class TimelineModel;

// The composer: the typed task, its files and skills, sending it (one send at a time), the send
// button's state, giving a task the service did not take back, and the banners a failure raises.
class ComposerModel : public QObject {
    Q_OBJECT
public:
    enum class SendSymbol { progress, stop, send };
    // What the send button shows and does.
    struct SendState {
        bool active = false;
        bool disabled = true;
        SendSymbol symbol = SendSymbol::send;
        QString accessibilityLabel;
        QString accessibilityHint;
        friend bool operator==(const SendState &, const SendState &) = default;
    };

    ComposerModel(AppState &appState, AuthManager &authManager, ThreadScreenStores stores, SelectionModel &selection,
                  TimelineModel &timeline, QObject *parent = nullptr);

    const QString &taskInput() const { return m_taskInput; }
    void setTaskInput(const QString &text);
    bool hasUsedShiftEnter() const { return m_hasUsedShiftEnter; }
    void setHasUsedShiftEnter(bool used);
    bool isInputFocused() const { return m_isInputFocused; }
    void setInputFocused(bool focused);
    const QList<AttachmentItem> &attachments() const { return m_attachments; }
    void removeAttachment(const QUuid &id);
    // Files chosen in the workspace join the strip, each path once.
    void addWorkspaceAttachments(const QList<EnvironmentFile> &files);
    // A photo or a file from the disk is uploaded into the selected environment; its chip comes
    // when the upload has ended, a failure shows in the error banner.
    void uploadPhotoAttachment(const QUrl &url);
    void handlePickedDocument(const QUrl &url);
    AttachmentUploader &uploader() const { return *m_uploader; }
    const EnabledSkills &enabledSkills() const { return m_enabledSkills; }
    void setEnabledSkills(const EnabledSkills &skills);
    // A new chat: the composer empties.
    void clear();
    // The composer of the stored thread `threadId`: it starts with the draft the thread's last
    // screen left, and leaves what it holds there for the next one.
    void keepDraftOf(const QString &threadId);

    // Files handed over by another screen (a deep link, the files room) join the composer.
    void checkPendingAttachments();
    void processPendingAttachments(const QList<PendingAttachment> &pending);

    void sendMessage();
    // The send button: stops a running reply, else sends.
    void sendOrStop();
    // From the send until the service has the message (or refused it): a second send waits.
    bool isSendInFlight() const { return m_sendInFlight; }
    SendState sendState() const;
    bool isSendButtonActive() const { return sendState().active; }
    bool isSendButtonDisabled() const { return sendState().disabled; }
    SendSymbol sendSymbol() const { return sendState().symbol; }
    QString sendButtonAccessibilityLabel() const { return sendState().accessibilityLabel; }
    QString sendButtonAccessibilityHint() const { return sendState().accessibilityHint; }
    static void logStreamEvent(const StreamEvent &event);

    bool isShowingError() const { return m_showError; }
    const QString &errorMessage() const { return m_errorMessage; }
    // The one way the screen reports a failure: the banner with `message`, hidden 5 s later.
    void showError(const QString &message);
    void dismissError();
    bool showOutOfTokens() const { return m_showOutOfTokens; }
    void dismissOutOfTokens();

Q_SIGNALS:
    void taskInputChanged(const QString &text);
    void hasUsedShiftEnterChanged(bool used);
    void inputFocusedChanged(bool focused);
    void attachmentsChanged(const QList<AttachmentItem> &attachments);
    void enabledSkillsChanged(const EnabledSkills &skills);
    void sendStateChanged(const ComposerModel::SendState &state);
    void errorChanged(bool shown, const QString &message);
    void outOfTokensChanged(bool shown);
    // A task left the composer for the service.
    void sendStarted();
    // A send ended without the service taking it; `threadShown`: a thread is on screen all the same.
    void sendRefused(bool threadShown);
    // Files handed over joined the composer: the keyboard goes to its text box, where their task
    // is typed.
    void handOverTaken();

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

    QCoro::Task<> startTask(SendSnapshot snapshot);
    // True when the task went back into the composer.
    bool giveBackToComposer(const SendSnapshot &snapshot);
    // The end of a reply of a task the service took, when it did not end whole.
    void tellReplyEnd(const QString &threadId, const std::exception_ptr &failure);
    void mapSendFailure(const std::exception_ptr &failure);
    QCoro::Task<> hideErrorLater(quint64 generation);
    void setAttachments(QList<AttachmentItem> attachments);
    void setSendInFlight(bool inFlight);
    void refreshSendState();
    void setShowErrorFlag(bool shown);
    void setShowOutOfTokens(bool shown);
    void saveDraft();

    AppState &m_appState;
    AuthManager &m_auth;
    ThreadScreenStores m_stores;
    SelectionModel &m_selection;
    TimelineModel &m_timeline;

    QString m_taskInput;
    // The stored thread whose draft the composer holds.
    std::optional<QString> m_draftThreadId;
    bool m_hasUsedShiftEnter = false;
    bool m_isInputFocused = false;
    QList<AttachmentItem> m_attachments;
    AttachmentUploader *m_uploader = nullptr;
    // The sends this screen started, and the last of them the person stopped: a stopped run is
    // read back by the stop.
    quint64 m_sendSerial = 0;
    quint64 m_stoppedSend = 0;
    EnabledSkills m_enabledSkills;
    bool m_sendInFlight = false;
    SendState m_sendState;

    bool m_showError = false;
    quint64 m_errorGeneration = 0;
    QString m_errorMessage;
    bool m_showOutOfTokens = false;
};

} // namespace brevanto
