// The account screens against the identity emulator, the real keychain and a loopback peer that
// plays the web-app API.

#include "ManualClock.h"
#include "AccountTestBed.h"
#include "RunTask.h"
#include "Screenshot.h"

#include "account/AuthManager.h"
#include "platform/Catalog.h"
#include "platform/ExternalBrowser.h"
#include "platform/NotificationBus.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/CapsuleButton.h"
#include "AccentPixels.h"
#include "platform/ui/SystemColors.h"
#include "service/APICache.h"
#include "service/SchedulesManager.h"
#include "platform/ui/NavigationStack.h"
#include "settings/APIKeysModel.h"
#include "settings/AccountFormModels.h"
#include "settings/IntegrationCardModels.h"
#include "settings/SettingsRowLabel.h"
#include "settings/SettingsView.h"
#include "settings/APIKeysView.h"
#include "settings/AccountFormViews.h"
#include "settings/IntegrationsView.h"
#include "platform/ui/StyleSheet.h"
#include "platform/ui/Sheet.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include "CallbackScope.h"
#include "PatientWaits.h"
#include "Popups.h"

using namespace brevanto;
using test::IdentityEmulator;
using test::ScriptedAnswer;

namespace {

// One entry of the "keys" array that the peer answers with. Name, prefix and creation time are the
// same in every entry, so tests tell keys apart by id and by whether they are active. The
// clipboard check in apiKeysCreateCopyAndRevoke() depends on this prefix.
QJsonObject keyJson(const QString &id, bool active)
{
    return {{"id", id},           {"name", "Build server"}, {"keyPrefix", "bv_live_ab12"},
            {"createdAt", "2025-01-15T10:30:00Z"}, {"isActive", active}};
}

// The status body shared by the e-mail, Telegram and Discord endpoints. The fields in extra go in
// last, so a "linked" or "verified" there would replace the argument of that name.
QJsonObject linkStatus(bool linked, bool verified, QJsonObject extra = {})
{
    QJsonObject o{{"linked", linked}, {"verified", verified}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name has a _data
// twin once per row of that table. A typical test scripts the peer's answers, drives a model or a
// real view, then checks both what was shown and what was sent. The managers are process-wide
// singletons, so tests share them and rely on init() for a fresh start.
class SettingsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::AccountTestBed> bed = std::make_unique<test::AccountTestBed>();
    // Declared after bed on purpose to be kept that way: members initialise in order, so the test
    // bed is built before this line asks for the shared manager.
    AuthManager &auth = AuthManager::shared();

    // Creates the account at the emulator first, because signing in needs it to exist. A failed
    // QVERIFY in here leaves only this helper, not the test that called it, so the test's later
    // checks still run after a failed sign-in.
    void signIn(const QString &email = QStringLiteral("grace@example.com"), const QString &password = QStringLiteral("secret12"))
    {
        IdentityEmulator::createAccount(email, password);
        test::await(auth.signIn(email, password));
        // The API key is fetched after the sign-in itself has finished. Waiting for it keeps that
        // exchange from mixing with the requests a test scripts and reads back through
        // lastRequest().
        QTRY_VERIFY(!auth.isLoadingAPIKey());
        QVERIFY(auth.idToken());
    }

    // The web-app requests the peer saw, without the sign-in's own exchange.
    QStringList userRequests() const
    {
        // Each entry is method, blank and raw target, such as "GET /api/user/api-keys". The target
        // keeps its percent encoding and any query, while the filter below looks at the path.
        QStringList out;
        for (const test::RecordedRequest &request : bed->server->requests()) {
            if (request.path().startsWith("/api/user/") && !request.path().startsWith("/api/user/streaming-key"))
                out.append(QString::fromUtf8(request.method + ' ' + request.target));
        }
        return out;
    }

    // Needs at least one recorded request, since last() on an empty list is not allowed. Tests
    // call it right after awaiting an operation that sends nothing further, so that the last
    // request is the one they mean.
    const test::RecordedRequest &lastRequest() const { return bed->server->requests().last(); }

private slots:
    // Runs once, before the first init(). The manager may still be busy with its start-up load,
    // which has to end before a test resets or signs in. The style sheet goes on the application,
    // so it reaches the widgets that later tests create.
    void initTestCase()
    {
        QTRY_VERIFY(!auth.isLoading());
        StyleSheet::install(*qApp);
    }
    // Runs before each test and again before each data row, so no row starts with the requests or
    // scripted answers of the row before it. The test that expects a request count of 0 depends on
    // this.
    void init() { bed->reset(); }

    // MARK: identity

    void newDisplayNameIsVisibleThroughLookup()
    {
        // A new account has no display name, so the form fills with an empty text and cannot be
        // submitted until a name is set.
        signIn();
        UpdateNameModel model(auth);
        model.fillFromCurrentUser();
        QCOMPARE(model.newName(), QString());
        QVERIFY(!model.canSubmit());
        model.setNewName(QStringLiteral("Grace H."));
        test::await(model.updateName());
        QVERIFY(model.showSuccess());
        QVERIFY(!model.errorMessage());
        QCOMPARE(auth.currentUser()->displayName, QStringLiteral("Grace H."));
        // Asks the identity service for the user again. A name that had changed only in the
        // manager's own copy would pass the check above and fail here.
        const IdentityUser looked = test::await(IdentityService::shared().reloadUser());
        QCOMPARE(looked.displayName, QStringLiteral("Grace H."));
    }

    // Most rows spoil one thing in an otherwise good form, so a failing row points to the rule
    // that broke. Only "eight of every kind" is valid.
    void passwordFormRules_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("valid");
        // The sign-up rule: 8 characters with an upper- and a lower-case letter, a digit and one
        // of !@#$%^&*.
        QTest::newRow("five characters") << "old" << "abcde" << "abcde" << false;
        QTest::newRow("six characters") << "old" << "abcdef" << "abcdef" << false;
        // Has an upper- and a lower-case letter, a digit and a special character, so only its
        // length of six can refuse it.
        QTest::newRow("six of every kind") << "old" << "aB3!ef" << "aB3!ef" << false;
        QTest::newRow("eight of every kind") << "old" << "abcD3!fg" << "abcD3!fg" << true;
        QTest::newRow("eight without a digit") << "old" << "abcDe!fg" << "abcDe!fg" << false;
        QTest::newRow("eight without a special") << "old" << "abcD3efg" << "abcD3efg" << false;
        // Both texts satisfy the rule on their own. The form must compare them case-sensitively to
        // refuse this row.
        QTest::newRow("case differs") << "old" << "abcD3!fg" << "ABCD3!FG" << false;
        // The new password and its confirmation are the valid pair from above, which leaves the
        // empty current password as the only reason to refuse.
        QTest::newRow("no current password") << "" << "abcD3!fg" << "abcD3!fg" << false;
        // A QString counts UTF-16 units: one of these emoji takes two and a flag takes four, so
        // the six emoji have a size() of 12 and the five flags below one of 20. Both rows expect a
        // refusal although size() alone would reach 8.
        QTest::newRow("six emoji") << "old" << "😀😀😀😀😀😀" << "😀😀😀😀😀😀" << false;
        QTest::newRow("five flags are five") << "old" << "🇩🇪🇩🇪🇩🇪🇩🇪🇩🇪" << "🇩🇪🇩🇪🇩🇪🇩🇪🇩🇪" << false;
    }

    void passwordFormRules()
    {
        QFETCH(QString, current);
        QFETCH(QString, wanted);
        QFETCH(QString, confirm);
        QFETCH(bool, valid);
        // Nobody is signed in here. Validity depends on the three texts alone, so no request is
        // scripted.
        UpdatePasswordModel model(auth);
        model.setCurrentPassword(current);
        model.setNewPassword(wanted);
        model.setConfirmPassword(confirm);
        QCOMPARE(model.isFormValid(), valid);
    }

    // Typed into the real fields: the rules of a new password show under it, each met or not as
    // the person types, and the button waits until all hold and the confirmation matches.
    void passwordScreenSaysWhyItsButtonWaits()
    {
        // The view, too, works without a sign-in, because the test only types and never submits.
        NotificationBus bus;
        UpdatePasswordView view(auth, bus);
        view.resize(700, 700);
        view.show();
        view.setOnScreen(true);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QLineEdit *current = nullptr;
        QLineEdit *wanted = nullptr;
        QLineEdit *confirm = nullptr;
        // Fields are found by the name a screen reader gets, so the test does not depend on their
        // order in the form, and it fails if one of them loses its accessible name.
        for (QLineEdit *field : view.findChildren<QLineEdit *>()) {
            if (field->accessibleName() == L("Current Password"))
                current = field;
            else if (field->accessibleName() == L("New Password"))
                wanted = field;
            else if (field->accessibleName() == L("Confirm New Password"))
                confirm = field;
        }
        QVERIFY(current && wanted && confirm);
        // The rule rows as a reader hears them, top to bottom.
        const auto rules = [&view] {
            // "Number, not met" also ends in "met", so the one suffix catches rows in both states.
            // The ", " keeps out other widgets whose names merely end that way.
            QList<QWidget *> rows;
            for (QWidget *widget : view.findChildren<QWidget *>())
                if (widget->isVisible() && widget->accessibleName().contains(QLatin1String(", ")) &&
                    (widget->accessibleName().endsWith(L("met"))))
                    rows.append(widget);
            // findChildren() follows the object tree, not the layout. Sorting by height within the
            // view gives the order on screen, and mapTo() makes rows with different parents
            // comparable.
            std::sort(rows.begin(), rows.end(), [&view](QWidget *a, QWidget *b) {
                return a->mapTo(&view, QPoint()).y() < b->mapTo(&view, QPoint()).y();
            });
            QStringList names;
            for (QWidget *row : rows)
                names.append(row->accessibleName());
            return names;
        };
        // All five rules are listed before anything is typed.
        QCOMPARE(rules().size(), 5);
        QTest::keyClicks(current, QStringLiteral("secret12"));
        // Eight lower-case letters meet the length and lower-case rules and miss the other three.
        // The confirmation matches, so the unmet rules alone keep the button disabled.
        QTest::keyClicks(wanted, QStringLiteral("abcdefgh"));
        QTest::keyClicks(confirm, QStringLiteral("abcdefgh"));
        QCOMPARE(rules(), QStringList({"8+ characters, met", "Uppercase letter, not met", "Lowercase letter, met",
                                       "Number, not met", "Special character (!@#$%^&*), not met"}));
        QVERIFY(!view.button()->isEnabled());
        // The rows stand under the new password, above its confirmation.
        for (QWidget *widget : view.findChildren<QWidget *>()) {
            if (widget->accessibleName() == QLatin1String("Number, not met")) {
                const int y = widget->mapTo(&view, QPoint()).y();
                QVERIFY(y > wanted->mapTo(&view, QPoint()).y());
                QVERIFY(y < confirm->mapTo(&view, QPoint()).y());
            }
        }

        // Selecting first makes the typing replace the old text. Otherwise the field would hold
        // "abcdefghabcD3!fg", which meets every rule too but would never match the confirmation
        // typed below.
        wanted->selectAll();
        QTest::keyClicks(wanted, QStringLiteral("abcD3!fg"));
        QCOMPARE(rules(), QStringList({"8+ characters, met", "Uppercase letter, met", "Lowercase letter, met",
                                       "Number, met", "Special character (!@#$%^&*), met"}));
        QVERIFY2(!view.button()->isEnabled(), "the confirmation still differs");
        confirm->selectAll();
        QTest::keyClicks(confirm, QStringLiteral("abcD3!fg"));
        QVERIFY(view.button()->isEnabled());
    }

    void newPasswordWorksOldFailsAndTheSessionSurvives()
    {
        signIn();
        UpdatePasswordModel model(auth);
        // The new password is valid and confirmed, so the form goes out and the wrong current
        // password is what gets refused.
        model.setCurrentPassword(QStringLiteral("not-it"));
        model.setNewPassword(QStringLiteral("Better#secret1"));
        model.setConfirmPassword(QStringLiteral("Better#secret1"));
        test::await(model.updatePassword());
        QCOMPARE(model.errorMessage(), std::optional<QString>(L("current_password_incorrect")));
        QVERIFY(!model.showSuccess());

        // Only the current password is entered again. The second attempt can succeed only if the
        // model kept the new password and its confirmation after the failure, and it must also
        // clear the earlier error.
        model.setCurrentPassword(QStringLiteral("secret12"));
        test::await(model.updatePassword());
        QVERIFY(!model.errorMessage());
        QVERIFY(model.showSuccess());
        QVERIFY(auth.isAuthenticated());
        // The stored session carries the new tokens: a forced refresh still works.
        QVERIFY(!test::await(IdentityService::shared().idToken(true)).isEmpty());
        QVERIFY(IdentityService::shared().currentUser());

        // Asks the service directly with both passwords, so the result does not rest on what the
        // model reported: the old one must be refused and the new one accepted.
        test::expectThrow<DomainError>(IdentityService::shared().reauthenticate(QStringLiteral("grace@example.com"),
                                                                                 QStringLiteral("secret12")));
        test::await(IdentityService::shared().reauthenticate(QStringLiteral("grace@example.com"),
                                                              QStringLiteral("Better#secret1")));
    }

    // The word must match exactly. The rows rule out ignoring case, trimming blanks and accepting
    // the word inside a longer text.
    void deletionIsArmedOnlyByTheExactWord_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("armed");
        QTest::newRow("exact") << "DELETE" << true;
        QTest::newRow("lower case") << "delete" << false;
        QTest::newRow("mixed case") << "Delete" << false;
        QTest::newRow("trailing blank") << "DELETE " << false;
        QTest::newRow("inside longer text") << "DELETE IT" << false;
    }

