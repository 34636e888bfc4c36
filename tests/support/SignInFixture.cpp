#include "SignInFixture.h"

#include "IdentityEmulator.h"
#include "RunTask.h"
#include "StandinService.h"

#include "account/AuthManager.h"
#include "account/UserAPIService.h"
#include "platform/HttpTransport.h"
#include "platform/IdentityService.h"
#include "platform/ui/StyleSheet.h"
#include "service/APIClient.h"

#include <QApplication>
#include <QHostAddress>
#include <QtTest>

#include "PatientWaits.h"

namespace brevanto::test {

SignInFixture::SignInFixture(Endpoints endpoints)
{
    qputenv("BREVANTO_DATA_ROOT", m_data.path().toUtf8());
    StyleSheet::install(*qApp);
    m_standin = std::make_unique<standin::StandinService>(IdentityEmulator::options().projectId);
    const quint16 port = m_standin->listen(QHostAddress::LocalHost, 0);
    m_address = QStringLiteral("http://127.0.0.1:") + QString::number(port);
    if (endpoints == Endpoints::stores) {
        APIClient::shared().setEndpoint(m_address);
        UserAPIService::shared().setWebAppBaseURL(m_address);
    } else {
        qputenv("BREVANTO_API_URL", m_address.toUtf8());
        qputenv("BREVANTO_WEB_URL", m_address.toUtf8());
    }
}

SignInFixture::~SignInFixture() = default;

QStringList SignInFixture::settledRequestLog() const
{
    // A path the stand-in does not know: it answers, and nothing changes.
    const QString roundTrip = QStringLiteral("/v1/test-round-trip");
    const QString ownEntry = QStringLiteral("GET ") + roundTrip;
    const auto clientsRequests = [&] {
        QStringList sent = m_standin->requestLog();
        sent.removeAll(ownEntry);
        return sent;
    };
    HttpTransport transport;
    HttpRequest request;
    request.url = QUrl(m_address + roundTrip);
    QStringList before = clientsRequests();
    // A client that never stops sending ends the rounds; the caller's check then shows what it sent.
    for (int round = 0; round < 100; ++round) {
        // An answer the stand-in holds back may start a load as it comes in.
        if (!QTest::qWaitFor([this] { return m_standin->heldAnswers() == 0; }))
            break;
        (void)await(transport.fetch(request));
        QStringList now = clientsRequests();
        if (now.size() == before.size() && m_standin->heldAnswers() == 0)
            return now;
        before = std::move(now);
    }
    return clientsRequests();
}

QString SignInFixture::password()
{
    return QStringLiteral("secret123");
}

void SignInFixture::signIn(const QString &email)
{
    AuthManager &auth = AuthManager::shared();
    await(IdentityService::shared().configure(IdentityEmulator::options()));
    IdentityEmulator::wipeAccounts();
    QTRY_VERIFY(!auth.isLoading());
    IdentityEmulator::createAccount(email, password());
    await(auth.signIn(email, password()));
    QTRY_VERIFY(auth.apiKey().has_value());
    // The sign-in goes on to fetch the account's figures; a test starts once that is done.
    QTRY_VERIFY(!auth.isLoadingAPIKey());
}

} // namespace brevanto::test
