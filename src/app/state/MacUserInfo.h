#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace brevanto {

// How receivers read the user-info of the window notifications: a value of the wrong type counts
// as missing, so a careless poster can never put a receiver into a state it cannot leave.
namespace MacUserInfo {

// "detail", "text", "action": missing or not text reads as the empty text.
QString text(const QVariantMap &userInfo, const QString &key);
// "title": missing or not text means the detail screen is closed.
std::optional<QString> title(const QVariantMap &userInfo);
// "saving" of macEnvironmentEditChanged: only a true flag counts.
bool saving(const QVariantMap &userInfo);
// "name" of macFilesEnvironmentChanged: missing or not text reads as "Select Environment".
QString environmentName(const QVariantMap &userInfo);
// "environmentId" of macFilesEnvironmentChanged: whether it names an environment (missing, empty
// or not text: none is chosen).
bool namesEnvironment(const QVariantMap &userInfo);

} // namespace MacUserInfo

// One item of a drag dropped onto the window, as macFileDropPerformed carries it under
// "providers": either a file on disk or the raw data of the item. Reading the file is the
// receiver's work.
struct DropItemProvider {
    std::optional<QUrl> fileUrl;
    QString mimeType;
    QByteArray data;
    // The drag began in this application (a row of the file browser), so its own data types
    // can be believed.
    bool fromThisApplication = false;

    // Why the item cannot be uploaded, or nothing when it names a plain file of this machine
    // that can be read: a folder, an item that is no file (text, a link to a web page), a file
    // that is gone or may not be read. A row of this application is moved, never uploaded.
    std::optional<QString> uploadRefusal() const;

    bool operator==(const DropItemProvider &) const = default;
};

} // namespace brevanto

Q_DECLARE_METATYPE(brevanto::DropItemProvider)
