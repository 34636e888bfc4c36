/*
 * Draws the planned-task screen from the list model and turns clicks, keys and dialog answers back
 * into model calls. State runs in a loop: a control changes the model, the model emits changed(),
 * and render() brings the bar, the content page, the rows, the pushed detail and the dialogs in
 * line with it. Controls therefore don't open or close the detail or the dialogs themselves; they
 * change a selection or a flag that render() compares with what is already open. Next to that loop
 * the screen keeps track of which row last had the keyboard, so that focus can return there once a
 * detail closes.
 */
#include "SchedulesView.h"

#include "schedules/ScheduleDetailView.h"
#include "schedules/ScheduleEditView.h"
#include "schedules/ScheduleRowView.h"
#include "platform/Catalog.h"
#include "platform/ui/MenuButton.h"
#include "platform/ui/AlertDialog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/CircleButton.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/Icons.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/TextButton.h"
#include "service/SchedulesManager.h"
#include "platform/ui/StepStack.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brevanto {

namespace {

// `top` is the gap above the text: the Upcoming header takes 16, while Past takes 20 because it
// usually follows the rows of the other section.
QLabel *sectionHeader(const QString &text, int top, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Fonts::system(13, QFont::Medium));
    label->setProperty("textRole", QStringLiteral("tertiary"));
    label->setContentsMargins(16, top, 16, 8);
    return label;
}

} // namespace

