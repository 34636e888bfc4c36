/*
 * Checks what the profile sidebar, its rows and its usage chart show, and how the panel follows a
 * drag. The data-driven tests hand plain values to helpers such as ThreadRowModel::timeText and
 * UsageChartFigures::make, or build one widget and read its accessors. The sidebar tests fill in
 * an Actions struct, click the items and compare what the callbacks recorded, so the callbacks
 * that are set decide which mode is under test. Tests that measure layout show the widget first
 * and then poll, because sizes settle in the event loop. Manual clocks and animation drivers are
 * constructed before the widgets they affect and reach them without being passed in.
 */
#include "app/navigation/PanelDrag.h"
#include "app/navigation/ProfileMenuItemLabel.h"
#include "app/navigation/ProfileMenuView.h"
#include "app/navigation/ProfileSidebarContent.h"
#include "app/navigation/ThreadRowModel.h"
#include "app/navigation/ThreadRowView.h"
#include "app/navigation/UsageChartFigures.h"
#include "app/navigation/UsageChartView.h"
#include "app/navigation/UsageLegendRow.h"

#include "account/BillingManager.h"
#include "app/state/AppState.h"
#include "threads/ThreadsManager.h"

#include "platform/NotificationBus.h"

#include "ManualAnimationDriver.h"
#include "Names.h"
#include "ManualClock.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

#include <limits>
#include "PatientWaits.h"

using namespace brevanto;

namespace {

// Fields left out stay without a value, which is how the tests get a thread with no title, status
// or app. The default creation time is the source of the "08:00" that rowIndicatorAndOrigin
// expects, so the two have to change together.
Thread makeThread(const QString &id, std::optional<QString> title = {}, std::optional<QString> status = {},
              std::optional<QString> appId = {}, QString createdAt = QStringLiteral("2026-01-15T08:00:00Z"))
{
    Thread t;
    t.id = id;
    t.title = std::move(title);
    t.status = std::move(status);
    t.appId = std::move(appId);
    t.createdAt = std::move(createdAt);
    return t;
}

} // namespace

// Qt Test runs the private slots as test cases and feeds `x()` with the rows of `x_data()`. The
// pairing goes by name alone: rename one half and the other no longer finds its rows.
class SidebarTest : public QObject {
    Q_OBJECT

private slots:
    void timeText_data();
    void timeText();
    void rowIndicatorAndOrigin_data();
    void rowIndicatorAndOrigin();
    void rowInSelectMode();
    void rowKeepsToOneLineEach_data();
    void rowKeepsToOneLineEach();
    void usageFigures_data();
    void usageFigures();
    void usageChartOfAnEmptyStore();
    void initials_data();
    void initials();
    void selectionMode();
    void navigationMode();
    void userRowFitsItsColumn_data();
    void userRowFitsItsColumn();
    void noReviewRowWithoutAReviewService();
    void panelDrag_data();
    void panelDrag();
    void panelSpringsBack_data();
    void panelSpringsBack();
};

