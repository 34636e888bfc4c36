/*
 * Names photos by the current second and the kind of their bytes, counting up within one second in
 * state that the callers share.
 */
#include "PhotoFileName.h"

#include "platform/Clock.h"
#include "service/FolderNames.h"

#include <QDateTime>
#include <QMimeDatabase>

namespace brevanto {

QString PhotoFileName::make(const QByteArray &bytes, qint64 seconds, int ordinal)
{
    const QString mime = QMimeDatabase().mimeTypeForData(bytes).name();
    // Bytes of any other kind, even ones that are no picture, get this ending.
    QString extension = QStringLiteral(".jpg");
    if (mime == QLatin1String("image/png"))
        extension = QStringLiteral(".png");
    else if (mime == QLatin1String("image/gif"))
        extension = QStringLiteral(".gif");
    else if (mime == QLatin1String("image/webp"))
        extension = QStringLiteral(".webp");
    QString name = QStringLiteral("photo_") + QString::number(seconds);
    // In second 1700000000 the first PNG is `photo_1700000000.png`, the second
    // `photo_1700000000_2.png`.
    if (ordinal > 1)
        name += QLatin1Char('_') + QString::number(ordinal);
    return name + extension;
}

QString PhotoFileName::reserve(const QByteArray &bytes)
{
    // Plain statics without a lock, so calls must come from one thread. The -1 matches no
    // present-day second, so the first call starts a count at 1.
    static qint64 lastSecond = -1;
    static int inSecond = 0;
    const qint64 seconds = Clock::shared().now().toSecsSinceEpoch();
    if (seconds == lastSecond) {
        ++inSecond;
    } else {
        lastSecond = seconds;
        inSecond = 1;
    }
    return make(bytes, seconds, inSecond);
}

QString PhotoFileName::reserve(const QByteArray &bytes, const FolderNames &taken)
{
    QString name = reserve(bytes);
    // Each call counts on within its second, so this ends; the bound only guards odd input.
    for (int step = 0; step < 100000 && taken.contains(name); ++step)
        name = reserve(bytes);
    return name;
}

} // namespace brevanto
