#pragma once

#include <QString>

namespace brevanto {

class ViewerModule;

// Finds and loads the viewer module the first time a preview needs it. The module's file lies
// beside the executable, or in BREVANTO_VIEWERS_DIR when that is set (tests, a relocated build).
// A module that loaded stays; one that failed is looked for again at the next preview.
class ViewerModuleLoader {
public:
    enum class Use { pdf, web };

    // The module ready for `use`, or nullptr with the words a preview shows in its place.
    static ViewerModule *moduleFor(Use use, QString *message);
    // The module, or nullptr when it cannot be loaded; `error` then gets the reason.
    static ViewerModule *module(QString *error = nullptr);
    static bool isLoaded();
    // The file the module is looked for at.
    static QString modulePath();
};

} // namespace brevanto
