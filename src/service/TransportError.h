#pragma once

#include "platform/AppError.h"

#include <QNetworkReply>
#include <QString>

namespace brevanto {

// A failure of the HTTP layer itself (no connection, time-out, a dropped answer, a refused
// redirect). The client passes it on as it is, not wrapped in APIError, so callers can tell a
// network problem from an answer of the service.
class TransportError : public AppError {
public:
    TransportError(QNetworkReply::NetworkError code, QString description);

    QNetworkReply::NetworkError code() const { return m_code; }
    QString description() const override { return m_description; }
    bool isTimeout() const { return m_code == QNetworkReply::TimeoutError; }

private:
    QNetworkReply::NetworkError m_code;
    QString m_description;
};

} // namespace brevanto
