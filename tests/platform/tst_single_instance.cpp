/*
 * Runs SingleInstance on real Unix sockets in temporary folders. claimOrHandOver returns true for
 * the launch that listens, and also for one that has to go on alone; it returns false once the
 * links went to a listener. aloneReason tells the two true cases apart, being empty for a
 * listener. The listener reports what it got through handedOver, which needs a running event loop,
 * so the tests wait for it with QTRY checks.
 */
#include "platform/Console.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "CallbackScope.h"
#include "PatientWaits.h"

using namespace brevanto;

class SingleInstanceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void secondLaunchHandsItsLinksToTheFirst()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("app.sock"));
        SingleInstance first(path);
        QVERIFY(first.claimOrHandOver({}));
        QSignalSpy received(&first, &SingleInstance::handedOver);

        SingleInstance second(path);
        // Two links, one with an escaped space: the exact list comparison below catches a
        // hand-over that decodes, merges or reorders them.
        const QStringList links = {QStringLiteral("brevanto://startThread?attachment=a%20b.png"),
                                   QStringLiteral("brevanto://startThread?attachment=c.txt")};
        QVERIFY(!second.claimOrHandOver(links));
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toStringList(), links);

        // A plain second launch brings the first to the front with no links.
        SingleInstance third(path);
        QVERIFY(!third.claimOrHandOver({}));
        // The spy still holds the first hand-over, so a count of 2 means that the empty list was
        // announced with a signal of its own.
        QTRY_COMPARE(received.count(), 2);
        QVERIFY(received.last().first().toStringList().isEmpty());
    }

    // A hand-over ends quietly: the links are read before the socket goes, and nothing reads the
    // socket while it closes.
    void handOverPrintsNoWarning()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("app.sock"));
        SingleInstance first(path);
        QVERIFY(first.claimOrHandOver({}));
        QSignalSpy received(&first, &SingleInstance::handedOver);
        // From here to the end of this test function, a warning with any text fails the test,
        // those printed while a hand-over is torn down included.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        for (int i = 0; i < 3; ++i) {
            SingleInstance later(path);
            QVERIFY(!later.claimOrHandOver({QStringLiteral("brevanto://startThread?attachment=%1").arg(i)}));
            // The spy is never cleared, so the count grows by one a pass: 1, 2, 3.
            QTRY_COMPARE(received.count(), i + 1);
            // The hand-over's socket goes, and with it whatever it still had to say: the server
            // alone is left.
            QTRY_VERIFY(first.findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly).size() <= 1);
        }
        QCOMPARE(received.last().first().toStringList(), QStringList{QStringLiteral("brevanto://startThread?attachment=2")});
        // Looked at once more after the last launch has been destroyed at the end of its pass,
        // this time without waiting.
        QVERIFY(first.findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly).size() <= 1);
    }

    // An instance that crashed left its socket behind: nobody answers on it, the next launch
    // replaces it and listens.
    void socketLeftByAnEndedInstanceIsReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("app.sock"));
        const QByteArray file = QFile::encodeName(path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Zeroed first, because the copy below brings the bytes of the path without a terminator;
        // the zeros after them end the string.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, file.constData(), file.size());
        // Binding creates the socket file. Without a listen call after it, a connection to that
        // file is refused.
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
        // Closing a bound descriptor does not remove its file, so the path is still taken when the
        // next instance starts.
        QVERIFY(QFileInfo::exists(path));

        SingleInstance instance(path);
        QVERIFY(instance.claimOrHandOver({}));
        // A true claim alone could also mean running alone; the empty reason shows that this
        // instance really listens.
        QCOMPARE(instance.aloneReason(), QString());
        QSignalSpy received(&instance, &SingleInstance::handedOver);
        SingleInstance second(path);
        QVERIFY(!second.claimOrHandOver({QStringLiteral("brevanto://startThread?attachment=x")}));
        QTRY_COMPARE(received.count(), 1);
    }

    // Where the socket cannot be listened on, the launch goes on alone and says why; what is in
    // the way stays as it was.
    void cannotListenGoesOnAlone_data()
    {
        QTest::addColumn<QString>("obstacle");
        // Only a fragment of the message, matched with contains, since the full text may also name
        // the path.
        QTest::addColumn<QString>("reason");
        QTest::newRow("path too long for a socket") << "long path" << "longer than the system allows";
        QTest::newRow("a folder where the socket goes") << "folder" << "is in the way and is not a socket";
        QTest::newRow("a plain file where the socket goes") << "file" << "is in the way and is not a socket";
        QTest::newRow("no lock file can be made") << "lock" << "cannot create the lock file";
    }
    void cannotListenGoesOnAlone()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("app.sock"));
        if (obstacle == QLatin1String("long path")) {
            // Adds 60 + 1 + 60 + 9 = 130 characters to the temporary folder's path, more than the
            // 108 bytes a socket address holds on Linux, while each folder name stays within the
            // usual 255. The folders are made, so that length is the only obstacle.
            path = dir.filePath(QString(60, QLatin1Char('d')) + QLatin1Char('/') + QString(60, QLatin1Char('e')) + QStringLiteral("/app.sock"));
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        } else if (obstacle == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (obstacle == QLatin1String("file")) {
            // The file object closes at the end of this block, which puts its content on disk
            // before the claim is made.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kept");
        } else {
            // A folder takes the name of the lock file, so no file can be created there.
            QVERIFY(QDir().mkpath(path + QStringLiteral(".lock")));
        }

        // Declared before the sink that captures it, and so destroyed after it.
        QStringList console;
        const test::CallbackScope sink(Console::setSink, [&](const QString &line) { console << line; });
        SingleInstance instance(path);
        QVERIFY(instance.claimOrHandOver({}));
        QVERIFY2(instance.aloneReason().contains(reason), qPrintable(instance.aloneReason()));
        // Comparing the whole list also shows that the notice is printed once and that nothing
        // else is.
        QCOMPARE(console,
                 QStringList{QStringLiteral("[Start] Running alone: links opened by a later launch will not reach this window, ")
                             + instance.aloneReason()});
        QVERIFY(instance.aloneReason().contains(path) || obstacle == QLatin1String("lock"));
        if (obstacle == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("kept"));
        }
        if (obstacle == QLatin1String("folder"))
            QVERIFY(QFileInfo(path).isDir());
    }

    // Launches at the same moment: exactly one listens, every other hands its link to it.
    void simultaneousClaimsLeaveOneListener()
    {
        constexpr int launches = 12;
        // Each round gets a new folder, so no socket or lock of the round before can decide who
        // wins.
        for (int round = 0; round < 5; ++round) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("app.sock"));
            // ready and go form a starting gate: each thread builds its instance, counts itself in
            // and spins until all 12 are there. Otherwise the first thread could finish its claim
            // before the last one had started.
            std::atomic<int> ready = 0;
            std::atomic<bool> go = false;
            std::vector<SingleInstance *> instances(launches, nullptr);
            // Holds int rather than bool because a vector of bool packs several elements into one
            // word, and threads writing neighbouring ones would race. Both vectors have their full
            // size before the threads start, so no write moves the storage.
            std::vector<int> claimed(launches, 0);
            QList<QThread *> threads;
            for (int i = 0; i < launches; ++i) {
                threads << QThread::create([&, i] {
                    auto *instance = new SingleInstance(path);
                    ++ready;
                    while (!go)
                        std::this_thread::yield();
                    claimed[i] = instance->claimOrHandOver({QStringLiteral("brevanto://startThread?attachment=%1").arg(i)});
                    // An object can only be pushed to another thread from the one it lives in, so
                    // the worker does it before it ends. From then on the main event loop serves
                    // the instance.
                    instance->moveToThread(QCoreApplication::instance()->thread());
                    instances[i] = instance;
                });
                threads.last()->start();
            }
            while (ready < launches)
                std::this_thread::yield();
            go = true;
            for (QThread *thread : threads) {
                // Waiting for the thread also makes its plain writes to claimed and instances
                // visible here.
                QVERIFY(thread->wait(30000));
                delete thread;
            }
            QCOMPARE(std::count(claimed.begin(), claimed.end(), 1), 1);
            SingleInstance *winner = instances.at(std::find(claimed.begin(), claimed.end(), 1) - claimed.begin());
            QCOMPARE(winner->aloneReason(), QString());
            QStringList received;
            // No events are processed between the last wait and this connect, so links the winner
            // has yet to read are reported after it.
            connect(winner, &SingleInstance::handedOver, this, [&](const QStringList &urls) { received << urls; });
            // Eleven entries, with the link of each of the eleven losers among them, leave no room
            // for a duplicate or for the winner's own link.
            QTRY_COMPARE(received.size(), launches - 1);
            for (int i = 0; i < launches; ++i) {
                if (!claimed.at(i))
                    QVERIFY(received.contains(QStringLiteral("brevanto://startThread?attachment=%1").arg(i)));
            }
            for (SingleInstance *instance : instances)
                delete instance;
        }
    }

    void socketIsPrivateToTheUser()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("app.sock"));
        SingleInstance instance(path);
        QVERIFY(instance.claimOrHandOver({}));
        // Only the read and write bits of group and others are tested. On Linux, connecting to a
        // socket needs write permission on its file.
        const QFile::Permissions others = QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup;
        QCOMPARE(QFile::permissions(path) & others, QFile::Permissions());
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
