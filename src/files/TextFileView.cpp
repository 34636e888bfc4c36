#include "TextFileView.h"

#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/StyleSheet.h"

#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>

namespace brevanto {

namespace {

// What a block of the view holds beside its text (QTextBlock::userState; -1 when unset).
enum PieceState {
    // The block goes on with the line of the block before it: no line break between them.
    continuesLine = 1,
    // The block begins with a direction mark of the view's own, which sets the direction the
    // block reads in to its line's.
    beginsWithMark = 2,
};

constexpr char16_t leftToRightMark = 0x200E;
constexpr char16_t rightToLeftMark = 0x200F;

bool hasState(const QTextBlock &block, PieceState state)
{
    return block.userState() > 0 && (block.userState() & state);
}

// The characters QTextDocument begins a new block at when it is given plain text.
bool endsBlock(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == 0xFDD0 || c == 0xFDD1;
}

} // namespace

QList<qsizetype> TextFileView::pieceCuts(QStringView line)
{
    return linePieces::cuts(line);
}

TextFileView::TextFileView(const QString &text, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_text(text)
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

    // The lines as the document will hold them, with the long ones in pieces. A text without a
    // long line goes in as it is, without a copy.
    struct Marked {
        int block;
        int state;
    };
    QList<Marked> marked;
    QString shown;
    bool pieced = false;
    qsizetype copied = 0;
    int block = 0;
    const QStringView all(text);
    qsizetype lineStart = 0;
    for (qsizetype at = 0; at <= all.size(); ++at) {
        if (at < all.size() && !endsBlock(all.at(at).unicode()))
            continue;
        const QStringView line = all.sliced(lineStart, at - lineStart);
        if (line.size() > longestPiece) {
            if (!pieced) {
                shown.reserve(text.size() + text.size() / (longestPiece / 2) * 2 + 16);
                pieced = true;
            }
            shown.append(all.sliced(copied, lineStart - copied));
            // Each piece is a paragraph of its own for the layout, which takes the direction of
            // a paragraph from its first letter: a piece whose first letter reads the other way
            // than its line's begins with a mark of the line's direction.
            const bool lineReadsRightToLeft = line.isRightToLeft();
            const QList<qsizetype> cuts = pieceCuts(line);
            qsizetype from = 0;
            for (qsizetype piece = 0; piece <= cuts.size(); ++piece) {
                const qsizetype to = piece < cuts.size() ? cuts.at(piece) : line.size();
                const QStringView part = line.sliced(from, to - from);
                int state = 0;
                if (piece > 0) {
                    shown.append(QChar(QChar::ParagraphSeparator));
                    ++block;
                    state |= continuesLine;
                }
                if (part.isRightToLeft() != lineReadsRightToLeft) {
                    shown.append(QChar(lineReadsRightToLeft ? rightToLeftMark : leftToRightMark));
                    state |= beginsWithMark;
                }
                shown.append(part);
                if (state)
                    marked.append({block, state});
                from = to;
            }
            copied = at;
        }
        if (at < all.size()) {
            // "\r\n" ends one block.
            if (all.at(at) == u'\r' && at + 1 < all.size() && all.at(at + 1) == u'\n')
                ++at;
            ++block;
            lineStart = at + 1;
        }
    }
    if (pieced) {
        shown.append(all.sliced(copied));
        setPlainText(shown);
    } else {
        setPlainText(text);
    }
    for (const Marked &mark : std::as_const(marked))
        document()->findBlockByNumber(mark.block).setUserState(mark.state);

    // The scroll area shows or hides its bar once the range has settled (queued); the column is
    // centred again after it.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &TextFileView::centreColumn, Qt::QueuedConnection);
}

QString TextFileView::selectedFileText() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return {};
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    QString out;
    bool first = true;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (!first && !hasState(block, continuesLine))
            out.append(u'\n');
        first = false;
        int begin = std::max(from, block.position()) - block.position();
        const int end = std::min(to, block.position() + block.length() - 1) - block.position();
        if (hasState(block, beginsWithMark))
            begin = std::max(begin, 1);
        if (end > begin)
            out.append(QStringView(block.text()).sliced(begin, end - begin));
    }
    return out;
}

QMimeData *TextFileView::createMimeDataFromSelection() const
{
    // The file's own text: without the view's cuts and marks, and with every character as the
    // file has it.
    auto *data = new QMimeData;
    data->setText(selectedFileText());
    return data;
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
