/*
 * Builds a scrolling column of a usage card and two groups of rows, and turns clicks into the
 * callbacks its owner passed in. isSelectionMode() splits the behaviour: with it a row can be lit
 * and a user row stands below the scrolling part; without it the rows carry chevrons and there is
 * no user row. Clicks on the rows and the user row go through choose(), which only reports them;
 * the highlight moves when the owner calls setActiveSelection(). setCurrentUser() fills the user
 * row, and the text getters read its labels back.
 */
#include "ProfileSidebarContent.h"

#include "ProfileMenuItemLabel.h"
#include "UsageChartView.h"

#include "platform/Catalog.h"
#include "platform/Text.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NameFit.h"
#include "platform/ui/OneLineLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace brevanto {

namespace {

struct Item {
    // Empty for a row that is an action and not a section; choose() then calls requestReview.
    std::optional<SidebarDestination> destination;
    QString symbol;
    QString title;
};

const QList<Item> &sectionItems()
{
    // Built once on first use. The order here is the order of the rows on screen.
    static const QList<Item> items = {
        {SidebarDestination::threads, QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("Threads")},
        {SidebarDestination::files, QStringLiteral("folder"), QStringLiteral("Files")},
        {SidebarDestination::schedules, QStringLiteral("clock"), QStringLiteral("Planned Tasks")},
        {SidebarDestination::agents, QStringLiteral("person.2"), QStringLiteral("Agents")},
        {SidebarDestination::environments, QStringLiteral("cloud"), QStringLiteral("Environments")},
        {SidebarDestination::skills, QStringLiteral("square.3.layers.3d"), QStringLiteral("Skills")},
    };
    return items;
}

const QList<Item> &generalItems()
{
    static const QList<Item> items = {
        {SidebarDestination::integrations, QStringLiteral("link"), QStringLiteral("Integrations")},
        {SidebarDestination::settings, QStringLiteral("gearshape"), QStringLiteral("Settings")},
        {std::nullopt, QStringLiteral("star"), QStringLiteral("Review App")},
    };
    return items;
}

QLabel *groupHeader(const QString &text)
{
    auto *header = new QLabel(text);
    header->setFont(Fonts::system(13, QFont::Medium));
    header->setProperty("textRole", QStringLiteral("tertiary"));
    header->setContentsMargins(16, 0, 16, 8);
    return header;
}

// The user row: the whole row takes the click; its labels only show.
class UserRow : public QAbstractButton {
public:
    explicit UserRow(QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // At rest the row paints nothing of its own, so the sidebar's background shows through and
        // only the child labels are seen.
        if (!underMouse() && !FocusRing::shows(this))
            return;
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::hoverFill());
        FocusRing::paint(painter, this, QRectF(rect()).adjusted(2, 2, -2, -2), 8);
    }
};

// The initials on a light circle.
class Avatar : public QLabel {
public:
    Avatar()
    {
        setFixedSize(34, 34);
        setAlignment(Qt::AlignCenter);
        setFont(Fonts::system(14, QFont::DemiBold));
        setProperty("textRole", QStringLiteral("primary"));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::avatarFill());
        painter.drawEllipse(rect());
        // QLabel::paintEvent() opens a painter of its own on this widget, and Qt allows one at a
        // time, so this one must end first. The circle has to come before it, or it would cover
        // the initials.
        painter.end();
        QLabel::paintEvent(event);
    }
};

// Two wide initials (two ideographs, a letter and an emoji) take a smaller size rather than
// reach past the circle.
void showInitials(QLabel *avatar, const QString &initials)
{
    // Starts again from full size on each call, so short initials that follow wide ones are not
    // left small.
    QFont font = Fonts::system(14, QFont::DemiBold);
    const int room = avatar->width() - 6;
    // The 34 wide avatar leaves 34 - 6 = 28 for the text. Initials that measure 30 at the first
    // size lose a pixel of font size at a time until they fit in 28; at 8 the loop stops even if
    // they are still wider.
    while (font.pixelSize() > 8 && NameFit::width(initials, font) > room)
        font.setPixelSize(font.pixelSize() - 1);
    avatar->setFont(font);
    avatar->setText(initials);
}

} // namespace

