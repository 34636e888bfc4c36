// The onboarding tour: its page logic, and the real widgets under the offscreen platform.

#include "Names.h"
#include "Screenshot.h"

#include "onboarding/OnboardingManager.h"
#include "onboarding/OnboardingNextButton.h"
#include "onboarding/OnboardingPageView.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/OnboardingViewModel.h"
#include "platform/AppPaths.h"
#include "platform/Catalog.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NameFit.h"
#include "platform/ui/CircleButton.h"
#include "platform/ui/PageDots.h"
#include "platform/ui/StyleSheet.h"
#include "platform/ui/TextButton.h"

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include "PatientWaits.h"

using namespace brevanto;
using test::keepScreenshot;

namespace {

// The two kinds of "no name" stay apart here: QString() arrives as a display name that is present
// but empty, std::nullopt as none at all. The result is an optional because QTest checks the type
// of a row's value against its column, and the column in firstName_data() is
// std::optional<AppUser>.
std::optional<AppUser> userNamed(const std::optional<QString> &displayName)
{
    AppUser user;
    user.uid = QStringLiteral("u1");
    user.displayName = displayName;
    return user;
}

// What the presenter saw: each setPresented value, and whether the flag was already written.
struct Presenter {
    QList<bool> values;
    QList<bool> flagWhenCalled;
    // The closure keeps a pointer to this Presenter, so the Presenter has to outlive the model or
    // view that holds the binding and must not move meanwhile; the tests declare it first for
    // that. The completion flag is read inside the call, so a flag written after the tour is
    // closed would be recorded as false.
    std::function<void(bool)> binding()
    {
        return [this](bool presented) {
            values << presented;
            flagWhenCalled << OnboardingManager::shared().hasCompletedOnboarding();
        };
    }
};

// Sends one horizontal wheel event without a scroll phase. dx is given both as pixels and as
// angle; in Qt's angle units 120 is one notch of a usual wheel. A negative dx goes forward through
// the pages. sendEvent() delivers before it returns, so the caller can check the page on its next
// line.
void swipe(QWidget *target, int dx)
{
    QWheelEvent event(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), QPoint(dx, 0), QPoint(dx, 0),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

} // namespace

// QTest runs initTestCase() once, then init() and cleanup() around each test function and each
// data row. The rows share one process-wide OnboardingManager and one animation switch, so those
// two functions keep one row's outcome from reaching the next.
class OnboardingTourTest : public QObject {
    Q_OBJECT

    QTemporaryDir dataRoot;

private slots:
    void initTestCase()
    {
        // Set before a test reads or writes the completion flag. The folder belongs to the test
        // object and is deleted with it.
        qputenv("BREVANTO_DATA_ROOT", dataRoot.path().toUtf8());
        StyleSheet::install(*qApp);
    }

    void init()
    {
        // Without this the first completion() row would leave the flag true, and the later rows
        // would record true in flagWhenCalled even if the model closed the tour before writing it.
        Defaults::standard().remove(OnboardingManager::defaultsKey);
    }

    void firstName_data()
    {
        QTest::addColumn<std::optional<AppUser>>("user");
        QTest::addColumn<QString>("expected");
        const QString fallback = L("greeting_fallback_name");
        QTest::newRow("given and family name") << userNamed(QStringLiteral("Ada Lovelace")) << "Ada";
        // Splitting at each blank would give an empty first piece here; the expected name is the
        // first piece that is not empty.
        QTest::newRow("leading blanks") << userNamed(QStringLiteral("   Grace  Hopper")) << "Grace";
        QTest::newRow("one word") << userNamed(QStringLiteral("Linus")) << "Linus";
        QTest::newRow("blanks only") << userNamed(QStringLiteral("   ")) << fallback;
        QTest::newRow("empty") << userNamed(QString()) << fallback;
        QTest::newRow("no display name") << userNamed(std::nullopt) << fallback;
        // Here the user itself is missing, where the row above has a user without a name.
        QTest::newRow("nobody signed in") << std::optional<AppUser>() << fallback;
    }

    void firstName()
    {
        QFETCH(std::optional<AppUser>, user);
        QFETCH(QString, expected);
        QCOMPARE(OnboardingViewModel::firstName(user), expected);
    }

