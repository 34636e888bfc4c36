#pragma once

#include "platform/CollectionReads.h"
#include "platform/ReadState.h"
#include "service/EnvironmentFile.h"

#include "platform/ui/Screen.h"
#include "platform/ui/TextButton.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace brevanto {

class FilesManager;
class ReadStateView;
class StepStack;

// One entry of the attachment picker: a folder opens, a file ticks.
class FileRowForAttachment : public QAbstractButton {
    Q_OBJECT
public:
    FileRowForAttachment(const EnvironmentFile &file, bool isSelected, std::function<void()> onTap,
                         QWidget *parent = nullptr);

    const EnvironmentFile &file() const { return m_file; }
    bool isFolder() const;
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The size line; empty for a folder.
    QString sizeText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize sizeHint() const override;

private:
    EnvironmentFile m_file;
    bool m_selected;
    QLabel *m_size = nullptr;
};

// Picks files of an environment's workspace to attach to a task: walks the folders one at a
// time, ticks any number of files across folders and hands them all back with Attach. Closing is
// the thread screen's business. The list shows the entries of the folder the path bar names and
// nothing else: while that folder is read it waits for it, and a folder that could not be read
// says why with Retry, where another folder's files would otherwise stand ready to attach.
class FileBrowserForAttachment : public Screen {
    Q_OBJECT
public:
    FileBrowserForAttachment(std::optional<QString> environmentId,
                             std::function<void(const QList<EnvironmentFile> &files)> onFilesSelected,
                             std::function<void()> onCancel, FilesManager *files = nullptr,
                             QWidget *parent = nullptr);

    // Names of the folders from the top down to the one on screen; empty at the top.
    const QStringList &currentPath() const { return m_currentPath; }
    int selectedCount() const { return int(m_selectedOrder.size()); }
    bool isSelected(const QString &path) const { return m_selected.contains(path); }

    // A folder opens, a file is ticked or unticked.
    void handleTap(const EnvironmentFile &entry);
    void navigateHome();
    // Keeps the names up to and including `index`.
    void navigateToComponent(qsizetype index);
    // The ticked entries: those of the folder on screen in its order, then those of other
    // folders in the order they were ticked.
    QList<EnvironmentFile> chosenFiles() const;
    void attachSelected();
    QCoro::Task<> loadCurrentFolder();

    QAbstractButton *attachButton() const { return m_attach; }
    QAbstractButton *cancelButton() const { return m_cancel; }
    QAbstractButton *homeButton() const { return m_home; }
    // The buttons of the path bar after the house, one per name.
    QList<QAbstractButton *> pathButtons() const { return m_pathButtons; }
    QList<FileRowForAttachment *> rows() const { return m_rows; }
    // "list", "loading", "empty" or "notRead".
    QString bodyState() const;
    // Why the folder on screen could not be listed; empty while it could.
    QString failureText() const;
    QAbstractButton *retryButton() const;

protected:
    void onAppear() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void renderPathBar();
    void renderListing();
    void renderAttach();
    void startLoad();
    QString folder() const { return m_currentPath.join(QLatin1Char('/')); }
    // The entries of the folder on screen, when they have been read.
    const QList<EnvironmentFile> *listedEntries() const;

    std::optional<QString> m_environmentId;
    std::function<void(const QList<EnvironmentFile> &)> m_onFilesSelected;
    std::function<void()> m_onCancel;
    QPointer<FilesManager> m_files;
    QStringList m_currentPath;
    QHash<QString, EnvironmentFile> m_selected;
    QStringList m_selectedOrder;
    // The last listing read, and the folder it lists.
    QList<EnvironmentFile> m_entries;
    std::optional<QString> m_listedFolder;
    // What the read of the folder on screen gave: loading, listed, or not read with why and Retry.
    ReadState m_listingRead;
    CollectionReads m_reads;
    quint64 m_latestLoad = 0;

    TextButton *m_cancel = nullptr;
    TextButton *m_attach = nullptr;
    QWidget *m_pathBar = nullptr;
    QHBoxLayout *m_pathRow = nullptr;
    QAbstractButton *m_home = nullptr;
    QList<QAbstractButton *> m_pathButtons;
    StepStack *m_body = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<FileRowForAttachment *> m_rows;
    ReadStateView *m_listingState = nullptr;
    bool m_firstAppearance = true;
};

} // namespace brevanto
