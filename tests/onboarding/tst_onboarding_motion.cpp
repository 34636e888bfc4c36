// How the tour's pages and the e-mail sheet's modes change on screen, with animation time stepped
// by the test.

#include "Screenshot.h"

#include "onboarding/EmailAuthView.h"
#include "onboarding/FormField.h"
#include "onboarding/OnboardingNextButton.h"
#include "onboarding/OnboardingView.h"
#include "platform/ui/CircleButton.h"
#include "platform/ui/FoldingBox.h"
#include "platform/ui/PageDots.h"
#include "platform/ui/SlideTransition.h"
#include "platform/ui/StyleSheet.h"
#include "platform/ui/TextButton.h"

#include "ManualAnimationDriver.h"

#include <QApplication>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include "PatientWaits.h"

using namespace brevanto;
using test::keepScreenshot;
using test::ManualAnimationDriver;

namespace {

FoldingBox *foldOf(QWidget *content)
{
    // Each row that comes and goes sits in its own box, or inside a holder that does.
    for (QWidget *widget = content; widget; widget = widget->parentWidget()) {
        if (auto *box = qobject_cast<FoldingBox *>(widget))
            return box;
    }
    return nullptr;
}

} // namespace

class OnboardingMotionTest : public QObject {
    Q_OBJECT

    QTemporaryDir dataRoot;

private slots:
    void initTestCase()
    {
        qputenv("BREVANTO_DATA_ROOT", dataRoot.path().toUtf8());
        StyleSheet::install(*qApp);
    }

    // Next slides the new page in while the page is already the current one; Back and the dots
    // follow, and at the end only the new page is on screen.
    void pagesSlide()
    {
        ManualAnimationDriver animations;
        OnboardingView view([](bool) {});
        view.resize(900, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        FoldingBox *back = foldOf(view.backButton());
        QVERIFY(back && back->isHidden());

        QTest::mouseClick(view.nextButton(), Qt::LeftButton);
        QCOMPARE(view.pager()->currentIndex(), 1);
        QCOMPARE(view.pageDots()->current(), 1);
        QVERIFY(view.backButton()->isVisible());
        QVERIFY(SlideTransition::running(view.pager()));
        animations.advance(120);
        QVERIFY(back->isMoving());
        QVERIFY(view.pageDots()->fillOpacity(1) < 1);
        keepScreenshot(&view, QStringLiteral("onboarding-page-turn"));

        animations.finish();
        QVERIFY(!SlideTransition::running(view.pager()));
        QVERIFY(!back->isMoving());
        QCOMPARE(back->width(), back->content()->sizeHint().width());
        QCOMPARE(view.pageDots()->fillOpacity(1), 1.0);
        QCOMPARE(view.pageDots()->fillOpacity(0), 0.3);

        QTest::mouseClick(view.backButton(), Qt::LeftButton);
        QCOMPARE(view.pager()->currentIndex(), 0);
        QVERIFY(!view.backButton()->isVisible());
        QVERIFY(back->isMoving());
        animations.finish();
        QVERIFY(back->isHidden());
    }

    // Switching to sign-up brings the name field in and takes "Forgot password?" away over
    // 0.2 s; the password rules appearing while typing show at once.
    void sheetModeSwitchEases()
    {
        ManualAnimationDriver animations;
        EmailAuthView sheet{EmailAuthViewModel::Operations{}};
        sheet.resize(520, 900);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        FoldingBox *name = foldOf(sheet.nameField());
        FoldingBox *forgot = foldOf(sheet.forgotPasswordButton());
        QVERIFY(name && forgot && name != forgot);
        const int forgotHeight = forgot->height();

        QTest::mouseClick(sheet.modeSwitch(), Qt::LeftButton);
        QVERIFY(sheet.nameField()->isVisible());
        QVERIFY(!sheet.forgotPasswordButton()->isVisible());
        animations.advance(96);
        QVERIFY(name->isMoving() && forgot->isMoving());
        QVERIFY(name->height() > 0 && name->height() < name->content()->sizeHint().height());
        QVERIFY(forgot->height() > 0 && forgot->height() < forgotHeight);
        animations.advance(128);
        QVERIFY(!name->isMoving());
        QVERIFY(forgot->isHidden());
        QCOMPARE(name->height(), name->heightForWidth(name->width()));

        sheet.passwordField()->entry()->setFocus();
        QTest::keyClicks(sheet.passwordField()->entry(), QStringLiteral("a"));
        QVERIFY(sheet.passwordRules()->isVisible());
        QVERIFY(!foldOf(sheet.passwordRules())->isMoving());
    }
};

QTEST_MAIN(OnboardingMotionTest)
#include "tst_onboarding_motion.moc"
