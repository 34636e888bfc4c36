#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

#include <exception>

namespace brevanto {

// A failure of the HTTP layer itself (no connection, time-out, a dropped answer, a refused
// redirect). The client passes it on as it is, not wrapped in APIError, so callers can tell a
// network problem from an answer of the service.
class TransportError : public std::exception {
public:
    TransportError(QNetworkReply::NetworkError code, QString description);

    QNetworkReply::NetworkError code() const { return m_code; }
    const QString &description() const { return m_description; }
    bool isTimeout() const { return m_code == QNetworkReply::TimeoutError; }

    const char *what() const noexcept override { return m_what.constData(); }

private:
    QNetworkReply::NetworkError m_code;
    QString m_description;
    QByteArray m_what;
};

} // namespace brevanto
