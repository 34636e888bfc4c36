#include "TempCopy.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brevanto {

std::optional<QString> TempCopy::write(const QString &purpose, const QString &name, const QByteArray &bytes,
                                       QString *error)
{
    const QString folder = AppPaths::makeTempSubdirectory(purpose);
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
