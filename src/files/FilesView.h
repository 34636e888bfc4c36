#pragma once

#include "platform/ui/Screen.h"

#include <QStringList>

#include <functional>

class QLabel;

namespace brevanto {

class AppState;
class CapsuleButton;
class EnvironmentsManager;
class FileTableModel;
class FileTableView;
class FilesManager;
class FilesViewModel;
class NavigationStack;
class StepStack;
class UploadOverlay;
namespace fileScreenParts {
class DropOutline;
}

// The file browser: one environment's workspace as a table whose folders open in place, with
// search from the window's toolbar, select mode, the file operations, uploads, drops and drags.
// Opening a folder pushes its own screen on the browser's stack.
class FilesView : public Screen {
    Q_OBJECT
public:
    FilesView(AppState &appState, FilesManager &files, EnvironmentsManager &environments, QWidget *parent = nullptr);
    explicit FilesView(AppState &appState, QWidget *parent = nullptr);

    FilesViewModel &model() const { return *m_model; }
    FileTableView *table() const { return m_table; }
    UploadOverlay *uploadOverlay() const { return m_overlay; }
    NavigationStack *stack() const { return m_stack; }
    // Which of the five content views shows.
    QWidget *shownContent() const;

    // Opens the folder screen for a folder of the tree, named by its path from the root.
    void openFolder(const QString &fullPath);

protected:
    void onAppear() override;

private:
    void buildBrowser();
    void refreshContent();
    void refreshRows();
    void refreshSelectBar();
    void presentEnvironmentPicker();
    void runMenuAction(const QString &action);
    void deleteSelection();
    QMenu *rowMenu(const struct FileListItem &item, QWidget *parent);

    AppState &m_appState;
    FilesManager &m_files;
    EnvironmentsManager &m_environments;
    FilesViewModel *m_model;
    NavigationStack *m_stack;
    QWidget *m_browser;
    StepStack *m_content;
    QWidget *m_prompt;
    QWidget *m_loading;
    QWidget *m_error;
    QLabel *m_errorMessage = nullptr;
    QWidget *m_list;
    QWidget *m_empty;
    QWidget *m_noResults;
    QLabel *m_noResultsTitle;
    FileTableModel *m_tableModel;
    FileTableView *m_table;
    QWidget *m_selectBar;
    CapsuleButton *m_deleteSelected;
    fileScreenParts::DropOutline *m_outline;
    UploadOverlay *m_overlay;
    // A folder screen stands on the browser.
    bool m_folderScreenShown = false;
};

} // namespace brevanto
