/*
 * Shows an environment's files as a tree in a table, with pages for the other states, and opens
 * folder screens above it on a navigation stack. The widgets hold little state: clicks, keys and
 * menus go to the view model, whose signals call the refresh methods, and these read the model
 * again and update the page, rows and select bar. Row painting asks the model directly through
 * callbacks, so a change in selection needs only a repaint. Deleting, renaming and picking an
 * environment go through prompts or a sheet that may outlast the model, so several callbacks hold
 * it by a guarded pointer.
 */
#include "FilesView.h"

#include "FileDragData.h"
#include "FilePreview.h"
#include "FileRowDelegate.h"
#include "FileScreenParts.h"
#include "FileTableModel.h"
#include "FileTableView.h"
#include "FilesViewModel.h"
#include "FolderContentView.h"
#include "UploadOverlay.h"

#include "app/state/AppState.h"
#include "app/state/MacNotifications.h"
#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/OneLineLabel.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/StyleSheet.h"
#include "service/EnvironmentsManager.h"
#include "service/FilesManager.h"
#include "pickers/EnvironmentPickerSheet.h"
#include "pickers/PickerModel.h"
#include "pickers/PickerSheet.h"
#include "platform/ui/StepStack.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace brevanto {

using namespace fileScreenParts;

FilesView::FilesView(AppState &appState, QWidget *parent)
    : FilesView(appState, FilesManager::shared(), EnvironmentsManager::shared(), parent)
{
}

