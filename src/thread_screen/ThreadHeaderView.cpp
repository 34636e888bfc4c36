/*
 * Lays out the thread screen's top row and keeps it in step with the models. The constructor
 * creates every control once, and render() then only switches visibility and texts, reading all of
 * it from the view model. Signals for the back state, the header title and the account lead to
 * that same render(), so no slot has to know what changed. Clicks go the other way, straight to
 * the navigation model.
 */
#include "ThreadHeaderView.h"

#include "ScreenText.h"
#include "VorlixViewModel.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BackKeys.h"
#include "platform/ui/Chip.h"
#include "platform/ui/CircleButton.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/OneLineLabel.h"

#include <QHBoxLayout>
#include <QLabel>

namespace brevanto {

using namespace Qt::StringLiterals;

ThreadHeaderView::ThreadHeaderView(VorlixViewModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    NavigationModel &navigation = model.navigation();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    auto *profile = new CircleButton(u"person.fill"_s, 32, this);
    profile->setColors(Qt::transparent, AppTheme::textSecondary());
    profile->setAccessibleName(L("Profile menu"));
    profile->setAccessibleDescription(L("Opens the sidebar menu"));
    connect(profile, &QAbstractButton::clicked, &navigation, &NavigationModel::pressProfileButton);
    m_profileButton = profile;
    row->addWidget(profile);
    auto *back = new CircleButton(u"chevron.left"_s, 32, this);
    back->setColors(Qt::transparent, AppTheme::textSecondary());
    back->setAccessibleName(L("Back"));
    connect(back, &QAbstractButton::clicked, &navigation, &NavigationModel::goBack);
    BackKeys::markBackControl(back);
    m_backButton = back;
    row->addWidget(back);
    row->addStretch();

    // The thread's title is a name from the service: on one line, cut to the room the row leaves it.
    auto *title = new OneLineLabel(this);
    title->setFont(Fonts::system(17, QFont::Medium));
    title->setProperty("textRole", u"primary"_s);
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_title = title;
    row->addWidget(m_title);
    auto *chip = new Chip(QString(), QString(), this);
    chip->setStyle(Chip::Style::title);
    chip->setShowsChevron(true);
    // The navigation model is the context object as well as the captured reference, so the
    // connection ends before that reference can dangle.
    connect(chip, &QAbstractButton::clicked, &navigation,
            [&navigation] { navigation.setSheetShown(NavigationModel::SheetKind::agentPicker, true); });
    m_chip = chip;
    row->addWidget(chip);
    // Pairs with the stretch after the back button: the two share the spare width equally, which
    // holds the title or chip in the middle of the room the side controls leave.
    row->addStretch();

    m_tokensBox = new QWidget(this);
    auto *tokensRow = new QHBoxLayout(m_tokensBox);
    tokensRow->setContentsMargins(8, 0, 8, 0);
    tokensRow->setSpacing(4);
    tokensRow->addWidget(new IconView(u"sparkles"_s, 13, AppTheme::textPrimary(), m_tokensBox));
    m_tokens = screenText::label(QString(), Fonts::system(15, QFont::Medium), u"primary"_s, m_tokensBox);
    tokensRow->addWidget(m_tokens);
    row->addWidget(m_tokensBox);

    connect(&navigation, &NavigationModel::canGoBackChanged, this, &ThreadHeaderView::render);
    connect(&model, &VorlixViewModel::headerTitleChanged, this, &ThreadHeaderView::render);
    connect(&model.welcome(), &WelcomeModel::accountChanged, this, &ThreadHeaderView::render);
    // The signals above report only later changes, so the first state is drawn here.
    render();
}

void ThreadHeaderView::setTokensShown(bool shown)
{
    // Kept in a member because every later render() sets the box's visibility again and would
    // otherwise bring it back.
    m_tokensShown = shown;
    render();
}

void ThreadHeaderView::render()
{
    const bool newTask = m_model.isNewTaskScreen();
    m_profileButton->setVisible(m_model.showsProfileButton());
    m_backButton->setVisible(m_model.navigation().canGoBack());
    m_chip->setVisible(newTask);
    m_title->setVisible(!newTask);
    // Chip and title share one place in the row and are never shown together; the text goes to the
    // visible one, and the hidden one is filled when a later render() shows it.
    if (newTask)
        m_chip->setText(m_model.headerTitle());
    else
        static_cast<OneLineLabel *>(m_title)->setText(m_model.headerTitle());
    const QString tokens = m_model.welcome().remainingTokensText();
    m_tokens->setText(tokens);
    m_tokensBox->setAccessibleName(L("Remaining tokens: %@", {tokens}));
    m_tokensBox->setVisible(m_tokensShown);
}

} // namespace brevanto
