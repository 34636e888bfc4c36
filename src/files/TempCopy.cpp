/*
 * Chooses places for files handed to other applications and clears them away again: short-lived
 * copies by their own path, kept ones all together at quit.
 */
#include "TempCopy.h"

#include "platform/AppPaths.h"
#include "platform/Worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QUuid>

namespace brevanto {

QString TempCopy::reserve(const QString &purpose, const QString &name)
{
    return AppPaths::makeTempSubdirectory(purpose) + QLatin1Char('/') + AppPaths::safeFileName(name);
}

QString TempCopy::keptDirectory()
{
    return AppPaths::cachesDirectory() + QStringLiteral("/OpenedCopies");
}

QString TempCopy::reserveKept(const QString &name)
{
    static bool cleanupArranged = false;
    // Without an application object there is no quit signal to connect to, so a later call tries
    // again; once connected, it is not connected twice.
    if (!cleanupArranged && QCoreApplication::instance()) {
        cleanupArranged = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { removeKept(); });
    }
    const QString root = keptDirectory();
    const QString folder = root + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::Id128);
    if (!QDir().mkpath(folder))
        return {};
    // Owner only; on Unix a folder also needs the execute bit to be entered.
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QFile::setPermissions(root, owner);
    QFile::setPermissions(folder, owner);
    return folder + QLatin1Char('/') + AppPaths::safeFileName(name);
}

void TempCopy::removeKept()
{
    QDir(keptDirectory()).removeRecursively();
}

void TempCopy::remove(const QString &path)
{
    if (path.isEmpty())
        return;
    // The whole folder around the file goes, not just the file. The slash in the test below keeps
    // out the root itself and its siblings: `/tmp/a-2/x` does not begin with `/tmp/a/`.
    const QString folder = QFileInfo(path).absolutePath();
    // Only folders this process made under its private temporary folder are ever removed.
    if (!folder.startsWith(AppPaths::privateTempDirectory() + QLatin1Char('/')))
        return;
    // Freeing a large file's blocks takes the system a while (80 ms for 300 MB): not the window's.
    worker::pool().start([folder] { QDir(folder).removeRecursively(); });
}

} // namespace brevanto
