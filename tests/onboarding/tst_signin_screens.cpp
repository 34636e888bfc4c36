// The sign-in screen and its two sheets as real widgets, signing in against the identity emulator.

#include "AccountTestBed.h"
#include "LoopbackServer.h"
#include "Screenshot.h"

#include "account/AuthError.h"
#include "account/AuthManager.h"
#include "account/BrowserSignInWindow.h"
#include "onboarding/AuthProviderButton.h"
#include "onboarding/EmailAuthView.h"
#include "onboarding/ForgotPasswordView.h"
#include "onboarding/FormField.h"
#include "onboarding/LoginView.h"
#include "platform/ui/PasswordRequirementView.h"
#include "platform/Catalog.h"
#include "platform/ExternalBrowser.h"
#include "platform/ServiceMessage.h"
#include "platform/Text.h"
#include "platform/ui/Animations.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/CircleButton.h"
#include "platform/ui/LeadingIconButton.h"
#include "platform/ui/NoticeBox.h"
#include "platform/ui/SheetNavigationBar.h"
#include "platform/ui/StyleSheet.h"
#include "platform/ui/TextButton.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTextBoundaryFinder>
#include "PatientWaits.h"

using namespace brevanto;
using namespace Qt::StringLiterals;
using test::keepScreenshot;
using test::IdentityEmulator;

namespace {

void type(FormField *field, const QString &text)
{
    QTest::keyClicks(field->entry(), text);
}

const QString password = QStringLiteral("Abcdef1!");

} // namespace

class SignInScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::AccountTestBed> bed = std::make_unique<test::AccountTestBed>();
    AuthManager &auth = AuthManager::shared();
    QList<QUrl> opened;
    std::unique_ptr<QWidget> window;
    LoginView *login = nullptr;

    EmailAuthView *openEmailSheet()
    {
        QTest::mouseClick(login->emailButton(), Qt::LeftButton);
        if (!login->emailSheet() || !login->emailSheet()->isVisible())
            return nullptr;
        return qobject_cast<EmailAuthView *>(login->emailSheet()->content());
    }

    bool allSignInControlsEnabled(bool enabled)
    {
        for (AuthProvider provider : allAuthProviders())
            if (login->providerButton(provider)->isEnabled() != enabled)
                return false;
        return login->emailButton()->isEnabled() == enabled;
    }

