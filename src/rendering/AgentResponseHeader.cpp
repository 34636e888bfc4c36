/*
 * Builds the header row once, in the constructor, and afterwards changes only its texts and the
 * chip's visibility. The constructor ends by calling set(), so the first display and later updates
 * take the same path. The widgets themselves hold the state: agentName() and environmentChipText()
 * read back what set() put in them.
 */
#include "AgentResponseHeader.h"

#include "platform/ui/OneLineLabel.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace brevanto {

namespace {

// The outlined capsule around the environment's name.
class EnvironmentChip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppTheme::hairline(), 1));
        painter.setBrush(Qt::NoBrush);
        // The pen is 1 wide and centred on the path, so the half-pixel inset keeps the stroke
        // inside the widget: at a width of 60 the path runs from 0.5 to 59.5 and the stroke covers
        // 0 to 60.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

QString grayText()
{
    return QStringLiteral("color: %1;").arg(SystemColors::gray().name());
}

} // namespace

AgentResponseHeader::AgentResponseHeader(const QString &agentName, const std::optional<QString> &environmentName,
                                         QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The agent's and the environment's names in the row's width: their start and "…".
    m_name = new OneLineLabel(this);
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_name->setFont(Fonts::system(18, QFont::Medium));
    m_name->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(m_name, 0, Qt::AlignVCenter);

    m_chip = new EnvironmentChip(this);
    auto *chipRow = new QHBoxLayout(m_chip);
    chipRow->setContentsMargins(8, 4, 8, 4);
    chipRow->setSpacing(4);
    chipRow->addWidget(new IconView(QStringLiteral("cloud"), 13, SystemColors::gray(), m_chip), 0, Qt::AlignVCenter);
    m_environment = new OneLineLabel(m_chip);
    m_environment->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_environment->setFont(Fonts::system(13));
    m_environment->setStyleSheet(grayText());
    chipRow->addWidget(m_environment, 0, Qt::AlignVCenter);
    row->addWidget(m_chip, 0, Qt::AlignVCenter);
    row->addStretch(1);
    set(agentName, environmentName);
}

void AgentResponseHeader::set(const QString &agentName, const std::optional<QString> &environmentName)
{
    m_name->setText(agentName);
    m_environment->setText(environmentName.value_or(QString()));
    // Presence decides, not length: a name that is present but empty still shows the chip.
    m_chip->setVisible(environmentName.has_value());
}

QString AgentResponseHeader::agentName() const
{
    return m_name->text();
}

std::optional<QString> AgentResponseHeader::environmentChipText() const
{
    // isHidden() tells whether the chip itself was hidden; isVisible() would also be false while
    // the header or a parent is not on screen yet.
    if (m_chip->isHidden())
        return std::nullopt;
    return m_environment->text();
}

} // namespace brevanto
