#include "PDFPreviewView.h"

#include "platform/ui/AppTheme.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>

namespace brevanto {

PDFPreviewView::PDFPreviewView(const QByteArray &data, QWidget *parent)
    : QWidget(parent)
    , m_view(new QPdfView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setFrameShape(QFrame::NoFrame);
    // The view paints around its pages with the palette's dark role.
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Dark, AppTheme::background());
    m_view->setPalette(palette);
    m_view->setDocumentMargins(QMargins(24, 24, 24, 24));
    m_view->setPageSpacing(16);
    setData(data);
}

void PDFPreviewView::setData(const QByteArray &data)
{
    if (m_document && data == m_data)
        return;
    auto *buffer = new QBuffer(this);
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    auto *document = new QPdfDocument(this);
    document->load(buffer);
    if (document->status() != QPdfDocument::Status::Ready) {
        delete document;
        delete buffer;
        return;
    }
    m_view->setDocument(document);
    delete m_document;
    delete m_buffer;
    m_document = document;
    m_buffer = buffer;
    m_data = data;
}

} // namespace brevanto
