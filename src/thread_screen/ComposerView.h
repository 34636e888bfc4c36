#pragma once

#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLabel;

namespace brevanto {

class AttachmentPreview;
class Chip;
class CircleButton;
class FadeReveal;
class MacTaskInputView;
class VorlixViewModel;

// The composer dock at the foot of the thread screen: the files to send, the task's text, the plus
// menu, the agent and environment chips and the send (or stop) button.
class ComposerView : public QWidget {
    Q_OBJECT
public:
    ComposerView(VorlixViewModel &model, QWidget *parent = nullptr);

    MacTaskInputView *taskInput() const { return m_taskInput; }
    QAbstractButton *sendButton() const;
    QAbstractButton *plusButton() const;
    Chip *agentChip() const { return m_agentChip; }
    Chip *environmentChip() const { return m_environmentChip; }
    // The spinner the send button shows while a stop is on its way.
    QWidget *stoppingIndicator() const { return m_stoppingIndicator; }
    // The strip of attachment chips above the input bar, and its chips in order.
    QWidget *attachmentStrip() const { return m_attachmentStrip; }
    QList<AttachmentPreview *> attachmentChips() const;

    // Where the dock stands in its holder while shown; while the input bar is hidden it waits
    // 20 points lower, and it slides up as it fades in.
    void setDockPlace(const QRect &shown);
    // The keyboard goes to the text box, now or as soon as it shows.
    void focusTextBox();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void renderAttachments();

    VorlixViewModel &m_model;
    QWidget *m_attachmentStrip = nullptr;
    QHBoxLayout *m_attachmentRow = nullptr;
    MacTaskInputView *m_taskInput = nullptr;
    CircleButton *m_plusButton = nullptr;
    Chip *m_agentChip = nullptr;
    Chip *m_environmentChip = nullptr;
    CircleButton *m_sendButton = nullptr;
    QWidget *m_stoppingIndicator = nullptr;
    FadeReveal *m_reveal = nullptr;
    bool m_focusWhenShown = false;
    qsizetype m_attachmentCount = 0;
};

} // namespace brevanto