// Builds the fixed widgets once and connects them; what differs between states is left to
// render(). Connections that call the model use it as their context object, so Qt drops them when
// the model is destroyed.
SchedulesView::SchedulesView(SchedulesManager &store, NotificationBus &bus, QWidget *parent)
    : Screen(parent)
    , m_model(new SchedulesListModel(store, bus, this))
    , m_stack(new NavigationStack(this))
    , m_root(new QWidget)
    , m_title(new QLabel(m_root))
    , m_options(new MenuButton(m_root))
    , m_done(new QToolButton(m_root))
    , m_content(new StepStack(m_root))
    , m_progress(new QWidget(m_content))
    , m_message(new QWidget(m_content))
    , m_messageIcon(new IconView(QStringLiteral("exclamationmark.triangle"), 40, SystemColors::orange(), m_message))
    , m_messageTitle(new QLabel(m_message))
    , m_messageDetail(new QLabel(m_message))
    , m_retry(new CapsuleButton(L("Retry"), CapsuleButton::Style::Accent, m_message))
    , m_create(new CapsuleButton(L("Create Planned Task"), CapsuleButton::Style::Accent, m_message))
    , m_listPage(new QWidget)
    , m_listLayout(new QVBoxLayout(m_listPage))
    , m_upcomingHeader(sectionHeader(L("Upcoming"), 16, m_listPage))
    , m_pastHeader(sectionHeader(L("Past"), 20, m_listPage))
    , m_selectionBar(new QWidget(m_root))
    , m_delete(new CapsuleButton(QString(), CapsuleButton::Style::DestructiveFilled, m_selectionBar))
    , m_cancelSelection(new CircleButton(QStringLiteral("xmark"), 40, m_selectionBar))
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

    // Top bar: the title and one trailing item.
    m_bar = new QWidget(m_root);
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(16, 10, 12, 10);
    m_title->setFont(Fonts::system(17, QFont::DemiBold));
    m_title->setProperty("textRole", QStringLiteral("primary"));
    bar->addStretch();
    bar->addWidget(m_title);
    bar->addStretch();
    m_options->setIcon(Icons::icon(QStringLiteral("ellipsis"), Qt::white, 16));
    m_options->setAutoRaise(true);
    m_options->setProperty("kit", QStringLiteral("menuButton"));
    m_options->setAccessibleName(L("More options"));
    m_options->setToolTip(L("More options"));
    auto *menu = new QMenu(m_options);
    connect(menu->addAction(Icons::icon(QStringLiteral("plus"), AppTheme::textPrimary(), 16), L("New Planned Task")),
            &QAction::triggered, m_model, [this] { m_model->setShowCreateSchedule(true); });
    connect(menu->addAction(Icons::icon(QStringLiteral("checkmark.circle"), AppTheme::textPrimary(), 16), L("Select")),
            &QAction::triggered, m_model, &SchedulesListModel::enterSelectMode);
    m_options->setPopupMenu(menu);
    m_done->setText(L("Done"));
    m_done->setFont(Fonts::system(16, QFont::Medium));
    m_done->setProperty("kit", QStringLiteral("accentText"));
    m_done->setAutoRaise(true);
    connect(m_done, &QToolButton::clicked, m_model, &SchedulesListModel::exitSelectMode);
    bar->addWidget(m_options);
    bar->addWidget(m_done);
    rootLayout->addWidget(m_bar);

    // Loading.
    auto *progressLayout = new QVBoxLayout(m_progress);
    auto *spinner = new BusyIndicator(m_progress, 24);
    spinner->setColor(Qt::white);
    progressLayout->addStretch();
    progressLayout->addWidget(spinner, 0, Qt::AlignCenter);
    progressLayout->addStretch();

    // Error, empty and no-results blocks.
    auto *messageLayout = new QVBoxLayout(m_message);
    messageLayout->setContentsMargins(40, 0, 40, 0);
    messageLayout->setSpacing(12);
    messageLayout->addStretch();
    messageLayout->addWidget(m_messageIcon, 0, Qt::AlignCenter);
    m_messageTitle->setFont(Fonts::system(16, QFont::Medium));
    m_messageTitle->setProperty("textRole", QStringLiteral("secondary"));
    m_messageTitle->setAlignment(Qt::AlignCenter);
    m_messageDetail->setFont(Fonts::system(14));
    m_messageDetail->setProperty("textRole", QStringLiteral("tertiary"));
    m_messageDetail->setAlignment(Qt::AlignCenter);
    m_messageDetail->setWordWrap(true);
    // This label also shows the store's error text, which could contain something that looks like
    // markup; plain text prints it literally instead of letting QLabel interpret it.
    m_messageDetail->setTextFormat(Qt::PlainText);
    messageLayout->addWidget(m_messageTitle);
    messageLayout->addWidget(m_messageDetail);
    m_retry->setFont(Fonts::system(15, QFont::Medium));
    m_create->setFont(Fonts::system(15, QFont::Medium));
    m_create->setVerticalPadding(10);
    messageLayout->addWidget(m_retry, 0, Qt::AlignCenter);
    messageLayout->addSpacing(8);
    messageLayout->addWidget(m_create, 0, Qt::AlignCenter);
    messageLayout->addStretch();
    connect(m_retry, &QAbstractButton::clicked, m_model, [this] { m_model->retryLoad(); });
    connect(m_create, &QAbstractButton::clicked, m_model, [this] { m_model->setShowCreateSchedule(true); });

    // The list.
    auto *scroll = new QScrollArea(m_content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listLayout->setContentsMargins(0, 0, 0, 16);
    m_listLayout->setSpacing(0);
    scroll->setWidget(m_listPage);

    // The order of these three pages matters: the scroll area has no member of its own, and
    // render() fetches it as widget(2). A page inserted before it would be shown in place of the
    // list.
    m_content->addWidget(m_progress);
    m_content->addWidget(m_message);
    m_content->addWidget(scroll);
    rootLayout->addWidget(m_content, 1);

    // Selection bar.
    m_selectionBar->setProperty("surface", QStringLiteral("background"));
    m_selectionBar->setAttribute(Qt::WA_StyledBackground, true);
    auto *selectionLayout = new QHBoxLayout(m_selectionBar);
    selectionLayout->setContentsMargins(16, 12, 16, 12);
    m_delete->setSymbol(QStringLiteral("trash"), 16);
    m_delete->setFont(Fonts::system(15, QFont::Medium));
    // Only raises the flag. renderSheets() then opens the confirmation, and the deletion starts
    // from that box's Delete button.
    connect(m_delete, &QAbstractButton::clicked, m_model, [this] { m_model->setShowBulkDeleteConfirmation(true); });
    m_cancelSelection->setColors(withOpacity(Qt::white, 0.12), Qt::white);
    m_cancelSelection->setAccessibleName(L("Cancel selection"));
    m_cancelSelection->setAccessibleDescription(L("Exits select mode"));
    connect(m_cancelSelection, &QAbstractButton::clicked, m_model, &SchedulesListModel::exitSelectMode);
    selectionLayout->addWidget(m_delete);
    selectionLayout->addStretch();
    selectionLayout->addWidget(m_cancelSelection);
    rootLayout->addWidget(m_selectionBar);

    // Pull-to-refresh has no desktop gesture: the usual refresh keys reload the list.
    auto *refresh = new QShortcut(QKeySequence::Refresh, m_root);
    // The keys act only while rows are on show. A load already showing its spinner is not started
    // a second time this way, and the error page has its own Retry button.
    connect(refresh, &QShortcut::activated, m_model, [this] {
        if (m_model->content() == SchedulesListModel::Content::list)
            m_model->loadSchedules();
    });

    connect(m_model, &SchedulesListModel::changed, this, &SchedulesView::render);
    // The edit request comes from the options box, by which time the detail may be gone; m_detail
    // is a QPointer, so it then reads as null and the request is dropped.
    connect(m_model, &SchedulesListModel::editRequested, this, [this] {
        if (m_detail)
            m_detail->openEditor();
    });
    // `count` picks the wording: 1 gives the singular sentence, while 3 goes into the plural one
    // as its number. The reason is passed on unchanged as the box's second text.
    connect(m_model, &SchedulesListModel::deleteFailed, this, [this](qint64 count, const QString &message) {
        AlertDialog::alert(this, count == 1 ? L("Could not delete planned task") : L("Could not delete %lld planned tasks", {count}),
                           message);
    });
    // Covers a page popped by the stack itself while the model still holds a selection. When
    // renderDetail() does the popping, the selection is already empty, so this handler does
    // nothing and the two don't call each other in a circle.
    connect(m_stack, &NavigationStack::topChanged, this, [this](QWidget *top) {
        // The stack's own back navigation closes the detail.
        if (top == m_root && m_model->selectedSchedule())
            m_model->setSelectedSchedule(std::nullopt);
    });
    // Nothing has emitted changed() yet, so the first state has to be drawn by hand. It comes last
    // because render() uses m_bar and the pages set up above.
    render();
}

