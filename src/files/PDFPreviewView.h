#pragma once

#include <QByteArray>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace brevanto {

// A PDF document shown page after page, scaled to the view's width, by the viewer module. New
// bytes replace the shown document only when they differ and form a valid PDF, so the reading
// position survives an update with the same bytes and a broken file never blanks the view.
// Where the module cannot be loaded, the view says so and offers Download.
class PDFPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit PDFPreviewView(const QByteArray &data, std::function<void()> download = {}, QWidget *parent = nullptr);

    void setData(const QByteArray &data);
    // The module's document view; nullptr before a valid document or without the module.
    QWidget *pageView() const { return m_page; }
    const QByteArray &shownData() const { return m_data; }
    // Why no document can be shown, in the person's words; empty when the module is there.
    const QString &unavailableMessage() const { return m_unavailable; }

private:
    QVBoxLayout *m_layout;
    std::function<void()> m_download;
    QWidget *m_page = nullptr;
    QWidget *m_message = nullptr;
    QByteArray m_data;
    QString m_unavailable;
};

} // namespace brevanto
