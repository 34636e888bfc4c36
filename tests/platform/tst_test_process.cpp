// Test processes run side by side on one identity emulator and one keyring: each owns its identity
// project, its keychain items and its instance socket, so that one that wipes its accounts, removes
// its items or opens a window leaves every other alone. The other process here is this program
// started again with "--other-process".

#include "IdentityEmulator.h"
#include "RunTask.h"

#include "platform/IdentityService.h"
#include "platform/InstanceSocket.h"
#include "platform/Keychain.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include "PatientWaits.h"

using namespace brevanto;
using test::IdentityEmulator;

namespace {

const QString email = QStringLiteral("ada@example.com");
const QString password = QStringLiteral("secret12");
const QString keyService = QStringLiteral("Falkreth.brevanto");
const QString keyAccount = QStringLiteral("apiKey");
const QString sessionService = QStringLiteral("Falkreth.brevanto.identity");

QString sessionAccount(const QString &project)
{
    return QStringLiteral("session.") + project;
}

// The other process: it does what a test does at its start (wipes the accounts, clears the stored
// key, makes the account it needs) and says what it found of the first one's, a line each.
int otherProcess(const QString &firstProject)
{
    QStringList found;
    IdentityEmulator::wipeAccounts();
    if (test::await(Keychain::read(keyService, keyAccount)).status != Keychain::Status::NotFound)
        found << QStringLiteral("the first process's key");
    if (test::await(Keychain::read(sessionService, sessionAccount(firstProject))).status != Keychain::Status::NotFound)
        found << QStringLiteral("the first process's session");
    try {
        IdentityEmulator::createAccount(email, password);
    } catch (const std::exception &refused) {
        found << QStringLiteral("the first process's account: ") + QString::fromUtf8(refused.what());
    }
    if (test::await(Keychain::remove(keyService, keyAccount)) != Keychain::Status::Ok)
        found << QStringLiteral("a keychain that cannot remove");
    std::printf("project %s\nsocket %s\n", qPrintable(IdentityEmulator::options().projectId),
                qPrintable(InstanceSocket::defaultPath()));
    for (const QString &line : std::as_const(found))
        std::printf("found %s\n", qPrintable(line));
    return found.isEmpty() ? 0 : 1;
}

} // namespace

class TestProcessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // This process signs an account in (its session goes to the keychain) and stores a key; another
    // test process then starts, wipes its accounts and clears its key. The other saw none of it,
    // and everything of this one is still there: the account signs in again, the items hold.
    void anotherTestProcessSeesAndWipesNothingOfThisOne()
    {
        IdentityService &identity = IdentityService::shared();
        const QString project = IdentityEmulator::options().projectId;
        test::await(identity.configure(IdentityEmulator::options()));
        IdentityEmulator::wipeAccounts();
        test::await(identity.createUser(email, password));
        QTRY_VERIFY(test::await(Keychain::read(sessionService, sessionAccount(project))).value.has_value());
        QCOMPARE(test::await(Keychain::write(keyService, keyAccount, QStringLiteral("mine"))), Keychain::Status::Ok);

        QProcess other;
        other.setProcessChannelMode(QProcess::SeparateChannels);
        QSignalSpy ended(&other, &QProcess::finished);
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--other-process"), project});
        QVERIFY2(test::waitForSignal(ended), "the other test process ended");
        const QString said = QString::fromLocal8Bit(other.readAllStandardOutput());
        QVERIFY2(other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0,
                 qPrintable(said + QString::fromLocal8Bit(other.readAllStandardError())));
        const QStringList lines = said.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(!lines.contains(QStringLiteral("project ") + project), qPrintable(said));
        QVERIFY2(!lines.contains(QStringLiteral("socket ") + InstanceSocket::defaultPath()), qPrintable(said));

        QCOMPARE(test::await(Keychain::read(keyService, keyAccount)).value, std::optional<QString>(QStringLiteral("mine")));
        QVERIFY(test::await(Keychain::read(sessionService, sessionAccount(project))).value.has_value());
        QVERIFY(test::await(identity.signOut()));
        QCOMPARE(test::await(identity.signInWithPassword(email, password)).email, std::optional<QString>(email));
        QVERIFY(test::await(identity.signOut()));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--other-process"))
        return otherProcess(arguments.at(2));
    TestProcessTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_test_process.moc"
