// The window as it first shows: all of it on the screen it opens on.
#include "app/StartWindow.h"

#include <QMainWindow>
#include <QScreen>
#include <QtTest>

#include <memory>
#include "PatientWaits.h"

using namespace brevanto;

// Checks the first window's geometry in two ways: one test shows a real window and compares its
// frame with the screen's available area, the other feeds rooms straight to the size calculation,
// so it needs no such screen.
class StartWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The offscreen screen is smaller than the window's usual first size.
    void theFirstWindowFitsItsScreen()
    {
        std::unique_ptr<QMainWindow> window(StartWindow::create());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QRect room = window->screen()->availableGeometry();
        // The frame counts the decorations, which width() and height() in the message leave out.
        QVERIFY2(room.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1 × %2 at %3, %4 on a screen of %5 × %6")
                                .arg(window->width()).arg(window->height())
                                .arg(window->x()).arg(window->y())
                                .arg(room.width()).arg(room.height())));
    }

    void firstSizes_data()
    {
        QTest::addColumn<QSize>("room");
        QTest::addColumn<QSize>("size");
        QTest::newRow("a large screen: the usual size") << QSize(1920, 1040) << QSize(1200, 800);
        // Leaves 800 − 784 = 16 across and 570 − 522 = 48 down.
        QTest::newRow("a small screen: what it holds") << QSize(800, 570) << QSize(784, 522);
        // The minimum wins over fitting: 480 × 520 exceeds this room both ways.
        QTest::newRow("a tiny screen: the least the window takes") << QSize(400, 300) << QSize(480, 520);
        // A default QSize is invalid, −1 × −1, and must not shrink the window to the minimum.
        QTest::newRow("no screen known") << QSize() << QSize(1200, 800);
    }

    void firstSizes()
    {
        QFETCH(QSize, room);
        QFETCH(QSize, size);
        QCOMPARE(StartWindow::firstSize(room), size);
    }
};

QTEST_MAIN(StartWindowTest)
#include "tst_start_window.moc"
