#include "BriefingPageView.h"

#include "EscapeLeavesThePage.h"
#include "OutsideLinkPage.h"

#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace brevanto {

namespace {

// The sheet is dark, and a page that paints no ground of its own would draw its default black
// text on it. Such a page gets the dark scheme (light default text on the sheet's ground); where
// it colours text dark itself, it gets the white ground and black default text a browser gives it. A page with a
// ground of its own is left as it is. Run when the page's structure is there and again once
// its style sheets and pictures are, in a world of its own that the page's scripts do not see.
const char *readableGroundScript = R"JS(
(function () {
    function readable() {
        var root = document.documentElement, body = document.body;
        if (!root || !body)
            return;
        function bare(element) {
            var style = getComputedStyle(element);
            var colour = style.backgroundColor;
            return style.backgroundImage === 'none'
                && (colour === 'transparent' || /^rgba\(.*,\s*0\)$/.test(colour));
        }
        if (!bare(root) || !bare(body))
            return;
        root.style.colorScheme = 'dark';
        function dark(element) {
            var parts = getComputedStyle(element).color.match(/[\d.]+/g);
            return parts && (0.299 * parts[0] + 0.587 * parts[1] + 0.114 * parts[2]) / 255 < 0.5;
        }
        var shown = [body].concat(Array.prototype.slice.call(body.querySelectorAll('*'), 0, 400));
        for (var i = 0; i < shown.length; ++i) {
            var element = shown[i];
            var hasText = Array.prototype.some.call(element.childNodes, function (node) {
                return node.nodeType === Node.TEXT_NODE && node.textContent.trim() !== '';
            });
            if (hasText && dark(element)) {
                root.style.colorScheme = 'light';
                root.style.backgroundColor = 'white';
                return;
            }
        }
    }
    readable();
    window.addEventListener('load', readable);
})();
)JS";

} // namespace

BriefingPageView::BriefingPageView(const QUrl &url, const QColor &background, std::chrono::milliseconds loadTimeout,
                                   ViewerHost host, QWidget *parent)
    : QWidget(parent)
    , m_view(new QWebEngineView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    auto *profile = new QWebEngineProfile(this);
    auto *page = new OutsideLinkPage(profile, std::move(host.openLink), m_view);
    page->setBackgroundColor(background);
    QWebEngineScript readableGround;
    readableGround.setName(QStringLiteral("readable-ground"));
    readableGround.setInjectionPoint(QWebEngineScript::DocumentReady);
    readableGround.setWorldId(QWebEngineScript::ApplicationWorld);
    readableGround.setRunsOnSubFrames(false);
    readableGround.setSourceCode(QString::fromUtf8(readableGroundScript));
    page->scripts().insert(readableGround);
    m_view->setPage(page);
    EscapeLeavesThePage::watch(m_view);
    // The time a load may take counts from when it starts: on a busy machine the page's process
    // can take longer than that to come up, and a stop before the load began stops nothing, so
    // the load would then wait on a silent server for ever.
    auto *timeout = new QTimer(page);
    timeout->setSingleShot(true);
    timeout->setInterval(loadTimeout);
    connect(timeout, &QTimer::timeout, page, [page] { page->triggerAction(QWebEnginePage::Stop); });
    connect(page, &QWebEnginePage::loadStarted, timeout, qOverload<>(&QTimer::start));
    connect(page, &QWebEnginePage::loadFinished, timeout, &QTimer::stop);
    page->load(url);
}

BriefingPageView::~BriefingPageView()
{
    // The page goes before its profile.
    delete m_view;
}

} // namespace brevanto
