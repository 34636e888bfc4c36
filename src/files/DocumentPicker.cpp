#include "DocumentPicker.h"

#include <QFileDialog>

namespace brevanto {

namespace {

QFileDialog *presentPicker(QWidget *parent, std::function<void(const QUrl &url)> onFilePicked)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    QObject::connect(dialog, &QFileDialog::urlsSelected, dialog, [onFilePicked](const QList<QUrl> &urls) {
        if (!urls.isEmpty() && onFilePicked)
            onFilePicked(urls.first());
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

} // namespace brevanto
