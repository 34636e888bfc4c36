#include "EnvironmentsView.h"

#include "EnvironmentDetailView.h"
#include "EnvironmentEditView.h"

#include "app/state/MacNotifications.h"
#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "platform/ui/AlertDialog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"
#include "platform/ui/MessagePanel.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/RecordRow.h"
#include "platform/ui/SystemColors.h"
#include "service/EnvironmentsManager.h"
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

EnvironmentsView::EnvironmentsView(EnvironmentsManager &store, NotificationBus &bus, QWidget *parent)
    : Screen(parent)
    , m_model(new EnvironmentsListModel(store, bus, this))
    , m_store(store)
    , m_bus(bus)
    , m_stack(new NavigationStack(this))
    , m_listPage(new QWidget)
    , m_content(new QStackedWidget)
    , m_progress(new QWidget)
    , m_message(new MessagePanel)
    , m_scroll(new QScrollArea)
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
    auto *title = new QLabel(L("Environments"));
    title->setFont(Fonts::system(17, QFont::DemiBold));
    title->setProperty("textRole", QStringLiteral("primary"));
    bar->addStretch();
    bar->addWidget(title);
    bar->addStretch();
    auto *options = new MenuButton;
    options->setIcon(Icons::icon(QStringLiteral("ellipsis"), Qt::white, 16));
    options->setAutoRaise(true);
    options->setProperty("kit", QStringLiteral("menuButton"));
    options->setAccessibleName(L("Environment options"));
    auto *menu = new QMenu(options);
    connect(menu->addAction(Icons::icon(QStringLiteral("plus"), AppTheme::textPrimary(), 16), L("New Environment")),
            &QAction::triggered, m_model, &EnvironmentsListModel::requestCreate);
    options->setPopupMenu(menu);
    bar->addWidget(options);

    auto *progressLayout = new QVBoxLayout(m_progress);
    auto *spinner = new BusyIndicator(m_progress, 24);
    spinner->setColor(Qt::white);
    progressLayout->addStretch();
    progressLayout->addWidget(spinner, 0, Qt::AlignCenter);
    progressLayout->addStretch();

    auto *rowsHost = new QWidget;
    m_rowsLayout = new QVBoxLayout(rowsHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_rowsLayout->addStretch();
    m_scroll->setWidget(rowsHost);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_content->addWidget(m_progress);
    m_content->addWidget(m_message);
    m_content->addWidget(m_scroll);

    auto *page = new QVBoxLayout(m_listPage);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addLayout(bar);
    page->addWidget(m_content, 1);

    connect(m_message, &MessagePanel::buttonClicked, this, [this] {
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

void EnvironmentsView::onAppear()
{
    m_model->appear();
}

void EnvironmentsView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    const bool regular = width() >= compactWidthLimit;
    if (regular != m_regular) {
        m_regular = regular;
        for (RecordRow *row : std::as_const(m_rows))
            row->setRegularWidth(regular);
    }
}

bool EnvironmentsView::showsSpinner() const
{
    return m_content->currentIndex() == progressPage;
}

bool EnvironmentsView::showsList() const
{
    return m_content->currentIndex() == listPage;
}

EnvironmentDetailView *EnvironmentsView::detail() const
{
    return m_detail;
}

void EnvironmentsView::render()
{
    using Content = EnvironmentsListModel::Content;
    const Content content = m_model->content();
    switch (content) {
    case Content::loading:
        m_content->setCurrentIndex(progressPage);
        break;
    case Content::error:
        m_message->setTitleProminent(false);
        m_message->show(QStringLiteral("exclamationmark.triangle"), 40, SystemColors::orange(),
                        L("Failed to load environments"), m_store.error().value_or(QString()), L("Retry"));
        m_content->setCurrentIndex(messagePage);
        break;
    case Content::empty:
        m_message->setTitleProminent(false);
        m_message->show(QStringLiteral("cloud"), 40, AppTheme::textTertiary(), L("No environments yet"),
                        L("Create your first environment to get started"), L("Create Environment"));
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

    const QList<AgentEnvironment> shown =
        content == Content::list ? m_model->filteredEnvironments() : QList<AgentEnvironment>();
    for (RecordRow *row : std::as_const(m_rows)) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    QColor disc = AppTheme::accent();
    disc.setAlphaF(0.2f);
    for (const AgentEnvironment &environment : shown) {
        auto *row = new RecordRow;
        const bool system = environment.isSystem.value_or(false);
        row->setSymbol(system ? QStringLiteral("lock.fill") : QStringLiteral("cloud.fill"), AppTheme::accent(), disc);
        row->setTitle(environment.name);
        row->setAccessibleDescription(system ? L("System environment") : L("Custom environment"));
        row->setBadge(environment.isDefault.value_or(false) ? L("Default") : QString());
        row->setRegularWidth(m_regular);
        connect(row, &RecordRow::clicked, this, [this, environment] { m_model->select(environment); });
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
        m_rows.append(row);
    }
}

void EnvironmentsView::showSelection()
{
    const std::optional<AgentEnvironment> &selected = m_model->selectedEnvironment();
    if (!selected) {
        if (m_stack->top() != m_listPage)
            m_stack->popToRoot();
        return;
    }
    auto *detail = new EnvironmentDetailView(m_store, m_bus, *selected, m_stack);
    // The toolbar's title is the name the detail shows, also after a rename through Edit.
    auto announced = std::make_shared<std::optional<QString>>();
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
        announced->reset();
        m_bus.post(MacNotification::macEnvironmentDetailChanged, {});
    });
    m_detail = detail;
    m_stack->push(detail);
}

void EnvironmentsView::openCreateEditor()
{
    if (m_createEditor)
        return;
    QPointer<NavigationStack> stack = m_stack;
    auto self = std::make_shared<QPointer<QWidget>>();
    auto *editor = new EnvironmentEditView(m_store, m_bus, std::nullopt, [stack, self] {
        if (stack && *self && stack->top() == *self)
            stack->pop();
    });
    *self = editor;
    m_createEditor = editor;
    editor->announceOnToolbar(m_bus, QStringLiteral("Create Environment"));
    m_stack->push(editor);
}

void EnvironmentsView::showOptions()
{
    const std::optional<AgentEnvironment> &selected = m_model->selectedEnvironment();
    if (!selected)
        return;
    // Opened by this screen, so they close with it; the buttons hold the screen through a guard.
    QPointer<EnvironmentsView> self(this);
    QList<AlertAction> actions;
    for (EnvironmentsListModel::Option option : EnvironmentsListModel::options(*selected)) {
        switch (option) {
        case EnvironmentsListModel::Option::edit:
            actions.append({L("Edit"), AlertAction::Role::Default, [self] {
                               if (self)
                                   self->m_model->requestEdit();
                           }});
            break;
        case EnvironmentsListModel::Option::remove:
            actions.append({L("Delete"), AlertAction::Role::Destructive, [self] {
                               if (self)
                                   self->confirmDelete();
                           }});
            break;
        case EnvironmentsListModel::Option::cancel:
            actions.append({L("Cancel"), AlertAction::Role::Cancel});
            break;
        }
    }
    AlertDialog::confirmation(this, L("Environment Options"), selected->name, actions);
}

void EnvironmentsView::confirmDelete()
{
    QPointer<EnvironmentsView> self(this);
    AlertDialog::confirmation(this, L("Delete Environment?"), L("This action cannot be undone."),
                              {{L("Cancel"), AlertAction::Role::Cancel},
                               {L("Delete"), AlertAction::Role::Destructive, [self] {
                                    if (self)
                                        self->m_model->deleteSelected();
                                }}});
}

} // namespace brevanto
