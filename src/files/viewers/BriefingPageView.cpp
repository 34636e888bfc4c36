#include "BriefingPageView.h"

#include "OutsideLinkPage.h"

#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace brevanto {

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
    m_view->setPage(page);
    auto *timeout = new QTimer(page);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, page, [page] { page->triggerAction(QWebEnginePage::Stop); });
    connect(page, &QWebEnginePage::loadFinished, timeout, &QTimer::stop);
    page->load(url);
    timeout->start(loadTimeout);
}

BriefingPageView::~BriefingPageView()
{
    // The page goes before its profile.
    delete m_view;
}

} // namespace brevanto
