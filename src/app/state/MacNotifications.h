#pragma once

#include <QString>
#include <QStringList>

namespace brevanto {

// The names by which the window toolbar and the screens talk on NotificationBus::shared(),
// always posted without a sender. Each name's text is its identifier.
namespace MacNotification {

inline const QString macToggleSidebar = QStringLiteral("macToggleSidebar");
inline const QString macNewChat = QStringLiteral("macNewChat");
inline const QString macDetailViewChanged = QStringLiteral("macDetailViewChanged");
inline const QString macSearchTextChanged = QStringLiteral("macSearchTextChanged");
inline const QString macThreadsSelectMode = QStringLiteral("macThreadsSelectMode");
inline const QString macThreadsMenu = QStringLiteral("macThreadsMenu");
inline const QString macThreadDetailChanged = QStringLiteral("macThreadDetailChanged");
inline const QString macThreadDetailBack = QStringLiteral("macThreadDetailBack");
inline const QString macThreadRename = QStringLiteral("macThreadRename");
inline const QString macThreadDelete = QStringLiteral("macThreadDelete");
inline const QString macThreadOptionsMenu = QStringLiteral("macThreadOptionsMenu");
inline const QString macFilesMenu = QStringLiteral("macFilesMenu");
inline const QString macFolderDetailChanged = QStringLiteral("macFolderDetailChanged");
inline const QString macFolderDetailBack = QStringLiteral("macFolderDetailBack");
inline const QString macFolderMenu = QStringLiteral("macFolderMenu");
inline const QString macFilesEnvironmentChanged = QStringLiteral("macFilesEnvironmentChanged");
inline const QString macFilesChangeEnvironment = QStringLiteral("macFilesChangeEnvironment");
inline const QString macSchedulesMenu = QStringLiteral("macSchedulesMenu");
inline const QString macSchedulesSelectMode = QStringLiteral("macSchedulesSelectMode");
inline const QString macScheduleDetailChanged = QStringLiteral("macScheduleDetailChanged");
inline const QString macScheduleDetailBack = QStringLiteral("macScheduleDetailBack");
inline const QString macScheduleOptionsMenu = QStringLiteral("macScheduleOptionsMenu");
inline const QString macAgentsMenu = QStringLiteral("macAgentsMenu");
inline const QString macAgentDetailChanged = QStringLiteral("macAgentDetailChanged");
inline const QString macAgentDetailBack = QStringLiteral("macAgentDetailBack");
inline const QString macAgentOptionsMenu = QStringLiteral("macAgentOptionsMenu");
// The agent list's "Edit" asks the opened agent detail to open its editor. Between screens only:
// the window toolbar neither posts nor observes it, so it is not in `all` below.
inline const QString macAgentEditRequested = QStringLiteral("macAgentEditRequested");
// A list in select mode ("detail": the list, "title": "Select Threads", "Select Tasks") or back
// out of it (no "title"): the toolbar names the list by that title while it is shown. Posted by
// the lists only; not in `all` below either.
inline const QString macListTitleChanged = QStringLiteral("macListTitleChanged");
inline const QString macEnvironmentsMenu = QStringLiteral("macEnvironmentsMenu");
inline const QString macEnvironmentDetailChanged = QStringLiteral("macEnvironmentDetailChanged");
inline const QString macEnvironmentDetailBack = QStringLiteral("macEnvironmentDetailBack");
inline const QString macEnvironmentOptionsMenu = QStringLiteral("macEnvironmentOptionsMenu");
inline const QString macEnvironmentEditRequested = QStringLiteral("macEnvironmentEditRequested");
inline const QString macEnvironmentEditChanged = QStringLiteral("macEnvironmentEditChanged");
inline const QString macEnvironmentEditCancel = QStringLiteral("macEnvironmentEditCancel");
inline const QString macEnvironmentEditSave = QStringLiteral("macEnvironmentEditSave");
inline const QString macSettingsDetailChanged = QStringLiteral("macSettingsDetailChanged");
inline const QString macSettingsDetailBack = QStringLiteral("macSettingsDetailBack");
inline const QString macSkillDetailChanged = QStringLiteral("macSkillDetailChanged");
inline const QString macSkillDetailBack = QStringLiteral("macSkillDetailBack");
inline const QString macFileDropEntered = QStringLiteral("macFileDropEntered");
inline const QString macFileDropExited = QStringLiteral("macFileDropExited");
inline const QString macFileDropUpdated = QStringLiteral("macFileDropUpdated");
inline const QString macFileDropPerformed = QStringLiteral("macFileDropPerformed");

// Every name, in declaration order.
inline const QStringList all = {
    macToggleSidebar, macNewChat, macDetailViewChanged,
    macSearchTextChanged, macThreadsSelectMode, macThreadsMenu,
    macThreadDetailChanged, macThreadDetailBack, macThreadRename,
    macThreadDelete, macThreadOptionsMenu, macFilesMenu,
    macFolderDetailChanged, macFolderDetailBack, macFolderMenu,
    macFilesEnvironmentChanged, macFilesChangeEnvironment, macSchedulesMenu,
    macSchedulesSelectMode, macScheduleDetailChanged, macScheduleDetailBack,
    macScheduleOptionsMenu, macAgentsMenu, macAgentDetailChanged,
    macAgentDetailBack, macAgentOptionsMenu, macEnvironmentsMenu,
    macEnvironmentDetailChanged, macEnvironmentDetailBack, macEnvironmentOptionsMenu,
    macEnvironmentEditRequested, macEnvironmentEditChanged, macEnvironmentEditCancel,
    macEnvironmentEditSave, macSettingsDetailChanged, macSettingsDetailBack,
    macSkillDetailChanged, macSkillDetailBack, macFileDropEntered,
    macFileDropExited, macFileDropUpdated, macFileDropPerformed,
};

} // namespace MacNotification

// User-info keys of the notifications above.
namespace MacNotificationKey {
inline const QString detail = QStringLiteral("detail");
inline const QString text = QStringLiteral("text");
inline const QString title = QStringLiteral("title");
inline const QString action = QStringLiteral("action");
inline const QString name = QStringLiteral("name");
// macFilesEnvironmentChanged: the id of the environment the file browser shows; empty when none
// is chosen, which leaves the browser's commands that need one greyed in the toolbar.
inline const QString environmentId = QStringLiteral("environmentId");
inline const QString x = QStringLiteral("x");
inline const QString y = QStringLiteral("y");
inline const QString providers = QStringLiteral("providers");
// macEnvironmentEditChanged: true while the editor's save is on its way.
inline const QString saving = QStringLiteral("saving");
} // namespace MacNotificationKey

} // namespace brevanto
