/*
 * Shows one tinted symbol as a label's pixmap, rendered anew whenever the symbol or colour
 * changes, while the size stays as constructed.
 */
#include "IconView.h"

#include "AppTheme.h"
#include "Icons.h"

namespace brevanto {

IconView::IconView(const QString &symbolName, int size, const QColor &color, QWidget *parent)
    : QLabel(parent)
    , m_symbol(symbolName)
    , m_size(size)
    , m_color(color)
{
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    render();
}

void IconView::setSymbol(const QString &symbolName)
{
    m_symbol = symbolName;
    render();
}

void IconView::setColor(const QColor &color)
{
    m_color = color;
    render();
}

void IconView::render()
{
    // The screen's pixel ratio is read at each render, so the pixmap is as sharp as the screen the
    // widget was on at that moment.
    setPixmap(Icons::pixmap(m_symbol, m_size, m_color, devicePixelRatioF()));
}

IconView *iconImage(const QString &systemName, int size, QWidget *parent)
{
    return new IconView(systemName, size, AppTheme::textSecondary(), parent);
}

} // namespace brevanto
