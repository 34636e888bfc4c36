#include "DocumentPicker.h"

#include "platform/Catalog.h"
#include "platform/ui/DesktopFileDialog.h"

#include <QFileDialog>
#include <QStringList>

namespace brevanto {

namespace {

QFileDialog *presentPicker(QWidget *parent, std::function<void(const QUrl &url)> onFilePicked,
                           const QString &nameFilter = {})
{
    QFileDialog *dialog = DesktopFileDialog::make(parent, QFileDialog::AcceptOpen);
    if (!nameFilter.isEmpty())
        dialog->setNameFilter(nameFilter);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The desktop's own dialog reports local files with filesSelected only; a native one reports
    // them there as well, so this one signal hears both.
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [onFilePicked](const QStringList &files) {
        if (!files.isEmpty() && onFilePicked)
            onFilePicked(QUrl::fromLocalFile(files.first()));
    });
    dialog->open();
    return dialog;
}

} // namespace

QFileDialog *DocumentPicker::present(QWidget *parent, std::function<void(const QUrl &url)> onFilePicked)
{
    return presentPicker(parent, std::move(onFilePicked));
}

QFileDialog *DocumentPickerForAttachment::present(QWidget *parent, std::function<void(const QUrl &url)> onFilePicked)
{
    return presentPicker(parent, std::move(onFilePicked));
}

QFileDialog *PhotoPickerForAttachment::present(QWidget *parent, std::function<void(const QUrl &url)> onFilePicked)
{
    // Names from cameras and other systems often come in capitals ("IMG_0001.JPG").
    QStringList patterns;
    for (const char *extension : {"png", "jpg", "jpeg", "gif", "webp", "bmp", "heic", "heif"}) {
        const QString lower = QString::fromLatin1(extension);
        patterns << QStringLiteral("*.") + lower << QStringLiteral("*.") + lower.toUpper();
    }
    return presentPicker(parent, std::move(onFilePicked),
                         L("files_photo_filter") + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
                             + QLatin1Char(')'));
}

} // namespace brevanto
