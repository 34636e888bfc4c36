/*
 * Keeps the whole flattened text in m_text and hands QLabel only what fits the current width. A
 * new text, width, font, style or option leads to elide(), which always starts from m_text, so a
 * cut text grows back when room returns. The size hint measures m_text too, so cutting the text
 * never lowers the width asked for.
 */
#include "OneLineLabel.h"

#include "NameFit.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

namespace brevanto {

OneLineLabel::OneLineLabel(QWidget *parent)
    : QLabel(parent)
{
    QLabel::setTextFormat(Qt::PlainText);
    QLabel::setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

namespace {

// A line feed, vertical tab, form feed or carriage return (U+000A to U+000D), a next line
// (U+0085), a line or a paragraph separator (U+2028, U+2029).
bool isLineBreak(char16_t c)
{
    // The cast wraps characters below U+000A round to large values (a tab gives 65535), so one
    // comparison covers U+000A to U+000D. Clearing the lowest bit makes U+2029 equal U+2028.
    return char16_t(c - u'\n') <= 3 || c == 0x0085 || (c & 0xFFFE) == 0x2028;
}

} // namespace

QString OneLineLabel::flattened(const QString &text)
{
    // A text on one line already (almost every one) is kept as it is, shared, not copied.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return isLineBreak(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'\r':
            // Skips the line feed of a CR LF pair, so "a\r\nb" becomes "a b", while two line feeds
            // in a row give two spaces.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out.append(u' ');
            break;
        case u'\n':
        case u'\v':
        case u'\f':
        case 0x0085:
        case 0x2028:
        case 0x2029:
            out.append(u' ');
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

void OneLineLabel::setText(const QString &text)
{
    const QString flat = flattened(text);
    if (flat == m_text && !m_text.isEmpty())
        return;
    m_text = flat;
    elide();
    updateGeometry();
}

QSize OneLineLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return {NameFit::width(m_text, font()) + margins.left() + margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

QSize OneLineLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return {0, fontMetrics().height() + margins.top() + margins.bottom()};
}

void OneLineLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void OneLineLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

void OneLineLabel::setToolTipWhenCut(bool on)
{
    m_toolTipWhenCut = on;
    elide();
}

void OneLineLabel::setKeepsEnd(bool keeps)
{
    m_keepsEnd = keeps;
    elide();
}

void OneLineLabel::elide()
{
    const QString shown = NameFit::shortened(m_text, font(), contentsRect().width(), m_keepsEnd ? Qt::ElideMiddle : Qt::ElideRight);
    // Setting a QLabel's text asks for a new layout, so an equal text is not set again on each
    // resize.
    if (shown != QLabel::text())
        QLabel::setText(shown);
    // An empty tooltip clears the one left from when the text was cut.
    if (m_toolTipWhenCut)
        setToolTip(shown == m_text ? QString() : m_text);
}

} // namespace brevanto
