/*
 * Shows a PDF through a page widget made by the viewer module, or a message card without that
 * module; the constructor and later updates share one path, `setData`.
 */
#include "PDFPreviewView.h"

#include "FileScreenParts.h"
#include "ViewerModule.h"
#include "ViewerModuleLoader.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"

#include <QVBoxLayout>

namespace brevanto {

PDFPreviewView::PDFPreviewView(const QByteArray &data, std::function<void()> download, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_download(std::move(download))
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::background());
    setPalette(palette);
    m_layout->setContentsMargins(0, 0, 0, 0);
    setData(data);
}

void PDFPreviewView::setData(const QByteArray &data)
{
    // Equal bytes are skipped only while a page stands; without one, the same bytes are tried
    // again.
    if (m_page && data == m_data)
        return;
    ViewerModule *viewers = ViewerModuleLoader::moduleFor(ViewerModuleLoader::Use::pdf, &m_unavailable);
    if (!viewers) {
        // Built once: a repeated failure keeps the card already there.
        if (!m_message) {
            m_message = fileScreenParts::stateView(QStringLiteral("exclamationmark.triangle"), 48, AppTheme::warning(),
                                                   L("viewer_unavailable_title"), 16, m_unavailable,
                                                   m_download ? L("preview_download") : QString(), m_download);
            m_layout->addWidget(m_message);
        }
        return;
    }
    m_unavailable.clear();
    QWidget *page = viewers->createPdfView(data, AppTheme::background(), this);
    // The old page and `m_data` are left as they were, so `shownData()` still matches the page
    // shown.
    if (!page)
        return;
    delete m_message;
    m_message = nullptr;
    delete m_page;
    m_page = page;
    m_layout->addWidget(m_page);
    m_data = data;
}

} // namespace brevanto
