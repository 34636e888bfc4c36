/*
 * Supplies the header text of the work log panel, picked from an optional duration and an optional
 * title.
 */
#include "CollapsibleWorkLogs.h"

#include "platform/Catalog.h"

namespace brevanto {

CollapsibleWorkLogs::CollapsibleWorkLogs(const QList<WorkLogEntry> &logs, std::optional<QString> title,
                                         std::optional<qint64> duration, bool isExpanded, QWidget *parent)
    : WorkLogPanel(logs, isExpanded, parent)
    , m_title(std::move(title))
    , m_duration(duration)
{
    // Called here because titleText() does not resolve to this class, nor are its two fields set,
    // while the base constructor runs.
    refresh();
}

QString CollapsibleWorkLogs::headerTitle(const std::optional<QString> &title, const std::optional<qint64> &duration)
{
    if (duration)
        return L("Worked for %llds", {QVariant::fromValue(*duration)});
    if (title)
        return *title;
    return L("Working logs");
}

QString CollapsibleWorkLogs::titleText() const
{
    return headerTitle(m_title, m_duration);
}

} // namespace brevanto
