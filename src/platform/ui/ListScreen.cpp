/*
 * Builds a list page as the root of a navigation stack and switches its content between a spinner,
 * a message panel and scrolling rows. A rebuild runs clearRows(), then addSectionHeader() and
 * addRow() in display order, while showContent() picks the page. Rows and their ids sit in two
 * parallel lists, and an event filter on each row records which id and position last had the
 * keyboard. takeKeyboard() reads that record to find the row again after a rebuild, a closed form
 * or a return to the screen.
 */
#include "ListScreen.h"

#include "platform/Catalog.h"
#include "platform/ui/AlertDialog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"
#include "platform/ui/MenuButton.h"
#include "platform/ui/MessagePanel.h"
#include "platform/ui/NameFit.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/RecordRow.h"
#include "platform/ui/SystemColors.h"
#include "StepStack.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace brevanto {

ListScreen::ListScreen(const QString &title, QWidget *parent)
    : Screen(parent)
    , m_stack(new NavigationStack(this))
    , m_listPage(new QWidget)
    , m_barHost(new QWidget)
    , m_bar(new QHBoxLayout(m_barHost))
    , m_content(new StepStack)
    , m_message(new MessagePanel)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_stack);
    m_stack->setRoot(m_listPage);
    m_stack->bindTo(this);
    m_listPage->setProperty("surface", QStringLiteral("background"));
    m_listPage->setAttribute(Qt::WA_StyledBackground);

    m_bar->setContentsMargins(16, 10, 16, 10);
    auto *heading = new QLabel(title);
    heading->setFont(Fonts::system(17, QFont::DemiBold));
    heading->setProperty("textRole", QStringLiteral("primary"));
    // Plain text shows a title containing markup characters literally; QLabel would otherwise
    // guess the format.
    heading->setTextFormat(Qt::PlainText);
    // The equal stretches on both sides centre the heading in whatever width the bar has left.
    m_bar->addStretch();
    m_bar->addWidget(heading);
    m_bar->addStretch();

    auto *scroll = new QScrollArea;
    auto *rowsHost = new QWidget;
    m_rowsHost = rowsHost;
    m_rowsLayout = new QVBoxLayout(rowsHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    // This stretch stays the last item and pushes the rows to the top; headers and rows are
    // inserted just before it.
    m_rowsLayout->addStretch();
    scroll->setWidget(rowsHost);
    // The host follows the viewport's width, so rows are laid out to fit and need no horizontal
    // scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll = scroll;
    m_content->addWidget(m_message);
    m_content->addWidget(m_scroll);

    auto *page = new QVBoxLayout(m_listPage);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(m_barHost);
    page->addWidget(m_content, 1);

    // m_listCovered latches when another page comes on top and is read and reset in one step when
    // the list returns. Push a detail and pop it, and onListOnTop() gets true; a further signal
    // with the list still on top gets false.
    connect(m_stack, &NavigationStack::topChanged, this, [this](QWidget *top) {
        if (top != m_listPage) {
            m_listCovered = true;
            return;
        }
        onListOnTop(std::exchange(m_listCovered, false));
    });
}

// Appends the button after the bar's second stretch, which puts it at the trailing edge. The menu
// is the button's child and is deleted with it.
QMenu *ListScreen::addOptionsMenu(const QString &accessibleName)
{
    // The button's own padding stands in for part of the bar's margin.
    m_bar->setContentsMargins(16, 10, 12, 10);
    auto *options = new MenuButton;
    options->setIcon(Icons::icon(QStringLiteral("ellipsis"), Qt::white, 16));
    options->setAutoRaise(true);
    options->setProperty("kit", QStringLiteral("menuButton"));
    options->setAccessibleName(accessibleName);
    auto *menu = new QMenu(options);
    options->setPopupMenu(menu);
    m_bar->addWidget(options);
    return menu;
}

void ListScreen::addSpinner()
{
    // A repeated call keeps the existing spinner page.
    if (m_progress)
        return;
    m_progress = new QWidget;
    auto *progressLayout = new QVBoxLayout(m_progress);
    auto *spinner = new BusyIndicator(m_progress, 24);
    spinner->setColor(Qt::white);
    progressLayout->addStretch();
    progressLayout->addWidget(spinner, 0, Qt::AlignCenter);
    progressLayout->addStretch();
    m_content->insertWidget(0, m_progress);
}

QStringList ListScreen::headers() const
{
    QStringList out;
    for (QLabel *header : m_headers)
        out.append(header->text());
    return out;
}

bool ListScreen::showsSpinner() const
{
    return m_progress && m_content->currentWidget() == m_progress;
}

bool ListScreen::isOwnBarShown() const
{
    // Asks for the bar's own hidden flag, not isVisible(), which would also be false while the
    // screen itself is not shown.
    return !m_barHost->isHidden();
}

