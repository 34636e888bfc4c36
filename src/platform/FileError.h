#pragma once

#include "AppError.h"

#include <QString>

namespace brevanto {

// A file of this machine that could not be read or written: its description is the system's own
// words ("No such file or directory", "No space left on device"), or ours where the system said
// nothing (a file that shrank while it was being sent).
class FileError : public AppError {
public:
    explicit FileError(QString description);

    QString description() const override { return m_description; }

private:
    QString m_description;
};

} // namespace brevanto
