#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace brevanto::standin {
class StandinService;
}

namespace brevanto::test {

// What every end-to-end test stands on: the app's data in a folder of the run's own, the service's
// stand-in on loopback behind both APIs (it trusts the identity emulator's unsigned tokens of the
// demo project), and an account of the emulator signed in on the client. Made in main(), after
// the application object and before the test object.
class SignInFixture {
public:
    // How the client finds the stand-in: the shared stores are pointed at it, or (for a test that
    // starts the whole application, which reads its endpoints at start) the environment says where.
    enum class Endpoints { stores, environment };

    explicit SignInFixture(Endpoints endpoints = Endpoints::stores);
    ~SignInFixture();

    standin::StandinService &standin() const { return *m_standin; }
    // "http://127.0.0.1:<port>" of the stand-in.
    const QString &address() const { return m_address; }
    // What the client has sent to the stand-in (its request log) once what it has begun sending
    // has come in and every answer has gone out. A request of the fixture's own goes to the
    // stand-in and back, started after the client's: the stand-in, on this thread, takes it after
    // every request started before it, whatever the machine's load. Such rounds go on until one
    // brings nothing new from the client while the stand-in holds no answer back, so a load begun
    // by an answer counts too. The rounds' own requests are left out.
    QStringList settledRequestLog() const;

    // The emulator's accounts wiped, a new one made for `email`, and that one signed in on the
    // shared stores with its API key fetched. Fails the calling test function when it does not.
    static void signIn(const QString &email);
    // The password of every account the fixture makes.
    static QString password();

private:
    QTemporaryDir m_data;
    std::unique_ptr<standin::StandinService> m_standin;
    QString m_address;
};

} // namespace brevanto::test
