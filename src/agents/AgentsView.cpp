/*
 * Draws the agent list from its model and moves between list, detail and editor sheet. A row click
 * only sets the model's selection; showSelection() then reacts to selectionChanged by pushing a
 * detail or returning to the list. In the other direction, the list coming back on top closes the
 * detail in the model, so stack and selection stay in step. Rows are not patched: each changed()
 * from the model rebuilds them all.
 */
#include "AgentsView.h"

#include "AgentDetailView.h"
#include "AgentEditView.h"

#include "app/state/MacNotifications.h"
#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "platform/ui/AlertDialog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Icons.h"
#include "platform/ui/MessagePanel.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/RecordRow.h"
#include "platform/ui/Sheet.h"
#include "service/AgentsManager.h"

#include <QMenu>

#include <memory>

namespace brevanto {

AgentsView::AgentsView(AgentsManager &store, NotificationBus &bus, QWidget *parent)
    : ListScreen(L("Agents"), parent)
    , m_model(new AgentsListModel(store, bus, this))
    , m_store(store)
    , m_bus(bus)
{
    QMenu *menu = addOptionsMenu(L("Agent options"));
    connect(menu->addAction(Icons::icon(QStringLiteral("plus"), AppTheme::textPrimary(), 16), L("New Agent")),
            &QAction::triggered, m_model, &AgentsListModel::requestCreate);
    addSpinner();

    // The panel's one button serves several states: it retries after a failed load and otherwise
    // opens the form for a new agent.
    connect(messagePanel(), &MessagePanel::buttonClicked, this, [this] {
        if (m_model->content() == AgentsListModel::Content::error)
            m_model->retry();
        else
            m_model->requestCreate();
    });
    connect(m_model, &AgentsListModel::changed, this, &AgentsView::render);
    connect(m_model, &AgentsListModel::selectionChanged, this, &AgentsView::showSelection);
    connect(m_model, &AgentsListModel::createRequested, this, [this] {
        // Closed, the form hands the keyboard to the list, not back to the toolbar's menu it was
        // asked for in; the person goes on with what they made: its row has the keyboard.
        keyboardToListForForm();
        // The sheet's closing callback may run after this view has been destroyed, hence the
        // guarded pointer in place of a plain this.
        Sheet *sheet = AgentEditView::present(this, m_store, std::nullopt, [self = QPointer<AgentsView>(this)] {
            if (self)
                self->formLeft();
        });
        // finished carries the saved agent's id, which leads the keyboard to that agent's row.
        if (auto *editor = qobject_cast<AgentEditView *>(sheet->content()))
            connect(&editor->model(), &AgentEditorModel::finished, this, &AgentsView::keyboardToRecord);
    });
    connect(m_model, &AgentsListModel::optionsRequested, this, &AgentsView::showOptions);
    connect(m_model, &AgentsListModel::deleteFailed, this, [this](const QString &message) {
        AlertDialog::alert(this, L("Could not delete agent"), message);
    });
    // Draws the state the model already has, without waiting for its first changed().
    render();
}

void AgentsView::onAppear()
{
    m_model->appear();
}

void AgentsView::onListOnTop(bool wasCovered)
{
    // Leaving the detail by any way the stack offers clears the selection.
    m_model->closeDetail();
    // The list appears again: what was edited or deleted on the pushed screens shows.
    if (wasCovered)
        m_model->appear();
}

void AgentsView::render()
{
    const ListContent content = m_model->content();
    showContent(content,
                {L("Failed to load agents"), QStringLiteral("person.2"), L("No agents yet"),
                 L("Create your first agent to get started"), L("Create Agent")},
                m_store.error().value_or(QString()), m_model->searchText());

    // Rows go before the early return, so none of them linger behind an error or empty panel.
    clearRows();
    if (content != ListContent::list)
        return;
    // A section without agents adds no header either, as when a search matches custom agents only.
    const auto addSection = [this](const QString &title, const QList<Agent> &agents) {
        if (agents.isEmpty())
            return;
        addSectionHeader(title);
        for (const Agent &agent : agents) {
            auto *row = new RecordRow;
            row->setSymbol(AgentsListModel::iconName(agent.name), AppTheme::textPrimary(), AppTheme::symbolTile());
            row->setTitle(agent.name);
            row->setAccessibleDescription(L("%@ icon", {agent.name}));
            row->setBadge(agent.isSystem.value_or(false) ? L("System") : QString());
            row->setSubtitle(agent.modelDisplayName());
            // The handler holds its own copy of the agent, because the list it was read from is
            // gone by the time of a click.
            connect(row, &RecordRow::clicked, this, [this, agent] { m_model->select(agent); });
            addRow(row, agent.id);
        }
    };
    addSection(L("System Agents"), m_model->systemAgents());
    addSection(L("Custom Agents"), m_model->customAgents());
}

void AgentsView::showSelection()
{
    const std::optional<Agent> &selected = m_model->selectedAgent();
    if (!selected) {
        // The selection is also cleared when the person has already gone back, and then the list
        // page is on top with nothing left to pop.
        if (stack()->top() != listPage())
            stack()->popToRoot();
        return;
    }
    auto *detail = new AgentDetailView(m_store, m_bus, *selected);
    // The toolbar's title is the name the detail shows, also after a rename through Edit.
    auto announced = std::make_shared<std::optional<QString>>();
    // Both connections below share announced, so a name is posted once per appearance. Showing
    // "Writer" posts it, a change that keeps the name posts nothing, and a rename to "Editor"
    // posts again. A rename while the detail is covered waits until it appears.
    const auto announce = [this, detail, announced] {
        const QString name = detail->model().agent().name;
        if (!detail->isOnScreen() || *announced == name)
            return;
        *announced = name;
        m_bus.post(MacNotification::macAgentDetailChanged, {{MacNotificationKey::title, name}});
    };
    connect(detail, &Screen::appeared, this, announce);
    connect(&detail->model(), &AgentDetailModel::changed, this, announce);
    // Forgetting the name makes the next appearance post it again even if it is unchanged. The
    // post without a title tells the toolbar that no detail is showing.
    connect(detail, &Screen::disappeared, this, [this, announced] {
        announced->reset();
        m_bus.post(MacNotification::macAgentDetailChanged, {});
    });
    m_detail = detail;
    stack()->push(detail);
}

void AgentsView::showOptions()
{
    const std::optional<Agent> &selected = m_model->selectedAgent();
    if (!selected)
        return;
    // Whether the agent may be changed is read from the model's options, so the rule for system
    // agents is kept in one place.
    const bool changeable = AgentsListModel::options(*selected).contains(AgentsListModel::Option::edit);
    showRowOptions(L("Agent Options"), selected->name, changeable, [this] { m_model->requestEdit(); },
                   L("Delete Agent?"), [this] { m_model->deleteSelected(); });
}

} // namespace brevanto
