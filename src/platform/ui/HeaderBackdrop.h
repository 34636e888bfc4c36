#pragma once

#include <QWidget>

class QSvgRenderer;

namespace brevanto {

// The picture behind a detail screen's header: an image asset scaled to fill the widget and
// cropped, fading into the window's background towards the bottom so the text on it reads.
class HeaderBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit HeaderBackdrop(const QString &resource, QWidget *parent = nullptr);

    void setResource(const QString &resource);
    const QString &resource() const { return m_resource; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_resource;
    QSvgRenderer *m_renderer;
};

} // namespace brevanto
