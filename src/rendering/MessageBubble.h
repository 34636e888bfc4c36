#pragma once

#include "rendering/ChatMessage.h"
#include "rendering/CleanedStream.h"

#include "model/ContentReport.h"
#include "threads/WorkLogEntry.h"

#include <QList>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace brevanto {

class AgentResponseHeader;
class Banner;
class MarkdownText;
class RowTextView;
class WindowedText;
class WorkLogPanel;

// One message of a chat. The person's own message is a dark bubble on the trailing side; an
// agent's reply is a column with its header, the run's work log (live while the reply arrives,
// folded afterwards), the reply's text and a button to report it.
class MessageBubble : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        ChatMessage message;
        // Shown in the header; "Agent" when absent.
        std::optional<QString> agentName;
        // The header's chip; no chip when absent.
        std::optional<QString> environmentName;
        std::optional<QString> environmentId;
        // Sent with a content report.
        std::optional<QString> threadId;
        bool showHeader = true;
        std::optional<QList<WorkLogEntry>> workLogs;
        bool isStreaming = false;
        // What a reply says of its own end under its text, when the end is in doubt (it may be
        // cut off); the person can dismiss it.
        std::optional<QString> notice;
    };

    // A category of the report dialog: the text shown and sent as the reason, and its code.
    struct ReportCategory {
        QString reason;
        QString category;
    };

    explicit MessageBubble(Fields fields, QWidget *parent = nullptr);

    // The bubble's height is asked at the width it has: at the width of its parts' hints, a long
    // reply's text would be laid out there, and at its own width again after.
    QSize sizeHint() const override;

    const Fields &fields() const { return m_fields; }
    // The thread screen's newest data for this row (a streamed update, the end of the stream).
    // Steps already shown keep their state; the live panel gives way to a folded one when the
    // reply is finished.
    void setFields(Fields fields);
    // A streamed reply grew by `delta`: only the end of its text is parsed and laid out again.
    void appendStreamedText(QStringView delta);

    // The message text without its "<hidden>" and "<system>" blocks, trimmed.
    static QString cleanContent(const QString &content);
    // The steps a reply shows: no text steps, no "Run Summary", and no reasoning that only
    // repeats the reply itself.
    static QList<WorkLogEntry> visibleWorkLogs(const QList<WorkLogEntry> &logs, const QString &content);
    static const QList<ReportCategory> &reportCategories();

    // The body of a report of this reply for `reason` and `category`.
    ContentReportRequest reportRequest(const QString &reason, const QString &category) const;
    // The service took the report that reportRequested asked for: thanks the person.
    void reportAccepted();
    // The report did not reach the service: the bubble says why, where it was reported.
    void reportFailed(const QString &message);

    bool showReportDialog() const { return m_showReportDialog; }
    bool showReportConfirmation() const { return m_showReportConfirmation; }
    // The report button's action.
    void openReportDialog();

    // The parts a reply shows, for the thread screen and for tests; null when absent.
    WorkLogPanel *workLogPanel() const { return m_panel; }
    MarkdownText *replyText() const { return m_reply; }
    AgentResponseHeader *header() const { return m_header; }
    QAbstractButton *reportButton() const { return m_reportButton; }
    // What the reply says of its end; null while it says nothing.
    Banner *notice() const { return m_notice; }
    // The person's own text; null for a reply.
    RowTextView *userText() const { return m_userText; }
    // The text the bubble shows: the reply's or the person's.
    WindowedText *shownText() const;
    QList<QWidget *> attachmentPreviews() const { return m_attachmentPreviews; }

Q_SIGNALS:
    // A category was chosen in the report dialog: whoever shows the bubble sends `report` and,
    // when the service took it, calls reportAccepted (reportFailed when it did not).
    void reportRequested(const brevanto::ContentReportRequest &report);
    void showReportDialogChanged(bool shown);
    // The person closed what the reply says of its end.
    void noticeDismissed();
    void showReportConfirmationChanged(bool shown);

private:
    void buildUser();
    void buildAssistant();
    void refreshUser();
    void refreshAssistant();
    void refreshNotice();
    void setShowReportDialog(bool shown);
    void setShowReportConfirmation(bool shown);
    bool isUser() const { return m_fields.message.role == ChatMessage::MessageRole::user; }

    Fields m_fields;
    bool m_showReportDialog = false;
    bool m_showReportConfirmation = false;

    QVBoxLayout *m_column = nullptr;
    // The person's message.
    QWidget *m_attachmentRow = nullptr;
    QList<QWidget *> m_attachmentPreviews;
    RowTextView *m_userText = nullptr;
    QLabel *m_time = nullptr;
    // The agent's reply.
    AgentResponseHeader *m_header = nullptr;
    WorkLogPanel *m_panel = nullptr;
    MarkdownText *m_reply = nullptr;
    QAbstractButton *m_reportButton = nullptr;
    Banner *m_notice = nullptr;
    // What the streamed reply shows, kept up to date from the text each piece adds.
    CleanedStream m_streamed;
};

} // namespace brevanto
