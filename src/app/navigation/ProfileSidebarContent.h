#pragma once

#include "SidebarDestination.h"

#include "account/AppUser.h"

#include "platform/ui/Screen.h"

#include <QList>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

namespace brevanto {

class BillingManager;
class OneLineLabel;
class ProfileMenuItemLabel;

// The application's main menu: the usage card, the sections, the "General" group and, beside the
// window's detail column, the signed-in user. In selection mode (the window's sidebar) a choice
// is reported to the host, which highlights the section it shows; in navigation mode (the profile
// panel) a choice opens that section's screen in the panel.
class ProfileSidebarContent : public Screen {
    Q_OBJECT
public:
    struct Actions {
        // Asks the host to close the panel.
        std::function<void()> onDismiss = [] {};
        // Present: selection mode.
        std::function<void(SidebarDestination)> onItemSelected;
        // Navigation mode: opens the section's screen.
        std::function<void(SidebarDestination)> navigate = [](SidebarDestination) {};
        // "Review App": asks the platform's review service for its prompt. Absent where there is
        // no such service (no application store): the row is not shown.
        std::function<void()> requestReview;
    };

    ProfileSidebarContent(BillingManager &billing, std::optional<SidebarDestination> activeSelection, Actions actions,
                          QWidget *parent = nullptr);

    bool isSelectionMode() const { return bool(m_actions.onItemSelected); }
    void setActiveSelection(std::optional<SidebarDestination> selection);
    std::optional<SidebarDestination> activeSelection() const { return m_activeSelection; }
    void setCurrentUser(const std::optional<AppUser> &user);

    // The user's initials: the first letters of the first and the last word, upper-cased.
    static QString initials(const std::optional<QString> &displayName);

    // What shows, for tests.
    QList<ProfileMenuItemLabel *> items() const { return m_items; }
    QAbstractButton *userRow() const { return m_userRow; }
    QString userName() const;
    QString userEmail() const;
    // What the user row shows of them: the whole, or its start and "…" where the column ends.
    QString shownUserName() const;
    QString shownUserEmail() const;
    QString avatarText() const;

private:
    void choose(std::optional<SidebarDestination> destination);

    std::optional<SidebarDestination> m_activeSelection;
    Actions m_actions;
    QList<ProfileMenuItemLabel *> m_items;
    // Where each of m_items leads, in the same order; none for "Review App".
    QList<std::optional<SidebarDestination>> m_itemDestinations;
    QAbstractButton *m_userRow = nullptr;
    QLabel *m_avatar = nullptr;
    OneLineLabel *m_name = nullptr;
    OneLineLabel *m_email = nullptr;
};

} // namespace brevanto
