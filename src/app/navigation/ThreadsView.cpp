/*
 * Shows the thread list as a screen: a bar, one of three pages (progress, message or rows) and a
 * selection bar, with an opened thread's screen pushed over them on a navigation stack. Clicks and
 * keys go to the ThreadListModel; its signals come back here, and render() sets the widgets from
 * the model's state and passes the threads on to renderRows(). Rows are matched to threads by id,
 * so a row widget lasts across renders. The keyboard's row depends on m_currentRow, m_keyboardRow
 * and the focus of m_rowsHost together, and a change to them shows only after a render().
 */
#include "ThreadsView.h"

#include "ThreadRowView.h"

#include "threads/ThreadsManager.h"

#include "platform/Catalog.h"
#include "platform/ui/MenuButton.h"
#include "platform/ui/AlertDialog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/CircleButton.h"
#include "platform/ui/FoldingBox.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/Icons.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/TextPrompt.h"
#include "platform/ui/StepStack.h"

#include <QCursor>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace brevanto {

namespace {

// The values are indexes into m_content, so their order has to match the order in which the
// constructor adds the three pages.
enum Page { progressPage, messagePage, listPage };

// Makes a label without a parent; it gets one when the constructor adds it to the message page's
// layout.
QLabel *centredLabel(qreal size, QFont::Weight weight, const QString &role)
{
    auto *label = new QLabel;
    label->setFont(Fonts::system(size, weight));
    label->setProperty("textRole", role);
    // The detail label also shows the model's error text, so markup in it, such as "<b>", has to
    // appear as typed and not be taken for rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The screen shown for a thread whose id is no longer in the list.
class EmptyDestination : public Screen {
public:
    using Screen::Screen;
};

} // namespace

// The initialisers create the widgets, mostly without a parent, and the body gives them one by
// putting them into layouts, the scroll area or the stack. m_rowsLayout is built on m_rowsHost and
// m_selectionFold around m_selectionBar, so the class has to declare each of those hosts before
// the member that uses it: members are initialised in declaration order, not in the order written
// here.
ThreadsView::ThreadsView(ThreadsManager &threads, NotificationBus &bus, ThreadListModel::ApiKey apiKey,
                         ThreadListModel::Host host, ThreadScreenFactory threadScreen, QWidget *parent)
    : Screen(parent)
    , m_model(new ThreadListModel(threads, bus, std::move(apiKey), std::move(host), this))
    , m_threadScreen(std::move(threadScreen))
    , m_stack(new NavigationStack(this))
    , m_listPage(new QWidget)
    , m_bar(new QWidget)
    , m_title(new QLabel)
    , m_optionsButton(new MenuButton)
    , m_doneButton(new QToolButton)
    , m_content(new StepStack)
    , m_progress(new QWidget)
    , m_message(new QWidget)
    , m_messageIcon(new IconView(QStringLiteral("exclamationmark.triangle"), 40, AppTheme::textTertiary()))
    , m_messageTitle(centredLabel(16, QFont::Medium, QStringLiteral("secondary")))
    , m_messageDetail(centredLabel(14, QFont::Normal, QStringLiteral("tertiary")))
    , m_messageButton(new CapsuleButton(QString(), CapsuleButton::Style::Accent))
    , m_scroll(new QScrollArea)
    , m_rowsHost(new QWidget)
    , m_rowsLayout(new QVBoxLayout(m_rowsHost))
    , m_selectionBar(new QWidget)
    , m_selectionFold(new FoldingBox(m_selectionBar, Qt::Vertical))
    , m_deleteButton(new CapsuleButton(QString(), CapsuleButton::Style::DestructiveFilled))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_stack);
    m_stack->setRoot(m_listPage);
    m_stack->bindTo(this);
    m_listPage->setProperty("surface", QStringLiteral("background"));

    // Top bar: the title and one trailing item.
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(16, 10, 12, 10);
    m_title->setFont(Fonts::system(17, QFont::DemiBold));
    m_title->setProperty("textRole", QStringLiteral("primary"));
    bar->addStretch();
    bar->addWidget(m_title);
    bar->addStretch();
    m_optionsButton->setIcon(Icons::icon(QStringLiteral("ellipsis"), Qt::white, 16));
    m_optionsButton->setAutoRaise(true);
    m_optionsButton->setProperty("kit", QStringLiteral("menuButton"));
    m_optionsButton->setAccessibleName(L("Thread options"));
    auto *options = new QMenu(m_optionsButton);
    connect(options->addAction(Icons::icon(QStringLiteral("square.and.pencil"), AppTheme::textPrimary(), 16),
                               L("New Thread")),
            &QAction::triggered, m_model, &ThreadListModel::startNewThread);
    connect(options->addAction(Icons::icon(QStringLiteral("checkmark.circle"), AppTheme::textPrimary(), 16), L("Select")),
            &QAction::triggered, m_model, &ThreadListModel::enterSelectMode);
    QAction *refresh = options->addAction(Icons::icon(QStringLiteral("arrow.clockwise"), AppTheme::textPrimary(), 16),
                                          L("Refresh"));
    // Shown as a hint; the list's own shortcut does the work.
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // With the default window context this F5 and the QShortcut made below would both match the
    // key, and Qt then reports an ambiguous shortcut and triggers neither.
    refresh->setShortcutContext(Qt::WidgetShortcut);
    connect(refresh, &QAction::triggered, m_model, &ThreadListModel::reload);
    m_optionsButton->setPopupMenu(options);
    m_doneButton->setText(L("Done"));
    m_doneButton->setFont(Fonts::system(16, QFont::Medium));
    m_doneButton->setProperty("kit", QStringLiteral("accentText"));
    m_doneButton->setAutoRaise(true);
    connect(m_doneButton, &QToolButton::clicked, m_model, &ThreadListModel::exitSelectMode);
    bar->addWidget(m_optionsButton);
    bar->addWidget(m_doneButton);

    // Loading.
    auto *progressLayout = new QVBoxLayout(m_progress);
    auto *spinner = new BusyIndicator(m_progress, 24);
    spinner->setColor(AppTheme::accent());
    progressLayout->addStretch();
    progressLayout->addWidget(spinner, 0, Qt::AlignCenter);
    progressLayout->addStretch();

    // Error, empty and no-result messages.
    auto *messageLayout = new QVBoxLayout(m_message);
    messageLayout->setContentsMargins(40, 0, 40, 0);
    messageLayout->setSpacing(12);
    messageLayout->addStretch();
    messageLayout->addWidget(m_messageIcon, 0, Qt::AlignCenter);
    messageLayout->addWidget(m_messageTitle);
    messageLayout->addWidget(m_messageDetail);
    messageLayout->addSpacing(8);
    m_messageButton->setFont(Fonts::system(15, QFont::Medium));
    m_messageButton->setVerticalPadding(10);
    messageLayout->addWidget(m_messageButton, 0, Qt::AlignCenter);
    messageLayout->addStretch();
    connect(m_messageButton, &CapsuleButton::clicked, this, &ThreadsView::pressMessageButton);

    // The list.
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    // The stretch stays the last item, as renderRows() inserts rows in front of it. It takes up
    // the spare height, so a short list keeps to the top.
    m_rowsLayout->addStretch();
    // QScrollArea wants the widget's layout to be in place before setWidget(); m_rowsLayout was
    // installed on m_rowsHost in the initialisers.
    m_scroll->setWidget(m_rowsHost);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // Added in the order of the Page enum, as render() picks the page by index.
    m_content->addWidget(m_progress);
    m_content->addWidget(m_message);
    m_content->addWidget(m_scroll);

    // Selection bar.
    auto *selection = new QHBoxLayout(m_selectionBar);
    selection->setContentsMargins(16, 12, 16, 12);
    m_deleteButton->setSymbol(QStringLiteral("trash"));
    m_deleteButton->setFont(Fonts::system(15, QFont::Medium));
    connect(m_deleteButton, &CapsuleButton::clicked, this, &ThreadsView::confirmBulkDelete);
    auto *cancel = new CircleButton(QStringLiteral("xmark"), 40);
    cancel->setColors(AppTheme::controlFill(), AppTheme::textPrimary());
    cancel->setAccessibleName(L("Cancel selection"));
    connect(cancel, &CircleButton::clicked, m_model, &ThreadListModel::exitSelectMode);
    selection->addWidget(m_deleteButton);
    selection->addStretch();
    selection->addWidget(cancel);

    auto *page = new QVBoxLayout(m_listPage);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(m_bar);
    page->addWidget(m_content, 1);
    page->addWidget(m_selectionFold);

    // Nothing is drawn here: the transition and the row index wait for the next render(). For the
    // change of mode itself to be animated, this signal has to come before the `changed` that goes
    // with it.
    connect(m_model, &ThreadListModel::selectModeChanged, this, [this](bool animated) {
        if (animated)
            m_selectModeTransition = Transition::standard();
        // The rows clicked while marking were the keyboard's too; with the marks gone, no row
        // stays lit as if it were open.
        if (!m_model->isSelectMode())
            m_currentRow = -1;
    });
    connect(m_model, &ThreadListModel::changed, this, &ThreadsView::render);
    connect(m_model, &ThreadListModel::openedThreadChanged, this, &ThreadsView::showOpenedThread);
    connect(m_model, &ThreadListModel::copyPromptRequested, this, &ThreadsView::showCopyPrompt);
    connect(m_model, &ThreadListModel::renamePromptRequested, this,
            [this](const QString &title) { showRenamePrompt(title, false); });
    connect(m_model, &ThreadListModel::openThreadRenameRequested, this,
            [this](const QString &title) { showRenamePrompt(title, true); });
    connect(m_model, &ThreadListModel::threadOptionsRequested, this, &ThreadsView::showThreadOptions);
    connect(m_model, &ThreadListModel::openThreadDeleteRequested, this, &ThreadsView::confirmOpenThreadDelete);
    connect(m_model, &ThreadListModel::errorAlert, this,
            [this](const QString &message) { AlertDialog::alert(this, L("Error"), message); });
    connect(m_model, &ThreadListModel::copiedButNotRead, this, [this](const QString &reason) {
        AlertDialog::alert(this, L("Thread Copied"),
                           L("The copy is at the top of the list. The list could not be read again: %@", {reason}));
    });
    connect(m_model, &ThreadListModel::deleteFailed, this, [this](qsizetype failed, qsizetype asked, const QString &reason) {
        AlertDialog::alert(this, ThreadListModel::deleteFailureTitle(failed, asked), reason);
    });
    // This also runs when showOpenedThread() pops the stack. The model has then left the thread
    // already, so navigateToThread() is false and the thread is not closed twice. The other way
    // round, when the user goes back, the list page is on top before closeThread() runs, so
    // showOpenedThread() finds nothing left to pop.
    connect(m_stack, &NavigationStack::topChanged, this, [this](QWidget *top) {
        if (top != m_listPage)
            return;
        // Leaving the thread screen by any way the stack offers closes the thread, and the list
        // loads again as on every appearance (the thread may have a new title or status).
        if (m_model->navigateToThread())
            m_model->closeThread();
        // Off screen there is no reload here; onAppear() loads the list.
        if (isOnScreen())
            m_model->reload();
    });

    // The keyboard: arrows move through the rows, Return opens, Delete asks to delete, the menu
    // key opens the row's menu; F5 and Ctrl+R load the list again.
    m_rowsHost->setFocusPolicy(Qt::StrongFocus);
    m_rowsHost->setAccessibleName(L("Threads"));
    // The rows' container takes the focus for the whole list, so its focus and key events are
    // handled in eventFilter() and the rows need no key handling for this.
    m_rowsHost->installEventFilter(this);
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        auto *shortcut = new QShortcut(keys, this);
        // The keys work while the focus is on this view or a widget inside it, and stay free for
        // the rest of the window.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, m_model, &ThreadListModel::reload);
    }
    // Puts the widgets in step with the model before any signal has come. It has to stay last,
    // since it uses the pages, bars and rows layout built above.
    render();
}

