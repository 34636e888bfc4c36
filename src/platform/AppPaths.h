#pragma once

#include <QSettings>
#include <QString>

#include <memory>

namespace brevanto {

// Where the client keeps things on disk. Tests point everything at a temporary folder by setting
// BREVANTO_DATA_ROOT before first use.
class AppPaths {
public:
    // The user's caches directory (the response cache lives in "APICache" below it).
    static QString cachesDirectory();
    // The container shared with the app's extensions ("SharedFiles" lives below it).
    static QString sharedContainerDirectory();
    // A private folder (mode 0700) for this process's temporary files, made on first use.
    static QString privateTempDirectory();
    // A fresh sub-folder of the private temporary folder for one use.
    static QString makeTempSubdirectory(const QString &purpose);
    // Cuts outside text down to one safe file-name component ("" becomes "file").
    static QString safeFileName(const QString &name);
};

// The standard user defaults and the defaults shared with the app's extensions.
class Defaults {
public:
    static QSettings &standard();
    static QSettings &shared();
};

} // namespace brevanto
