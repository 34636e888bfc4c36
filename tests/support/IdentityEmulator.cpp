/*
 * Talks to the identity emulator over plain HTTP on behalf of this process's project and blocks
 * until each answer is in. The static calls build a path from options() and pass it to send(),
 * which turns any refusal into an exception, so a caller that gets a value back knows the emulator
 * agreed. wipeAccounts() builds on oobCodes() and has to use up the listed codes as well as delete
 * the accounts.
 */
#include "IdentityEmulator.h"

#include "TestProcess.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <stdexcept>

namespace brevanto::test {

namespace {

QString host()
{
    const QString value = qEnvironmentVariable("FIREBASE_AUTH_EMULATOR_HOST");
    if (value.isEmpty())
        qFatal("FIREBASE_AUTH_EMULATOR_HOST is not set: run the tests through ./dev test, which starts the identity emulator.");
    return value;
}

// The nested event loop makes the call synchronous, but other events of this thread are still
// delivered meanwhile, so a test's own slots can run before it returns. An empty `body` sends no
// bytes at all, not an empty JSON object.
QJsonObject send(const QByteArray &method, const QString &path, const QJsonObject &body = {}, bool asOwner = false)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://") + host() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (asOwner)
        request.setRawHeader("Authorization", "Bearer owner");
    QNetworkReply *reply = network.sendCustomRequest(request, method, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has finished already will not signal again, and the loop would then never quit.
    if (!reply->isFinished())
        loop.exec();
    // Stays 0 when no HTTP answer came, such as on a refused connection; that falls outside 200 to
    // 299 too, and the message below then carries the network error.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    // Deletion is deferred, so errorString() can still be read below.
    reply->deleteLater();
    if (status < 200 || status > 299) {
        const QString why = QStringLiteral("identity emulator refused %1 %2 (%3): %4")
                                .arg(QString::fromLatin1(method), path,
                                     status ? QString::number(status) : reply->errorString(), QString::fromUtf8(answer));
        // The test library tells a case that ended in an exception without its reason.
        qWarning("%s", qPrintable(why));
        throw std::runtime_error(why.toStdString());
    }
    return QJsonDocument::fromJson(answer).object();
}

} // namespace

IdentityOptions IdentityEmulator::options()
{
    // Called for its check alone: without the emulator the run ends here.
    host();
    return TestProcess::identityOptions();
}

void IdentityEmulator::wipeAccounts()
{
    // The emulator keeps the mails it "sent" when the accounts go, so a later case would count
    // them as its own. Using a code is the only way to remove it, and it goes even when its
    // account cannot take it any more.
    for (const QJsonObject &code : oobCodes()) {
        const QString oobCode = code.value(QStringLiteral("oobCode")).toString();
        const bool reset = code.value(QStringLiteral("requestType")).toString() == QLatin1String("PASSWORD_RESET");
        const QString path = QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:%1?key=%2")
                                 .arg(reset ? QStringLiteral("resetPassword") : QStringLiteral("update"), options().apiKey);
        QJsonObject body{{QStringLiteral("oobCode"), oobCode}};
        if (reset)
            body.insert(QStringLiteral("newPassword"), QStringLiteral("discarded-1"));
        // A refused code does not stop the wipe, though send() has already logged a warning for
        // it.
        try {
            send("POST", path, body);
        } catch (const std::runtime_error &) {
        }
    }
    send("DELETE", QStringLiteral("/emulator/v1/projects/%1/accounts").arg(options().projectId));
}

QList<QJsonObject> IdentityEmulator::oobCodes()
{
    const QJsonObject answer = send("GET", QStringLiteral("/emulator/v1/projects/%1/oobCodes").arg(options().projectId));
    QList<QJsonObject> out;
    // An answer without the array gives an empty list.
    for (const QJsonValue &code : answer.value(QStringLiteral("oobCodes")).toArray())
        out.append(code.toObject());
    return out;
}

void IdentityEmulator::deleteAccount(const QString &uid)
{
    send("POST", QStringLiteral("/identitytoolkit.googleapis.com/v1/projects/%1/accounts:delete").arg(options().projectId),
         {{QStringLiteral("localId"), uid}}, true);
}

QString IdentityEmulator::createAccount(const QString &email, const QString &password)
{
    const QJsonObject answer = send("POST", QStringLiteral("/identitytoolkit.googleapis.com/v1/projects/%1/accounts").arg(options().projectId),
                                    {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}}, true);
    return answer.value(QStringLiteral("localId")).toString();
}

} // namespace brevanto::test
