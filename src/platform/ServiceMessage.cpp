#include "ServiceMessage.h"

#include "Catalog.h"
#include "Text.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace brevanto {

namespace {

std::optional<QString> saidIn(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString said = value.toString().simplified();
    if (said.isEmpty())
        return std::nullopt;
    return text::shortened(said, ServiceMessage::longest);
}

} // namespace

std::optional<QString> ServiceMessage::fromBody(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue error = object.value(QStringLiteral("error"));
    if (std::optional<QString> said = saidIn(error))
        return said;
    if (std::optional<QString> said = saidIn(error.toObject().value(QStringLiteral("message"))))
        return said;
    return saidIn(object.value(QStringLiteral("message")));
}

QString ServiceMessage::sentence(const QString &message)
{
    // The sentence ends once: "Invalid code." is quoted as “Invalid code”.
    QString said = message;
    if (said.endsWith(QLatin1Char('.')) && !said.endsWith(QStringLiteral("..")))
        said.chop(1);
    return L("error_service_said %@", {said});
}

} // namespace brevanto