    void deletionIsArmedOnlyByTheExactWord()
    {
        QFETCH(QString, typed);
        QFETCH(bool, armed);
        // This model is built without a manager, unlike the other form models. What it deletes is
        // the account of the shared one.
        DeleteAccountModel model;
        model.setConfirmationText(typed);
        QCOMPARE(model.isArmed(), armed);
        if (!armed) {
            test::await(model.deleteAccount()); // refuses by itself too
            QVERIFY(!model.isLoading());
        }
    }

    void deletionEndsSignedOutWithNothingLeft()
    {
        // Must come before signIn(), because the sign-in fetches the API key and the exchange has
        // to find its scripted answer.
        bed->scriptExchange(QStringLiteral("key-of-grace"));
        signIn();
        QCOMPARE(auth.apiKey(), std::optional<QString>(QStringLiteral("key-of-grace")));
        // Confirms that the item exists before the deletion, so that its absence afterwards proves
        // a removal and not merely that it was never stored.
        QVERIFY(test::AccountTestBed::keychainItem(QStringLiteral("apiKey")));
        // Puts one schedule in memory and one file in the cache directory, so that both places
        // have something to lose.
        Schedule planned;
        planned.id = QStringLiteral("s1");
        SchedulesManager::shared().setSchedules({planned});
        QDir().mkpath(APICache::directory());
        QFile cached(APICache::directory() + QStringLiteral("/schedules.json"));
        QVERIFY(cached.open(QIODevice::WriteOnly));
        cached.write("[]");
        // Closing flushes the file and lets go of it, so that it can also be deleted on systems
        // that refuse to remove an open file.
        cached.close();

        DeleteAccountModel model;
        model.setConfirmationText(QStringLiteral("DELETE"));
        test::await(model.deleteAccount());
        QVERIFY(!model.errorMessage());
        // The sign-out may still be under way when the deletion task returns, so it is waited for.
        // The checks after it then look at once at memory, cache and keychain.
        QTRY_VERIFY(!auth.isAuthenticated());
        QVERIFY(!auth.idToken());
        QVERIFY(!auth.apiKey());
        QVERIFY(!IdentityService::shared().currentUser());
        QVERIFY(SchedulesManager::shared().schedules().isEmpty());
        QVERIFY(!QFile::exists(APICache::directory() + QStringLiteral("/schedules.json")));
        QVERIFY(!test::AccountTestBed::keychainItem(QStringLiteral("apiKey")));
        QVERIFY(!test::AccountTestBed::keychainItem(QStringLiteral("sharedApiKey")));
        // The account is gone at the identity service too.
        test::expectThrow<AuthError>(auth.signIn(QStringLiteral("grace@example.com"), QStringLiteral("secret12")));
    }

