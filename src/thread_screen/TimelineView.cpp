#include "TimelineView.h"

#include "MessageListView.h"
#include "ScreenText.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ReadStateView.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace brevanto {

using namespace Qt::StringLiterals;

TimelineView::TimelineView(TimelineModel &timeline, QWidget *welcome, QWidget *parent)
    : StepStack(parent)
    , m_timeline(timeline)
    , m_welcome(welcome)
{
    m_loading = new QWidget(this);
    auto *column = new QVBoxLayout(m_loading);
    column->addSpacing(100);
    auto *spinner = new BusyIndicator(m_loading, 22);
    spinner->setColor(AppTheme::accent());
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(screenText::label(L("Loading thread..."), Fonts::system(14), u"secondary"_s, m_loading), 0,
                      Qt::AlignHCenter);
    column->addStretch();
    addWidget(m_loading);
    m_notRead = new ReadStateView(ReadStateView::Look::panel, this);
    m_notRead->setTexts(L("Loading thread..."), L("Could not load the thread"));
    addWidget(m_notRead);
    addWidget(m_welcome);
    m_messageList = new MessageListView(this);
    addWidget(m_messageList);

    connect(m_messageList, &MessageListView::noticeDismissed, &timeline, &TimelineModel::dismissReplyDoubt);
    connect(&timeline, &TimelineModel::contentModeChanged, this, &TimelineView::renderMode);
    connect(&timeline, &TimelineModel::scrollEnabledChanged, m_messageList, &MessageListView::setScrollEnabled);
    connect(&timeline, &TimelineModel::rowsChanged, this, &TimelineView::renderRows);
    connect(&timeline, &TimelineModel::streamingRowChanged, this, &TimelineView::renderStreamingRow);
    connect(&timeline, &TimelineModel::messageCountChanged, this,
            [this] { m_messageList->scrollToBottom(TimelineModel::streamingRowKey); });
    // A streamed event touches the streaming row alone; a text delta only the end of its text.
    connect(&timeline, &TimelineModel::streamingTextAppended, this, [this](const QString &delta) {
        if (!m_messageList->appendToTrailingRow(TimelineModel::streamingRowKey, delta))
            renderStreamingRow();
        m_messageList->scrollToBottom(TimelineModel::streamingRowKey);
    });
    connect(&timeline, &TimelineModel::streamingTextReset, this, [this] {
        renderStreamingRow();
        m_messageList->scrollToBottom(TimelineModel::streamingRowKey);
    });

    renderMode(timeline.contentMode());
    m_messageList->setScrollEnabled(timeline.isScrollEnabled());
    renderRows();
    renderStreamingRow();
    m_messageList->scrollToBottom(TimelineModel::streamingRowKey);
}

void TimelineView::renderMode(TimelineModel::ContentMode mode)
{
    switch (mode) {
    case TimelineModel::ContentMode::loading:
        setCurrentWidget(m_loading);
        break;
    case TimelineModel::ContentMode::notRead:
        m_notRead->setState(m_timeline.threadRead());
        setCurrentWidget(m_notRead);
        break;
    case TimelineModel::ContentMode::welcome:
        setCurrentWidget(m_welcome);
        break;
    case TimelineModel::ContentMode::messages:
        setCurrentWidget(m_messageList);
        break;
    }
}

void TimelineView::renderRows()
{
    // The list reads a row's outline for every message, and a row's whole data only when it
    // comes near the visible part: a long thread opens at the cost of the rows it shows.
    MessageListView::RowSource source;
    source.count = m_timeline.messageCount();
    source.sketch = [this](qsizetype index) {
        TimelineModel::RowOutline outline = m_timeline.rowOutline(index);
        return MessageListView::RowSketch{std::move(outline.id), outline.textLength, outline.showHeader,
                                          outline.hasWorkLog};
    };
    // The list keeps the source and reads it later; the screen's model may go first when the
    // screen is torn down.
    source.row = [timeline = QPointer<TimelineModel>(&m_timeline)](qsizetype index) {
        MessageListView::Row listRow;
        // The store announces every change of its messages at once, and the list is given the
        // rows again then; a read in between finds nothing rather than a wrong message.
        if (!timeline || index >= timeline->messageCount())
            return listRow;
        TimelineModel::MessageRow row = timeline->messageRow(index);
        listRow.id = std::move(row.id);
        listRow.bubble = std::move(row.bubble);
        if (row.showsCreatedFiles) {
            listRow.createdFiles = std::move(row.createdFiles);
            listRow.createdFilesEnvironmentId = std::move(row.createdFilesEnvironmentId);
        }
        return listRow;
    };
    m_messageList->setRows(std::move(source));
}

void TimelineView::renderStreamingRow()
{
    const std::optional<TimelineModel::StreamingRow> row = m_timeline.streamingRow();
    if (!row) {
        m_messageList->setTrailingRow(std::nullopt);
        return;
    }
    MessageListView::Row listRow;
    listRow.id = row->id;
    listRow.kind = row->kind == TimelineModel::StreamingRow::Kind::bubble ? MessageListView::Row::Kind::bubble
                                                                           : MessageListView::Row::Kind::thinking;
    listRow.bubble = row->bubble;
    m_messageList->setTrailingRow(listRow);
}

} // namespace brevanto
