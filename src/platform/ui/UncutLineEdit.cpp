#include "UncutLineEdit.h"

#include "CaretPlace.h"
#include "UncutTextLayout.h"

#include "platform/ShapedRuns.h"
#include "platform/Text.h"

#include <QApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextCharFormat>
#include <QToolButton>

#include <algorithm>

namespace brevanto {

namespace {

// QLineEdit's own room between its contents and its text.
constexpr int horizontalMargin = 2;
constexpr int verticalMargin = 1;

// The room a field keeps beside its text for the icons of its actions and its clear button, as
// QLineEdit counts it: a small icon, its margin and a little more each.
QMargins iconRoom(const QLineEdit &field)
{
    const int icon = field.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &field);
    const int each = icon / 4 + icon + 6;
    QMargins out;
    for (const QToolButton *button : field.findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!button->isVisibleTo(&field))
            continue;
        if (button->geometry().center().x() < field.width() / 2)
            out.setLeft(out.left() + each);
        else
            out.setRight(out.right() + each);
    }
    return out;
}

QStyleOptionFrame panelOf(const QLineEdit &field)
{
    QStyleOptionFrame panel;
    panel.initFrom(&field);
    panel.rect = field.contentsRect();
    panel.lineWidth = field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, &field) : 0;
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    if (field.isReadOnly())
        panel.state |= QStyle::State_ReadOnly;
    panel.features = QStyleOptionFrame::None;
    return panel;
}

// Where the field's text goes: its contents without its margins and the room of its icons.
QRect textRect(const QLineEdit &field, const QStyleOptionFrame &panel)
{
    return field.style()->subElementRect(QStyle::SE_LineEditContents, &panel, &field).marginsRemoved(field.textMargins() + iconRoom(field));
}

// The direction the field gives its text: the text's own, from its first strong letter, as
// QLineEdit's text takes it whatever the widget's direction (an empty one, the keyboard's).
Qt::LayoutDirection textDirection(const QLineEdit &field)
{
    if (field.text().isEmpty())
        return QGuiApplication::inputMethod()->inputDirection();
    return field.text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

} // namespace

UncutLineEdit::UncutLineEdit(QLineEdit *field)
    : QObject(field)
    , m_field(field)
{
    field->installEventFilter(this);
    // A change the field makes on its own ends a composition: it commits it or drops it (the
    // input method is told and may send it again).
    const auto changed = [this] {
        if (!m_composing)
            m_composition.clear();
        shown();
    };
    connect(field, &QLineEdit::textChanged, this, changed);
    connect(field, &QLineEdit::cursorPositionChanged, this, changed);
    connect(field, &QLineEdit::selectionChanged, this, [this] {
        if (!m_composing)
            m_composition.clear();
        // As the field shows its cursor: not over a selection (unless the style blinks it there),
        // and again once nothing is selected.
        if (m_composition.isEmpty() && m_field)
            m_cursorVisible = m_field->hasSelectedText() ? blinksOverSelection() : m_field->hasFocus();
        shown();
    });
    connect(&m_blink, &QTimer::timeout, this, [this] {
        m_cursorOn = !m_cursorOn;
        if (m_field)
            m_field->update();
    });
}

UncutLineEdit::~UncutLineEdit() = default;

void UncutLineEdit::keep(QLineEdit *field)
{
    if (!field || field->findChild<UncutLineEdit *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    new UncutLineEdit(field);
}

bool UncutLineEdit::drawsHere() const
{
    return m_field && m_field->echoMode() == QLineEdit::Normal && m_field->text().size() > longestShapedRun;
}

const UncutTextLayout &UncutLineEdit::layout()
{
    // As the field shows it: a control character or a separator as a space, one for one.
    const QString text = m_field->displayText();
    const int compositionAt = m_composition.isEmpty() ? -1 : m_compositionAt;
    if (!m_layout || text != m_laidOut || m_layout->font() != m_field->font() || m_composition != m_laidComposition
        || compositionAt != m_laidCompositionAt) {
        m_laidOut = text;
        m_laidComposition = m_composition;
        m_laidCompositionAt = compositionAt;
        m_layout = std::make_unique<UncutTextLayout>(text, m_field->font());
        // One line as long as the text, as the field lays it out, in the direction of its text.
        QTextOption option;
        option.setTextDirection(Qt::LayoutDirectionAuto);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        m_layout->setTextOption(option);
        if (compositionAt >= 0) {
            m_layout->layout().setPreeditArea(compositionAt, m_composition);
            m_layout->setFormats(m_compositionFormats);
        }
        m_layout->beginLayout();
        m_layout->createLine();
        m_layout->endLayout();
    }
    return *m_layout;
}

bool UncutLineEdit::blinksOverSelection() const
{
    const QStyleOptionFrame panel = panelOf(*m_field);
    return m_field->style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &panel, m_field);
}

