#pragma once

#include <QPixmap>
#include <QWidget>

namespace brevanto {

// The logo, centred, on the app background: what the window shows from its first frame until
// the account state is known.
class SplashPicture : public QWidget {
    Q_OBJECT
public:
    explicit SplashPicture(QWidget *parent = nullptr);

Q_SIGNALS:
    // Once, after the picture was first painted.
    void painted();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_logo;
    bool m_painted = false;
};

} // namespace brevanto
