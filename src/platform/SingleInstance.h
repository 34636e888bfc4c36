#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace brevanto {

// One running application per user: a second launch hands its opened URLs to the first over a
// local socket and ends. The socket lives in the user's private runtime folder and accepts only
// the same user, so another account on the machine cannot feed links in.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `socketPath` empty: the default place in the user's runtime folder.
    explicit SingleInstance(QString socketPath = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first and now listens. False when another instance took
    // `urls` (possibly none, which asks it to come to the front).
    bool claimOrHandOver(const QStringList &urls);

    const QString &socketPath() const { return m_socketPath; }

Q_SIGNALS:
    // A later launch started: its URLs in the order given, possibly none.
    void handedOver(const QStringList &urls);

private:
    void accept();

    QString m_socketPath;
    QLocalServer *m_server = nullptr;
};

} // namespace brevanto
