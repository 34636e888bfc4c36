#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace brevanto {

// What a viewer of the viewer module asks of the application: plain callbacks, so the module
// needs nothing of ours beyond this header and ViewerModule.h.
struct ViewerHost {
    // One workspace file as the application fetched it: the bytes and their content type, or
    // no bytes and the failure's text.
    struct File {
        std::optional<QByteArray> bytes;
        QByteArray mimeType;
        QString error;
    };

    // Fetches a workspace file of the preview's environment; `done` runs later, on the main
    // thread. Empty when the page has no environment to fetch from.
    std::function<void(const QString &path, std::function<void(const File &)> done)> fetchFile;
    // A link the person clicked inside a page: it leaves through the application's opener.
    std::function<void(const QUrl &url)> openLink;
    // A diagnostic line for the console.
    std::function<void(const QString &line)> consoleLine;
};

} // namespace brevanto
