#include "DestinationScreens.h"

#include "platform/ui/SheetParts.h"
#include "VorlixViewModel.h"

#include "account/AuthManager.h"
#include "app/navigation/ProfileMenuView.h"
#include "app/navigation/ProfileSidebarContent.h"
#include "service/APIClient.h"
#include "platform/Catalog.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace brevanto {

using namespace Qt::StringLiterals;

namespace {

// A screen that only names itself, for a place whose real screen is not installed.
Screen *placeholder(const QString &title, const QString &message)
{
    auto *screen = new Screen;
    auto *column = new QVBoxLayout(screen);
    column->setContentsMargins(32, 32, 32, 32);
    // This stretch and the one after the labels share the spare height, which keeps the text
    // vertically centred.
    column->addStretch();
    auto *heading = new QLabel(title, screen);
    heading->setFont(Fonts::system(22, QFont::DemiBold));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    if (!message.isEmpty()) {
        auto *text = new QLabel(message, screen);
        // The message can carry an address and a date passed in by the caller, so it is shown
        // literally and never read as rich text.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        text->setProperty("textRole", u"secondary"_s);
        column->addWidget(text);
    }
    column->addStretch();
    return screen;
}

// The app's sidebar in selection mode: a choice opens the destination in the detail column, and
// the sidebar follows the screen's selection and the signed-in user.
Screen *selectionSidebar(VorlixViewModel &model)
{
    ProfileSidebarContent::Actions actions;
    // The callbacks below keep this reference, so the model must outlive the sidebar.
    NavigationModel &navigation = model.navigation();
    actions.onDismiss = [&navigation] { navigation.collapseSidebar(); };
    actions.onItemSelected = [&navigation](SidebarDestination destination) { navigation.selectDestination(destination); };
    auto *content = new ProfileSidebarContent(*model.stores().billing, navigation.sidebarSelection(), std::move(actions));
    // The signals below report later changes only, so the present user is set by hand first.
    content->setCurrentUser(model.authManager().currentUser());
    // With content as the context object, the connection ends when the sidebar is deleted and the
    // lambda cannot reach a dead widget.
    QObject::connect(&navigation, &NavigationModel::destinationChanged, content,
                     [content](std::optional<SidebarDestination> selection) { content->setActiveSelection(selection); });
    QObject::connect(&model.authManager(), &AuthManager::currentUserChanged, content,
                     [content, &model] { content->setCurrentUser(model.authManager().currentUser()); });
    return content;
}

// The profile panel over a compact window, for the signed-in user; its new-chat button and its
// thread list work on the screen's thread store.
Screen *profilePanel(VorlixViewModel &model)
{
    const VorlixViewModel::Stores &stores = model.stores();
    APIClient *client = stores.apiClient;
    // The key is read from the client whenever the panel asks, so a key changed later is picked
    // up. The client must outlive the panel.
    auto *panel = new ProfileMenuView(
        model.appState(), *stores.threads, *stores.billing, *stores.bus, [client] { return client->apiKey(); },
        [&model](bool shown) { model.navigation().setSheetShown(NavigationModel::SheetKind::profileMenu, shown); });
    // A thread list opened here may move on to the split of a widened window: its new thread
    // leaves it there, not through the panel it came from.
    panel->setLeaveSection([&model] { model.navigation().leaveSection(); });
    panel->setCurrentUser(model.authManager().currentUser());
    QObject::connect(&model.authManager(), &AuthManager::currentUserChanged, panel,
                     [panel, &model] { panel->setCurrentUser(model.authManager().currentUser()); });
    return panel;
}

} // namespace

QString DestinationScreens::title(SidebarDestination destination)
{
    switch (destination) {
    case SidebarDestination::threads:
        return L("sidebar_threads");
    case SidebarDestination::files:
        return L("sidebar_files");
    case SidebarDestination::schedules:
        return L("sidebar_schedules");
    case SidebarDestination::agents:
        return L("sidebar_agents");
    case SidebarDestination::environments:
        return L("sidebar_environments");
    case SidebarDestination::skills:
        return L("sidebar_skills");
    case SidebarDestination::integrations:
        return L("sidebar_integrations");
    case SidebarDestination::settings:
        return L("sidebar_settings");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new destination lacks a title.
    return QString();
}

DestinationScreens &DestinationScreens::shared()
{
    // Built on the first call. The initialisers are matched by position, so their order must stay
    // that of the members in the struct.
    static DestinationScreens screens{
        selectionSidebar,
        profilePanel,
        [](SidebarDestination destination, AppState &, AuthManager &, std::function<void()>) {
            return placeholder(title(destination), L("placeholder_destination_message"));
        },
        [](std::optional<QString> url, std::optional<QString> date, std::function<void()>) {
            // Without an address the date is ignored too, and the empty message leaves just the
            // heading.
            if (!url)
                return placeholder(L("No briefing available"), QString());
            // With a date the message has two lines, the date above the address; without one it is
            // the address alone.
            return placeholder(L("Your Daily Briefing"), date ? *date + u"\n"_s + *url : *url);
        },
        [](std::function<void()> close) {
            auto *screen = new Screen;
            QVBoxLayout *column = SheetParts::frame(screen, L("Plan Task"), std::move(close));
            SheetParts::centredState(column, u"clock"_s, L("placeholder_destination_message"), false);
            return screen;
        },
        [](std::optional<QString>, std::function<void(const QList<EnvironmentFile> &)>, std::function<void()> cancel) {
            auto *screen = new Screen;
            QVBoxLayout *column = SheetParts::frame(screen, L("Attach Files"), std::move(cancel));
            SheetParts::centredState(column, u"folder"_s, L("placeholder_destination_message"), false);
            return screen;
        },
    };
    return screens;
}

} // namespace brevanto
