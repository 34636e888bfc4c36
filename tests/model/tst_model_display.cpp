/*
 * Checks, row by row, the text and classifications that the model's plain functions and types give
 * a user interface: cron and date wording, schedule status, log entry ids, file kinds, runtime
 * settings and agent names. Most tests come in pairs: Qt Test calls the slot ending in _data to
 * fill a table, then runs its partner once for each row, fetching columns by name. The expected
 * dates and times hold only under the zone and locale that initTestCase sets before the first row
 * runs. A recurring theme is fallback: input that can't be understood comes back unchanged instead
 * of raising an error.
 */
#include "model/Agent.h"
#include "model/Environment.h"
#include "model/FileNames.h"
#include "model/RunLog.h"
#include "model/Schedule.h"
#include "platform/Json.h"

#include <QLocale>
#include <QtTest>

#include <cstdlib>
#include <ctime>

using namespace brevanto;

namespace {

// Builds a schedule with just the fields under test. Passing nullopt differs from passing an empty
// string: an absent cron expression lets the description fall through to the dates, while an empty
// one is still used.
Schedule scheduleWith(ScheduleType type, std::optional<QString> cron, std::optional<QString> nextRun,
                      std::optional<QString> start)
{
    Schedule s;
    s.scheduleType = type;
    s.cronExpression = std::move(cron);
    s.nextRunAt = std::move(nextRun);
    s.scheduledTime = std::move(start);
    return s;
}

} // namespace

