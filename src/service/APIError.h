#pragma once

#include "platform/AppError.h"

#include <QByteArray>
#include <QString>

#include <exception>

namespace brevanto {

class JsonDecodeError;

// The error of every call of the agent-API client. Thrown as an exception; screens show
// `description()`, and the thread screen tells `paymentRequired` apart.
class APIError : public AppError {
public:
    enum class Kind {
        decodingError,
        httpError,
        networkError,
        streamError,
        invalidURL,
        noData,
        unauthorized,
        paymentRequired,
        notFound,
        rateLimited,
        serverError,
    };

    // The plain error value behind `decodingError` and `networkError`: a domain text, a code and
    // the text a person would read.
    struct Underlying {
        QString domain;
        qint64 code = 0;
        QString description;

        // The client's own two: an answer that is not HTTP, and a request asked to make no attempt.
        static Underlying invalidResponse();
        static Underlying maxRetriesExceeded();
    };

    static APIError decodingError(const JsonDecodeError &error);
    // A success answer that is not the record asked for: when it holds the service's words (an
    // error object, or a line of plain text), they are what the error says.
    static APIError unreadableAnswer(const JsonDecodeError &error, const QByteArray &answer);
    static APIError decodingError(Underlying underlying);
    static APIError httpError(qint64 statusCode, QString responseText);
    static APIError networkError(Underlying underlying);
    static APIError streamError(QString message);
    static APIError invalidURL();
    static APIError noData();
    static APIError unauthorized();
    static APIError paymentRequired();
    static APIError notFound();
    static APIError rateLimited();
    static APIError serverError();

    Kind kind() const { return m_kind; }
    // httpError's payload.
    qint64 statusCode() const { return m_statusCode; }
    const QString &responseText() const { return m_text; }
    // streamError's payload.
    const QString &message() const { return m_text; }
    // decodingError's and networkError's payload.
    const Underlying &underlying() const { return m_underlying; }

    // The catalog text every screen shows.
    QString description() const override;
    const char *what() const noexcept override;

    static QString kindName(Kind kind);
    // Whether `failure` is the agent API's answer that the record asked for does not exist (any
    // more): a record deleted elsewhere.
    static bool isNotFound(const std::exception_ptr &failure);

private:
    explicit APIError(Kind kind);

    Kind m_kind;
    qint64 m_statusCode = 0;
    QString m_text;
    Underlying m_underlying;
    mutable QByteArray m_what;
};

} // namespace brevanto
