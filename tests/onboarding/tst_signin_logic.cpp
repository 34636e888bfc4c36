// The sign-in screens' view logic without widgets: password rules, form validity, the provider
// sign-in error rules and the e-mail sheet's submit.

#include "Gate.h"

#include "account/AuthError.h"
#include "onboarding/EmailAuthViewModel.h"
#include "onboarding/ForgotPasswordViewModel.h"
#include "onboarding/LoginViewModel.h"
#include "platform/PasswordRequirement.h"

#include <QTest>

#include <stdexcept>
#include "PatientWaits.h"

using namespace brevanto;

namespace {

// "10110": which of the five rules are met, in their order.
QString ruleMask(const QString &password)
{
    // One string for all the rules lets a single comparison show which of them differ: "abcdef1!"
    // gives "10111", with the upper-case rule unmet.
    QString mask;
    for (const PasswordRequirement &rule : PasswordRequirement::evaluate(password))
        mask += rule.isMet ? QLatin1Char('1') : QLatin1Char('0');
    return mask;
}

// The piece may be longer than one code unit: "e" with a combining accent is two, so eight copies
// make a string of size 16.
QString repeated(const QString &piece, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The e-mail sheet's account calls, each recording its arguments and finishing through a gate.
struct EmailCalls {
    // Both calls wait on this one gate, so opening it ends whichever was started. A test that
    // wants a failure sets it before opening.
    test::Gate gate;
    QStringList signIns;
    QStringList signUps;

    // Both closures point back at this object, so it must outlive the model that holds them; the
    // tests declare it before the model. The order is fixed, sign-in first and sign-up second.
    EmailAuthViewModel::Operations operations()
    {
        return {
            [this](QString email, QString password) {
                // Recorded before the gate is entered, so a test can check the arguments while the
                // call is still waiting. The separator keeps leading and trailing blanks visible.
                signIns << email + QLatin1Char('|') + password;
                return gate.call();
            },
            [this](QString email, QString password, QString name) {
                signUps << email + QLatin1Char('|') + password + QLatin1Char('|') + name;
                return gate.call();
            },
        };
    }
};

} // namespace

// The tests that run a call share one pattern: start it, look at the model while the gate holds
// it, set a failure if one is wanted, open the gate, then wait with a QTRY macro, which runs the
// event loop until the model has settled.
class SignInLogicTest : public QObject {
    Q_OBJECT

private slots:
    void passwordRules_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("met"); // length, upper, lower, number, special
        QTest::newRow("empty") << "" << "00000";
        QTest::newRow("all five") << "Abcdef1!" << "11111";
        QTest::newRow("upper replaced by lower") << "abcdef1!" << "10111";
        QTest::newRow("seven characters") << "Abcde1!" << "01111";
        // Ten characters, so length is met; the three marks at the end are outside the listed
        // special characters.
        QTest::newRow("hyphen, underscore, full stop are not special") << "Abcdef1-_." << "11110";
        QTest::newRow("full-width exclamation is not special") << u"Abcdef1\uFF01"_qs << "11110";
        // Accented letters count as lower case, not just a to z, so length and lower case are met
        // and the other three rules are not.
        QTest::newRow("eight accented letters") << u"éèêëàâäô"_qs << "10100";
        // Length counts characters as a reader sees them: 16 code units here, but eight
        // characters.
        QTest::newRow("eight decomposed accents count as eight") << repeated(u"e\u0301"_qs, 8) << "10100";
        QTest::newRow("seven decomposed accents are sixteen code units") << repeated(u"e\u0301"_qs, 7) << "00100";
        // Each emoji with its skin tone takes four code units but counts once, so four of them and
        // "Aa1b" make exactly eight.
        QTest::newRow("emoji with skin tone is one character") << u"👍🏽👍🏽👍🏽👍🏽Aa1b"_qs << "11110";
        QTest::newRow("upper-case accented letter") << u"Éabcdef1!"_qs << "11111";
        // The letter and its combining accent are judged together as one upper-case character, far
        // too short for the length rule.
        QTest::newRow("decomposed upper-case accent") << u"E\u0301"_qs << "01000";
        QTest::newRow("Cyrillic") << u"Пароль12"_qs << "11110";
        QTest::newRow("sharp s is lower case") << u"ß"_qs << "00100";
        // Unicode gives this character a title case of its own, so neither the upper-case nor the
        // lower-case rule accepts it.
        QTest::newRow("title-case ligature is neither") << u"ǅ"_qs << "00000";
        QTest::newRow("Arabic-Indic digit") << u"٣"_qs << "00010";
        // The number rule takes more than decimal digits; a fraction sign meets it as well.
        QTest::newRow("vulgar fraction") << u"½"_qs << "00010";
        // Eight characters meet the length rule, and without case they meet neither letter rule.
        QTest::newRow("Han ideographs have no case") << u"密码密码密码密码"_qs << "10000";
    }

