#include "SkillLogBox.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>

namespace brevanto {

SkillLogBox::SkillLogBox(const WorkLogEntry &log, QWidget *parent)
    : QWidget(parent)
    , m_log(log)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(8);
    auto *icon = new IconView(QStringLiteral("square.3.layers.3d"), 12, SystemColors::white(), this);
    icon->setFixedWidth(16);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(Fonts::system(15, QFont::Medium));
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(SystemColors::gray().name()));
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    setLog(log);
}

void SkillLogBox::setLog(const WorkLogEntry &log)
{
    m_log = log;
    m_text->setText(log.content);
}

QString SkillLogBox::shownText() const
{
    return m_text->text();
}

} // namespace brevanto
