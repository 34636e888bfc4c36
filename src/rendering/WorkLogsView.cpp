/*
 * Supplies the live variant of the folding work-log panel: its title, its animations and a spinner
 * row under the steps, which the base class asks for through virtual calls. A change of the
 * streaming flag goes through refresh(), which sets the title first and calls refreshBody() last.
 */
#include "WorkLogsView.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace brevanto {

WorkLogsView::WorkLogsView(const QList<WorkLogEntry> &logs, bool isStreaming, bool isExpanded, QWidget *parent)
    : WorkLogPanel(logs, isExpanded, parent)
    , m_isStreaming(isStreaming)
{
    // The base constructor cannot do this itself: the virtual hooks reach this class only once its
    // own constructor runs. A panel created expanded builds its body here.
    refresh();
}

void WorkLogsView::addToBody(QVBoxLayout *body)
{
    // Created without a parent; adding it to the body's layout below gives it one.
    m_progressRow = new QWidget;
    auto *row = new QHBoxLayout(m_progressRow);
    row->setContentsMargins(24, 12, 0, 0);
    row->setSpacing(8);
    // The platform's progress circle at seven tenths of its size.
    auto *spinner = new BusyIndicator(m_progressRow, 14);
    spinner->setColor(SystemColors::white());
    row->addWidget(spinner);
    auto *label = new QLabel(L("Agent is working..."), m_progressRow);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Fonts::system(13));
    label->setProperty("textRole", QStringLiteral("secondary"));
    row->addWidget(label);
    row->addStretch(1);
    body->addWidget(m_progressRow);
}

void WorkLogsView::setStreaming(bool streaming)
{
    if (streaming == m_isStreaming)
        return;
    m_isStreaming = streaming;
    refresh();
}

bool WorkLogsView::isShowingProgress() const
{
    return isExpanded() && m_isStreaming;
}

QString WorkLogsView::titleText() const
{
    return m_isStreaming ? L("Working...") : L("Worked");
}

std::optional<Transition> WorkLogsView::foldTransition() const
{
    return Transition::easeInOut(250);
}

std::optional<Transition> WorkLogsView::stepCountTransition() const
{
    return Transition::easeOut(250);
}

void WorkLogsView::refreshBody()
{
    // Null until the panel is first opened, yet refresh() calls this either way.
    if (m_progressRow)
        m_progressRow->setVisible(m_isStreaming);
}

} // namespace brevanto
