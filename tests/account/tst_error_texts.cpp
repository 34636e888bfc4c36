#include "account/AuthError.h"
#include "account/UserAPIError.h"
#include "platform/AppError.h"
#include "platform/DomainError.h"
#include "platform/Json.h"
#include "platform/SignInFlowError.h"
#include "service/APIError.h"
#include "service/TransportError.h"

#include <QtTest>

#include <stdexcept>

using namespace brevanto;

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
        const auto row = [](const char *name, auto error, const char *text) {
            QTest::newRow(name) << std::make_exception_ptr(error) << QString::fromUtf8(text);
        };
        row("domain error", DomainError(QStringLiteral("IdentityErrorDomain"), 17999, QStringLiteral("Quota exceeded")),
            "Quota exceeded");
        row("sign-in flow", SignInFlowError(QStringLiteral("The provider refused: access_denied")),
            "The provider refused: access_denied");
        row("sign-in cancelled", SignInCancelled(), "sign-in cancelled");
        row("json decode at a path", JsonDecodeError(QStringLiteral("data[3].createdAt"), QStringLiteral("expected a text, found a number")),
            "data[3].createdAt: expected a text, found a number");
        row("json decode at the top", JsonDecodeError(QString(), QStringLiteral("the body is empty")), "the body is empty");
        row("web-app server error", UserAPIError::serverError(503, QStringLiteral("maintenance")), "Server error (503): maintenance");
        row("web-app forbidden", UserAPIError::forbidden(), "Access denied");
        row("auth with a text", AuthError::unknown(QStringLiteral("User cancelled")), "User cancelled");
        row("auth from the catalog", AuthError(AuthError::Kind::wrongPassword), "Incorrect email or password. Please try again.");
        row("api http", APIError::httpError(418, QStringLiteral("short and stout")),
            "The server answered with status 418: short and stout");
        row("api decoding", APIError::decodingError(JsonDecodeError(QStringLiteral("id"), QStringLiteral("required value is missing"))),
            "The server's answer could not be read. id: required value is missing");
        row("api out of credits", APIError::paymentRequired(), "You have run out of credits. Top up your balance to continue.");
        row("transport", TransportError(QNetworkReply::TimeoutError, QStringLiteral("The request timed out")),
            "The request timed out");
        row("another std::exception", std::runtime_error("socket closed"), "socket closed");
        row("not an exception class", 42, "Something went wrong.");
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
            if (error)
                std::rethrow_exception(error);
        } catch (const std::exception &e) {
            QVERIFY2(QString::fromUtf8(e.what()).endsWith(described), e.what());
        } catch (...) {
        }
    }
};

QTEST_GUILESS_MAIN(ErrorTexts)
#include "tst_error_texts.moc"
