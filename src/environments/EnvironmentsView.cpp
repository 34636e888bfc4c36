/*
 * Draws the environment list and moves between it, an environment's detail and the create form.
 * The menu, the panel's button and row clicks go to the model, whose signals come back to
 * render(), showSelection(), openCreateEditor() and showOptions(); no click pushes a screen
 * directly. Once the list is on top again, the selection is cleared.
 */
#include "EnvironmentsView.h"

#include "EnvironmentDetailView.h"
#include "EnvironmentEditView.h"

#include "app/state/MacNotifications.h"
#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "platform/ui/AlertDialog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Icons.h"
#include "platform/ui/MessagePanel.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/RecordRow.h"
#include "service/EnvironmentsManager.h"

#include <QMenu>

#include <memory>

namespace brevanto {

EnvironmentsView::EnvironmentsView(EnvironmentsManager &store, NotificationBus &bus, QWidget *parent)
    : ListScreen(L("Environments"), parent)
    , m_model(new EnvironmentsListModel(store, bus, this))
    , m_store(store)
    , m_bus(bus)
{
    QMenu *menu = addOptionsMenu(L("Environment options"));
    connect(menu->addAction(Icons::icon(QStringLiteral("plus"), AppTheme::textPrimary(), 16), L("New Environment")),
            &QAction::triggered, m_model, &EnvironmentsListModel::requestCreate);
    addSpinner();

    // The panel has one button for several situations, so the model's content at the time of the
    // click decides between retry and create.
    connect(messagePanel(), &MessagePanel::buttonClicked, this, [this] {
        if (m_model->content() == EnvironmentsListModel::Content::error)
            m_model->retry();
        else
            m_model->requestCreate();
    });
    connect(m_model, &EnvironmentsListModel::changed, this, &EnvironmentsView::render);
    connect(m_model, &EnvironmentsListModel::selectionChanged, this, &EnvironmentsView::showSelection);
    connect(m_model, &EnvironmentsListModel::createRequested, this, &EnvironmentsView::openCreateEditor);
    connect(m_model, &EnvironmentsListModel::optionsRequested, this, &EnvironmentsView::showOptions);
    connect(m_model, &EnvironmentsListModel::deleteFailed, this, [this](const QString &message) {
        AlertDialog::alert(this, L("Could not delete environment"), message);
    });
    // changed() is heard only from here on, so the state the model already has is drawn once by
    // hand.
    render();
}

void EnvironmentsView::onAppear()
{
    m_model->appear();
}

void EnvironmentsView::onListOnTop(bool wasCovered)
{
    // Leaving the detail by any way the stack offers clears the selection.
    m_model->closeDetail();
    // The list appears again: what was edited or deleted on the pushed screens shows.
    if (wasCovered)
        m_model->appear();
}

// Null before the first detail and again once the last one has been destroyed, as m_detail is a
// QPointer.
EnvironmentDetailView *EnvironmentsView::detail() const
{
    return m_detail;
}

// Builds the list anew on each change: the kind of content is chosen first, the old rows go, and
// new ones are made only when there is a list to show.
void EnvironmentsView::render()
{
    const ListContent content = m_model->content();
    showContent(content,
                {L("Failed to load environments"), QStringLiteral("cloud"), L("No environments yet"),
                 L("Create your first environment to get started"), L("Create Environment")},
                m_store.error().value_or(QString()), m_model->searchText());

    clearRows();
    if (content != ListContent::list)
        return;
    QColor disc = AppTheme::accent();
    disc.setAlphaF(0.2f);
    for (const AgentEnvironment &environment : m_model->filteredEnvironments()) {
        auto *row = new RecordRow;
        const bool system = environment.isSystem.value_or(false);
        row->setSymbol(system ? QStringLiteral("lock.fill") : QStringLiteral("cloud.fill"), AppTheme::accent(), disc);
        row->setTitle(environment.name);
        row->setAccessibleDescription(system ? L("System environment") : L("Custom environment"));
        row->setBadge(environment.isDefault.value_or(false) ? L("Default") : QString());
        // The connection holds its own copy of the environment, so a click does not depend on the
        // temporary list this loop runs over.
        connect(row, &RecordRow::clicked, this, [this, environment] { m_model->select(environment); });
        addRow(row, environment.id);
    }
}

// Works in both directions: a selection pushes a new detail, no selection brings the stack back to
// the list.
void EnvironmentsView::showSelection()
{
    const std::optional<AgentEnvironment> &selected = m_model->selectedEnvironment();
    if (!selected) {
        // The list may already be on top, as when onListOnTop() closed the detail; then there is
        // nothing to pop.
        if (stack()->top() != listPage())
            stack()->popToRoot();
        return;
    }
    auto *detail = new EnvironmentDetailView(m_store, m_bus, *selected, stack());
    // The toolbar's title is the name the detail shows, also after a rename through Edit.
    auto announced = std::make_shared<std::optional<QString>>();
    // Posts only while the detail is on screen and only a name that differs from the last one
    // posted, so a change that leaves "Staging" as it was sends nothing.
    const auto announce = [this, detail, announced] {
        const QString name = detail->model().environment().name;
        if (!detail->isOnScreen() || *announced == name)
            return;
        *announced = name;
        m_bus.post(MacNotification::macEnvironmentDetailChanged, {{MacNotificationKey::title, name}});
    };
    connect(detail, &Screen::appeared, this, announce);
    connect(&detail->model(), &EnvironmentDetailModel::changed, this, announce);
    connect(detail, &Screen::disappeared, this, [this, announced] {
        // Forgetting the last name lets the same one be posted again when the detail reappears
        // after being covered.
        announced->reset();
        m_bus.post(MacNotification::macEnvironmentDetailChanged, {});
    });
    m_detail = detail;
    stack()->push(detail);
}

void EnvironmentsView::openCreateEditor()
{
    // One form at a time: a second request is ignored until the first editor has been destroyed,
    // which empties this pointer.
    if (m_createEditor)
        return;
    QPointer<NavigationStack> guard = stack();
    // The close callback must exist before the editor does, so it finds the editor through this
    // shared slot, filled right after construction.
    auto self = std::make_shared<QPointer<QWidget>>();
    // Pops only while the form is the top screen, so a late or repeated call cannot take another
    // screen off. Stack, form and list are each guarded because any of them may be gone by then.
    auto *editor = new EnvironmentEditView(m_store, m_bus, std::nullopt, [guard, self, list = QPointer<EnvironmentsView>(this)] {
        if (guard && *self && guard->top() == *self) {
            guard->pop();
            if (list)
                list->formLeft();
        }
    });
    *self = editor;
    m_createEditor = editor;
    // The person goes on with what they made: its row has the keyboard once the form has gone,
    // or the row it was last on when nothing was made.
    keyboardToListForForm();
    connect(&editor->model(), &EnvironmentEditorModel::finished, this, &EnvironmentsView::keyboardToRecord);
    editor->announceOnToolbar(m_bus, QStringLiteral("Create Environment"));
    stack()->push(editor);
}

void EnvironmentsView::showOptions()
{
    const std::optional<AgentEnvironment> &selected = m_model->selectedEnvironment();
    if (!selected)
        return;
    // Whether edit is among the model's options is the one flag handed on to the menu.
    const bool changeable =
        EnvironmentsListModel::options(*selected).contains(EnvironmentsListModel::Option::edit);
    showRowOptions(L("Environment Options"), selected->name, changeable, [this] { m_model->requestEdit(); },
                   L("Delete Environment?"), [this] { m_model->deleteSelected(); });
}

} // namespace brevanto
