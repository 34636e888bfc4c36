/*
 * Builds a web view for one HTML page, with a profile, request filter and scheme handler of its
 * own. The constructor sets up the profile completely before the page is created on it and loaded.
 * The load then comes back through the handler, which returns the page's bytes from memory, while
 * clicked links go to the host's openLink.
 */
#include "HtmlPageView.h"

#include "EnvironmentFileSchemeHandler.h"
#include "EscapeLeavesThePage.h"
#include "OutsideLinkPage.h"

#include "files/HtmlPreviewText.h"

#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace brevanto {

namespace {

// Lets only the preview's own scheme and inline data load.
class PreviewRequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme();
        const bool allowed = scheme == QLatin1String(htmlPreviewText::scheme) || scheme == QLatin1String("data")
            || url.toString() == QLatin1String("about:blank");
        // Applies to the page's subresources too: an "https" image is blocked, an inline "data"
        // one loads. The address "about:blank" is let through by its full text, not by its scheme.
        info.block(!allowed);
    }
};

} // namespace

HtmlPageView::HtmlPageView(const QByteArray &page, const QUrl &pageUrl, const QColor &background, ViewerHost host,
                           QWidget *parent)
    : QWidget(parent)
    , m_profile(new QWebEngineProfile(this))
    , m_view(new QWebEngineView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_profile->setUrlRequestInterceptor(new PreviewRequestFilter(m_profile));
    m_profile->setHttpCacheType(QWebEngineProfile::NoCache);
    QWebEngineSettings *settings = m_profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // Copied before `host` is moved into the handler, because the page needs the callback as well.
    const std::function<void(const QUrl &)> openLink = host.openLink;
    auto *handler = new EnvironmentFileSchemeHandler(std::move(host), m_profile);
    // The key goes through the same conversion that requestStarted() applies to the request, so
    // loading `pageUrl` matches it and is served from memory.
    handler->setPage(EnvironmentFileSchemeHandler::workspacePath(pageUrl), page);
    m_profile->installUrlSchemeHandler(htmlPreviewText::scheme, handler);
    auto *webPage = new OutsideLinkPage(m_profile, openLink, m_view);
    webPage->setBackgroundColor(background);
    m_view->setPage(webPage);
    EscapeLeavesThePage::watch(m_view);
    // Served through the scheme rather than set directly, so pages of any size load.
    webPage->load(pageUrl);
}

// The page is a child of the view, so deleting the view here ends it while `m_profile` still
// exists. Left to the base class, the profile, being the older child, could be deleted first.
HtmlPageView::~HtmlPageView()
{
    // The page goes before its profile.
    delete m_view;
}

} // namespace brevanto