// A readable time falls into one of three forms: the clock time for today, "Yesterday", or month
// and day. Text that does not give a full date, time and zone yields an empty string rather than a
// guess.
void SidebarTest::timeText_data()
{
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<QString>("expected");
    // "Now" is 2026-01-15 09:30 UTC; the tests run in UTC.
    QTest::newRow("today with fraction") << "2026-01-15T08:05:09.123Z" << "08:05";
    QTest::newRow("today without fraction") << "2026-01-15T00:00:00Z" << "00:00";
    // 23:10 at two hours ahead of UTC is 21:10 UTC, still on the 15th. The offset has to be
    // applied before both the day comparison and the formatting.
    QTest::newRow("today, offset into the local day") << "2026-01-15T23:10:00+02:00" << "21:10";
    // Only nine and a half hours before "now", yet already "Yesterday": the calendar day decides,
    // not a span of 24 hours.
    QTest::newRow("yesterday") << "2026-01-14T23:59:59Z" << "Yesterday";
    QTest::newRow("two days ago") << "2026-01-13T10:00:00Z" << "Jan 13";
    QTest::newRow("another year, no year shown") << "2024-07-04T10:00:00.5Z" << "Jul 4";
    // A day in the future takes the month-and-day form too, so a clock slightly behind the service
    // does not produce a misleading time of day.
    QTest::newRow("tomorrow") << "2026-01-16T10:00:00Z" << "Jan 16";
    QTest::newRow("date without time") << "2026-01-15" << "";
    QTest::newRow("no zone") << "2026-01-15T08:00:00" << "";
    // ISO 8601 has a reading of hour 24 as the end of the day. Here it must give nothing, not
    // midnight of the 16th.
    QTest::newRow("hour out of range") << "2026-01-15T24:00:00Z" << "";
    QTest::newRow("not a date") << "soon" << "";
    QTest::newRow("empty") << "" << "";
}

void SidebarTest::timeText()
{
    QFETCH(QString, createdAt);
    QFETCH(QString, expected);
    // "Now" is an argument of this static helper, so no clock has to be installed here, unlike in
    // the tests that build a whole row.
    const QDateTime now(QDate(2026, 1, 15), QTime(9, 30), Qt::UTC);
    QCOMPARE(ThreadRowModel::timeText(createdAt, now), expected);
}

// Two things are decided separately: the status says whether the run indicator shows, and the app
// id picks the origin symbol. The status match is exact, so "Running" with a capital does not
// count; an absent or unknown app id falls back to "curlybraces".
void SidebarTest::rowIndicatorAndOrigin_data()
{
    QTest::addColumn<std::optional<QString>>("status");
    QTest::addColumn<std::optional<QString>>("appId");
    QTest::addColumn<bool>("running");
    // Compared only for rows that are not running, because the test skips the symbol while the
    // indicator is showing. The values beside the two running rows are therefore not checked.
    QTest::addColumn<QString>("symbol");

    using S = std::optional<QString>;
    QTest::newRow("active") << S(QStringLiteral("active")) << S(QStringLiteral("ios")) << true << "iphone";
    QTest::newRow("running") << S(QStringLiteral("running")) << S() << true << "curlybraces";
    QTest::newRow("capitals are not running") << S(QStringLiteral("Running")) << S(QStringLiteral("ios")) << false
                                              << "iphone";
    QTest::newRow("completed, from this app") << S(QStringLiteral("completed")) << S(QStringLiteral("ios")) << false
                                              << "iphone";
    QTest::newRow("no status, no app") << S() << S() << false << "curlybraces";
    QTest::newRow("unknown app") << S() << S(QStringLiteral("fax")) << false << "curlybraces";
    QTest::newRow("known app") << S() << S(QStringLiteral("telegram")) << false << "paperplane";
}

void SidebarTest::rowIndicatorAndOrigin()
{
    QFETCH(std::optional<QString>, status);
    QFETCH(std::optional<QString>, appId);
    QFETCH(bool, running);
    QFETCH(QString, symbol);

    // Takes effect by being constructed and is declared before the row, so it is still there when
    // the row is destroyed. The row's time text depends on which day is today.
    test::ManualClock clock;
    ThreadRowView row(ThreadRowView::State{makeThread(QStringLiteral("t1"), QStringLiteral("Plan"), status, appId)}, ThreadRowView::Actions{});
    QCOMPARE(row.showsRunIndicator(), running);
    QCOMPARE(row.iconAccessibleName(), running ? QStringLiteral("Running") : QStringLiteral("Thread origin"));
    if (!running)
        QCOMPARE(row.originSymbol(), symbol);
    QCOMPARE(row.timeText(), QStringLiteral("08:00"));
}