    void withoutASignedInUserNothingIsSentAndTheScreensSaySo()
    {
        UpdateNameModel name(auth);
        // A name is set so that the empty-form rule cannot be what stops the request. Only the
        // missing user is left as the reason.
        name.setNewName(QStringLiteral("X"));
        test::await(name.updateName());
        QCOMPARE(name.errorMessage(), std::optional<QString>(L("Please sign in again")));
        QVERIFY(!name.isLoading());

        APIKeysModel keys(auth, UserAPIService::shared());
        test::await(keys.loadAPIKeys());
        QVERIFY(!keys.isLoading());
        // The list counts as not read, with a reason, which is different from an account that has
        // no keys.
        QVERIFY(keys.keysRead().isNotRead());
        QCOMPARE(keys.keysRead().reason(), L("Please sign in again"));
        TelegramIntegrationModel telegram(auth, UserAPIService::shared());
        // A card is loading from its construction on, before any read has been asked for. The read
        // must end that state even when it gives up without sending.
        QVERIFY(telegram.isLoading());
        test::await(telegram.loadStatus());
        QVERIFY(!telegram.isLoading());
        // A code is present, so verifyCode() cannot stop merely because the field is empty.
        telegram.setVerificationCode(QStringLiteral("123"));
        test::await(telegram.verifyCode());
        // Covers every call above at once: no name change, no key list, no status and no
        // verification reached the peer.
        QCOMPARE(bed->server->requestCount(), 0);
    }

    // MARK: API keys

