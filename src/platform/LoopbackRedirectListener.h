#pragma once

#include <QAbstractHttpServer>
#include <QString>
#include <QUrl>

namespace brevanto {

// The one-time address on this machine that a browser sign-in comes back to. It listens on the
// loopback interface only, takes exactly one GET on its path that carries the expected `state`,
// answers it with a page telling the user to return to the app, and stops listening. Every
// other request gets an error page and changes nothing, so a page or program that guesses the
// port cannot finish somebody's sign-in.
class LoopbackRedirectListener : public QAbstractHttpServer {
    Q_OBJECT

public:
    explicit LoopbackRedirectListener(QObject *parent = nullptr);
    ~LoopbackRedirectListener() override;

    // Binds a free port on the loopback interface. False when no port could be had.
    bool start();
    // Stops listening; answered requests are unaffected.
    void stop();
    bool isListening() const;

    // "http://localhost:<port>/signin/callback", valid once started.
    QUrl redirectUri() const;
    quint16 port() const { return m_port; }

    // The `state` a callback must carry. Until it is set every callback is refused.
    void setExpectedState(const QString &state) { m_expectedState = state; }

Q_SIGNALS:
    // The whole callback address as the browser asked for it (path, query and all), once.
    void callbackReceived(const QUrl &url);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    bool accepts(const QHttpServerRequest &request) const;

    quint16 m_port = 0;
    QString m_expectedState;
    bool m_answered = false;
};

} // namespace brevanto