private slots:
    void initTestCase()
    {
        // These cases look at end states and keep pictures of them.
        Animations::setEnabled(false);
        StyleSheet::install(*qApp);
        QTRY_VERIFY(!auth.isLoading());
        ExternalBrowser::setOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }

    void init()
    {
        bed->reset();
        opened.clear();
        window = std::make_unique<QWidget>();
        window->resize(1000, 760);
        login = new LoginView(window.get());
        login->resize(window->size());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        window.reset();
        login = nullptr;
    }

    void emailSignInAndSignUp_data()
    {
        QTest::addColumn<bool>("signUp");
        QTest::addColumn<bool>("byReturn");
        QTest::newRow("sign in") << false << false;
        QTest::newRow("sign in by Return in the password") << false << true;
        QTest::newRow("sign up") << true << false;
        QTest::newRow("sign up by Return in the password") << true << true;
    }

    // Both succeed, close the sheet, and leave the account store signed in, whether the person
    // presses the button or Return in the last field; Return in a form not yet valid does nothing.
    void emailSignInAndSignUp()
    {
        QFETCH(bool, signUp);
        QFETCH(bool, byReturn);
        keepScreenshot(window.get(), QStringLiteral("sign-in-screen"));
        EmailAuthView *sheet = openEmailSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("Sign in with email"));
        QVERIFY(!sheet->submitButton()->isEnabled());
        if (signUp) {
            QTest::mouseClick(sheet->modeSwitch(), Qt::LeftButton);
            QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("Create your account"));
            QVERIFY(sheet->nameField()->isVisible());
            QVERIFY(!sheet->forgotPasswordButton()->isVisible());
            // Names get their capitals as typed; the e-mail field adds none and keeps the typed ones.
            type(sheet->nameField(), QStringLiteral("ada lovelace"));
            QCOMPARE(sheet->nameField()->text(), QStringLiteral("Ada Lovelace"));
            type(sheet->emailField(), QStringLiteral("ada.Lovelace@example.com"));
            QCOMPARE(sheet->emailField()->text(), QStringLiteral("ada.Lovelace@example.com"));
            QVERIFY(!sheet->passwordRules()->isVisible());
            type(sheet->passwordField(), QStringLiteral("abcdef1!"));
            QVERIFY(sheet->passwordRules()->isVisible());
            QCOMPARE(sheet->passwordRuleRows().at(1)->accessibleName(), QStringLiteral("Uppercase letter, not met"));
            QVERIFY(!sheet->submitButton()->isEnabled());
            QTest::keyClick(sheet->passwordField()->entry(), Qt::Key_Return);
            QVERIFY(!sheet->submitButton()->isBusy());
            QVERIFY(!auth.isAuthenticated());
            sheet->passwordField()->entry()->clear();
            type(sheet->passwordField(), password);
            QCOMPARE(sheet->passwordRuleRows().at(1)->accessibleName(), QStringLiteral("Uppercase letter, met"));
            keepScreenshot(login->emailSheet(), QStringLiteral("email-sheet-sign-up"));
        } else {
            IdentityEmulator::createAccount(QStringLiteral("ada@example.com"), password);
            type(sheet->emailField(), QStringLiteral("ada@example.com"));
            type(sheet->passwordField(), password);
            QVERIFY(!sheet->passwordRules()->isVisible());
            keepScreenshot(login->emailSheet(), QStringLiteral("email-sheet-sign-in"));
        }
        QVERIFY(sheet->submitButton()->isEnabled());
        if (byReturn)
            QTest::keyClick(sheet->passwordField()->entry(), Qt::Key_Return);
        else
            QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
        QVERIFY(sheet->submitButton()->isBusy());
        QTRY_VERIFY(!login->emailSheet());
        QVERIFY(auth.isAuthenticated());
        QVERIFY(!login->model().showEmailAuth());
        if (signUp)
            QCOMPARE(auth.currentUser()->displayName, QStringLiteral("Ada Lovelace"));
    }

    // Undo and redo in the sign-up's name field give back exactly what was there, and the
    // field's history stays: an undone letter is not taken for one typed (which gets its
    // capital), and a capital given to a typed letter is part of the history, not a rewrite
    // that wipes it. Keys as a person presses them; the paste from the clipboard.
    void nameFieldUndoGivesBackWhatWasThere_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("edits");
        QTest::addColumn<QStringList>("seen");
        QTest::newRow("the first letter cut, undone, redone")
            << "abc" << "" << "Home, Shift+Right, Ctrl+X, Ctrl+Z, Ctrl+Shift+Z, Ctrl+Z"
            << QStringList{"abc", "abc", "abc", "bc", "abc", "bc", "abc"};
        QTest::newRow("a word's first letter deleted, undone")
            << "ada lovelace" << "" << "Home, Ctrl+Right, Delete, Ctrl+Z"
            << QStringList{"ada lovelace", "ada lovelace", "ada lovelace", "ada ovelace", "ada lovelace"};
        QTest::newRow("typed, then undone to the empty field, redone")
            << "" << "kim keys" << "Ctrl+Z, Ctrl+Shift+Z"
            << QStringList{"Kim Keys", "", "Kim Keys"};
    }

    void nameFieldUndoGivesBackWhatWasThere()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, typed);
        QFETCH(QString, edits);
        QFETCH(QStringList, seen);
        EmailAuthView *sheet = openEmailSheet();
        QVERIFY(sheet);
        QTest::mouseClick(sheet->modeSwitch(), Qt::LeftButton);
        QLineEdit *entry = sheet->nameField()->entry();
        QTRY_VERIFY(entry->isVisible());
        entry->setFocus();
        if (!pasted.isEmpty()) {
            QApplication::clipboard()->setText(pasted);
            QTest::keyClick(entry, Qt::Key_V, Qt::ControlModifier);
        }
        QTest::keyClicks(entry, typed);
        QStringList after{entry->text()};
        for (const QString &edit : edits.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
            Qt::KeyboardModifiers modifiers;
            QString key = edit;
            for (const auto &[name, modifier] : {std::pair{QStringLiteral("Ctrl+"), Qt::ControlModifier},
                                                 std::pair{QStringLiteral("Shift+"), Qt::ShiftModifier}})
                if (key.contains(name)) {
                    modifiers |= modifier;
                    key.remove(name);
                }
            const QKeySequence sequence(key);
            QTest::keyClick(entry, Qt::Key(sequence[0].key()), modifiers);
            after << entry->text();
        }
        QCOMPARE(after, seen);
        // The sheet's model follows what the field shows.
        QCOMPARE(sheet->model().displayName(), entry->text());
    }

    void emailFailures_data()
    {
        QTest::addColumn<bool>("signUp");
        QTest::addColumn<QString>("email");
        QTest::addColumn<AuthError::Kind>("kind");
        QTest::newRow("wrong password") << false << "taken@example.com" << AuthError::Kind::wrongPassword;
        QTest::newRow("address taken") << true << "taken@example.com" << AuthError::Kind::emailAlreadyInUse;
        QTest::newRow("malformed address") << false << "not an address@" << AuthError::Kind::invalidEmail;
    }

    // Each failure shows its own text, keeps the sheet and every typed value, and lets the
    // person try again.
    void emailFailures()
    {
        QFETCH(bool, signUp);
        QFETCH(QString, email);
        QFETCH(AuthError::Kind, kind);
        IdentityEmulator::createAccount(QStringLiteral("taken@example.com"), QStringLiteral("Other-pw1"));
        EmailAuthView *sheet = openEmailSheet();
        QVERIFY(sheet);
        if (signUp) {
            QTest::mouseClick(sheet->modeSwitch(), Qt::LeftButton);
            type(sheet->nameField(), QStringLiteral("Ada"));
        }
        type(sheet->emailField(), email);
        type(sheet->passwordField(), password);
        // On a short window the person scrolls down to the button; the error shows at the top.
        window->resize(1000, 420);
        auto *scroll = sheet->findChild<QScrollArea *>();
        QVERIFY(scroll);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(!sheet->submitButton()->isBusy());

        QVERIFY(sheet->errorBox()->isVisible());
        // The error is scrolled into view: "Create Account" never seems to do nothing.
        QTRY_VERIFY2(scroll->viewport()->rect().contains(
                         QRect(sheet->errorBox()->mapTo(scroll->viewport(), QPoint(0, 0)), sheet->errorBox()->size())),
                     "the error is in view");
        window->resize(1000, 760);
        QCOMPARE(sheet->errorBox()->message(), AuthError(kind).description());
        QCOMPARE(sheet->errorBox()->accessibleName(), QStringLiteral("Error: ") + AuthError(kind).description());
        QVERIFY(login->emailSheet() && login->emailSheet()->isVisible());
        QCOMPARE(sheet->emailField()->text(), email);
        QCOMPARE(sheet->passwordField()->text(), password);
        QVERIFY(sheet->submitButton()->isEnabled());
        QVERIFY(!auth.isAuthenticated());
        if (kind == AuthError::Kind::wrongPassword)
            keepScreenshot(login->emailSheet(), QStringLiteral("email-sheet-error"));

        // Switching modes clears the error and keeps what was typed.
        QTest::mouseClick(sheet->modeSwitch(), Qt::LeftButton);
        QVERIFY(!sheet->errorBox()->isVisible());
        QCOMPARE(sheet->emailField()->text(), email);
    }

    void refusalWordsAreBounded_data()
    {
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("usualCharacters");
        QTest::newRow("a short refusal") << u"QUOTA_PAUSED : try later"_s << true << true;
        QTest::newRow("a megabyte of words") << u"refused "_s.repeated(1 << 17) << false << true;
        const QString marks(99'999, QChar(0x0301));
        QTest::newRow("one letter under 99,999 marks") << u"a"_s + marks << false << false;
        // Woman, joiner, woman, ... as one character of 30,000 units.
        QTest::newRow("an emoji joined to itself")
            << u"\U0001F469\u200D"_s.repeated(10'000).chopped(1) << false << false;
    }

    // A refusal the sign-in screens do not know shows the service's words in the error box: a
    // short one whole, a long one cut with "…" to what a person reads, never past a character's
    // end nor between the halves of a surrogate pair.
    void refusalWordsAreBounded()
    {
        QFETCH(QString, said);
        QFETCH(bool, whole);
        QFETCH(bool, usualCharacters);
        test::LoopbackServer service;
        const QJsonObject refusal{{u"error"_s, QJsonObject{{u"code"_s, 400}, {u"message"_s, said}}}};
        service.always("POST", "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword",
                       test::ScriptedAnswer(400).body(QJsonDocument(refusal).toJson(QJsonDocument::Compact)));
        const QByteArray emulator = qgetenv("FIREBASE_AUTH_EMULATOR_HOST");
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", service.baseUrl().mid(7).toUtf8());
        const auto backToTheEmulator = qScopeGuard([&] { qputenv("FIREBASE_AUTH_EMULATOR_HOST", emulator); });

        EmailAuthView *sheet = openEmailSheet();
        QVERIFY(sheet);
        type(sheet->emailField(), u"ada@example.com"_s);
        type(sheet->passwordField(), password);
        QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(!sheet->submitButton()->isBusy());
        QVERIFY(sheet->errorBox()->isVisible());

        const QString lead = Catalog::text(u"identity_error_internal"_s, {QString()});
        const QString shown = sheet->errorBox()->message();
        QVERIFY2(shown.startsWith(lead), qPrintable(shown.left(200)));
        QString words = shown.mid(lead.size());
        if (whole) {
            QCOMPARE(words, said);
            return;
        }
        QVERIFY2(words.endsWith(u'\u2026'), qPrintable(u"ends with "_s + words.right(20)));
        words.chop(1);
        QVERIFY(!words.isEmpty());
        QVERIFY2(said.startsWith(words), "the words shown are the first of those said");
        QVERIFY(!text::longerThan(words, ServiceMessage::longest));
        QVERIFY(!words.back().isHighSurrogate());
        // Where the characters are of a usual length the cut falls between two of them.
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, said.left(words.size() + 64));
        characters.setPosition(words.size());
        if (usualCharacters)
            QVERIFY(characters.isAtBoundary());
        QCOMPARE(sheet->errorBox()->accessibleName(), u"Error: "_s + shown);
    }

    // The reset mail goes out as an out-of-band code; a failure and a success each show their
    // box, and a new send hides the old box at once, so the two never show together.
    void passwordReset()
    {
        EmailAuthView *emailSheet = openEmailSheet();
        QVERIFY(emailSheet);
        type(emailSheet->emailField(), QStringLiteral("typed@example.com"));
        QTest::mouseClick(emailSheet->forgotPasswordButton(), Qt::LeftButton);
        QVERIFY(emailSheet->forgotPasswordSheet() && emailSheet->forgotPasswordSheet()->isVisible());
        auto *reset = qobject_cast<ForgotPasswordView *>(emailSheet->forgotPasswordSheet()->content());
        QVERIFY(reset);
        QCOMPARE(reset->navigationBar()->title(), QStringLiteral("Reset Password"));
        QVERIFY2(reset->emailField()->text().isEmpty(), "the typed address is not carried over");
        QVERIFY(!reset->sendButton()->isEnabled());

        const auto neverBoth = [&] { return !(reset->errorBox()->isVisible() && reset->successBox()->isVisible()); };
        type(reset->emailField(), QStringLiteral("nobody@example.com"));
        QTest::mouseClick(reset->sendButton(), Qt::LeftButton);
        QVERIFY(reset->sendButton()->isBusy());
        QTRY_VERIFY(reset->errorBox()->isVisible());
        QVERIFY(neverBoth());
        QCOMPARE(reset->errorBox()->message(), AuthError(AuthError::Kind::userNotFound).description());

        IdentityEmulator::createAccount(QStringLiteral("ada@example.com"), password);
        reset->emailField()->entry()->clear();
        type(reset->emailField(), QStringLiteral("ada@example.com"));
        // Return in the field sends the link as the button does.
        QTest::keyClick(reset->emailField()->entry(), Qt::Key_Return);
        QVERIFY(reset->sendButton()->isBusy());
        QVERIFY(!reset->errorBox()->isVisible() && !reset->successBox()->isVisible());
        QTRY_VERIFY(reset->successBox()->isVisible());
        QVERIFY(neverBoth());
        QCOMPARE(reset->successBox()->message(), L("password_reset_email_sent"));
        QCOMPARE(reset->emailField()->text(), QStringLiteral("ada@example.com"));
        const QList<QJsonObject> codes = IdentityEmulator::oobCodes();
        QVERIFY(std::any_of(codes.begin(), codes.end(), [](const QJsonObject &code) {
            return code.value(QStringLiteral("requestType")).toString() == QLatin1String("PASSWORD_RESET")
                && code.value(QStringLiteral("email")).toString() == QLatin1String("ada@example.com");
        }));
        keepScreenshot(emailSheet->forgotPasswordSheet(), QStringLiteral("reset-sheet-sent"));

        QTest::mouseClick(reset->sendButton(), Qt::LeftButton);
        QVERIFY(!reset->successBox()->isVisible());
        QTRY_VERIFY(reset->successBox()->isVisible());

        // Closing returns to the e-mail sheet; reopening starts empty.
        QTest::mouseClick(reset->navigationBar()->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!emailSheet->forgotPasswordSheet());
        QVERIFY(!emailSheet->model().showForgotPassword());
        QTest::mouseClick(emailSheet->forgotPasswordButton(), Qt::LeftButton);
        auto *again = qobject_cast<ForgotPasswordView *>(emailSheet->forgotPasswordSheet()->content());
        QVERIFY(again && again->emailField()->text().isEmpty() && !again->successBox()->isVisible());
    }

    // A provider sign-in disables every way in but the legal links while it runs; its failure
    // shows in the screen's box, which outlives a visit to the e-mail sheet and goes with the
    // next tap. The emulator has no Microsoft sign-in, so that one fails for real.
    void providerSignInWiring()
    {
        QTest::mouseClick(login->providerButton(AuthProvider::microsoft), Qt::LeftButton);
        QVERIFY(allSignInControlsEnabled(false));
        QVERIFY(login->termsLink()->isEnabled() && login->contentPolicyLink()->isEnabled());
        QTRY_VERIFY(allSignInControlsEnabled(true));
        QVERIFY(login->errorBox()->isVisible());
        QVERIFY(!login->errorBox()->message().isEmpty());
        const QString shown = login->errorBox()->message();
        keepScreenshot(window.get(), QStringLiteral("sign-in-screen-error"));

        EmailAuthView *sheet = openEmailSheet();
        QVERIFY(sheet);
        QTest::mouseClick(sheet->navigationBar()->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!login->emailSheet());
        QCOMPARE(login->errorBox()->message(), shown);
        QVERIFY(login->errorBox()->isVisible());

        QTest::mouseClick(login->providerButton(AuthProvider::apple), Qt::LeftButton);
        QVERIFY(!login->errorBox()->isVisible());
        QTRY_VERIFY(allSignInControlsEnabled(true));
    }

    // Cancelling the Google sign-in in its waiting window ends like nothing happened.
    void googleCancelLeavesNoError()
    {
        IdentityOptions options = IdentityEmulator::options();
        options.clientId = QStringLiteral("1234-test.apps.googleusercontent.com");
        test::await(IdentityService::shared().configure(options));
        QTest::mouseClick(login->providerButton(AuthProvider::google), Qt::LeftButton);
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.first().host(), QStringLiteral("accounts.google.com"));
        BrowserSignInWindow *waiting = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *candidate = qobject_cast<BrowserSignInWindow *>(widget); candidate && candidate->isVisible())
                waiting = candidate;
        QVERIFY(waiting);
        QVERIFY(allSignInControlsEnabled(false));
        QTest::mouseClick(waiting->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        QTRY_VERIFY(allSignInControlsEnabled(true));
        QVERIFY(!login->errorBox()->isVisible());
        QVERIFY(!auth.isAuthenticated());
        test::await(IdentityService::shared().configure(IdentityEmulator::options()));
    }

    // The legal pages open through the one link opener, on the service's web host.
    void legalLinks()
    {
        QTest::mouseClick(login->termsLink(), Qt::LeftButton);
        QTest::mouseClick(login->contentPolicyLink(), Qt::LeftButton);
        QCOMPARE(opened.size(), 2);
        const QUrl web(UserAPIService::shared().webAppBaseURL());
        QCOMPARE(opened.at(0).host(), web.host());
        QCOMPARE(opened.at(0).path(), QStringLiteral("/terms"));
        QCOMPARE(opened.at(1).path(), QStringLiteral("/content-policy"));

        // A host that does not make an address opens nothing.
        UserAPIService::shared().setWebAppBaseURL(QStringLiteral("not a url"));
        QTest::mouseClick(login->termsLink(), Qt::LeftButton);
        QCOMPARE(opened.size(), 2);
    }
};

QTEST_MAIN(SignInScreensTest)
#include "tst_signin_screens.moc"