void ThreadsView::setOwnBarShown(bool shown)
{
    m_ownBarShown = shown;
    render();
}

void ThreadsView::onAppear()
{
    m_model->loadThreads();
}

// Gives the thread the keyboard is visibly on, or an empty string. A current row alone is not
// enough: after a click m_currentRow points at the clicked row but m_keyboardRow is false, and
// without the focus no row counts either.
QString ThreadsView::currentThreadId() const
{
    if (!m_keyboardRow || m_currentRow < 0 || m_currentRow >= m_rows.size() || !m_rowsHost->hasFocus())
        return QString();
    return m_rows.at(m_currentRow)->state().thread.id;
}

// Searches the rows in the order shown and gives -1 when no row has the id. The index holds only
// until the next render(), which may move rows.
int ThreadsView::indexOfRow(const QString &threadId) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i)->state().thread.id == threadId)
            return i;
    }
    return -1;
}

// Moves the keyboard's place, taking any index and clamping it to the rows. With 5 rows, Down on
// row 4 asks for 5 and stays at 4, Up on row 0 asks for -1 and stays at 0, and Down with no
// current row (-1) goes to 0. Without rows the result is -1.
void ThreadsView::setCurrentRow(int index)
{
    if (m_rows.isEmpty())
        index = -1;
    else
        index = std::clamp(index, 0, int(m_rows.size()) - 1);
    // An unchanged index ends here without a render, so a caller that has changed m_keyboardRow as
    // well cannot count on this method to show it.
    if (index == m_currentRow)
        return;
    m_currentRow = index;
    if (index >= 0)
        m_scroll->ensureWidgetVisible(m_rows.at(index), 0, 0);
    render();
}

