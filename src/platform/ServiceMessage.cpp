/*
 * Finds the words for a person in a service's answer. fromBody() looks only in known JSON fields,
 * fromAnswer() also accepts a short plain line, and both refuse anything else with nullopt.
 * sentence() puts the words found into the catalog's text.
 */
#include "ServiceMessage.h"

#include "Catalog.h"
#include "Text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace brevanto {

namespace {

std::optional<QString> saidIn(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return ServiceMessage::fromText(value.toString());
}

} // namespace

std::optional<QString> ServiceMessage::fromBody(const QByteArray &body)
{
    if (body.size() > longestBody)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue error = object.value(QStringLiteral("error"));
    if (std::optional<QString> said = saidIn(error))
        return said;
    // When "error" is not an object, toObject() gives an empty one, the value is undefined and the
    // search moves on to the outer "message".
    if (std::optional<QString> said = saidIn(error.toObject().value(QStringLiteral("message"))))
        return said;
    return saidIn(object.value(QStringLiteral("message")));
}

std::optional<QString> ServiceMessage::fromText(const QString &said)
{
    const QString line = said.simplified();
    if (line.isEmpty())
        return std::nullopt;
    return text::shortened(line, longest);
}

std::optional<QString> ServiceMessage::fromAnswer(const QByteArray &body)
{
    if (std::optional<QString> said = fromBody(body))
        return said;
    // One short line of readable text; anything that starts as markup or JSON is not words.
    const QByteArray trimmed = body.trimmed();
    // A code point takes at most four bytes in UTF-8, so 300 of them fit in 1200 bytes; longer
    // bodies are dropped before any parsing.
    if (trimmed.isEmpty() || trimmed.size() > 4 * longest || trimmed.contains('\n'))
        return std::nullopt;
    if (trimmed.startsWith('<') || trimmed.startsWith('{') || trimmed.startsWith('['))
        return std::nullopt;
    // A JSON value of its own ("null", 42, "a text") is data, not words.
    QJsonParseError asValue{};
    // The brackets make a lone value parse as an array: [42] succeeds and is refused, [overloaded]
    // fails and goes on as words.
    QJsonDocument::fromJson('[' + trimmed + ']', &asValue);
    if (asValue.error == QJsonParseError::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(trimmed);
    // Asked only after the decoding above, which happens as the result turns into a QString.
    if (decoder.hasError())
        return std::nullopt;
    for (const QChar c : text) {
        // This runs before simplified(), so a tab inside the line refuses the text instead of
        // becoming a space.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_NotAssigned)
            return std::nullopt;
    }
    const QString said = text.simplified();
    // Too long a line is refused here, where fromText() would shorten it.
    if (said.isEmpty() || text::longerThan(said, longest))
        return std::nullopt;
    return said;
}

QString ServiceMessage::sentence(const QString &message)
{
    // The sentence ends once: "Invalid code." is quoted as “Invalid code”.
    QString said = message;
    // Two or more dots at the end stay, so "Wait..." keeps its ellipsis.
    if (said.endsWith(QLatin1Char('.')) && !said.endsWith(QStringLiteral("..")))
        said.chop(1);
    return L("error_service_said %@", {said});
}

} // namespace brevanto
