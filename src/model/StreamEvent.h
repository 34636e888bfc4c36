#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace brevanto {

// The records of one server-sent event of a streamed run. They are only read, never written.

struct ResponseData {
    std::optional<QString> id{};
    std::optional<QString> content{};
    std::optional<QString> text{};
    std::optional<qint64> inputTokens{};
    std::optional<qint64> outputTokens{};

    static ResponseData fromJson(const QJsonValue &value, const QString &path = {});
};

struct ContentObject {
    std::optional<QString> text{};

    static ContentObject fromJson(const QJsonValue &value, const QString &path = {});
};

struct ContentBlock {
    std::optional<QString> type{};
    std::optional<QString> text{};

    static ContentBlock fromJson(const QJsonValue &value, const QString &path = {});
};

// An item's content in whatever shape it arrived. Reading never fails: a shape that none of the
// first three cases accepts becomes `empty`, so an odd content never costs its event.
struct ItemContent {
    enum class Kind { string, object, array, empty };

    Kind kind = Kind::empty;
    QString string{}; // Kind::string
    ContentObject object{}; // Kind::object
    QList<ContentBlock> blocks{}; // Kind::array

    static ItemContent fromJson(const QJsonValue &value, const QString &path = {});

    // The plain text: the string itself, the object's text, or the blocks' texts joined by line
    // feeds (present, possibly empty, for any list); none for `empty` or an object without text.
    std::optional<QString> textValue() const;
};

struct ToolData {
    std::optional<QString> name{};
    std::optional<QString> type{};
    std::optional<QString> input{};
    std::optional<QString> output{};
    std::optional<QString> command{};
    std::optional<qint64> exitCode{}; // "exit_code"
    std::optional<QString> filePath{}; // "file_path"
    std::optional<QString> fileContent{}; // "file_content"

    static ToolData fromJson(const QJsonValue &value, const QString &path = {});
};

struct ItemData {
    QString type{};
    // None when the key is missing or null; otherwise always some ItemContent (maybe `empty`).
    std::optional<ItemContent> content{};
    std::optional<ToolData> tool{};
    std::optional<QString> role{};
    std::optional<QString> status{};

    static ItemData fromJson(const QJsonValue &value, const QString &path = {});
};

struct TokenData {
    qint64 input = 0;
    qint64 output = 0;

    static TokenData fromJson(const QJsonValue &value, const QString &path = {});
};

struct RunData {
    QString id{};
    QString status{};
    std::optional<TokenData> tokens{};

    static RunData fromJson(const QJsonValue &value, const QString &path = {});
};

struct DeltaData {
    std::optional<QString> content{};
    std::optional<QString> text{};

    static DeltaData fromJson(const QJsonValue &value, const QString &path = {});
};

struct ToolInput {
    std::optional<QString> query{};
    std::optional<QString> prompt{};
    std::optional<QString> url{};
    std::optional<QString> command{};

    static ToolInput fromJson(const QJsonValue &value, const QString &path = {});
};

struct StreamEvent {
    QString type{};
    std::optional<ResponseData> response{};
    std::optional<ItemData> item{};
    std::optional<RunData> run{};
    std::optional<QString> error{};
    std::optional<QString> message{};
    std::optional<QString> content{};
    std::optional<QString> text{};
    std::optional<DeltaData> delta{};
    std::optional<QString> tool{};
    std::optional<QString> toolId{};
    std::optional<QString> description{};
    std::optional<ToolInput> input{};

    static StreamEvent fromJson(const QJsonValue &value, const QString &path = {});
};

} // namespace brevanto
