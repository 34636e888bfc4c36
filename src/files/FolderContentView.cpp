/*
 * Shows one folder as a screen of its own. FolderViewModel reads the folder and turns the outcome
 * into one of four content states; FolderContentView has a page for each and switches in
 * refresh(), which contentChanged triggers. Coming into view claims the current drop depth, names
 * the folder in the toolbar and reads it again. Subfolders are pushed as further screens on the
 * NavigationStack that is this view's parent. Toolbar requests reach every open folder screen, and
 * the depth tells which one acts.
 */
#include "FolderContentView.h"

#include "FileDragData.h"
#include "FilePreview.h"
#include "FileRowDelegate.h"
#include "FileScreenParts.h"
#include "FileTableModel.h"
#include "FileTableView.h"
#include "FileTree.h"
#include "UploadOverlay.h"

#include "app/state/AppState.h"
#include "app/state/MacNotifications.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/StyleSheet.h"
#include "service/FilesManager.h"
#include "service/ServiceStore.h"
#include "platform/ui/StepStack.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace brevanto {

using namespace fileScreenParts;

FolderViewModel::FolderViewModel(AppState &appState, FilesManager &files, QString environmentId,
                                 QStringList folderPath, QObject *parent)
    : FileScreenModel(appState, files, parent)
    , m_environmentId(std::move(environmentId))
    , m_folderPath(std::move(folderPath))
{
}

// Loading is tested first, so any reload covers the rows with the spinner page, unlike the root
// browser, which keeps its rows. The error comes before the files because a failed read leaves the
// old m_files in place.
FolderViewModel::Content FolderViewModel::content() const
{
    if (m_isLoading)
        return Content::loading;
    if (m_error)
        return Content::error;
    return m_files.isEmpty() ? Content::empty : Content::list;
}

// Sorts a copy on each call, so m_files stays as it was read and a new order needs no new read.
// The row key is the folder's path joined with the entry's name, while file.path stays as the
// service gave it.
QList<FileListItem> FolderViewModel::rows() const
{
    QList<EnvironmentFile> sorted = m_files;
    FileTree::sortFileItems(sorted, m_sortOrder);
    QList<FileListItem> out;
    out.reserve(sorted.size());
    for (const EnvironmentFile &file : sorted)
        out.append(FileListItem{file, 0, joinPath(folderPath(), FileTree::fileName(file.path))});
    return out;
}

void FolderViewModel::setSortOrder(FileSortOrder order)
{
    if (order == m_sortOrder)
        return;
    m_sortOrder = order;
    Q_EMIT contentChanged();
}

// The environment is the one given at construction, not the stored choice, so a change of that
// choice needs no epoch test here. Just the model's life and the age of the read are checked after
// the wait.
QCoro::Task<> FolderViewModel::loadFiles()
{
    m_isLoading = true;
    m_error.reset();
    Q_EMIT contentChanged();
    QPointer<FolderViewModel> self(this);
    try {
        // The qualifier matters: plain m_files is this class's list of entries and hides the
        // base's FilesManager of the same name.
        std::optional<QList<EnvironmentFile>> files =
            co_await FileScreenModel::m_files.readFolder(this, &m_reads, m_environmentId, folderPath());
        // Older than what shows, or than a change made to the folder since: a newer read shows it.
        if (!self || !files)
            co_return;
        m_files = FileTree::namedEntries(std::move(*files));
    } catch (...) {
        if (!self)
            co_return;
        // The old entries are kept but hidden, since content() reports the error first; the next
        // successful read replaces them.
        m_error = describe(std::current_exception());
    }
    // Not reached by a read that was overtaken, so the spinner stays until the newer read ends.
    m_isLoading = false;
    Q_EMIT contentChanged();
}

void FolderViewModel::addToThread(const EnvironmentFile &file)
{
    handOverToTask({file});
}

void FolderViewModel::removeFromListing(const QString &path)
{
    // Signals just when an entry went. Taking out the last one makes content() report empty, and
    // the page changes with it.
    if (m_files.removeIf([&](const EnvironmentFile &file) { return file.path == path; }) > 0)
        Q_EMIT contentChanged();
}

