/*
 * Builds the page for one agent once, then fills it from AgentDetailModel in render(). A tab click
 * changes the model, the model emits changed(), and render() writes the new state back into the
 * widgets, so the widgets hold no state of their own that decides what is shown. The rows of the
 * card are the exception to the fixed layout: they are rebuilt on each render. The editor opens in
 * a sheet on a notification, and when it closes the model fetches the agent from the store again,
 * which leads to another render.
 */
#include "AgentDetailView.h"

#include "AgentEditView.h"

#include "app/state/MacNotifications.h"
#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "platform/ui/NameFit.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/HeaderBackdrop.h"
#include "platform/ui/HeroCard.h"
#include "platform/ui/IconView.h"
#include "platform/ui/OneLineLabel.h"
#include "platform/ui/Sheet.h"
#include "rendering/MarkdownText.h"
#include "service/AgentsManager.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace brevanto {

namespace {

// Plain text is forced because names and descriptions come from the agent: a name such as
// "<b>Bot</b>" is shown letter by letter instead of being read as markup. The role is a dynamic
// property for style rules to match on.
QLabel *text(const QString &value, const QFont &font, const QString &role)
{
    auto *label = new QLabel(value);
    label->setFont(font);
    label->setProperty("textRole", role);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The stretch between the two pushes the label to the leading edge and the value to the trailing
// one. The row takes over the value widget, so removing the row later deletes the value with it.
QWidget *detailRow(const QString &label, QWidget *value)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(text(label, Fonts::system(15), QStringLiteral("secondary")));
    layout->addStretch();
    layout->addWidget(value);
    return row;
}

// The line sits in a holder because the 16 point inset at the leading edge has to come from a
// layout margin; the line itself is one point high.
QWidget *cardDivider()
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(16, 0, 0, 0);
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 26);"));
    layout->addWidget(line);
    return holder;
}

QToolButton *segment(const QString &title)
{
    auto *button = new QToolButton;
    button->setText(title);
    button->setCheckable(true);
    button->setFont(Fonts::system(13, QFont::Medium));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    // HexArgb keeps the alpha of the secondary colour, which a plain name() would drop. The
    // checked rule follows the general one and replaces its background and text colour.
    button->setStyleSheet(QStringLiteral(
        "QToolButton { background: transparent; border: none; border-radius: 7px; padding: 6px 12px; color: %1; }"
        "QToolButton:checked { background: rgba(255, 255, 255, 38); color: %2; }"
        // Reached with Tab only (a click leaves the keyboard where it was): the kit's ring.
        "QToolButton:focus { border: 1px solid %3; }")
                              .arg(AppTheme::textSecondary().name(QColor::HexArgb), AppTheme::textPrimary().name(),
                                   AppTheme::accent().name()));
    return button;
}

} // namespace

