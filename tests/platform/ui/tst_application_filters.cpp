// The filters that watch the whole application's events (the keyboard's page and strip
// followers, the back keys, the Tab order, the buttons' keys, the plain tooltips, the popups'
// guard) meet every object's events, among them those of objects built without run-time type
// information, as the browser engine's page item is. They pass such an object's events on and
// touch nothing of it: in the sanitized build, any checked call on it is reported and ends the
// program.
#include "ObjectWithoutTypeInformation.h"

#include "platform/ui/BackKeys.h"
#include "platform/ui/ButtonKeys.h"
#include "platform/ui/KeyboardCover.h"
#include "platform/ui/PageKeys.h"
#include "platform/ui/PlainToolTips.h"
#include "platform/ui/PopupGuard.h"
#include "platform/ui/SidewaysScrollArea.h"
#include "platform/ui/TabOrder.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>
#include "PatientWaits.h"

using namespace brevanto;

Q_DECLARE_METATYPE(std::function<QEvent *()>)

class ApplicationFiltersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Every filter of the kit that watches the whole application, as the application has them.
        m_window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(m_window.get());
        auto *strip = new SidewaysScrollArea;
        auto *inside = new QWidget;
        new QVBoxLayout(inside);
        inside->layout()->addWidget(new QPushButton(QStringLiteral("Card")));
        strip->setWidget(inside);
        column->addWidget(strip);
        column->addWidget(new QPushButton(QStringLiteral("Save")));
        BackKeys::install(m_window.get());
        ButtonKeys::install();
        PageKeys::install();
        PopupGuard::install();
        PlainToolTips::install(*qApp);
        // A cover starts the watch of focus reasons, which outlives it.
        auto *cover = new QWidget(m_window.get());
        new KeyboardCover(cover, strip);
        delete cover;
        TabOrder::keepAsDrawn(m_window.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void eventsOfAnObjectWithoutTypeInformationPass_data()
    {
        QTest::addColumn<std::function<QEvent *()>>("make");
        QTest::newRow("the focus, by Tab") << std::function<QEvent *()>(
            [] { return new QFocusEvent(QEvent::FocusIn, Qt::TabFocusReason); });
        QTest::newRow("the focus, by a click") << std::function<QEvent *()>(
            [] { return new QFocusEvent(QEvent::FocusIn, Qt::MouseFocusReason); });
        QTest::newRow("Tab") << std::function<QEvent *()>(
            [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier); });
        QTest::newRow("Escape") << std::function<QEvent *()>(
            [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier); });
        QTest::newRow("Alt+Left") << std::function<QEvent *()>(
            [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::AltModifier); });
        QTest::newRow("Space") << std::function<QEvent *()>(
            [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")); });
        QTest::newRow("a tooltip") << std::function<QEvent *()>(
            [] { return new QHelpEvent(QEvent::ToolTip, QPoint(4, 4), QPoint(40, 40)); });
        QTest::newRow("a resize") << std::function<QEvent *()>(
            [] { return new QResizeEvent(QSize(200, 100), QSize(100, 100)); });
        QTest::newRow("a move") << std::function<QEvent *()>(
            [] { return new QMoveEvent(QPoint(10, 10), QPoint(0, 0)); });
    }
    void eventsOfAnObjectWithoutTypeInformationPass()
    {
        QFETCH(std::function<QEvent *()>, make);
        QList<QEvent::Type> heard;
        QObject holder;
        QObject *item = makeObjectWithoutTypeInformation(&holder, &heard);
        const std::unique_ptr<QEvent> event(make());
        QCoreApplication::sendEvent(item, event.get());
        QCOMPARE(heard, QList<QEvent::Type>{event->type()});
    }

private:
    std::unique_ptr<QWidget> m_window;
};

QTEST_MAIN(ApplicationFiltersTest)
#include "tst_application_filters.moc"