    void passwordRules()
    {
        QFETCH(QString, password);
        QFETCH(QString, met);
        QCOMPARE(ruleMask(password), met);
        // allMet() has to agree with the single rules on each row, so the two cannot drift apart.
        QCOMPARE(PasswordRequirement::allMet(password), met == QLatin1String("11111"));
    }

    void everyListedSpecialCharacterCounts()
    {
        // Each character is a whole password by itself, so no other character can be what meets
        // the special-character rule, the last of the five at index 4.
        for (const QChar c : u"!@#$%^&*"_qs)
            QVERIFY2(PasswordRequirement::evaluate(QString(c)).at(4).isMet, qPrintable(QString(c)));
        // An empty password still yields the full list of rules with their texts, which the form
        // needs to show them as unmet.
        QCOMPARE(PasswordRequirement::evaluate(QString()).at(4).text, QStringLiteral("Special character (!@#$%^&*)"));
    }

    void formValidity_data()
    {
        QTest::addColumn<bool>("newUser");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("valid");
        // Signing in asks for an "@" in the address and a password that is not empty. The password
        // rules are left out, so "x" is enough.
        QTest::newRow("sign in: any password") << false << "" << "a@b" << "x" << true;
        QTest::newRow("sign in: no password") << false << "" << "a@b" << "" << false;
        QTest::newRow("sign in: no address") << false << "" << "" << "x" << false;
        QTest::newRow("sign in: address without @") << false << "" << "ada.example.com" << "x" << false;
        // Nothing is trimmed before the check: " @ " contains an "@" and three blanks are a
        // password.
        QTest::newRow("sign in: blanks are not empty") << false << "" << " @ " << "   " << true;
        QTest::newRow("sign up: complete") << true << "Ada" << "ada@example.com" << "Abcdef1!" << true;
        QTest::newRow("sign up: no name") << true << "" << "ada@example.com" << "Abcdef1!" << false;
        QTest::newRow("sign up: a blank name counts") << true << " " << "ada@example.com" << "Abcdef1!" << true;
        QTest::newRow("sign up: address without @") << true << "Ada" << "ada.example.com" << "Abcdef1!" << false;
        // Signing up adds two demands, a name and all five password rules; here the upper-case
        // letter is missing.
        QTest::newRow("sign up: a rule unmet") << true << "Ada" << "ada@example.com" << "abcdef1!" << false;
    }

