/*
 * Builds a throwaway key and certificate set by running openssl in a temporary folder, then loads
 * the server's part of it into a TLS configuration. The constructor does all the making and stops
 * at its first failure, leaving the reason in m_error. The other public methods only read the
 * folder, so error() is to be checked before they are used, and the files last as long as this
 * object.
 */
#include "TestCertificateAuthority.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>

namespace brevanto::test {

TestCertificateAuthority::TestCertificateAuthority()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    QFile extensions(m_dir.filePath(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the extensions file");
        return;
    }
    // Signing takes the extensions from this file. Clients match the address they dialled against
    // subjectAltName, so the IP entry is needed besides the DNS one.
    extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                     "basicConstraints=CA:FALSE\n"
                     "keyUsage=critical,digitalSignature\n"
                     "extendedKeyUsage=serverAuth\n");
    // Closing flushes the text to disk before the openssl process reads it.
    extensions.close();
    const QStringList ecKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                               QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // Each step needs the files of those before it: the authority's key and certificate, then the
    // server's request, then the signature over it. With -nodes the keys stay unencrypted, so
    // nothing prompts for a passphrase.
    run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
        + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"), QStringLiteral("ca.pem"),
                      QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Brevanto Test Authority"),
                      QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                      QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")})
        && run(QStringList{QStringLiteral("req")} + ecKey
               + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                             QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")})
        && run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-out"),
                QStringLiteral("server.pem"), QStringLiteral("-extfile"), QStringLiteral("server.ext")});
}

bool TestCertificateAuthority::run(const QStringList &arguments)
{
    QProcess openssl;
    // The bare file names in the arguments resolve inside the temporary folder.
    openssl.setWorkingDirectory(m_dir.path());
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // The wait also fails when openssl cannot start or runs past 30 seconds.
    if (!openssl.waitForFinished(30'000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        // Both values go in with one arg() call, so a "%1" in openssl's output stays as it is.
        m_error = QStringLiteral("openssl %1: %2").arg(arguments.join(u' '), QString::fromLocal8Bit(openssl.readAll()));
        return false;
    }
    return true;
}

QString TestCertificateAuthority::caFile() const
{
    return m_dir.filePath(QStringLiteral("ca.pem"));
}

QSslConfiguration TestCertificateAuthority::serverConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> server = QSslCertificate::fromPath(m_dir.filePath(QStringLiteral("server.pem")));
    const QList<QSslCertificate> authority = QSslCertificate::fromPath(caFile());
    QFile keyFile(m_dir.filePath(QStringLiteral("server.key")));
    // With a file missing, the caller gets the default configuration, without a certificate.
    if (server.isEmpty() || authority.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
        return configuration;
    // The server's own certificate comes first, followed by its issuer; the private key belongs to
    // the first.
    configuration.setLocalCertificateChain(server + authority);
    configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
    // The peer asks nothing of its clients.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

} // namespace brevanto::test