void UncutLineEdit::shown()
{
    // The cursor shows at once after a change, and blinks as the field's own does while it has
    // the keyboard.
    m_cursorOn = true;
    if (!drawsHere() || !m_field->hasFocus()) {
        m_blink.stop();
        return;
    }
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash >= 2)
        m_blink.start(flash / 2);
    else
        m_blink.stop();
    m_field->update();
}

void UncutLineEdit::place()
{
    const QLineEdit &field = *m_field;
    const QStyleOptionFrame panel = panelOf(field);
    const QRect contents = textRect(field, panel);
    const QFontMetrics metrics = field.fontMetrics();
    const int lineHeight = metrics.height();
    const Qt::Alignment alignment = QStyle::visualAlignment(textDirection(field), field.alignment());
    int top = contents.y() + (contents.height() - lineHeight + 1) / 2;
    if (alignment & Qt::AlignBottom)
        top = contents.y() + contents.height() - lineHeight - verticalMargin;
    else if (alignment & Qt::AlignTop)
        top = contents.y() + verticalMargin;
    const QRect lineRect(contents.x() + horizontalMargin, top, contents.width() - 2 * horizontalMargin, lineHeight);

    const QTextLine line = layout().lineAt(0);
    int cursor = field.cursorPosition();
    if (!m_composition.isEmpty())
        cursor = m_compositionAt + m_compositionCursor;
    const int cursorX = qRound(line.cursorToX(cursor));
    const int widthUsed = qRound(line.naturalTextWidth()) + 1;
    if (widthUsed <= lineRect.width()) {
        // All of it shows: placed by the field's alignment.
        switch (alignment & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) {
        case Qt::AlignRight:
            m_scroll = widthUsed - lineRect.width() + 1;
            break;
        case Qt::AlignHCenter:
            m_scroll = (widthUsed - lineRect.width()) / 2;
            break;
        default:
            m_scroll = 0;
            break;
        }
    } else if (cursorX - m_scroll >= lineRect.width()) {
        m_scroll = cursorX - lineRect.width() + 1;
    } else if (cursorX - m_scroll < 0 && m_scroll < widthUsed) {
        m_scroll = cursorX;
    } else if (widthUsed - m_scroll < lineRect.width()) {
        m_scroll = widthUsed - lineRect.width() + 1;
    } else {
        m_scroll = std::max(0, m_scroll);
    }
    // The baseline stays where the field's font puts it.
    m_origin = QPointF(lineRect.topLeft() - QPoint(m_scroll, qRound(line.ascent()) - metrics.ascent()));
    m_placed = true;
}

void UncutLineEdit::placeOnce()
{
    if (!m_placed)
        place();
}

void UncutLineEdit::paint()
{
    QLineEdit &field = *m_field;
    place();
    QPainter painter(&field);
    const QStyle *style = field.style();
    const QStyleOptionFrame panel = panelOf(field);
    style->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, &field);
    const QRect contents = textRect(field, panel);
    painter.setClipRect(contents);

    const QPalette palette = field.palette();
    painter.setPen(palette.text().color());
    QList<QTextLayout::FormatRange> selections;
    if (field.hasSelectedText()) {
        QTextLayout::FormatRange selection;
        selection.start = field.selectionStart();
        selection.length = field.selectionLength();
        selection.format.setBackground(palette.highlight());
        selection.format.setForeground(palette.highlightedText());
        selections.append(selection);
    }
    const UncutTextLayout &text = layout();
    text.layout().draw(&painter, m_origin, selections, contents);

    if (m_cursorVisible && m_cursorOn && !field.isReadOnly() && !(!m_composition.isEmpty() && m_compositionHidesCursor)) {
        const int cursor = m_composition.isEmpty() ? field.cursorPosition() : m_compositionAt + m_compositionCursor;
        text.layout().drawCursor(&painter, m_origin, cursor, style->pixelMetric(QStyle::PM_TextCursorWidth, &panel, &field));
    }
}

QString UncutLineEdit::shownText() const
{
    QString text = m_field->displayText();
    if (!m_composition.isEmpty())
        text.insert(m_compositionAt, m_composition);
    return text;
}

int UncutLineEdit::positionAt(qreal x)
{
    placeOnce();
    int at = caretAt(layout().lineAt(0), shownText(), x - m_origin.x());
    // A place after the composition is one in the text.
    if (!m_composition.isEmpty() && at > m_compositionAt)
        at = std::max<int>(m_compositionAt, at - int(m_composition.size()));
    return at;
}

