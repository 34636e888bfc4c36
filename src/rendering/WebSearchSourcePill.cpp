/*
 * Builds a capsule link and fills its icon in later: the constructor lays out globe, hidden
 * favicon label and title, then starts a coroutine that fetches the icon, decodes it and swaps it
 * for the globe. The coroutine outlives the call that started it, so it checks after each wait
 * that the pill still exists. A click resolves the stored address and hands it to the browser
 * opener.
 */
#include "WebSearchSourcePill.h"

#include "StyledTextView.h"

#include "platform/Catalog.h"
#include "platform/ExternalBrowser.h"
#include "platform/WebImageLoader.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/PictureReader.h"
#include "platform/ui/RoundedPanel.h"
#include "platform/ui/SystemColors.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace brevanto {

namespace {
constexpr int pillIconFrame = 14;
constexpr int titleMaxWidth = 120;
// Favicons are tiny; anything larger than this is not one.
constexpr qint64 faviconCap = 1024 * 1024;

QPixmap circled(const QImage &image, qreal ratio)
{
    // Painting happens in device pixels and the ratio is set only afterwards: at ratio 2 the
    // pixmap is 28 pixels wide and shows at 14. Setting the ratio first would scale the drawing
    // twice.
    const int side = qRound(pillIconFrame * ratio);
    QPixmap out(side, side);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, side, side));
    painter.setClipPath(clip);
    painter.drawImage(QRectF(0, 0, side, side), image);
    painter.end();
    out.setDevicePixelRatio(ratio);
    return out;
}
} // namespace

WebSearchSourcePill::WebSearchSourcePill(const WebSearchResult &source, QWidget *parent)
    : ClickableRow(parent, Ring::paintedByItself)
    , m_source(source)
{
    setToolTip(source.url);
    // A blank title would leave a screen reader nothing to say, so the host stands in.
    setAccessibleName(source.title.trimmed().isEmpty() ? destination().host() : source.title);
    setAccessibleDescription(L("Opens the source in the browser"));
    connect(this, &ClickableRow::clicked, this, [this] { activate(); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 5, 8, 5);
    row->setSpacing(4);
    m_globe = new IconView(QStringLiteral("globe"), 10, SystemColors::gray(), this);
    m_globe->setFixedSize(pillIconFrame, pillIconFrame);
    m_globe->setAlignment(Qt::AlignCenter);
    row->addWidget(m_globe);
    m_favicon = new QLabel(this);
    m_favicon->setFixedSize(pillIconFrame, pillIconFrame);
    m_favicon->hide();
    row->addWidget(m_favicon);
    m_title = new StyledTextView(this);
    m_title->setSingleLine(true);
    m_title->setBaseFont(Fonts::system(10));
    m_title->setColor(AppTheme::textSecondary());
    m_title->setText(source.title);
    m_title->setMaximumWidth(titleMaxWidth);
    // The size hint depends on text and font, so this follows both. A title 80 wide gets 80, one
    // 300 wide gets 120.
    m_title->setFixedWidth(std::min(titleMaxWidth, m_title->sizeHint().width()));
    row->addWidget(m_title);
    // Comes last because the coroutine uses both icon widgets. Without a favicon address the globe
    // simply stays.
    if (const std::optional<QUrl> favicon = faviconURL(source.domain))
        loadFavicon(*favicon);
}

QUrl WebSearchSourcePill::destination() const
{
    // Strict parsing rejects a malformed address instead of repairing it into a different one.
    const QUrl url(m_source.url, QUrl::StrictMode);
    return url.isValid() && !url.isEmpty() ? url : QUrl(QStringLiteral("about:blank"));
}

QString WebSearchSourcePill::shownTitle() const
{
    return m_title->text();
}

bool WebSearchSourcePill::activate()
{
    return ExternalBrowser::open(destination());
}

QCoro::Task<> WebSearchSourcePill::loadFavicon(QUrl address)
{
    // Taken before the first wait, as the pill can be deleted during it; no member may be touched
    // until this has been checked again.
    QPointer<WebSearchSourcePill> self(this);
    QByteArray bytes;
    try {
        bytes = co_await WebImageLoader::shared().fetch(address, faviconCap);
    } catch (const std::exception &) {
    }
    // A failed fetch leaves the bytes empty and ends here, with the globe still showing.
    if (!self || bytes.isEmpty())
        co_return;
    // Read away from the main thread at the size it shows: a site's icon is a picture from the web
    // like any other, whatever its header says.
    QFuture<ReadPicture> reading = PictureReader::readInBackground(
        bytes, PictureReader::deviceBox(QSize(pillIconFrame, pillIconFrame), devicePixelRatioF()),
        PictureReader::Fit::covering);
    const QImage image = (co_await reading).image;
    if (!self || image.isNull())
        co_return;
    m_favicon->setPixmap(circled(image, devicePixelRatioF()));
    m_globe->hide();
    m_favicon->show();
    m_showsFavicon = true;
}

void WebSearchSourcePill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(capsule, whiteAt(0.1));
    QPainterPath ring;
    // One pixel inside the capsule, with the radius reduced to match: at height 24 the capsule's
    // is 12 and the ring's 11.
    ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0 - 1, height() / 2.0 - 1);
    FocusRing::paint(painter, this, ring);
}

} // namespace brevanto
