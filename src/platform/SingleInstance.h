#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace brevanto {

// One running application per user: a second launch hands its opened URLs to the first over a
// local socket and ends. The socket lives in the user's private runtime folder and accepts only
// the same user, so another account on the machine cannot feed links in. Launches claim the
// socket one at a time, under a lock file beside it, so that of several started at the same
// moment exactly one listens and the others hand their links to it.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `socketPath` empty: the default place in the user's runtime folder.
    explicit SingleInstance(QString socketPath = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process goes on as the instance: listening, or alone when the socket cannot
    // be listened on (aloneReason() says why, and the console too). False when another instance
    // took `urls` (possibly none, which asks it to come to the front).
    bool claimOrHandOver(const QStringList &urls);

    // Why a later launch's links cannot reach this instance; empty while it listens.
    const QString &aloneReason() const { return m_aloneReason; }

    const QString &socketPath() const { return m_socketPath; }

Q_SIGNALS:
    // A later launch started: its URLs in the order given, possibly none.
    void handedOver(const QStringList &urls);

private:
    // Under the lock, with nobody answering: replaces a socket an ended instance left and
    // listens. The reason it cannot, or empty.
    QString listen();
    void sayAlone() const;
    void accept();

    QString m_socketPath;
    QString m_aloneReason;
    QLocalServer *m_server = nullptr;
};

} // namespace brevanto
