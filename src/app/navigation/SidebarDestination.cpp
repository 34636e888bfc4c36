#include "SidebarDestination.h"

namespace brevanto::sidebarDestination {

const QList<SidebarDestination> &all()
{
    static const QList<SidebarDestination> destinations = {
        SidebarDestination::threads,      SidebarDestination::files,  SidebarDestination::schedules,
        SidebarDestination::agents,       SidebarDestination::environments, SidebarDestination::skills,
        SidebarDestination::integrations, SidebarDestination::settings,
    };
    return destinations;
}

QString detailIdentifier(std::optional<SidebarDestination> destination)
{
    if (!destination)
        return QString();
    switch (*destination) {
    case SidebarDestination::threads:
        return QStringLiteral("threads");
    case SidebarDestination::files:
        return QStringLiteral("files");
    case SidebarDestination::schedules:
        return QStringLiteral("schedules");
    case SidebarDestination::agents:
        return QStringLiteral("agents");
    case SidebarDestination::environments:
        return QStringLiteral("environments");
    case SidebarDestination::skills:
        return QStringLiteral("skills");
    case SidebarDestination::integrations:
        return QStringLiteral("integrations");
    case SidebarDestination::settings:
        return QStringLiteral("settings");
    }
    return QString();
}

} // namespace brevanto::sidebarDestination
