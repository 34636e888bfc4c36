// Planned tasks end to end: a signed-in account of the identity emulator, the service's stand-in
// behind both APIs, and the real stores and screens under the offscreen platform.

#include "IdentityEmulator.h"
#include "RunTask.h"
#include "Screenshot.h"
#include "SignInFixture.h"
#include "StandinService.h"

#include "account/AuthManager.h"
#include "account/UserAPIService.h"
#include "platform/IdentityService.h"
#include "platform/NotificationBus.h"
#include "platform/ui/StyleSheet.h"
#include "schedules/ScheduleDetailModel.h"
#include "schedules/ScheduleEditModel.h"
#include "schedules/SchedulesView.h"
#include "service/APIClient.h"
#include "service/SchedulesManager.h"
#include "threads/ThreadsManager.h"

#include <QApplication>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QtTest>
#include "PatientWaits.h"

using namespace brevanto;

// Takes one planned task through its whole life: an account is signed in before the test, the task
// is created in the editor, run from the detail that a row tap opens, and looked up among the
// threads. Editor, list and detail are never wired to each other here; what the editor saves turns
// up in the shared SchedulesManager, which also feeds the list. The steps build on one another, so
// they stay in one test and their order matters.
class SchedulesEndToEndTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        test::SignInFixture::signIn(QStringLiteral("ada@example.com"));
    }

    // Create a recurring task in the editor, run it now from its detail, and find its thread.
    void createRunNowAndSeeTheThread()
    {
        SchedulesManager &store = SchedulesManager::shared();
        NotificationBus bus;
        SchedulesView list(store, bus);
        list.resize(900, 640);
        list.show();
        list.setOnScreen(true);
        // The empty state arrives asynchronously, hence the polling. It is also the baseline that
        // gives the later counts of 1 their meaning.
        QTRY_COMPARE(list.model().content(), SchedulesListModel::Content::empty);

        ScheduleEditModel editor(ScheduleEditModel::Mode::create());
        test::await(editor.loadFormData());
        QVERIFY(!editor.selectedAgentId().isEmpty());
        QVERIFY(!editor.selectedEnvironmentId().isEmpty());
        editor.setName(QStringLiteral("Morning inbox digest"));
        editor.setTask(QStringLiteral("Summarise the inbox"));
        editor.setScheduleType(ScheduleType::recurring);
        // Presets are picked by position: index 2 has to stay the "0 9 * * 1-5" entry, which the
        // detail is checked against further down.
        editor.setCronExpression(editor.cronPresets().at(2).cron);
        test::await(editor.saveSchedule());
        QVERIFY2(!editor.errorMessage(), qPrintable(editor.errorMessage().value_or(QString())));
        QCOMPARE(store.schedules().size(), 1);
        // The store already holds the task once the save is awaited, but the rows may follow in a
        // later turn of the event loop, so they are polled.
        QTRY_COMPARE(list.rows().size(), 1);
        test::keepScreenshot(&list, QStringLiteral("trial-schedules-list"));

        list.model().handleRowTap(store.schedules().first());
        // A failed check leaves the test function here, so the dereference on the next line never
        // meets a null detail.
        QVERIFY(list.detail());
        ScheduleDetailModel &detail = list.detail()->model();
        QCOMPARE(detail.currentSchedule().cronExpression, std::optional<QString>(QStringLiteral("0 9 * * 1-5")));
        test::await(detail.runNow());
        QCOMPARE(detail.currentSchedule().runCount, 1);
        QVERIFY(detail.showsHistory());
        QCoreApplication::processEvents();
        test::keepScreenshot(&list, QStringLiteral("trial-schedules-detail-after-run"));

        test::await(ThreadsManager::shared().fetchThreads());
        QStringList titles;
        for (const Thread &thread : ThreadsManager::shared().threads())
            titles.append(thread.title.value_or(QString()));
        // The run's thread is recognised by its title, which equals the task's name. On failure
        // the message lists the titles that were found.
        QVERIFY2(titles.contains(QStringLiteral("Morning inbox digest")), qPrintable(titles.join(", ")));
    }
};

// Written out instead of using QTEST_MAIN so that the fixture is built after the application and
// before any test runs. Destruction goes in reverse: test object, fixture, application.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    test::SignInFixture fixture;
    SchedulesEndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_schedules_e2e.moc"
