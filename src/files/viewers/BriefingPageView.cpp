#include "BriefingPageView.h"

#include "OutsideLinkPage.h"

#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace brevanto {

BriefingPageView::BriefingPageView(const QUrl &url, const QColor &background, ViewerHost host, QWidget *parent)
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
    page->load(url);
}

BriefingPageView::~BriefingPageView()
{
    // The page goes before its profile.
    delete m_view;
}

} // namespace brevanto
