/*
 * Shows a message on a rounded panel whose text, optional symbol and background share one colour,
 * picked from the kind at construction and kept from then on. The label itself holds the message,
 * so setting and reading it go straight there, and painting only lays the faint background under
 * the child widgets.
 */
#include "NoticeBox.h"

#include "Fonts.h"
#include "IconView.h"
#include "SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace brevanto {

NoticeBox::NoticeBox(Kind kind, bool withSymbol, QWidget *parent)
    : QWidget(parent)
    , m_tint(kind == Kind::Error ? SystemColors::red() : SystemColors::green())
    , m_message(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    if (withSymbol) {
        auto *symbol = new IconView(QStringLiteral("exclamationmark.circle.fill"), 16, m_tint, this);
        // The symbol repeats what the text says; screen readers hear the text once.
        symbol->setAccessibleName(QString());
        layout->addWidget(symbol, 0, Qt::AlignVCenter);
    }
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFont(Fonts::system(14));
    // name() gives the colour as #RRGGBB, without alpha, so the text stays opaque whatever the
    // tint carries.
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(m_tint.name()));
    layout->addWidget(m_message, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void NoticeBox::setMessage(const QString &message)
{
    m_message->setText(message);
}

QString NoticeBox::message() const
{
    return m_message->text();
}

void NoticeBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_tint;
    // Only the copy is faded; m_tint keeps its own alpha for tint().
    fill.setAlphaF(0.1f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(path, fill);
}

} // namespace brevanto
