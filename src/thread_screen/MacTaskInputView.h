#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace brevanto {

class MacInputTextView;

// The composer's text input: keeps the text view and the screen's text in step, shows the
// placeholder while empty, reports focus, and decides between sending and a line break.
class MacTaskInputView : public QWidget {
    Q_OBJECT
public:
    // What the screen hands the input, read afresh at every key press.
    struct Bindings {
        std::function<QString()> text;
        std::function<void(const QString &)> setText;
        std::function<bool()> hasUsedShiftEnter;
        std::function<void(bool)> setHasUsedShiftEnter;
        std::function<void(bool)> setFocused;
        std::function<void()> onSend;
    };

    // The three Return chords.
    enum class Chord { commandReturn, shiftReturn, plainReturn };
    enum class Effect { send, lineBreak };
    // Command-Return always sends; Shift-Return breaks the line and marks Shift as used; Return
    // alone sends unless Shift-Return was used since the last send. Someone who started writing
    // several lines keeps Return for line breaks until the task goes; Command-Return sends it.
    static Effect effect(Chord chord, bool hasUsedShiftEnter);

    explicit MacTaskInputView(Bindings bindings, QWidget *parent = nullptr);

    // Brings the view in line with the screen's text. An equal text leaves the caret alone.
    void refresh();

    MacInputTextView *textView() const { return m_textView; }
    QLabel *placeholder() const { return m_placeholder; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void handle(Chord chord);
    void textViewDidChange();
    void showPlaceholderIfEmpty();

    Bindings m_bindings;
    MacInputTextView *m_textView;
    QLabel *m_placeholder;
    // True while this view itself writes the screen's text, so the echo is not pushed back.
    bool m_isUpdating = false;
};

} // namespace brevanto
