#pragma once

#include "platform/IdentityService.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace brevanto::test {

// The identity service's emulator that the test command starts (FIREBASE_AUTH_EMULATOR_HOST), as
// this test process's own project sees it (TestProcess): every call here reaches that project alone.
class IdentityEmulator {
public:
    // The process's project's configuration, the one its configuration resource holds; fails the
    // test run loudly when the emulator is not there.
    static IdentityOptions options();
    // Removes every account of the process's project and the mails sent so far.
    static void wipeAccounts();
    // The out-of-band codes the emulator "sent" (verification and password-reset mails).
    static QList<QJsonObject> oobCodes();
    // Deletes an account behind the client's back, as an administrator would.
    static void deleteAccount(const QString &uid);
    // Creates an account directly, without signing anybody in on the client.
    static QString createAccount(const QString &email, const QString &password);
};

} // namespace brevanto::test
