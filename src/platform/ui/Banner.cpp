/*
 * Lays out a symbol, a text and up to two buttons in one row, each button being made only when it
 * is first asked for. The message is held twice: whole in m_message, for the context menu to copy,
 * and shortened in the text widget, for showing. Clicks on the buttons leave as signals, and the
 * banner neither hides nor closes itself in answer to them.
 */
#include "Banner.h"

#include "AppTheme.h"
#include "CapsuleButton.h"
#include "CircleButton.h"
#include "FewLinesText.h"
#include "Fonts.h"
#include "IconView.h"

#include "platform/Catalog.h"
#include "platform/ServiceMessage.h"
#include "platform/Text.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>

namespace brevanto {

namespace {

QString symbolFor(Banner::Kind kind)
{
    switch (kind) {
    case Banner::Kind::Warning:
        return QStringLiteral("exclamationmark.triangle.fill");
    case Banner::Kind::Error:
        return QStringLiteral("exclamationmark.circle.fill");
    case Banner::Kind::Info:
        break;
    }
    return QStringLiteral("info.circle.fill");
}

QColor colorFor(Banner::Kind kind)
{
    switch (kind) {
    case Banner::Kind::Warning:
        return QColor(255, 159, 10);
    case Banner::Kind::Error:
        return QColor(255, 69, 58);
    case Banner::Kind::Info:
        break;
    }
    return AppTheme::accent();
}

} // namespace

Banner::Banner(Kind kind, const QString &message, QWidget *parent)
    : QFrame(parent)
    , m_symbol(new IconView(symbolFor(kind), 18, colorFor(kind), this))
    , m_text(new FewLinesText(longestMessageLines, this))
{
    setProperty("kit", QStringLiteral("banner"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 10, 10);
    layout->setSpacing(10);
    layout->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_text->setFont(Fonts::system(14));
    // The stretch of 1 gives the text all the spare width, which keeps the buttons at the right
    // end.
    layout->addWidget(m_text, 1);
    setMessage(message);
}

void Banner::setMessage(const QString &message)
{
    m_message = message;
    // Cut as a service's refusal is, so a message of any length costs what shows.
    m_text->setText(text::shortened(message, ServiceMessage::longest));
}

QString Banner::shownMessage() const
{
    return m_text->shownText();
}

void Banner::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    // popup() returns at once, so the menu has to outlive this function; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The message as it was when the menu opened, whole.
    const QString message = m_message;
    menu->addAction(L("Copy"), menu, [message] { QGuiApplication::clipboard()->setText(message); });
    menu->popup(event->globalPos());
    event->accept();
}

void Banner::setSymbol(const QString &symbolName, const QColor &color)
{
    m_symbol->setSymbol(symbolName);
    m_symbol->setColor(color);
}

void Banner::setDismissAccessibleName(const QString &name)
{
    // Makes the close button exist before it is named, and shows it again if it had been hidden.
    setDismissible(true);
    m_close->setAccessibleName(name);
}

void Banner::setAction(const QString &title)
{
    // Later calls only change the title, so the click stays connected once.
    if (!m_action) {
        m_action = new CapsuleButton(title, CapsuleButton::Style::Accent, this);
        m_action->setFont(Fonts::system(13, QFont::Medium));
        m_action->setVerticalPadding(6);
        connect(m_action, &CapsuleButton::clicked, this, &Banner::actionTriggered);
        // Index 2 is the place right after the symbol and the text, so the action stands before
        // the close button even when that was added first.
        static_cast<QHBoxLayout *>(layout())->insertWidget(2, m_action, 0, Qt::AlignVCenter);
    }
    m_action->setText(title);
}

void Banner::setDismissible(bool dismissible)
{
    if (dismissible && !m_close) {
        m_close = new CircleButton(QStringLiteral("xmark"), 24, this);
        m_close->setAccessibleName(QStringLiteral("close"));
        connect(m_close, &CircleButton::clicked, this, &Banner::dismissRequested);
        layout()->addWidget(m_close);
    }
    // Hiding keeps the button and its name for the next time; where none was ever made, there is
    // nothing to hide.
    if (m_close)
        m_close->setVisible(dismissible);
}

} // namespace brevanto