    void apiKeysCreateCopyAndRevoke()
    {
        signIn();
        APIKeysModel keys(auth, UserAPIService::shared());
        // An enqueued answer serves one matching request. Each read that follows in this test
        // needs its own.
        bed->server->enqueue("GET", "/api/user/api-keys", ScriptedAnswer::json(200, QJsonObject{{"keys", QJsonArray{}}}));
        test::await(keys.loadAPIKeys());
        QVERIFY(keys.apiKeys().isEmpty());
        QVERIFY(!keys.isLoading());

        // Cancel: the sheet goes and nothing is sent.
        {
            // The callback fails the test if it ever runs, so dropping the model at the end of
            // this block shows that a filled-in form alone creates nothing.
            CreateAPIKeyModel cancelled(auth, UserAPIService::shared(), [](QString) { QFAIL("no key expected"); });
            cancelled.setKeyName(QStringLiteral("Unused"));
        }
        QCOMPARE(userRequests(), QStringList({"GET /api/user/api-keys"}));

        // The sheet's form, sent by Return in its name field as by a dialog's default button.
        bool dismissed = false;
        // The sheet only hands over the new key. keyCreated() keeps it for the card and reads the
        // list again, which is why a second GET is scripted before the form is sent.
        CreateAPIKeySheet sheet(auth, UserAPIService::shared(), [&keys](QString key) { keys.keyCreated(key); });
        connect(&sheet, &CreateAPIKeySheet::dismissRequested, this, [&] { dismissed = true; });
        sheet.show();
        auto *name = sheet.findChild<QLineEdit *>();
        QVERIFY(name);
        QVERIFY(!sheet.model().canSubmit());
        // With an empty name Return must start nothing, just as the disabled button would.
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(!sheet.model().isLoading());
        // Two blanks count as a name. The model neither refuses nor trims them, and the posted
        // body below carries them unchanged.
        QTest::keyClicks(name, QStringLiteral("  "));
        // Both answers are queued before Return is pressed, because the list is read again as soon
        // as the key has been made.
        bed->server->enqueue("POST", "/api/user/api-keys", ScriptedAnswer::json(201, QJsonObject{{"key", "bv_live_ab12SECRET"}}));
        bed->server->enqueue("GET", "/api/user/api-keys",
                             ScriptedAnswer::json(200, QJsonObject{{"keys", QJsonArray{keyJson("k/1", true), keyJson("k2", false)}}}));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(dismissed);
        // Searches for the POST instead of taking the last request, since the list read that
        // follows it may have arrived already.
        const auto posted = std::find_if(bed->server->requests().cbegin(), bed->server->requests().cend(),
                                         [](const test::RecordedRequest &r) { return r.method == "POST" && r.path() == "/api/user/api-keys"; });
        QVERIFY(posted != bed->server->requests().cend());
        const test::RecordedRequest &post = *posted;
        // The form sends a description even when it is empty, and asks for full access without
        // offering a choice in this test.
        QCOMPARE(QJsonDocument::fromJson(post.body).object(),
                 QJsonObject({{"name", "  "}, {"description", ""}, {"permissions", QJsonArray{"full_access"}}}));
        // The same ID token goes out twice, as a bearer header and as the session cookie.
        QCOMPARE(post.header("Authorization"), "Bearer " + auth.idToken()->toUtf8());
        QCOMPARE(post.header("Cookie"), "__session=" + auth.idToken()->toUtf8());
        QCOMPARE(keys.newlyCreatedKey(), std::optional<QString>(QStringLiteral("bv_live_ab12SECRET")));
        // The sheet closes before the new list is in, so the two rows have to be waited for.
        QTRY_COMPARE(keys.apiKeys().size(), 2);

        // A row copies only its prefix; the card copies the key once and forgets it. Each copy
        // clears the check mark 2 seconds later, whichever key it names by then.
        std::optional<test::ManualClock> clock(std::in_place);
        keys.copyKeyPreview(QStringLiteral("k/1"), keys.apiKeys().first());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("bv_live_ab12..."));
        QCOMPARE(keys.copiedKeyId(), std::optional<QString>(QStringLiteral("k/1")));
        // The second copy moves the check mark at once, without waiting for the first one's two
        // seconds, and starts a sleep of its own. That makes two recorded sleeps of 2000 ms.
        keys.copyKeyPreview(QStringLiteral("k2"), keys.apiKeys().at(1));
        QCOMPARE(keys.copiedKeyId(), std::optional<QString>(QStringLiteral("k2")));
        QCOMPARE(clock->sleeps(), (QList<std::chrono::milliseconds>{std::chrono::milliseconds(2000),
                                                                   std::chrono::milliseconds(2000)}));
        QTRY_VERIFY(!keys.copiedKeyId());
        clock.reset();
        // Here the whole key reaches the clipboard, not the shortened prefix, and the model drops
        // it so that it cannot be shown or copied a second time.
        keys.copyNewKey(*keys.newlyCreatedKey());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("bv_live_ab12SECRET"));
        QVERIFY(!keys.newlyCreatedKey());

        // The id goes out as one encoded segment; a failed revoke keeps the list.
        bed->server->enqueue("POST", "/api/user/api-keys/k%2F1/revoke", ScriptedAnswer::text(500, "busy"));
        test::await(keys.revokeKey(keys.apiKeys().first()));
        QCOMPARE(keys.errorMessage(), std::optional<QString>(QStringLiteral("Server error (500).")));
        QCOMPARE(keys.apiKeys().size(), 2);
        // A successful revoke reads the list again. The single key left comes from this second
        // answer, not from removing a row locally alone.
        bed->server->enqueue("POST", "/api/user/api-keys/k%2F1/revoke", ScriptedAnswer::json(200, QJsonObject{}));
        bed->server->enqueue("GET", "/api/user/api-keys",
                             ScriptedAnswer::json(200, QJsonObject{{"keys", QJsonArray{keyJson("k2", false)}}}));
        test::await(keys.revokeKey(keys.apiKeys().first()));
        QVERIFY(!keys.errorMessage());
        QCOMPARE(keys.apiKeys().size(), 1);
        // Looks only at the key endpoints: a request there without a scripted answer would mean
        // that the model sent something this test does not expect.
        for (const test::RecordedRequest &stray : bed->server->unmatched())
            QVERIFY2(!stray.path().startsWith("/api/user/api-keys"), stray.target.constData());
    }

    // MARK: integrations

    void emailCardModes_data()
    {
        // The two enums travel through the table as int and are compared as int, so a failing row
        // prints numbers.
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("line");
        using M = EmailIntegrationModel::Mode;
        using S = EmailIntegrationModel::StatusLine;
        QTest::newRow("linked and verified") << linkStatus(true, true, {{"email", "g@example.com"}}) << int(M::connected)
                                             << int(S::address);
        // Linked but not verified means that a code has been sent and not yet confirmed.
        QTest::newRow("code pending") << linkStatus(true, false) << int(M::awaitingCode) << int(S::pending);
        QTest::newRow("not linked") << linkStatus(false, false) << int(M::notLinked) << int(S::notConnected);
        // "linked" decides first: without it a verified flag does not make the card connected.
        QTest::newRow("verified but not linked") << linkStatus(false, true) << int(M::notLinked) << int(S::notConnected);
        // Not known is not "not connected": no Link on a guess.
        QTest::newRow("failed read") << QJsonObject{} << int(M::unknown) << int(S::unknown);
    }

    void emailCardModes()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(int, mode);
        QFETCH(int, line);
        signIn();
        EmailIntegrationModel card(auth, UserAPIService::shared());
        // Before the first answer the card is loading, not "not linked", so it offers no Link
        // button too early.
        QCOMPARE(card.mode(), EmailIntegrationModel::Mode::loading);
        bed->server->enqueue("GET", "/api/user/email",
                             answer.isEmpty() ? ScriptedAnswer::text(500, "down") : ScriptedAnswer::json(200, answer));
        test::await(card.loadStatus());
        QCOMPARE(int(card.mode()), mode);
        QCOMPARE(int(card.statusLine()), line);
        QVERIFY(!card.errorMessage()); // a read never reports
    }

    void emailLinkVerifyCancelAndDisconnect()
    {
        signIn();
        EmailIntegrationModel card(auth, UserAPIService::shared());
        bed->server->enqueue("GET", "/api/user/email", ScriptedAnswer::json(200, linkStatus(false, false)));
        test::await(card.loadStatus());
        // The leading blank goes out as typed, which the request body below confirms.
        card.setEmailInput(QStringLiteral(" me@example.com"));
        // Linking accepts 202 here and 200 further down. Either one leads to the code step,
        // because the answer says linked but not verified.
        bed->server->enqueue("POST", "/api/user/email", ScriptedAnswer::json(202, linkStatus(true, false)));
        test::await(card.linkEmail());
        QCOMPARE(QJsonDocument::fromJson(lastRequest().body).object(), QJsonObject({{"email", " me@example.com"}}));
        QCOMPARE(card.mode(), EmailIntegrationModel::Mode::awaitingCode);
        QCOMPARE(card.successMessage(), std::optional<QString>(L("Verification code sent!")));

        // Cancel sends nothing and forgets both fields.
        const int before = bed->server->requestCount();
        card.setVerificationCode(QStringLiteral("12"));
        card.cancel();
        QCOMPARE(bed->server->requestCount(), before);
        QCOMPARE(card.mode(), EmailIntegrationModel::Mode::notLinked);
        QVERIFY(card.emailInput().isEmpty() && card.verificationCode().isEmpty());

        // The address has to be entered again, since cancel() emptied the field.
        card.setEmailInput(QStringLiteral("me@example.com"));
        bed->server->enqueue("POST", "/api/user/email", ScriptedAnswer::json(200, linkStatus(true, false)));
        test::await(card.linkEmail());
        card.setVerificationCode(QStringLiteral("999"));
        // A body that is not JSON gives the general message with the status code. The typed code
        // stays in the field so that it can be corrected.
        bed->server->enqueue("PATCH", "/api/user/email", ScriptedAnswer::text(400, "wrong code"));
        test::await(card.verifyCode());
        QCOMPARE(card.errorMessage(), std::optional<QString>(QStringLiteral("Server error (400).")));
        QCOMPARE(card.verificationCode(), QStringLiteral("999"));
        // The service's own message, not its JSON.
        bed->server->enqueue("PATCH", "/api/user/email",
                             ScriptedAnswer::json(400, QJsonObject{{"error", "Invalid verification code"}}));
        test::await(card.verifyCode());
        QCOMPARE(card.errorMessage(), std::optional<QString>(QStringLiteral("Invalid verification code")));
        card.setVerificationCode(QStringLiteral("123456"));
        bed->server->enqueue("PATCH", "/api/user/email",
                             ScriptedAnswer::json(200, linkStatus(true, true, {{"email", "me@example.com"}})));
        test::await(card.verifyCode());
        QCOMPARE(QJsonDocument::fromJson(lastRequest().body).object(), QJsonObject({{"verificationCode", "123456"}}));
        QCOMPARE(card.mode(), EmailIntegrationModel::Mode::connected);
        QVERIFY(!card.errorMessage());
        QCOMPARE(card.successMessage(), std::optional<QString>(L("Email linked successfully!")));

        // 204 is a success in HTTP, but this card takes only 200 as proof of a disconnect. It
        // stays connected and reports an error until the second attempt.
        bed->server->enqueue("DELETE", "/api/user/email", ScriptedAnswer(204));
        test::await(card.disconnect());
        QCOMPARE(card.mode(), EmailIntegrationModel::Mode::connected); // only 200 counts
        QVERIFY(card.errorMessage());
        bed->server->enqueue("DELETE", "/api/user/email", ScriptedAnswer::json(200, QJsonObject{}));
        test::await(card.disconnect());
        QCOMPARE(card.mode(), EmailIntegrationModel::Mode::notLinked);
        // After disconnecting neither message is left: the earlier "linked successfully" would
        // contradict the new state.
        QVERIFY(!card.successMessage() && !card.errorMessage());
    }

    // A status read asked before a verify that succeeded is older than the verify's answer: it
    // changes nothing, and the status is read again.
    void statusReadAskedBeforeAVerifyIsAskedAgain()
    {
        signIn();
        TelegramIntegrationModel card(auth, UserAPIService::shared());
        // The peer takes the request but holds its answer, which says "not linked" and will be out
        // of date by the time it is released.
        bed->server->enqueue("GET", "/api/user/telegram", ScriptedAnswer::json(200, linkStatus(false, false)).pauseBeforeHead());
        // The task is kept and not awaited, because it cannot finish while its answer is held.
        auto read = card.loadStatus();
        // Makes the order certain: the read has reached the peer before the verify is sent.
        QVERIFY(bed->server->waitForPause());
        // Telegram sends its code by POST as "code", blanks included, where the e-mail card sends
        // a PATCH with "verificationCode".
        card.setVerificationCode(QStringLiteral(" 42 "));
        bed->server->enqueue("POST", "/api/user/telegram",
                             ScriptedAnswer::json(200, linkStatus(true, true, {{"telegramFirstName", "Grace"}, {"telegramLastName", "H"}})));
        test::await(card.verifyCode());
        QCOMPARE(QJsonDocument::fromJson(lastRequest().body).object(), QJsonObject({{"code", " 42 "}}));
        QVERIFY(card.isLinked());
        // Without a username the display name is the first and last name joined by a blank. With
        // one it is "@" and the username, which lets the check below tell which answer is showing.
        QCOMPARE(card.status()->displayName(), QStringLiteral("Grace H"));
        // Queued before the old answer is released, because that release is what sets off the
        // second read.
        bed->server->enqueue("GET", "/api/user/telegram",
                             ScriptedAnswer::json(200, linkStatus(true, true, {{"telegramUsername", "grace"}})));
        bed->server->resume();
        // The task ends only after the repeated read, so the checks need no further wait. Had the
        // old answer been applied the card would be unlinked; had there been no second read it
        // would still show "Grace H".
        test::await(std::move(read));
        QCOMPARE(card.status()->displayName(), QStringLiteral("@grace"));
        QVERIFY(card.isLinked());
        QVERIFY(!card.isLoading());
        QCOMPARE(card.successMessage(), std::optional<QString>(L("Telegram linked successfully!")));
    }

    // A status that could not be read is unknown: each card says so, and why, and offers to read
    // it again; none offers Link, Verify, Connect or Disconnect on a guess. Retry reads it.
    void aStatusThatCannotBeReadIsUnknown()
    {
        signIn();
        NotificationBus bus;
        const QByteArrayList paths{"/api/user/email", "/api/user/telegram", "/api/user/discord"};
        // Every endpoint fails with the same JSON error, whose text each card has to repeat as its
        // reason.
        for (const QByteArray &path : paths)
            bed->server->enqueue("GET", path, ScriptedAnswer::json(503, QJsonObject{{"error", "Down for maintenance"}}));
        IntegrationsView integrations(auth, UserAPIService::shared(), bus);
        integrations.resize(900, 1300);
        integrations.show();
        // Being on screen is what starts the three reads. show() alone is not enough to rely on.
        integrations.setOnScreen(true);
        const QList<IntegrationCardFrame *> cards{integrations.emailCard(), integrations.telegramCard(),
                                                  integrations.discordCard()};
        // Collects the labels of the action buttons that can be seen. Retry is checked separately
        // and does not appear here, as the empty list expected below shows.
        const auto offered = [](IntegrationCardFrame *card) {
            QStringList out;
            for (CapsuleButton *button : card->findChildren<CapsuleButton *>())
                if (button->isVisible())
                    out.append(button->text());
            return out;
        };
        for (IntegrationCardFrame *card : cards) {
            QTRY_COMPARE(card->statusLine()->text(), L("Status unknown"));
            QCOMPARE(offered(card), QStringList{});
            QVERIFY(card->retryButton()->isVisible());
            QCOMPARE(card->retryButton()->text(), L("Retry"));
            bool reasonShown = false;
            // The label joins a fixed sentence and the service's own text: "The status could not
            // be read" becomes "The status could not be read: Down for maintenance".
            for (QLabel *label : card->findChildren<QLabel *>())
                reasonShown |= label->isVisible()
                               && label->text() == L("The status could not be read") + QStringLiteral(": Down for maintenance");
            QVERIFY(reasonShown);
        }

        // The new answers are in place before the clicks. They differ per card, so that each must
        // show its own result: an address, "Not connected" with Verify, and a username with "@".
        bed->server->enqueue("GET", "/api/user/email",
                             ScriptedAnswer::json(200, linkStatus(true, true, {{"email", "grace@example.com"}})));
        bed->server->enqueue("GET", "/api/user/telegram", ScriptedAnswer::json(200, linkStatus(false, false)));
        bed->server->enqueue("GET", "/api/user/discord",
                             ScriptedAnswer::json(200, linkStatus(true, true, {{"discordUsername", "grace"}})));
        for (IntegrationCardFrame *card : cards)
            QTest::mouseClick(card->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(integrations.emailCard()->statusLine()->text(), QStringLiteral("grace@example.com"));
        QCOMPARE(offered(integrations.emailCard()), QStringList{L("Disconnect")});
        QTRY_COMPARE(integrations.telegramCard()->statusLine()->text(), L("Not connected"));
        QCOMPARE(offered(integrations.telegramCard()), QStringList{L("Verify")});
        QTRY_COMPARE(integrations.discordCard()->statusLine()->text(), QStringLiteral("@grace"));
        QCOMPARE(offered(integrations.discordCard()), QStringList{L("Disconnect")});
    }

    void discordOpensOnlyHttpsPages_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("opened");
        // The only row that may reach the browser. The others cover a local file, the
        // application's own scheme, unencrypted HTTP and an answer without the field.
        QTest::newRow("https") << QJsonObject{{"oauthUrl", "https://discord.example/oauth2/authorize?x=1"}} << true;
        QTest::newRow("file") << QJsonObject{{"oauthUrl", "file:///etc/passwd"}} << false;
        QTest::newRow("own scheme") << QJsonObject{{"oauthUrl", "brevanto://thread/1"}} << false;
        QTest::newRow("plain http") << QJsonObject{{"oauthUrl", "http://discord.example/"}} << false;
        QTest::newRow("no address") << QJsonObject{{"other", 1}} << false;
    }

    void discordOpensOnlyHttpsPages()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, opened);
        signIn();
        QList<QUrl> browser;
        // Stands in for the real browser and records each address passed to it. Returning true
        // reports that the page was opened.
        const test::CallbackScope opener(ExternalBrowser::setOpener, [&](const QUrl &url) {
            browser.append(url);
            return true;
        });
        DiscordIntegrationModel card(auth, UserAPIService::shared());
        bed->server->enqueue("POST", "/api/user/discord", ScriptedAnswer::json(200, answer));
        test::await(card.connectAccount());
        // An accepted address is opened exactly once and leaves no error. A refused one is never
        // opened and gives the same message whatever was wrong with it.
        QCOMPARE(browser.size(), opened ? 1 : 0);
        QCOMPARE(card.errorMessage().has_value(), !opened);
        if (!opened)
            QCOMPARE(*card.errorMessage(), QStringLiteral("Invalid response from server"));
        QVERIFY(!card.isLinking());
        QVERIFY(!card.isLinked()); // the browser flow ends elsewhere; a later read tells
    }

    // MARK: look

    void settingsRowLabelAndScreen()
    {
        // The third argument marks a row as destructive. It turns the title red, while the chevron
        // keeps the colour it has on other rows.
        SettingsRowLabel plain(QStringLiteral("key"), QStringLiteral("API Keys"));
        SettingsRowLabel red(QStringLiteral("trash"), QStringLiteral("Delete Account"), true);
        QCOMPARE(plain.text(), QStringLiteral("API Keys"));
        QCOMPARE(plain.titleColor(), AppTheme::textPrimary());
        QCOMPARE(red.titleColor(), SystemColors::red());
        QCOMPARE(red.chevronColor(), plain.chevronColor());

        NotificationBus bus;
        // Nobody is signed in, so the name falls back to the general word for a user and the
        // e-mail line stays empty.
        SettingsView view(auth, UserAPIService::shared(), bus, {});
        QStringList titles;
        QStringList destructive;
        for (SettingsRowLabel *row : view.rows()) {
            titles.append(row->text());
            if (row->isDestructive())
                destructive.append(row->text());
        }
        QCOMPARE(titles, QStringList({"Update Name", "Update Password", "API Keys", "Help", "Tutorial", "Legal",
                                      "Delete Account"}));
        QCOMPARE(destructive, QStringList({"Delete Account"}));
        QCOMPARE(view.nameLabel()->text(), L("user"));
        QCOMPARE(view.emailLabel()->text(), QString());

        // A sub-screen gives the toolbar its title and goes on the toolbar's back item.
        QList<QVariantMap> announced;
        QObject context;
        bus.addObserver(QStringLiteral("macSettingsDetailChanged"), &context,
                        [&](const QVariantMap &info) { announced.append(info); });
        // Coming on screen announces nothing: the list compared below holds just the one entry
        // made by opening the sub-screen.
        view.setOnScreen(true);
        view.open(QStringLiteral("Legal"));
        QCOMPARE(view.stack()->depth(), 2);
        QCOMPARE(announced, QList<QVariantMap>({{{"title", "Legal"}}}));
        // Plays the toolbar's back button. The root screen is depth 1, so going back takes the
        // stack from 2 to 1, and the empty map that is announced tells the toolbar that no
        // sub-screen title applies.
        bus.post(QStringLiteral("macSettingsDetailBack"));
        QCOMPARE(view.stack()->depth(), 1);
        QCOMPARE(announced.last(), QVariantMap());
    }

    // A key made from the keyboard: Create Key, a name and Return. The new key is shown once, to be
    // copied now, and the keyboard waits on its copy button.
    void createdKeyWaitsOnItsCopyButton()
    {
        signIn();
        // The queued answer serves the first read with an empty list. After it is used up, the
        // standing answer below gives every later read the new key.
        bed->server->enqueue("GET", "/api/user/api-keys", ScriptedAnswer::json(200, QJsonObject{{"keys", QJsonArray{}}}));
        bed->server->enqueue("POST", "/api/user/api-keys", ScriptedAnswer::json(201, QJsonObject{{"key", "bv_live_cd34SECRET"}}));
        bed->server->always("GET", "/api/user/api-keys", ScriptedAnswer::json(200, QJsonObject{{"keys", QJsonArray{keyJson("k1", true)}}}));
        QWidget window;
        window.resize(700, 600);
        auto *layout = new QVBoxLayout(&window);
        // Adding the view to the layout makes it a child of window, which then deletes it. No
        // separate delete is needed.
        auto *view = new APIKeysView(auth, UserAPIService::shared(), NotificationBus::shared());
        layout->addWidget(view);
        window.show();
        window.activateWindow();
        // Waits for the window to be active, not merely exposed, because hasFocus() is true only
        // in the active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        view->setOnScreen(true);
        QTRY_VERIFY(view->createButton()->isVisible());
        view->createButton()->setFocus(Qt::TabFocusReason);
        // Space presses the focused button, so the sheet is reached without the mouse.
        QTest::keyClick(view->createButton(), Qt::Key_Space);
        QTRY_VERIFY(view->createSheet() && view->createSheet()->isVisible());
        QLineEdit *name = view->createSheet()->findChild<QLineEdit *>();
        QVERIFY(name);
        // The sheet must give the keyboard to its name field by itself. Nothing in this test sets
        // the focus there.
        QTRY_VERIFY(name->hasFocus());
        QTest::keyClicks(name, QStringLiteral("Laptop"));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(!view->createSheet());
        QTRY_VERIFY(view->newKeyCopyButton()->isVisible());
        // The focus may move a little after the button appears, so it is waited for. On failure
        // the message names the widget that holds the keyboard instead.
        QTRY_VERIFY2(view->newKeyCopyButton()->hasFocus(),
                     qPrintable(QStringLiteral("the keyboard is on ") + (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName() : QStringLiteral("nothing"))));
    }

    // The rows' copy buttons pressed in turn: the check mark moves to the second key, and the
    // first copy's clearing ends it (each copy clears once, 2 seconds on).
    void copyMarksFromTheRows()
    {
        signIn();
        bed->server->always("GET", "/api/user/api-keys",
                            ScriptedAnswer::json(200, QJsonObject{{"keys", QJsonArray{keyJson("k1", true), keyJson("k2", true)}}}));
        APIKeysView view(auth, UserAPIService::shared(), NotificationBus::shared());
        view.resize(700, 600);
        view.show();
        view.setOnScreen(true);
        QTRY_COMPARE(view.rows().size(), 2);
        // Created only after the rows are in, so the two sleeps counted below belong to the two
        // copies.
        test::ManualClock clock;
        // The rows are fetched anew for each step and not kept, because a change of the check mark
        // can rebuild them and leave an old pointer dangling.
        QTest::mouseClick(view.rows().at(0)->copyButton(), Qt::LeftButton);
        QCOMPARE(view.rows().at(0)->copyButton()->accessibleName(), QStringLiteral("Copied"));
        QTest::mouseClick(view.rows().at(1)->copyButton(), Qt::LeftButton);
        QCOMPARE(view.rows().at(0)->copyButton()->accessibleName(), QStringLiteral("Copy key preview"));
        QCOMPARE(view.rows().at(1)->copyButton()->accessibleName(), QStringLiteral("Copied"));
        QCOMPARE(clock.sleeps().size(), 2);
        QTRY_VERIFY(!view.model().copiedKeyId());
        QCOMPARE(view.rows().at(1)->copyButton()->accessibleName(), QStringLiteral("Copy key preview"));
    }

    // A key copied, then its trash pressed before the check mark clears: the rows are built
    // again when it clears, and the confirmation stays under the pointer until it is answered.
    void revokeConfirmationOutlivesTheRows()
    {
        // No manual clock here: the check mark runs its usual time, which leaves room to open the
        // confirmation before the rows are rebuilt.
        signIn();
        bed->server->always("GET", "/api/user/api-keys",
                            ScriptedAnswer::json(200, QJsonObject{{"keys", QJsonArray{keyJson("k1", true), keyJson("k2", true)}}}));
        bed->server->always("POST", "/api/user/api-keys/k1/revoke", ScriptedAnswer::json(200, QJsonObject{}));
        APIKeysView view(auth, UserAPIService::shared(), NotificationBus::shared());
        view.resize(700, 600);
        view.show();
        view.setOnScreen(true);
        QTRY_COMPARE(view.rows().size(), 2);
        QTest::mouseClick(view.rows().at(0)->copyButton(), Qt::LeftButton);
        QVERIFY(view.model().copiedKeyId());
        QTest::mouseClick(view.rows().at(0)->revokeButton(), Qt::LeftButton);
        // Searches below the view at any depth and counts visible boxes only, so one that is
        // hidden and waiting for deletion does not count.
        const auto shownBoxes = [&view] {
            QList<QMessageBox *> shown;
            for (QMessageBox *box : view.findChildren<QMessageBox *>())
                if (box->isVisible())
                    shown.append(box);
            return shown;
        };
        QCOMPARE(shownBoxes().size(), 1);
        // A QPointer becomes null when its object is deleted, so the test can ask whether the box
        // survived without touching freed memory.
        QPointer<QMessageBox> confirmation = shownBoxes().first();
        QTRY_VERIFY(!view.model().copiedKeyId());
        // Carries out pending deleteLater() calls now. If the confirmation were a child of a
        // replaced row it would be deleted with it here, and the next check would fail.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QVERIFY2(confirmation && confirmation->isVisible(), "the confirmation stays until answered");
        QAbstractButton *revoke = nullptr;
        for (QAbstractButton *button : confirmation->buttons())
            if (button->text() == L("Revoke"))
                revoke = button;
        QVERIFY(revoke);
        QTest::mouseClick(revoke, Qt::LeftButton);
        QTRY_VERIFY(userRequests().contains(QStringLiteral("POST /api/user/api-keys/k1/revoke")));
        // Once answered, the box has to be deleted and not just hidden.
        QTRY_VERIFY(!confirmation);
    }

    // A key made or revoked while the list is read again: the list read asked before the change
    // answers after it, or two reads answer the other way round from how they were asked. Once
    // the change shows it stays. The peer keeps the keys; a write changes them as its answer goes.
    void aKeyMadeOrRevokedStaysShown_data()
    {
        QTest::addColumn<bool>("revoke");
        QTest::addColumn<QString>("timing");
        // Two kinds of change and three timings make six rows, named like "revoked, late read".
        for (const bool revoke : {true, false}) {
            for (const char *timing : {"late read", "older read answers first", "newer read answers first"})
                QTest::newRow(qPrintable(QString::fromLatin1(revoke ? "revoked, " : "made, ") + QString::fromLatin1(timing)))
                    << revoke << QString::fromLatin1(timing);
        }
    }
    void aKeyMadeOrRevokedStaysShown()
    {
        QFETCH(bool, revoke);
        QFETCH(QString, timing);
        signIn();
        QStringList held; // the keys as the peer holds them
        held = {"k1", "k2"};
        // The next holdReads list reads are held, and holdWrite holds the next write once. landing
        // keeps the change of that held write until the test applies it.
        int holdReads = 0;
        bool holdWrite = false;
        std::function<void()> landing;
        bed->server->handle("GET", "/api/user/api-keys", [&](const test::RecordedRequest &) {
            // The body is built when the request arrives, so a held read still carries the keys as
            // they were when it was asked. Closing the connection afterwards gives
            // resumeUntilClosed() an end to wait for.
            QJsonArray keys;
            for (const QString &id : std::as_const(held))
                keys.append(keyJson(id, true));
            ScriptedAnswer answer = ScriptedAnswer::json(200, QJsonObject{{"keys", keys}});
            if (holdReads > 0) {
                --holdReads;
                answer.header("Connection", "close").pauseBeforeHead();
            }
            return answer;
        });
        // An ordinary write changes the keys before it answers. A held one stores its change in
        // landing and pauses the answer, so the test decides when both take effect.
        const auto write = [&](std::function<void()> change, ScriptedAnswer answer) {
            if (!holdWrite) {
                change();
                return answer;
            }
            holdWrite = false;
            landing = std::move(change);
            return answer.pauseBeforeHead();
        };
        bed->server->handle("POST", "/api/user/api-keys/k1/revoke", [&](const test::RecordedRequest &) {
            return write([&] { held.removeAll(QStringLiteral("k1")); }, ScriptedAnswer::json(200, QJsonObject{}));
        });
        bed->server->handle("POST", "/api/user/api-keys", [&](const test::RecordedRequest &) {
            return write([&] { held.append(QStringLiteral("k3")); },
                         ScriptedAnswer::json(201, QJsonObject{{"key", "bv_live_ef56SECRET"}}));
        });
        APIKeysView view(auth, UserAPIService::shared(), NotificationBus::shared());
        view.resize(700, 600);
        view.show();
        view.setOnScreen(true);
        QTRY_COMPARE(view.rows().size(), 2);
        // Sorted, so that two lists with the same keys compare equal whatever order the view shows
        // them in.
        const auto shown = [&view] {
            QStringList ids;
            for (const APIKey &key : view.model().apiKeys())
                ids.append(key.id);
            ids.sort();
            return ids;
        };
        // Records each different list the view goes through. A changed signal that leaves the keys
        // as they were, such as one for the loading state, adds nothing.
        QList<QStringList> history{shown()};
        connect(&view.model(), &APIKeysModel::changed, this, [&] {
            if (history.last() != shown())
                history.append(shown());
        });

        // The change goes out and is held on the wire; meanwhile the list is read again, held too.
        holdWrite = true;
        if (revoke) {
            QTest::mouseClick(view.rows().at(0)->revokeButton(), Qt::LeftButton);
            QMessageBox *confirmation = nullptr;
            // The box appears only after the click has been handled, so the lookup is repeated
            // inside the condition until it returns one.
            QTRY_VERIFY((confirmation = test::shownAlert()));
            for (QAbstractButton *button : confirmation->buttons())
                if (button->text() == L("Revoke"))
                    QTest::mouseClick(button, Qt::LeftButton);
        } else {
            QTest::mouseClick(view.createButton(), Qt::LeftButton);
            QTRY_VERIFY(view.createSheet() && view.createSheet()->isVisible());
            QLineEdit *name = view.createSheet()->findChild<QLineEdit *>();
            QVERIFY(name);
            QTest::keyClicks(name, QStringLiteral("Laptop"));
            QTest::keyClick(name, Qt::Key_Return);
        }
        // landing is filled once the peer has the write in hand, so the read started next is
        // certain to be asked before the change.
        QTRY_VERIFY(landing);
        holdReads = 1;
        // Leaving the screen and coming back makes the view read its list again. This read is
        // built from the old keys, for a revoke k1 and k2, and is held. Together with the write
        // that makes two paused answers.
        view.setOnScreen(false);
        view.setOnScreen(true);
        QTRY_COMPARE(bed->server->pausedCount(), 2);

        // The change lands; the list it reads again answers at once, or is held for two reads
        // that answer out of order.
        const QStringList after = revoke ? QStringList{"k2"} : QStringList{"k1", "k2", "k3"};
        const bool late = timing == QLatin1String("late read");
        // For the late read the list that follows the write answers at once. In the other timings
        // it is held as well, so that two reads are waiting.
        holdReads = late ? 0 : 1;
        // Changes the peer's keys before the write's answer is released, so a read asked on that
        // answer already sees the new list. The exchange empties landing, so the change cannot be
        // applied twice.
        std::exchange(landing, {})();
        bed->server->resume();
        if (late) {
            QTRY_COMPARE(shown(), after);
        } else {
            // The write is gone, the old read is still held and the new one has joined it. The
            // oldest carries the list from before the change, the newest the one after it.
            QTRY_COMPARE(bed->server->pausedCount(), 2);
            const bool olderFirst = timing == QLatin1String("older read answers first");
            QVERIFY(bed->server->resumeUntilClosed(olderFirst ? test::LoopbackServer::Held::oldest
                                                               : test::LoopbackServer::Held::newest));
            // A few turns of the event loop let the view take in the first answer before the other
            // one is released. Without them both could be handled together and the order would not
            // be tested.
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        }
        // Releases the read that is left. In the late timing this is the outdated list, arriving
        // after the right one is already shown.
        QVERIFY(bed->server->resumeUntilClosed(test::LoopbackServer::Held::oldest));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QTRY_COMPARE(shown(), after);
        QTRY_VERIFY(!view.model().isLoading());
        QCOMPARE(bed->server->pausedCount(), 0);
        // The final list alone is not enough. For a revoke, a history of k1 k2, then k2, then k1
        // k2, then k2 ends correctly but flickers. Nothing may follow the first appearance of the
        // right list.
        const qsizetype first = history.indexOf(after);
        QVERIFY(first >= 0);
        QCOMPARE(history.mid(first), QList<QStringList>{after});
    }

    // The screens with lifelike data, kept as pictures when BREVANTO_SCREENSHOT_DIR is set.
    void oneLineFieldsShowTheKeyboard_data()
    {
        // The row's text is both its name and the choice of form in the test. The last one falls
        // through to the e-mail card.
        QTest::addColumn<QString>("form");
        for (const char *form : {"Create API Key", "Display Name", "Change Password", "Delete Account", "E-mail integration"})
            QTest::newRow(form) << QString::fromLatin1(form);
    }

    // Every one-line field of the settings' forms shows that it holds the keyboard with the accent
    // border, as the application's other fields do, not with a blinking caret alone.
    void oneLineFieldsShowTheKeyboard()
    {
        QFETCH(QString, form);
        NotificationBus bus;
        std::unique_ptr<QWidget> view;
        if (form == QLatin1String("Create API Key"))
            view = std::make_unique<CreateAPIKeySheet>(auth, UserAPIService::shared(), [](QString) {});
        else if (form == QLatin1String("Display Name"))
            view = std::make_unique<UpdateNameView>(auth, bus);
        else if (form == QLatin1String("Change Password"))
            view = std::make_unique<UpdatePasswordView>(auth, bus);
        else if (form == QLatin1String("Delete Account"))
            view = std::make_unique<DeleteAccountView>(bus);
        else
            view = std::make_unique<EmailIntegrationCard>(auth, UserAPIService::shared());
        view->resize(560, 700);
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        const QList<QLineEdit *> fields = view->findChildren<QLineEdit *>();
        QVERIFY(!fields.isEmpty());
        for (QLineEdit *field : fields) {
            // A form may contain fields for a later step, such as a code field. A hidden one
            // cannot take the keyboard, so it is skipped.
            if (!field->isVisible())
                continue;
            // Takes the keyboard away from the field first, so that the first picture shows it at
            // rest even if the form had focused it on opening.
            view->setFocus();
            const int resting = test::accentOnTopEdge(field->grab().toImage());
            field->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(field->hasFocus());
            const int holding = test::accentOnTopEdge(field->grab().toImage());
            // The limits are shares of the width: a field 200 pixels wide needs more than 100
            // accent pixels with the keyboard and fewer than 50 at rest. The gap between them
            // tolerates rounded corners and smoothing.
            QVERIFY2(holding > field->width() / 2 && resting < field->width() / 4,
                     qPrintable(QStringLiteral("%1: accent pixels %2 at rest, %3 with the keyboard")
                                    .arg(field->accessibleName()).arg(resting).arg(holding)));
        }
    }

    void look()
    {
        signIn();
        // The name is changed at the service, so the manager has to reload its user before the
        // screen can show it.
        test::await(IdentityService::shared().updateDisplayName(QStringLiteral("Grace Hopper")));
        test::await(auth.reloadUser());
        NotificationBus bus;
        QWidget window;
        window.resize(900, 760);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *settings = new SettingsView(auth, UserAPIService::shared(), bus, {});
        layout->addWidget(settings);
        window.show();
        settings->setOnScreen(true);
        // Lets layout and pending updates run before the picture is taken. The same step precedes
        // each picture below.
        QCoreApplication::processEvents();
        test::keepScreenshot(&window, QStringLiteral("settings"));

        // One key with a description and a last use, and one inactive key without either, so the
        // picture shows both kinds of row.
        QJsonObject withUse = keyJson("k1", true);
        withUse.insert("description", "CI pipeline on the build farm");
        withUse.insert("lastUsedAt", "2025-03-02T08:00:00Z");
        // In place before the screen is opened, since opening it reads the list. A standing answer
        // also serves the read that keyCreated() causes.
        bed->server->always("GET", "/api/user/api-keys",
                            ScriptedAnswer::json(200, QJsonObject{{"keys", QJsonArray{withUse, keyJson("k2", false)}}}));
        settings->open(QStringLiteral("API Keys"));
        auto *keys = qobject_cast<APIKeysView *>(settings->stack()->top());
        QVERIFY(keys);
        QTRY_COMPARE(keys->rows().size(), 2);
        keys->model().keyCreated(QStringLiteral("sk-live-7f3a9c2e4b1d8a6f0e5c3b2a1d9f8e7c"));
        QTRY_COMPARE(keys->rows().size(), 2);
        QCoreApplication::processEvents();
        test::keepScreenshot(&window, QStringLiteral("settings-api-keys"));
        keys->model().setShowCreateSheet(true);
        QTRY_VERIFY(keys->createSheet() && keys->createSheet()->isVisible());
        QCoreApplication::processEvents();
        test::keepScreenshot(keys->createSheet(), QStringLiteral("settings-api-key-sheet"));
        keys->createSheet()->dismiss();

        // Sends the screen's own request to close, so the next sub-screen opens from the settings
        // list and not on top of this one.
        Q_EMIT keys->dismissRequested();
        settings->open(QStringLiteral("Delete Account"));
        auto *deletion = qobject_cast<DeleteAccountView *>(settings->stack()->top());
        QVERIFY(deletion);
        // Both the model and the field are set, so the picture shows the typed word together with
        // the armed button.
        deletion->model().setConfirmationText(QStringLiteral("DELETE"));
        deletion->field()->setText(QStringLiteral("DELETE"));
        QCoreApplication::processEvents();
        test::keepScreenshot(&window, QStringLiteral("settings-delete-account"));
        Q_EMIT deletion->dismissRequested();
        settings->open(QStringLiteral("Update Password"));
        QCoreApplication::processEvents();
        test::keepScreenshot(&window, QStringLiteral("settings-password"));

        bed->server->always("GET", "/api/user/email", ScriptedAnswer::json(200, linkStatus(true, false, {{"email", "grace@example.com"}})));
        bed->server->always("GET", "/api/user/telegram",
                            ScriptedAnswer::json(200, linkStatus(true, true, {{"telegramUsername", "gracehopper"}})));
        bed->server->always("GET", "/api/user/discord", ScriptedAnswer::json(200, linkStatus(false, false)));
        IntegrationsView integrations(auth, UserAPIService::shared(), bus);
        integrations.resize(900, 1300);
        integrations.show();
        integrations.setOnScreen(true);
        // Each card reads its status separately. All three have to finish, or the picture would
        // catch one still loading.
        QTRY_VERIFY(!integrations.discordCard()->model().isLoading() && !integrations.emailCard()->model().isLoading()
                    && !integrations.telegramCard()->model().isLoading());
        QCoreApplication::processEvents();
        test::keepScreenshot(&integrations, QStringLiteral("integrations"));
        // These standing answers take over from the ones above for the same paths. Each card
        // changes to a state the first picture did not show.
        bed->server->always("GET", "/api/user/email", ScriptedAnswer::json(200, linkStatus(true, true, {{"email", "grace@example.com"}})));
        bed->server->always("GET", "/api/user/telegram", ScriptedAnswer::json(200, linkStatus(false, false)));
        bed->server->always("GET", "/api/user/discord",
                            ScriptedAnswer::json(200, linkStatus(true, true, {{"discordUsername", "grace"}})));
        // Leaving and returning starts a new round of reads. Discord was unlinked before, so its
        // being linked shows that the new answers are arriving.
        integrations.setOnScreen(false);
        integrations.setOnScreen(true);
        QTRY_VERIFY(integrations.discordCard()->model().isLinked());
        QCoreApplication::processEvents();
        test::keepScreenshot(&integrations, QStringLiteral("integrations-other-modes"));
    }
};

// Supplies main() with an application object and runs the slots above. The class with Q_OBJECT is
// defined in a .cpp file, so its generated moc code has to be included after it.
QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"
