/*
 * Reads typed values out of a notification's user-info map and decides whether a dropped item may
 * be uploaded. The text readers go through one lookup that treats a value of another type like a
 * missing key, and each then picks its own fallback. The drop check is separate and looks at the
 * disk when it is called.
 */
#include "MacUserInfo.h"

#include "platform/Catalog.h"

#include <QFileInfo>

namespace brevanto::MacUserInfo {

namespace {

std::optional<QString> textValue(const QVariantMap &userInfo, const QString &key)
{
    const auto found = userInfo.constFind(key);
    if (found == userInfo.constEnd() || found->metaType().id() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

} // namespace

QString text(const QVariantMap &userInfo, const QString &key)
{
    return textValue(userInfo, key).value_or(QString());
}

std::optional<QString> title(const QVariantMap &userInfo)
{
    return textValue(userInfo, QStringLiteral("title"));
}

bool saving(const QVariantMap &userInfo)
{
    const auto found = userInfo.constFind(QStringLiteral("saving"));
    return found != userInfo.constEnd() && found->metaType().id() == QMetaType::Bool && found->toBool();
}

QString environmentName(const QVariantMap &userInfo)
{
    return textValue(userInfo, QStringLiteral("name")).value_or(QStringLiteral("Select Environment"));
}

bool namesEnvironment(const QVariantMap &userInfo)
{
    return !textValue(userInfo, QStringLiteral("environmentId")).value_or(QString()).isEmpty();
}

} // namespace brevanto::MacUserInfo

namespace brevanto {

// The first check that fails gives the reason, so the order matters: a folder also exists, and a
// missing path also fails isFile(), and both would otherwise get a less exact message.
std::optional<QString> DropItemProvider::uploadRefusal() const
{
    if (!fileUrl || !fileUrl->isLocalFile())
        return L("files_drop_not_a_file");
    const QFileInfo file(fileUrl->toLocalFile());
    if (file.isDir())
        return L("files_drop_folder");
    if (!file.exists())
        return L("files_drop_missing");
    if (!file.isFile())
        return L("files_drop_not_a_file");
    if (!file.isReadable())
        return L("files_drop_unreadable");
    return std::nullopt;
}

} // namespace brevanto