// The browser is built before any signal is connected, because the handlers use m_table, m_outline
// and m_browser without testing them for null.
FilesView::FilesView(AppState &appState, FilesManager &files, EnvironmentsManager &environments, QWidget *parent)
    : Screen(parent)
    , m_appState(appState)
    , m_files(files)
    , m_environments(environments)
    , m_model(new FilesViewModel(appState, files, environments, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new NavigationStack(this);
    layout->addWidget(m_stack);
    buildBrowser();
    m_stack->setRoot(m_browser);
    m_stack->bindTo(this);

    connect(m_model, &FilesViewModel::contentChanged, this, &FilesView::refreshContent);
    connect(m_model, &FilesViewModel::rowsChanged, this, &FilesView::refreshRows);
    // The cursor is empty when no row has it, and then nothing scrolls. The repaint is needed
    // because the delegate asks the model for the selection while painting; the table model gets
    // no word of the change.
    connect(m_model, &FilesViewModel::selectionChanged, this, [this] {
        if (const std::optional<QString> &cursor = m_model->selection().cursor())
            m_table->scrollToItem(*cursor);
        m_table->viewport()->update();
    });
    // Check marks are drawn from the model as well, so the table is repainted, and the bar reads
    // the number of checked files again.
    connect(m_model, &FilesViewModel::selectModeChanged, this, [this] {
        m_table->viewport()->update();
        refreshSelectBar();
    });
    // The outline shows only once an environment is chosen. It is raised each time so that no
    // sibling widget covers it, and the repaint updates the highlight of the folder under the
    // drag.
    connect(m_model, &FileScreenModel::dropStateChanged, this, [this] {
        m_outline->setVisible(m_model->isDropTargeted() && m_model->environmentId());
        m_outline->raise();
        m_table->viewport()->update();
    });
    connect(m_model, &FilesViewModel::previewRequested, this, [this](const EnvironmentFile &file) {
        FilePreview::open(FilePreviewSource::environmentFile(file, m_model->environmentId().value_or(QString())), this);
    });
    connect(m_model, &FilesViewModel::folderRequested, this, &FilesView::openFolder);
    connect(m_model, &FilesViewModel::environmentPickerRequested, this, &FilesView::presentEnvironmentPicker);
    connect(m_model, &FilesViewModel::menuActionRequested, this, &FilesView::runMenuAction);
    connect(m_model, &FilesViewModel::folderBackRequested, this, [this] { m_stack->popToRoot(); });
    connectAlerts(*m_model, this);
    // Handing files to a task leaves the file screens.
    connect(&appState, &AppState::shouldNavigateToNewTaskChanged, this, [this] {
        // The flag is read here because the signal tells only that it changed; when it turns false
        // the stack stays as it is.
        if (m_appState.shouldNavigateToNewTask())
            m_stack->popToRoot();
    });
    // Leaving the browser sets m_folderScreenShown, and coming back clears it while testing it. So
    // a return from a folder screen reloads once, and a report that the browser is on top without
    // such a visit reloads nothing. The drop depth goes back to 0, the browser's own level, before
    // the reload.
    connect(m_stack, &NavigationStack::topChanged, this, [this](QWidget *top) {
        if (top != m_browser) {
            m_folderScreenShown = true;
            return;
        }
        FileScreenModel::setCurrentDropDepth(0);
        NotificationBus::shared().post(MacNotification::macFolderDetailChanged, {});
        // The folder screens may have changed what the tree shows (an upload, a rename, a new
        // folder): the root and the open folders are listed again.
        if (std::exchange(m_folderScreenShown, false))
            m_model->reload();
    });
    m_table->setFocus();
    // The connections above report only later changes, so the state the model already has is drawn
    // once by hand.
    refreshContent();
    refreshRows();
    refreshSelectBar();
}

// Makes five pages, of which refreshContent shows one, and below them the select bar. Within the
// list page the order matters: the table needs its model, and the delegate and the folder hit test
// need the table.
void FilesView::buildBrowser()
{
    m_browser = new QWidget;
    auto *layout = new QVBoxLayout(m_browser);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_content = new StepStack(m_browser);
    layout->addWidget(m_content, 1);

    m_prompt = stateView(QStringLiteral("cloud"), 48, AppTheme::textTertiary(), L("files_select_environment_title"), 18,
                         L("files_select_environment_message"), L("files_select_environment_button"),
                         [this] { presentEnvironmentPicker(); });
    m_loading = new QWidget;
    {
        auto *column = new QVBoxLayout(m_loading);
        column->addStretch(1);
        auto *spinner = new BusyIndicator(m_loading, 24);
        spinner->setColor(Qt::white);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        auto *text = new QLabel(L("files_loading"));
        text->setFont(Fonts::system(14));
        text->setStyleSheet(QStringLiteral("color: %1;").arg(StyleSheet::css(AppTheme::textSecondary())));
        column->addWidget(text, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    // stateView is handed the address of m_errorMessage, and refreshContent later writes the
    // current error into that label each time this page is due.
    m_error = stateView(QStringLiteral("exclamationmark.triangle"), 48, AppTheme::warning(),
                        L("files_failed_to_load"), 18, QString(), L("files_retry"), [this] { m_model->retry(); },
                        &m_errorMessage);
    m_empty = stateView(QStringLiteral("folder"), 40, AppTheme::textTertiary(), L("files_empty_title"), 16,
                        L("files_empty_message"), L("files_upload_file"), [this] { runMenuAction(QStringLiteral("uploadFile")); });

    m_list = new QWidget;
    {
        auto *column = new QVBoxLayout(m_list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *header = new FileTableHeader(m_list);
        connect(header, &FileTableHeader::sortRequested, this, [this](FileSortOrder order) { m_model->setSortOrder(order); });
        column->addWidget(header);
        m_noResults = new QWidget(m_list);
        auto *noResults = new QVBoxLayout(m_noResults);
        noResults->setContentsMargins(0, 60, 0, 60);
        noResults->setSpacing(12);
        // The message keeps together in the middle of the room the rows would take, however tall.
        noResults->addStretch(1);
        noResults->addWidget(new IconView(QStringLiteral("magnifyingglass"), 36, AppTheme::textTertiary()), 0,
                             Qt::AlignHCenter);
        // It quotes what the person searched for (a field holds up to 32,767 characters): on one
        // line, cut to the room there is. Whole, the line asked for the width of the search and
        // widened the screen past the window.
        auto *noResultsTitle = new OneLineLabel;
        noResultsTitle->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        noResultsTitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // refreshRows casts this member back to OneLineLabel, so whatever is stored here must be
        // of that class.
        m_noResultsTitle = noResultsTitle;
        m_noResultsTitle->setFont(Fonts::system(16, QFont::Medium));
        noResults->addWidget(m_noResultsTitle, 0, Qt::AlignHCenter);
        auto *hint = new QLabel(L("files_no_results_hint"));
        hint->setFont(Fonts::system(14));
        hint->setStyleSheet(QStringLiteral("color: %1;").arg(StyleSheet::css(AppTheme::textSecondary())));
        noResults->addWidget(hint, 0, Qt::AlignHCenter);
        noResults->addStretch(1);
        // In the table's place (the two never show together), so it takes the room the rows would.
        column->addWidget(m_noResults, 1);
        m_tableModel = new FileTableModel(this);
        FileTableView::Actions actions;
        actions.click = [this](const FileListItem &item, Qt::KeyboardModifiers modifiers) {
            m_model->handleRowClick(item, modifiers);
        };
        actions.activate = [this](const FileListItem &item) { m_model->activateRow(item); };
        actions.doubleClick = [this](const FileListItem &item) { m_model->openItem(item); };
        actions.move = [this](bool down, bool extend) { m_model->moveSelection(down, extend); };
        actions.openCursor = [this] { m_model->openCursorItem(); };
        actions.selectAll = [this] { m_model->selectAll(); };
        actions.deleteSelection = [this] { deleteSelection(); };
        actions.contextMenu = [this](const FileListItem &item, QWidget *parent) { return rowMenu(item, parent); };
        actions.cursor = [this] { return m_model->selection().cursor(); };
        // Every call makes new drag data. It carries the entry's own path, which the service
        // knows, rather than the row key used for selection.
        actions.dragData = [this](const FileListItem &item) -> QMimeData * {
            // A folder moves inside the window; it is never downloaded for another application.
            return new FileDragData(m_files, m_model->environmentId().value_or(QString()), item.file.path,
                                    item.isFolder(), fileScreenParts::copyOutFailure(m_model, item.file.path));
        };
        m_table = new FileTableView(m_tableModel, actions, m_list);
        FileRowDelegate::Host host;
        // These callbacks run while rows are painted, so they only look things up. The selection
        // holds row keys, whereas selectedFilePaths holds the paths that deleteSelected takes; the
        // two lookups are not interchangeable.
        host.isSelected = [this](const QString &path) { return m_model->selection().selected().contains(path); };
        host.isSelectMode = [this] { return m_model->isSelectMode(); };
        host.isChecked = [this](const QString &path) { return m_model->selectedFilePaths().contains(path); };
        host.dropTargetedFolder = [this] { return m_model->dropTargetedFolder(); };
        host.isExpanded = [this](const QString &path) { return m_model->tree().isExpanded(path); };
        host.entry = [this](const QString &fullPath) -> const EnvironmentFile * {
            const int row = m_tableModel->rowOf(fullPath);
            const FileListItem *item = m_tableModel->itemAt(row);
            return item ? &item->file : nullptr;
        };
        m_table->setItemDelegate(new FileRowDelegate(host, m_table));
        column->addWidget(m_table, 1);
    }
    // Only the table knows where its rows lie, so the model gets a function that turns a point
    // into the folder there.
    m_model->setFolderHitTest([this](QPointF point) { return m_table->folderAt(point); });
    addRefreshShortcuts(m_browser, [this] { m_model->reload(); });

    // The order of the pages carries no meaning, since refreshContent picks them by pointer and
    // not by position.
    for (QWidget *page : {m_prompt, m_loading, m_error, m_list, m_empty})
        m_content->addWidget(page);

    m_selectBar = new QWidget(m_browser);
    m_selectBar->setAutoFillBackground(true);
    {
        auto *row = new QHBoxLayout(m_selectBar);
        row->setContentsMargins(16, 12, 16, 12);
        auto *done = new CapsuleButton(L("files_done"), CapsuleButton::Style::Plain, m_selectBar);
        connect(done, &QAbstractButton::clicked, this, [this] { m_model->setSelectMode(false); });
        row->addWidget(done);
        row->addStretch(1);
        m_deleteSelected = new CapsuleButton(QString(), CapsuleButton::Style::DestructiveFilled, m_selectBar);
        m_deleteSelected->setSymbol(QStringLiteral("trash"), 16);
        connect(m_deleteSelected, &QAbstractButton::clicked, this, [this] {
            // The set is copied at the click, so the number in the question and the files deleted
            // agree even if check marks change while it is open: three checked files ask about
            // three and delete those three. The model may be gone by the time of the answer, hence
            // the guarded pointer.
            const QSet<QString> paths = m_model->selectedFilePaths();
            confirmBulkDelete(this, paths.size(), [model = QPointer<FilesViewModel>(m_model), paths] {
                if (model)
                    model->deleteSelected(paths);
            });
        });
        row->addWidget(m_deleteSelected);
    }
    layout->addWidget(m_selectBar);

    // Neither of these goes into the layout. Made last, they lie above the pages and the bar
    // instead of taking room beside them.
    m_outline = new DropOutline(m_browser);
    m_overlay = new UploadOverlay(*m_model, m_browser);
}

QWidget *FilesView::shownContent() const
{
    return m_content->currentWidget();
}

void FilesView::onAppear()
{
    // The depth is set by a static call and not per model, so it must be left alone while a folder
    // screen is on top.
    if (m_stack->top() == m_browser)
        FileScreenModel::setCurrentDropDepth(0);
    m_model->appear();
    m_table->setFocus();
}

void FilesView::refreshContent()
{
    // There is no default case: a new Content value would leave the previous page showing until it
    // gets a case here.
    switch (m_model->content()) {
    case FilesViewModel::Content::environmentPrompt:
        m_content->setCurrentWidget(m_prompt);
        break;
    case FilesViewModel::Content::loading:
        m_content->setCurrentWidget(m_loading);
        break;
    case FilesViewModel::Content::error:
        m_errorMessage->setText(m_model->filesError().value_or(QString()));
        m_content->setCurrentWidget(m_error);
        break;
    case FilesViewModel::Content::list:
        m_content->setCurrentWidget(m_list);
        break;
    case FilesViewModel::Content::empty:
        m_content->setCurrentWidget(m_empty);
        break;
    }
}

void FilesView::refreshRows()
{
    const FileTree &tree = m_model->tree();
    // The loading folders are passed beside the rows because the tree does not count them as part
    // of a row. Asking for visibleItems again below costs nothing, as the tree keeps the rows
    // until something changes.
    m_tableModel->setRows(tree.visibleItems(), tree.expandedFolders(), tree.loadingFolders());
    // No rows without a search is a different state, which is left to the pages chosen in
    // refreshContent.
    const bool noResults = tree.visibleItems().isEmpty() && !tree.searchText().isEmpty();
    static_cast<OneLineLabel *>(m_noResultsTitle)->setText(L("files_no_results", {tree.searchText()}));
    m_noResults->setVisible(noResults);
    m_table->setVisible(!noResults);
    // The first rows arriving or the last one leaving can change which page is due, so the page is
    // chosen again after the rows are set.
    refreshContent();
}

void FilesView::refreshSelectBar()
{
    const qsizetype count = m_model->selectedFilePaths().size();
    m_selectBar->setVisible(m_model->isSelectMode());
    m_deleteSelected->setVisible(count > 0);
    m_deleteSelected->setText(L("files_delete_count", {qint64(count)}));
}

void FilesView::presentEnvironmentPicker()
{
    auto *sheet = new Sheet(this, Sheet::Height::Medium);
    sheet->setDetent(Sheet::Detent::Fixed, 400);
    QPointer<Sheet> guard(sheet);
    QPointer<FilesViewModel> model(m_model);
    // The sheet is the picker's parent, so both go together, and the connections below, which use
    // the picker as context, end with them.
    auto *picker = new PickerModel(EnvironmentPickerSheet::loadingRule, sheet);
    // The open sheet follows the store, so a list that arrives while it shows replaces "Loading".
    // It holds the store, not this screen: the picker (its context) may be the last to go.
    EnvironmentsManager *environments = &m_environments;
    auto sync = [environments, picker, model] {
        picker->setItems(EnvironmentPickerSheet::items(environments->environments()));
        picker->setLoading(environments->isLoading());
        picker->setReadState(environments->listState());
        picker->setSelectedId(model ? model->environmentId() : std::nullopt);
    };
    // Fills the picker with what the store already holds; the signals connected next report only
    // later changes.
    sync();
    connect(&m_environments, &EnvironmentsManager::environmentsChanged, picker, sync);
    connect(&m_environments, &ServiceStore::isLoadingChanged, picker, sync);
    connect(&m_environments, &ServiceStore::listStateChanged, picker, sync);
    connect(picker, &PickerModel::chosen, picker, [model](const QString &id) {
        if (model)
            model->selectEnvironment(id);
    });
    sheet->setContent(EnvironmentPickerSheet::create(*picker, [guard] {
        if (guard)
            guard->dismiss();
    }));
    // The sheet is still sending its own signal at this point, so it is deleted later from the
    // event loop and not at once.
    connect(sheet, &Sheet::dismissed, sheet, &QObject::deleteLater);
    sheet->present();
}

void FilesView::runMenuAction(const QString &action)
{
    runFolderAction(this, *m_model, action);
}

void FilesView::deleteSelection()
{
    // In select mode the bar's button deletes the checked files instead, and the table's own
    // selection is left out of it.
    if (m_model->isSelectMode())
        return;
    const QSet<QString> selected = m_model->selection().selected();
    // A single row gets the prompt for one file. Its key is first turned into a position among the
    // visible rows; -1 means it is hidden by a closed folder or the search, and then nothing is
    // asked or deleted.
    if (selected.size() == 1) {
        const qsizetype index = m_model->tree().indexOf(*selected.cbegin());
        if (index < 0)
            return;
        deleteWithConfirmation(this, *m_model, m_model->visibleItems().at(index).file);
        return;
    }
    if (selected.size() > 1) {
        // The table's selection holds row keys; the requests take the entries' own paths.
        // Selected rows hidden by a closed folder or the search are not deleted, so not counted.
        QSet<QString> paths;
        // With five rows selected and two of them under a closed folder, three paths are collected
        // and the question names three. If all are hidden, no question appears.
        for (const EnvironmentFile &file : m_model->selectedEntries())
            paths.insert(file.path);
        if (paths.isEmpty())
            return;
        QPointer<FilesViewModel> model(m_model);
        confirmBulkDelete(this, paths.size(), [model, paths] {
            if (model)
                model->deleteSelected(paths);
        });
    }
}

QMenu *FilesView::rowMenu(const FileListItem &item, QWidget *parent)
{
    if (m_model->isSelectMode())
        return nullptr;
    auto *menu = new QMenu(parent);
    QPointer<FilesViewModel> model(m_model);
    const QSet<QString> &selected = m_model->selection().selected();
    // The group menu needs the clicked row to be part of a selection of two or more. A click on a
    // row outside the selection gets the menu for that row alone, however many others are
    // selected.
    if (selected.size() >= 2 && selected.contains(item.fullPath)) {
        const qint64 count = selected.size();
        addMenuItem(menu, L("files_add_n_to_thread", {count}), QStringLiteral("bubble.left.and.text.bubble.right"), this, [model] {
            if (model)
                model->addSelectionToThread();
        });
        menu->addSeparator();
        // This label counts entries that are shown, as deleteSelection does, while the one above
        // counts all selected keys. With five selected and two hidden they read 5 and 3.
        const qint64 shown = m_model->selectedEntries().size();
        addMenuItem(menu, L("files_delete_n_items", {shown}), QStringLiteral("trash"), this, [this] { deleteSelection(); });
        return menu;
    }
    // Copied, because the menu's actions run after this method has returned, when the row behind
    // `item` may have been replaced.
    const EnvironmentFile file = item.file;
    auto rename = [this, file] { renameWithPrompt(this, *m_model, file); };
    auto remove = [this, file] { deleteWithConfirmation(this, *m_model, file); };
    if (item.isFolder()) {
        addMenuItem(menu, L("files_rename"), QStringLiteral("pencil"), this, rename);
        menu->addSeparator();
        addMenuItem(menu, L("files_delete"), QStringLiteral("trash"), this, remove);
        return menu;
    }
    addMenuItem(menu, L("files_preview"), QStringLiteral("eye"), this, [model, item] {
        if (model)
            model->openItem(item);
    });
    addMenuItem(menu, L("files_download"), QStringLiteral("arrow.down.doc"), this, [model, file] {
        // The environment is tested when the action runs, since it may have been unset while the
        // menu was open.
        if (model && model->environmentId())
            model->downloadFile(*model->environmentId(), file);
    });
    addMenuItem(menu, L("files_add_to_thread"), QStringLiteral("bubble.left.and.text.bubble.right"), this, [model, file] {
        if (model)
            model->handOverToTask({file});
    });
    addMenuItem(menu, L("files_rename"), QStringLiteral("pencil"), this, rename);
    addMenuItem(menu, L("files_duplicate"), QStringLiteral("doc.on.doc"), this, [model, file] {
        if (model)
            model->duplicateFile(file);
    });
    menu->addSeparator();
    addMenuItem(menu, L("files_delete"), QStringLiteral("trash"), this, remove);
    return menu;
}

void FilesView::openFolder(const QString &fullPath)
{
    // A folder screen needs an environment to list from, so without one the request is dropped.
    const std::optional<QString> environment = m_model->environmentId();
    if (!environment)
        return;
    // A folder of the tree is opened by its whole path, so a nested one lists itself.
    const QStringList components = fullPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Popping first puts the new screen directly above the browser instead of on top of a folder
    // opened earlier.
    m_stack->popToRoot();
    m_stack->push(new FolderContentView(m_appState, m_files, *environment, components));
}

} // namespace brevanto
