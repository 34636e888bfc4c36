/*
 * Answers requests on a user's links to three channels, under the path "user/<channel>", from a
 * record held per user. The second segment picks the channel and the method picks the step; each
 * step reads or replaces that channel's JSON object, which is also what a status read sends back.
 * A path or method not handled here yields no value, which is different from an error reply.
 * save() turns the records into one object keyed by user, and restore() reads the same shape back.
 */
#include "IntegrationRoutes.h"

#include "StandinService.h"

namespace brevanto::standin {

using Method = QHttpServerRequest::Method;

namespace {

// Deleting a link and restoring without a usable value both lead to this state. Keep it equal to
// the initial values in Links, or a user who unlinked would look different from one who never
// linked.
const QJsonObject kUnlinked{{"linked", false}, {"verified", false}};

} // namespace

QJsonObject IntegrationRoutes::save(KeptParts &) const
{
    QJsonObject users;
    m_links.forEach([&users](const QString &user, const Links &links) {
        users.insert(user, QJsonObject{{"email", links.email},
                                       {"telegram", links.telegram},
                                       {"discord", links.discord},
                                       {"discordAsked", links.discordAsked}});
    });
    return {{"users", users}};
}

void IntegrationRoutes::restore(const QJsonObject &saved, KeptParts &)
{
    const QJsonObject users = saved.value("users").toObject();
    for (auto it = users.begin(); it != users.end(); ++it) {
        const QJsonObject kept = it.value().toObject();
        Links links;
        // A channel that is missing, or saved as something other than an object, reads as
        // unlinked, so replies still carry "linked" and "verified".
        const auto channel = [&kept](const char *name, const QJsonObject &fallback) {
            const QJsonValue value = kept.value(QLatin1String(name));
            return value.isObject() ? value.toObject() : fallback;
        };
        links.email = channel("email", kUnlinked);
        links.telegram = channel("telegram", kUnlinked);
        links.discord = channel("discord", kUnlinked);
        links.discordAsked = kept.value("discordAsked").toBool();
        m_links.set(it.key(), std::move(links));
    }
}

Reply IntegrationRoutes::webApp(const StandinRequest &request)
{
    const QStringList &s = request.segments;
    if (s.size() != 2 || s.value(0) != QLatin1String("user"))
        return std::nullopt;
    Links &links = m_links.of(request.user);
    const QString channel = s.value(1);
    const QJsonObject body = request.body();

    if (channel == QLatin1String("email")) {
        if (request.is(Method::Get))
            return StandinAnswer::json(links.email);
        if (request.is(Method::Post)) {
            const QString address = body.value("email").toString().trimmed();
            if (!address.contains(QLatin1Char('@')))
                return StandinAnswer::error(400, QStringLiteral("Enter a valid email address"));
            // The whole object is replaced, so an earlier verification goes with the old address.
            // " a@b " is kept as "a@b" with "verified" false until the PATCH below brings the
            // code.
            links.email = {{"linked", true}, {"verified", false}, {"email", address}, {"linkedAt", StandinService::now()}};
            return StandinAnswer::json(links.email, 202);
        }
        if (request.is(Method::Patch)) {
            // A code sent before any address gets a 400 whatever it says. A wrong code leaves the
            // record as it was, so another try can still succeed.
            if (!links.email.value("linked").toBool())
                return StandinAnswer::error(400, QStringLiteral("No email is waiting for a code"));
            if (body.value("verificationCode").toString().trimmed() != QLatin1String(emailCode))
                return StandinAnswer::error(400, QStringLiteral("Invalid verification code"));
            links.email.insert("verified", true);
            links.email.insert("verifiedAt", StandinService::now());
            return StandinAnswer::json(links.email);
        }
        if (request.is(Method::Delete)) {
            links.email = kUnlinked;
            return StandinAnswer::success();
        }
    }
    if (channel == QLatin1String("telegram")) {
        if (request.is(Method::Get))
            return StandinAnswer::json(links.telegram);
        if (request.is(Method::Post)) {
            if (body.value("code").toString().trimmed().isEmpty())
                return StandinAnswer::error(400, QStringLiteral("Invalid code"));
            links.telegram = {{"linked", true}, {"verified", true}, {"telegramId", "100200300"},
                              {"telegramUsername", "standin_user"}, {"linkedAt", StandinService::now()},
                              {"verifiedAt", StandinService::now()}};
            return StandinAnswer::json(links.telegram);
        }
        if (request.is(Method::Delete)) {
            links.telegram = kUnlinked;
            return StandinAnswer::success();
        }
    }
    if (channel == QLatin1String("discord")) {
        if (request.is(Method::Get)) {
            // Reading the status is what completes the link: POST only notes that the user asked,
            // and the next GET fills in the account. Once linked, further reads leave it alone, so
            // "linkedAt" keeps its time.
            if (links.discordAsked && !links.discord.value("linked").toBool())
                links.discord = {{"linked", true}, {"verified", true}, {"discordId", "42"},
                                 {"discordUsername", "standin"}, {"linkedAt", StandinService::now()}};
            return StandinAnswer::json(links.discord);
        }
        if (request.is(Method::Post)) {
            links.discordAsked = true;
            return StandinAnswer::json(QJsonObject{
                {"oauthUrl", "https://discord.com/oauth2/authorize?client_id=standin&response_type=code&scope=identify"}});
        }
        if (request.is(Method::Delete)) {
            links.discord = kUnlinked;
            // Cleared together with the link, or the next GET would find the request still
            // standing and link the account again.
            links.discordAsked = false;
            return StandinAnswer::success();
        }
    }
    // Known channels also end here when the method has no branch, such as PATCH for telegram.
    return std::nullopt;
}

} // namespace brevanto::standin
