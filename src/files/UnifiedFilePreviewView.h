#pragma once

#include "FilePreviewSource.h"
#include "TransferFigure.h"

#include "platform/ui/PictureReader.h"
#include "platform/ui/Screen.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class QLabel;

namespace brevanto {

class AppState;
class BusyIndicator;
class FilesManager;
class StepStack;

// The full-window preview of one file: its bytes from the opener or downloaded from the
// environment, shown by the viewer its extension picks, with Download (a copy saved where the
// person chooses) and Attach to Task.
class UnifiedFilePreviewView : public Screen {
    Q_OBJECT
public:
    enum class Content { loading, error, viewer, unavailable };

    UnifiedFilePreviewView(FilePreviewSource source, AppState &appState, FilesManager &files,
                           std::function<void()> dismiss, QWidget *parent = nullptr);
    ~UnifiedFilePreviewView() override;

    const FilePreviewSource &source() const { return m_source; }
    Content content() const;
    const std::optional<QByteArray> &fileData() const { return m_fileData; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    bool isDownloading() const { return m_isDownloading; }
    // A copy is being saved where the person chose.
    bool isSaving() const { return m_isSaving; }
    // How far the download or the save has come, beside the bar's spinner ("" before any byte).
    QString transferText() const;
    // The viewer widget shown for the bytes, when there is one (a picture's once it is read).
    QWidget *viewer() const { return m_viewer; }
    // The file is being read away from the main thread (a picture, a markdown document, a web
    // page): "Loading preview..." shows meanwhile, the start of a long document, or a page's dark
    // ground.
    bool isReading() const;
    // What of a long markdown file shows while the whole is read away from the main thread: its
    // lines within its first 64 KB; when its first line is longer (a dump of words and spans on one
    // line), the words before the last space there, else the characters before the cut. Nothing for
    // a file read whole at once, or that is no UTF-8 at its start.
    static std::optional<QString> documentStart(QByteArrayView bytes);

    QCoro::Task<> loadFileData();
    // Download: with bytes, a copy at once; else the bytes are fetched first.
    void download();
    void attachToTask();

    // Where a save dialog would put the copy; tests answer without a dialog.
    static void setSaveLocationChooser(std::function<void(QWidget *parent, const QString &copyPath,
                                                          const QString &name)> chooser);

Q_SIGNALS:
    void contentChanged();

protected:
    void onAppear() override;

private:
    void refresh();
    QWidget *makeViewer(const QByteArray &data);
    // What reads the keys of the viewer on show (the view that scrolls the file), if anything.
    QWidget *viewerKeys() const;
    QCoro::Task<> readPicture(QByteArray data);
    QCoro::Task<> readDocument(QByteArray data);
    void showViewer(QWidget *viewer);
    QCoro::Task<> saveAndShare(QByteArray data);
    QCoro::Task<> downloadAndShare();
    // Asks where the private copy at `copyPath` goes, and saves it there.
    void offerCopy(const QString &copyPath);
    QCoro::Task<> saveCopy(QString copyPath, QString target);
    // What a download's or a save's progress does to the figure beside the spinner.
    std::function<void(qint64, qint64)> counting(int transfer);
    void attachToTask(const QByteArray &data);
    QCoro::Task<> loadThenAttach();

    FilePreviewSource m_source;
    AppState &m_appState;
    FilesManager &m_files;
    std::function<void()> m_dismiss;
    bool m_isLoading = true;
    bool m_started = false;
    std::optional<QByteArray> m_fileData;
    std::optional<QString> m_loadError;
    bool m_isDownloading = false;
    bool m_isSaving = false;
    TransferFigure m_transfer;
    StepStack *m_stack;
    QWidget *m_loadingView;
    QWidget *m_errorView;
    QLabel *m_errorText = nullptr;
    QWidget *m_unavailableView;
    QWidget *m_viewer = nullptr;
    bool m_reading = false;
    // Stops the reading of the file when the preview closes first.
    PictureReader::StopFlag m_stopReading = PictureReader::makeStopFlag();
    BusyIndicator *m_downloadSpinner;
    QLabel *m_transferText;
    QWidget *m_menuButton;
};

// Installs the preview as what FilePreview::open shows, over the window of the opener.
void installFilePreview(AppState &appState);

} // namespace brevanto
