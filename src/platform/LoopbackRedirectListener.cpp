/*
 * Runs a small HTTP server on the loopback interface that waits for one sign-in callback. start()
 * picks the port, redirectUri() builds the address from it, and handleRequest() lets accepts()
 * judge what comes in. A matching request gets its page, closes the sockets and leaves as
 * callbackReceived. Neither the port nor the answered flag is ever reset, so one object serves one
 * sign-in.
 */
#include "LoopbackRedirectListener.h"

#include "platform/Catalog.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QUrlQuery>

namespace brevanto {

namespace {

const QString kCallbackPath = QStringLiteral("/signin/callback");

QByteArray page(const QString &text)
{
    // Both values go into one arg() call, so a "%2" inside the application name is not taken for
    // the placeholder.
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                          "</head><body><p>%2</p></body></html>")
        .arg(L("app_name").toHtmlEscaped(), text.toHtmlEscaped())
        .toUtf8();
}

} // namespace

LoopbackRedirectListener::LoopbackRedirectListener(QObject *parent)
    : QAbstractHttpServer(parent)
{
}

LoopbackRedirectListener::~LoopbackRedirectListener() = default;

bool LoopbackRedirectListener::start()
{
    // stop() leaves m_port set, so a listener once stopped is not bound again: start() then
    // returns false. Only a failed listen, which leaves 0, can be tried again.
    if (m_port != 0)
        return isListening();
    m_port = listen(QHostAddress::LocalHost, 0);
    if (m_port == 0)
        return false;
    // "localhost" may resolve to ::1 first; the same port there too, where the system has IPv6.
    // Failing that is fine: browsers fall back to 127.0.0.1.
    auto *ipv6 = new QTcpServer(this);
    if (ipv6->listen(QHostAddress::LocalHostIPv6, m_port))
        bind(ipv6);
    else
        delete ipv6;
    return true;
}

void LoopbackRedirectListener::stop()
{
    for (QTcpServer *server : servers())
        server->close();
}

bool LoopbackRedirectListener::isListening() const
{
    for (const QTcpServer *server : servers()) {
        if (server->isListening())
            return true;
    }
    return false;
}

QUrl LoopbackRedirectListener::redirectUri() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("localhost"));
    url.setPort(m_port);
    url.setPath(kCallbackPath);
    return url;
}

bool LoopbackRedirectListener::accepts(const QHttpServerRequest &request) const
{
    // Without the check for an empty expected state, a request with a bare "state=" would match
    // before any state was set.
    if (m_answered || m_expectedState.isEmpty())
        return false;
    if (request.method() != QHttpServerRequest::Method::Get)
        return false;
    if (request.url().path() != kCallbackPath)
        return false;
    const QUrlQuery query(request.url());
    const QList<QString> states = query.allQueryItemValues(QStringLiteral("state"), QUrl::FullyDecoded);
    // Exactly one `state` must be there: with two, even a matching first one is refused.
    return states.size() == 1 && states.first() == m_expectedState;
}

bool LoopbackRedirectListener::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    if (!accepts(request)) {
        responder.write(page(L("signin_callback_refused")), "text/html; charset=utf-8",
                        QHttpServerResponder::StatusCode::BadRequest);
        return true;
    }
    // Set before the signal goes out: closing the servers ends new connections only, and a further
    // request on an open one must still be refused.
    m_answered = true;
    responder.write(page(L("signin_callback_done")), "text/html; charset=utf-8",
                    QHttpServerResponder::StatusCode::Ok);
    stop();
    // Rebuilt on our own address: the Host header is the browser's to choose.
    QUrl callback = redirectUri();
    callback.setQuery(request.url().query(QUrl::FullyEncoded), QUrl::StrictMode);
    Q_EMIT callbackReceived(callback);
    return true;
}

void LoopbackRedirectListener::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket)
        .write(page(L("signin_callback_refused")), "text/html; charset=utf-8",
               QHttpServerResponder::StatusCode::BadRequest);
}

} // namespace brevanto
