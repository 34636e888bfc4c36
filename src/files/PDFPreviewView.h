#pragma once

#include <QByteArray>
#include <QWidget>

class QBuffer;
class QPdfDocument;
class QPdfView;

namespace brevanto {

// A PDF document shown page after page, scaled to the view's width. New bytes replace the shown
// document only when they differ and form a valid PDF, so the reading position survives an
// update with the same bytes and a broken file never blanks the view.
class PDFPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit PDFPreviewView(const QByteArray &data, QWidget *parent = nullptr);

    void setData(const QByteArray &data);
    QPdfDocument *document() const { return m_document; }
    QPdfView *pdfView() const { return m_view; }
    const QByteArray &shownData() const { return m_data; }

private:
    QPdfView *m_view;
    QPdfDocument *m_document = nullptr;
    QBuffer *m_buffer = nullptr;
    QByteArray m_data;
};

} // namespace brevanto
