#pragma once

#include "platform/ui/Screen.h"

#include <functional>

class QAbstractButton;

namespace brevanto {

// The three sources of an attachment: a file of the workspace, a file from the disk, a photo.
// It only reports the chosen entry; the thread screen closes it and opens the picker.
class AttachFilesSheet : public Screen {
    Q_OBJECT
public:
    AttachFilesSheet(std::function<void()> onFromWorkspace, std::function<void()> onUploadFile,
                     std::function<void()> onUploadPhoto, QWidget *parent = nullptr);

    QList<QAbstractButton *> rows() const { return m_rows; }

private:
    QList<QAbstractButton *> m_rows;
};

} // namespace brevanto
