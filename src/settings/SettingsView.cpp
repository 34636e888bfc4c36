/*
 * Builds the account settings page and routes its rows. The constructor lays out a user card and
 * the rows of kRows inside m_root, the root page of m_stack. A row click goes to open(), which
 * matches the row's untranslated title and pushes a sub-screen, opens the browser or presents the
 * tutorial sheet. renderUser() fills the card once at construction and again whenever the account
 * reports a changed user.
 */
#include "SettingsView.h"

#include "account/AuthManager.h"
#include "account/UserAPIService.h"
#include "platform/Catalog.h"
#include "platform/ExternalBrowser.h"
#include "platform/ui/AlertDialog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/OneLineLabel.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/TextButton.h"
#include "settings/APIKeysView.h"
#include "settings/AccountFormViews.h"
#include "settings/SettingsRowLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace brevanto {

namespace {

// The section is looked up in the catalog before it is shown, while the title is used as it
// stands: as the label, the object name that row() searches for, and the key that open() compares.
// Renaming a title here means changing open() too.
struct RowSpec {
    const char *section;
    const char *icon;
    const char *title;
    bool destructive;
};

// Rows of one section must stay next to each other, because the constructor starts a new header
// whenever the section differs from that of the row before.
const RowSpec kRows[] = {
    {"Account", "person", "Update Name", false},
    {"Account", "lock", "Update Password", false},
    {"Account", "key", "API Keys", false},
    {"Support", "questionmark.circle", "Help", false},
    {"Support", "play.circle", "Tutorial", false},
    {"Support", "doc.text", "Legal", false},
    {"Danger Zone", "trash", "Delete Account", true},
};

} // namespace

SettingsView::SettingsView(AuthManager &auth, UserAPIService &service, NotificationBus &bus, TutorialFactory tutorial,
                           QWidget *parent)
    : Screen(parent)
    , m_auth(auth)
    , m_service(service)
    , m_bus(bus)
    , m_tutorial(std::move(tutorial))
    , m_stack(new NavigationStack(this))
    , m_root(new QWidget)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_stack);
    m_stack->setRoot(m_root);
    m_stack->bindTo(this);
    m_root->setProperty("surface", QStringLiteral("background"));
    m_root->setAttribute(Qt::WA_StyledBackground, true);
    auto *rootLayout = new QVBoxLayout(m_root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);
    m_heading = new QLabel(L("Settings"), m_root);
    m_heading->setFont(Fonts::system(17, QFont::DemiBold));
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setContentsMargins(16, 10, 16, 10);
    rootLayout->addWidget(m_heading);

    auto *scroll = new QScrollArea(m_root);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *centre = new QHBoxLayout(content);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *holder = new QWidget(content);
    // The card sits inside side margins of 16, so 532 - 2 * 16 lets it grow to at most 500.
    holder->setMaximumWidth(532);
    centre->addWidget(holder, 1);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 20, 0, 0);
    column->setSpacing(24);

    // The user card.
    auto *cardHolder = new QHBoxLayout;
    cardHolder->setContentsMargins(16, 0, 16, 0);
    auto *card = new QWidget(holder);
    card->setObjectName(QStringLiteral("userCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    // The rule names the card's object, so the labels and the button inside do not inherit its
    // background and rounding.
    card->setStyleSheet(QStringLiteral("#userCard { background: %1; border-radius: 20px; }").arg(AppTheme::elevated().name()));
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 16, 16, 16);
    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    // A long name or address ends in "…" where the card leaves room beside Log Out.
    m_name = new OneLineLabel(card);
    m_name->setFont(Fonts::system(18, QFont::DemiBold));
    m_email = new OneLineLabel(card);
    m_email->setFont(Fonts::system(14));
    m_email->setProperty("textRole", QStringLiteral("secondary"));
    m_card = card;
    names->addWidget(m_name);
    names->addWidget(m_email);
    cardRow->addLayout(names, 1);
    auto *logOut = new CapsuleButton(L("Log Out"), CapsuleButton::Style::Secondary, card);
    logOut->setFont(Fonts::system(14, QFont::Medium));
    logOut->setVerticalPadding(8);
    connect(logOut, &QAbstractButton::clicked, this, &SettingsView::showLogoutAlert);
    m_logOut = logOut;
    cardRow->addWidget(logOut, 0, Qt::AlignVCenter);
    cardHolder->addWidget(card);
    column->addLayout(cardHolder);

    // The sections.
    QVBoxLayout *section = nullptr;
    QString current;
    for (const RowSpec &spec : kRows) {
        const QString sectionTitle = L(spec.section);
        // The first row always opens a section, since current starts empty and section is still
        // null. The seven rows give three headers: after "Account" the next two rows reuse its
        // layout, and "Support" then starts a new one.
        if (sectionTitle != current) {
            current = sectionTitle;
            section = new QVBoxLayout;
            section->setSpacing(0);
            auto *header = new QLabel(sectionTitle, holder);
            header->setFont(Fonts::system(13, QFont::Medium));
            header->setProperty("textRole", QStringLiteral("tertiary"));
            header->setContentsMargins(16, 0, 16, 8);
            section->addWidget(header);
            column->addLayout(section);
        }
        // Row titles are shown as they stand in every language.
        const QString rowTitle = QString::fromLatin1(spec.title);
        auto *row = new SettingsRowLabel(QString::fromLatin1(spec.icon), rowTitle, spec.destructive, holder);
        row->setObjectName(rowTitle);
        // The title is captured by value, because rowTitle ends with each pass of the loop while
        // the connection lives on.
        connect(row, &QAbstractButton::clicked, this, [this, rowTitle] { open(rowTitle); });
        section->addWidget(row);
    }

    auto *footer = new QLabel(L("Version 1.0.0"), holder);
    footer->setFont(Fonts::system(13));
    footer->setProperty("textRole", QStringLiteral("tertiary"));
    footer->setAlignment(Qt::AlignCenter);
    footer->setContentsMargins(0, 8, 0, 32);
    column->addWidget(footer);
    column->addStretch(1);
    scroll->setWidget(content);
    rootLayout->addWidget(scroll, 1);

    // The signal covers later changes only, so renderUser() is also called directly to fill the
    // card for the user already signed in.
    connect(&auth, &AuthManager::currentUserChanged, this, &SettingsView::renderUser);
    renderUser();
}

