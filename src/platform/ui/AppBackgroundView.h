#pragma once

#include <QWidget>

namespace brevanto {

// The full-window background: the palette's background colour over all the space it is given.
class AppBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit AppBackgroundView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace brevanto
