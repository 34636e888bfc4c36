#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

namespace brevanto {

// A wide button with its icon at the leading edge and its title centred over the whole width,
// on a rounded fill: the look of the sign-in choices.
class LeadingIconButton : public QAbstractButton {
    Q_OBJECT
public:
    LeadingIconButton(const QString &title, const QPixmap &icon, const QColor &fill, QWidget *parent = nullptr);

    // The icon is drawn at its own size (in device-independent pixels).
    void setIcon(const QPixmap &icon);
    const QPixmap &iconPixmap() const { return m_icon; }
    QColor fillColor() const { return m_fill; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_icon;
    QColor m_fill;
};

} // namespace brevanto