// Follows one row through three settings: ordinary, select mode, then select mode at compact
// width. The thread stays the same throughout, so the differences come from the state and the
// width alone.
void SidebarTest::rowInSelectMode()
{
    test::ManualClock clock;
    int taps = 0;
    QStringList chosen;
    ThreadRowView::Actions actions;
    actions.onTap = [&] { ++taps; };
    actions.onRename = [&] { chosen << QStringLiteral("rename"); };
    actions.onCopy = [&] { chosen << QStringLiteral("copy"); };
    // With no title the row must supply its own "Untitled Thread"; the thread itself stays
    // untitled.
    Thread untitled = makeThread(QStringLiteral("t1"));
    untitled.lastMessagePreview = QStringLiteral("Last words");
    ThreadRowView row(ThreadRowView::State{untitled}, actions);
    row.resize(400, 64);

    QCOMPARE(row.titleText(), QStringLiteral("Untitled Thread"));
    QCOMPARE(row.previewText(), QStringLiteral("Last words"));
    // The comparison covers order as well as content, including the empty entry that sits between
    // "Copy Thread" and "Delete".
    QCOMPARE(row.contextMenuTitles(), (QStringList{"Rename", "Copy Thread", "", "Delete"}));
    row.chooseFromContextMenu(QStringLiteral("Rename"));
    row.chooseFromContextMenu(QStringLiteral("Copy Thread"));
    QCOMPARE(chosen, (QStringList{"rename", "copy"}));

    // The flags are filled by position, so a field added to or moved within ThreadRowView::State
    // changes what this line means without a compile error. In this state the mark replaces the
    // time, and the context menu has nothing to offer.
    row.setState({untitled, false, true, true});
    QVERIFY(row.showsMark());
    QCOMPARE(row.timeText(), QString());
    QVERIFY(row.contextMenuTitles().isEmpty());
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(200, 30));
    QCOMPARE(taps, 1);

    // Compact width: no preview line.
    row.setRegularWidth(false);
    // The thread still carries "Last words"; the row merely stops showing it.
    QCOMPARE(row.previewText(), QString());
}

void SidebarTest::rowKeepsToOneLineEach_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QString>("shownPreview");

    // 68 characters three times over make 204, far more than a 420-wide list can show on one line,
    // so both texts have to be cut.
    const QString longText = QStringLiteral("A very long title that goes on and on well past the edge of the row ")
                                 .repeated(3);
    QTest::newRow("short text as it is") << "Plan" << "Done." << "Plan" << "Done.";
    QTest::newRow("line feeds read as spaces") << "First\nSecond\nThird" << "one\ntwo" << "First Second Third"
                                               << "one two";
    // A carriage return followed by a line feed must become one space, not two. The other
    // characters are a lone carriage return, the Unicode paragraph and line separators, and the
    // next-line control, which also break a line when text is laid out.
    QTest::newRow("CR LF is one space, CR and paragraph breaks too")
        << QStringLiteral("a\r\nb\rc\u2029d") << QStringLiteral("x\u2028y\u0085z") << "a b c d" << "x y z";
    QTest::newRow("five lines of a pasted task") << "1\n2\n3\n4\n5" << "" << "1 2 3 4 5" << "";
    // Here "…" is a signal to the test and not the literal text expected: where the cut falls
    // depends on the font, so the test checks the ending and a minimum length instead.
    QTest::newRow("long text ends in an ellipsis") << longText << longText + QStringLiteral("\nmore") << "…"
                                                   << "…";
}

