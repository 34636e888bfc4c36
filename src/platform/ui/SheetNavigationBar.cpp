/*
 * Lays a centred title and a close button on a bar of fixed height, and passes the button's click
 * on as closeRequested, leaving the closing itself to whoever receives it.
 */
#include "SheetNavigationBar.h"

#include "AppTheme.h"
#include "CircleButton.h"
#include "Fonts.h"

#include <QGridLayout>
#include <QLabel>

namespace brevanto {

SheetNavigationBar::SheetNavigationBar(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_close(new CircleButton(QStringLiteral("xmark"), 32, this))
    , m_title(new QLabel(title, this))
{
    m_close->setColors(Qt::transparent, AppTheme::textSecondary());
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Fonts::system(17, QFont::DemiBold));
    m_title->setProperty("textRole", QStringLiteral("primary"));
    m_title->setAlignment(Qt::AlignCenter);
    // An empty title hides its label.
    m_title->setVisible(!title.isEmpty());

    // The title is centred on the whole bar, not on what the close button leaves of it.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    // Both widgets share one grid cell, where each keeps its own alignment and takes no width from
    // the other.
    layout->addWidget(m_title, 0, 0, Qt::AlignCenter);
    layout->addWidget(m_close, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Room for the button's 32 and the margins of 8 above and below.
    setFixedHeight(48);
    connect(m_close, &CircleButton::clicked, this, &SheetNavigationBar::closeRequested);
}

QString SheetNavigationBar::title() const
{
    return m_title->text();
}

} // namespace brevanto
