#include "MessageBubble.h"

#include "AgentResponseHeader.h"
#include "AttachmentBubblePreview.h"
#include "CollapsibleWorkLogs.h"
#include "MarkdownText.h"
#include "RowTextView.h"
#include "WorkLogsView.h"

#include "platform/Catalog.h"
#include "platform/Text.h"
#include "platform/TextPattern.h"
#include "platform/ui/AlertDialog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Banner.h"
#include "platform/ui/FittedItem.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace brevanto {

namespace {

constexpr qsizetype reportLimit = 500;
constexpr int userBubbleMaxWidth = 800;

// The person's text on its dark bubble; the corner next to the sender's side stays nearly square.
// Exactly what they wrote, selectable and copyable, however long: a log of megabytes pasted into
// the composer is a message like any other, laid out as far as it shows (see RowTextView).
class UserTextBubble : public RowTextView {
public:
    explicit UserTextBubble(QWidget *parent)
        : RowTextView(Fonts::system(15), parent)
    {
        setTextColor(Qt::white);
        setWrapsRows(true);
        setLineSpacing(4);
        setTextMargins(QMargins(14, 10, 14, 10));
        setMaximumWidth(userBubbleMaxWidth);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // A click gives it the keys that copy what it selected.
        setFocusPolicy(Qt::ClickFocus);
    }

    // Shown as it is; a long message's rows are found on a worker, its first rows at once.
    void showMessage(const QString &text)
    {
        if (text.size() == this->text().size() && text == this->text())
            return;
        showText(text, startRows);
        // Read out as a label's text was, as far as a reader listens.
        setAccessibleName(text::shortened(text, spokenCharacters));
        updateGeometry();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setClipRect(event->rect());
            const QRectF r = rect();
            constexpr qreal large = 16;
            constexpr qreal small = 4;
            QPainterPath path;
            path.moveTo(r.left() + large, r.top());
            path.lineTo(r.right() - large, r.top());
            path.quadTo(r.topRight(), QPointF(r.right(), r.top() + large));
            path.lineTo(r.right(), r.bottom() - small);
            path.quadTo(r.bottomRight(), QPointF(r.right() - small, r.bottom()));
            path.lineTo(r.left() + large, r.bottom());
            path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - large));
            path.lineTo(r.left(), r.top() + large);
            path.quadTo(r.topLeft(), QPointF(r.left() + large, r.top()));
            painter.fillPath(path, colorFromHex(u"323232"));
        }
        RowTextView::paintEvent(event);
    }

private:
    // More than a window's height of lines.
    static constexpr int startRows = 200;
    static constexpr qsizetype spokenCharacters = 500;
};

} // namespace

MessageBubble::MessageBubble(Fields fields, QWidget *parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
{
    // A bubble paints nothing of its own: when it grows (a streamed reply), what its parts
    // change they paint themselves, and the rest stays as it is.
    setAttribute(Qt::WA_StaticContents);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    if (isUser())
        buildUser();
    else
        buildAssistant();
}

QSize MessageBubble::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int hinted = m_column->sizeHint().width() + margins.left() + margins.right();
    return QSize(hinted, heightForWidth(width() > 0 ? width() : hinted));
}

WindowedText *MessageBubble::shownText() const
{
    if (m_reply)
        return m_reply;
    return m_userText;
}

QString MessageBubble::cleanContent(const QString &content)
{
    // Lazy, so that two blocks are removed one by one with the space after each; an opening tag
    // without its closing tag stays visible.
    static const TextPattern hidden(QStringLiteral(R"(<hidden>[\s\S]*?</hidden>\s*)"));
    static const TextPattern system(QStringLiteral(R"(<system>[\s\S]*?</system>\s*)"));
    return system.removedFrom(hidden.removedFrom(content)).trimmed();
}

QList<WorkLogEntry> MessageBubble::visibleWorkLogs(const QList<WorkLogEntry> &logs, const QString &content)
{
    const QString reply = cleanContent(content);
    QList<WorkLogEntry> out;
    for (const WorkLogEntry &log : logs) {
        if (log.type == WorkLogType::text || log.content == QLatin1String("Run Summary"))
            continue;
        // Compared where it stands: a step's text may be megabytes long.
        if (log.type == WorkLogType::reasoning && QStringView(log.content).trimmed() == reply)
            continue;
        out.append(log);
    }
    return out;
}

const QList<MessageBubble::ReportCategory> &MessageBubble::reportCategories()
{
    static const QList<ReportCategory> categories{
        {QStringLiteral("Harmful or unsafe content"), QStringLiteral("harmful")},
        {QStringLiteral("Inaccurate or misleading"), QStringLiteral("inaccurate")},
        {QStringLiteral("Privacy concern"), QStringLiteral("privacy")},
        {QStringLiteral("Other"), QStringLiteral("other")},
    };
    return categories;
}

