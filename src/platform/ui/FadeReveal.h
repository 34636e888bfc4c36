#pragma once

#include "Animations.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVariantAnimation>

#include <optional>

class QGraphicsOpacityEffect;
class QWidget;

namespace brevanto {

// Shows and hides one widget with a fade, and optionally a slide between two places, for a
// widget that comes and goes on a screen: a greeting, a banner, a panel, an indicator. The owner
// keeps one per widget and only says shown or hidden; a change while the previous one still
// runs takes over from where the widget is. A widget nobody sees, or with the kit's animations
// off, gets there at once.
//
// A fully shown widget carries no opacity effect: effects inside effects do not paint, and an
// effect costs a redraw through a pixmap.
class FadeReveal : public QObject {
    Q_OBJECT
public:
    enum class WhenHidden {
        // Hidden for good at the end of the way out: the layout closes up and clicks pass.
        hides,
        // Stays in the layout at opacity 0, so that nothing around it moves.
        keepsPlace,
    };
    Q_ENUM(WhenHidden)

    // Starts in `shown` at once. The member belongs to its owner (parent it there, or hold it
    // by value); it never outlives its use of `target`, which may go first.
    FadeReveal(QWidget *target, bool shown, WhenHidden whenHidden = WhenHidden::hides, QObject *parent = nullptr);
    ~FadeReveal() override;

    // How a change plays out; ease-out over 0.25 s unless set.
    void setTransition(const Transition &transition) { m_transition = transition; }
    // Without fading only the slide plays (a panel that moves in over the screen).
    void setFades(bool fades);
    // For a widget placed by hand, outside any layout: where it stands while shown, and where its
    // top-left corner goes while hidden. A change while moving turns the move towards the new place.
    void setPlaces(const QRect &shown, QPoint hidden);

    // What was asked last, whether or not the way there has finished.
    bool isShown() const { return m_shown; }
    bool isMoving() const { return m_animation.state() == QAbstractAnimation::Running; }
    // 0 hidden, 1 shown, in between on the way.
    qreal progress() const { return m_progress; }

    void setShown(bool shown, bool animated = true);
    void show(bool animated = true) { setShown(true, animated); }
    void hide(bool animated = true) { setShown(false, animated); }

Q_SIGNALS:
    // The way to the state asked for is over (at once or at the end of the transition).
    void settled(bool shown);

private:
    void apply(qreal progress);
    void settle();
    QGraphicsOpacityEffect *effect();

    QPointer<QWidget> m_target;
    WhenHidden m_whenHidden;
    bool m_shown;
    bool m_fades = true;
    Transition m_transition = Transition::easeOut(250);
    struct Places {
        QRect shown;
        QPoint hidden;
    };
    std::optional<Places> m_places;
    QPointer<QGraphicsOpacityEffect> m_effect;
    qreal m_progress;
    QVariantAnimation m_animation;
};

} // namespace brevanto