class ModelDisplay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot once, ahead of all the others, so every row sees the same settings.
    void initTestCase()
    {
        // Dates are shown in the device's locale and zone: pin both.
        qputenv("TZ", "America/New_York");
        // The C library may already have loaded the machine's own zone, so it has to read TZ
        // again. Without this, the New York times expected below could fail on a machine set to
        // another zone.
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // The five pieces are minute, hour, day of month, month and day of week. A pattern with a
    // known phrase gets wording, and one without returns as it came.
    void describeCron_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("description");
        QTest::newRow("every day") << "0 9 * * *" << "Every day at 9:00 AM";
        QTest::newRow("every evening") << "0 18 * * *" << "Every day at 6:00 PM";
        QTest::newRow("weekdays") << "0 9 * * 1-5" << "Weekdays at 9:00 AM";
        // Both 0 and 7 stand for Sunday. This row also covers hour 0, shown as 12 AM, and the next
        // covers hour 12, which stays 12 but turns to PM.
        QTest::newRow("sundays as 0") << "30 0 * * 0" << "Sundays at 12:30 AM";
        QTest::newRow("sundays as 7") << "5 12 * * 7" << "Sundays at 12:05 PM";
        QTest::newRow("mondays") << "0 9 * * 1" << "Mondays at 9:00 AM";
        QTest::newRow("monthly") << "0 9 1 * *" << "Monthly on 1st at 9:00 AM";
        QTest::newRow("every six hours") << "0 */6 * * *" << "Every 6 hours";
        // The hour step is decided before the weekday, so the 1-5 leaves no trace in the text.
        QTest::newRow("hour step wins over weekdays") << "0 */6 * * 1-5" << "Every 6 hours";
        QTest::newRow("hour step rest taken as is") << "0 */x * 3 *" << "Every x hours";
        // Monday has a phrase of its own but Tuesday has none, so the whole expression is
        // returned.
        QTest::newRow("other weekday unchanged") << "0 9 * * 2" << "0 9 * * 2";
        // An hour that isn't a plain number can't be put on a twelve-hour clock, so hour and
        // minute are joined by a colon with no AM or PM.
        QTest::newRow("hour range") << "15 9-17 * * *" << "Every day at 9-17:15";
        // The fallback returns the original string and not the pieces joined again, so the double
        // spaces survive.
        QTest::newRow("runs of spaces, kept when unchanged") << "0  9 * *  2" << "0  9 * *  2";
        QTest::newRow("runs of spaces describe like one") << " 0  9 *  * * " << "Every day at 9:00 AM";
        QTest::newRow("sixth piece ignored") << "0 9 * * * 2026" << "Every day at 9:00 AM";
        QTest::newRow("four pieces") << "0 9 * *" << "0 9 * *";
        QTest::newRow("empty") << "" << "";
        // Only spaces separate pieces. The first piece is therefore "0\t9" and the second "*",
        // which still makes five, and the time falls back to hour, colon, minute: "*:0\t9".
        QTest::newRow("tab is not a separator") << "0\t9 * * * *" << "Every day at *:0\t9";
        QTest::newRow("monthly needs every month") << "0 9 1 6 *" << "0 9 1 6 *";
        QTest::newRow("only spaces") << "     " << "     ";
        // This makes 200,000 characters. Pieces past the fifth must not change the wording, yet
        // they must come back in full when the expression is returned unchanged.
        const QString manyPieces = QStringLiteral("7 ").repeated(100000);
        QTest::newRow("many pieces after the fifth") << "0 9 * * * " + manyPieces << "Every day at 9:00 AM";
        // Here the third to fifth pieces are all 7, and the hour step still wins over them.
        QTest::newRow("many pieces, hour step") << "0 */2 " + manyPieces << "Every 2 hours";
        QTest::newRow("many pieces, unchanged") << "0 9 * * 2 " + manyPieces << "0 9 * * 2 " + manyPieces;
        // The third piece starts only after 50,000 spaces, so pieces have to be found by skipping
        // the whole run, however long.
        QTest::newRow("many pieces, fifth far out") << "0 9" + QString(50000, u' ') + "* * *  " + manyPieces
                                                    << "Every day at 9:00 AM";
    }
    void describeCron()
    {
        QFETCH(QString, expression);
        QFETCH(QString, description);
        // The namespace is needed because the test slot has the same name and would hide the free
        // function inside this class. The two format tests below do the same.
        QCOMPARE(brevanto::describeCron(expression), description);
    }

    void formatTime_data()
    {
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::addColumn<QString>("text");
        QTest::newRow("midnight") << "0" << "0" << "12:00 AM";
        QTest::newRow("morning") << "9" << "5" << "9:05 AM";
        QTest::newRow("noon") << "12" << "30" << "12:30 PM";
        QTest::newRow("afternoon") << "13" << "0" << "1:00 PM";
        QTest::newRow("last minute") << "23" << "59" << "11:59 PM";
        // There is no range check: from 13 upwards 12 is subtracted, so 25 gives 13, with PM
        // because the hour is at least 12.
        QTest::newRow("beyond the clock") << "25" << "0" << "13:00 PM";
        // Both parts are read as numbers and written afresh: "+09" becomes 9, and "007" becomes 7,
        // padded to "07".
        QTest::newRow("leading zeros and plus") << "+09" << "007" << "9:07 AM";
        // Once either part fails to read as a number, both are joined as given. The minute then
        // isn't padded, as " 9:0" in the next row shows.
        QTest::newRow("range") << "9-17" << "15" << "9-17:15";
        QTest::newRow("blank") << " 9" << "0" << " 9:0";
        // Twenty nines exceed even a 64-bit integer, so the hour is kept as text and doesn't wrap
        // round.
        QTest::newRow("too large") << "99999999999999999999" << "0" << "99999999999999999999:0";
        // This is a digit in Unicode terms, but only the ASCII digits count as a number here.
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0669") << "0" << QString::fromUtf8("\u0669:0");
        // Only digits: a line break at either end is text, not a number.
        QTest::newRow("hour with a trailing line feed") << "9\n" << "0" << "9\n:0";
        QTest::newRow("minute with a trailing line feed") << "9" << "30\n" << "9:30\n";
        QTest::newRow("leading line feed") << "\n9" << "0" << "\n9:0";
        QTest::newRow("trailing carriage return") << "9\r" << "0" << "9\r:0";
    }
    void formatTime()
    {
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        QFETCH(QString, text);
        QCOMPARE(brevanto::formatTime(hour, minute), text);
    }

    void formatScheduleDate_data()
    {
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<QString>("text");
        // New York is five hours behind UTC in early March, so 19:30 becomes 2:30 PM. Seconds and
        // fractions are dropped from the text.
        QTest::newRow("UTC, no fraction") << "2026-03-05T19:30:00Z" << "Mar 5, 2026 at 2:30 PM";
        QTest::newRow("UTC, fraction") << "2026-03-05T19:30:00.123Z" << "Mar 5, 2026 at 2:30 PM";
        QTest::newRow("long fraction") << "2026-03-05T19:30:00.123456Z" << "Mar 5, 2026 at 2:30 PM";
        // The date can move too: 09:30 at +09:00 is 00:30 UTC on March 6, which is 7:30 PM on
        // March 5 in New York.
        QTest::newRow("offset") << "2026-03-06T09:30:00+09:00" << "Mar 5, 2026 at 7:30 PM";
        // In July the difference is four hours, so 04:05 UTC is 12:05 AM on the same day.
        QTest::newRow("summer time") << "2026-07-01T04:05:00Z" << "Jul 1, 2026 at 12:05 AM";
        QTest::newRow("date only") << "2026-03-05" << "2026-03-05";
        // Without a zone the moment is undefined, so the text is returned instead of being taken
        // as local time or UTC.
        QTest::newRow("no zone") << "2026-03-05T19:30:00" << "2026-03-05T19:30:00";
        QTest::newRow("space for T") << "2026-03-05 19:30:00Z" << "2026-03-05 19:30:00Z";
        QTest::newRow("month 13") << "2026-13-05T19:30:00Z" << "2026-13-05T19:30:00Z";
        QTest::newRow("fraction point without digits") << "2026-03-05T19:30:00.Z" << "2026-03-05T19:30:00.Z";
        QTest::newRow("not a date") << "tomorrow" << "tomorrow";
        // Strict to the last character: a line feed after the zone is not part of a date.
        QTest::newRow("trailing line feed") << "2026-01-15T09:30:00Z\n" << "2026-01-15T09:30:00Z\n";
        QTest::newRow("trailing line feed after a fraction") << "2026-01-15T09:30:00.5Z\n" << "2026-01-15T09:30:00.5Z\n";
        QTest::newRow("trailing line feed after an offset") << "2026-01-15T09:30:00+01:00\n" << "2026-01-15T09:30:00+01:00\n";
    }
    void formatScheduleDate()
    {
        QFETCH(QString, timestamp);
        QFETCH(QString, text);
        QCOMPARE(brevanto::formatScheduleDate(timestamp), text);
    }

    void scheduleDescription_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("cron"); // "-": absent, here and below
        QTest::addColumn<QString>("nextRun");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("description");
        const int recurring = int(ScheduleType::recurring);
        const int once = int(ScheduleType::oneTime);
        // A next run is given as well, which shows that the cron wording takes precedence for a
        // recurring schedule.
        QTest::newRow("recurring with cron") << recurring << "0 9 * * 1-5" << "2026-03-05T19:30:00Z" << "-" << "Weekdays at 9:00 AM";
        // An empty expression is present, so it is described, as an empty text, and "Not
        // scheduled" isn't reached.
        QTest::newRow("recurring with empty cron") << recurring << "" << "-" << "-" << "";
        QTest::newRow("recurring without cron falls through") << recurring << "-" << "2026-03-05T19:30:00Z" << "-" << "Mar 5, 2026 at 2:30 PM";
        // A one-time schedule ignores its cron expression. The next run is preferred, and the
        // start time is used only when there is none, as in the row after.
        QTest::newRow("one-time shows next run first")
            << once << "0 9 * * *" << "2026-03-05T19:30:00Z" << "2026-01-01T00:00:00Z" << "Mar 5, 2026 at 2:30 PM";
        QTest::newRow("one-time start time") << once << "-" << "-" << "2026-01-01T17:00:00.5Z" << "Jan 1, 2026 at 12:00 PM";
        QTest::newRow("nothing") << once << "-" << "-" << "-" << "Not scheduled";
    }
    void scheduleDescription()
    {
        QFETCH(int, type);
        QFETCH(QString, cron);
        QFETCH(QString, nextRun);
        QFETCH(QString, start);
        QFETCH(QString, description);
        // Turns the "-" marker into an absent value, so that an empty cell can still mean a
        // present but empty string.
        const auto given = [](const QString &text) { return text == "-" ? std::nullopt : std::optional<QString>(text); };
        QCOMPARE(scheduleWith(ScheduleType(type), given(cron), given(nextRun), given(start)).scheduleDescription(),
                 description);
    }

    // The run count decides first: zero gives "Planned" even when disabled. After that enabled
    // gives "Active", and the type matters only for a disabled schedule that has run.
    void scheduleStatus_data()
    {
        QTest::addColumn<qint64>("runCount");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("color");
        QTest::newRow("never run, disabled") << qint64(0) << false << int(ScheduleType::recurring) << "Planned" << "blue";
        QTest::newRow("run, enabled") << qint64(2) << true << int(ScheduleType::oneTime) << "Active" << "green";
        QTest::newRow("run, disabled, recurring") << qint64(2) << false << int(ScheduleType::recurring) << "Disabled" << "gray";
        QTest::newRow("run, disabled, one-time") << qint64(1) << false << int(ScheduleType::oneTime) << "Completed" << "purple";
    }
    void scheduleStatus()
    {
        QFETCH(qint64, runCount);
        QFETCH(bool, enabled);
        QFETCH(int, type);
        QFETCH(QString, status);
        QFETCH(QString, color);
        Schedule s;
        s.runCount = runCount;
        s.enabled = enabled;
        s.scheduleType = ScheduleType(type);
        QCOMPARE(s.statusText(), status);
        QCOMPARE(s.statusColorName(), color);
    }

    // A log entry's identity counts what a reader sees as characters, never splitting one.
    void logEntryIdentity_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("id");
        const QString thumbs = QString::fromUtf8("\U0001F44D\U0001F3FD"); // thumbs up, medium skin tone
        const QString eAcute = QString::fromUtf8("e\u0301");               // e + combining acute
        const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        QTest::newRow("short") << "hello" << "T-hello";
        QTest::newRow("empty") << "" << "T-";
        QTest::newRow("exactly twenty") << "abcdefghijklmnopqrst" << "T-abcdefghijklmnopqrst";
        QTest::newRow("longer is cut") << "abcdefghijklmnopqrstuvwxyz" << "T-abcdefghijklmnopqrst";
        // Nineteen letters plus the emoji make twenty characters, so the emoji stays and "tail"
        // goes. Counting UTF-16 units would cut it, since it takes four of them.
        QTest::newRow("emoji with skin tone kept whole")
            << QString("abcdefghijklmnopqrs") + thumbs + "tail" << QString("T-abcdefghijklmnopqrs") + thumbs;
        QTest::newRow("combining marks count once")
            << eAcute.repeated(25) << "T-" + eAcute.repeated(20);
        // Each family is three emoji held together by two joiners, eight UTF-16 units in all, so
        // the twenty that are kept span 160 units.
        QTest::newRow("joined family counts once")
            << family.repeated(21) << "T-" + family.repeated(20);
    }
    void logEntryIdentity()
    {
        QFETCH(QString, message);
        QFETCH(QString, id);
        LogEntry entry;
        entry.time = "T";
        entry.message = message;
        QCOMPARE(entry.id(), id);
    }

    // Each path goes through all three checks, so a row also proves that the other two kinds
    // reject it. Letter case is ignored, and only the part after the last period counts.
    void fileNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind"); // 0 none, 1 image, 2 web page, 3 code
        QTest::newRow("png") << "/workspace/out/chart.png" << 1;
        QTest::newRow("capital PNG") << "PHOTO.PNG" << 1;
        QTest::newRow("mixed-case jpeg") << "a.JpEg" << 1;
        QTest::newRow("svg") << "icon.svg" << 1;
        QTest::newRow("htm in capitals") << "index.HTM" << 2;
        QTest::newRow("backup of a page") << "index.bak.html" << 2;
        QTest::newRow("C file") << "main.C" << 3;
        QTest::newRow("header") << "/src/x.H" << 3;
        QTest::newRow("swift") << "App.swift" << 3;
        QTest::newRow("tar.gz") << "backup.tar.gz" << 0;
        QTest::newRow("no period") << "Makefile" << 0;
        QTest::newRow("period only in a folder") << "/work/v1.2/README" << 0;
        QTest::newRow("trailing period") << "notes." << 0;
        // A slash at the end is passed over and the last named component is judged, so this folder
        // counts as a web page.
        QTest::newRow("trailing slash") << "/workspace/site.html/" << 2;
        QTest::newRow("hpp") << "a.hpp" << 0;
        QTest::newRow("cc") << "a.cc" << 0;
        QTest::newRow("mjs") << "a.mjs" << 0;
        QTest::newRow("kt") << "a.kt" << 0;
        QTest::newRow("empty") << "" << 0;
        // A period that starts the name marks a hidden file and not an extension, so nothing
        // follows it to classify.
        QTest::newRow("hidden file named like an image") << ".png" << 0;
        QTest::newRow("hidden page in a folder") << "/site/.html" << 0;
        QTest::newRow("image inside a hidden folder") << "/.cache/a.png" << 1;
    }
    void fileNames()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QCOMPARE(isImageFile(path), kind == 1);
        QCOMPARE(isHTMLFile(path), kind == 2);
        QCOMPARE(isCodeFile(path), kind == 3);
    }

    void runtimes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("any");
        QTest::newRow("none") << QByteArray("{}") << false;
        QTest::newRow("empty python") << QByteArray(R"({"python":""})") << false;
        QTest::newRow("php only") << QByteArray(R"({"php":"8.3"})") << true;
        // The value is tested for being empty without trimming, so a single space is enough.
        QTest::newRow("blank counts") << QByteArray(R"({"go":" "})") << true;
        QTest::newRow("all empty") << QByteArray(R"({"python":"","nodejs":"","go":"","rust":"","java":"","ruby":"","php":""})") << false;
    }
    void runtimes()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, any);
        const RuntimeConfig config = RuntimeConfig::fromJson(json::parse(json));
        QCOMPARE(config.hasAnyRuntime(), any);
        // Writing must give back exactly what was read: absent keys stay out, and empty strings
        // are kept, although they don't count as a runtime.
        QCOMPARE(config.toJson(), json::parse(json).toObject());
    }

    void defaultRuntimes()
    {
        const RuntimeConfig &defaults = RuntimeConfig::defaultRuntimes();
        QVERIFY(defaults.hasAnyRuntime());
        // Compares addresses, not contents: repeated calls must return the same shared object.
        QCOMPARE(&defaults, &RuntimeConfig::defaultRuntimes());
        QCOMPARE(defaults.toJson(), json::parse(R"({"python":"3.12","nodejs":"22","go":"1.23","rust":"stable","java":"21","ruby":"3.3"})").toObject());
    }

    // Absent and empty differ: an absent model or effort shows a default, while an empty one shows
    // as empty. Known values match by exact case, and others are shown as they are.
    void agentDisplayNames_data()
    {
        QTest::addColumn<QString>("model"); // "-": absent, here and for effort
        QTest::addColumn<QString>("modelName");
        QTest::addColumn<QString>("effort");
        QTest::addColumn<QString>("effortName");
        QTest::newRow("absent") << "-" << "Default" << "-" << "Medium";
        QTest::newRow("opus") << "claude-opus-4-6" << "Claude Opus 4.6" << "minimal" << "Minimal";
        QTest::newRow("sonnet") << "claude-sonnet-4-5" << "Claude Sonnet 4.5" << "low" << "Low";
        QTest::newRow("haiku") << "claude-haiku-4-5" << "Claude Haiku 4.5" << "medium" << "Medium";
        QTest::newRow("other case") << "Claude-Opus-4-6" << "Claude-Opus-4-6" << "HIGH" << "HIGH";
        QTest::newRow("empty") << "" << "" << "" << "";
        QTest::newRow("high") << "gpt-x" << "gpt-x" << "high" << "High";
    }
    void agentDisplayNames()
    {
        QFETCH(QString, model);
        QFETCH(QString, modelName);
        QFETCH(QString, effort);
        QFETCH(QString, effortName);
        Agent agent;
        if (model != "-")
            agent.model = model;
        if (effort != "-")
            agent.reasoningEffort = effort;
        QCOMPARE(agent.modelDisplayName(), modelName);
        QCOMPARE(agent.reasoningEffortDisplayName(), effortName);
    }
};

// Runs the tests with a core application and no GUI. The moc include after it is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ModelDisplay)
#include "tst_model_display.moc"
