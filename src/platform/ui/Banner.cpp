#include "Banner.h"

#include "AppTheme.h"
#include "CapsuleButton.h"
#include "CircleButton.h"
#include "Fonts.h"
#include "IconView.h"

#include <QHBoxLayout>
#include <QLabel>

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
    , m_message(new QLabel(message, this))
{
    setProperty("kit", QStringLiteral("banner"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 10, 10);
    layout->setSpacing(10);
    layout->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFont(Fonts::system(14));
    m_message->setProperty("textRole", QStringLiteral("primary"));
    layout->addWidget(m_message, 1);
}

void Banner::setMessage(const QString &message)
{
    m_message->setText(message);
}

QString Banner::message() const
{
    return m_message->text();
}

void Banner::setSymbol(const QString &symbolName, const QColor &color)
{
    m_symbol->setSymbol(symbolName);
    m_symbol->setColor(color);
}

void Banner::setDismissAccessibleName(const QString &name)
{
    setDismissible(true);
    m_close->setAccessibleName(name);
}

void Banner::setAction(const QString &title)
{
    if (!m_action) {
        m_action = new CapsuleButton(title, CapsuleButton::Style::Accent, this);
        m_action->setFont(Fonts::system(13, QFont::Medium));
        m_action->setVerticalPadding(6);
        connect(m_action, &CapsuleButton::clicked, this, &Banner::actionTriggered);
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
    if (m_close)
        m_close->setVisible(dismissible);
}

} // namespace brevanto
