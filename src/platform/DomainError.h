#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace brevanto {

// A failure reported by a platform service as a domain and a numeric code, the way the services
// publish their error codes. Callers tell cases apart by both, never by the code alone.
class DomainError : public std::exception {
public:
    DomainError(QString domain, int code, QString description);

    const QString &domain() const { return m_domain; }
    int code() const { return m_code; }
    // The text a person reads.
    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_domain;
    int m_code;
    QString m_description;
    QByteArray m_what;
};

} // namespace brevanto
