/*
 * Loads one search picture and shows it, or hides the whole button when no address gives one. The
 * fetched bytes go to m_picture, whose readFinished signal leads to pictureRead; a failed fetch
 * and an unreadable picture both end in loadFailed, which may start one more load with the
 * thumbnail's address. The veil and its spinner are independent of this and follow
 * setLoadingPreview alone.
 */
#include "WebSearchImageButton.h"

#include "platform/Catalog.h"
#include "platform/WebImageLoader.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/PictureView.h"
#include "platform/ui/RoundedPanel.h"
#include "platform/ui/SystemColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace brevanto {

namespace {
constexpr int thumbnailHeight = 120;
constexpr qreal cornerRadius = 8;
} // namespace

WebSearchImageButton::WebSearchImageButton(const WebSearchImage &image, QWidget *parent)
    : ClickableRow(parent)
    , m_image(image)
{
    setFixedHeight(thumbnailHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QString title = image.title.value_or(QString()).trimmed();
    setAccessibleName(title.isEmpty() ? L("Picture of the search") : title);
    setAccessibleDescription(L("Opens the picture"));
    connect(this, &ClickableRow::clicked, this, &WebSearchImageButton::tapped);
    m_picture = new PictureView(PictureView::Mode::fill, cornerRadius, this);
    // Lets clicks fall through to the row, which would otherwise not see them once the picture
    // covers it.
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_picture->hide();
    connect(m_picture, &PictureView::readFinished, this, &WebSearchImageButton::pictureRead);
    m_spinner = new BusyIndicator(this, 18);
    m_spinner->setColor(SystemColors::gray());
    // The veil over the picture while its preview downloads.
    m_veil = new RoundedPanel(AppTheme::scrim(), Qt::transparent, cornerRadius, this);
    m_veil->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_previewSpinner = new BusyIndicator(m_veil, 18);
    m_previewSpinner->setColor(SystemColors::white());
    m_veil->hide();
    // Not awaited: a QCoro task runs on after its Task object is dropped.
    load();
}

bool WebSearchImageButton::isLoaded() const
{
    return m_picture->hasImage();
}

void WebSearchImageButton::setLoadingPreview(bool loading)
{
    if (loading == m_loadingPreview)
        return;
    m_loadingPreview = loading;
    m_veil->setVisible(loading);
    m_veil->raise();
    update();
}

QCoro::Task<> WebSearchImageButton::load()
{
    // The button can be deleted while the fetch is suspended, so no member may be touched after it
    // until this pointer has been checked.
    QPointer<WebSearchImageButton> self(this);
    const QString address = m_useHighRes || !m_image.thumbnail ? m_image.url : *m_image.thumbnail;
    QByteArray bytes;
    bool ok = false;
    try {
        bytes = co_await WebImageLoader::shared().fetch(QUrl(address, QUrl::StrictMode));
        ok = true;
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    if (ok) {
        // Read away from the main thread; `pictureRead` goes on.
        m_picture->setImageData(bytes);
        co_return;
    }
    loadFailed();
}

void WebSearchImageButton::pictureRead()
{
    if (m_picture->hasImage()) {
        m_spinner->hide();
        m_picture->show();
        update();
        return;
    }
    loadFailed();
}

void WebSearchImageButton::loadFailed()
{
    if (m_useHighRes && m_image.thumbnail) {
        // The smaller version may still be there when the full-size one is not.
        m_useHighRes = false;
        load();
        return;
    }
    m_failed = true;
    m_spinner->hide();
    // A hidden widget takes no room in its layout, so the remaining thumbnails share the space.
    hide();
}

void WebSearchImageButton::resizeEvent(QResizeEvent *)
{
    m_picture->setGeometry(rect());
    // Both spinners are made with size 18, and the veil covers the same rectangle as the button,
    // so one size and one position serve both.
    const QSize spin = m_spinner->sizeHint();
    m_spinner->move((width() - spin.width()) / 2, (height() - spin.height()) / 2);
    m_veil->setGeometry(rect());
    m_previewSpinner->move((width() - spin.width()) / 2, (height() - spin.height()) / 2);
}

void WebSearchImageButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    if (!isLoaded())
        painter.fillPath(box, whiteAt(0.05));
}

} // namespace brevanto
