// The executable as a person launches it: it paints its window before it loads the application,
// then the application takes that window over; without the application's library it says so;
// a second launch gives its links to the running instance and shows nothing.
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>
#include "PatientWaits.h"

using namespace brevanto;

namespace {

const QString executable = QStringLiteral(BREVANTO_APP_DIR "/brevanto");

QProcessEnvironment environment(const QTemporaryDir &data)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BREVANTO_DATA_ROOT"), data.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), data.path());
    return env;
}

// The libraries the dynamic loader records for `file`.
QString neededLibraries(const QString &file)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {file});
    return ldd.waitForFinished(30000) ? QString::fromUtf8(ldd.readAllStandardOutput()) : QString();
}

} // namespace

class StartTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What the executable maps before its first frame: Qt's widgets, not the application's stack.
    void theExecutableNeedsOnlyQtWidgets()
    {
        const QString listing = neededLibraries(executable);
        QVERIFY2(listing.contains(QLatin1String("libQt6Widgets")), qPrintable(listing));
        for (const char *library : {"libQt6Network", "libcurl", "libqt6keychain", "libQt6HttpServer", "libQt6WebSockets",
                                    "libQCoro", "libQt6WebEngine", "libQt6Pdf", "libQt6Quick"})
            QVERIFY2(!listing.contains(QLatin1String(library)), qPrintable(QLatin1String(library) + QStringLiteral(" in:\n") + listing));
        const QString application = neededLibraries(QStringLiteral(BREVANTO_APP_DIR "/libbrevanto_application.so"));
        QVERIFY2(application.contains(QLatin1String("libQt6Network")), qPrintable(application));
    }

    // The first frame, then the application's own content in the same window: the process ends
    // after that content painted, as the start-up benchmark runs it.
    void theApplicationTakesOverTheFirstWindow()
    {
        QTemporaryDir data;
        QProcessEnvironment env = environment(data);
        env.insert(QStringLiteral("BREVANTO_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("screen"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(executable, {});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().contains("first-frame rss-kb "));
    }

    void withoutItsLibraryTheWindowSaysSo()
    {
        QTemporaryDir data;
        const QString copy = data.filePath(QStringLiteral("brevanto"));
        QVERIFY(QFile::copy(executable, copy));
        QProcess process;
        process.setProcessEnvironment(environment(data));
        process.start(copy, {});
        QVERIFY(process.waitForStarted());
        QByteArray output;
        QTRY_VERIFY((output += process.readAllStandardOutput()).contains("[Start] cannot load the application"));
        // It stays up with the message on screen rather than ending or crashing.
        QTest::qWait(200);
        QCOMPARE(process.state(), QProcess::Running);
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
    }

    void aSecondLaunchHandsItsLinksOver()
    {
        QTemporaryDir data;
        SingleInstance running(data.filePath(QStringLiteral("brevanto.sock")));
        QVERIFY(running.claimOrHandOver({}));
        QSignalSpy handed(&running, &SingleInstance::handedOver);
        QProcess process;
        process.setProcessEnvironment(environment(data));
        const QString link = QStringLiteral("brevanto://startThread?attachment=a%20b.png");
        process.start(executable, {link});
        QVERIFY(process.waitForStarted());
        QTRY_COMPARE(handed.count(), 1);
        QCOMPARE(handed.first().first().toStringList(), QStringList{link});
        QTRY_COMPARE(process.state(), QProcess::NotRunning);
        QCOMPARE(process.exitCode(), 0);
    }

    // No socket can be listened on in the runtime folder: the application starts anyway, alone,
    // and says on the console why a later launch's links will not reach it.
    void withoutItsSocketTheApplicationRunsAlone()
    {
        QTemporaryDir data;
        // Too deep for a socket's address, not for the folder itself.
        const QString runtime = data.filePath(QString(70, QLatin1Char('r')) + QLatin1Char('/') + QString(40, QLatin1Char('t')));
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment env = environment(data);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(executable, {});
        QVERIFY(process.waitForStarted());
        QByteArray output;
        QTRY_VERIFY2((output += process.readAllStandardOutput()).contains("[Start] Running alone: "),
                                  output.constData());
        QVERIFY2(output.contains("longer than the system allows"), output.constData());
        QTest::qWait(200);
        QCOMPARE(process.state(), QProcess::Running);
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
    }

    // Launches at the same moment, each with a link: one instance stays, and it received every
    // link, its own and those of the launches that ended.
    void simultaneousLaunchesLeaveOneInstance()
    {
        constexpr int launches = 8;
        for (int round = 0; round < 2; ++round) {
            QTemporaryDir data;
            std::vector<std::unique_ptr<QProcess>> processes;
            for (int i = 0; i < launches; ++i) {
                auto process = std::make_unique<QProcess>();
                process->setProcessEnvironment(environment(data));
                processes.push_back(std::move(process));
            }
            for (int i = 0; i < launches; ++i)
                processes[i]->start(executable, {QStringLiteral("brevanto://startThread?attachment=f%1").arg(i)});
            const auto running = [&] {
                return int(std::count_if(processes.begin(), processes.end(),
                                         [](const auto &p) { return p->state() != QProcess::NotRunning; }));
            };
            QTRY_COMPARE_WITH_TIMEOUT(running(), 1, 60000);
            // Settled: none of the others is still on its way to listening.
            QTest::qWait(1000);
            QCOMPARE(running(), 1);
            QProcess *instance = nullptr;
            for (const auto &process : processes) {
                if (process->state() != QProcess::NotRunning)
                    instance = process.get();
                else
                    QCOMPARE(process->exitCode(), 0);
            }
            QByteArray output;
            for (int i = 0; i < launches; ++i) {
                const QByteArray line = "[DeepLink] Received URL: brevanto://startThread?attachment=f" + QByteArray::number(i) + '\n';
                QTRY_VERIFY2((output += instance->readAllStandardOutput()).contains(line), line.constData());
            }
            for (const auto &process : processes) {
                process->terminate();
                process->waitForFinished(10000);
            }
        }
    }
};

QTEST_GUILESS_MAIN(StartTest)
#include "tst_start.moc"
