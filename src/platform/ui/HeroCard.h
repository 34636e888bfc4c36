#pragma once

#include <QWidget>

namespace brevanto {

// The translucent card over a detail screen's header picture: a rounded rectangle of faint white
// with a hairline outline. The content sits inside without margins.
class HeroCard : public QWidget {
    Q_OBJECT
public:
    explicit HeroCard(qreal cornerRadius, QWidget *parent = nullptr);

    qreal cornerRadius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
};

} // namespace brevanto
