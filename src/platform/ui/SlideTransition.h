#pragma once

#include "Animations.h"

#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace brevanto {

// Pages turning sideways: the page that was shown slides out while the new one slides in from
// the other side. The host (a stack of pages) switches its page at once; this picture of both
// pages lies over it for the length of the transition and lets clicks through to the new page.
class SlideTransition : public QWidget {
    Q_OBJECT
public:
    enum class Direction { forward, backward };

    // What the host shows now, backgrounds included, as the picture to slide away.
    static QPixmap picture(const QWidget *host);
    // `outgoing` is the host's picture taken before it switched pages. Does nothing when the
    // host should not animate.
    static void start(QWidget *host, const QPixmap &outgoing, Direction direction, const Transition &transition);
    // The transition now playing over `host`, if any.
    static SlideTransition *running(const QWidget *host);

    qreal progress() const { return m_progress; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SlideTransition(QWidget *host, const QPixmap &outgoing, const QPixmap &incoming, Direction direction);
    void finish();

    QPixmap m_outgoing;
    QPixmap m_incoming;
    Direction m_direction;
    qreal m_progress = 0;
    QVariantAnimation m_animation;
};

} // namespace brevanto