// The agent is moved into the model, so from here on it is read through m_model->agent(). The
// store is kept as well because the editor needs it.
AgentDetailView::AgentDetailView(AgentsManager &store, NotificationBus &bus, Agent agent, QWidget *parent)
    : Screen(parent)
    , m_model(new AgentDetailModel(store, std::move(agent), this))
    , m_store(store)
    , m_backdrop(new HeaderBackdrop(QString()))
    , m_name(text(QString(), Fonts::system(28, QFont::Bold), QStringLiteral("primary")))
    , m_email(new OneLineLabel)
    , m_cardRows(nullptr)
    , m_description(text(QString(), Fonts::system(14), QString()))
    , m_instructionsBlock(new QWidget)
    , m_agentTab(segment(QStringLiteral("Agent")))
    , m_systemTab(segment(QStringLiteral("System")))
    , m_heading(text(QString(), Fonts::system(22, QFont::Bold), QStringLiteral("primary")))
    , m_markdown(new MarkdownText)
    , m_emptyTab(text(QString(), Fonts::system(14), QStringLiteral("tertiary")))
{
    setProperty("surface", QStringLiteral("background"));
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    scroll->setWidget(page);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);

    auto *header = new QWidget;
    auto *headerGrid = new QGridLayout(header);
    headerGrid->setContentsMargins(0, 0, 0, 0);
    // The backdrop and the front widget share grid cell 0, 0, so they lie on top of each other.
    // The backdrop is added first and the front later, which keeps the texts above the picture.
    headerGrid->addWidget(m_backdrop, 0, 0);
    auto *front = new QWidget;
    auto *frontCentre = new QHBoxLayout(front);
    frontCentre->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget;
    column->setMaximumWidth(1000);
    // As wide as the window allows up to 1000 points, at the leading edge.
    frontCentre->addWidget(column, 1);
    frontCentre->addStretch(0);
    auto *items = new QVBoxLayout(column);
    items->setContentsMargins(16, 120, 16, 16);
    items->setSpacing(16);
    auto *names = new QVBoxLayout;
    names->setSpacing(8);
    m_name->setWordWrap(true);
    names->addWidget(m_name);
    // The address is made of the name: a long one ends in "…" at the column's edge.
    m_email->setFont(Fonts::system(11, QFont::Medium));
    m_email->setProperty("textRole", QStringLiteral("accent"));
    m_email->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_email->setContentsMargins(8, 3, 8, 3);
    m_email->setStyleSheet(QStringLiteral("background: rgba(0, 128, 247, 51); border-radius: 9px;"));
    m_email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    names->addWidget(m_email, 0, Qt::AlignLeft);
    items->addLayout(names);
    auto *card = new HeroCard(16);
    // Only the empty layout is made here; render() puts the rows in and finds the card again as
    // this layout's parent widget.
    m_cardRows = new QVBoxLayout(card);
    m_cardRows->setContentsMargins(0, 0, 0, 0);
    m_cardRows->setSpacing(0);
    items->addWidget(card);
    m_description->setWordWrap(true);
    m_description->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 204);"));
    items->addWidget(m_description);
    headerGrid->addWidget(front, 0, 0);
    pageLayout->addWidget(header);

    // Instructions: two tabs.
    auto *instructionsCentre = new QHBoxLayout;
    m_instructionsBlock->setMaximumWidth(1000);
    instructionsCentre->addWidget(m_instructionsBlock, 1);
    instructionsCentre->addStretch(0);
    auto *block = new QVBoxLayout(m_instructionsBlock);
    block->setContentsMargins(16, 6, 16, 24);
    block->setSpacing(0);
    auto *tabs = new QWidget;
    // The rule names the object so that the grey background stays on the strip. Without a selector
    // it would also apply to the two buttons inside.
    tabs->setStyleSheet(QStringLiteral("QWidget#segments { background: rgba(255, 255, 255, 20); border-radius: 9px; }"));
    tabs->setObjectName(QStringLiteral("segments"));
    tabs->setAttribute(Qt::WA_StyledBackground);
    auto *tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(2, 2, 2, 2);
    tabRow->setSpacing(2);
    tabRow->addWidget(m_agentTab);
    tabRow->addWidget(m_systemTab);
    // The exclusive group keeps exactly one tab checked once render() has checked the first:
    // clicking the checked tab again does not uncheck it.
    auto *group = new QButtonGroup(this);
    group->addButton(m_agentTab);
    group->addButton(m_systemTab);
    group->setExclusive(true);
    tabs->setMaximumWidth(360);
    block->addWidget(tabs, 0, Qt::AlignLeft);
    block->addSpacing(20);
    block->addWidget(m_heading);
    block->addSpacing(16);
    block->addWidget(m_markdown);
    QFont italic = Fonts::system(14);
    italic.setItalic(true);
    m_emptyTab->setFont(italic);
    block->addWidget(m_emptyTab);
    pageLayout->addLayout(instructionsCentre);
    pageLayout->addStretch();

    // These listen to clicked and not toggled: setChecked() in render() emits toggled but no
    // clicked, so drawing the tabs does not call back into the model.
    connect(m_agentTab, &QToolButton::clicked, this, [this] { m_model->selectTab(AgentDetailModel::Tab::agent); });
    connect(m_systemTab, &QToolButton::clicked, this, [this] { m_model->selectTab(AgentDetailModel::Tab::system); });
    connect(m_model, &AgentDetailModel::changed, this, &AgentDetailView::render);
    bus.addObserver(MacNotification::macAgentEditRequested, this, [this](const QVariantMap &) { openEditor(); });
    // The model has sent no changed() yet, so the first fill has to be asked for here, after all
    // the widgets and layouts exist.
    render();
}

QString AgentDetailView::nameText() const
{
    return m_name->text();
}

QString AgentDetailView::emailText() const
{
    return m_email->text();
}

QString AgentDetailView::instructionsHeading() const
{
    return m_heading->text();
}

QString AgentDetailView::instructionsText() const
{
    // Reads whichever of the two widgets render() left showing. isHidden() tells whether a widget
    // was itself hidden, so the answer holds even while the page is not on screen, where
    // isVisible() would be false for both.
    return m_emptyTab->isHidden() ? m_markdown->content() : m_emptyTab->text();
}

bool AgentDetailView::showsInstructions() const
{
    return !m_instructionsBlock->isHidden();
}

