#pragma once

#include "model/RunLog.h"

#include <QList>
#include <QWidget>

#include <optional>

namespace brevanto {

// The files a run created or changed, under the last reply of a thread. For now the list of
// their names; the cards with previews come later.
class CreatedFilesPreview : public QWidget {
    Q_OBJECT
public:
    CreatedFilesPreview(const QList<CreatedFile> &files, const std::optional<QString> &environmentId,
                        QWidget *parent = nullptr);

    // The names shown, in the order of the files.
    QStringList shownNames() const;

private:
    QList<CreatedFile> m_files;
    std::optional<QString> m_environmentId;
};

} // namespace brevanto
