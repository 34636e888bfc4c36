#pragma once

#include <QPlainTextEdit>

#include <functional>

namespace brevanto {

// The composer's text field: turns the three Return chords into callbacks and grows with its text
// up to six lines, then scrolls. While an input method is composing, Return belongs to it.
class MacInputTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MacInputTextView(QWidget *parent = nullptr);

    std::function<void()> onCmdReturn;
    std::function<void()> onShiftReturn;
    std::function<void()> onPlainReturn;

    static constexpr int maxLines = 6;

    // Six line heights.
    int maximumHeight() const;
    // The height the text needs at the current width, as far as one line past the six.
    int fittingHeight() const;
    bool isScrollingEnabled() const { return m_scrolling; }
    // Inserts a line feed at the caret as typing one would.
    void insertLineBreak();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // What is pasted or dropped goes in as the plain text it is, in one edit.
    void insertFromMimeData(const QMimeData *source) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateHeight();

    bool m_scrolling = false;
    bool m_composing = false;
};

} // namespace brevanto
