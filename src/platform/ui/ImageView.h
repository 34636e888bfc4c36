#pragma once

#include <QWidget>

class QSvgRenderer;

namespace brevanto {

// An image asset (an SVG resource such as ":/images/vorlixlogo.svg") scaled to fit a fixed frame,
// keeping its proportions.
class ImageView : public QWidget {
    Q_OBJECT
public:
    ImageView(const QString &resource, QSize frame, QWidget *parent = nullptr);

    bool isValid() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSvgRenderer *m_renderer;
};

} // namespace brevanto