void ListScreen::setOwnBarShown(bool shown)
{
    m_barHost->setVisible(shown);
}

bool ListScreen::showsList() const
{
    return m_content->currentWidget() == m_scroll;
}

void ListScreen::showContent(ListContent content, const Messages &messages, const QString &error,
                             const QString &searchText)
{
    switch (content) {
    case ListContent::loading:
        // Without a spinner page, loading leaves the current page in place.
        if (m_progress)
            m_content->setCurrentWidget(m_progress);
        break;
    case ListContent::error:
        // The panel is shared between states and showNoResults() turns the prominent title on, so
        // the error and empty states each turn it off again.
        m_message->setTitleProminent(false);
        m_message->show(QStringLiteral("exclamationmark.triangle"), 40, SystemColors::orange(), messages.loadFailed,
                        error, L("Retry"));
        m_content->setCurrentWidget(m_message);
        break;
    case ListContent::empty:
        m_message->setTitleProminent(false);
        m_message->show(messages.emptySymbol, 40, AppTheme::textTertiary(), messages.emptyTitle, messages.emptyMessage,
                        messages.emptyButton);
        m_content->setCurrentWidget(m_message);
        break;
    case ListContent::noResults:
        showNoResults(searchText);
        break;
    case ListContent::list:
        showList();
        break;
    }
}

void ListScreen::showNoResults(const QString &searchText)
{
    m_message->setTitleProminent(true);
    // What the person searched for is quoted as far as a title that wraps shows a name: a search
    // field holds up to 32,767 characters, laid out again at every key.
    m_message->show(QStringLiteral("magnifyingglass"), 36, AppTheme::textTertiary(),
                    L("No results for \"%@\"", {NameFit::wrapped(searchText)}), L("Try a different search term"));
    m_content->setCurrentWidget(m_message);
}

void ListScreen::showList()
{
    m_content->setCurrentWidget(m_scroll);
}

// Empties the list ahead of a rebuild. The old widgets are hidden at once, so they take no space
// beside the new rows, but are deleted only when control returns to the event loop, which lets a
// row's own signal lead here.
void ListScreen::clearRows()
{
    const QWidget *focus = QApplication::focusWidget();
    // Matches only when a row itself has the focus, not a child of it. The flag keeps several
    // rebuilds in one turn from queueing finishRebuild() more than once.
    if (focus && std::find(m_rows.cbegin(), m_rows.cend(), focus) != m_rows.cend() && !m_keyboardInRebuild) {
        // Held by the list meanwhile: a row that goes would hand it to the next control of the
        // window, the toolbar's first.
        m_keyboardInRebuild = true;
        // Must come before the rows are hidden, since hiding a focused widget makes Qt move the
        // focus. The remembered id and index survive, as the event filter records only focus
        // arriving on a row.
        m_rowsHost->setFocus(Qt::OtherFocusReason);
        QMetaObject::invokeMethod(this, &ListScreen::finishRebuild, Qt::QueuedConnection);
    }
    for (RecordRow *row : std::as_const(m_rows)) {
        row->hide();
        row->deleteLater();
    }
    for (QLabel *header : std::as_const(m_headers)) {
        header->hide();
        header->deleteLater();
    }
    // Cleared together with the ids, because an index into one list is used in the other.
    m_rows.clear();
    m_rowIds.clear();
    m_headers.clear();
}

void ListScreen::addSectionHeader(const QString &title)
{
    auto *header = new QLabel(title);
    header->setFont(Fonts::system(13, QFont::Medium));
    header->setProperty("textRole", QStringLiteral("tertiary"));
    header->setTextFormat(Qt::PlainText);
    header->setContentsMargins(16, 16, 16, 8);
    // count() - 1 is the position of the trailing stretch, so the header lands after everything
    // added so far.
    m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, header);
    m_headers.append(header);
}

// The row takes the width mode known now; resizeEvent() passes later changes on to it. Row and id
// are appended as a pair to keep both lists in step.
void ListScreen::addRow(RecordRow *row, const QString &id)
{
    row->setRegularWidth(m_regular);
    row->installEventFilter(this);
    m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
    m_rows.append(row);
    m_rowIds.append(id);
}

bool ListScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // The cast pointer is only compared, not dereferenced, so another watched object simply
        // gives -1. A row already dropped by clearRows() gives -1 too and cannot overwrite the
        // remembered place.
        const qsizetype at = m_rows.indexOf(static_cast<RecordRow *>(watched));
        if (at >= 0) {
            m_keyboardId = m_rowIds.at(at);
            m_keyboardIndex = at;
        }
    }
    return Screen::eventFilter(watched, event);
}

