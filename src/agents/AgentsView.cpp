#include "AgentsView.h"

#include "AgentDetailView.h"
#include "AgentEditView.h"

#include "app/state/MacNotifications.h"
#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "platform/ui/AlertDialog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"
#include "platform/ui/MessagePanel.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/RecordRow.h"
#include "platform/ui/SystemColors.h"
#include "service/AgentsManager.h"
#include "platform/ui/MenuButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace brevanto {

namespace {
enum Page { progressPage, messagePage, listPage };
} // namespace

AgentsView::AgentsView(AgentsManager &store, NotificationBus &bus, QWidget *parent)
    : Screen(parent)
    , m_model(new AgentsListModel(store, bus, this))
    , m_store(store)
    , m_bus(bus)
    , m_stack(new NavigationStack(this))
    , m_listPage(new QWidget)
    , m_content(new QStackedWidget)
    , m_message(new MessagePanel)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_stack);
    m_stack->setRoot(m_listPage);
    m_stack->bindTo(this);
    m_listPage->setProperty("surface", QStringLiteral("background"));
    m_listPage->setAttribute(Qt::WA_StyledBackground);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 12, 10);
    auto *title = new QLabel(L("Agents"));
    title->setFont(Fonts::system(17, QFont::DemiBold));
    title->setProperty("textRole", QStringLiteral("primary"));
    bar->addStretch();
    bar->addWidget(title);
    bar->addStretch();
    auto *options = new MenuButton;
    options->setIcon(Icons::icon(QStringLiteral("ellipsis"), Qt::white, 16));
    options->setAutoRaise(true);
    options->setProperty("kit", QStringLiteral("menuButton"));
    options->setAccessibleName(L("Agent options"));
    auto *menu = new QMenu(options);
    connect(menu->addAction(Icons::icon(QStringLiteral("plus"), AppTheme::textPrimary(), 16), L("New Agent")),
            &QAction::triggered, m_model, &AgentsListModel::requestCreate);
    options->setPopupMenu(menu);
    bar->addWidget(options);

    auto *progress = new QWidget;
    auto *progressLayout = new QVBoxLayout(progress);
    auto *spinner = new BusyIndicator(progress, 24);
    spinner->setColor(Qt::white);
    progressLayout->addStretch();
    progressLayout->addWidget(spinner, 0, Qt::AlignCenter);
    progressLayout->addStretch();

    auto *scroll = new QScrollArea;
    auto *rowsHost = new QWidget;
    m_rowsLayout = new QVBoxLayout(rowsHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_rowsLayout->addStretch();
    scroll->setWidget(rowsHost);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_content->addWidget(progress);
    m_content->addWidget(m_message);
    m_content->addWidget(scroll);
    auto *page = new QVBoxLayout(m_listPage);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addLayout(bar);
    page->addWidget(m_content, 1);

    connect(m_message, &MessagePanel::buttonClicked, this, [this] {
        if (m_model->content() == AgentsListModel::Content::error)
            m_model->retry();
        else
            m_model->requestCreate();
    });
    connect(m_model, &AgentsListModel::changed, this, &AgentsView::render);
    connect(m_model, &AgentsListModel::selectionChanged, this, &AgentsView::showSelection);
    connect(m_model, &AgentsListModel::createRequested, this,
            [this] { AgentEditView::present(this, m_store, std::nullopt); });
    connect(m_model, &AgentsListModel::optionsRequested, this, &AgentsView::showOptions);
    connect(m_model, &AgentsListModel::deleteFailed, this, [this](const QString &message) {
        AlertDialog::alert(this, L("Could not delete agent"), message);
    });
    connect(m_stack, &NavigationStack::topChanged, this, [this](QWidget *top) {
        if (top != m_listPage) {
            m_listCovered = true;
            return;
        }
        // Leaving the detail by any way the stack offers clears the selection.
        m_model->closeDetail();
        // The list appears again: what was edited or deleted on the pushed screens shows.
        if (std::exchange(m_listCovered, false))
            m_model->appear();
    });
    render();
}

void AgentsView::onAppear()
{
    m_model->appear();
}

void AgentsView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    const bool regular = width() >= compactWidthLimit;
    if (regular != m_regular) {
        m_regular = regular;
        for (RecordRow *row : std::as_const(m_rows))
            row->setRegularWidth(regular);
    }
}

QStringList AgentsView::headers() const
{
    QStringList out;
    for (QLabel *header : m_headers)
        out.append(header->text());
    return out;
}

bool AgentsView::showsList() const
{
    return m_content->currentIndex() == listPage;
}

