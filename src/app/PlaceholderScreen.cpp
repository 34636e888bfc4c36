/*
 * Lays out a centred heading and a wrapped text between two stretches, and lets callers add
 * primary buttons below them. addButton depends on the layout the constructor made, with the
 * bottom stretch as its last item.
 */
#include "PlaceholderScreen.h"

#include "platform/ui/CapsuleButton.h"
#include "platform/ui/Fonts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace brevanto {

PlaceholderScreen::PlaceholderScreen(const QString &title, const QString &message, QWidget *parent)
    : Screen(parent)
{
    setProperty("surface", QStringLiteral("background"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(12);
    layout->addStretch(1);
    auto *heading = new QLabel(title, this);
    heading->setFont(Fonts::system(24, QFont::DemiBold));
    heading->setAlignment(Qt::AlignCenter);
    heading->setProperty("textRole", QStringLiteral("primary"));
    layout->addWidget(heading);
    auto *body = new QLabel(message, this);
    body->setFont(Fonts::system(15));
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    body->setProperty("textRole", QStringLiteral("secondary"));
    layout->addWidget(body);
    layout->addStretch(1);
}

CapsuleButton *PlaceholderScreen::addButton(const QString &title)
{
    auto *button = new CapsuleButton(title, CapsuleButton::Style::Primary, this);
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // The index is that of the bottom stretch, so the button goes in just above it. Two stretches
    // and two labels make a count of 4, so the first button lands at 3 and a second at 4, below
    // the first.
    layout->insertWidget(layout->count() - 1, button, 0, Qt::AlignHCenter);
    return button;
}

} // namespace brevanto
