#include "platform/SingleInstance.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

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
        const QStringList links = {QStringLiteral("brevanto://startThread?attachment=a%20b.png"),
                                   QStringLiteral("brevanto://startThread?attachment=c.txt")};
        QVERIFY(!second.claimOrHandOver(links));
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toStringList(), links);

        // A plain second launch brings the first to the front with no links.
        SingleInstance third(path);
        QVERIFY(!third.claimOrHandOver({}));
        QTRY_COMPARE(received.count(), 2);
        QVERIFY(received.last().first().toStringList().isEmpty());
    }

    void staleSocketFileIsReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("app.sock"));
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        SingleInstance instance(path);
        QVERIFY(instance.claimOrHandOver({}));
    }

    void socketIsPrivateToTheUser()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("app.sock"));
        SingleInstance instance(path);
        QVERIFY(instance.claimOrHandOver({}));
        const QFile::Permissions others = QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup;
        QCOMPARE(QFile::permissions(path) & others, QFile::Permissions());
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