void AgentsView::render()
{
    using Content = AgentsListModel::Content;
    const Content content = m_model->content();
    switch (content) {
    case Content::loading:
        m_content->setCurrentIndex(progressPage);
        break;
    case Content::error:
        m_message->setTitleProminent(false);
        m_message->show(QStringLiteral("exclamationmark.triangle"), 40, SystemColors::orange(), L("Failed to load agents"),
                        m_store.error().value_or(QString()), L("Retry"));
        m_content->setCurrentIndex(messagePage);
        break;
    case Content::empty:
        m_message->setTitleProminent(false);
        m_message->show(QStringLiteral("person.2"), 40, AppTheme::textTertiary(), L("No agents yet"),
                        L("Create your first agent to get started"), L("Create Agent"));
        m_content->setCurrentIndex(messagePage);
        break;
    case Content::noResults:
        m_message->setTitleProminent(true);
        m_message->show(QStringLiteral("magnifyingglass"), 36, AppTheme::textTertiary(),
                        L("No results for \"%@\"", {m_model->searchText()}), L("Try a different search term"));
        m_content->setCurrentIndex(messagePage);
        break;
    case Content::list:
        m_content->setCurrentIndex(listPage);
        break;
    }

    for (QWidget *old : std::as_const(m_rows)) {
        old->hide();
        old->deleteLater();
    }
    for (QWidget *old : std::as_const(m_headers)) {
        old->hide();
        old->deleteLater();
    }
    m_rows.clear();
    m_headers.clear();
    if (content != Content::list)
        return;
    const auto addSection = [this](const QString &title, const QList<Agent> &agents) {
        if (agents.isEmpty())
            return;
        auto *header = new QLabel(title);
        header->setFont(Fonts::system(13, QFont::Medium));
        header->setProperty("textRole", QStringLiteral("tertiary"));
        header->setContentsMargins(16, 16, 16, 8);
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, header);
        m_headers.append(header);
        for (const Agent &agent : agents) {
            auto *row = new RecordRow;
            row->setSymbol(AgentsListModel::iconName(agent.name), AppTheme::textPrimary(), AppTheme::symbolTile());
            row->setTitle(agent.name);
            row->setAccessibleDescription(L("%@ icon", {agent.name}));
            row->setBadge(agent.isSystem.value_or(false) ? L("System") : QString());
            row->setSubtitle(agent.modelDisplayName());
            row->setRegularWidth(m_regular);
            connect(row, &RecordRow::clicked, this, [this, agent] { m_model->select(agent); });
            m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
            m_rows.append(row);
        }
    };
    addSection(L("System Agents"), m_model->systemAgents());
    addSection(L("Custom Agents"), m_model->customAgents());
}

void AgentsView::showSelection()
{
    const std::optional<Agent> &selected = m_model->selectedAgent();
    if (!selected) {
        if (m_stack->top() != m_listPage)
            m_stack->popToRoot();
        return;
    }
    auto *detail = new AgentDetailView(m_store, m_bus, *selected);
    // The toolbar's title is the name the detail shows, also after a rename through Edit.
    auto announced = std::make_shared<std::optional<QString>>();
    const auto announce = [this, detail, announced] {
        const QString name = detail->model().agent().name;
        if (!detail->isOnScreen() || *announced == name)
            return;
        *announced = name;
        m_bus.post(MacNotification::macAgentDetailChanged, {{MacNotificationKey::title, name}});
    };
    connect(detail, &Screen::appeared, this, announce);
    connect(&detail->model(), &AgentDetailModel::changed, this, announce);
    connect(detail, &Screen::disappeared, this, [this, announced] {
        announced->reset();
        m_bus.post(MacNotification::macAgentDetailChanged, {});
    });
    m_detail = detail;
    m_stack->push(detail);
}

void AgentsView::showOptions()
{
    const std::optional<Agent> &selected = m_model->selectedAgent();
    if (!selected)
        return;
    // Opened by this screen, so they close with it; the buttons hold the screen through a guard.
    QPointer<AgentsView> self(this);
    QList<AlertAction> actions;
    for (AgentsListModel::Option option : AgentsListModel::options(*selected)) {
        switch (option) {
        case AgentsListModel::Option::edit:
            actions.append({L("Edit"), AlertAction::Role::Default, [self] {
                               if (self)
                                   self->m_model->requestEdit();
                           }});
            break;
        case AgentsListModel::Option::remove:
            actions.append({L("Delete"), AlertAction::Role::Destructive, [self] {
                               if (self)
                                   self->confirmDelete();
                           }});
            break;
        case AgentsListModel::Option::cancel:
            actions.append({L("Cancel"), AlertAction::Role::Cancel});
            break;
        }
    }
    AlertDialog::confirmation(this, L("Agent Options"), selected->name, actions);
}

void AgentsView::confirmDelete()
{
    QPointer<AgentsView> self(this);
    AlertDialog::confirmation(this, L("Delete Agent?"), L("This action cannot be undone."),
                              {{L("Cancel"), AlertAction::Role::Cancel},
                               {L("Delete"), AlertAction::Role::Destructive, [self] {
                                    if (self)
                                        self->m_model->deleteSelected();
                                }}});
}

} // namespace brevanto
