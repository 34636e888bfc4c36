#pragma once

#include <QByteArray>
#include <QString>

namespace brevanto {

class FolderNames;

// The one naming rule for photos uploaded into a workspace, from the file screens and from the
// composer alike: "photo_" + seconds since 1970, "_" + an ordinal from the second photo of the
// same second on, and ".png", ".gif", ".webp" or ".jpg" by what the bytes are.
class PhotoFileName {
public:
    static QString make(const QByteArray &bytes, qint64 seconds, int ordinal);
    // The next name for now. The count is shared by the whole process, so two photos uploaded
    // in one second (from one screen or two) never take the same name in one workspace.
    static QString reserve(const QByteArray &bytes);
    // The next name for now that the folder does not hold yet. The name is ours, not the
    // person's: a taken one is never replaced and never asked about, the rule's count moves on.
    static QString reserve(const QByteArray &bytes, const FolderNames &taken);
};

} // namespace brevanto