// Looks for the remembered id first, then falls back to the old position, clamped to the rows
// there are. With rows a, b, c and the keyboard last on b (index 1), removing b gives c; had it
// been on c (index 2), removing c clamps to 1 and gives b. Null only when there are no rows.
RecordRow *ListScreen::keyboardRow() const
{
    if (m_rows.isEmpty())
        return nullptr;
    const qsizetype at = m_keyboardId.isEmpty() ? -1 : m_rowIds.indexOf(m_keyboardId);
    return m_rows.at(at >= 0 ? at : qBound<qsizetype>(0, m_keyboardIndex, m_rows.size() - 1));
}

void ListScreen::finishRebuild()
{
    // The flag is cleared even if the keyboard has moved on, so the next rebuild can hold it
    // again.
    if (!std::exchange(m_keyboardInRebuild, false))
        return;
    // Only while the list still holds it: a key pressed meanwhile may have moved it on.
    if (QApplication::focusWidget() == m_rowsHost)
        takeKeyboard();
}

void ListScreen::takeKeyboard()
{
    // With another page on top, the list's rows are covered, so the request goes to that page if
    // it is a Screen and is otherwise dropped.
    if (m_stack->top() != m_listPage) {
        if (auto *screen = qobject_cast<Screen *>(m_stack->top()))
            screen->takeKeyboard();
        return;
    }
    // Rows may exist while the message panel is the current page, hence the check that the list is
    // showing.
    if (RecordRow *row = keyboardRow(); row && showsList()) {
        row->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget *button = m_message->button(); button && button->isVisible() && m_content->currentWidget() == m_message)
        button->setFocus(Qt::OtherFocusReason);
    else
        m_listPage->setFocus(Qt::OtherFocusReason);
}

// Index 0 makes the first row stand in when `id` has no row. If the list is covered or not
// visible, the id is only remembered for the next takeKeyboard().
void ListScreen::keyboardToRecord(const QString &id)
{
    m_keyboardId = id;
    m_keyboardIndex = 0;
    if (m_stack->top() == m_listPage && isVisible())
        takeKeyboard();
}

void ListScreen::keyboardToListForForm()
{
    // When no widget of the application has the focus, none is claimed.
    if (isOnScreen() && QApplication::focusWidget())
        m_listPage->setFocus(Qt::OtherFocusReason);
}

void ListScreen::formLeft()
{
    // After what the form's end sets off has run: its last word may name the record it made.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The keyboard is taken only if nothing has it or the list page still holds it; a
            // control focused in the meantime keeps it.
            if (isOnScreen() && (!QApplication::focusWidget() || QApplication::focusWidget() == m_listPage))
                takeKeyboard();
        },
        Qt::QueuedConnection);
}

void ListScreen::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // A width of 700 is regular and 699 compact; the rows are touched only when this limit is
    // crossed, not on every resize.
    const bool regular = width() >= compactWidthLimit;
    if (regular != m_regular) {
        m_regular = regular;
        for (RecordRow *row : std::as_const(m_rows))
            row->setRegularWidth(regular);
    }
}

// Offers Cancel alone when `changeable` is false, and the handlers are then unused. Otherwise both
// must be callable, since invoking an empty std::function throws.
void ListScreen::showRowOptions(const QString &title, const QString &name, bool changeable, std::function<void()> edit,
                                const QString &deleteQuestion, std::function<void()> remove)
{
    // Opened by this screen, so they close with it; the buttons hold the screen through a guard.
    QPointer<ListScreen> self(this);
    QList<AlertAction> actions;
    if (changeable) {
        actions.append({L("Edit"), AlertAction::Role::Default, [self, edit = std::move(edit)] {
                            if (self)
                                edit();
                        }});
        // Delete removes nothing yet: it opens a second dialog, and `remove` runs only if that one
        // is confirmed.
        actions.append({L("Delete"), AlertAction::Role::Destructive,
                        [self, deleteQuestion, remove = std::move(remove)] {
                            if (self)
                                self->confirmDelete(deleteQuestion, remove);
                        }});
    }
    actions.append({L("Cancel"), AlertAction::Role::Cancel});
    // The name in the box's wrapped lines, bounded as a record's title bounds it.
    AlertDialog::confirmation(this, title, NameFit::wrapped(name), actions);
}

void ListScreen::confirmDelete(const QString &question, std::function<void()> remove)
{
    // A guard of its own, because the screen may go while this second question is open.
    QPointer<ListScreen> self(this);
    AlertDialog::confirmation(this, question, L("This action cannot be undone."),
                              {{L("Cancel"), AlertAction::Role::Cancel},
                               {L("Delete"), AlertAction::Role::Destructive, [self, remove = std::move(remove)] {
                                    if (self)
                                        remove();
                                }}});
}

} // namespace brevanto
