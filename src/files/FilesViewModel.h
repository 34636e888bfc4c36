#pragma once

#include "FileScreenModel.h"
#include "FileSelection.h"
#include "FileTree.h"

#include "platform/CollectionReads.h"

#include <QSet>

#include <map>

namespace brevanto {

class EnvironmentsManager;

// The root file browser's logic: the environment it shows, the root listing and the tree of
// folders opened in place, search, the table selection and select mode, and everything the
// window's toolbar asks of it. Every load carries the environment it was made for; a result
// that arrives after the environment changed is dropped.
class FilesViewModel : public FileScreenModel {
    Q_OBJECT
public:
    enum class Content { environmentPrompt, loading, error, list, empty };

    FilesViewModel(AppState &appState, FilesManager &files, EnvironmentsManager &environments,
                   QObject *parent = nullptr);

    int depth() const override { return 0; }
    std::optional<QString> environmentId() const override;
    QString folderPath() const override { return {}; }
    // After a write: the root listing and every open folder again (open folders stay open);
    // closed folders forget what they loaded, so they ask again when opened.
    QCoro::Task<> reload() override;

    // The name of the selected environment, or the catalog's "select_environment".
    QString selectedEnvironmentName() const;
    Content content() const;
    bool isLoadingFiles() const { return m_isLoadingFiles; }
    const std::optional<QString> &filesError() const { return m_filesError; }
    const FileTree &tree() const { return m_tree; }
    const QList<FileListItem> &visibleItems() const { return m_tree.visibleItems(); }
    const FileSelection &selection() const { return m_selection; }
    bool isSelectMode() const { return m_isSelectMode; }
    const QSet<QString> &selectedFilePaths() const { return m_selectedFilePaths; }

    // Each time the screen comes into view.
    void appear();
    QCoro::Task<> loadEnvironments();
    QCoro::Task<> reloadFiles();
    // "Retry" of the error view: the environment list again when that is what failed.
    QCoro::Task<> retry();
    // The environment picker's choice; an empty id clears it.
    void selectEnvironment(const QString &id);
    void postEnvironmentName() const;

    void setSearchText(const QString &text);
    // The table's column order; every level of the tree follows it.
    void setSortOrder(FileSortOrder order);
    void toggleFolder(const QString &fullPath);

    void setSelectMode(bool on);
    // The press of a click: the selection, or a tick in select mode.
    void handleRowClick(const FileListItem &item, Qt::KeyboardModifiers modifiers);
    // The click's end over the row it began on: a plain click on a folder opens or closes it in
    // place. A press that turns into a drag or a double click never gets here.
    void activateRow(const FileListItem &item);
    // Double click: a folder opens its screen, a file the preview.
    void openItem(const FileListItem &item);
    void moveSelection(bool down, bool extend);
    void openCursorItem();
    void selectAll();

    // Deletes every path of `paths` one after the other; what stayed is said with the first reason.
    QCoro::Task<> deleteSelected(QSet<QString> paths);
    // The selected visible files (folders left out) go to a new task.
    void addSelectionToThread();
    // The entries of the selected rows in display order.
    QList<EnvironmentFile> selectedEntries() const;

Q_SIGNALS:
    void contentChanged();
    void rowsChanged();
    void selectionChanged();
    void selectModeChanged();
    void environmentNameChanged();
    void previewRequested(const brevanto::EnvironmentFile &file);
    // Opens the folder screen for a folder row; `fullPath` names the folder from the root.
    void folderRequested(const QString &fullPath);
    void environmentPickerRequested();
    // "newFolder", "uploadPhoto" or "uploadFile" from the toolbar's menu.
    void menuActionRequested(const QString &action);
    void folderBackRequested();

protected:
    void removeFromListing(const QString &path) override;
    void entryMoved(const QString &from, const QString &to) override;

private:
    void observeWindow();
    void environmentDidChange();
    QCoro::Task<> loadFolderChildren(QString fullPath);
    void setFiles(QList<EnvironmentFile> files);

    EnvironmentsManager &m_environments;
    FileTree m_tree;
    FileSelection m_selection;
    bool m_isSelectMode = false;
    // Folders whose row's plain click is still to end (a quick press on another row may come
    // before the end of the first click).
    QSet<QString> m_foldersToToggle;
    QSet<QString> m_selectedFilePaths;
    bool m_isLoadingFiles = false;
    bool m_hasListed = false;
    bool m_environmentsFailed = false;
    bool m_environmentsLoaded = false;
    std::optional<QString> m_filesError;
    // Bumped on every change of environment; loads started before it drop their results.
    quint64 m_epoch = 0;
    // The reads of each folder the tree lists ("" for the top), kept for the model's life (a read
    // on its way holds its entry).
    std::map<QString, CollectionReads> m_folderReads;
    QString m_lastEnvironmentId;
};

} // namespace brevanto