void SidebarTest::rowKeepsToOneLineEach()
{
    QFETCH(QString, title);
    QFETCH(QString, preview);
    QFETCH(QString, shownTitle);
    QFETCH(QString, shownPreview);

    test::ManualClock clock;
    Thread thread = makeThread(QStringLiteral("t1"), title);
    // An empty preview is left unset, so the row has no preview line at all rather than a blank
    // one that could still take up height.
    if (!preview.isEmpty())
        thread.lastMessagePreview = preview;
    Thread plain = makeThread(QStringLiteral("t2"), QStringLiteral("Plan"));
    plain.lastMessagePreview = QStringLiteral("Done.");
    QWidget list;
    auto *layout = new QVBoxLayout(&list);
    auto *row = new ThreadRowView(ThreadRowView::State{thread}, ThreadRowView::Actions{});
    // The expected height is measured on a second row in the same layout. Fonts and styles differ
    // between machines, so a fixed number of pixels would not hold.
    auto *reference = new ThreadRowView(ThreadRowView::State{plain}, ThreadRowView::Actions{});
    layout->addWidget(row);
    layout->addWidget(reference);
    layout->addStretch();
    list.resize(420, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    // As tall as a row of one-line texts (without a preview: as tall as that row without one).
    if (preview.isEmpty())
        reference->setState(ThreadRowView::State{makeThread(QStringLiteral("t2"), QStringLiteral("Plan"))});
    // Polled because the layout hands out heights in the event loop. A title that kept its line
    // feeds would make the row taller than the reference.
    QTRY_COMPARE(row->height(), reference->height());
    QVERIFY(!row->shownTitle().contains(u'\n') && !row->shownPreview().contains(u'\n'));
    if (shownTitle == QStringLiteral("…")) {
        // Cut where the row ends, the rest of the line given way to the ellipsis.
        QVERIFY2(row->shownTitle().endsWith(u'…') && row->shownTitle().size() > 10, qPrintable(row->shownTitle()));
        QVERIFY2(row->shownPreview().endsWith(u'…') && row->shownPreview().size() > 10,
                 qPrintable(row->shownPreview()));
        // "more" stands after the preview's line feed, at the very end. Seeing it would mean the
        // cut was made somewhere other than at the row's edge.
        QVERIFY(!row->shownPreview().contains(QStringLiteral("more")));
    } else {
        QCOMPARE(row->shownTitle(), shownTitle);
        QCOMPARE(row->shownPreview(), shownPreview);
    }
}

// A segment is its figure divided by the tier's allowance, times the bar's length. The rows imply
// allowances of 150 for free, 1000 for pro and 5000 for max. For pro, 200 of 1000 on a 300-point
// bar gives 60 and 50 gives 15, and 1000 − 250 leaves "750 CT".
void SidebarTest::usageFigures_data()
{
    QTest::addColumn<QString>("tier");
    QTest::addColumn<QString>("tierName");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("agent");
    QTest::addColumn<qint64>("environment");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QString>("plan");
    QTest::addColumn<double>("llmWidth");
    QTest::addColumn<double>("envWidth");
    QTest::addColumn<QString>("llmValue");

    // Widths on a 300-point bar.
    QTest::newRow("empty store") << "free" << "Free" << 0ll << 0ll << 0ll << "150 CT" << "Free Plan" << 0.0 << 0.0
                                 << "0 CT";
    QTest::newRow("pro, 2.50 dollars spent") << "pro" << "Pro" << 250ll << 200ll << 50ll << "750 CT" << "Pro Plan"
                                             << 60.0 << 15.0 << "200 CT";
    QTest::newRow("over the allowance") << "pro" << "Pro" << 1200ll << 900ll << 300ll << "0 CT" << "Pro Plan"
                                        << 270.0 << 90.0 << "900 CT";
    // 450 of 150 is three times the allowance, so the segment is 900 points on a 300-point bar.
    // The helper does not clamp the width, while the remaining figure stops at 0.
    QTest::newRow("far over: segments pass the track") << "free" << "Free" << 600ll << 450ll << 150ll << "0 CT"
                                                       << "Free Plan" << 900.0 << 300.0 << "450 CT";
    // 1 of 150 would be 2 points wide; any use above zero gets at least 4. The environment figure
    // is 0 and stays at 0, so the minimum applies only to something actually spent.
    QTest::newRow("one token: the minimum segment") << "free" << "Free" << 1ll << 1ll << 0ll << "149 CT"
                                                    << "Free Plan" << 4.0 << 0.0 << "1 CT";
    QTest::newRow("header shortens, legend does not") << "max" << "Max" << 3500ll << 1500ll << 2000ll
                                                      << "1.5k CT" << "Max Plan" << 90.0 << 120.0 << "1500 CT";
    QTest::newRow("tier outside the table counts 150") << "enterprise" << "Enterprise" << 30ll << 15ll << 15ll
                                                       << "120 CT" << "Enterprise Plan" << 30.0 << 30.0 << "15 CT";
    // A credit at the end of the 64-bit range leaves the most there is, not a wrapped figure.
    QTest::newRow("credit at the end of the range") << "free" << "Free" << std::numeric_limits<qint64>::min() << 0ll
                                                    << 0ll << formatTokenCount(std::numeric_limits<qint64>::max()) + " CT"
                                                    << "Free Plan" << 0.0 << 0.0 << "0 CT";
}

void SidebarTest::usageFigures()
{
    QFETCH(QString, tier);
    QFETCH(QString, tierName);
    QFETCH(qint64, total);
    QFETCH(qint64, agent);
    QFETCH(qint64, environment);
    QFETCH(QString, remaining);
    QFETCH(QString, plan);
    QFETCH(double, llmWidth);
    QFETCH(double, envWidth);
    QFETCH(QString, llmValue);

    // These five are positional: tier, its name, then total, agent and environment. The remaining
    // figure comes from the total alone, as the row with a credit and no use shows; the segments
    // come from the other two.
    const UsageChartFigures figures = UsageChartFigures::make({tier, tierName, total, agent, environment});
    QCOMPARE(figures.remainingText, remaining);
    QCOMPARE(figures.planText, plan);
    QCOMPARE(UsageChartFigures::segmentWidth(figures.inferenceShare, 300), llmWidth);
    QCOMPARE(UsageChartFigures::segmentWidth(figures.environmentShare, 300), envWidth);
    QCOMPARE(figures.inferenceValue, llmValue);
}

void SidebarTest::usageChartOfAnEmptyStore()
{
    // Billing not read (not yet, or it failed): every figure is unknown, as the toolbar's badge
    // shows it; never the free plan's full allowance.
    BillingManager billing;
    // Contrast this with the "empty store" row of usageFigures, where zero spending on the free
    // tier gives "150 CT". The chart itself has to tell billing that was not read from billing
    // that reads zero before it asks for figures.
    UsageChartView chart(billing, Qt::magenta, Qt::blue);
    chart.resize(300, 120);
    QCOMPARE(chart.remainingText(), QStringLiteral("– CT"));
    QCOMPARE(chart.planText(), QString());
    QCOMPARE(chart.inferenceSegmentWidth(), 0.0);
    QCOMPARE(chart.environmentSegmentWidth(), 0.0);
    QCOMPARE(chart.legend().at(0)->label(), QStringLiteral("LLM Inference"));
    QCOMPARE(chart.legend().at(0)->value(), QStringLiteral("– CT"));
    QCOMPARE(chart.legend().at(1)->label(), QStringLiteral("Environments"));
    QCOMPARE(chart.legend().at(1)->value(), QStringLiteral("– CT"));
}

// The first letters of the first and last words, in capitals; words in between are skipped and
// runs of spaces count as one gap. No name and a name of spaces both give an empty string.
void SidebarTest::initials_data()
{
    QTest::addColumn<std::optional<QString>>("name");
    QTest::addColumn<QString>("expected");
    using S = std::optional<QString>;
    QTest::newRow("one word") << S(QStringLiteral("ada")) << "A";
    QTest::newRow("first and last of three, runs of spaces")
        << S(QStringLiteral("  grace   brewster  hopper ")) << "GH";
    // Upper-casing can lengthen the text: "ß" becomes "SS", so one initial may be two characters.
    // Code that assumes one character per word would cut it.
    QTest::newRow("full upper-casing") << S(QStringLiteral("ßandra")) << "SS";
    // The accent is a separate code point after the "e". Taking the first code unit alone would
    // drop it, so the initial is the whole visible character.
    QTest::newRow("a letter with its accent") << S(QStringLiteral("e\u0301mile zola")) << "E\u0301Z";
    QTest::newRow("spaces only") << S(QStringLiteral("    ")) << "";
    QTest::newRow("no name") << S() << "";
}

void SidebarTest::initials()
{
    QFETCH(std::optional<QString>, name);
    QFETCH(QString, expected);
    QCOMPARE(ProfileSidebarContent::initials(name), expected);
}

// Setting onItemSelected puts the sidebar in selection mode: no chevrons, one active item, and a
// clickable user row. Setting requestReview as well adds the review row, which brings the count to
// nine.
void SidebarTest::selectionMode()
{
    BillingManager billing;
    QList<SidebarDestination> reported;
    int reviews = 0;
    ProfileSidebarContent::Actions actions;
    actions.onItemSelected = [&](SidebarDestination d) { reported << d; };
    actions.requestReview = [&] { ++reviews; };
    ProfileSidebarContent sidebar(billing, std::nullopt, actions);

    QCOMPARE(sidebar.items().size(), 9);
    for (ProfileMenuItemLabel *item : sidebar.items()) {
        QVERIFY(!item->isActive());
        QVERIFY(!item->showsChevron());
    }
    sidebar.setActiveSelection(SidebarDestination::settings);
    QStringList active;
    for (ProfileMenuItemLabel *item : sidebar.items())
        if (item->isActive())
            active << item->text();
    QCOMPARE(active, QStringList{QStringLiteral("Settings")});

    // Item 2 reports schedules. Item 8 is the review row after "Settings", so it raises the review
    // count and reports no destination. The user row is what reports settings, which is why three
    // clicks leave two destinations.
    sidebar.items().at(2)->click();
    sidebar.items().at(8)->click();
    sidebar.userRow()->click();
    QCOMPARE(reported, (QList<SidebarDestination>{SidebarDestination::schedules, SidebarDestination::settings}));
    QCOMPARE(reviews, 1);

    // No user: no initials, "User", no e-mail line.
    QCOMPARE(sidebar.avatarText(), QString());
    QCOMPARE(sidebar.userName(), QStringLiteral("User"));
    QCOMPARE(sidebar.userEmail(), QString());
    AppUser user;
    user.displayName = QStringLiteral("Ada Lovelace");
    user.email = QStringLiteral("ada@example.com");
    sidebar.setCurrentUser(user);
    QCOMPARE(sidebar.avatarText(), QStringLiteral("AL"));
    QCOMPARE(sidebar.userName(), QStringLiteral("Ada Lovelace"));
    QCOMPARE(sidebar.userEmail(), QStringLiteral("ada@example.com"));
}

void SidebarTest::userRowFitsItsColumn_data()
{
    QTest::addColumn<QString>("name");
    // Each script is tried with a single character, with lengths around the column's width and
    // with one far beyond it, so both uncut and cut names are covered.
    for (test::Script script : test::allScripts())
        for (int characters : {1, 60, 120, 1000})
            QTest::addRow("%s, %d", test::scriptTitle(script), characters) << test::nameIn(script, characters);
}

// The user row shows a name and an address of any length within the sidebar's column, cut with
// "…" between characters where the column ends, and says whose it is to a screen reader.
void SidebarTest::userRowFitsItsColumn()
{
    QFETCH(QString, name);
    BillingManager billing;
    ProfileSidebarContent::Actions actions;
    actions.onItemSelected = [](SidebarDestination) {};
    ProfileSidebarContent sidebar(billing, std::nullopt, actions);
    sidebar.resize(280, 700);
    // It has to be on screen before anything is measured, since a hidden widget is not laid out.
    // The user is then set afterwards, so the row must also refit a layout that already exists.
    sidebar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
    AppUser user;
    user.displayName = name;
    user.email = QStringLiteral("quarterly.revenue.forecast.northern.region.board@finance-department.example.com");
    sidebar.setCurrentUser(user);
    // The screen reader gets the whole name even when the visible text is cut.
    QCOMPARE(sidebar.userRow()->accessibleName(), name);
    QTRY_VERIFY(sidebar.userRow()->width() <= sidebar.width());
    // fitProblem compares the full text with what is shown and returns a description of what is
    // wrong, or an empty string when the cut is acceptable.
    for (const auto &[whole, shown] : {std::pair(name, sidebar.shownUserName()), std::pair(*user.email, sidebar.shownUserEmail())}) {
        const QString problem = test::fitProblem(whole, shown);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    // Nothing drawn past the edge of its label.
    for (QLabel *label : sidebar.userRow()->findChildren<QLabel *>()) {
        // Hidden and empty labels draw no text and are passed over. The fractional metrics matter,
        // as whole-pixel rounding could hide a small overrun.
        if (label->isVisible() && !label->text().isEmpty())
            QVERIFY2(QFontMetricsF(label->font()).horizontalAdvance(label->text()) <= label->contentsRect().width(),
                     qPrintable(label->text()));
    }
}

// Setting navigate instead of onItemSelected gives the other mode: chevrons on the items, no user
// row, and no item marked active even though a current destination is passed in.
void SidebarTest::navigationMode()
{
    BillingManager billing;
    QList<SidebarDestination> opened;
    ProfileSidebarContent::Actions actions;
    actions.navigate = [&](SidebarDestination d) { opened << d; };
    ProfileSidebarContent sidebar(billing, SidebarDestination::threads, actions);

    QVERIFY(!sidebar.userRow());
    for (ProfileMenuItemLabel *item : sidebar.items()) {
        QVERIFY(item->showsChevron());
        QVERIFY(!item->isActive());
    }
    sidebar.items().at(0)->click();
    sidebar.items().at(6)->click();
    QCOMPARE(opened, (QList<SidebarDestination>{SidebarDestination::threads, SidebarDestination::integrations}));
}

// Where no store offers a review prompt the "Review App" row is left out instead of doing
// nothing: the window's sidebar and the profile panel end the "General" group with "Settings".
void SidebarTest::noReviewRowWithoutAReviewService()
{
    AppState appState;
    ThreadsManager threads;
    BillingManager billing;
    NotificationBus bus;
    ProfileMenuView panel(appState, threads, billing, bus, [] { return std::optional<QString>(); }, [](bool) {});
    ProfileSidebarContent::Actions selecting;
    selecting.onItemSelected = [](SidebarDestination) {};
    ProfileSidebarContent sidebar(billing, SidebarDestination::settings, selecting);
    // Both hosts are searched through their children, which is also why the last title can be
    // checked: findChildren follows the order in which children were added. Eight titles remain of
    // the nine that selectionMode sees.
    for (QWidget *host : {static_cast<QWidget *>(&panel), static_cast<QWidget *>(&sidebar)}) {
        QStringList titles;
        for (ProfileMenuItemLabel *item : host->findChildren<ProfileMenuItemLabel *>())
            titles << item->text();
        QCOMPARE(titles.size(), 8);
        QVERIFY(!titles.contains(QStringLiteral("Review App")));
        QCOMPARE(titles.last(), QStringLiteral("Settings"));
    }
    // Moves the selection off the settings item given to the constructor. Item 7 must lose its
    // mark as item 6 gains one.
    sidebar.setActiveSelection(SidebarDestination::integrations);
    QVERIFY(sidebar.items().at(6)->isActive());
    QVERIFY(!sidebar.items().at(7)->isActive());
}

// Only leftward translations move the panel, and letting go closes it only beyond 100: −150
// closes, while −100 exactly does not.
void SidebarTest::panelDrag_data()
{
    // Horizontal translations reported while dragging, the last one being where it is let go.
    QTest::addColumn<QList<double>>("moves");
    QTest::addColumn<double>("offsetBeforeRelease");
    QTest::addColumn<bool>("closes");
    QTest::newRow("80 to the left springs back") << QList<double>{-40, -80} << -80.0 << false;
    QTest::newRow("150 to the left closes") << QList<double>{-90, -150} << -150.0 << true;
    QTest::newRow("exactly 100 stays open") << QList<double>{-100} << -100.0 << false;
    QTest::newRow("to the right does not move") << QList<double>{30, 120} << 0.0 << false;
    // After −60 and −20, the 0 and the 40 are not leftward and are ignored, so the offset stays at
    // −20 instead of returning to 0.
    QTest::newRow("back past the start keeps the last leftward position")
        << QList<double>{-60, -20, 0, 40} << -20.0 << false;
}

void SidebarTest::panelDrag()
{
    QFETCH(QList<double>, moves);
    QFETCH(double, offsetBeforeRelease);
    QFETCH(bool, closes);
    PanelDrag drag;
    for (double move : moves)
        drag.changed(move);
    // Must be read before ended(), which gives the verdict from the final translation and sets the
    // offset back to 0 in the same call.
    QCOMPARE(drag.offset, offsetBeforeRelease);
    QCOMPARE(drag.ended(moves.last()), closes);
    QCOMPARE(drag.offset, 0.0);
}

void SidebarTest::panelSpringsBack_data()
{
    QTest::addColumn<int>("releasedAt");
    QTest::addColumn<bool>("closes");
    QTest::newRow("80 to the left") << -80 << false;
    QTest::newRow("150 to the left") << -150 << true;
}

// The panel follows the pointer, and when let go its content eases back over 0.2 s while the
// drag's own offset is 0 at once.
void SidebarTest::panelSpringsBack()
{
    QFETCH(int, releasedAt);
    QFETCH(bool, closes);
    // Constructed before the panel so that the panel's easing runs on this driver's time; nothing
    // moves between the advance() calls below.
    test::ManualAnimationDriver animations;
    AppState appState;
    ThreadsManager threads;
    BillingManager billing;
    NotificationBus bus;
    QList<bool> shown;
    ProfileMenuView panel(appState, threads, billing, bus, [] { return std::optional<QString>(); },
                          [&](bool show) { shown << show; });
    panel.resize(360, 600);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    const QPoint start(300, 300);
    QTest::mousePress(&panel, Qt::LeftButton, {}, start);
    QTest::mouseMove(&panel, start + QPoint(-40, 0));
    QTest::mouseMove(&panel, start + QPoint(releasedAt, 0));
    QCOMPARE(panel.shownOffset(), releasedAt);
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, start + QPoint(releasedAt, 0));
    // Two offsets are at work: dragOffset() is the drag's own and drops at once, while
    // shownOffset() is where the content is drawn and still has to ease back.
    QCOMPARE(panel.dragOffset(), 0.0);
    QCOMPARE(shown, closes ? QList<bool>{false} : QList<bool>{});

    // 96 of the 200 ms puts the content strictly between the release point and 0. The next 128
    // bring the total to 224, past the end, so it must then rest at exactly 0. Both hold for a
    // closing panel as well.
    animations.advance(96);
    QVERIFY2(panel.shownOffset() < 0 && panel.shownOffset() > releasedAt, qPrintable(QString::number(panel.shownOffset())));
    animations.advance(128);
    QCOMPARE(panel.shownOffset(), 0);
}

// The test class is declared in a source file, so the output moc generates for it has to be
// included here, after the class.
QTEST_MAIN(SidebarTest)
#include "tst_sidebar.moc"