QString AgentDetailView::cardText() const
{
    // Searches the whole card, at any depth, and joins the texts of the labels with "|", leaving
    // out the empty ones.
    QStringList out;
    for (QLabel *label : m_cardRows->parentWidget()->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            out.append(label->text());
    return out.join('|');
}

// Goes through the button's click, so it takes the same path as a mouse click: button, model,
// changed(), render().
void AgentDetailView::selectTab(AgentDetailModel::Tab tab)
{
    (tab == AgentDetailModel::Tab::agent ? m_agentTab : m_systemTab)->click();
}

void AgentDetailView::render()
{
    // This reference points at the model's own copy, which refreshCurrentAgent() overwrites;
    // nothing in this method may trigger that while it is in use.
    const Agent &agent = m_model->agent();
    m_backdrop->setResource(agent.isSystem.value_or(false) ? QStringLiteral(":/images/customagent.svg")
                                                            : QStringLiteral(":/images/agentbg.svg"));
    m_name->setText(NameFit::wrapped(agent.name));
    m_email->setText(AgentDetailModel::emailAddress(agent.name));

    // takeAt() hands over the layout item but not the widget in it, so both need removing. The
    // widget is hidden at once because deleteLater() waits for the event loop, and until then the
    // old row would be drawn along with the new ones.
    while (QLayoutItem *item = m_cardRows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // One line each: a long list of skills ends in "…" where the card ends.
    const auto value = [](const QString &s) {
        auto *label = new OneLineLabel;
        label->setFont(Fonts::system(15));
        label->setProperty("textRole", QStringLiteral("primary"));
        label->setText(s);
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        label->setToolTipWhenCut(true);
        return label;
    };
    m_cardRows->addWidget(detailRow(QStringLiteral("Model"), value(agent.modelDisplayName())));
    m_cardRows->addWidget(cardDivider());
    m_cardRows->addWidget(detailRow(QStringLiteral("Reasoning Effort"), value(agent.reasoningEffortDisplayName())));
    m_cardRows->addWidget(cardDivider());
    auto *bulbs = new QWidget;
    auto *bulbRow = new QHBoxLayout(bulbs);
    bulbRow->setContentsMargins(0, 0, 0, 0);
    bulbRow->setSpacing(4);
    // The level runs from 2 to 4 and lights that many bulbs from the leading edge: a sonnet model
    // gives 3, so steps 1 to 3 are lit and step 4 is not. The number is also kept for litBulbs().
    const int level = AgentDetailModel::intelligenceLevel(agent.model);
    m_litBulbs = level;
    for (int step = 1; step <= 4; ++step)
        bulbRow->addWidget(new IconView(QStringLiteral("lightbulb.fill"), 14,
                                        step <= level ? AppTheme::levelLit() : AppTheme::levelUnlit()));
    // The bulbs are pictures, so a screen reader gets the rating in words. The cast to qlonglong
    // matches the %lld in the text.
    bulbs->setAccessibleName(L("Intelligence: %@, %lld of 4",
                               {AgentDetailModel::intelligenceLabel(agent.model), qlonglong(level)}));
    m_cardRows->addWidget(detailRow(L("Intelligence"), bulbs));
    // The divider is added together with the row, so a card without skills does not end in a line.
    if (agent.enabledSkills && !agent.enabledSkills->isEmpty()) {
        m_cardRows->addWidget(cardDivider());
        m_cardRows->addWidget(detailRow(QStringLiteral("Skills"), value(agent.enabledSkills->join(QStringLiteral(", ")))));
    }

    const QString description = agent.description.value_or(QString());
    m_description->setText(NameFit::paragraph(description));
    m_description->setVisible(!description.isEmpty());

    // Missing and empty instructions both hide the whole block, tabs included. The code below
    // still fills it, which keeps its state right for when instructions appear.
    const bool hasInstructions = agent.instructions && !agent.instructions->isEmpty();
    m_instructionsBlock->setVisible(hasInstructions);
    const bool agentTab = m_model->selectedTab() == AgentDetailModel::Tab::agent;
    // In an exclusive group the checked button ignores setChecked(false). Moving to the system tab
    // therefore takes effect in the second call, where checking that button unchecks the other.
    m_agentTab->setChecked(agentTab);
    m_systemTab->setChecked(!agentTab);
    m_heading->setText(agentTab ? L("agent_instructions") : L("system_instructions"));
    const QString tabText = agentTab ? AgentDetailModel::agentInstructionsText(agent.instructions)
                                     : AgentDetailModel::systemInstructionsText(agent.instructions);
    // One of the two widgets shows, never both. Instructions of "---\n\n## Operating Principles"
    // leave nothing before the marker, so the agent tab shows the italic note instead of the text.
    m_markdown->setContent(tabText);
    m_markdown->setVisible(!tabText.isEmpty());
    m_emptyTab->setText(tabText.isEmpty()
                            ? (agentTab ? L("No agent instructions defined") : L("No system instructions defined"))
                            : QString());
    m_emptyTab->setVisible(tabText.isEmpty());
}

void AgentDetailView::openEditor()
{
    // A second request while the sheet exists does nothing. The pointer is a QPointer, so it turns
    // null once the closed sheet is deleted and the editor can open again.
    if (m_editSheet)
        return;
    // The callback runs when the sheet closes, and this view may be gone by then; the QPointer
    // lets it find out.
    QPointer<AgentDetailView> self(this);
    m_editSheet = AgentEditView::present(this, m_store, m_model->agent(), [self] {
        if (!self)
            return;
        // Runs after a save and after a cancel alike. The refresh comes first, so the page already
        // shows the store's values when it takes the focus.
        self->m_model->refreshCurrentAgent();
        // Back on the agent's page, as when it opened, rather than on the toolbar's options.
        if (self->isOnScreen())
            self->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace brevanto
