#include "ThreadRowModel.h"

#include "platform/Catalog.h"
#include "platform/InternetDate.h"

#include <QLocale>

namespace brevanto {

bool ThreadRowModel::isRunning(const Thread &thread)
{
    return thread.status == QStringLiteral("active") || thread.status == QStringLiteral("running");
}

QString ThreadRowModel::titleText(const Thread &thread)
{
    return thread.title ? *thread.title : L("untitled_thread");
}

QString ThreadRowModel::originSymbol(const std::optional<QString> &appId)
{
    const std::optional<ClientApplication> application = fromRawValue<ClientApplication>(appId.value_or(QString()));
    if (!application)
        return QStringLiteral("curlybraces");
    switch (*application) {
    case ClientApplication::ios:
    case ClientApplication::android:
        return QStringLiteral("iphone");
    case ClientApplication::web:
        return QStringLiteral("globe");
    case ClientApplication::api:
        return QStringLiteral("curlybraces");
    case ClientApplication::cli:
        return QStringLiteral("terminal");
    case ClientApplication::email:
        return QStringLiteral("envelope");
    case ClientApplication::telegram:
        return QStringLiteral("paperplane");
    case ClientApplication::discord:
        return QStringLiteral("bubble.left.and.bubble.right");
    case ClientApplication::slack:
        return QStringLiteral("number");
    case ClientApplication::schedule:
        return QStringLiteral("clock");
    case ClientApplication::github:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    }
    return QStringLiteral("curlybraces");
}

QString ThreadRowModel::timeText(const QString &createdAt, const QDateTime &now)
{
    const std::optional<QDateTime> instant = internetDate::parse(createdAt);
    return instant ? relativeTime(*instant, now) : QString();
}

QString ThreadRowModel::relativeTime(const QDateTime &instant, const QDateTime &now)
{
    const QDateTime local = instant.toLocalTime();
    const QDate today = now.toLocalTime().date();
    if (local.date() == today)
        return QLocale().toString(local, QStringLiteral("HH:mm"));
    if (local.date() == today.addDays(-1))
        return L("yesterday");
    return QLocale().toString(local, QStringLiteral("MMM d"));
}

} // namespace brevanto