int UncutLineEdit::placeInComposition(qreal x)
{
    if (m_composition.isEmpty())
        return -1;
    placeOnce();
    const int at = caretAt(layout().lineAt(0), shownText(), x - m_origin.x()) - m_compositionAt;
    return at >= 0 && at <= m_composition.size() ? at : -1;
}

QRect UncutLineEdit::rectFor(int position)
{
    placeOnce();
    const QTextLine line = layout().lineAt(0);
    if (!m_composition.isEmpty() && position >= m_compositionAt)
        position += position == m_compositionAt ? m_compositionCursor : int(m_composition.size());
    const int x = qRound(line.cursorToX(position));
    const QStyleOptionFrame panel = panelOf(*m_field);
    const int width = m_field->style()->pixelMetric(QStyle::PM_TextCursorWidth, &panel, m_field);
    // As QLineEdit tells it: a little wider than the cursor, the line's height and one more.
    return QRect(qRound(m_origin.x()) + x - 5, qRound(m_origin.y()), width + 9, qRound(line.height()) + 1);
}

void UncutLineEdit::moveCursor(int to, bool mark)
{
    QLineEdit &field = *m_field;
    if (!mark) {
        field.setCursorPosition(to);
        if (field.hasSelectedText())
            field.deselect();
        return;
    }
    int anchor = field.cursorPosition();
    if (field.hasSelectedText())
        anchor = field.cursorPosition() == field.selectionStart() ? field.selectionEnd() : field.selectionStart();
    field.setSelection(anchor, to - anchor);
}

bool UncutLineEdit::mouse(QMouseEvent *event)
{
    QLineEdit &field = *m_field;
    const QPoint at = event->position().toPoint();
    // On a composition a click is the input method's, as the field hands it on.
    if (const int inComposition = placeInComposition(at.x()); inComposition >= 0) {
        if (event->type() == QEvent::MouseButtonRelease)
            QGuiApplication::inputMethod()->invokeAction(QInputMethod::Click, inComposition);
        return true;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // The right button opens the field's menu; a release pastes the middle button's primary
        // selection and offers the left button's: the field's own.
        if (event->button() == Qt::RightButton)
            return false;
        m_pressedAt = at;
        if (m_sinceDoubleClick.isValid() && m_sinceDoubleClick.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval()
            && (at - m_doubleClickAt).manhattanLength() < QApplication::startDragDistance()) {
            field.selectAll();
            return true;
        }
        moveCursor(positionAt(at.x()), event->modifiers() & Qt::ShiftModifier);
        return true;
    }
    case QEvent::MouseMove: {
        if (!(event->buttons() & Qt::LeftButton))
            return false;
        // Far enough down or up, the selection runs to the end or the start, as the field's own.
        const int threshold = QGuiApplication::styleHints()->mouseQuickSelectionThreshold();
        const bool leftToRight = field.layoutDirection() != Qt::RightToLeft;
        if (threshold > 0 && at.y() > m_pressedAt.y() + threshold)
            moveCursor(leftToRight ? int(field.text().size()) : 0, true);
        else if (threshold > 0 && at.y() + threshold < m_pressedAt.y())
            moveCursor(leftToRight ? 0 : int(field.text().size()), true);
        else
            moveCursor(positionAt(at.x()), true);
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        if (event->button() != Qt::LeftButton)
            return false;
        // The word under the point, as QLineEdit selects it: from the word's start to its end,
        // without the spaces after it.
        const QString text = field.text();
        const QTextLayout &words = layout().layout();
        const int position = positionAt(at.x());
        // Whole characters, whatever the word's edges: a space may carry a mark.
        const int start = int(text::characterStartAt(
            text, words.previousCursorPosition(std::min<int>(position + 1, int(text.size())), QTextLayout::SkipWords)));
        int end = words.nextCursorPosition(start, QTextLayout::SkipWords);
        while (end > position && end > start && text.at(end - 1).isSpace())
            --end;
        end = int(text::characterEndAt(text, end));
        field.setSelection(start, end - start);
        m_sinceDoubleClick.start();
        m_doubleClickAt = at;
        return true;
    }
    default:
        return false;
    }
}

