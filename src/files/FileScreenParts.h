#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QMenu;

namespace brevanto {

class FileScreenModel;
class NameQuestion;
struct EnvironmentFile;

// Pieces both file screens show: the centred state views, the drop outline, and the dialogs of
// the file operations with their texts.
namespace fileScreenParts {

// A centred column: a symbol, a title, a message and an optional capsule button.
QWidget *stateView(const QString &symbol, int symbolSize, const QColor &symbolColor, const QString &title,
                   int titleSize, const QString &message, const QString &buttonTitle, std::function<void()> onButton,
                   QLabel **messageLabel = nullptr);

// The accent outline over a screen while a window drop hovers over it; it takes no clicks.
class DropOutline : public QWidget {
public:
    explicit DropOutline(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// A menu item with its symbol, drawn in the text colour.
QAction *addMenuItem(QMenu *menu, const QString &title, const QString &symbol, QObject *context,
                     std::function<void()> onTrigger);

void confirmDelete(QWidget *parent, const EnvironmentFile &file, std::function<void()> onDelete);
void confirmBulkDelete(QWidget *parent, qsizetype count, std::function<void()> onDelete);
void promptRename(QWidget *parent, const EnvironmentFile &file, std::function<void(const QString &)> onRename);
void promptNewFolder(QWidget *parent, std::function<void(const QString &)> onCreate);
void showError(QWidget *parent, const QString &message);
// Asks where to keep a downloaded copy; `save` is given the place chosen and takes the copy from
// there (and removes it when done). When the person cancels, the copy is removed.
void presentExportPicker(QWidget *parent, const QString &localPath, const QString &suggestedName,
                         std::function<void(const QString &target)> save);
// The image file dialog of "Upload Photo".
void presentPhotoPicker(QWidget *parent, std::function<void(const QUrl &)> onPicked);
// The folder menu's "newFolder", "uploadPhoto" and "uploadFile": the dialog over `parent`, then
// the operation, while the model still lives.
void runFolderAction(QWidget *parent, FileScreenModel &model, const QString &action);
// A row's "Rename" and "Delete": the dialog, then the operation on `file`, while the model lives.
void renameWithPrompt(QWidget *parent, FileScreenModel &model, const EnvironmentFile &file);
void deleteWithConfirmation(QWidget *parent, FileScreenModel &model, const EnvironmentFile &file);
// What a row dragged out of the window does when its copy cannot be made: the screen's "Error"
// alert names the file and why, while the screen's model lives.
std::function<void(const QString &why)> copyOutFailure(FileScreenModel *model, const QString &path);
// F5 and Ctrl+R on `page` (while the focus is inside it) reload what it shows.
void addRefreshShortcuts(QWidget *page, std::function<void()> onRefresh);
// Asks whether an upload replaces the items of the same names, keeps both, or stops; Return
// keeps both, Escape stops.
void askAboutTakenNames(QWidget *parent, NameQuestion *question);
// Wires a screen model's errors, questions and exports to its widget.
void connectAlerts(FileScreenModel &model, QWidget *screen);

} // namespace fileScreenParts

} // namespace brevanto
