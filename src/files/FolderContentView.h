#pragma once

#include "FileScreenModel.h"
#include "FileTree.h"

#include "platform/ui/Screen.h"
#include "platform/CollectionReads.h"

#include <QStringList>

class QLabel;

namespace brevanto {

class FileTableModel;
class FileTableView;
class StepStack;
class UploadOverlay;
namespace fileScreenParts {
class DropOutline;
}

// The logic of one folder's screen: its listing (folders first), the operations on its entries,
// uploads and drops into it. Its depth is the number of components of its path.
class FolderViewModel : public FileScreenModel {
    Q_OBJECT
public:
    enum class Content { loading, error, list, empty };

    FolderViewModel(AppState &appState, FilesManager &files, QString environmentId, QStringList folderPath,
                    QObject *parent = nullptr);

    int depth() const override { return int(m_folderPath.size()); }
    std::optional<QString> environmentId() const override { return m_environmentId; }
    QString folderPath() const override { return m_folderPath.join(QLatin1Char('/')); }
    QCoro::Task<> reload() override { return loadFiles(); }
    const QStringList &folderPathComponents() const { return m_folderPath; }
    QString folderName() const { return m_folderPath.value(m_folderPath.size() - 1); }

    Content content() const;
    const QList<EnvironmentFile> &files() const { return m_files; }
    // The listing as shown: sorted by the table's column order, one row each.
    QList<struct FileListItem> rows() const;
    void setSortOrder(FileSortOrder order);
    const std::optional<QString> &error() const { return m_error; }

    QCoro::Task<> loadFiles();
    // Hands one entry to a new task.
    void addToThread(const EnvironmentFile &file);

Q_SIGNALS:
    void contentChanged();

protected:
    void removeFromListing(const QString &path) override;

private:
    QString m_environmentId;
    QStringList m_folderPath;
    QList<EnvironmentFile> m_files;
    FileSortOrder m_sortOrder;
    bool m_isLoading = true;
    std::optional<QString> m_error;
    CollectionReads m_reads;
};

// One folder below the workspace root, pushed on the file browser's stack: a flat list, files
// opened in the preview, subfolders pushed as screens of their own.
class FolderContentView : public Screen {
    Q_OBJECT
public:
    FolderContentView(AppState &appState, FilesManager &files, QString environmentId, QStringList folderPath,
                      QWidget *parent = nullptr);

    FolderViewModel &model() const { return *m_model; }
    FileTableView *table() const { return m_table; }
    UploadOverlay *uploadOverlay() const { return m_overlay; }

    void openSubfolder(const EnvironmentFile &folder);
    // The "Options" menu the window's folder menu button opens.
    void showOptions();
    // The folder's files take the keyboard, once they show (the page holds it meanwhile).
    void takeKeyboard() override;

protected:
    void onAppear() override;

private:
    void refresh();
    QMenu *rowMenu(const struct FileListItem &item, QWidget *parent);
    void runAction(const QString &action);

    AppState &m_appState;
    FilesManager &m_filesManager;
    FolderViewModel *m_model;
    StepStack *m_content;
    QWidget *m_loading;
    QWidget *m_error;
    QLabel *m_errorText = nullptr;
    QWidget *m_list;
    QWidget *m_empty;
    FileTableModel *m_tableModel;
    FileTableView *m_table;
    fileScreenParts::DropOutline *m_outline;
    UploadOverlay *m_overlay;
};

} // namespace brevanto