// Builds the pages first and connects the model afterwards, so refresh() finds every widget it
// touches. The model is a child of the view and ends with it. The closing refresh() picks the
// first page; the read itself waits for onAppear().
FolderContentView::FolderContentView(AppState &appState, FilesManager &files, QString environmentId,
                                     QStringList folderPath, QWidget *parent)
    : Screen(parent)
    , m_appState(appState)
    , m_filesManager(files)
    , m_model(new FolderViewModel(appState, files, std::move(environmentId), std::move(folderPath), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_content = new StepStack(this);
    layout->addWidget(m_content);
    m_loading = new QWidget;
    {
        auto *column = new QVBoxLayout(m_loading);
        column->addStretch(1);
        auto *spinner = new BusyIndicator(m_loading, 24);
        spinner->setColor(AppTheme::accent());
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        auto *text = new QLabel(L("files_loading"));
        text->setFont(Fonts::system(14));
        text->setStyleSheet(QStringLiteral("color: %1;").arg(StyleSheet::css(AppTheme::textSecondary())));
        column->addWidget(text, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    // stateView() hands back its message label through the last argument, and refresh() writes the
    // reason into it before the page shows. The button starts loadFiles(), which clears the error.
    m_error = stateView(QStringLiteral("exclamationmark.triangle"), 48, AppTheme::warning(),
                        L("files_failed_to_load"), 18, QString(), L("files_retry"), [this] { m_model->loadFiles(); },
                        &m_errorText);
    m_empty = stateView(QStringLiteral("folder"), 48, AppTheme::textTertiary(), L("files_empty_title"), 18,
                        L("files_empty_message"), QString(), {});
    m_list = new QWidget;
    {
        auto *column = new QVBoxLayout(m_list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *header = new FileTableHeader(m_list);
        // The header just reports the wanted order. The model keeps it and signals, and refresh()
        // then fills the table with newly sorted rows.
        connect(header, &FileTableHeader::sortRequested, this, [this](FileSortOrder order) { m_model->setSortOrder(order); });
        column->addWidget(header);
        m_tableModel = new FileTableModel(this);
        FileTableView::Actions actions;
        // A row opens when the click ends, so a press that starts a drag opens nothing.
        actions.activate = [this](const FileListItem &item) {
            if (item.isFolder())
                openSubfolder(item.file);
            else
                FilePreview::open(FilePreviewSource::environmentFile(item.file, *m_model->environmentId()), this);
        };
        actions.contextMenu = [this](const FileListItem &item, QWidget *parent) { return rowMenu(item, parent); };
        actions.dragData = [this](const FileListItem &item) -> QMimeData * {
            // Folder rows stay where they are.
            if (item.isFolder())
                return nullptr;
            return new FileDragData(m_filesManager, *m_model->environmentId(), item.file.path, false,
                                    fileScreenParts::copyOutFailure(m_model, item.file.path));
        };
        m_table = new FileTableView(m_tableModel, actions, m_list);
        FileRowDelegate::Host host;
        host.dropTargetedFolder = [this] { return m_model->dropTargetedFolder(); };
        // Looks the row up by its key each time it is asked. A key that matches no row must end as
        // null, and the result should not be kept, because refresh() replaces the rows.
        host.entry = [this](const QString &fullPath) -> const EnvironmentFile * {
            const FileListItem *item = m_tableModel->itemAt(m_tableModel->rowOf(fullPath));
            return item ? &item->file : nullptr;
        };
        // The row the keyboard is on shows as the chosen one while the table has the keyboard.
        host.isSelected = [this](const QString &fullPath) {
            return m_table->hasFocus() && m_table->keyboardItem() == std::optional<QString>(fullPath);
        };
        // Folders here open as a new screen, not in place, so there is nothing to unfold.
        host.showsDisclosure = false;
        m_table->setItemDelegate(new FileRowDelegate(host, m_table));
        column->addWidget(m_table, 1);
    }
    for (QWidget *page : {m_loading, m_error, m_list, m_empty})
        m_content->addWidget(page);
    m_outline = new DropOutline(this);
    m_overlay = new UploadOverlay(*m_model, this);
    // The model knows no widgets; this lets it ask which folder row lies under the pointer during
    // a drop. The answer comes back as dropTargetedFolder(), which the row delegate reads.
    m_model->setFolderHitTest([this](QPointF point) { return m_table->folderAt(point); });

    connect(m_model, &FolderViewModel::contentChanged, this, &FolderContentView::refresh);
    // The outline marks the whole screen and is raised above its siblings. The viewport is
    // repainted as well, because the delegate draws the targeted folder row and no row data
    // changed that would cause a repaint.
    connect(m_model, &FileScreenModel::dropStateChanged, this, [this] {
        m_outline->setVisible(m_model->isDropTargeted());
        m_outline->raise();
        m_table->viewport()->update();
    });
    connectAlerts(*m_model, this);
    addRefreshShortcuts(this, [this] { m_model->loadFiles(); });
    NotificationBus &bus = NotificationBus::shared();
    // Only the folder on top answers the window's folder menu and back button.
    bus.addObserver(MacNotification::macFolderMenu, this, [this](const QVariantMap &) {
        if (FileScreenModel::currentDropDepth() == m_model->depth())
            showOptions();
    });
    // Back closes the folder on top, whatever lies below it: a nested folder of the tree is
    // pushed straight onto the root browser, with no screen of its parent folder underneath.
    bus.addObserver(MacNotification::macFolderDetailBack, this, [this](const QVariantMap &) {
        if (FileScreenModel::currentDropDepth() != m_model->depth())
            return;
        // Both conditions guard the pop: the view must sit directly in a NavigationStack and be
        // its top, or another screen would be closed. Nothing follows pop(), so the view is not
        // used after leaving the stack.
        if (auto *stack = qobject_cast<NavigationStack *>(parentWidget()); stack && stack->top() == this)
            stack->pop();
    });
    refresh();
}

// Runs on each showing, not once. Without the depth set here the menu and back observers would
// compare with the depth of another screen and stay silent. Reading again picks up changes made
// while a subfolder was on top.
void FolderContentView::onAppear()
{
    // Shown again (first push, or a subfolder above went away): this screen takes drops and
    // names itself in the window's toolbar.
    FileScreenModel::setCurrentDropDepth(m_model->depth());
    NotificationBus::shared().post(MacNotification::macFolderDetailChanged,
                                   {{MacNotificationKey::title, m_model->folderName()}});
    m_model->loadFiles();
}

// With no list on show the view itself takes the focus. That is also the sign refresh() looks for:
// when the files arrive and the view still has the focus, it passes it to the table.
void FolderContentView::takeKeyboard()
{
    (m_content->currentWidget() == m_list ? static_cast<QWidget *>(m_table) : this)->setFocus(Qt::OtherFocusReason);
}

void FolderContentView::refresh()
{
    switch (m_model->content()) {
    case FolderViewModel::Content::loading:
        m_content->setCurrentWidget(m_loading);
        break;
    case FolderViewModel::Content::error:
        m_errorText->setText(m_model->error().value_or(QString()));
        m_content->setCurrentWidget(m_error);
        break;
    case FolderViewModel::Content::list:
        // Rows go in before the page is switched, so the table does not come up with its former
        // content. A change of sort order comes through here as well.
        m_tableModel->setRows(m_model->rows(), {}, {});
        m_content->setCurrentWidget(m_list);
        // The files came while the page held the keyboard, as it opened: the arrows go to them.
        if (hasFocus())
            m_table->setFocus(Qt::OtherFocusReason);
        break;
    case FolderViewModel::Content::empty:
        m_content->setCurrentWidget(m_empty);
        break;
    }
}

// Relies on the stack being the direct parent and does nothing elsewhere. The new path is this
// folder's components plus the entry's name: from "docs", "images" the folder "icons" gives
// "docs", "images", "icons".
void FolderContentView::openSubfolder(const EnvironmentFile &folder)
{
    auto *stack = qobject_cast<NavigationStack *>(parentWidget());
    if (!stack)
        return;
    QStringList path = m_model->folderPathComponents();
    path.append(FileTree::fileName(folder.path));
    stack->push(new FolderContentView(m_appState, m_filesManager, *m_model->environmentId(), path));
}

// Each call builds a new menu that deletes itself on closing; otherwise they would pile up as
// children of the view. popup() returns at once, so the actions run later.
void FolderContentView::showOptions()
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    addMenuItem(menu, L("files_new_folder"), QStringLiteral("folder.badge.plus"), this, [this] { runAction(QStringLiteral("newFolder")); });
    addMenuItem(menu, L("files_upload_photo"), QStringLiteral("photo"), this, [this] { runAction(QStringLiteral("uploadPhoto")); });
    addMenuItem(menu, L("files_upload_file"), QStringLiteral("arrow.up.doc"), this, [this] { runAction(QStringLiteral("uploadFile")); });
    menu->addSeparator();
    addMenuItem(menu, L("files_refresh"), QStringLiteral("arrow.clockwise"), this, [this] { m_model->loadFiles(); });
    // Places the menu 12 pixels from the right edge: in a view 800 wide, a menu 200 wide starts at
    // x = 588, 8 below the top.
    menu->popup(mapToGlobal(QPoint(width() - menu->sizeHint().width() - 12, 8)));
}

void FolderContentView::runAction(const QString &action)
{
    runFolderAction(this, *m_model, action);
}

// Files get preview, download, add to thread and duplicate as well; folders get just rename and
// delete. The menu belongs to the given parent.
QMenu *FolderContentView::rowMenu(const FileListItem &item, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QPointer<FolderViewModel> model(m_model);
    // Copied because the item is a reference to a row, and a reload may replace the rows while the
    // menu is open.
    const EnvironmentFile file = item.file;
    auto rename = [this, file] { renameWithPrompt(this, *m_model, file); };
    auto remove = [this, file] { deleteWithConfirmation(this, *m_model, file); };
    if (!item.isFolder()) {
        addMenuItem(menu, L("files_preview"), QStringLiteral("eye"), this, [this, file] {
            FilePreview::open(FilePreviewSource::environmentFile(file, *m_model->environmentId()), this);
        });
        // The action can fire after the view has taken its model down, so the guarded pointer is
        // tested before use.
        addMenuItem(menu, L("files_download"), QStringLiteral("arrow.down.doc"), this, [model, file] {
            if (model)
                model->downloadFile(*model->environmentId(), file);
        });
        addMenuItem(menu, L("files_add_to_thread"), QStringLiteral("bubble.left.and.text.bubble.right"), this, [model, file] {
            if (model)
                model->addToThread(file);
        });
    }
    addMenuItem(menu, L("files_rename"), QStringLiteral("pencil"), this, rename);
    if (!item.isFolder()) {
        addMenuItem(menu, L("files_duplicate"), QStringLiteral("doc.on.doc"), this, [model, file] {
            if (model)
                model->duplicateFile(file);
        });
    }
    menu->addSeparator();
    addMenuItem(menu, L("files_delete"), QStringLiteral("trash"), this, remove);
    return menu;
}

} // namespace brevanto