ContentReportRequest MessageBubble::reportRequest(const QString &reason, const QString &category) const
{
    // Hidden blocks go before the cut, so they never reach the service; the cut counts characters
    // as a reader sees them.
    return ContentReportRequest{m_fields.threadId,
                                text::graphemePrefix(cleanContent(m_fields.message.content), reportLimit), reason,
                                category};
}

void MessageBubble::reportAccepted()
{
    setShowReportConfirmation(true);
}

void MessageBubble::reportFailed(const QString &message)
{
    QMessageBox *alert = AlertDialog::alert(this, L("Could not send the report"), message);
    alert->setObjectName(QStringLiteral("reportFailure"));
}

void MessageBubble::openReportDialog()
{
    if (m_showReportDialog)
        return;
    QList<AlertAction> actions;
    for (const ReportCategory &row : reportCategories()) {
        // The reason sent is the English label, whatever language the button shows.
        actions.append({Catalog::text(row.reason), AlertAction::Role::Default,
                        [this, row] { Q_EMIT reportRequested(reportRequest(row.reason, row.category)); }});
    }
    actions.append({L("Cancel"), AlertAction::Role::Cancel});
    QMessageBox *dialog = AlertDialog::confirmation(this, L("Report this response"), L("report_dialog_message"), actions);
    dialog->setObjectName(QStringLiteral("reportDialog"));
    connect(dialog, &QDialog::finished, this, [this] { setShowReportDialog(false); });
    setShowReportDialog(true);
}

void MessageBubble::setShowReportDialog(bool shown)
{
    if (shown == m_showReportDialog)
        return;
    m_showReportDialog = shown;
    Q_EMIT showReportDialogChanged(shown);
}

void MessageBubble::setShowReportConfirmation(bool shown)
{
    if (shown) {
        // Each accepted report thanks the person, even when an earlier thanks is still open.
        QMessageBox *alert = AlertDialog::alert(this, L("Report submitted"),
                                                L("Thank you for your feedback. We'll review this content."),
                                                {{L("OK"), AlertAction::Role::Cancel}});
        alert->setObjectName(QStringLiteral("reportConfirmation"));
        connect(alert, &QDialog::finished, this, [this] { setShowReportConfirmation(false); });
    }
    if (shown == m_showReportConfirmation)
        return;
    m_showReportConfirmation = shown;
    Q_EMIT showReportConfirmationChanged(shown);
}

void MessageBubble::setFields(Fields fields)
{
    const bool wasUser = isUser();
    m_fields = std::move(fields);
    if (isUser() != wasUser) {
        // A row never changes its role; rebuild rather than show a half-updated bubble.
        while (QLayoutItem *item = m_column->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        m_attachmentRow = nullptr;
        m_attachmentPreviews.clear();
        m_userText = nullptr;
        m_time = nullptr;
        m_header = nullptr;
        m_panel = nullptr;
        m_reply = nullptr;
        m_reportButton = nullptr;
        m_notice = nullptr;
        if (isUser())
            buildUser();
        else
            buildAssistant();
        return;
    }
    if (isUser())
        refreshUser();
    else
        refreshAssistant();
}

void MessageBubble::appendStreamedText(QStringView delta)
{
    if (delta.isEmpty())
        return;
    m_fields.message.content.append(delta);
    if (isUser() || !m_reply)
        return;
    // Only the new text is looked at: a hidden or system block that opens and closes anywhere in
    // the stream leaves the shown text when it closes.
    const CleanedStream::Edit edit = m_streamed.take(m_fields.message.content);
    // A block that closed is cut out where it began: what comes before it keeps its parse and
    // its lines.
    m_reply->truncateContent(edit.keep);
    m_reply->appendContent(edit.added);
    if (m_reply->isHidden() && !edit.added.isEmpty())
        m_reply->show();
}

void MessageBubble::buildUser()
{
    m_attachmentRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_attachmentRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // As wide as the bubble below may grow, so that a chip's long name ends where the bubble does.
    m_attachmentRow->setMaximumWidth(userBubbleMaxWidth);
    m_column->addWidget(m_attachmentRow, 0, Qt::AlignRight);

    m_userText = new UserTextBubble(this);
    // Narrower than the column, on its trailing side: the row is measured at the width the text
    // is painted at.
    FittedItem::add(m_column, m_userText, Qt::AlignRight);

    m_time = new QLabel(this);
    m_time->setTextFormat(Qt::PlainText);
    m_time->setFont(Fonts::system(11));
    m_time->setProperty("textRole", QStringLiteral("tertiary"));
    m_column->addWidget(m_time, 0, Qt::AlignRight);
    refreshUser();
}

void MessageBubble::refreshUser()
{
    auto *row = static_cast<QHBoxLayout *>(m_attachmentRow->layout());
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_attachmentPreviews.clear();
    const QList<MessageAttachment> attachments = m_fields.message.attachments.value_or(QList<MessageAttachment>());
    row->addStretch(1);
    for (const MessageAttachment &attachment : attachments) {
        auto *preview = new AttachmentBubblePreview(attachment, m_fields.environmentId, m_attachmentRow);
        row->addWidget(preview, 0, Qt::AlignVCenter);
        m_attachmentPreviews.append(preview);
    }
    m_attachmentRow->setVisible(!attachments.isEmpty());

    static_cast<UserTextBubble *>(m_userText)->showMessage(cleanContent(m_fields.message.content));
    m_time->setText(QLocale().toString(m_fields.message.timestamp.toLocalTime().time(), QLocale::ShortFormat));
}

void MessageBubble::buildAssistant()
{
    m_column->setSpacing(12);
    m_header = new AgentResponseHeader(QString(), std::nullopt, this);
    m_column->addWidget(m_header);

    m_reply = new MarkdownText(QString(), this);
    m_column->addWidget(m_reply);

    auto *report = new QToolButton(this);
    report->setAutoRaise(true);
    report->setCursor(Qt::PointingHandCursor);
    report->setIcon(Icons::icon(QStringLiteral("ellipsis"), AppTheme::textTertiary(), 13));
    report->setIconSize(QSize(13, 13));
    report->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 6px; background: transparent; }"));
    report->setAccessibleName(L("Report this response"));
    // Its own style sheet draws it, past the style's ring for plain tool buttons.
    FocusRing::frame(report);
    connect(report, &QToolButton::clicked, this, &MessageBubble::openReportDialog);
    m_reportButton = report;
    m_column->addWidget(report, 0, Qt::AlignLeft);
    refreshAssistant();
}

