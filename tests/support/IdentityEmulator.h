#pragma once

#include "platform/IdentityService.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace brevanto::test {

// The identity service's emulator that the test command starts (FIREBASE_AUTH_EMULATOR_HOST)
// with the configuration resource it writes for the demo project (BREVANTO_RESOURCES_DIR).
class IdentityEmulator {
public:
    // The demo project's configuration; fails the test run loudly when the emulator is not there.
    static IdentityOptions options();
    // Removes every account of the demo project.
    static void wipeAccounts();
    // The out-of-band codes the emulator "sent" (verification and password-reset mails).
    static QList<QJsonObject> oobCodes();
    // Deletes an account behind the client's back, as an administrator would.
    static void deleteAccount(const QString &uid);
    // Creates an account directly, without signing anybody in on the client.
    static QString createAccount(const QString &email, const QString &password);
};

} // namespace brevanto::test
