#pragma once

#include "ViewerHost.h"

#include <QColor>
#include <QtPlugin>

#include <chrono>

class QWidget;

namespace brevanto {

// The viewers that need the web and PDF engines. They live in a module of their own that the
// preview loads the first time one of them opens (ViewerModuleLoader), so that a start maps
// neither engine. The preview prepares what they show; the module only shows it.
class ViewerModule {
public:
    // Why web pages cannot be shown in this process.
    enum class WebRefusal {
        none,
        // The browser engine ends the whole process when it is started as root with its
        // sandbox on; the person can turn the sandbox off (QTWEBENGINE_DISABLE_SANDBOX=1).
        rootWithSandbox,
        // The engine shares its GL context with the application's, which Qt only makes when
        // Qt::AA_ShareOpenGLContexts is set before the application object; without it the
        // engine crashes on its first page.
        noSharedContext,
    };

    virtual ~ViewerModule() = default;

    virtual WebRefusal webRefusal() const = 0;
    // A page the preview made ready (relative resources pointed at "env-file", dark style in),
    // shown as if loaded from `pageUrl`, an "env-file" address. Other "env-file" addresses are
    // fetched through the host; nothing else loads. Never call it while webRefusal() says no.
    virtual QWidget *createHtmlView(const QByteArray &page, const QUrl &pageUrl, const QColor &background,
                                    ViewerHost host, QWidget *parent) = 0;
    // A PDF shown page after page, fitted to the width, in a scrolling view inside the returned widget;
    // nullptr when the bytes are no PDF.
    virtual QWidget *createPdfView(const QByteArray &data, const QColor &background, QWidget *parent) = 0;
    // A web page from the internet in a view whose clicked links leave through the host; a load
    // that takes longer than `loadTimeout` is stopped, and the view shows what it has.
    virtual QWidget *createBriefingView(const QUrl &url, const QColor &background,
                                        std::chrono::milliseconds loadTimeout, ViewerHost host, QWidget *parent) = 0;
};

} // namespace brevanto

#define BrevantoViewerModule_iid "app.brevanto.ViewerModule/1"
Q_DECLARE_INTERFACE(brevanto::ViewerModule, BrevantoViewerModule_iid)
