#pragma once

#include "TimelineModel.h"

#include "platform/ui/StepStack.h"

namespace brevanto {

class MessageListView;
class ReadStateView;

// The middle of the thread screen: "Loading thread...", why the thread could not be read, the
// welcome area, or the thread's rows with the reply that streams in, as its timeline says.
class TimelineView : public StepStack {
    Q_OBJECT
public:
    // `welcome`: the page shown while there is no thread yet; the view takes it over.
    TimelineView(TimelineModel &timeline, QWidget *welcome, QWidget *parent = nullptr);

    MessageListView *messageList() const { return m_messageList; }
    // Where a thread whose messages could not be read says why, with Retry.
    ReadStateView *notReadView() const { return m_notRead; }

private:
    void renderMode(TimelineModel::ContentMode mode);
    void renderRows();
    void renderStreamingRow();

    TimelineModel &m_timeline;
    QWidget *m_loading = nullptr;
    ReadStateView *m_notRead = nullptr;
    QWidget *m_welcome = nullptr;
    MessageListView *m_messageList = nullptr;
};

} // namespace brevanto
