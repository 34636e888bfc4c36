#include "TextFileView.h"

#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/StyleSheet.h"

#include <QScrollBar>

namespace brevanto {

TextFileView::TextFileView(const QString &text, QWidget *parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFont(Fonts::monospaced(14));
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; border: none; }")
                      .arg(StyleSheet::css(AppTheme::textPrimary())));
    viewport()->setAutoFillBackground(false);
    // Nothing to undo in a file that is only read; keeping the history would copy the text.
    setUndoRedoEnabled(false);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    document()->setDocumentMargin(margin);
    setPlainText(text);
    // The scroll area shows or hides its bar once the range has settled (queued); the column is
    // centred again after it.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &TextFileView::centreColumn, Qt::QueuedConnection);
}

bool TextFileView::event(QEvent *event)
{
    // The column is placed for the new width before the scroll area lays out its viewport, so the
    // viewport takes its final width at once and the text is laid out once for it (placed after,
    // the viewport would first take the whole width, and every line would be laid out twice).
    if (event->type() == QEvent::Resize)
        centreColumn();
    return QPlainTextEdit::event(event);
}

void TextFileView::resizeEvent(QResizeEvent *event)
{
    centreColumn();
    QPlainTextEdit::resizeEvent(event);
}

void TextFileView::centreColumn()
{
    // The scroll bar stays at the window's edge; the column between the margins is centred in
    // what is left beside it.
    const QScrollBar *bar = verticalScrollBar();
    const int available = width() - 2 * frameWidth() - (bar->isVisibleTo(this) ? bar->width() : 0);
    const int column = std::max(0, std::min(maximumTextWidth + 2 * margin, available));
    const int left = (available - column) / 2;
    const QMargins margins(left, 0, available - column - left, 0);
    if (viewportMargins() != margins)
        setViewportMargins(margins);
}

} // namespace brevanto