bool UncutLineEdit::drop(QDropEvent *event)
{
    QLineEdit &field = *m_field;
    const bool takesText = !field.isReadOnly() && event->mimeData()->hasFormat(QStringLiteral("text/plain"));
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (!takesText)
            return false;
        event->acceptProposedAction();
        moveCursor(positionAt(event->position().x()), false);
        m_cursorVisible = true;
        field.update();
        return true;
    case QEvent::Drop: {
        const QString text = event->mimeData()->text();
        if (text.isNull() || field.isReadOnly()) {
            event->ignore();
            field.update();
            return true;
        }
        // As QLineEdit drops: the text goes in at the point, and text dragged within the field
        // stays selected where it went.
        const bool fromHere = event->source() == &field;
        if (fromHere && event->dropAction() == Qt::CopyAction)
            field.deselect();
        const int at = positionAt(event->position().x());
        const int oldStart = field.selectionStart();
        const int oldEnd = field.selectionEnd();
        moveCursor(at, false);
        event->acceptProposedAction();
        field.insert(text);
        if (fromHere) {
            const int length = int(text.size());
            if (event->dropAction() == Qt::MoveAction && at > oldStart && at <= oldEnd)
                field.setSelection(oldStart, length);
            else if (event->dropAction() == Qt::MoveAction && at > oldEnd)
                field.setSelection(at - length, length);
            else
                field.setSelection(at, length);
        }
        return true;
    }
    default:
        return false;
    }
}

void UncutLineEdit::trackCursor(QEvent *event)
{
    const QLineEdit &field = *m_field;
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::Show:
        if (event->type() == QEvent::FocusIn || field.hasFocus()) {
            if ((!field.hasSelectedText() && m_composition.isEmpty()) || blinksOverSelection())
                m_cursorVisible = true;
        }
        break;
    case QEvent::FocusOut:
        m_cursorVisible = false;
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (!field.isReadOnly() && static_cast<QDropEvent *>(event)->mimeData()->hasFormat(QStringLiteral("text/plain")))
            m_cursorVisible = true;
        break;
    case QEvent::DragLeave:
        m_cursorVisible = false;
        break;
    case QEvent::Drop:
        if (!static_cast<QDropEvent *>(event)->mimeData()->text().isNull() && !field.isReadOnly())
            m_cursorVisible = false;
        break;
    default:
        break;
    }
}

void UncutLineEdit::composed(QInputMethodEvent *event)
{
    // The field takes the event in, as it would, and the composition is kept as it keeps it.
    m_composing = true;
    static_cast<QObject *>(m_field.data())->event(event);
    m_composing = false;
    if (!event->isAccepted() || !m_field)
        return;
    m_composition = event->preeditString();
    m_compositionAt = m_field->cursorPosition();
    m_compositionCursor = int(m_composition.size());
    m_compositionHidesCursor = false;
    m_compositionFormats.clear();
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            m_compositionCursor = attribute.start;
            m_compositionHidesCursor = attribute.length == 0;
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            if (format.isValid())
                m_compositionFormats.append({attribute.start + m_compositionAt, attribute.length, format});
        }
    }
    shown();
}

void UncutLineEdit::query(QInputMethodQueryEvent *event)
{
    static_cast<QObject *>(m_field.data())->event(event);
    if (!m_field)
        return;
    QLineEdit &field = *m_field;
    if (event->queries() & Qt::ImCursorRectangle)
        event->setValue(Qt::ImCursorRectangle, rectFor(field.cursorPosition()));
    if (event->queries() & Qt::ImAnchorRectangle) {
        int anchor = field.cursorPosition();
        if (field.hasSelectedText())
            anchor = anchor == field.selectionStart() ? field.selectionEnd() : field.selectionStart();
        event->setValue(Qt::ImAnchorRectangle, rectFor(anchor));
    }
}

bool UncutLineEdit::eventFilter(QObject *watched, QEvent *event)
{
    // A field being destroyed is a field no longer (it loses the focus as a bare widget).
    if (!qobject_cast<QLineEdit *>(watched))
        return false;
    // The composition is kept whatever the text's length: a field may grow past the cut while
    // composing.
    if (event->type() == QEvent::InputMethod) {
        composed(static_cast<QInputMethodEvent *>(event));
        return true;
    }
    trackCursor(event);
    if (!drawsHere()) {
        // The field's own scroll, followed while it draws itself, is where a longer text goes on
        // from.
        if (event->type() == QEvent::Paint && m_field->isVisible())
            place();
        return false;
    }
    switch (event->type()) {
    case QEvent::Paint:
        paint();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::MouseButtonDblClick:
        return mouse(static_cast<QMouseEvent *>(event));
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return drop(static_cast<QDropEvent *>(event));
    case QEvent::InputMethodQuery:
        query(static_cast<QInputMethodQueryEvent *>(event));
        return true;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        shown();
        return false;
    default:
        return false;
    }
}

} // namespace brevanto
