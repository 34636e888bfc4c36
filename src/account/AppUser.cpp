/*
 * Maps a user to and from a JSON object under the same five keys, so a key renamed in one
 * direction must be renamed in the other.
 */
#include "AppUser.h"

#include "platform/Json.h"

namespace brevanto {

AppUser AppUser::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    AppUser user;
    user.uid = r.string(u"uid");
    user.email = r.optionalString(u"email");
    user.displayName = r.optionalString(u"displayName");
    user.photoURL = r.optionalString(u"photoURL");
    user.emailVerified = r.boolean(u"emailVerified");
    return user;
}

QJsonObject AppUser::toJson() const
{
    // These two are written even when empty or false; the optional fields go through putOptional
    // instead.
    QJsonObject out{{QStringLiteral("uid"), uid}, {QStringLiteral("emailVerified"), emailVerified}};
    json::putOptional(out, QStringLiteral("email"), email);
    json::putOptional(out, QStringLiteral("displayName"), displayName);
    json::putOptional(out, QStringLiteral("photoURL"), photoURL);
    return out;
}

} // namespace brevanto
