/*
 * Keeps the ordered list of toolbar item identifiers and rearranges it as notifications report
 * which view, record or editor is on screen. Handlers store the new state before they insert
 * identifiers, because the insertion signal makes the toolbar widget ask itemForItemIdentifier for
 * the item at once. An item is therefore a snapshot of the state at insertion: to change one
 * already shown, the code takes it out and puts it back at its index. Clicks, typed search text
 * and drops travel the other way, as notifications posted on the same bus.
 */
#include "WindowToolbarModel.h"

#include "app/state/MacNotifications.h"

#include "platform/NotificationBus.h"
#include "platform/ResetRegistry.h"

#include <QMimeData>

#include <utility>

namespace brevanto {

using namespace MacNotification;

namespace {

const QString detailTitle = QStringLiteral("detailTitle");
const QString detailSearch = QStringLiteral("detailSearch");
const QString detailMenu = QStringLiteral("detailMenu");
const QString ctBadge = QStringLiteral("ctBadge");
const QString sidebarToggle = QStringLiteral("sidebarToggle");
const QString newChat = QStringLiteral("newChat");
const QString editCancel = QStringLiteral("environmentEditCancel");
const QString editTitle = QStringLiteral("environmentEditTitle");
const QString editSave = QStringLiteral("environmentEditSave");

// What the list layout's title reads for each detail view; anything else is the thread list's.
QString listTitle(const QString &detail)
{
    // Each title starts with a space, as does the select mode's title built in
    // itemForItemIdentifier, so the text does not shift when one replaces the other. The files
    // list is not here because its title item is the environment button.
    static const QHash<QString, QString> titles = {
        {QStringLiteral("schedules"), QStringLiteral(" Planned Tasks")},
        {QStringLiteral("agents"), QStringLiteral(" Agents")},
        {QStringLiteral("environments"), QStringLiteral(" Environments")},
        {QStringLiteral("skills"), QStringLiteral(" Skills")},
        {QStringLiteral("integrations"), QStringLiteral(" Integrations")},
        {QStringLiteral("settings"), QStringLiteral(" Settings")},
    };
    return titles.value(detail, QStringLiteral(" Recent Threads"));
}

} // namespace

const std::array<WindowToolbarModel::RecordLayout, WindowToolbarModel::recordCount> &WindowToolbarModel::recordLayouts()
{
    // Rows are picked by index(record), and m_records uses the same index, so a row's position
    // here must match its Record value. An empty menu name marks a record without a menu, as for
    // skills and settings.
    static const std::array<RecordLayout, recordCount> layouts = {{
        {QStringLiteral("threads"), QStringLiteral("threadBack"), QStringLiteral("threadTitle"),
         QStringLiteral("threadMenu"), QStringLiteral("Back to Threads"), QStringLiteral("Thread"),
         QStringLiteral("Thread Options"), macThreadDetailBack, macThreadOptionsMenu},
        {QStringLiteral("files"), QStringLiteral("folderBack"), QStringLiteral("folderTitle"),
         QStringLiteral("folderMenu"), QStringLiteral("Back"), QStringLiteral("Folder"),
         QStringLiteral("Folder Options"), macFolderDetailBack, macFolderMenu},
        {QStringLiteral("schedules"), QStringLiteral("scheduleBack"), QStringLiteral("scheduleTitle"),
         QStringLiteral("scheduleMenu"), QStringLiteral("Back to Planned Tasks"), QStringLiteral("Schedule"),
         QStringLiteral("Task Options"), macScheduleDetailBack, macScheduleOptionsMenu},
        {QStringLiteral("agents"), QStringLiteral("agentBack"), QStringLiteral("agentTitle"),
         QStringLiteral("agentMenu"), QStringLiteral("Back to Agents"), QStringLiteral("Agent"),
         QStringLiteral("Agent Options"), macAgentDetailBack, macAgentOptionsMenu},
        {QStringLiteral("environments"), QStringLiteral("environmentBack"), QStringLiteral("environmentTitle"),
         QStringLiteral("environmentMenu"), QStringLiteral("Back to Environments"), QStringLiteral("Environment"),
         QStringLiteral("Environment Options"), macEnvironmentDetailBack, macEnvironmentOptionsMenu},
        {QStringLiteral("skills"), QStringLiteral("skillBack"), QStringLiteral("skillTitle"), QString(),
         QStringLiteral("Back to Skills"), QStringLiteral("Skill"), QString(), macSkillDetailBack, QString()},
        {QStringLiteral("settings"), QStringLiteral("settingsBack"), QStringLiteral("settingsTitle"), QString(),
         QStringLiteral("Back to Settings"), QStringLiteral("Settings"), QString(), macSettingsDetailBack,
         QString()},
    }};
    return layouts;
}

QStringList WindowToolbarModel::defaultItemIdentifiers()
{
    // flexibleSpace stands here twice: the first fills the sidebar's room before the separator,
    // the second pushes whatever is appended after it to the trailing end. The handlers leave both
    // in place and work around the separator.
    return {flexibleSpace, sidebarToggle, newChat, separator, flexibleSpace, ctBadge};
}

QStringList WindowToolbarModel::allowedItemIdentifiers()
{
    QStringList identifiers = {flexibleSpace, sidebarToggle, newChat, separator, ctBadge,
                               detailTitle, detailSearch, detailMenu};
    // The records' items come from the layout table, so a new row there is allowed without a
    // change here. The editor's three items have no row of their own and join the environments
    // list's.
    for (const RecordLayout &layout : recordLayouts()) {
        identifiers << layout.back << layout.titleItem;
        if (!layout.menu.isEmpty())
            identifiers << layout.menu;
        if (layout.list == QStringLiteral("environments"))
            identifiers << editCancel << editTitle << editSave;
    }
    return identifiers;
}

// The starting items are set without itemInserted, since nothing can be connected yet. A view
// therefore reads items() first and follows the signals from then on, as WindowToolbar does.
WindowToolbarModel::WindowToolbarModel(NotificationBus &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_items(defaultItemIdentifiers())
{
    const auto observe = [this](const QString &name, auto handler) {
        m_bus.addObserver(name, this, [this, handler](const QVariantMap &userInfo) { (this->*handler)(userInfo); });
    };
    // Binds the record into the callback, so that one handler serves every kind of record and
    // finds its layout and state by index.
    const auto observeRecord = [this](const QString &name, Record record) {
        m_bus.addObserver(name, this,
                          [this, record](const QVariantMap &userInfo) { handleRecordDetailChanged(record, userInfo); });
    };
    observe(macDetailViewChanged, &WindowToolbarModel::handleDetailViewChanged);
    observeRecord(macThreadDetailChanged, Record::thread);
    observeRecord(macFolderDetailChanged, Record::folder);
    observe(macFilesEnvironmentChanged, &WindowToolbarModel::handleFilesEnvironmentChanged);
    observeRecord(macScheduleDetailChanged, Record::schedule);
    observeRecord(macAgentDetailChanged, Record::agent);
    observeRecord(macEnvironmentDetailChanged, Record::environment);
    observe(macEnvironmentEditChanged, &WindowToolbarModel::handleEnvironmentEditChanged);
    observe(macListTitleChanged, &WindowToolbarModel::handleListTitleChanged);
    observeRecord(macSkillDetailChanged, Record::skill);
    observeRecord(macSettingsDetailChanged, Record::settings);
    // A sign-out forgets the toolbar's state with the account's: no title or back button of the
    // previous session stands over the next one.
    ResetRegistry::add(this, [this] { reset(); });
}

void WindowToolbarModel::reset()
{
    while (!m_items.isEmpty())
        removeToolbarItem(m_items.last());
    // All state is put back before the default items go in, because they are built from it during
    // insertion.
    m_currentDetailView.clear();
    // This drops the records' titles too, whereas a change of list clears just their showing
    // flags.
    m_records = {};
    m_isShowingEnvironmentEdit = false;
    m_isEnvironmentEditSaving = false;
    m_currentEnvironmentEditTitle.clear();
    m_currentEnvironmentName = QStringLiteral("Select Environment");
    m_hasFilesEnvironment = false;
    m_searchText.clear();
    m_listTitle.reset();
    const QStringList defaults = defaultItemIdentifiers();
    for (int i = 0; i < defaults.size(); ++i)
        insertItem(defaults.at(i), i);
}

// Gives the first match, or -1 when the item is not in the bar. For flexibleSpace that is the one
// before the separator. With no separator, the callers' "index + 1" becomes 0, the front of the
// bar.
int WindowToolbarModel::indexOf(const QString &identifier) const
{
    return int(m_items.indexOf(identifier));
}

// The signal goes out after the list has changed, and WindowToolbar builds the widget inside it.
// Whatever the item shows must be stored before this call, or the widget is built from the old
// state.
void WindowToolbarModel::insertItem(const QString &identifier, int at)
{
    // A position past the end appends: 9 in a list of 6 becomes 6. The signal carries the
    // corrected position, which the widget uses for its own list.
    at = std::clamp(at, 0, int(m_items.size()));
    m_items.insert(at, identifier);
    Q_EMIT itemInserted(at, identifier);
}

// An absent identifier is passed over without a signal. Layout changes rely on this: they name
// every item that might be in the bar without checking which are.
void WindowToolbarModel::removeToolbarItem(const QString &identifier)
{
    const int at = indexOf(identifier);
    if (at < 0)
        return;
    m_items.removeAt(at);
    Q_EMIT itemRemoved(at, identifier);
}

// Expects a bar without list or record items, such as space, toggle, new chat, separator, space.
// With the separator at 3 the title goes to 4 and moves the second space to 5; the menu, if any,
// lands at 6 and the search at 7. The menu goes in before the search because both are appended.
void WindowToolbarModel::insertListItems(int separatorIndex)
{
    insertItem(detailTitle, separatorIndex + 1);
    // A "More" button whose menu would be empty would open nothing: a list without choices
    // (skills, integrations, settings) has none.
    if (!buildMoreMenu().isEmpty())
        insertItem(detailMenu, int(m_items.size()));
    insertItem(detailSearch, int(m_items.size()));
}

void WindowToolbarModel::handleDetailViewChanged(const QVariantMap &userInfo)
{
    const QString detail = MacUserInfo::text(userInfo, MacNotificationKey::detail);
    // A repeated announcement of the same view leaves an open record, the editor and the typed
    // search as they are.
    if (detail == m_currentDetailView)
        return;
    // The record items are spelled out here and not read from recordLayouts(), so the items of a
    // new layout must be added to this list as well, or they stay in the bar when the view
    // changes.
    for (const QString &identifier :
         {detailMenu, detailSearch, detailTitle, QStringLiteral("threadMenu"), QStringLiteral("threadBack"),
          QStringLiteral("threadTitle"), QStringLiteral("folderMenu"), QStringLiteral("folderBack"),
          QStringLiteral("folderTitle"), QStringLiteral("scheduleMenu"), QStringLiteral("scheduleBack"),
          QStringLiteral("scheduleTitle"), QStringLiteral("agentMenu"), QStringLiteral("agentBack"),
          QStringLiteral("agentTitle"), QStringLiteral("environmentMenu"), QStringLiteral("environmentBack"),
          QStringLiteral("environmentTitle"), editCancel, editTitle, editSave, QStringLiteral("skillBack"),
          QStringLiteral("skillTitle"), QStringLiteral("settingsBack"), QStringLiteral("settingsTitle"), ctBadge})
        removeToolbarItem(identifier);
    // A new list always starts without an open record; the titles stay for the next opening.
    for (RecordState &state : m_records)
        state.showing = false;
    m_isShowingEnvironmentEdit = false;
    m_isEnvironmentEditSaving = false;
    // Must be set before insertListItems, which asks buildMoreMenu whether this view has a menu,
    // and whose title item is chosen by this value.
    m_currentDetailView = detail;
    // A new list starts unfiltered, its field empty, and out of select mode.
    m_searchText.clear();
    m_listTitle.reset();
    if (!detail.isEmpty()) {
        insertListItems(indexOf(separator));
        return;
    }
    // Without a view the bar returns to its default: the removals above leave space, toggle, new
    // chat, separator, space, and the badge is appended at 5.
    insertItem(ctBadge, int(m_items.size()));
    post(macSearchTextChanged, {{MacNotificationKey::text, QString()}});
}

// A title in the notification means the record is open, none means it has closed. Together with
// the showing flag this gives four cases: replace the title, open the record layout, close it, or,
// when there is no title and nothing shows, do nothing.
void WindowToolbarModel::handleRecordDetailChanged(Record record, const QVariantMap &userInfo)
{
    const RecordLayout &layout = recordLayouts()[index(record)];
    RecordState &state = m_records[index(record)];
    // A record of a list that is not shown belongs to a screen the toolbar is not following.
    if (m_currentDetailView != layout.list)
        return;
    const std::optional<QString> title = MacUserInfo::title(userInfo);

    if (record == Record::environment && m_isShowingEnvironmentEdit) {
        // The editor keeps the toolbar; closing it later restores the matching layout.
        if (title)
            state.title = *title;
        state.showing = title.has_value();
        return;
    }

    // The record is already open, so just its title is rebuilt, beside Back. With Back at 4 the
    // new title goes to 5, and the menu keeps its place. If Back is not in the bar, the title is
    // stored but not shown.
    if (title && state.showing) {
        state.title = *title;
        removeToolbarItem(layout.titleItem);
        const int back = indexOf(layout.back);
        if (back >= 0)
            insertItem(layout.titleItem, back + 1);
        return;
    }
    if (title) {
        state.showing = true;
        state.title = *title;
        // Takes the list layout down first. What remains has the separator at 3 and the second
        // space at 4, so Back goes to 4, the title to 5, the space moves to 6 and the menu is
        // appended at 7.
        for (const QString &identifier : {detailMenu, detailSearch, detailTitle, ctBadge})
            removeToolbarItem(identifier);
        const int at = indexOf(separator);
        insertItem(layout.back, at + 1);
        insertItem(layout.titleItem, at + 2);
        if (!layout.menu.isEmpty())
            insertItem(layout.menu, int(m_items.size()));
        return;
    }
    // Closing brings the list layout back. m_searchText and m_listTitle were not touched while the
    // record was open, so the rebuilt field and title show what they showed before.
    if (state.showing) {
        state.showing = false;
        if (!layout.menu.isEmpty())
            removeToolbarItem(layout.menu);
        for (const QString &identifier : {layout.back, layout.titleItem, ctBadge})
            removeToolbarItem(identifier);
        insertListItems(indexOf(separator));
    }
}

void WindowToolbarModel::handleEnvironmentEditChanged(const QVariantMap &userInfo)
{
    if (m_currentDetailView != QStringLiteral("environments"))
        return;
    const std::optional<QString> title = MacUserInfo::title(userInfo);
    // A notification without a title counts as not saving, so closing the editor also clears the
    // saving flag below.
    const bool saving = title.has_value() && MacUserInfo::saving(userInfo);
    // A new title while the editor is open changes nothing: the editor's title is fixed. Only
    // Cancel and Save follow the editor's save, greyed while one is on its way (the editor waits
    // for its answer, as every editor does).
    if (title.has_value() == m_isShowingEnvironmentEdit) {
        if (title && saving != m_isEnvironmentEditSaving) {
            // Stored before the two buttons are rebuilt, since their enabled state is read from it
            // during insertion.
            m_isEnvironmentEditSaving = saving;
            for (const QString &identifier : {editCancel, editSave}) {
                const int at = indexOf(identifier);
                if (at >= 0) {
                    // Taking the item out and putting it back at the same index leaves the order
                    // as it was: with Cancel at 4 and Save at 7, each returns to its own place.
                    removeToolbarItem(identifier);
                    insertItem(identifier, at);
                }
            }
        }
        return;
    }
    // Both flags are stored before any item goes in, so an editor that opens with a save already
    // under way gets greyed buttons from the start.
    m_isShowingEnvironmentEdit = title.has_value();
    m_isEnvironmentEditSaving = saving;
    const RecordLayout &environment = recordLayouts()[index(Record::environment)];

    if (title) {
        m_currentEnvironmentEditTitle = *title;
        // The editor can open over the list or over an open record, so the items of both layouts
        // are named; those not in the bar are passed over.
        for (const QString &identifier : {environment.menu, environment.back, environment.titleItem, detailMenu,
                                          detailSearch, detailTitle, ctBadge, editCancel, editTitle, editSave})
            removeToolbarItem(identifier);
        const int at = indexOf(separator);
        insertItem(editCancel, at + 1);
        insertItem(editTitle, at + 2);
        // Appended after the second space, so Save stands at the trailing end while Cancel and the
        // title follow the separator.
        insertItem(editSave, int(m_items.size()));
        return;
    }
    for (const QString &identifier : {editCancel, editTitle, editSave, environment.menu, environment.back,
                                      environment.titleItem, detailMenu, detailSearch, detailTitle})
        removeToolbarItem(identifier);
    const int at = indexOf(separator);
    // The record may have opened or closed beneath the editor, and handleRecordDetailChanged kept
    // its flag and title up to date meanwhile. The layout follows what is open now, not what was
    // open when the editor appeared.
    if (isShowing(Record::environment)) {
        insertItem(environment.back, at + 1);
        insertItem(environment.titleItem, at + 2);
        insertItem(environment.menu, int(m_items.size()));
    } else {
        insertListItems(at);
    }
}

void WindowToolbarModel::handleListTitleChanged(const QVariantMap &userInfo)
{
    // A title sent for a list that is not on screen is dropped, not kept for when that list is
    // opened.
    if (MacUserInfo::text(userInfo, MacNotificationKey::detail) != m_currentDetailView)
        return;
    const std::optional<QString> title = MacUserInfo::title(userInfo);
    if (title == m_listTitle)
        return;
    m_listTitle = title;
    // While a record or the editor is open the title item is not in the bar; the stored title is
    // then used when the list layout is built again.
    const int at = indexOf(detailTitle);
    if (at >= 0) {
        removeToolbarItem(detailTitle);
        insertItem(detailTitle, at);
    }
}

void WindowToolbarModel::handleFilesEnvironmentChanged(const QVariantMap &userInfo)
{
    // The name and the flag are stored whichever view is on screen, so a files list opened later
    // is built with the right button and menu.
    m_currentEnvironmentName = MacUserInfo::environmentName(userInfo);
    const bool hadEnvironment = std::exchange(m_hasFilesEnvironment, MacUserInfo::namesEnvironment(userInfo));
    // The environment button shows the name only when it is next built; build it now if it shows.
    if (m_currentDetailView == QStringLiteral("files") && !isShowing(Record::folder)) {
        // The old button has to go before the new one is inserted, or the bar would hold the
        // identifier twice. In the list layout the title stands right after the separator, so its
        // place needs no lookup.
        removeToolbarItem(detailTitle);
        insertItem(detailTitle, indexOf(separator) + 1);
        // The menu's choices are fixed when it is built, too.
        const int menuAt = indexOf(detailMenu);
        // The files menu depends on whether an environment is chosen, not on which one, so
        // changing from one environment to another leaves the menu alone.
        if (hadEnvironment != m_hasFilesEnvironment && menuAt >= 0) {
            removeToolbarItem(detailMenu);
            insertItem(detailMenu, menuAt);
        }
    }
}

void WindowToolbarModel::post(const QString &name, const QVariantMap &userInfo)
{
    m_bus.post(name, userInfo);
}

std::function<void()> WindowToolbarModel::poster(const QString &name)
{
    // The function keeps the name by value but the model by pointer, so it must not be called
    // after the model is gone.
    return [this, name] { post(name); };
}

// Describes an item from the state at the moment of the call and changes nothing itself. For an
// unknown identifier it returns no value, and WindowToolbar puts an empty widget in that place so
// that the indexes still agree.
std::optional<ToolbarItem> WindowToolbarModel::itemForItemIdentifier(const QString &identifier)
{
    using Kind = ToolbarItem::Kind;
    // The trailing arguments default to empty, so a plain item names just its kind. The helper
    // does not cover value, menu and enabled; items that need them set them on the result. It
    // holds the identifier by reference and so is not to be kept beyond this call.
    const auto item = [&identifier](Kind kind, QString symbol = {}, QString text = {}, QString label = {},
                                    QString toolTip = {}, bool bordered = false, std::function<void()> action = {}) {
        ToolbarItem built;
        built.identifier = identifier;
        built.kind = kind;
        built.symbol = std::move(symbol);
        built.text = std::move(text);
        built.label = std::move(label);
        built.toolTip = std::move(toolTip);
        built.bordered = bordered;
        built.action = std::move(action);
        return built;
    };
    if (identifier == flexibleSpace)
        return item(Kind::flexibleSpace);
    if (identifier == separator)
        return item(Kind::sidebarSeparator);
    if (identifier == sidebarToggle)
        return item(Kind::symbolButton, QStringLiteral("sidebar.left"), {},
                    QStringLiteral("Sidebar"), QStringLiteral("Toggle Sidebar"), false,
                    poster(macToggleSidebar));
    if (identifier == newChat)
        return item(Kind::symbolButton, QStringLiteral("square.and.pencil"), {},
                    QStringLiteral("New Chat"), QStringLiteral("New Chat"), false, poster(macNewChat));
    if (identifier == ctBadge)
        return item(Kind::creditsBadge, QStringLiteral("sparkles"), {}, QStringLiteral("Credits"),
                    QStringLiteral("View Credits"));
    if (identifier == detailTitle) {
        // In the files list the same identifier gives a button instead of a label, so code that
        // moves detailTitle need not know which of the two is shown.
        if (m_currentDetailView == QStringLiteral("files"))
            return item(Kind::environmentButton, QStringLiteral("chevron.down"),
                        m_currentEnvironmentName, QStringLiteral("Environment"),
                        QStringLiteral("Change Environment"), false, poster(macFilesChangeEnvironment));
        // A list in select mode is named by its select mode's title.
        return item(Kind::listTitle, {}, m_listTitle ? QLatin1Char(' ') + *m_listTitle : listTitle(m_currentDetailView),
                    QStringLiteral("Title"));
    }
    if (identifier == detailSearch) {
        // A field built again (after an opened record closes) shows the filter the list still has.
        ToolbarItem field = item(Kind::searchField, QStringLiteral("magnifyingglass"), QStringLiteral("Search"),
                                 QStringLiteral("Search"));
        field.value = m_searchText;
        return field;
    }
    // The menu is left empty here; WindowToolbar then takes the choices from buildMoreMenu when it
    // builds the button.
    if (identifier == detailMenu)
        return item(Kind::moreMenu, QStringLiteral("ellipsis"), {}, QStringLiteral("More"),
                    QStringLiteral("More Options"), true);
    if (identifier == editCancel) {
        ToolbarItem cancel = item(Kind::cancelButton, {}, QStringLiteral("Cancel"), QStringLiteral("Cancel"), {},
                                  false, poster(macEnvironmentEditCancel));
        // Cancel and Save read the same flag, so both are greyed together while the save is on its
        // way.
        cancel.enabled = !m_isEnvironmentEditSaving;
        return cancel;
    }
    if (identifier == editSave) {
        ToolbarItem save = item(Kind::saveButton, {}, QStringLiteral("Save"), QStringLiteral("Save"), {},
                                false, poster(macEnvironmentEditSave));
        save.enabled = !m_isEnvironmentEditSaving;
        return save;
    }
    if (identifier == editTitle)
        return item(Kind::recordTitle, {}, m_currentEnvironmentEditTitle,
                    QStringLiteral("Edit Environment"));
    // What is left can only belong to a record. Position i picks both the layout and the stored
    // title, so the two must stay in the same order.
    for (int i = 0; i < recordCount; ++i) {
        const RecordLayout &layout = recordLayouts()[i];
        if (identifier == layout.back)
            return item(Kind::symbolButton, QStringLiteral("chevron.left"), {},
                        QStringLiteral("Back"), layout.backToolTip, true, poster(layout.backNotification));
        if (identifier == layout.titleItem)
            return item(Kind::recordTitle, {}, m_records[i].title, layout.titleLabel);
        // Has to come before the general menu test below, which would match the thread's menu as
        // well and make it a plain button that posts a notification.
        if (!layout.menu.isEmpty() && identifier == layout.menu && i == index(Record::thread)) {
            // The thread's options are a menu under the button, the destructive one in red.
            ToolbarItem options = item(Kind::moreMenu, QStringLiteral("ellipsis"), {}, QStringLiteral("More"),
                                       layout.menuToolTip, true);
            options.menu = {{QStringLiteral("Rename"), QStringLiteral("pencil"), macThreadRename, {}},
                            {QStringLiteral("Delete"), QStringLiteral("trash"), macThreadDelete, {}, true}};
            return options;
        }
        if (!layout.menu.isEmpty() && identifier == layout.menu)
            return item(Kind::symbolButton, QStringLiteral("ellipsis"), {}, QStringLiteral("More"),
                        layout.menuToolTip, true, poster(layout.menuNotification));
    }
    return std::nullopt;
}

// The choices depend on the current view and, for files, on whether an environment is chosen.
// Several choices can share one notification and are then told apart by the action value sent with
// it. An empty result means that the list gets no More button.
QList<MoreMenuAction> WindowToolbarModel::buildMoreMenu() const
{
    const auto action = [](const QString &value) { return QVariantMap{{MacNotificationKey::action, value}}; };
    const QString checkmark = QStringLiteral("checkmark.circle");
    const QString plus = QStringLiteral("plus");
    const QString &detail = m_currentDetailView;
    if (detail == QStringLiteral("threads"))
        return {{QStringLiteral("New Thread"), plus, macThreadsMenu, action(QStringLiteral("newThread"))},
                {QStringLiteral("Select"), checkmark, macThreadsSelectMode, {}},
                {QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"), macThreadsMenu,
                 action(QStringLiteral("refresh"))}};
    if (detail == QStringLiteral("files")) {
        // Without an environment a folder, an upload or a selection has nowhere to go.
        const bool chosen = m_hasFilesEnvironment;
        // The last two values of a choice are destructive and enabled, so "false, chosen" greys it
        // while no environment is chosen. Of the six choices, Change Environment and Refresh then
        // stay available.
        return {{QStringLiteral("Change Environment"), QStringLiteral("arrow.triangle.2.circlepath"),
                 macFilesChangeEnvironment, {}},
                {QStringLiteral("New Folder"), QStringLiteral("folder.badge.plus"), macFilesMenu,
                 action(QStringLiteral("newFolder")), false, chosen},
                {QStringLiteral("Upload Photo"), QStringLiteral("photo"), macFilesMenu,
                 action(QStringLiteral("uploadPhoto")), false, chosen},
                {QStringLiteral("Upload File"), QStringLiteral("doc"), macFilesMenu, action(QStringLiteral("uploadFile")),
                 false, chosen},
                {QStringLiteral("Select"), checkmark, macFilesMenu, action(QStringLiteral("select")), false, chosen},
                {QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"), macFilesMenu,
                 action(QStringLiteral("refresh"))}};
    }
    if (detail == QStringLiteral("schedules"))
        return {{QStringLiteral("New Planned Task"), plus, macSchedulesMenu, action(QStringLiteral("newSchedule"))},
                {QStringLiteral("Select"), checkmark, macSchedulesSelectMode, {}}};
    if (detail == QStringLiteral("agents"))
        return {{QStringLiteral("New Agent"), plus, macAgentsMenu, action(QStringLiteral("newAgent"))}};
    if (detail == QStringLiteral("environments"))
        return {{QStringLiteral("New Environment"), plus, macEnvironmentsMenu, action(QStringLiteral("newEnvironment"))}};
    return {};
}

void WindowToolbarModel::perform(const MoreMenuAction &action)
{
    post(action.notification, action.userInfo);
}

void WindowToolbarModel::searchTextDidChange(const QString &text)
{
    // Kept so that a field built again later shows it. The present field is not rebuilt, since
    // that would replace the widget being typed in.
    m_searchText = text;
    post(macSearchTextChanged, {{MacNotificationKey::text, text}});
}

bool WindowToolbarModel::canHandleDrop(const QMimeData &data) const
{
    // Lets in any drag that carries data while the files view is current, even with no environment
    // chosen. Whether an item can be taken is decided at the drop, in dropPerformed.
    return m_currentDetailView == QStringLiteral("files") && (data.hasUrls() || !data.formats().isEmpty());
}

void WindowToolbarModel::dropEntered()
{
    post(macFileDropEntered);
}

void WindowToolbarModel::dropUpdated(std::optional<QPointF> windowPoint)
{
    // Without a point nothing is posted, so receivers keep the last position they were given.
    if (windowPoint)
        post(macFileDropUpdated, {{MacNotificationKey::x, double(windowPoint->x())},
                                  {MacNotificationKey::y, double(windowPoint->y())}});
}

void WindowToolbarModel::dropExited()
{
    post(macFileDropExited);
}

// Posts every provider, refused ones included, and then reports whether the drop counts as a copy.
// One refused and one acceptable file give true with an environment chosen; the same two files
// without one give false, and WindowDropTarget then ignores the drop.
bool WindowToolbarModel::dropPerformed(const QList<DropItemProvider> &providers)
{
    QVariantList list;
    bool taken = false;
    for (const DropItemProvider &provider : providers) {
        list << QVariant::fromValue(provider);
        // One acceptable item is enough. An item from this application counts without being asked
        // for an upload refusal, as it is a move within the window and not an upload.
        taken = taken || provider.fromThisApplication || !provider.uploadRefusal();
    }
    post(macFileDropPerformed, {{MacNotificationKey::providers, list}});
    // Receivers return to their untargeted state after every drop.
    post(macFileDropExited);
    return taken && m_hasFilesEnvironment;
}

// Tries three forms in order: the internal path, then URLs, then the first format offered. The
// first form found is the one used, and data with no format gives an empty list, which
// dropPerformed reports as not taken.
QList<DropItemProvider> WindowToolbarModel::providers(const QMimeData &data, bool fromThisApplication)
{
    QList<DropItemProvider> providers;
    // A row dragged inside the window names its entry by path; its file copy is only for other
    // applications and must not be fetched for an internal move.
    const QString internalType = QStringLiteral("com.quenlith.internal-file-path");
    if (fromThisApplication && data.hasFormat(internalType)) {
        providers << DropItemProvider{std::nullopt, internalType, data.data(internalType), true};
        return providers;
    }
    if (data.hasUrls()) {
        // Each URL becomes its own provider, with no type or bytes: three dragged files give three
        // providers.
        for (const QUrl &url : data.urls())
            providers << DropItemProvider{url, {}, {}};
        return providers;
    }
    const QStringList formats = data.formats();
    // The formats of one drag are different forms of the same content, so one of them is read and
    // the drop yields a single provider.
    if (!formats.isEmpty())
        providers << DropItemProvider{std::nullopt, formats.first(), data.data(formats.first())};
    return providers;
}

} // namespace brevanto
