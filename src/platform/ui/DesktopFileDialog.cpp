#include "DesktopFileDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace brevanto::DesktopFileDialog {

namespace {

QString &lastFolder()
{
    static QString folder;
    return folder;
}

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

QString startingFolder(QFileDialog::AcceptMode mode)
{
    if (isFolder(lastFolder()))
        return lastFolder();
    const QStandardPaths::StandardLocation first =
        mode == QFileDialog::AcceptSave ? QStandardPaths::DownloadLocation : QStandardPaths::DocumentsLocation;
    const QStandardPaths::StandardLocation second =
        mode == QFileDialog::AcceptSave ? QStandardPaths::DocumentsLocation : QStandardPaths::DownloadLocation;
    for (const QStandardPaths::StandardLocation location : {first, second}) {
        const QString folder = QStandardPaths::writableLocation(location);
        // Where the desktop names no such folder, Qt answers with the home folder itself.
        if (isFolder(folder))
            return folder;
    }
    return QDir::homePath();
}

QFileDialog *make(QWidget *parent, QFileDialog::AcceptMode mode)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(mode);
    dialog->setDirectory(startingFolder(mode));
    // The folder of what was chosen, not wherever the person looked last and cancelled.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [](const QString &file) {
        if (!file.isEmpty())
            lastFolder() = QFileInfo(file).absolutePath();
    });
    return dialog;
}

} // namespace brevanto::DesktopFileDialog
