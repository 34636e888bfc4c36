#pragma once

#include "AnimatedValue.h"

#include <QList>
#include <QWidget>

namespace brevanto {

// One dot per page, the current one solid white and the others faint, 8 points wide and apart.
// A change of page fades the two dots' fills into each other over 0.2 s.
class PageDots : public QWidget {
    Q_OBJECT
public:
    explicit PageDots(int count, QWidget *parent = nullptr);

    int count() const { return m_count; }
    int current() const { return m_current; }
    void setCurrent(int index);
    // How opaque a dot's fill is at this moment, for tests.
    qreal fillOpacity(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static qreal opacityFor(bool current);

    int m_count;
    int m_current = 0;
    // Each dot's opacity when the last change began; `m_fade` runs from 0 to 1 across it.
    QList<qreal> m_fadeFrom;
    AnimatedValue m_fade{1};
};

} // namespace brevanto
