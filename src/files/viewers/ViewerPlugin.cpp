#include "ViewerPlugin.h"

#include "BriefingPageView.h"
#include "EnvironmentFileSchemeHandler.h"
#include "HtmlPageView.h"
#include "PdfPageView.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPdfDocument>

#include <unistd.h>

namespace brevanto {

ViewerPlugin::ViewerPlugin(QObject *parent)
    : QObject(parent)
{
    // The module is loaded before any web view exists, which is all the engine asks.
    EnvironmentFileSchemeHandler::registerScheme();
}

ViewerModule::WebRefusal ViewerPlugin::webRefusal() const
{
    // Chromium refuses to start as root unless its sandbox is off, and it does so by ending the
    // whole process. The engine turns the sandbox off for either of these, so they are the ones
    // honoured here.
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts))
        return WebRefusal::noSharedContext;
    if (::getuid() != 0 && ::geteuid() != 0)
        return WebRefusal::none;
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return WebRefusal::none;
    if (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ').contains("--no-sandbox"))
        return WebRefusal::none;
    return WebRefusal::rootWithSandbox;
}

QWidget *ViewerPlugin::createHtmlView(const QByteArray &page, const QUrl &pageUrl, const QColor &background,
                                      ViewerHost host, QWidget *parent)
{
    if (webRefusal() != WebRefusal::none)
        return nullptr;
    return new HtmlPageView(page, pageUrl, background, std::move(host), parent);
}

QWidget *ViewerPlugin::createPdfView(const QByteArray &data, const QColor &background, QWidget *parent)
{
    // The document and the bytes it reads go with the view, which lets go of them first.
    auto *view = new PdfPageView(parent);
    auto *document = new QPdfDocument(view);
    auto *buffer = new QBuffer(document);
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    document->load(buffer);
    if (document->status() != QPdfDocument::Status::Ready) {
        delete view;
        return nullptr;
    }
    // The view paints around its pages with the palette's dark role.
    QPalette palette = view->palette();
    palette.setColor(QPalette::Dark, background);
    view->setPalette(palette);
    view->setDocumentMargins(QMargins(24, 24, 24, 24));
    view->setPageSpacing(16);
    view->setDocument(document);
    return view;
}

QWidget *ViewerPlugin::createBriefingView(const QUrl &url, const QColor &background,
                                          std::chrono::milliseconds loadTimeout, ViewerHost host, QWidget *parent)
{
    if (webRefusal() != WebRefusal::none)
        return nullptr;
    return new BriefingPageView(url, background, loadTimeout, std::move(host), parent);
}

} // namespace brevanto
