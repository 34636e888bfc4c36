#pragma once

#include <QSslConfiguration>
#include <QString>
#include <QTemporaryDir>

namespace brevanto::test {

// A certificate authority made for one test run (with the openssl tool), and a server
// certificate it signed for 127.0.0.1 and localhost. Nothing of it is trusted anywhere unless a
// test points a client at caFile().
class TestCertificateAuthority {
public:
    TestCertificateAuthority();

    // Empty when everything was made; else what went wrong.
    const QString &error() const { return m_error; }
    // The authority's certificate, PEM.
    QString caFile() const;
    // For a TLS peer: the server certificate, its key and the authority as its chain.
    QSslConfiguration serverConfiguration() const;

private:
    bool run(const QStringList &arguments);

    QTemporaryDir m_dir;
    QString m_error;
};

} // namespace brevanto::test
