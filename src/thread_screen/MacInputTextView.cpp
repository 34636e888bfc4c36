#include "MacInputTextView.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/UncutTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

namespace brevanto {

MacInputTextView::MacInputTextView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setFont(Fonts::system(16));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    document()->setDocumentMargin(0);
    setViewportMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setTabChangesFocus(true);
    // A pasted message may hold a paragraph longer than Qt shapes in one run.
    UncutTextDocument::keep(this);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &MacInputTextView::updateHeight);
    updateHeight();
}

int MacInputTextView::maximumHeight() const
{
    return fontMetrics().lineSpacing() * maxLines;
}

int MacInputTextView::fittingHeight() const
{
    // The plain-text layout counts in lines; each line is one line spacing high. Counted as far as
    // the most the field grows to, and one more: a log of a hundred thousand lines pasted in is
    // asked at every change of its layout. A paragraph not laid out yet counts one line, and its
    // layout is not made to ask.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && lines <= maxLines; block = block.next())
        lines += qMax(1, block.lineCount());
    return qMax(1, lines) * fontMetrics().lineSpacing();
}

void MacInputTextView::updateHeight()
{
    const int fitting = fittingHeight();
    const int maximum = maximumHeight();
    const bool scrolling = fitting > maximum;
    if (scrolling != m_scrolling) {
        m_scrolling = scrolling;
        setVerticalScrollBarPolicy(scrolling ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }
    const int height = qMin(fitting, maximum) + 2 * frameWidth();
    if (height != this->height() || minimumHeight() != height) {
        setFixedHeight(height);
        updateGeometry();
    }
}

QSize MacInputTextView::sizeHint() const
{
    return {QPlainTextEdit::sizeHint().width(), qMin(fittingHeight(), maximumHeight()) + 2 * frameWidth()};
}

QSize MacInputTextView::minimumSizeHint() const
{
    return {40, sizeHint().height()};
}

void MacInputTextView::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    updateHeight();
}

void MacInputTextView::insertLineBreak()
{
    textCursor().insertText(QStringLiteral("\n"));
    ensureCursorVisible();
}

void MacInputTextView::insertFromMimeData(const QMimeData *source)
{
    // Qt's own paste makes a document of the whole text first and then copies it in: a log of
    // 10 MB pasted held the window twice as long as it takes to put it in (2.0 s).
    if (!source || !source->hasText())
        return;
    insertPlainText(source->text());
    ensureCursorVisible();
}

void MacInputTextView::inputMethodEvent(QInputMethodEvent *event)
{
    m_composing = !event->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
}

void MacInputTextView::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!isReturn || m_composing) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // The platform's command key: Command on the Mac, Control elsewhere.
    if (modifiers == Qt::ControlModifier) {
        if (onCmdReturn)
            onCmdReturn();
    } else if (modifiers == Qt::ShiftModifier) {
        if (onShiftReturn)
            onShiftReturn();
    } else if (modifiers == Qt::NoModifier) {
        if (onPlainReturn)
            onPlainReturn();
    } else {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace brevanto
