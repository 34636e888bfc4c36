#include "UncutLineEdit.h"

#include "UncutTextLayout.h"

#include "platform/ShapedRuns.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <algorithm>

namespace brevanto {

namespace {

// QLineEdit's own room between its contents and its text.
constexpr int horizontalMargin = 1;
constexpr int verticalMargin = 1;

// The text as a field shows it: a control character or a separator as a space, one for one.
QString shownText(const QLineEdit &field)
{
    QString out = field.text();
    for (QChar &c : out) {
        if ((c.unicode() < 0x20 && c != u'\t') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
            || c == QChar::ObjectReplacementCharacter)
            c = u' ';
    }
    return out;
}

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

} // namespace

UncutLineEdit::UncutLineEdit(QLineEdit *field)
    : QObject(field)
    , m_field(field)
{
    field->installEventFilter(this);
    connect(field, &QLineEdit::textChanged, this, &UncutLineEdit::shown);
    connect(field, &QLineEdit::cursorPositionChanged, this, &UncutLineEdit::shown);
    connect(field, &QLineEdit::selectionChanged, this, &UncutLineEdit::shown);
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
    const QString text = shownText(*m_field);
    if (!m_layout || text != m_laidOut || m_layout->font() != m_field->font()
        || m_layout->textOption().textDirection() != m_field->layoutDirection()) {
        m_laidOut = text;
        m_layout = std::make_unique<UncutTextLayout>(text, m_field->font());
        // One line as long as the text, as the field lays it out.
        QTextOption option;
        option.setTextDirection(m_field->layoutDirection());
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        m_layout->setTextOption(option);
        m_layout->beginLayout();
        m_layout->createLine();
        m_layout->endLayout();
    }
    return *m_layout;
}

void UncutLineEdit::shown()
{
    if (!drawsHere() || !m_field->hasFocus()) {
        m_blink.stop();
        return;
    }
    // The cursor shows at once after a change, and blinks as the field's own does.
    m_cursorOn = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash > 0)
        m_blink.start(flash / 2);
    m_field->update();
}

void UncutLineEdit::paint()
{
    QLineEdit &field = *m_field;
    QPainter painter(&field);
    const QStyle *style = field.style();
    // The panel as QLineEdit draws it.
    QStyleOptionFrame panel;
    panel.initFrom(&field);
    panel.rect = field.contentsRect();
    panel.lineWidth = field.hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, &field) : 0;
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    if (field.isReadOnly())
        panel.state |= QStyle::State_ReadOnly;
    panel.features = QStyleOptionFrame::None;
    style->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, &field);
    const QRect contents = style->subElementRect(QStyle::SE_LineEditContents, &panel, &field)
                               .marginsRemoved(field.textMargins() + iconRoom(field));
    painter.setClipRect(contents);

    const QFontMetrics metrics = field.fontMetrics();
    const int lineHeight = metrics.height();
    int top = contents.y() + (contents.height() - lineHeight + 1) / 2;
    const Qt::Alignment alignment = QStyle::visualAlignment(field.layoutDirection(), field.alignment());
    if (alignment & Qt::AlignBottom)
        top = contents.y() + contents.height() - lineHeight - verticalMargin;
    else if (alignment & Qt::AlignTop)
        top = contents.y() + verticalMargin;
    const QRect lineRect(contents.x() + horizontalMargin, top, contents.width() - 2 * horizontalMargin, lineHeight);

    // Scrolled as QLineEdit scrolls its text: as little as keeps the cursor in view.
    const UncutTextLayout &text = layout();
    const QTextLine line = text.lineAt(0);
    const int cursorX = qRound(line.cursorToX(field.cursorPosition()));
    const int widthUsed = qRound(line.naturalTextWidth()) + 1;
    if (widthUsed <= lineRect.width())
        m_scroll = 0;
    else if (cursorX - m_scroll >= lineRect.width())
        m_scroll = cursorX - lineRect.width() + 1;
    else if (cursorX - m_scroll < 0 && m_scroll < widthUsed)
        m_scroll = cursorX;
    else if (widthUsed - m_scroll < lineRect.width())
        m_scroll = widthUsed - lineRect.width() + 1;
    else
        m_scroll = std::max(0, m_scroll);
    // The baseline stays where the field's font puts it.
    const QPoint origin = lineRect.topLeft() - QPoint(m_scroll, qRound(line.ascent()) - metrics.ascent());
    m_textLeft = origin.x();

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
    text.layout().draw(&painter, origin, selections, contents);
    if (field.hasFocus() && !field.isReadOnly() && m_cursorOn)
        text.layout().drawCursor(&painter, origin, field.cursorPosition(),
                                 style->pixelMetric(QStyle::PM_TextCursorWidth, &panel, &field));
}

int UncutLineEdit::positionAt(qreal x)
{
    return layout().lineAt(0).xToCursor(x - m_textLeft, QTextLine::CursorBetweenCharacters);
}

void UncutLineEdit::press(QMouseEvent *event)
{
    QLineEdit &field = *m_field;
    const int at = positionAt(event->position().x());
    if (event->modifiers() & Qt::ShiftModifier) {
        // The selection grows from the end the cursor is not at.
        int anchor = field.cursorPosition();
        if (field.hasSelectedText())
            anchor = field.cursorPosition() == field.selectionStart() ? field.selectionEnd() : field.selectionStart();
        field.setSelection(anchor, at - anchor);
        m_anchor = anchor;
    } else {
        field.deselect();
        field.setCursorPosition(at);
        m_anchor = at;
    }
}

bool UncutLineEdit::eventFilter(QObject *watched, QEvent *event)
{
    // A field being destroyed is a field no longer (it loses the focus as a bare widget).
    if (!qobject_cast<QLineEdit *>(watched) || !drawsHere())
        return false;
    switch (event->type()) {
    case QEvent::Paint:
        paint();
        return true;
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        press(mouse);
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!(mouse->buttons() & Qt::LeftButton))
            return false;
        if (m_anchor >= 0)
            m_field->setSelection(m_anchor, positionAt(mouse->position().x()) - m_anchor);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        m_anchor = -1;
        return true;
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // The word under the point, as QLineEdit selects it: from the word's start to its end,
        // without the spaces after it.
        const QString text = m_field->text();
        const QTextLayout &words = layout().layout();
        const int at = positionAt(mouse->position().x());
        const int start = words.previousCursorPosition(std::min<int>(at + 1, int(text.size())), QTextLayout::SkipWords);
        int end = words.nextCursorPosition(start, QTextLayout::SkipWords);
        while (end > at && end > start && text.at(end - 1).isSpace())
            --end;
        m_field->setSelection(start, end - start);
        m_anchor = -1;
        return true;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        shown();
        return false;
    default:
        return false;
    }
}

} // namespace brevanto
