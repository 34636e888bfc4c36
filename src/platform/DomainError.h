#pragma once

#include "AppError.h"

#include <QString>

namespace brevanto {

// A failure reported by a platform service as a domain and a numeric code, the way the services
// publish their error codes. Callers tell cases apart by both, never by the code alone.
class DomainError : public AppError {
public:
    DomainError(QString domain, int code, QString description);

    const QString &domain() const { return m_domain; }
    int code() const { return m_code; }
    QString description() const override { return m_description; }

private:
    QString m_domain;
    int m_code;
    QString m_description;
};

} // namespace brevanto