    void pagesAndLabels()
    {
        Presenter presenter;
        OnboardingViewModel model(presenter.binding());
        // The welcome page has index 0 and featurePages().at(0) belongs to index 1, so at(4) is
        // the feature page of index 5. The dots label counts from one, currentPage() from zero.
        QCOMPARE(model.pageCount(), 6);
        QCOMPARE(model.featurePages().at(0).title, L("onboarding_threads_title"));
        QCOMPARE(model.featurePages().at(4).features.at(2), L("onboarding_integrations_feature_3"));
        QCOMPARE(model.pageDotsLabel(), QStringLiteral("Page 1 of 6"));
        QVERIFY(!model.showsBack());
        // Back on the first page has to leave the index at 0, not take it to -1.
        model.back();
        QCOMPARE(model.currentPage(), 0);
        // The label is read before each step, so pages 0 to 4 are seen to say "Next"; the loop
        // ends on page 5, where the label changes.
        for (int page = 1; page < 6; ++page) {
            QCOMPARE(model.nextTitle(), QStringLiteral("Next"));
            model.next();
            QCOMPARE(model.currentPage(), page);
            QVERIFY(model.showsBack());
        }
        QCOMPARE(model.nextTitle(), QStringLiteral("Get Started"));
        QCOMPARE(model.pageDotsLabel(), QStringLiteral("Page 6 of 6"));
        // Arriving at the last page does not finish the tour; that takes one more next().
        QVERIFY(presenter.values.isEmpty());
        QVERIFY(!OnboardingManager::shared().hasCompletedOnboarding());
    }

    void completion_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Get Started after Next") << "next";
        QTest::newRow("Get Started after a swipe to the end") << "swipe";
        QTest::newRow("Skip on the welcome page") << "skip";
    }

    // Every way out writes the flag first and then closes the tour, once.
    void completion()
    {
        QFETCH(QString, how);
        Presenter presenter;
        OnboardingViewModel model(presenter.binding());
        if (how == QLatin1String("next")) {
            // Five calls go from page 0 to page 5 and the sixth finishes.
            for (int i = 0; i < 6; ++i)
                model.next();
        } else if (how == QLatin1String("swipe")) {
            model.setCurrentPage(5);
            model.next();
        } else {
            model.skip();
        }
        // Comparing whole lists also checks the count: a second call to the binding would make the
        // list longer and fail.
        QCOMPARE(presenter.values, QList<bool>{false});
        QCOMPARE(presenter.flagWhenCalled, QList<bool>{true});
        QVERIFY(OnboardingManager::shared().hasCompletedOnboarding());
    }

    // A replay after completion starts at the welcome page and finishing writes true again.
    void replayStartsAtTheWelcomePage()
    {
        // init() has just removed the flag, so an earlier completion has to be set up here.
        OnboardingManager::shared().setHasCompletedOnboarding(true);
        Presenter presenter;
        OnboardingViewModel model(presenter.binding());
        QCOMPARE(model.currentPage(), 0);
        model.skip();
        QVERIFY(OnboardingManager::shared().hasCompletedOnboarding());
    }

    // Undoes the switch in widgets(). QTest calls cleanup() even when a failed check has left the
    // test function early, so the setting cannot leak into another test.
    void cleanup() { Animations::setEnabled(true); }

