#include "HTMLPreviewView.h"

#include "EnvironmentFileSchemeHandler.h"
#include "HtmlPreviewText.h"

#include "platform/ExternalBrowser.h"
#include "platform/ui/AppTheme.h"

#include <QStringDecoder>
#include <QUuid>
#include <QVBoxLayout>
#include <QWebEnginePage>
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
        info.block(!allowed);
    }
};

// A clicked link is handed to the outside opener and never followed in the preview.
class PreviewPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (type == NavigationTypeLinkClicked) {
            ExternalBrowser::open(url);
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
};

} // namespace

HTMLPreviewView::HTMLPreviewView(const QByteArray &htmlData, std::optional<QString> environmentId,
                                 std::optional<QString> basePath, FilesManager &files, QWidget *parent)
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
    m_handler = new EnvironmentFileSchemeHandler(environmentId.value_or(QString()), files, m_profile);
    m_profile->installUrlSchemeHandler(htmlPreviewText::scheme, m_handler);
    auto *page = new PreviewPage(m_profile, m_view);
    page->setBackgroundColor(AppTheme::background());
    m_view->setPage(page);

    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(htmlData);
    if (decoder.hasError())
        return;
    const QString html = htmlPreviewText::injectDarkStyle(
        htmlPreviewText::rewriteRelativeResources(text, environmentId, basePath));
    // Served through the scheme rather than set directly, so pages of any size load. The page
    // sits in its own folder, so relative addresses the rewrite left alone still resolve there.
    const QString folder = basePath.value_or(QString());
    const QString pagePath = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral(".preview-")
        + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".html");
    m_handler->setPage(pagePath, html.toUtf8());
    page->load(QUrl(htmlPreviewText::environmentFileUrl(pagePath)));
}

HTMLPreviewView::~HTMLPreviewView()
{
    // The page goes before its profile.
    delete m_view;
}

QUrl HTMLPreviewView::pageUrl() const
{
    return m_view->url();
}

} // namespace brevanto
