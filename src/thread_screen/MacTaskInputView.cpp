/*
 * Joins a text view to state the owner keeps behind the Bindings callbacks. Edits flow out through
 * textViewDidChange, and refresh brings the owner's text back in; m_isUpdating and a signal
 * blocker keep the two from feeding each other. Return chords go through handle, which asks effect
 * whether to send or break the line.
 */
#include "MacTaskInputView.h"

#include "MacInputTextView.h"

#include "platform/Catalog.h"
#include "platform/ui/Fonts.h"

#include <QEvent>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>

namespace brevanto {

MacTaskInputView::Effect MacTaskInputView::effect(Chord chord, bool hasUsedShiftEnter)
{
    switch (chord) {
    case Chord::commandReturn:
        return Effect::send;
    case Chord::shiftReturn:
        return Effect::lineBreak;
    case Chord::plainReturn:
        break;
    }
    return hasUsedShiftEnter ? Effect::lineBreak : Effect::send;
}

// The placeholder is a child of the text view's viewport, so m_textView must stay declared before
// m_placeholder. The closing refresh already calls the text binding, which therefore has to be set
// by then.
MacTaskInputView::MacTaskInputView(Bindings bindings, QWidget *parent)
    : QWidget(parent)
    , m_bindings(std::move(bindings))
    , m_textView(new MacInputTextView(this))
    , m_placeholder(new QLabel(L("Describe your task..."), m_textView->viewport()))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_textView);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_textView->setProperty("textRole", QStringLiteral("composer"));
    m_placeholder->setFont(Fonts::system(16));
    m_placeholder->setProperty("textRole", QStringLiteral("placeholder"));
    // Clicks on the placeholder reach the text field beneath it.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->move(0, 0);

    m_textView->onCmdReturn = [this] { handle(Chord::commandReturn); };
    m_textView->onShiftReturn = [this] { handle(Chord::shiftReturn); };
    m_textView->onPlainReturn = [this] { handle(Chord::plainReturn); };
    connect(m_textView, &QPlainTextEdit::textChanged, this, &MacTaskInputView::textViewDidChange);
    m_textView->installEventFilter(this);
    refresh();
}

void MacTaskInputView::refresh()
{
    const QString text = m_bindings.text();
    // setPlainText would reset the caret and the undo history, so it runs only on a real
    // difference.
    if (!m_isUpdating && m_textView->toPlainText() != text) {
        // Without the blocker, textChanged would write this text straight back to the owner. The
        // document's layout is not blocked, so the field's height still follows.
        const QSignalBlocker blocker(m_textView);
        m_textView->setPlainText(text);
        m_textView->moveCursor(QTextCursor::End);
        m_textView->updateGeometry();
    }
    showPlaceholderIfEmpty();
}

void MacTaskInputView::showPlaceholderIfEmpty()
{
    // Asked of the document: its text is not copied out to tell (10 MB pasted in, at every key).
    const bool empty = m_textView->document()->isEmpty();
    // Scrolling a long text moves the viewport's children with it, and emptying the text does
    // not always scroll them back: the placeholder goes back to the top corner it belongs in.
    if (empty)
        m_placeholder->move(0, 0);
    m_placeholder->setVisible(empty);
}

void MacTaskInputView::textViewDidChange()
{
    // setText may lead the owner to call refresh before it returns; the flag makes that call leave
    // the field alone.
    m_isUpdating = true;
    m_bindings.setText(m_textView->toPlainText());
    m_isUpdating = false;
    showPlaceholderIfEmpty();
    m_textView->updateGeometry();
}

void MacTaskInputView::handle(Chord chord)
{
    // Only ever set here, so clearing it after a send is up to the owner. After one Shift-Return,
    // a plain Return reads true and breaks the line too.
    if (chord == Chord::shiftReturn)
        m_bindings.setHasUsedShiftEnter(true);
    if (effect(chord, m_bindings.hasUsedShiftEnter()) == Effect::send)
        m_bindings.onSend();
    else
        m_textView->insertLineBreak();
}

bool MacTaskInputView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_textView) {
        if (event->type() == QEvent::FocusIn)
            m_bindings.setFocused(true);
        else if (event->type() == QEvent::FocusOut)
            m_bindings.setFocused(false);
    }
    // Focus events are only observed: the text view still gets them.
    return QWidget::eventFilter(watched, event);
}

} // namespace brevanto