// Starts a load each time the screen appears. The returned task is not awaited; the view follows
// the outcome through the model's changed().
void SchedulesView::onAppear()
{
    m_model->loadSchedules();
}

QString SchedulesView::title() const
{
    return m_title->text();
}

// One of the three pages: the spinner, the message block or the scroll area. For the list this is
// the scroll area, not the m_listPage inside it.
QWidget *SchedulesView::currentContent() const
{
    return m_content->currentWidget();
}

// The width affects only the rows' layout, so the rest of the screen is not redrawn here.
void SchedulesView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    renderRows();
}

// The flag alone doesn't settle whether the bar shows, since select mode can bring it back;
// render() combines the two.
void SchedulesView::setOwnBarShown(bool shown)
{
    m_ownBarShown = shown;
    render();
}

// Can run at any time and any number of times: labels and visibility are simply set again, and
// pages and dialogs are created only if they are not open yet. New state that affects the screen
// should be read here, not pushed into widgets from elsewhere.
void SchedulesView::render()
{
    const SchedulesListModel &model = *m_model;
    m_title->setText(model.title());
    // Where the window's toolbar names the list and has its menu, only select mode's "Done",
    // which the toolbar lacks, stays here.
    m_bar->setVisible(m_ownBarShown || model.isSelectMode());
    m_title->setVisible(m_ownBarShown);
    m_options->setVisible(!model.isSelectMode());
    m_done->setVisible(model.isSelectMode());
    m_selectionBar->setVisible(model.isSelectMode());
    // With nothing ticked the button goes away and only the cancel circle is left in the bar. With
    // two tasks ticked it returns as "Delete (2)".
    m_delete->setVisible(!model.selectedScheduleIds().isEmpty());
    m_delete->setText(model.deleteButtonTitle());

    using Content = SchedulesListModel::Content;
    const Content content = model.content();
    // Both buttons sit on the shared message page, so each is switched by state: error shows
    // Retry, empty shows Create, and noResults shows neither. takeKeyboard() depends on this to
    // find the button to focus.
    m_retry->setVisible(content == Content::error);
    m_create->setVisible(content == Content::empty);
    switch (content) {
    case Content::loading:
        m_content->setCurrentWidget(m_progress);
        break;
    case Content::error:
        // Error, empty and no-results share one icon and two labels, so each case must set symbol,
        // colour and both texts; anything left out would keep the value of the previous state.
        m_messageIcon->setSymbol(QStringLiteral("exclamationmark.triangle"));
        m_messageIcon->setColor(SystemColors::orange());
        m_messageTitle->setText(L("Failed to load schedules"));
        m_messageDetail->setText(model.store().error().value_or(QString()));
        m_content->setCurrentWidget(m_message);
        break;
    case Content::empty:
        m_messageIcon->setSymbol(QStringLiteral("clock.badge.questionmark"));
        m_messageIcon->setColor(AppTheme::textTertiary());
        m_messageTitle->setText(L("No planned tasks yet"));
        m_messageDetail->setText(L("Schedule tasks to run automatically at specific times"));
        m_content->setCurrentWidget(m_message);
        break;
    case Content::noResults:
        m_messageIcon->setSymbol(QStringLiteral("magnifyingglass"));
        m_messageIcon->setColor(AppTheme::textTertiary());
        m_messageTitle->setText(L("No tasks found"));
        m_messageDetail->setText(L("Try a different search term"));
        m_content->setCurrentWidget(m_message);
        break;
    case Content::list:
        m_content->setCurrentWidget(m_content->widget(2));
        break;
    }
    renderRows();
    renderDetail();
    renderSheets();
}

