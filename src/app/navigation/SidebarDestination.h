#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace brevanto {

// The sidebar's sections, in the order the sidebar lists them.
enum class SidebarDestination { threads, files, schedules, agents, environments, skills, integrations, settings };

namespace sidebarDestination {

const QList<SidebarDestination> &all();
// The detail-view identifier the thread screen announces for a section: "threads", "files", ...,
// and the empty text for none.
QString detailIdentifier(std::optional<SidebarDestination> destination);

} // namespace sidebarDestination

} // namespace brevanto
