#pragma once

#include "IdentityEmulator.h"
#include "LoopbackServer.h"
#include "RunTask.h"

#include "account/AuthManager.h"
#include "account/KeychainHelper.h"
#include "account/UserAPIService.h"
#include "platform/AppPaths.h"
#include "platform/IdentityService.h"
#include "platform/Keychain.h"
#include "service/APIClient.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace brevanto::test {

// What the account tests stand on: the identity emulator, one loopback peer that plays both the
// web-app API and the agent API, the real keychain and shared defaults in a temporary folder.
// `AuthManager::shared()` follows the emulator from the start, as in the application.
class AccountTestBed {
public:
    AccountTestBed()
    {
        qputenv("BREVANTO_DATA_ROOT", dataRoot.path().toUtf8());
        test::await(IdentityService::shared().configure(IdentityEmulator::options()));
        AuthManager::shared();
    }

    // A clean slate for one case: nobody signed in, no accounts, no stored copies, a new peer.
    void reset()
    {
        // The last case's peer goes first: its handlers may count into that case's locals, and
        // the sign-out below turns the event loop.
        server.reset();
        if (IdentityService::shared().currentUser())
            test::await(AuthManager::shared().signOut());
        QTest::qWait(0);
        IdentityEmulator::wipeAccounts();
        server = std::make_unique<LoopbackServer>();
        UserAPIService::shared().setWebAppBaseURL(server->baseUrl());
        APIClient::shared().setEndpoint(server->baseUrl());
        test::await(KeychainHelper::deleteFromKeychain(QStringLiteral("apiKey")));
        test::await(KeychainHelper::deleteFromKeychain(QStringLiteral("sharedApiKey")));
        Defaults::shared().clear();
        Defaults::shared().sync();
    }

    // The answers of one successful exchange: the key, the default environment, budget and costs.
    void scriptExchange(const QString &key)
    {
        server->enqueue("GET", "/api/user/streaming-key", ScriptedAnswer::json(200, QJsonObject{{"apiKey", key}}));
        scriptAfterKey();
    }

    void scriptAfterKey()
    {
        server->enqueue("GET", "/v1/environments/default",
                        ScriptedAnswer::json(200, QJsonObject{{"environment", QJsonObject{{"id", "env_1"}, {"name", "Default"}}}}));
        scriptBilling(QStringLiteral("pro"), 1.234, std::nullopt);
    }

    void scriptBilling(const QString &tier, double totalCost, std::optional<double> agentCost)
    {
        server->enqueue("GET", "/api/projects/default/budget", ScriptedAnswer::json(200, budget(tier)));
        QJsonObject totals{{"totalCost", totalCost}};
        if (agentCost)
            totals.insert("agentCost", *agentCost);
        server->enqueue("GET", "/api/projects/default/costs/summary", ScriptedAnswer::json(200, QJsonObject{{"totals", totals}}));
    }

    static QJsonObject budget(const QString &tier)
    {
        return {{"budget", 10}, {"totalSpent", 1}, {"totalAdded", 11}, {"canExecuteTasks", true},
                {"lowBudgetWarning", false}, {"tier", tier}, {"usagePercentage", 10}, {"tierQuota", 1000},
                {"periodStartDate", "2026-01-01T00:00:00Z"}, {"periodEndDate", "2026-01-31T23:59:59Z"}};
    }

    static std::optional<QString> keychainItem(const QString &account)
    {
        return keychainItem(QString::fromLatin1(KeychainHelper::service), account);
    }
    static std::optional<QString> keychainItem(const QString &service, const QString &account)
    {
        return test::await(Keychain::read(service, account)).value;
    }

    QTemporaryDir dataRoot;
    std::unique_ptr<LoopbackServer> server;
};

} // namespace brevanto::test
