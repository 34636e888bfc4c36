/*
 * Decodes the JSON of one streamed event into nested value records. StreamEvent::fromJson is the
 * entry point: it reads the event's own fields and has each nested object read by its record type,
 * down to content blocks and token counts. Most fields are optional because different events fill
 * different ones, but a nested record that is present may have required keys of its own.
 * ItemContent alone handles decode errors itself and falls back to an empty kind.
 */
#include "StreamEvent.h"

#include "platform/Json.h"

namespace brevanto {

ResponseData ResponseData::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    ResponseData out;
    out.id = r.optionalString(u"id");
    out.content = r.optionalString(u"content");
    out.text = r.optionalString(u"text");
    out.inputTokens = r.optionalInteger(u"inputTokens");
    out.outputTokens = r.optionalInteger(u"outputTokens");
    return out;
}

ContentObject ContentObject::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    return {r.optionalString(u"text")};
}

ContentBlock ContentBlock::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    ContentBlock out;
    out.type = r.optionalString(u"type");
    out.text = r.optionalString(u"text");
    return out;
}

// Chooses the reading by the JSON type. The kind starts as empty and changes only after a reading
// has succeeded, so it never names a member that was not filled. A number such as 42, a boolean or
// null matches no branch and stays empty.
ItemContent ItemContent::fromJson(const QJsonValue &value, const QString &path)
{
    ItemContent out;
    if (value.isString()) {
        out.kind = Kind::string;
        out.string = json::toString(value, path);
    } else if (value.isArray()) {
        // The list is read as a whole: one block that fails to decode discards the others too.
        try {
            out.blocks = json::toList(value, path, &ContentBlock::fromJson);
            out.kind = Kind::array;
        } catch (const JsonDecodeError &) {
            out.blocks.clear();
        }
    } else if (value.isObject()) {
        // A failure needs no clean-up, since the object is assigned only once its reader has
        // returned.
        try {
            out.object = ContentObject::fromJson(value, path);
            out.kind = Kind::object;
        } catch (const JsonDecodeError &) {
        }
    }
    return out;
}

std::optional<QString> ItemContent::textValue() const
{
    switch (kind) {
    case Kind::string:
        return string;
    case Kind::object:
        return object.text;
    case Kind::array: {
        QStringList texts;
        // Blocks without text add no blank line: texts "a", none and "b" join to "a", a line feed
        // and "b". A block whose text is present but empty does keep its place.
        for (const ContentBlock &block : blocks) {
            if (block.text)
                texts.append(*block.text);
        }
        return texts.join(QLatin1Char('\n'));
    }
    case Kind::empty:
        return std::nullopt;
    }
    // The switch has no default, so a compiler can warn when a new kind is not handled. This
    // return covers values outside the enum.
    return std::nullopt;
}

ToolData ToolData::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    ToolData out;
    out.name = r.optionalString(u"name");
    out.type = r.optionalString(u"type");
    out.input = r.optionalString(u"input");
    out.output = r.optionalString(u"output");
    out.command = r.optionalString(u"command");
    out.exitCode = r.optionalInteger(u"exit_code");
    out.filePath = r.optionalString(u"file_path");
    out.fileContent = r.optionalString(u"file_content");
    return out;
}

ItemData ItemData::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    ItemData out;
    out.type = r.string(u"type");
    // Present content of any shape is accepted here, while a malformed tool object can still raise
    // a decode error.
    out.content = r.optionalRecord(u"content", &ItemContent::fromJson);
    out.tool = r.optionalRecord(u"tool", &ToolData::fromJson);
    out.role = r.optionalString(u"role");
    out.status = r.optionalString(u"status");
    return out;
}

// Both counts are required, so a present tokens object with just one of them is an error and not a
// zero.
TokenData TokenData::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    TokenData out;
    out.input = r.integer(u"input");
    out.output = r.integer(u"output");
    return out;
}

RunData RunData::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    RunData out;
    out.id = r.string(u"id");
    out.status = r.string(u"status");
    out.tokens = r.optionalRecord(u"tokens", &TokenData::fromJson);
    return out;
}

// Both texts are optional and kept apart; nothing here prefers one over the other.
DeltaData DeltaData::fromJson(const QJsonValue &value, const QString &path)
{
    static const JsonFieldNames fields = {u"content", u"text"};
    const JsonObjectReader r(value, fields, path);
    DeltaData out;
    out.content = r.optionalString(u"content");
    out.text = r.optionalString(u"text");
    return out;
}

ToolInput ToolInput::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    ToolInput out;
    out.query = r.optionalString(u"query");
    out.prompt = r.optionalString(u"prompt");
    out.url = r.optionalString(u"url");
    out.command = r.optionalString(u"command");
    return out;
}

StreamEvent StreamEvent::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    StreamEvent out;
    // The one required key. It is not checked against a list of known types, so an unfamiliar
    // event still decodes and its handling is left to the caller.
    out.type = r.string(u"type");
    out.response = r.optionalRecord(u"response", &ResponseData::fromJson);
    out.item = r.optionalRecord(u"item", &ItemData::fromJson);
    out.run = r.optionalRecord(u"run", &RunData::fromJson);
    out.error = r.optionalString(u"error");
    out.message = r.optionalString(u"message");
    out.content = r.optionalString(u"content");
    out.text = r.optionalString(u"text");
    // Text can arrive in the event itself, in delta, in response or in item. Each place is kept
    // separately and none is copied into another.
    out.delta = r.optionalRecord(u"delta", &DeltaData::fromJson);
    out.tool = r.optionalString(u"tool");
    out.toolId = r.optionalString(u"toolId");
    out.description = r.optionalString(u"description");
    // An object here, unlike the input of ToolData, which is a plain string.
    out.input = r.optionalRecord(u"input", &ToolInput::fromJson);
    return out;
}

} // namespace brevanto