// Fills a pool of row widgets from the two sections, upcoming first. With 3 upcoming and 2 past
// tasks and 4 rows in the pool, one row is created; if 2 upcoming tasks remain later, rows 0 and 1
// are refilled, rows 2 to 4 are hidden, and so is the Past header.
void SchedulesView::renderRows()
{
    const QList<Schedule> upcoming = m_model->upcomingSchedules();
    const QList<Schedule> past = m_model->pastSchedules();
    const qsizetype needed = upcoming.size() + past.size();
    // Rows are kept and refilled in place; only a longer list makes new ones.
    while (m_rows.size() < needed) {
        auto *row = new ScheduleRowView(m_listPage);
        // Lets eventFilter() see when the row gets the keyboard. Installed once per row, as rows
        // stay in the pool.
        row->installEventFilter(this);
        // The task is read from the row at the time of the click. Capturing it here would go
        // wrong, because the same row is later refilled with other tasks.
        connect(row, &QAbstractButton::clicked, m_model, [this, row] { m_model->handleRowTap(row->schedule()); });
        m_rows.append(row);
    }
    // Empties the layout so that headers and rows can be added again in order; this also removes
    // the old stretch. Deleting a layout item leaves its widget alive, so the pooled rows and
    // headers survive.
    while (QLayoutItem *item = m_listLayout->takeAt(0))
        delete item;
    // At exactly 700 the rows are wide, at 699 they are not. The screen's own width counts, not
    // that of the list page.
    const bool wide = width() >= wideWidth;
    qsizetype index = 0;
    auto place = [&](const QList<Schedule> &section, QLabel *header) {
        header->setVisible(!section.isEmpty());
        if (section.isEmpty())
            return;
        m_listLayout->addWidget(header);
        for (const Schedule &schedule : section) {
            // `index` runs on across both calls of `place`: after 3 upcoming tasks, the first past
            // task uses row 3. The loop above has made enough rows for both sections.
            ScheduleRowView *row = m_rows.at(index++);
            row->setState(schedule, m_model->isSelectMode(), m_model->isChecked(schedule.id), wide);
            row->show();
            m_listLayout->addWidget(row);
        }
    };
    place(upcoming, m_upcomingHeader);
    place(past, m_pastHeader);
    // Spare rows are hidden, not deleted. Being hidden is also how eventFilter() and
    // takeKeyboard() tell them from rows in use, so a spare row left visible would count as a
    // task.
    for (qsizetype i = index; i < m_rows.size(); ++i)
        m_rows.at(i)->hide();
    // The page is stretched to the height of the scroll area; this takes up the spare room so a
    // short list stays packed at the top.
    m_listLayout->addStretch(1);
}

