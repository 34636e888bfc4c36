// The account's screens end to end: a signed-in account of the identity emulator and the service's
// stand-in behind the web-app API: a new name, a key made and revoked, an e-mail linked.

#include "IdentityEmulator.h"
#include "RunTask.h"
#include "Screenshot.h"
#include "SignInFixture.h"
#include "StandinService.h"

#include "account/AuthManager.h"
#include "account/UserAPIService.h"
#include "platform/IdentityService.h"
#include "platform/ui/StyleSheet.h"
#include "service/APIClient.h"
#include "settings/APIKeysModel.h"
#include "settings/AccountFormModels.h"
#include "settings/IntegrationCardModels.h"

#include <QApplication>
#include <QClipboard>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QtTest>
#include "PatientWaits.h"

using namespace brevanto;

// QtTest runs the slots in declaration order, so the sign-in from initTestCase holds for the later
// ones through the shared AuthManager. Each slot builds its own models, so nothing passes between
// slots inside a model.
class SettingsEndToEndTest : public QObject {
    Q_OBJECT

    AuthManager &auth = AuthManager::shared();

private Q_SLOTS:
    void initTestCase()
    {
        test::SignInFixture::signIn(QStringLiteral("ada@example.com"));
    }

    void changeTheName()
    {
        UpdateNameModel name(auth);
        name.setNewName(QStringLiteral("Ada Lovelace"));
        test::await(name.updateName());
        QVERIFY(name.showSuccess());
        // Read from the shared account rather than the model, so a success flag alone does not
        // pass.
        QCOMPARE(auth.currentUser()->displayName, QStringLiteral("Ada Lovelace"));
    }

    void createAndRevokeAKey()
    {
        APIKeysModel keys(auth, UserAPIService::shared());
        test::await(keys.loadAPIKeys());
        // Counted after loading, so keys the account already has do not matter: 2 before means 3
        // are expected below.
        const qsizetype before = keys.apiKeys().size();
        // The callback holds a reference to keys, so keys is declared first and destroyed after
        // create.
        CreateAPIKeyModel create(auth, UserAPIService::shared(), [&keys](QString key) { keys.keyCreated(key); });
        create.setKeyName(QStringLiteral("Build server"));
        test::await(create.createKey());
        QVERIFY(keys.newlyCreatedKey().has_value());
        // Retries while events are processed, since the list may grow only after createKey has
        // finished.
        QTRY_COMPARE(keys.apiKeys().size(), before + 1);
        const APIKey made = keys.apiKeys().last();
        QVERIFY(made.isActive);
        // The prefix ties the last listed entry to the key just created.
        QVERIFY(keys.newlyCreatedKey()->startsWith(made.keyPrefix));
        keys.copyNewKey(*keys.newlyCreatedKey());
        // Copying also drops the full key from the model.
        QVERIFY(!keys.newlyCreatedKey());
        test::await(keys.revokeKey(made));
        QVERIFY(!keys.errorMessage());
        // A revoked key stays listed but inactive; the list is read again because made is a copy
        // from before.
        QVERIFY(!keys.apiKeys().last().isActive);
    }

    void connectEmail()
    {
        EmailIntegrationModel card(auth, UserAPIService::shared());
        test::await(card.loadStatus());
        QCOMPARE(card.mode(), EmailIntegrationModel::Mode::notLinked);
        card.setEmailInput(QStringLiteral("ada@example.com"));
        test::await(card.linkEmail());
        QCOMPARE(card.mode(), EmailIntegrationModel::Mode::awaitingCode);
        card.setVerificationCode(QStringLiteral("123456"));
        test::await(card.verifyCode());
        QCOMPARE(card.mode(), EmailIntegrationModel::Mode::connected);
        // A second model has none of card's state, so its connected mode must come from
        // loadStatus.
        EmailIntegrationModel later(auth, UserAPIService::shared());
        test::await(later.loadStatus());
        QCOMPARE(later.mode(), EmailIntegrationModel::Mode::connected);
        QCOMPARE(later.status()->email, std::optional<QString>(QStringLiteral("ada@example.com")));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Built before the test object, whose auth member calls AuthManager::shared() on construction,
    // and destroyed after it.
    test::SignInFixture fixture;
    SettingsEndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settings_e2e.moc"