ProfileSidebarContent::ProfileSidebarContent(BillingManager &billing, std::optional<SidebarDestination> activeSelection,
                                             Actions actions, QWidget *parent)
    : Screen(parent)
    , m_activeSelection(activeSelection)
    , m_actions(std::move(actions))
{
    setProperty("surface", QStringLiteral("background"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *scroll = new QScrollArea;
    // Tab goes to the rows; the list itself has no look of focus to show.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The body takes the width of the view, so rows stretch or shorten their titles with the
    // panel; with the horizontal bar off there is no sideways scrolling to reach anything wider.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 20, 0, 0);
    column->setSpacing(24);

    auto *chart = new UsageChartView(billing, colorFromHex(u"A78BFA"), colorFromHex(u"3B9EFF"));
    QWidget *card = usageChartCard(chart);
    auto *cardRow = new QHBoxLayout;
    cardRow->setContentsMargins(16, 0, 16, 0);
    cardRow->addWidget(card);
    column->addLayout(cardRow);

    const bool selecting = isSelectionMode();
    const auto addGroup = [&](const QString &header, const QList<Item> &items) {
        auto *group = new QVBoxLayout;
        group->setSpacing(0);
        group->addWidget(groupHeader(header));
        for (const Item &item : items) {
            // Without a review callback the row is left out altogether, so it never stands there
            // with nothing to do. ProfileMenuView sets only onDismiss and navigate.
            if (!item.destination && !m_actions.requestReview)
                continue;
            // The test for a destination comes first because two empty optionals compare equal:
            // without it the review row would light up whenever nothing is selected.
            const bool active = selecting && item.destination && item.destination == m_activeSelection;
            auto *row = new ProfileMenuItemLabel(item.symbol, item.title, !selecting, active);
            const std::optional<SidebarDestination> destination = item.destination;
            connect(row, &QAbstractButton::clicked, this, [this, destination] { choose(destination); });
            group->addWidget(row);
            // The two lists run in parallel, and setActiveSelection() pairs them by index. A
            // skipped item joins neither, so they stay in step.
            m_items << row;
            m_itemDestinations << destination;
        }
        column->addLayout(group);
    };
    addGroup(L("Brevanto"), sectionItems());
    addGroup(L("General"), generalItems());
    column->addStretch();
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // Outside selection mode the user row and its labels are not created, which is why
    // setCurrentUser() and the getters test for them.
    if (!selecting)
        return;
    m_userRow = new UserRow;
    auto *user = new QHBoxLayout(m_userRow);
    user->setContentsMargins(16, 12, 16, 12);
    user->setSpacing(12);
    m_avatar = new Avatar;
    user->addWidget(m_avatar);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    // A long name or address ends in "…" at the column's edge.
    m_name = new OneLineLabel;
    m_name->setFont(Fonts::system(14, QFont::Medium));
    m_name->setProperty("textRole", QStringLiteral("primary"));
    m_email = new OneLineLabel;
    m_email->setFont(Fonts::system(12));
    m_email->setProperty("textRole", QStringLiteral("secondary"));
    names->addWidget(m_name);
    names->addWidget(m_email);
    user->addLayout(names, 1);
    // Lets the pointer through to the row, so a press on a name or the avatar counts as a click on
    // the button. It has to follow addLayout(), since the two name labels become children of the
    // row only there.
    for (QWidget *child : m_userRow->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_userRow, &QAbstractButton::clicked, this, [this] { choose(SidebarDestination::settings); });
    outer->addWidget(m_userRow);
    setCurrentUser(std::nullopt);
}

// onItemSelected wins over navigate when both are set. navigate is called without a test, so an
// owner that gives no onItemSelected must supply it.
void ProfileSidebarContent::choose(std::optional<SidebarDestination> destination)
{
    if (!destination) {
        if (m_actions.requestReview)
            m_actions.requestReview();
        return;
    }
    if (m_actions.onItemSelected)
        m_actions.onItemSelected(*destination);
    else
        m_actions.navigate(*destination);
}

void ProfileSidebarContent::setActiveSelection(std::optional<SidebarDestination> selection)
{
    // Stored in either mode, though only selection mode shows it. An empty selection turns every
    // row off.
    m_activeSelection = selection;
    if (!isSelectionMode())
        return;
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items.at(i)->setActive(m_itemDestinations.at(i) && m_itemDestinations.at(i) == selection);
}

void ProfileSidebarContent::setCurrentUser(const std::optional<AppUser> &user)
{
    if (!m_userRow)
        return;
    const std::optional<QString> displayName = user ? user->displayName : std::nullopt;
    // Takes the name itself and not the "User" fallback below, so a user without a name gets an
    // empty circle and not a "U".
    showInitials(m_avatar, initials(displayName));
    m_name->setText(displayName.value_or(QStringLiteral("User")));
    const std::optional<QString> email = user ? user->email : std::nullopt;
    m_email->setText(email.value_or(QString()));
    // A missing address hides its line, so the layout gives the room to the name alone.
    m_email->setVisible(email.has_value());
    // The row is a button without words of its own: it says whose it is.
    m_userRow->setAccessibleName(m_name->text());
    m_userRow->setAccessibleDescription(email.value_or(QString()));
}

QString ProfileSidebarContent::initials(const std::optional<QString> &displayName)
{
    // Runs of spaces yield no empty words, so a name of spaces only gives no initials. The first
    // and last words count and those between do not: "one two three" gives "OT", and "one" gives
    // "O".
    const QStringList words = displayName.value_or(QString()).split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QString();
    QString letters = text::graphemePrefix(words.first(), 1).toUpper();
    if (words.size() > 1)
        letters += text::graphemePrefix(words.last(), 1).toUpper();
    return letters;
}

QString ProfileSidebarContent::userName() const
{
    return m_name ? m_name->text() : QString();
}

QString ProfileSidebarContent::userEmail() const
{
    // isHidden() reports only the label's own hiding by setCurrentUser(). isVisible() would also
    // be false while the whole sidebar is off screen, and the address would then read as missing.
    return m_email && !m_email->isHidden() ? m_email->text() : QString();
}

QString ProfileSidebarContent::shownUserName() const
{
    return m_name ? m_name->shownText() : QString();
}

QString ProfileSidebarContent::shownUserEmail() const
{
    return m_email && !m_email->isHidden() ? m_email->shownText() : QString();
}

QString ProfileSidebarContent::avatarText() const
{
    // Empty both without a user row and for a user who has no name.
    return m_avatar ? m_avatar->text() : QString();
}

} // namespace brevanto
