#include "TempCopy.h"

#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace brevanto {

namespace {

std::optional<QString> writeInto(const QString &folder, const QString &name, const QByteArray &bytes, QString *error)
{
    const QString path = folder + QLatin1Char('/') + AppPaths::safeFileName(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (error)
            *error = file.errorString();
        QDir(folder).removeRecursively();
        return std::nullopt;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        file.close();
        QDir(folder).removeRecursively();
        return std::nullopt;
    }
    return path;
}

} // namespace

std::optional<QString> TempCopy::write(const QString &purpose, const QString &name, const QByteArray &bytes,
                                       QString *error)
{
    return writeInto(AppPaths::makeTempSubdirectory(purpose), name, bytes, error);
}

QString TempCopy::reserve(const QString &purpose, const QString &name)
{
    return AppPaths::makeTempSubdirectory(purpose) + QLatin1Char('/') + AppPaths::safeFileName(name);
}

bool TempCopy::fill(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString partial = QFileInfo(path).absolutePath() + QStringLiteral("/.partial-")
        + QUuid::createUuid().toString(QUuid::Id128);
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        file.close();
        QFile::remove(partial);
        return false;
    }
    file.close();
    if (!QFile::rename(partial, path)) {
        if (error)
            *error = QStringLiteral("Cannot create ") + path;
        QFile::remove(partial);
        return false;
    }
    return true;
}

QString TempCopy::keptDirectory()
{
    return AppPaths::cachesDirectory() + QStringLiteral("/OpenedCopies");
}

std::optional<QString> TempCopy::writeKept(const QString &name, const QByteArray &bytes, QString *error)
{
    static bool cleanupArranged = false;
    if (!cleanupArranged && QCoreApplication::instance()) {
        cleanupArranged = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { removeKept(); });
    }
    const QString root = keptDirectory();
    const QString folder = root + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::Id128);
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Cannot create ") + folder;
        return std::nullopt;
    }
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QFile::setPermissions(root, owner);
    QFile::setPermissions(folder, owner);
    return writeInto(folder, name, bytes, error);
}

void TempCopy::removeKept()
{
    QDir(keptDirectory()).removeRecursively();
}

void TempCopy::remove(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString folder = QFileInfo(path).absolutePath();
    // Only folders this process made under its private temporary folder are ever removed.
    if (!folder.startsWith(AppPaths::privateTempDirectory() + QLatin1Char('/')))
        return;
    QDir(folder).removeRecursively();
}

} // namespace brevanto
