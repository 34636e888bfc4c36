#pragma once

#include "platform/IdentityService.h"

#include <QString>

namespace brevanto::test {

// What every test process owns, made before its main() begins (TestProcess.cpp is linked into every
// test program): many run side by side on one machine, on one keyring and one identity emulator,
// and none may see or change what another uses.
//   - an identity project of its own ("demo-<program>-<pid>"), named by the configuration resource
//     it reads (BREVANTO_RESOURCES_DIR, as the application reads it);
//   - keychain items of its own (every service name followed by ".<program>-<pid>");
//   - folders of its own for the application's data (BREVANTO_DATA_ROOT), its instance socket
//     (XDG_RUNTIME_DIR) and whatever the desktop keeps per user (XDG_DATA_HOME, XDG_CONFIG_HOME),
//     removed when the process ends.
// A program it starts inherits the folders and the project.
namespace TestProcess {

// "<program>-<pid>".
QString tag();
// The identity project's configuration, as the resource the process reads holds it.
IdentityOptions identityOptions();
// The folder holding the others, for a test that wants one more of the process's own.
QString folder();

} // namespace TestProcess

} // namespace brevanto::test
