/*
 * Watches one network reply with two timers and wakes the coroutine waiting on it. Progress
 * signals restart the idle timer, while the exchange timer runs on from construction and limits
 * the whole request. Either one running out aborts the reply; transportFailure then tells a broken
 * connection from an answer of the service.
 */
#include "ReplyGuard.h"

namespace brevanto {

ReplyGuard::ReplyGuard(QNetworkReply *reply, std::chrono::milliseconds idleTimeout,
                       std::chrono::milliseconds exchangeTimeout)
    : QObject(reply)
    , m_reply(reply)
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleTimeout);
    m_exchange.setSingleShot(true);
    m_exchange.setInterval(exchangeTimeout);
    connect(&m_idle, &QTimer::timeout, this, &ReplyGuard::expire);
    connect(&m_exchange, &QTimer::timeout, this, &ReplyGuard::expire);

    const auto onProgress = [this] {
        // A signal that comes after finished must not start the stopped timer again.
        if (m_idle.isActive())
            m_idle.start();
        progressed();
    };
    connect(reply, &QNetworkReply::readyRead, this, onProgress);
    connect(reply, &QNetworkReply::metaDataChanged, this, onProgress);
    connect(reply, &QNetworkReply::uploadProgress, this, onProgress);
    connect(reply, &QNetworkReply::downloadProgress, this, onProgress);
    connect(reply, &QNetworkReply::finished, this, [this] {
        m_idle.stop();
        m_exchange.stop();
        progressed();
    });

    m_idle.start();
    m_exchange.start();
}

void ReplyGuard::progressed()
{
    if (!m_waiting)
        return;
    // Emptied first, so two signals in a row queue one resume. The queued call runs outside the
    // reply's signal and is dropped if the guard goes before it.
    const std::coroutine_handle<> waiting = std::exchange(m_waiting, {});
    QMetaObject::invokeMethod(this, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}

void ReplyGuard::expire()
{
    if (m_reply->isFinished())
        return;
    // Set before abort(), which ends the reply as cancelled: transportFailure checks this flag
    // first and reports a timeout.
    m_timedOut = true;
    m_reply->abort();
}

std::optional<TransportError> ReplyGuard::transportFailure(qint64 bodyBytes) const
{
    if (m_timedOut)
        return TransportError(QNetworkReply::TimeoutError, QStringLiteral("The request timed out."));

    const QNetworkReply::NetworkError error = m_reply->error();
    const bool hasStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (error != QNetworkReply::NoError) {
        // Qt also sets an error for answers with a failing status (404, 503, ...); those are
        // answers of the service, not failures of the connection.
        const int code = int(error);
        const bool statusError = (code >= QNetworkReply::ContentAccessDenied
                                  && code <= QNetworkReply::UnknownContentError)
            || (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError)
            || error == QNetworkReply::ProtocolInvalidOperationError
            || error == QNetworkReply::ProtocolUnknownError;
        // A 404 has a status and an error in these ranges, so it passes; a reset after the head
        // has a status too, but its error lies outside them.
        if (!(hasStatus && statusError))
            return TransportError(error, m_reply->errorString());
    }

    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
    const bool plain = encoding.isEmpty() || encoding == "identity";
    // With a length of 1000, a body of 600 bytes is a failure. An encoded body is not compared, as
    // its length counts encoded bytes.
    if (hasStatus && plain && length.isValid() && bodyBytes < length.toLongLong())
        return TransportError(QNetworkReply::RemoteHostClosedError,
                              QStringLiteral("The connection closed before the whole answer arrived."));
    return std::nullopt;
}

} // namespace brevanto
