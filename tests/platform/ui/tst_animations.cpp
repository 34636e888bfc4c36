// The kit's transitions under stepped animation time: what shows at once, half-way and at the end.

#include "platform/ui/Animations.h"
#include "platform/ui/FoldingBox.h"
#include "platform/ui/PageDots.h"
#include "platform/ui/SlideTransition.h"

#include "ManualAnimationDriver.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QtTest>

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

} // namespace

Q_DECLARE_METATYPE(brevanto::Transition)

class KitAnimations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Animations::setEnabled(true); }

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

        PageDots dots(3);
        dots.show();
        dots.setCurrent(2);
        QCOMPARE(dots.fillOpacity(2), 1.0);
        QCOMPARE(dots.fillOpacity(0), 0.3);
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