QList<SettingsRowLabel *> SettingsView::rows() const
{
    return m_root->findChildren<SettingsRowLabel *>();
}

void SettingsView::setOwnBarShown(bool shown)
{
    m_heading->setVisible(shown);
}

// Asks for the heading's own hidden flag. isVisible() would also be false while the window or a
// parent is not shown, even with the bar switched on.
bool SettingsView::isOwnBarShown() const
{
    return !m_heading->isHidden();
}

// Finds the row by the object name set in the constructor, so it takes the untranslated title; the
// result is null when no row has it.
SettingsRowLabel *SettingsView::row(const QString &title) const
{
    return m_root->findChild<SettingsRowLabel *>(title);
}

// Strict parsing leaves the address invalid when it is malformed, and open() checks for that
// before calling the browser.
QUrl SettingsView::helpAddress()
{
    return QUrl(UserAPIService::shared().webAppBaseURL() + QStringLiteral("/support"), QUrl::StrictMode);
}

void SettingsView::renderUser()
{
    const std::optional<AppUser> &user = m_auth.currentUser();
    // A missing user and a user without a display name both show the catalog's "user"; a missing
    // address leaves the second line empty.
    const QString name = user && user->displayName ? *user->displayName : L("user");
    const QString email = user && user->email ? *user->email : QString();
    m_name->setText(name);
    m_email->setText(email);
    // The card is words and a button: it says whose it is to a screen reader.
    m_card->setAccessibleName(name);
    m_card->setAccessibleDescription(email);
}

void SettingsView::showLogoutAlert()
{
    // The action captures the account object instead of this view, so logging out does not depend
    // on the view still existing when the button is pressed.
    AuthManager *auth = &m_auth;
    AlertDialog::alert(this, L("Log Out"), L("Are you sure you want to log out?"),
                       {{L("Cancel"), AlertAction::Role::Cancel, {}},
                        {L("Log Out"), AlertAction::Role::Destructive, [auth] {
                             // Never fails; a keychain copy left behind is the window's to report.
                             auth->signOut();
                         }}});
}

void SettingsView::push(Screen *screen)
{
    if (auto *sub = qobject_cast<SettingsSubScreen *>(screen))
        connect(sub, &SettingsSubScreen::dismissRequested, m_stack, [stack = m_stack, sub] {
            // A request pops the stack only while its sender is on top. A repeated or late request
            // would otherwise take away whichever screen lies there by then.
            if (stack->top() == sub)
                stack->pop();
        });
    m_stack->push(screen);
}

// Compares against the English titles of kRows, which stay the same in every language. A title
// that matches none of them does nothing.
void SettingsView::open(const QString &title)
{
    if (title == QLatin1String("Update Name"))
        push(new UpdateNameView(m_auth, m_bus));
    else if (title == QLatin1String("Update Password"))
        push(new UpdatePasswordView(m_auth, m_bus));
    else if (title == QLatin1String("API Keys"))
        push(new APIKeysView(m_auth, m_service, m_bus));
    else if (title == QLatin1String("Help")) {
        const QUrl url = helpAddress();
        if (url.isValid())
            ExternalBrowser::open(url);
    } else if (title == QLatin1String("Tutorial"))
        showTutorial();
    else if (title == QLatin1String("Legal"))
        push(new LegalView(m_bus));
    else if (title == QLatin1String("Delete Account"))
        push(new DeleteAccountView(m_bus));
}

void SettingsView::showTutorial()
{
    // m_tutorialSheet is a QPointer, so it turns null once the dismissed sheet has been deleted
    // and the tutorial can be opened again. Until then a second request is ignored, as is a
    // request when no factory was given.
    if (m_tutorialSheet || !m_tutorial)
        return;
    auto *sheet = new Sheet(this, Sheet::Height::Cover);
    // The tutorial keeps its closing callback and may call it after the sheet is gone; the guarded
    // pointer makes such a call do nothing.
    QPointer<Sheet> guard(sheet);
    sheet->setContent(m_tutorial([guard](bool presented) {
        if (!presented && guard)
            guard->dismiss();
    }));
    m_tutorialSheet = sheet;
    // Connected before present(), so that no dismissal is missed; deleting later lets the sheet
    // finish emitting its signal first.
    connect(sheet, &Sheet::dismissed, sheet, &QObject::deleteLater);
    sheet->present();
}

} // namespace brevanto
