#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace brevanto {

// What a service said in the body of an answer it refused, for the sentence a person reads: the
// text of the JSON object's "error" (or of an "error" object's "message") or "message", on one
// line and of a readable length. Any other body (a page, plain text, nothing) says nothing: a raw
// body never reaches a person.
class ServiceMessage {
public:
    static std::optional<QString> fromBody(const QByteArray &body);
    static std::optional<QString> fromBody(const QString &body)
    {
        // Never shorter in UTF-8 than in UTF-16 units: a longer text is past longestBody either way.
        return body.size() > longestBody ? std::nullopt : fromBody(body.toUtf8());
    }

    // Words a service gave in a field of its own (a sign-in provider's "error_description", in its
    // answer or its redirect), on one line and of a readable length; nothing when there are none.
    static std::optional<QString> fromText(const QString &said);

    // What a service said in an answer it gave as a success (a 200) where a record or a stream
    // was due: its words as fromBody() finds them, or the answer itself when it is one short
    // line of plain text ("overloaded"). A page, a longer text or anything unreadable says
    // nothing.
    static std::optional<QString> fromAnswer(const QByteArray &body);

    // The message quoted at the end of a sentence: "The service said “a name is needed”."
    static QString sentence(const QString &message);

    // The longest message shown, in characters as a reader counts them.
    static constexpr qsizetype longest = 300;
    // The longest body searched for words, in bytes. A refusal is read where it is told, on the
    // main thread, and no refusal needs megabytes: a longer body says nothing rather than being
    // decoded whole (100 MB of JSON cost 150-280 ms at every reading of the error).
    static constexpr qsizetype longestBody = 4 * 1024 * 1024;
};

} // namespace brevanto
