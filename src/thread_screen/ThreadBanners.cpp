#include "ThreadBanners.h"

#include "ComposerModel.h"
#include "ScreenAnimations.h"

#include "platform/Catalog.h"
#include "platform/ui/Banner.h"
#include "platform/ui/SystemColors.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPointer>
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
    m_errorBanner->hide();
    m_outOfTokensBanner->hide();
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

bool ThreadBanners::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}

namespace {

// Where a banner `height` high stands on `page`: 16 from either side, 100 above the bottom; a
// longer text grows it upwards.
QRect bannerPlace(const QWidget *page, int height)
{
    const int width = qMax(0, page->width() - 32);
    return QRect(16, page->height() - 100 - height, width, height);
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
        const QRect place = bannerPlace(m_page, bannerHeight(banner, width));
        // A banner on its way in or out keeps moving; it only takes the new size.
        if (screenAnimation::isMoving(banner))
            banner->resize(place.size());
        else
            banner->setGeometry(place);
    }
    // In front of the composer, the out-of-tokens banner in front of the error banner.
    m_errorBanner->raise();
    m_outOfTokensBanner->raise();
}

void ThreadBanners::show(Banner *banner, bool shown, bool animated)
{
    bool &current = banner == m_errorBanner ? m_errorShown : m_outOfTokensShown;
    if (current == shown)
        return;
    current = shown;
    const int width = qMax(0, m_page->width() - 32);
    const QRect place = bannerPlace(m_page, bannerHeight(banner, width));
    // In and out across the bottom edge, fading on the way.
    const QPoint below(place.x(), m_page->height());
    if (!animated) {
        screenAnimation::stopTransition(banner);
        screenAnimation::opacityEffect(banner)->setOpacity(1.0);
        banner->setGeometry(place);
        banner->setVisible(shown);
        return;
    }
    if (shown) {
        if (!banner->isVisible()) {
            banner->move(below);
            screenAnimation::opacityEffect(banner)->setOpacity(0.0);
            banner->show();
        }
        screenAnimation::transition(banner, place.topLeft(), 1.0, Transition::standard());
        return;
    }
    QPointer<Banner> leaving(banner);
    QPointer<ThreadBanners> self(this);
    const bool isError = banner == m_errorBanner;
    screenAnimation::transition(banner, below, 0.0, Transition::standard(), [leaving, self, isError] {
        if (leaving && self && !(isError ? self->m_errorShown : self->m_outOfTokensShown))
            leaving->hide();
    });
}

} // namespace brevanto