// Compares the model's selection with the open page and acts only when they disagree: a selection
// without a page pushes one, a page without a selection is popped. If both are there, nothing is
// rebuilt, so a redraw doesn't disturb an open detail.
void SchedulesView::renderDetail()
{
    const std::optional<Schedule> &selected = m_model->selectedSchedule();
    if (selected && !m_detail) {
        auto *detail = new ScheduleDetailView(*selected, m_model->store());
        // Set before the push, so that a render() running in the meantime finds the page and
        // doesn't build a second one.
        m_detail = detail;
        // The window toolbar shows the title and the options for it.
        detail->setBarShown(false);
        connect(&detail->model(), &ScheduleDetailModel::changed, m_model,
                [this, model = &detail->model()] { m_model->followDetailName(model->currentSchedule().name); });
        // A dismissal by the detail and the Escape key below both just clear the selection; the
        // pop itself then happens in the branch further down.
        connect(&detail->model(), &ScheduleDetailModel::dismissRequested, m_model,
                [this] { m_model->setSelectedSchedule(std::nullopt); });
        auto *back = new QShortcut(QKeySequence(Qt::Key_Escape), detail);
        connect(back, &QShortcut::activated, m_model, [this] { m_model->setSelectedSchedule(std::nullopt); });
        m_stack->push(detail);
    } else if (!selected && m_detail) {
        // Cleared before the pop for the same reason as it is set early above: a render() during
        // the pop sees no page left to close.
        m_detail = nullptr;
        m_stack->popToRoot();
        // The task's page went with the keyboard on a control the window showed for it (its
        // options in the toolbar, after a delete): the keyboard comes back to the list, onto the
        // task's row or the one now at its place. One in another screen or in a box stays there.
        QWidget *focus = QApplication::focusWidget();
        // Walks up from the focused widget to look for a visible dialog around it. Without a
        // focused widget the loop doesn't run, and the keyboard counts as free to take.
        bool inBox = false;
        for (QWidget *at = focus; at && !inBox; at = at->parentWidget())
            inBox = qobject_cast<QDialog *>(at) && at->isVisible();
        if (isOnScreen() && !inBox && (!focus || !qobject_cast<Screen *>(Screen::containing(focus))))
            takeKeyboard();
    }
}

// Notes the task id and the position among the visible rows when a row gains focus: the third of
// five rows is stored as index 2. The event is not consumed but goes on to the base class.
bool SchedulesView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        QList<ScheduleRowView *> shown = m_rows;
        shown.removeIf([](const ScheduleRowView *row) { return row->isHidden(); });
        // The cast pointer is only compared with the known rows. An object that is not one of them
        // gives -1 and is not used as a row.
        if (const qsizetype at = shown.indexOf(static_cast<ScheduleRowView *>(watched)); at >= 0) {
            m_keyboardScheduleId = shown.at(at)->schedule().id;
            m_keyboardIndex = at;
        }
    }
    return Screen::eventFilter(watched, event);
}

// Tries its targets in order: the page on top of the stack, a row, the visible button of the
// message page, and at last the root widget.
void SchedulesView::takeKeyboard()
{
    if (m_stack->top() != m_root) {
        if (auto *screen = qobject_cast<Screen *>(m_stack->top()))
            screen->takeKeyboard();
        // With another page on top the list must not take focus behind it, even if that page is
        // not a Screen and took nothing.
        return;
    }
    QList<ScheduleRowView *> shown = m_rows;
    shown.removeIf([](const ScheduleRowView *row) { return row->isHidden(); });
    if (m_content->currentWidget() != m_progress && m_content->currentWidget() != m_message && !shown.isEmpty()) {
        const auto same = std::find_if(shown.cbegin(), shown.cend(), [this](const ScheduleRowView *row) {
            return row->schedule().id == m_keyboardScheduleId;
        });
        // A row with the remembered id wins, wherever it now stands. Otherwise the position
        // decides: if index 2 of five was deleted, index 2 now holds the next task; if it was
        // index 4, min(4, 3) gives the new last row. The list is not empty here, so size() - 1 is
        // a valid index.
        ScheduleRowView *row = same != shown.cend() ? *same : shown.at(std::min(m_keyboardIndex, shown.size() - 1));
        row->setFocus(Qt::OtherFocusReason);
        return;
    }
    // At most one of the two is visible, as render() shows them in different states, so their
    // order here makes no difference.
    for (QWidget *button : {static_cast<QWidget *>(m_create), static_cast<QWidget *>(m_retry)})
        if (button->isVisibleTo(m_root) && m_content->currentWidget() == m_message) {
            button->setFocus(Qt::OtherFocusReason);
            return;
        }
    // Reached while loading or when a search finds nothing, where the screen has no row or button
    // to focus.
    m_root->setFocus(Qt::OtherFocusReason);
}

