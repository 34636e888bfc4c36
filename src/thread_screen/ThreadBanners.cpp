#include "ThreadBanners.h"

#include "ComposerModel.h"

#include "platform/Catalog.h"
#include "platform/ui/Banner.h"
#include "platform/ui/FadeReveal.h"
#include "platform/ui/SystemColors.h"

#include <QEvent>
#include <QWidget>

namespace brevanto {

using namespace Qt::StringLiterals;

ThreadBanners::ThreadBanners(ComposerModel &composer, QWidget *page)
    : QObject(page)
    , m_composer(composer)
    , m_page(page)
{
    m_errorBanner = new Banner(Banner::Kind::Error, QString(), page);
    m_errorBanner->setSymbol(u"exclamationmark.triangle.fill"_s, SystemColors::orange());
    m_errorBanner->setDismissAccessibleName(L("Dismiss error"));
    // Its close button takes it away at once, without the slide.
    connect(m_errorBanner, &Banner::dismissRequested, this, [this] {
        show(m_errorBanner, false, false);
        m_composer.dismissError();
    });
    m_outOfTokensBanner = new Banner(Banner::Kind::Warning, L("You've used all your free compute tokens"), page);
    m_outOfTokensBanner->setSymbol(u"bolt.slash.fill"_s, SystemColors::orange());
    m_outOfTokensBanner->setDismissAccessibleName(L("Dismiss"));
    connect(m_outOfTokensBanner, &Banner::dismissRequested, &composer, &ComposerModel::dismissOutOfTokens);
    // In and out across the page's bottom edge, fading on the way.
    m_errorReveal = new FadeReveal(m_errorBanner, false, FadeReveal::WhenHidden::hides, this);
    m_outOfTokensReveal = new FadeReveal(m_outOfTokensBanner, false, FadeReveal::WhenHidden::hides, this);
    for (FadeReveal *reveal : {m_errorReveal, m_outOfTokensReveal})
        reveal->setTransition(Transition::standard());
    page->installEventFilter(this);
    connect(&composer, &ComposerModel::errorChanged, this, &ThreadBanners::render);
    connect(&composer, &ComposerModel::outOfTokensChanged, this, &ThreadBanners::render);
    render();
}

void ThreadBanners::render()
{
    m_errorBanner->setMessage(m_composer.errorMessage());
    place();
    show(m_errorBanner, m_composer.isShowingError(), true);
    show(m_outOfTokensBanner, m_composer.showOutOfTokens(), true);
}

void ThreadBanners::keepAbove(QWidget *composer)
{
    m_composerWidget = composer;
    composer->installEventFilter(this);
    place();
}

bool ThreadBanners::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_page && event->type() == QEvent::Resize)
        || (watched == m_composerWidget && (event->type() == QEvent::Resize || event->type() == QEvent::Move)))
        place();
    return QObject::eventFilter(watched, event);
}

namespace {

constexpr int composerGap = 8;

// Where a banner `height` high stands on `page`: 16 from either side, 100 above the bottom and
// clear of the composer when that is taller (several lines typed, files attached); a longer text
// grows it upwards.
QRect bannerPlace(const QWidget *page, const QWidget *composer, int height)
{
    const int width = qMax(0, page->width() - 32);
    int bottom = page->height() - 100;
    if (composer)
        bottom = qMin(bottom, composer->mapTo(page, QPoint(0, 0)).y() - composerGap);
    return QRect(16, bottom - height, width, height);
}

int bannerHeight(Banner *banner, int width)
{
    return banner->hasHeightForWidth() ? banner->heightForWidth(width) : banner->sizeHint().height();
}

} // namespace

void ThreadBanners::place()
{
    const int width = qMax(0, m_page->width() - 32);
    for (Banner *banner : {m_errorBanner, m_outOfTokensBanner}) {
        const QRect place = bannerPlace(m_page, m_composerWidget, bannerHeight(banner, width));
        revealOf(banner)->setPlaces(place, QPoint(place.x(), m_page->height()));
    }
    // In front of the composer, the out-of-tokens banner in front of the error banner.
    m_errorBanner->raise();
    m_outOfTokensBanner->raise();
}

FadeReveal *ThreadBanners::revealOf(Banner *banner) const
{
    return banner == m_errorBanner ? m_errorReveal : m_outOfTokensReveal;
}

void ThreadBanners::show(Banner *banner, bool shown, bool animated)
{
    revealOf(banner)->setShown(shown, animated);
}

} // namespace brevanto
