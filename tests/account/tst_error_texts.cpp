/*
 * Checks the wording a person sees when something fails, using error objects built in memory, with
 * no server or account. One table wraps an error of each kind in a std::exception_ptr, passes it
 * to describe() and compares the result with the expected sentence and with the error's own
 * what(). The other gives the same refused body to APIError and UserAPIError, which must find the
 * same words in it but fall back to different sentences. The tests share no state, so rows can be
 * added or moved freely.
 */
#include "account/AuthError.h"
#include "account/UserAPIError.h"
#include "platform/AppError.h"
#include "platform/DomainError.h"
#include "platform/Json.h"
#include "platform/ServiceMessage.h"
#include "platform/SignInFlowError.h"
#include "service/APIError.h"
#include "service/TransportError.h"

#include <QtTest>

#include <stdexcept>

using namespace brevanto;

// Lets a test table carry a std::exception_ptr, as addColumn and QFETCH need a type known to Qt's
// meta-type system. The macro has to stand outside any namespace and ahead of the first use.
Q_DECLARE_METATYPE(std::exception_ptr)

// Every failure a screen shows goes through describe(); a kind it does not know would show as
// the general wording or as a log text instead of its own.
class ErrorTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void describeNamesEveryKind_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("text");
        // The error is taken by value as auto, so make_exception_ptr stores it under its exact
        // type. A parameter of a base class type would slice it, and describe() would then see the
        // wrong kind.
        const auto row = [](const char *name, auto error, const char *text) {
            QTest::newRow(name) << std::make_exception_ptr(error) << QString::fromUtf8(text);
        };
        // Only the message is shown; the domain and the code 17999 stay out of the text.
        row("domain error", DomainError(QStringLiteral("IdentityErrorDomain"), 17999, QStringLiteral("Quota exceeded")),
            "Quota exceeded");
        row("sign-in flow", SignInFlowError(QStringLiteral("The provider refused: access_denied")),
            "The provider refused: access_denied");
        row("sign-in cancelled", SignInCancelled(), "sign-in cancelled");
        row("json decode at a path", JsonDecodeError(QStringLiteral("data[3].createdAt"), QStringLiteral("expected a text, found a number")),
            "data[3].createdAt: expected a text, found a number");
        // With an empty path the "path: " prefix is left out as well, so the text does not open
        // with a stray colon.
        row("json decode at the top", JsonDecodeError(QString(), QStringLiteral("the body is empty")), "the body is empty");
        // The body "maintenance" is plain text, not JSON, so nothing is quoted from it and only
        // the status appears.
        row("web-app server error", UserAPIError::serverError(503, QStringLiteral("maintenance")), "Server error (503).");
        row("web-app forbidden", UserAPIError::forbidden(), "Access denied");
        row("auth with a text", AuthError::unknown(QStringLiteral("User cancelled")), "User cancelled");
        row("auth from the catalog", AuthError(AuthError::Kind::wrongPassword), "Incorrect email or password. Please try again.");
        row("api http", APIError::httpError(418, QStringLiteral("short and stout")),
            "The service refused the request (status 418).");
        // The texts nest: a general sentence first, then the decode error's own "path: reason".
        row("api decoding", APIError::decodingError(JsonDecodeError(QStringLiteral("id"), QStringLiteral("required value is missing"))),
            "The server's answer could not be read. id: required value is missing");
        row("api out of credits", APIError::paymentRequired(), "You have run out of credits. Top up your balance to continue.");
        row("transport", TransportError(QNetworkReply::TimeoutError, QStringLiteral("The request timed out")),
            "The request timed out");
        row("another std::exception", std::runtime_error("socket closed"), "socket closed");
        // An int can be thrown too but carries no text, so the general wording is the only answer.
        row("not an exception class", 42, "Something went wrong.");
        // Added without the row helper, which would wrap the null pointer as a thrown value and so
        // make a pointer that is not null.
        QTest::newRow("no failure at all") << std::exception_ptr() << QStringLiteral("Something went wrong.");
    }
    void describeNamesEveryKind()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, text);
        const QString described = describe(error);
        QCOMPARE(described, text);
        // A log line that knows only std::exception still carries the text a person read.
        try {
            // Rethrowing a null exception_ptr is undefined, hence the test for the row without a
            // failure. The int row lands in the catch-all below, as it has no what() to compare.
            if (error)
                std::rethrow_exception(error);
        } catch (const std::exception &e) {
            // Compares only the end, which leaves what() free to put something ahead of the shown
            // text.
            QVERIFY2(QString::fromUtf8(e.what()).endsWith(described), e.what());
        } catch (...) {
        }
    }

    // A refused answer's body reaches a person only as the service's own words in a sentence,
    // from either service; whatever else the body holds never shows.
    void refusalsShowTheServiceWords_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("said"); // empty: the body says nothing a person reads
        // 2 << 20 is 2,097,152 bytes. The "huge message" row still gets its words out, so a body
        // of this size has to stay within ServiceMessage::longestBody.
        const QByteArray huge(2 << 20, 'x');
        QTest::newRow("error") << QByteArray(R"({"error":"exists"})") << "The service said “exists”.";
        QTest::newRow("message") << QByteArray(R"({"message":"an environment needs a name"})")
                                 << "The service said “an environment needs a name”.";
        // "error" wins by its name and not by its place, since "message" comes first in this body.
        QTest::newRow("error before message") << QByteArray(R"({"message":"second","error":"first"})")
                                              << "The service said “first”.";
        QTest::newRow("error object with its message") << QByteArray(R"({"error":{"code":7,"message":"quota used up"}})")
                                                       << "The service said “quota used up”.";
        // The sentence puts its own full stop after the closing quote, so the one that ends the
        // service's text is removed.
        QTest::newRow("full stop not doubled") << QByteArray(R"({"error":"Invalid verification code."})")
                                               << "The service said “Invalid verification code”.";
        // The doubled backslashes reach the parser as JSON escapes for a newline and a tab. That
        // run of white space becomes one space, and the trailing space is trimmed.
        QTest::newRow("lines made one") << QByteArray("{\"error\":\"bad\\n\\tname \"}") << "The service said “bad name”.";
        QTest::newRow("error not a text") << QByteArray(R"({"error":true,"message":"kept"})") << "The service said “kept”.";
        QTest::newRow("blank error") << QByteArray(R"({"error":"  "})") << "";
        QTest::newRow("json without either") << QByteArray(R"({"linked":true})") << "";
        QTest::newRow("json array") << QByteArray(R"(["exists"])") << "";
        QTest::newRow("plain text") << QByteArray("slow down") << "";
        QTest::newRow("a page") << QByteArray("<html><body><h1>502 Bad Gateway</h1></body></html>") << "";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("huge page") << huge << "";
        // The text is cut to ServiceMessage::longest characters, and the ellipsis comes on top of
        // that length.
        QTest::newRow("huge message") << QByteArray(R"({"error":")") + huge + QByteArray(R"("})")
                                      << "The service said “" + QString(ServiceMessage::longest, QLatin1Char('x')) + "…”.";
        // Words are not looked for in a body past the longest read (it would be decoded whole).
        QTest::newRow("words in a body past the longest read")
            << QByteArray(R"({"error":"quota used up","trace":")") + QByteArray(ServiceMessage::longestBody, 'x')
                + QByteArray(R"("})")
            << "";
    }
    // An empty "said" selects each service's own fallback sentence, which names the status 409;
    // otherwise both must give exactly the same quoted sentence.
    void refusalsShowTheServiceWords()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, said);
        const QString agentApi = APIError::httpError(409, QString::fromUtf8(body)).description();
        const QString webApp = UserAPIError::serverError(409, QString::fromUtf8(body)).description();
        QCOMPARE(agentApi, said.isEmpty() ? QStringLiteral("The service refused the request (status 409).") : said);
        QCOMPARE(webApp, said.isEmpty() ? QStringLiteral("Server error (409).") : said);
    }
};

QTEST_GUILESS_MAIN(ErrorTexts)
#include "tst_error_texts.moc"
