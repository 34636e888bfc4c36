/*
 * Works out the client's folders and opens its two settings stores. A non-empty BREVANTO_DATA_ROOT
 * replaces the user's locations for caches, the shared container and both stores; temporary
 * folders do not consult it. Cache and container paths are worked out on every call, but each
 * QSettings is made once and kept, so the variable must be set before the stores are first used.
 */
#include "AppPaths.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

namespace brevanto {

namespace {

QString dataRoot()
{
    return qEnvironmentVariable("BREVANTO_DATA_ROOT");
}

QString ensure(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

} // namespace

QString AppPaths::cachesDirectory()
{
    const QString root = dataRoot();
    if (!root.isEmpty())
        return ensure(root + QStringLiteral("/Caches"));
    return ensure(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

QString AppPaths::sharedContainerDirectory()
{
    const QString root = dataRoot();
    if (!root.isEmpty())
        return ensure(root + QStringLiteral("/group.Falkreth.brevanto"));
    return ensure(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                  + QStringLiteral("/group.Falkreth.brevanto"));
}

QString AppPaths::privateTempDirectory()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/brevanto-XXXXXX"));
    // QTemporaryDir creates the folder with mode 0700 and removes it when the process ends.
    return dir.path();
}

QString AppPaths::makeTempSubdirectory(const QString &purpose)
{
    // The UUID keeps two calls with the same purpose apart: "a/b" gives "b-" and 32 hex digits.
    const QString path = privateTempDirectory() + QLatin1Char('/') + safeFileName(purpose)
        + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString AppPaths::safeFileName(const QString &name)
{
    // Both kinds of separator count: "x/y\a:b.txt" is cut to "a:b.txt" here and becomes "a_b.txt"
    // in the loop.
    QString out = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    out.remove(QChar(0));
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || c == QLatin1Char(':'))
            c = QLatin1Char('_');
    }
    out = out.trimmed();
    // A name that ends in a separator has nothing left here, and "." or ".." would name a folder.
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        return QStringLiteral("file");
    // Keeps the first 200 UTF-16 units; a longer name loses its end.
    return out.left(200);
}

QSettings &Defaults::standard()
{
    static std::unique_ptr<QSettings> settings = [] {
        const QString root = dataRoot();
        if (!root.isEmpty())
            return std::make_unique<QSettings>(root + QStringLiteral("/defaults.ini"), QSettings::IniFormat);
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           QStringLiteral("Falkreth"), QStringLiteral("brevanto"));
    }();
    return *settings;
}

QSettings &Defaults::shared()
{
    static std::unique_ptr<QSettings> settings = [] {
        return std::make_unique<QSettings>(AppPaths::sharedContainerDirectory() + QStringLiteral("/defaults.ini"),
                                           QSettings::IniFormat);
    }();
    return *settings;
}

} // namespace brevanto
