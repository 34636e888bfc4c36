#pragma once

#include <QUrl>

#include <functional>

class QFileDialog;
class QWidget;

namespace brevanto {

// The desktop's file dialog for choosing one file of any type to upload. It opens without
// blocking; `onFilePicked` runs once with the chosen file, and never when the dialog is cancelled.
class DocumentPicker {
public:
    static QFileDialog *present(QWidget *parent, std::function<void(const QUrl &url)> onFilePicked);
};

// The same picker for the composer of a task: one file, any type.
class DocumentPickerForAttachment {
public:
    static QFileDialog *present(QWidget *parent, std::function<void(const QUrl &url)> onFilePicked);
};

// The composer's photo picker: the same dialog, showing images only. What a picked file is
// comes from its bytes, not from this filter.
class PhotoPickerForAttachment {
public:
    static QFileDialog *present(QWidget *parent, std::function<void(const QUrl &url)> onFilePicked);
};

} // namespace brevanto
