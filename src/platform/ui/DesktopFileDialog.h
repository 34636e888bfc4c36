#pragma once

#include <QFileDialog>
#include <QString>

class QWidget;

namespace brevanto {

// The desktop's file dialog for one file, opened in the person's own folders: the folder a file
// was last chosen in (by any of the application's file dialogs, while it runs), else Documents to
// open a file and Downloads to save one, whichever of them exists, else the home folder. Never
// the folder the application was started from. It opens without blocking and deletes itself
// when closed; the caller sets what it chooses and connects what it does with the choice.
namespace DesktopFileDialog {

QFileDialog *make(QWidget *parent, QFileDialog::AcceptMode mode);

// Where a dialog of `mode` opens now.
QString startingFolder(QFileDialog::AcceptMode mode);

} // namespace DesktopFileDialog

} // namespace brevanto
