// The kit's transitions under stepped animation time: what shows at once, half-way and at the end.

#include "platform/ui/Animations.h"
#include "platform/ui/FadeReveal.h"
#include "platform/ui/FoldingBox.h"
#include "platform/ui/PageDots.h"
#include "platform/ui/SlideTransition.h"

#include "ManualAnimationDriver.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QLabel>
#include <QStackedWidget>
#include <QThread>
#include <QtTest>

#include <memory>
#include "PatientWaits.h"

using namespace brevanto;
using brevanto::test::ManualAnimationDriver;

namespace {

QWidget *block(QSize size, QColor colour = Qt::darkGray)
{
    auto *widget = new QWidget;
    widget->setFixedSize(size);
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    return widget;
}

// A shown window holding one folding box between two fixed neighbours.
struct BoxOnScreen {
    QWidget window;
    FoldingBox *box;
    QWidget *content;
    Qt::Orientation orientation;

    BoxOnScreen(Qt::Orientation orientation, QWidget *boxContent)
        : content(boxContent)
        , orientation(orientation)
    {
        auto *layout = new QBoxLayout(orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight,
                                      &window);
        layout->addWidget(block(QSize(20, 20)));
        box = new FoldingBox(content, orientation);
        layout->addWidget(box);
        layout->addWidget(block(QSize(20, 20)));
        layout->addStretch();
        window.resize(400, 400);
        window.show();
    }
    int extent() const { return orientation == Qt::Vertical ? box->height() : box->width(); }
};

// A shown window with one widget that comes and goes between two fixed neighbours.
struct RevealOnScreen {
    QWidget window;
    QWidget *target;
    QWidget *below;

    RevealOnScreen()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(block(QSize(20, 20)));
        target = block(QSize(100, 40));
        layout->addWidget(target);
        below = block(QSize(20, 20));
        layout->addWidget(below);
        layout->addStretch();
        window.resize(200, 200);
        window.show();
    }
};

qreal opacityOf(const QWidget *widget)
{
    const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

} // namespace

Q_DECLARE_METATYPE(brevanto::Transition)