bool ThreadsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_rowsHost)
        return Screen::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn: {
        // Reached with Tab, the list shows where the keyboard is; given back after a click or an
        // opened thread, it does not light a row until a key moves in it.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            m_keyboardRow = true;
        // Gives the arrows a row to start from. The field is set directly because the render()
        // below follows in any case, and the list does not scroll.
        if (m_currentRow < 0 && !m_rows.isEmpty())
            m_currentRow = 0;
        render();
        break;
    }
    case QEvent::FocusOut:
        // currentThreadId() is empty once the focus has gone, so this render puts out the
        // keyboard's row.
        render();
        break;
    case QEvent::KeyPress: {
        const bool handled = handleKey(static_cast<QKeyEvent *>(event));
        // setCurrentRow() has drawn the rows while m_keyboardRow was still false, or not at all if
        // the index stayed the same, so another render is needed to light the row. When the key
        // opened a thread, showOpenedThread() has just cleared the flag, and the check on
        // navigateToThread() keeps it cleared.
        if (handled && !m_keyboardRow && !m_model->navigateToThread()) {
            m_keyboardRow = true;
            render();
        }
        // True stops the event here; any other key goes on to m_rowsHost as usual.
        return handled;
    }
    default:
        break;
    }
    return false;
}

// Returns whether the key was used. The arrow, page, Home and End keys count as used even when the
// row cannot move, while keys that act on a row count only if there is a current one.
bool ThreadsView::handleKey(QKeyEvent *event)
{
    // One row for each 64 pixels of visible height, and at least one, so that the page keys still
    // move in a very low window: a height of 640 gives 10 rows, a height of 50 gives 0 and is
    // raised to 1.
    const int pageRows = std::max(1, m_scroll->viewport()->height() / 64);
    ThreadRowView *row = m_currentRow >= 0 && m_currentRow < m_rows.size() ? m_rows.at(m_currentRow) : nullptr;
    switch (event->key()) {
    case Qt::Key_Down:
        setCurrentRow(m_currentRow + 1);
        return true;
    case Qt::Key_Up:
        setCurrentRow(m_currentRow - 1);
        return true;
    case Qt::Key_PageDown:
        setCurrentRow(m_currentRow + pageRows);
        return true;
    case Qt::Key_PageUp:
        setCurrentRow(m_currentRow - pageRows);
        return true;
    case Qt::Key_Home:
        setCurrentRow(0);
        return true;
    case Qt::Key_End:
        setCurrentRow(int(m_rows.size()) - 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (row)
            m_model->tap(row->state().thread.id);
        return row != nullptr;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // In select mode the key is still taken, but asks nothing: there, deleting goes through
        // the selection bar.
        if (row && !m_model->isSelectMode())
            row->chooseFromContextMenu(QStringLiteral("Delete"));
        return row != nullptr;
    case Qt::Key_Menu:
        // There is no pointer position to go by, so the menu opens over the row itself: for a row
        // of 300 by 60 at the point (100, 30), turned into screen coordinates.
        if (row)
            row->openContextMenu(row->mapToGlobal(QPoint(row->width() / 3, row->height() / 2)));
        return row != nullptr;
    case Qt::Key_F10:
        // Only Shift+F10 is the menu key's equivalent; F10 alone is left for others to handle.
        if (row && event->modifiers() & Qt::ShiftModifier) {
            row->openContextMenu(row->mapToGlobal(QPoint(row->width() / 3, row->height() / 2)));
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Sets the whole view from the model's state and the fields here. It can be called at any time
// after construction and repeatedly, as it keeps nothing from the previous pass except the row
// widgets.
void ThreadsView::render()
{
    const bool selecting = m_model->isSelectMode();
    // Taken and cleared in one step, so a single render is animated. A later one, such as after a
    // change of focus, gets no transition.
    const std::optional<Transition> transition = std::exchange(m_selectModeTransition, std::nullopt);
    m_title->setText(selecting ? L("Select Threads") : L("All Threads"));
    // Where the window's toolbar names the list and has its menu, the list's own bar shows only
    // for select mode, whose "Done" the toolbar lacks; the toolbar's title stays the only one.
    m_bar->setVisible(m_ownBarShown || selecting);
    m_title->setVisible(m_ownBarShown);
    m_optionsButton->setVisible(!selecting);
    m_doneButton->setVisible(selecting);
    m_selectionFold->setOpen(selecting, transition);
    const qsizetype marked = m_model->selectedThreadIds().size();
    m_deleteButton->setVisible(marked > 0);
    m_deleteButton->setText(L("Delete (%lld)", {qlonglong(marked)}));

    using Content = ThreadListModel::Content;
    const Content content = m_model->content();
    // Hidden first, and shown again only for the error and empty states. Without this the "no
    // threads found" message would keep the button of an earlier state.
    m_messageButton->setVisible(false);
    switch (content) {
    case Content::loading:
        m_content->setCurrentIndex(progressPage);
        break;
    case Content::error:
        m_messageIcon->setSymbol(QStringLiteral("exclamationmark.triangle"));
        m_messageIcon->setColor(SystemColors::orange());
        m_messageTitle->setText(L("Failed to load threads"));
        m_messageDetail->setText(m_model->threads().error().value_or(QString()));
        m_messageButton->setText(L("Retry"));
        m_messageButton->setVisible(true);
        m_content->setCurrentIndex(messagePage);
        break;
    case Content::empty:
        m_messageIcon->setSymbol(QStringLiteral("bubble.left.and.bubble.right"));
        m_messageIcon->setColor(AppTheme::textTertiary());
        m_messageTitle->setText(L("No threads yet"));
        m_messageDetail->setText(L("Start a new task to create your first thread"));
        m_messageButton->setText(L("Create Thread"));
        m_messageButton->setVisible(true);
        m_content->setCurrentIndex(messagePage);
        break;
    case Content::noResults:
        m_messageIcon->setSymbol(QStringLiteral("magnifyingglass"));
        m_messageIcon->setColor(AppTheme::textTertiary());
        m_messageTitle->setText(L("No threads found"));
        m_messageDetail->setText(L("Try a different search term"));
        m_content->setCurrentIndex(messagePage);
        break;
    case Content::list:
        m_content->setCurrentIndex(listPage);
        break;
    }
    // In the other states the empty list removes all rows, which also sets m_currentRow back to
    // -1.
    renderRows(content == Content::list ? m_model->filteredThreads() : QList<Thread>(), transition);
}

// Builds a row whose actions know their thread by id alone. The row gets its parent when
// renderRows() inserts it into the layout, and its full state from setState() there.
ThreadRowView *ThreadsView::makeRow(const Thread &thread)
{
    const QString id = thread.id;
    // The actions reach the model through a guard: a confirmation may answer after the list has
    // gone (it is closed with the list, but a queued click may still arrive).
    QPointer<ThreadListModel> model(m_model);
    // Looks the thread up when the action runs, so copy and rename start from its present data,
    // not from what it was when the row was made. A thread that has left the list gives nullopt,
    // and the action does nothing.
    const auto find = [model, id]() -> std::optional<Thread> {
        if (!model)
            return std::nullopt;
        for (const Thread &candidate : model->threads().threads())
            if (candidate.id == id)
                return candidate;
        return std::nullopt;
    };
    ThreadRowView::Actions actions;
    // The flag is cleared before the tap, so that a render during it does not light the row as the
    // keyboard's. The index is looked up at the click because rows move while the row widget stays
    // the same.
    actions.onTap = [this, model, id] {
        // The keyboard goes on from the row clicked, without lighting it as its own.
        m_keyboardRow = false;
        if (model)
            model->tap(id);
        setCurrentRow(indexOfRow(id));
    };
    actions.onDelete = [model, id] {
        if (model)
            model->deleteThread(id);
    };
    actions.onSelect = [this, model, id] {
        // A right-click lights the row under the pointer alone: the keyboard's row moves there.
        m_keyboardRow = false;
        setCurrentRow(indexOfRow(id));
        if (model)
            model->contextMenuShown(id);
    };
    actions.onMenuClosed = [model] {
        if (model)
            model->promptClosed();
    };
    actions.onCopy = [model, find] {
        if (const std::optional<Thread> thread = find(); thread && model)
            model->beginCopy(*thread);
    };
    actions.onRename = [model, find] {
        if (const std::optional<Thread> thread = find(); thread && model)
            model->beginRename(*thread);
    };
    auto *row = new ThreadRowView(ThreadRowView::State{thread}, std::move(actions));
    // The confirmation belongs to this view, so it does not depend on the row, which a render may
    // remove while the question is open.
    row->setDialogOwner(this);
    return row;
}

void ThreadsView::renderRows(const QList<Thread> &threads, const std::optional<Transition> &transition)
{
    const auto stateOf = [this](const Thread &thread) {
        const bool keyboard = currentThreadId() == thread.id;
        // The values are given by position in the order of State's fields. Four of them are bools,
        // so a field added in between would shift them without a compile error.
        return ThreadRowView::State{thread, m_model->isHighlighted(thread.id) || keyboard, m_model->isSelectMode(),
                                    m_model->selectedThreadIds().contains(thread.id), keyboard};
    };
    // Rows are kept per thread and updated in place: a row whose thread is still listed stays the
    // same widget (its open menu or prompt with it); only rows of threads that left go.
    QHash<QString, ThreadRowView *> byId;
    for (ThreadRowView *row : std::as_const(m_rows))
        byId.insert(row->state().thread.id, row);
    QList<ThreadRowView *> rows;
    rows.reserve(threads.size());
    for (const Thread &thread : threads) {
        // Taking a row out of the hash marks it as still in use; what remains after the loop are
        // the rows whose threads have gone.
        ThreadRowView *row = byId.take(thread.id);
        if (!row)
            row = makeRow(thread);
        row->setState(stateOf(thread), transition);
        rows << row;
    }
    for (ThreadRowView *gone : std::as_const(byId)) {
        // Deletion waits for the event loop because a render can run inside a row's own action:
        // onTap calls setCurrentRow(), which renders. Until then the row is still a child of
        // m_rowsHost, so it has to be hidden at once.
        gone->hide();
        m_rowsLayout->removeWidget(gone);
        gone->deleteLater();
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        ThreadRowView *row = rows.at(i);
        // Moves only rows that are out of place; a new row has index -1 and is inserted too. With
        // A, B, C becoming C, A, B, just C is moved to 0, and A and B are then already at 1 and 2.
        if (m_rowsLayout->indexOf(row) != i) {
            m_rowsLayout->removeWidget(row);
            m_rowsLayout->insertWidget(int(i), row);
        }
        row->show();
    }
    m_rows = rows;
    // Keeps the index valid when the list gets shorter: with row 4 current and 3 rows left it
    // becomes 2, and with none left -1.
    if (m_currentRow >= m_rows.size())
        m_currentRow = m_rows.isEmpty() ? -1 : int(m_rows.size()) - 1;
}

// Brings the navigation stack in line with the model: pops to the list when no thread is to be
// shown, otherwise pushes a screen for the opened thread.
void ThreadsView::showOpenedThread()
{
    // The row of a thread opened, and left again, is not lit as if it were still open.
    m_keyboardRow = false;
    if (!m_model->navigateToThread()) {
        if (m_stack->top() != m_listPage)
            m_stack->popToRoot();
        return;
    }
    const std::optional<Thread> &thread = m_model->openedThread();
    // The factory may be unset or return null, and the model may have no thread to give; each case
    // leads to the empty screen below, so something is pushed in any case.
    Screen *screen = thread && m_threadScreen ? m_threadScreen(*thread) : nullptr;
    m_openedScreen = screen ? static_cast<QWidget *>(screen) : new EmptyDestination;
    m_stack->push(m_openedScreen);
}

// One button serves two states. It is hidden when a search finds nothing, so if the state is not
// an error, the press comes from the empty list.
void ThreadsView::pressMessageButton()
{
    if (m_model->content() == ThreadListModel::Content::error)
        m_model->retry();
    else
        m_model->createThreadFromEmptyState();
}

void ThreadsView::confirmBulkDelete()
{
    AlertDialog::confirmation(this, ThreadListModel::bulkDeleteTitle(m_model->selectedThreadIds().size()),
                              L("This action cannot be undone."),
                              {{L("Delete"), AlertAction::Role::Destructive, [this] { m_model->deleteSelectedThreads(); }},
                               {L("Cancel"), AlertAction::Role::Cancel}});
}

void ThreadsView::showCopyPrompt(const QString &name)
{
    auto *prompt = TextPrompt::present(
        this, L("Copy Thread"), L("Enter a name for the copied thread"), L("Name"), name,
        {{L("Copy"), TextPrompt::Action::Role::Default, [this](const QString &text) { m_model->confirmCopy(text); }},
         {L("Cancel"), TextPrompt::Action::Role::Cancel}});
    // Connected to `finished`, which a QDialog sends however it closes, so the model hears of the
    // end after Cancel as well as after Copy.
    connect(prompt, &QDialog::finished, m_model, &ThreadListModel::promptClosed);
}

// Serves both the list and the opened thread; `openThread` decides which of the model's renames
// gets the text.
void ThreadsView::showRenamePrompt(const QString &title, bool openThread)
{
    const auto rename = [this, openThread](const QString &text) {
        if (openThread)
            m_model->renameOpenThread(text);
        else
            m_model->confirmListRename(text);
    };
    auto *prompt = TextPrompt::present(this, L("Rename Thread"), QString(), L("Thread name"), title,
                                       {{L("Cancel"), TextPrompt::Action::Role::Cancel},
                                        {L("Rename"), TextPrompt::Action::Role::Default, rename}});
    // Only a rename started from a row reports its end to the model.
    if (!openThread)
        connect(prompt, &QDialog::finished, m_model, &ThreadListModel::promptClosed);
}

void ThreadsView::showThreadOptions()
{
    // A menu where the pointer is (the toolbar's "…" opens its own menu under the button).
    const QString title = m_model->openedThread() ? m_model->openedThread()->title.value_or(QString()) : QString();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("threadOptionsMenu"));
    // A new menu is made for each request, so it deletes itself on closing and they do not pile up
    // under this view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(Icons::icon(QStringLiteral("pencil"), AppTheme::textPrimary(), 16), L("Rename")),
            &QAction::triggered, this, [this, title] { showRenamePrompt(title, true); });
    menu->addSeparator();
    connect(menu->addAction(Icons::icon(QStringLiteral("trash"), SystemColors::red(), 16), L("Delete")),
            &QAction::triggered, this, &ThreadsView::confirmOpenThreadDelete);
    menu->popup(QCursor::pos());
}

void ThreadsView::confirmOpenThreadDelete()
{
    AlertDialog::confirmation(this, L("Delete Thread?"), L("This action cannot be undone."),
                              {{L("Cancel"), AlertAction::Role::Cancel},
                               {L("Delete"), AlertAction::Role::Destructive, [this] { m_model->deleteOpenThread(); }}});
}

// The rows from top to bottom. The pointers are good only until a render removes a row, so callers
// should not keep them.
QList<ThreadRowView *> ThreadsView::rows() const
{
    return m_rows;
}

QString ThreadsView::navigationTitle() const
{
    return m_title->text();
}

// The label keeps its last text while another page is shown, so the page is checked first.
QString ThreadsView::messageTitle() const
{
    return m_content->currentIndex() == messagePage ? m_messageTitle->text() : QString();
}

QString ThreadsView::messageDetail() const
{
    return m_content->currentIndex() == messagePage ? m_messageDetail->text() : QString();
}

QString ThreadsView::messageButton() const
{
    // On the message page the button may be hidden and still hold "Retry" from an earlier error.
    // isHidden() is used because isVisible() would also be false while the window itself is not
    // shown.
    return m_content->currentIndex() == messagePage && !m_messageButton->isHidden() ? m_messageButton->text()
                                                                                    : QString();
}

bool ThreadsView::showsProgress() const
{
    return m_content->currentIndex() == progressPage;
}

bool ThreadsView::showsSelectionBar() const
{
    return m_selectionFold->isOpen();
}

QString ThreadsView::deleteButtonText() const
{
    // With nothing marked the button still has the text for a count of 0, but it is hidden, so the
    // answer is empty.
    return m_deleteButton->isHidden() ? QString() : m_deleteButton->text();
}

} // namespace brevanto
