/*
 * Keeps cached lists as files in one owner-only folder: load and save reach the disk through
 * readFile and writeFile, which both take their path from directory(), so the folder is made
 * first.
 */
#include "APICache.h"

#include "platform/AppPaths.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace brevanto {

namespace {

constexpr QFile::Permissions ownerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

void makeFolder(const QString &path)
{
    QDir().mkpath(path);
    // mkpath leaves an existing folder's mode alone, so it is set here too.
    QFile::setPermissions(path, ownerOnlyFolder);
}

} // namespace

QString APICache::directory()
{
    static const QString path = [] {
        const QString folder = AppPaths::cachesDirectory() + QStringLiteral("/APICache");
        makeFolder(folder);
        return folder;
    }();
    return path;
}

void APICache::clear()
{
    const QString folder = directory();
    QDir(folder).removeRecursively();
    // directory() makes the folder only on its first call; without this, later writes could not
    // open their file.
    makeFolder(folder);
}

double APICache::secondsSinceReferenceDate(const QDateTime &time)
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    // Signed: 1500 ms after the reference gives 1.5, a time before it a negative number.
    return double(reference.msecsTo(time)) / 1000.0;
}

QDateTime APICache::now()
{
    return Clock::shared().now();
}

std::optional<QByteArray> APICache::readFile(const QString &fileName)
{
    QFile file(directory() + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void APICache::writeFile(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(directory() + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // Set before any byte is written, while the file still has its temporary name.
    file.setPermissions(ownerOnlyFile);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

} // namespace brevanto