    void formValidity()
    {
        QFETCH(bool, newUser);
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, valid);
        // No operations are passed, since this test reads the validity and never submits.
        EmailAuthViewModel model;
        // A new model starts in sign-in mode, so one toggle makes it a sign-up.
        if (newUser)
            model.toggleMode();
        model.setDisplayName(name);
        model.setEmail(email);
        model.setPassword(password);
        QCOMPARE(model.isFormValid(), valid);
    }

    void resetAddressValidity()
    {
        ForgotPasswordViewModel model;
        QVERIFY(!model.isEmailValid());
        model.setEmail(QStringLiteral("ada.example.com"));
        QVERIFY(!model.isEmailValid());
        // A lone "@" passes: the form looks for that character and does not judge the rest of the
        // address.
        model.setEmail(QStringLiteral("@"));
        QVERIFY(model.isEmailValid());
    }

    // The rules appear with the first password character in sign-up mode and never go away
    // again, not even when the password is erased or the mode switched back and forth.
    void passwordRulesAppearOnceAndStay()
    {
        EmailAuthViewModel model;
        // A password set in sign-in mode does not bring up the rules; the next one, set after the
        // toggle, does.
        model.setPassword(QStringLiteral("x"));
        QVERIFY(!model.showPasswordRequirements());
        model.toggleMode();
        model.setPassword(QStringLiteral("xy"));
        QVERIFY(model.showPasswordRequirements());
        model.setPassword(QString());
        QVERIFY(model.showPasswordRequirements());
        model.toggleMode();
        model.toggleMode();
        QVERIFY(model.showPasswordRequirements());
    }

    void modeSwitchClearsTheErrorAndKeepsTheValues()
    {
        EmailCalls calls;
        EmailAuthViewModel model(calls.operations());
        model.setEmail(QStringLiteral("ada@example.com"));
        model.setPassword(QStringLiteral("secret"));
        model.submit();
        // The call is already waiting at this point; it ends with this error when the gate opens.
        calls.gate.failure = std::make_exception_ptr(AuthError(AuthError::Kind::wrongPassword));
        calls.gate.open();
        // The result arrives through the event loop, so a plain check straight after open() could
        // still find the model loading.
        QTRY_VERIFY(!model.isLoading());
        QCOMPARE(model.errorMessage(), AuthError(AuthError::Kind::wrongPassword).description());
        model.toggleMode();
        QVERIFY(!model.errorMessage());
        QCOMPARE(model.email(), QStringLiteral("ada@example.com"));
        QCOMPARE(model.password(), QStringLiteral("secret"));
    }

    // Values go out exactly as typed; a mode switch while the call runs does not change which
    // call it is; success dismisses before the spinner stops.
    void submitSendsWhatWasTyped()
    {
        EmailCalls calls;
        EmailAuthViewModel model(calls.operations());
        bool loadingWhenDismissed = false;
        int dismissals = 0;
        // Reads isLoading() at the moment of dismissal, the one place where the order of
        // dismissing and stopping the spinner can be seen.
        model.setDismiss([&] {
            ++dismissals;
            loadingWhenDismissed = model.isLoading();
        });
        model.submit();
        QVERIFY2(calls.signIns.isEmpty(), "an invalid form does nothing");

        model.setEmail(QStringLiteral(" ada@example.com "));
        model.setPassword(QStringLiteral(" pw "));
        model.submit();
        QVERIFY(model.isLoading());
        // A second submit during the call must be ignored. The comparison below expects exactly
        // one recorded sign-in and so would catch a repeat.
        model.submit();
        model.toggleMode();
        QCOMPARE(calls.signIns, QStringList{QStringLiteral(" ada@example.com | pw ")});
        QVERIFY(calls.signUps.isEmpty());
        calls.gate.open();
        QTRY_COMPARE(dismissals, 1);
        QVERIFY(loadingWhenDismissed);
        // Checked without waiting again: once the dismissal has been seen, the loading state must
        // already have ended.
        QVERIFY(!model.isLoading());
        QVERIFY(!model.errorMessage());
    }

    void submitFailureTexts_data()
    {
        QTest::addColumn<bool>("authError");
        QTest::newRow("AuthError shows its own text") << true;
        QTest::newRow("any other error its description") << false;
    }

    void submitFailureTexts()
    {
        QFETCH(bool, authError);
        EmailCalls calls;
        EmailAuthViewModel model(calls.operations());
        int dismissals = 0;
        model.setDismiss([&] { ++dismissals; });
        // The failure goes through the sign-up call here; the wrong-password test above covers
        // sign-in.
        model.toggleMode();
        model.setDisplayName(QStringLiteral("Ada"));
        model.setEmail(QStringLiteral("ada@example.com"));
        model.setPassword(QStringLiteral("Abcdef1!"));
        model.submit();
        const AuthError unknown = AuthError::unknown(QStringLiteral("Sign-in cancelled by the service"));
        const std::runtime_error other("socket closed");
        // An AuthError is shown by its description(), another exception by its what() text,
        // "socket closed" here.
        calls.gate.failure = authError ? std::make_exception_ptr(unknown) : std::make_exception_ptr(other);
        calls.gate.open();
        QTRY_VERIFY(!model.isLoading());
        QCOMPARE(calls.signUps, QStringList{QStringLiteral("ada@example.com|Abcdef1!|Ada")});
        QVERIFY(model.errorMessage());
        QCOMPARE(*model.errorMessage(), authError ? unknown.description() : QStringLiteral("socket closed"));
        QCOMPARE(dismissals, 0);
        QVERIFY(!model.isLoading());
        // A failure keeps what was typed, so the form is still valid and can be sent again.
        QVERIFY(model.isFormValid());
    }

    void providerOutcomes_data()
    {
        QTest::addColumn<AuthProvider>("provider");
        QTest::addColumn<int>("failure"); // 0 none, 1 AuthError, 2 another error
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        const auto google = AuthProvider::google;
        const auto microsoft = AuthProvider::microsoft;
        const auto apple = AuthProvider::apple;
        // A quiet cancel ends without an exception, which the model cannot tell from a success, so
        // one row stands for both.
        QTest::newRow("google success or quiet cancel") << google << 0 << "" << false;
        QTest::newRow("microsoft success or quiet cancel") << microsoft << 0 << "" << false;
        QTest::newRow("google shows even a cancelled text") << google << 1 << "Sign-in cancelled" << true;
        // For Microsoft an AuthError with "cancelled" in its text stays hidden. The match minds
        // the case, so "Cancelled by policy" in the next row is shown.
        QTest::newRow("microsoft hides cancelled") << microsoft << 1 << "Sign-in was cancelled" << false;
        QTest::newRow("microsoft shows Cancelled with a capital") << microsoft << 1 << "Cancelled by policy" << true;
        QTest::newRow("microsoft shows other failures") << microsoft << 1 << "Account disabled" << true;
        QTest::newRow("apple hides a dismissed request") << apple << 1 << "User cancelled" << false;
        QTest::newRow("apple shows other failures") << apple << 1 << "Apple did not answer" << true;
        // Apple's hiding depends on the error's type too: the same word in an exception that is no
        // AuthError is shown.
        QTest::newRow("apple shows a non-auth error even if cancelled") << apple << 2 << "request cancelled" << true;
        QTest::newRow("google shows a non-auth error") << google << 2 << "no route" << true;
    }

    void providerOutcomes()
    {
        QFETCH(AuthProvider, provider);
        QFETCH(int, failure);
        QFETCH(QString, text);
        QFETCH(bool, shown);
        test::Gate google, microsoft, apple;
        // The operations go in as Google, Microsoft, Apple; swapping two would send a tap to the
        // wrong gate. The gates are declared before the model and so are destroyed after it.
        LoginViewModel model({google.operation(), microsoft.operation(), apple.operation()});
        test::Gate &gate = provider == AuthProvider::google ? google : provider == AuthProvider::microsoft ? microsoft : apple;
        // With failure 0 neither branch runs, and the gate's call ends normally.
        if (failure == 1)
            gate.failure = std::make_exception_ptr(AuthError::unknown(text));
        else if (failure == 2)
            gate.failure = std::make_exception_ptr(std::runtime_error(text.toStdString()));

        model.startProviderSignIn(provider);
        QVERIFY(model.isLoading());
        QCOMPARE(gate.calls, 1);
        // The chosen gate has one call and the sum is one, so the other two providers were not
        // started.
        QCOMPARE(google.calls + microsoft.calls + apple.calls, 1);
        gate.open();
        QTRY_VERIFY(!model.isLoading());
        QCOMPARE(model.errorMessage().has_value(), shown);
        // The message is an optional and may be read only when one is expected; for hidden errors
        // its absence was the whole check.
        if (shown)
            QCOMPARE(*model.errorMessage(), text);
    }

    // The next tap clears a shown error at once, before its own attempt ends; taps while one
    // runs are ignored.
    void nextTapClearsTheError()
    {
        test::Gate google, microsoft, apple;
        LoginViewModel model({google.operation(), microsoft.operation(), apple.operation()});
        microsoft.failure = std::make_exception_ptr(AuthError(AuthError::Kind::networkError));
        model.startProviderSignIn(AuthProvider::microsoft);
        microsoft.open();
        QTRY_VERIFY(model.errorMessage());

        model.startProviderSignIn(AuthProvider::apple);
        // Apple's gate is still closed here, so it is the tap that cleared the Microsoft error,
        // not the end of the new attempt.
        QVERIFY(!model.errorMessage());
        QVERIFY(model.isLoading());
        model.startProviderSignIn(AuthProvider::google);
        QCOMPARE(google.calls, 0);
        // Ends the attempt still running before the gates and the model go out of scope.
        apple.open();
        QTRY_VERIFY(!model.isLoading());
    }
};

// Creates a QCoreApplication, which gives the QTRY macros their event loop but cannot carry
// widgets; a test that needs one belongs under QTEST_MAIN.
QTEST_GUILESS_MAIN(SignInLogicTest)
#include "platform/AppError.h"
#include "tst_signin_logic.moc"