    // The welcome page's greeting takes two lines at most, whatever the first name: a short one
    // whole, one written without spaces (Chinese, a run of letters) cut with "…" between
    // characters so that it and the "!" after it fit a line.
    void aLongFirstNameKeepsTheGreetingShort_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        const QList<std::pair<const char *, QString>> names = {
            {"short", QStringLiteral("Look")},
            {"Chinese, 60", test::nameIn(test::Script::chinese, 60)},
            {"Chinese, 1000", test::nameIn(test::Script::chinese, 1000)},
            {"one word of 300 letters", QString(300, u'm')},
        };
        // Four names at two widths make eight rows.
        for (const auto &[title, name] : names)
            for (int width : {600, 900})
                QTest::addRow("%s, %d px", title, width) << name << width;
    }

    void aLongFirstNameKeepsTheGreetingShort()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        WelcomePageView page(name);
        page.resize(width, 760);
        page.show();
        // The label's width and font are measured below, so the page has to be laid out on a shown
        // window first.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QLabel *greeting = page.greetingLabel();
        const QString whole = L("Welcome, %@!", {name});
        // With an empty name the greeting reads "Welcome, !", and the part before the "!" is
        // "Welcome, ", the fixed lead that the shown text must begin with.
        const QString start = L("Welcome, %@!", {QString()}).section(u'!', 0, 0);
        const QString shown = greeting->text();
        QVERIFY2(shown.startsWith(start) && shown.endsWith(u'!'), qPrintable(shown));
        // Takes out the name between the lead and the final "!". For "Welcome, Look!" that is 14 -
        // 9 - 1 = 4 characters from position 9: "Look".
        const QString shownName = shown.mid(start.size(), shown.size() - start.size() - 1);
        const QString problem = test::fitProblem(name, shownName);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        if (name.size() < 10)
            QCOMPARE(shown, whole);
        QVERIFY2(NameFit::width(shownName, greeting->font()) <= greeting->contentsRect().width(),
                 qPrintable(QStringLiteral("the name is %1 px on a line of %2")
                                .arg(NameFit::width(shownName, greeting->font()))
                                .arg(greeting->contentsRect().width())));
        // The whole-number division drops any rest smaller than a line: a height of 65 at a line
        // spacing of 30 counts as 2 lines.
        const int lines = greeting->heightForWidth(greeting->width()) / greeting->fontMetrics().lineSpacing();
        QVERIFY2(lines <= 2, qPrintable(QStringLiteral("%1 lines").arg(lines)));
    }

    // The real widgets: dots, Back, the Next label, swipes, and Skip closing the tour. Pages turn
    // at once here, so that the pictures show whole pages.
    void widgets()
    {
        Animations::setEnabled(false);
        Presenter presenter;
        OnboardingView view(presenter.binding());
        view.resize(900, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The cast gives null for a page of another class, and the check after it leaves the test
        // before the pointer is used.
        auto *welcome = qobject_cast<WelcomePageView *>(view.pager()->currentWidget());
        QVERIFY(welcome);
        QCOMPARE(welcome->greetingLabel()->text(), L("Welcome, %@!", {L("greeting_fallback_name")}));
        QCOMPARE(view.pageDots()->count(), 6);
        QCOMPARE(view.pageDots()->accessibleName(), QStringLiteral("Page 1 of 6"));
        QVERIFY(!view.backButton()->isVisible());
        QVERIFY(view.nextButton()->showsChevron());
        keepScreenshot(&view, QStringLiteral("onboarding-welcome"));

        QTest::mouseClick(view.nextButton(), Qt::LeftButton);
        QCOMPARE(view.pager()->currentIndex(), 1);
        QCOMPARE(view.pageDots()->current(), 1);
        QVERIFY(view.backButton()->isVisible());
        auto *threads = qobject_cast<OnboardingPageView *>(view.pager()->currentWidget());
        QVERIFY(threads);
        QCOMPARE(threads->titleLabel()->text(), L("onboarding_threads_title").toUpper());
        keepScreenshot(&view, QStringLiteral("onboarding-threads"));

        QTest::mouseClick(view.backButton(), Qt::LeftButton);
        QCOMPARE(view.pager()->currentIndex(), 0);

        // A swipe adds up to one notch before it turns the page, and stops at the last page.
        swipe(&view, -60);
        // Half a notch must not turn the page but must be remembered: the second -60 brings the
        // sum to -120 and turns it.
        QCOMPARE(view.model().currentPage(), 0);
        swipe(&view, -60);
        QCOMPARE(view.model().currentPage(), 1);
        // From page 1 four of these eight swipes reach page 5. The other four must neither pass
        // the end nor finish the tour, which the empty presenter list below confirms.
        for (int i = 0; i < 8; ++i)
            swipe(&view, -120);
        QCOMPARE(view.pager()->currentIndex(), 5);
        QCOMPARE(view.pageDots()->accessibleName(), QStringLiteral("Page 6 of 6"));
        QVERIFY(!view.nextButton()->showsChevron());
        QCOMPARE(view.nextButton()->text(), QStringLiteral("Get Started"));
        keepScreenshot(&view, QStringLiteral("onboarding-last"));
        QVERIFY(presenter.values.isEmpty());

        QTest::mouseClick(view.skipButton(), Qt::LeftButton);
        QCOMPARE(presenter.values, QList<bool>{false});
        QVERIFY(OnboardingManager::shared().hasCompletedOnboarding());
    }
};

// Widgets need the QApplication that this macro creates. The .moc include is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(OnboardingTourTest)
#include "tst_onboarding_tour.moc"
