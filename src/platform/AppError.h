#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace brevanto {

// The base of every error the app throws. Failures travel through co_await as exceptions of
// many kinds; whatever catches one and has to tell a person about it asks `describe`, which
// needs to know nothing of the kinds.
class AppError : public std::exception {
public:
    // The text a person reads.
    virtual QString description() const = 0;
    // The description in UTF-8, for logs and for code that knows only std::exception.
    const char *what() const noexcept override;

private:
    mutable QByteArray m_what;
};

// The text a person reads for any failure: an AppError's description, another std::exception's
// own text, and a general wording for anything else (or for no failure at all).
QString describe(const std::exception_ptr &error);

} // namespace brevanto