class KitAnimations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Animations::setEnabled(true); }

    // Stepped time starts where it is made: an animation the test starts sees only the time the
    // test lets pass, even when animations on the real clock ran until just before (an earlier
    // test's leftovers on a loaded machine, their last frame a few dozen milliseconds old).
    void steppedTimeHoldsNothingFromTheRealClock()
    {
        QVariantAnimation realClock;
        realClock.setStartValue(0.0);
        realClock.setEndValue(1.0);
        realClock.setDuration(1000);
        realClock.setLoopCount(-1);
        realClock.start();
        QTRY_VERIFY(realClock.currentTime() > 0);
        QThread::msleep(40); // frames late: the machine was busy

        ManualAnimationDriver animations;
        QVariantAnimation ease;
        ease.setStartValue(0.0);
        ease.setEndValue(1.0);
        ease.setDuration(200);
        ease.start();
        animations.advance(176);
        QCOMPARE(ease.currentTime(), 176);
        animations.advance(48);
        QCOMPARE(ease.state(), QAbstractAnimation::Stopped);
        realClock.stop();
    }

    void curvesRunFromStartToEnd_data()
    {
        QTest::addColumn<Transition>("transition");
        QTest::addColumn<double>("halfTime");
        QTest::newRow("ease in out") << Transition::easeInOut(200) << 0.5;
        // Both the ease-out and the spring cover most of the way in the first half.
        QTest::newRow("ease out") << Transition::easeOut(200) << 0.7;
        QTest::newRow("standard spring") << Transition::standard() << 0.9;
    }
    void curvesRunFromStartToEnd()
    {
        QFETCH(Transition, transition);
        QFETCH(double, halfTime);
        QCOMPARE(transition.curve.valueForProgress(0), 0.0);
        QCOMPARE(transition.curve.valueForProgress(1), 1.0);
        QVERIFY(qAbs(transition.curve.valueForProgress(0.5) - halfTime) < 0.1);
        qreal previous = 0;
        for (int i = 1; i <= 100; ++i) {
            const qreal value = transition.curve.valueForProgress(i / 100.0);
            QVERIFY2(value >= previous && value <= 1.0, qPrintable(QString::number(i)));
            previous = value;
        }
    }

    void foldingBoxOpensAndFolds_data()
    {
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::newRow("vertical") << Qt::Vertical;
        QTest::newRow("horizontal") << Qt::Horizontal;
    }
    // The content shows or hides at once; the box's extent takes the transition's time.
    void foldingBoxOpensAndFolds()
    {
        QFETCH(Qt::Orientation, orientation);
        ManualAnimationDriver animations;
        BoxOnScreen screen(orientation, block(QSize(120, 80)));
        const int natural = orientation == Qt::Vertical ? 80 : 120;
        screen.box->setOpen(false);
        animations.advance(16);
        QVERIFY(screen.box->isHidden());

        screen.box->setOpen(true, Transition::easeInOut(200));
        QVERIFY(screen.content->isVisible());
        animations.advance(100);
        QVERIFY2(screen.extent() > 0 && screen.extent() < natural, qPrintable(QString::number(screen.extent())));
        animations.finish();
        QCOMPARE(screen.extent(), natural);
        QVERIFY(!screen.box->isMoving());

        screen.box->setOpen(false, Transition::easeInOut(200));
        QVERIFY(!screen.content->isVisible());
        QVERIFY(screen.box->isVisible());
        animations.advance(100);
        QVERIFY(screen.extent() > 0 && screen.extent() < natural);
        animations.finish();
        QVERIFY(screen.box->isHidden());
        QVERIFY(!screen.box->isOpen());
    }

    // A change of mind half-way turns back from where the box is, without a jump.
    void foldingBoxTurnsBackWhereItIs()
    {
        ManualAnimationDriver animations;
        BoxOnScreen screen(Qt::Vertical, block(QSize(120, 200)));
        screen.box->setOpen(false);
        screen.box->setOpen(true, Transition::easeInOut(200));
        animations.advance(100);
        const int halfOpen = screen.extent();
        screen.box->setOpen(false, Transition::easeInOut(200));
        animations.advance(16);
        QVERIFY2(screen.extent() <= halfOpen && screen.extent() > halfOpen - 20,
                 qPrintable(QStringLiteral("%1 after %2").arg(screen.extent()).arg(halfOpen)));
        animations.finish();
        QVERIFY(screen.box->isHidden());
    }

    // Rows added to the content: the box grows to the new size over the transition.
    void foldingBoxFollowsItsContent()
    {
        ManualAnimationDriver animations;
        auto *content = new QWidget;
        auto *rows = new QVBoxLayout(content);
        rows->addWidget(block(QSize(100, 40)));
        BoxOnScreen screen(Qt::Vertical, content);
        animations.advance(16);
        const int before = screen.extent();

        screen.box->followContent(Transition::easeOut(250));
        rows->addWidget(block(QSize(100, 100)));
        animations.advance(64);
        const int natural = content->sizeHint().height();
        QVERIFY(natural > before + 90);
        QVERIFY2(screen.extent() > before && screen.extent() < natural, qPrintable(QString::number(screen.extent())));
        animations.finish();
        QCOMPARE(screen.extent(), natural);
    }

    void switchedOffEverythingShowsAtOnce()
    {
        Animations::setEnabled(false);
        ManualAnimationDriver animations;
        BoxOnScreen screen(Qt::Vertical, block(QSize(120, 80)));
        screen.box->setOpen(false, Transition::easeInOut(200));
        QVERIFY(screen.box->isHidden());
        screen.box->setOpen(true, Transition::easeInOut(200));
        QVERIFY(!screen.box->isMoving());

        RevealOnScreen screen2;
        FadeReveal reveal(screen2.target, true);
        reveal.hide();
        QVERIFY(screen2.target->isHidden());
        reveal.show();
        QVERIFY(screen2.target->isVisible());
        QVERIFY(!screen2.target->graphicsEffect());

        PageDots dots(3);
        dots.show();
        dots.setCurrent(2);
        QCOMPARE(dots.fillOpacity(2), 1.0);
        QCOMPARE(dots.fillOpacity(0), 0.3);
    }

    void fadeRevealShowsAndHides_data()
    {
        QTest::addColumn<FadeReveal::WhenHidden>("whenHidden");
        QTest::newRow("hides") << FadeReveal::WhenHidden::hides;
        QTest::newRow("keeps its place") << FadeReveal::WhenHidden::keepsPlace;
    }
    // Half-way the widget is on screen and partly transparent; at the end a shown widget carries
    // no effect, and a hidden one is either gone from the layout or transparent in its place.
    void fadeRevealShowsAndHides()
    {
        QFETCH(FadeReveal::WhenHidden, whenHidden);
        const bool keepsPlace = whenHidden == FadeReveal::WhenHidden::keepsPlace;
        ManualAnimationDriver animations;
        RevealOnScreen screen;
        FadeReveal reveal(screen.target, false, whenHidden);
        animations.advance(16);
        QCOMPARE(screen.target->isHidden(), !keepsPlace);
        QCOMPARE(opacityOf(screen.target), 0.0);
        const int belowWhenHidden = screen.below->y();

        QSignalSpy settled(&reveal, &FadeReveal::settled);
        reveal.show();
        QVERIFY(reveal.isShown());
        QVERIFY(screen.target->isVisible());
        animations.advance(100);
        QVERIFY(reveal.isMoving());
        QVERIFY2(opacityOf(screen.target) > 0 && opacityOf(screen.target) < 1,
                 qPrintable(QString::number(opacityOf(screen.target))));
        QVERIFY(settled.isEmpty());
        animations.finish();
        QVERIFY(!reveal.isMoving());
        QCOMPARE(reveal.progress(), 1.0);
        QVERIFY(!screen.target->graphicsEffect());
        QCOMPARE(settled.size(), 1);
        QCOMPARE(settled.at(0).at(0).toBool(), true);
        // Only a widget that leaves the layout moves its neighbours.
        QCOMPARE(screen.below->y() != belowWhenHidden, !keepsPlace);

        reveal.hide();
        animations.advance(100);
        QVERIFY(screen.target->isVisible());
        QVERIFY(opacityOf(screen.target) > 0 && opacityOf(screen.target) < 1);
        animations.finish();
        QCOMPARE(screen.target->isHidden(), !keepsPlace);
        QCOMPARE(opacityOf(screen.target), 0.0);
        QCOMPARE(settled.size(), 2);
        QCOMPARE(settled.at(1).at(0).toBool(), false);
    }

    // A hide while the show still runs turns back from where the fade is and ends hidden, and the
    // show's end never arrives to show it again.
    void fadeRevealHideDuringShowEndsHidden()
    {
        ManualAnimationDriver animations;
        RevealOnScreen screen;
        FadeReveal reveal(screen.target, false);
        QSignalSpy settled(&reveal, &FadeReveal::settled);
        reveal.show();
        animations.advance(64);
        const qreal partway = opacityOf(screen.target);
        QVERIFY(partway > 0 && partway < 1);
        reveal.hide();
        animations.advance(16);
        QVERIFY2(opacityOf(screen.target) <= partway, qPrintable(QString::number(opacityOf(screen.target))));
        animations.finish();
        QVERIFY(screen.target->isHidden());
        QVERIFY(!reveal.isShown());
        QCOMPARE(settled.size(), 1);
        QCOMPARE(settled.at(0).at(0).toBool(), false);

        // A change without animation ends a running one at once.
        reveal.show();
        animations.advance(32);
        reveal.show(false);
        QVERIFY(!reveal.isMoving());
        QVERIFY(!screen.target->graphicsEffect());
    }

    // A banner or panel placed by hand slides between its hidden and shown places; a new place
    // while it moves turns the move towards it.
    void fadeRevealSlidesBetweenPlaces()
    {
        ManualAnimationDriver animations;
        QWidget window;
        window.resize(300, 300);
        auto *banner = new QWidget(&window);
        window.show();
        FadeReveal reveal(banner, false);
        reveal.setTransition(Transition::standard());
        reveal.setPlaces(QRect(16, 200, 268, 50), QPoint(16, 300));
        QCOMPARE(banner->size(), QSize(268, 50));
        QCOMPARE(banner->pos(), QPoint(16, 300));

        reveal.show();
        animations.advance(100);
        QVERIFY2(banner->y() > 200 && banner->y() < 300, qPrintable(QString::number(banner->y())));
        reveal.setPlaces(QRect(16, 150, 268, 50), QPoint(16, 300));
        animations.finish();
        QCOMPARE(banner->geometry(), QRect(16, 150, 268, 50));

        reveal.hide();
        animations.finish();
        QCOMPARE(banner->pos(), QPoint(16, 300));
        QVERIFY(banner->isHidden());

        // A panel that only slides keeps full opacity on its way.
        reveal.setFades(false);
        reveal.show();
        animations.advance(100);
        QVERIFY(banner->x() == 16 && banner->y() < 300);
        QCOMPARE(opacityOf(banner), 1.0);
    }

    void fadeRevealOutlivedByNothing_data()
    {
        QTest::addColumn<bool>("memberInTarget");
        QTest::newRow("member parented to the widget") << true;
        QTest::newRow("member held apart, widget deleted first") << false;
    }
    // The owner goes mid-way: the animation neither touches the deleted widget nor keeps running.
    void fadeRevealOutlivedByNothing()
    {
        QFETCH(bool, memberInTarget);
        ManualAnimationDriver animations;
        auto *screen = new RevealOnScreen;
        QPointer<FadeReveal> parented;
        std::unique_ptr<FadeReveal> apart;
        if (memberInTarget)
            parented = new FadeReveal(screen->target, true, FadeReveal::WhenHidden::hides, screen->target);
        else
            apart = std::make_unique<FadeReveal>(screen->target, true);
        FadeReveal *reveal = memberInTarget ? parented.data() : apart.get();
        reveal->hide();
        animations.advance(64);
        QVERIFY(reveal->isMoving());
        delete screen;
        QVERIFY(!parented);
        if (apart) {
            QVERIFY(!apart->isMoving());
            apart->show();
            apart->setPlaces(QRect(0, 0, 10, 10), QPoint(0, 10));
        }
        animations.finish();
        apart.reset();
    }

    // The old dot fades out while the new one fades in; turning again mid-way starts from the
    // opacities on screen.
    void pageDotsFadeTheirFills()
    {
        ManualAnimationDriver animations;
        PageDots dots(4);
        dots.show();
        dots.setCurrent(2);
        animations.advance(100);
        const qreal leaving = dots.fillOpacity(0);
        const qreal arriving = dots.fillOpacity(2);
        QVERIFY(leaving > 0.3 && leaving < 1);
        QVERIFY(arriving > 0.3 && arriving < 1);
        QCOMPARE(dots.fillOpacity(1), 0.3);

        dots.setCurrent(3);
        QCOMPARE(dots.fillOpacity(0), leaving);
        QCOMPARE(dots.fillOpacity(2), arriving);
        animations.finish();
        QCOMPARE(dots.fillOpacity(3), 1.0);
        for (int i : {0, 1, 2})
            QCOMPARE(dots.fillOpacity(i), 0.3);
    }

    // Half-way through a forward turn the old page fills the left part and the new page the right.
    void slideShowsBothPagesHalfWay()
    {
        ManualAnimationDriver animations;
        QStackedWidget pages;
        pages.addWidget(block(QSize(200, 100), Qt::red));
        pages.addWidget(block(QSize(200, 100), Qt::blue));
        pages.resize(200, 100);
        pages.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pages));

        const QPixmap outgoing = SlideTransition::picture(&pages);
        pages.setCurrentIndex(1);
        SlideTransition::start(&pages, outgoing, SlideTransition::Direction::forward, Transition::easeInOut(400));
        QVERIFY(SlideTransition::running(&pages));
        animations.advance(200);
        const QImage halfWay = pages.grab().toImage();
        QCOMPARE(halfWay.pixelColor(3, 50), QColor(Qt::red));
        QCOMPARE(halfWay.pixelColor(196, 50), QColor(Qt::blue));

        // A second turn replaces the first instead of stacking on it.
        SlideTransition::start(&pages, SlideTransition::picture(&pages), SlideTransition::Direction::backward,
                               Transition::easeInOut(400));
        QCOMPARE(pages.findChildren<SlideTransition *>().size(), 1);
        animations.finish();
        QVERIFY(!SlideTransition::running(&pages));
    }
};

QTEST_MAIN(KitAnimations)
#include "tst_animations.moc"