void MessageBubble::refreshAssistant()
{
    m_header->set(m_fields.agentName.value_or(L("Agent")), m_fields.environmentName);
    m_header->setVisible(m_fields.showHeader);

    const QList<WorkLogEntry> shown = m_fields.workLogs ? visibleWorkLogs(*m_fields.workLogs, m_fields.message.content)
                                                        : QList<WorkLogEntry>();
    const bool wantsLive = !shown.isEmpty() && m_fields.isStreaming;
    const bool wantsFolded = !shown.isEmpty() && !m_fields.isStreaming;
    auto *live = qobject_cast<WorkLogsView *>(m_panel);
    auto *folded = qobject_cast<CollapsibleWorkLogs *>(m_panel);
    if ((wantsLive && live) || (wantsFolded && folded)) {
        m_panel->setLogs(shown);
    } else {
        // The live and the finished panel are different views: a finished reply starts folded
        // whatever the live panel showed.
        delete m_panel;
        m_panel = nullptr;
        if (wantsLive)
            m_panel = new WorkLogsView(shown, true, true, this);
        else if (wantsFolded)
            m_panel = new CollapsibleWorkLogs(shown, std::nullopt, std::nullopt, false, this);
        if (m_panel) {
            m_column->insertWidget(1, m_panel);
            // Shown together with the change that brought it (Stop folds the live log into this
            // one): left to appear a turn later, it would push the text down in a second layout
            // pass, and the text would be drawn out of place in between.
            if (isVisible())
                m_panel->show();
        }
    }

    // A reply still arriving shows what its stream has shown, and goes on from there; a finished
    // one shows its cleaned text.
    m_streamed.reset();
    const CleanedStream::Edit streamed = m_streamed.take(m_fields.message.content);
    const QString text = m_fields.isStreaming ? streamed.added : cleanContent(m_fields.message.content);
    // A reply still arriving keeps the pieces it was laid out in while its text stays the same (a
    // row refreshed for a new step): laid out anew, each step cost what the whole text costs.
    if (!m_fields.isStreaming || text != m_reply->content())
        m_reply->setContent(text);
    // A reply of steps alone (stopped before any text) ends under its steps, without an empty
    // line of text.
    m_reply->setVisible(!text.isEmpty());
    refreshNotice();
    m_reportButton->setVisible(!m_fields.isStreaming);
}

void MessageBubble::refreshNotice()
{
    if (!m_fields.notice) {
        delete m_notice;
        m_notice = nullptr;
        return;
    }
    if (!m_notice) {
        m_notice = new Banner(Banner::Kind::Warning, *m_fields.notice, this);
        m_notice->setDismissAccessibleName(L("Dismiss"));
        connect(m_notice, &Banner::dismissRequested, this, &MessageBubble::noticeDismissed);
        // Under the reply's text, above its report button.
        m_column->insertWidget(m_column->indexOf(m_reportButton), m_notice);
        if (isVisible())
            m_notice->show();
    } else {
        m_notice->setMessage(*m_fields.notice);
    }
}

} // namespace brevanto
