/*
 * Shows a log entry as an icon beside its wrapped text; the constructor builds the row once, then
 * it and later updates pass through setLog.
 */
#include "SkillLogBox.h"

#include "RowTextView.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/SystemColors.h"

#include <QHBoxLayout>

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
    // The step's text whole, wrapped, whatever its length: laid out as far as it shows.
    m_text = new RowTextView(Fonts::system(15, QFont::Medium), this);
    m_text->setTextColor(SystemColors::gray());
    // The view does not scroll itself, so wrapping makes its height follow the width left beside
    // the icon.
    m_text->setWrapsRows(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    m_text->setSizePolicy(policy);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    setLog(log);
}

void SkillLogBox::setLog(const WorkLogEntry &log)
{
    m_log = log;
    // The entry is always replaced, but an unchanged text is not shown again, which would find its
    // rows anew.
    if (m_text->text().size() != log.content.size() || m_text->text() != log.content)
        m_text->showText(log.content, startRows);
}

QString SkillLogBox::shownText() const
{
    return m_text->text();
}

} // namespace brevanto
