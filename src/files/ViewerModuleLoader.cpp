/*
 * Finds the viewer plugin on disk, loads it and hands out its interface, with an extra check for
 * web use. moduleFor() goes through module(), which answers from one static pointer once that is
 * set and otherwise runs QPluginLoader on modulePath(). The pointer is written only after the cast
 * to ViewerModule succeeded, so a failed attempt leaves it null and the next call tries the file
 * again.
 */
#include "ViewerModuleLoader.h"

#include "ViewerModule.h"

#include "platform/Catalog.h"
#include "platform/Console.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

namespace brevanto {

namespace {

// Returned by reference so that module() can assign through the call.
ViewerModule *&loadedModule()
{
    static ViewerModule *module = nullptr;
    return module;
}

} // namespace

QString ViewerModuleLoader::modulePath()
{
    QString directory = qEnvironmentVariable("BREVANTO_VIEWERS_DIR");
    if (directory.isEmpty())
        directory = QCoreApplication::applicationDirPath();
    // The loader adds the platform's prefix and suffix ("lib", ".so") to the base name.
    return QDir(directory).filePath(QStringLiteral("brevanto_viewers"));
}

bool ViewerModuleLoader::isLoaded()
{
    return loadedModule() != nullptr;
}

ViewerModule *ViewerModuleLoader::module(QString *error)
{
    if (ViewerModule *module = loadedModule())
        return module;
    QPluginLoader loader(modulePath());
    // The browser engine cannot be unloaded once it ran; the module stays for the process's life.
    loader.setLoadHints(QLibrary::PreventUnloadHint);
    QObject *instance = loader.instance();
    // The cast passes null through, so the one test below covers both a library that did not load
    // and a plugin that does not implement ViewerModule.
    auto *module = qobject_cast<ViewerModule *>(instance);
    if (!module) {
        // With an instance present the library did load, so the loader has no error text that
        // would explain the refusal.
        const QString reason = instance ? QStringLiteral("not a viewer module") : loader.errorString();
        Console::line(QStringLiteral("[Viewers] cannot load the viewer module: ") + reason);
        if (error)
            *error = reason;
        return nullptr;
    }
    loadedModule() = module;
    return module;
}

ViewerModule *ViewerModuleLoader::moduleFor(Use use, QString *message)
{
    ViewerModule *viewers = module();
    if (!viewers) {
        *message = L("viewer_module_missing");
        return nullptr;
    }
    // For Use::pdf a loaded module is enough; the refusal is asked for again at each web preview.
    if (use == Use::web) {
        switch (viewers->webRefusal()) {
        case ViewerModule::WebRefusal::none:
            break;
        case ViewerModule::WebRefusal::rootWithSandbox:
            Console::line(QStringLiteral("[Viewers] web pages are not shown: running as root with the browser sandbox on"));
            *message = L("viewer_web_refused_as_root");
            return nullptr;
        case ViewerModule::WebRefusal::noSharedContext:
            Console::line(QStringLiteral("[Viewers] web pages are not shown: no shared GL context in this process"));
            *message = L("viewer_web_unavailable");
            return nullptr;
        }
    }
    return viewers;
}

} // namespace brevanto
