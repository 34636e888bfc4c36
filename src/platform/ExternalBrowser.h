#pragma once

#include <QUrl>

#include <functional>

namespace brevanto {

// Opens an address in the user's browser. Only http, https and mailto addresses leave the
// application; anything else is refused. Tests replace the opener to play the browser.
class ExternalBrowser {
public:
    // False when the address was refused or the system could not open it.
    static bool open(const QUrl &url);

    static bool isAllowed(const QUrl &url);

    using Opener = std::function<bool(const QUrl &)>;
    // An empty function restores the system's opener.
    static void setOpener(Opener opener);
};

} // namespace brevanto