// Opens what the model's flags ask for. The create sheet is also closed from here when its flag
// drops; the three boxes close on their own and then lower their flags. The pointers clear
// themselves once a dialog is deleted, which lets the next request open a new one.
void SchedulesView::renderSheets()
{
    if (m_model->showCreateSchedule() && !m_createSheet)
        presentCreateSheet();
    else if (!m_model->showCreateSchedule() && m_createSheet)
        m_createSheet->dismiss();
    if (m_model->showScheduleOptionsMenu() && !m_optionsDialog)
        presentOptions();
    if (m_model->showDeleteScheduleAlert() && !m_deleteAlert)
        presentDeleteAlert();
    if (m_model->showBulkDeleteConfirmation() && !m_bulkConfirmation)
        presentBulkConfirmation();
}

void SchedulesView::presentCreateSheet()
{
    // The editor writes the new task into the store this list shows.
    ScheduleEditModel::Stores stores = ScheduleEditModel::Stores::shared();
    stores.schedules = &m_model->store();
    auto *editor = new ScheduleEditView(new ScheduleEditModel(ScheduleEditModel::Mode::create(), stores));
    auto *sheet = new Sheet(this, Sheet::Height::Large);
    sheet->setContent(editor);
    m_createSheet = sheet;
    // The editor doesn't close itself: its request dismisses the sheet, and the sheet's signal
    // then lowers the model's flag. However the sheet is dismissed, it goes through that same
    // signal.
    connect(editor, &ScheduleEditView::dismissRequested, sheet, &Sheet::dismiss);
    connect(sheet, &Sheet::dismissed, m_model, [this] { m_model->setShowCreateSchedule(false); });
    // deleteLater waits for the event loop, so the sheet is still alive while its own signal is
    // being handled.
    connect(sheet, &Sheet::dismissed, sheet, &QObject::deleteLater);
    sheet->present();
}

void SchedulesView::presentOptions()
{
    // The screen opens its dialogs (they close with it); their buttons reach the model only
    // while it lives. The flags follow the dialog's answer, never its deletion: a dialog deleted
    // with its screen (a quit, the window closed) must not redraw a screen that is going.
    QPointer<SchedulesListModel> model(m_model);
    QMessageBox *box = AlertDialog::confirmation(
        this, L("Task Options"), QString(),
        {{L("Edit"), AlertAction::Role::Default, [model] {
              if (model)
                  model->requestEditOfSelected();
          }},
         {L("Delete"), AlertAction::Role::Destructive, [model] {
              if (!model)
                  return;
              // The options flag goes down before the alert's goes up, so the two are not both set
              // when the alert is opened.
              model->setShowScheduleOptionsMenu(false);
              model->setShowDeleteScheduleAlert(true);
          }},
         {L("Cancel"), AlertAction::Role::Cancel, [model] {
              if (model)
                  model->setShowScheduleOptionsMenu(false);
          }}});
    // Also lowers the flag after Edit, whose action leaves it alone. Unlike the button actions
    // this needs no null check: the model is the connection's context, so the call can't arrive
    // after it is gone.
    connect(box, &QDialog::finished, m_model, [model] { model->setShowScheduleOptionsMenu(false); });
    m_optionsDialog = box;
}

// Cancel needs no action, because finished lowers the flag whichever button was used. Delete only
// starts the deletion; the detail stays open until the model clears its selection, which
// renderDetail() then follows.
void SchedulesView::presentDeleteAlert()
{
    QPointer<SchedulesListModel> model(m_model);
    QMessageBox *box = AlertDialog::confirmation(
        this, L("Delete Planned Task?"), L("This action cannot be undone."),
        {{L("Cancel"), AlertAction::Role::Cancel, {}},
         {L("Delete"), AlertAction::Role::Destructive, [model] {
              if (model)
                  model->deleteSelectedSchedule();
          }}});
    connect(box, &QDialog::finished, m_model, [model] { model->setShowDeleteScheduleAlert(false); });
    m_deleteAlert = box;
}

void SchedulesView::presentBulkConfirmation()
{
    QPointer<SchedulesListModel> model(m_model);
    // The title is read once, when the box is built, so "Delete 2 tasks?" keeps its number while
    // the box is open.
    QMessageBox *box = AlertDialog::confirmation(
        this, m_model->bulkDeleteTitle(), L("This action cannot be undone."),
        {{L("Delete"), AlertAction::Role::Destructive, [model] {
              if (model)
                  model->deleteSelectedSchedules();
          }},
         {L("Cancel"), AlertAction::Role::Cancel, {}}});
    connect(box, &QDialog::finished, m_model, [model] { model->setShowBulkDeleteConfirmation(false); });
    m_bulkConfirmation = box;
}

} // namespace brevanto
