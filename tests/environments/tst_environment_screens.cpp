/*
 * Runs the environments screens with real widgets against a scripted HTTP server. EnvironmentsView
 * shows the list and puts the detail and the editor on its stack; the tests click rows, type into
 * fields and post on a NotificationBus what the window toolbar would post. They then check the
 * widgets, the titles posted back and the recorded requests. Steps that depend on an answer are
 * checked with the QTRY_ macros, which keep the event loop running. Store and bus are declared
 * before the view that refers to them, so that they outlive it.
 */
#include "StoreFixture.h"

#include "app/state/MacNotifications.h"
#include "environments/EnvironmentDetailView.h"
#include "environments/EnvironmentEditView.h"
#include "environments/EnvironmentsView.h"
#include "platform/NotificationBus.h"
#include "platform/ui/MessagePanel.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/RecordRow.h"
#include "platform/ui/StyleSheet.h"
#include "platform/ui/ToggleSwitch.h"
#include "Screenshot.h"
#include "service/EnvironmentsManager.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QToolButton>
#include <QVBoxLayout>
#include "PatientWaits.h"

using namespace brevanto;
using namespace brevanto::test;
using Section = EnvironmentEditorModel::Section;

namespace {

// Returns the raw JSON because the scripted service sends it back as it is, and the screens then
// decode it on their own path.
QJsonObject fixtureJson(const QString &name)
{
    QFile file(qEnvironmentVariable("BREVANTO_TEST_FIXTURES") + QStringLiteral("/environments/") + name
               + QStringLiteral(".json"));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Lets layouts settle before a picture is taken.
void settle()
{
    // Handling one layout request can post another for a parent or child, so a single pass may
    // stop halfway. Five rounds are a fixed limit, not a check that nothing is left to do.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

} // namespace

// The screens' wiring with real widgets: list, detail and editor on one stack, the window
// toolbar's notifications, and what the fields show of stored secrets.
class EnvironmentScreensTest : public QObject {
    Q_OBJECT

    StoreFixture f;

private Q_SLOTS:
    void initTestCase() { StoreFixture::useTemporaryDataRoot(); }
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void listDetailAndEditor()
    {
        const QJsonObject full = fixtureJson("full");
        // Rows appear in the order of this answer: the full record is row 0 and the system record
        // row 1. The checks by index below depend on that.
        f.server->always("GET", "/v1/environments",
                         ScriptedAnswer::json(200, StoreFixture::envelope({full, QJsonObject{{"id", "sys"}, {"name", "Base"},
                                                                                             {"isSystem", true},
                                                                                             {"isDefault", true}}})));
        f.server->always("GET", "/v1/environments/env-full", ScriptedAnswer::json(200, QJsonObject{{"environment", full}}));
        // One hundredth of 1073741824 bytes is 10737418.24, so this size, rounded up to whole
        // bytes, gives the "0.01 GB" expected further down.
        f.server->always("GET", "/v1/environments/env-full/files",
                         ScriptedAnswer::json(200, QJsonObject{{"files", QJsonArray{QJsonObject{{"size", 10737419}}}}}));
        f.server->always("PUT", "/v1/environments/env-full", ScriptedAnswer::json(200, QJsonObject{{"environment", full}}));

        EnvironmentsManager store;
        NotificationBus bus;
        // Declared before the view, so it is destroyed after it. A title posted while the view is
        // being taken down still finds the list it is appended to.
        QStringList posted;
        QObject observer;
        // Each notification is noted as name=title, so the order of the two kinds and an emptied
        // title can both be compared. The name is captured by value because the loop variable
        // changes.
        for (const QString &name : {MacNotification::macEnvironmentDetailChanged, MacNotification::macEnvironmentEditChanged})
            bus.addObserver(name, &observer, [&posted, name](const QVariantMap &info) {
                posted.append(name + '=' + info.value(MacNotificationKey::title).toString());
            });

        EnvironmentsView view(store, bus);
        view.resize(1200, 800);
        view.show();
        view.setOnScreen(true);
        // The rows exist only after the GET was answered, hence the waiting form. Once they are
        // there the following checks can be made at once.
        QTRY_COMPARE(view.rows().size(), 2);
        QCOMPARE(view.rows().at(1)->symbol(), QStringLiteral("lock.fill"));
        QCOMPARE(view.rows().at(1)->badge(), QStringLiteral("Default"));
        QCOMPARE(view.rows().at(0)->symbol(), QStringLiteral("cloud.fill"));
        QVERIFY(view.rows().at(0)->showsHairline());

        view.rows().at(0)->click();
        QVERIFY(view.detail());
        // Checked without waiting: the title is posted during the click, before the detail's own
        // request can have been answered, so it comes from the listed record.
        QCOMPARE(posted, QStringList{"macEnvironmentDetailChanged=Data lab"});
        EnvironmentDetailView *detail = view.detail();
        QTRY_COMPARE(detail->storageText(), QStringLiteral("0.01 GB / 4 GB"));
        QVERIFY(detail->internetSwitch()->isChecked());
        QCOMPARE(detail->sectionTitles().size(), 8);

        // Forgets the titles so far, so that the exact comparison below covers the step into the
        // editor and nothing earlier.
        posted.clear();
        bus.post(MacNotification::macEnvironmentEditRequested);
        // The bus calls its observers directly, so the editor is already on top when post()
        // returns.
        auto *editor = qobject_cast<EnvironmentEditView *>(view.stack()->top());
        QVERIFY(editor);
        // The order matters: the detail first gives up its title with an empty one, then the
        // editor sets its own. The other way round, the empty title would arrive last.
        QCOMPARE(posted, (QStringList{"macEnvironmentDetailChanged=", "macEnvironmentEditChanged=Edit Environment"}));
        QCOMPARE(editor->nameField()->text(), QStringLiteral("Data lab"));
        QVERIFY(editor->isSectionOpen(Section::runtimes));
        QVERIFY(!editor->isSectionOpen(Section::secrets));
        // The secret and token sections start closed. They are opened first so that the search for
        // mask characters below looks at their fields as well.
        editor->pressSectionHeader(Section::secrets);
        editor->pressSectionHeader(Section::mcpServers);
        QVERIFY(editor->isSectionOpen(Section::secrets));

        // Neither a stored secret nor a stored token shows, not even as the mask.
        const auto fields = editor->findChildren<QLineEdit *>();
        for (QLineEdit *field : fields)
            QVERIFY2(!field->text().contains(QChar(0x2022)), qPrintable(field->placeholderText()));
        // The fixture has one secret, so the first field of this name is the one wanted.
        QLineEdit *secret = editor->findChild<QLineEdit *>(QStringLiteral("secretValue"));
        QVERIFY(secret);
        QCOMPARE(secret->placeholderText(), QStringLiteral("Enter new value"));
        QLabel *marker = secret->findChild<QLabel *>(QStringLiteral("setMarker"));
        // isHidden() tells whether the marker itself was hidden, whatever its parents do.
        // isVisible() would also depend on the section and the window being shown.
        QVERIFY(!marker->isHidden());

        // Typing over it: the same field keeps the caret and the typed text; "(set)" goes.
        secret->setFocus();
        // The keys arrive one at a time. The first already switches the row from stored to
        // editable, and the second must still reach the same field.
        QTest::keyClicks(secret, "ab");
        // Compares the widgets, not their text. If the change of state had rebuilt the row, a new
        // field would be found here, without focus and without the first character.
        QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("secretValue")), secret);
        QCOMPARE(secret->text(), QStringLiteral("ab"));
        QCOMPARE(secret->placeholderText(), QStringLiteral("Value"));
        QVERIFY(marker->isHidden());

        posted.clear();
        bus.post(MacNotification::macEnvironmentEditSave);
        // The editor must give way to the same detail object that was there before. A newly made
        // detail would fail this comparison.
        QTRY_VERIFY(view.stack()->top() == detail);
        RecordedRequest put;
        for (const RecordedRequest &request : f.server->requests())
            if (request.method == "PUT")
                put = request;
        // Typing made the row editable, so the secret is now in the body under its unchanged key.
        // Untouched, it would not have been sent.
        QCOMPARE(StoreFixture::bodyOf(put).value("secrets").toArray(),
                 (QJsonArray{QJsonObject{{"key", "DB_PASSWORD"}, {"value", "ab"}}}));
        // Only the presence of the two titles is checked, since reloads after the save may post
        // further ones in between.
        QVERIFY(posted.contains("macEnvironmentEditChanged="));
        QVERIFY(posted.contains("macEnvironmentDetailChanged=Data lab"));

        bus.post(MacNotification::macEnvironmentDetailBack);
        QTRY_VERIFY(!view.detail());
        // The list loads again on its return; that load ends before the store goes.
        QTRY_VERIFY(!store.isLoading());
    }

    // Pictures of every screen and editor section, kept when BREVANTO_SCREENSHOT_DIR is set.
    void looks()
    {
        QJsonObject full = fixtureJson("full");
        QJsonObject base{{"id", "sys"}, {"name", "Base image"}, {"isSystem", true}, {"isDefault", true}};
        QJsonObject gpu{{"id", "gpu"}, {"name", "GPU training box"}, {"description", "CUDA 12"}};
        // The full record is in second place, so row 1 is the one clicked below and the only one
        // whose detail and files are scripted.
        f.server->always("GET", "/v1/environments", ScriptedAnswer::json(200, StoreFixture::envelope({base, full, gpu})));
        f.server->always("GET", "/v1/environments/env-full", ScriptedAnswer::json(200, QJsonObject{{"environment", full}}));
        // 700 × 1048576 bytes, so that the storage display has a noticeable amount to draw.
        f.server->always("GET", "/v1/environments/env-full/files",
                         ScriptedAnswer::json(200, QJsonObject{{"files", QJsonArray{QJsonObject{{"size", 734003200}}}}}));
        EnvironmentsManager store;
        NotificationBus bus;
        EnvironmentsView view(store, bus);
        view.resize(1200, 820);
        view.show();
        view.setOnScreen(true);
        QTRY_COMPARE(view.rows().size(), 3);
        settle();
        keepScreenshot(&view, "environments-list");
        view.rows().at(1)->click();
        // The storage text is filled in when the files request is answered. Without this wait the
        // picture could show the detail before its data.
        QTRY_VERIFY(!view.detail()->storageText().isEmpty());
        settle();
        keepScreenshot(&view, "environment-detail");
        bus.post(MacNotification::macEnvironmentEditRequested);
        auto *editor = qobject_cast<EnvironmentEditView *>(view.stack()->top());
        QVERIFY(editor);
        settle();
        keepScreenshot(&view, "environment-editor-runtimes");
        // Runtimes is the section that starts open. Closing it leaves the loop with closed
        // sections, so each picture shows one open section.
        editor->pressSectionHeader(Section::runtimes);
        const std::pair<Section, const char *> sections[] = {
            {Section::packages, "packages"}, {Section::variables, "variables"}, {Section::secrets, "secrets"},
            {Section::mcpServers, "mcp-servers"}, {Section::setupScripts, "setup-scripts"},
            {Section::contextFiles, "context-files"}, {Section::dockerfile, "dockerfile"}};
        for (const auto &[section, name] : sections) {
            // The header press is a toggle: this one opens the section and the one after the
            // picture closes it again before the next turn.
            editor->pressSectionHeader(section);
            settle();
            keepScreenshot(&view, QStringLiteral("environment-editor-") + QString::fromLatin1(name));
            editor->pressSectionHeader(section);
        }
        // Narrowed while the editor is still on top, so the detail beneath has to adapt to the new
        // width by the time it comes back.
        view.resize(560, 820);
        settle();
        // Cancel goes back to the detail without a request, which is why no PUT is scripted for
        // this test.
        bus.post(MacNotification::macEnvironmentEditCancel);
        QTRY_VERIFY(view.stack()->top() == view.detail());
        settle();
        keepScreenshot(&view, "environment-detail-compact");
    }

    void doubleSaveInTheCreateEditorCreatesOne()
    {
        // The list has the new environment once it was created.
        LoopbackServer *server = f.server.get();
        // Answers from the server's own record of requests. Before a POST the list is empty, which
        // brings up the message panel; afterwards it holds the record "n", so the row expected at
        // the end can appear.
        f.server->handle("GET", "/v1/environments", [server](const RecordedRequest &) {
            QJsonArray data;
            for (const RecordedRequest &earlier : server->requests())
                if (earlier.method == "POST")
                    data = {QJsonObject{{"id", "n"}, {"name", "N"}}};
            return ScriptedAnswer::json(200, StoreFixture::envelope(data));
        });
        // The answer is held back until resume(), which keeps the first save running for as long
        // as the test needs.
        f.server->always("POST", "/v1/environments",
                         ScriptedAnswer::json(200, QJsonObject{{"environment", QJsonObject{{"id", "n"}, {"name", "N"}}}})
                             .pauseBeforeHead());
        f.server->always("PUT", "/v1/environments/n",
                         ScriptedAnswer::json(200, QJsonObject{{"environment", QJsonObject{{"id", "n"}, {"name", "N"}}}}));
        EnvironmentsManager store;
        NotificationBus bus;
        EnvironmentsView view(store, bus);
        view.resize(600, 700);
        view.show();
        view.setOnScreen(true);
        QTRY_VERIFY(view.messagePanel()->isVisible());
        QCOMPARE(view.messagePanel()->buttonText(), QStringLiteral("Create Environment"));

        bus.post(MacNotification::macEnvironmentsMenu, {{MacNotificationKey::action, "newEnvironment"}});
        auto *editor = qobject_cast<EnvironmentEditView *>(view.stack()->top());
        QVERIFY(editor);
        QVERIFY2(editor->internetSwitch()->isChecked(), "a new environment starts with internet access on");
        QTest::keyClicks(editor->nameField(), "N");
        bus.post(MacNotification::macEnvironmentEditSave);
        // Waits until the POST has reached the server. Only then is the second save certain to
        // arrive while the first is still under way, which is the case under test.
        QVERIFY(f.server->waitForPause());
        bus.post(MacNotification::macEnvironmentEditSave);
        f.server->resume();
        // Leaving the editor is the sign that the save is complete. The pointer is only compared
        // here and not followed, since the editor may be gone by then.
        QTRY_VERIFY(view.stack()->top() != editor);
        // Counts the POSTs instead of comparing the whole log, because the log also has the list
        // loads and the PUT, whose number is not the point here.
        int posts = 0;
        for (const RecordedRequest &request : f.server->requests())
            posts += request.method == "POST" ? 1 : 0;
        QCOMPARE(posts, 1);
        QTRY_COMPARE(view.rows().size(), 1);
        QTRY_VERIFY(!store.isLoading());
    }

    // A create is a POST and then a PUT with the rest of the form. The form gone with its screen
    // (replaced as a notification replaces it) or the account signed out while the POST is on the
    // wire: the PUT still carries what was typed, a failure of it is said in the window, and
    // nothing reaches the next account.
    void createOutlivesTheEditor_data()
    {
        // The test branches on this value, not on the row's title, so the three texts have to
        // match the comparisons in the test body.
        QTest::addColumn<QString>("then");
        QTest::newRow("form gone, PUT saved") << "closed";
        QTest::newRow("form gone, PUT failed") << "closed-put-fails";
        QTest::newRow("signed out") << "signed-out";
    }
    void createOutlivesTheEditor()
    {
        QFETCH(QString, then);
        f.server->always("GET", "/v1/environments", ScriptedAnswer::json(200, StoreFixture::envelope({})));
        f.server->always("POST", "/v1/environments",
                         ScriptedAnswer::json(200, QJsonObject{{"environment", QJsonObject{{"id", "n"}, {"name", "N"}}}})
                             .pauseBeforeHead());
        // The row "closed-put-fails" creates the environment and then refuses the rest of the
        // form, so an error arises when there is no editor left to show it.
        f.server->always("PUT", "/v1/environments/n",
                         then == "closed-put-fails"
                             ? ScriptedAnswer::json(500, QJsonObject{{"error", "disk full"}})
                             : ScriptedAnswer::json(200, QJsonObject{{"environment", QJsonObject{{"id", "n"}, {"name", "N"}}}}));
        EnvironmentsManager store;
        NotificationBus bus;
        QMainWindow window;
        // What fills the window stays while the screens in it come and go.
        auto *content = new QWidget;
        new QVBoxLayout(content);
        // On the heap because two of the rows delete it in the middle of the save. In the
        // signed-out row it stays and is destroyed with the window that owns it.
        auto *view = new EnvironmentsView(store, bus);
        content->layout()->addWidget(view);
        window.setCentralWidget(content);
        window.resize(900, 700);
        window.show();
        view->setOnScreen(true);
        QTRY_VERIFY(view->messagePanel()->isVisible());

        bus.post(MacNotification::macEnvironmentsMenu, {{MacNotificationKey::action, "newEnvironment"}});
        // A QPointer becomes null when its object is destroyed. That lets the test confirm below
        // that the editor really went away with the view.
        QPointer<EnvironmentEditView> editor = qobject_cast<EnvironmentEditView *>(view->stack()->top());
        QVERIFY(editor);
        QTest::keyClicks(editor->nameField(), "N");
        editor->pressSectionHeader(Section::variables);
        QToolButton *add = nullptr;
        // The search runs again on each try, because the button counts only once the opened
        // section makes it visible. The lambda and the assignment sit inside the macro so that the
        // last result is kept in add.
        QTRY_VERIFY((add = [&]() -> QToolButton * {
            for (QToolButton *button : editor->findChildren<QToolButton *>())
                if (button->text() == QStringLiteral("Add Variable") && button->isVisible())
                    return button;
            return nullptr;
        }()));
        QTest::mouseClick(add, Qt::LeftButton);
        QLineEdit *key = nullptr;
        // Found by its placeholder for the same reason: the row appears in answer to the click, so
        // the field may not be visible on the first try.
        QTRY_VERIFY((key = [&]() -> QLineEdit * {
            for (QLineEdit *field : editor->findChildren<QLineEdit *>())
                if (field->placeholderText() == QStringLiteral("Key") && field->isVisible())
                    return field;
            return nullptr;
        }()));
        // Only the key is typed. The value stays empty, which is still enough for the variable to
        // be sent, unlike a row in which nothing was typed.
        QTest::keyClicks(key, "REGION");

        bus.post(MacNotification::macEnvironmentEditSave);
        // From here on the POST is on the wire and the PUT has not been sent. What follows happens
        // exactly between the two.
        QVERIFY(f.server->waitForPause());
        if (then == "signed-out") {
            // Stands for the sign-out: the view and its editor remain, but the answer to the POST
            // now belongs to an account that is no longer there.
            store.reset();
        } else {
            delete view;
            QTRY_VERIFY(!editor);
        }
        f.server->resume();

        if (then == "signed-out") {
            // That something does not happen cannot be waited for, so the loop runs for a fixed
            // time after the answer was released and the absence is checked afterwards.
            QTest::qWait(200);
            for (const RecordedRequest &request : f.server->requests())
                QVERIFY(request.method != "PUT");
            // The released POST answer carried the record "n". It must not be added to the store
            // after the reset.
            QVERIFY(store.environments().isEmpty());
            QVERIFY(window.findChildren<QMessageBox *>().isEmpty());
            return;
        }
        // The PUT is built after the editor was destroyed, so its content must have been taken
        // from the form before that.
        QTRY_VERIFY(std::any_of(f.server->requests().begin(), f.server->requests().end(),
                                [](const RecordedRequest &r) { return r.method == "PUT"; }));
        RecordedRequest put;
        for (const RecordedRequest &request : f.server->requests())
            if (request.method == "PUT")
                put = request;
        const QJsonArray variables = StoreFixture::bodyOf(put).value("environmentVariables").toArray();
        QCOMPARE(variables.size(), 1);
        QCOMPARE(variables.at(0).toObject().value("key").toString(), QStringLiteral("REGION"));
        if (then == "closed-put-fails") {
            // The search covers the whole window, because the view that started the save no longer
            // exists and cannot own the message.
            QTRY_COMPARE(window.findChildren<QMessageBox *>().size(), 1);
            QMessageBox *alert = window.findChildren<QMessageBox *>().first();
            QCOMPARE(alert->text(), QStringLiteral("Could not save environment"));
            QVERIFY(alert->isVisible());
        } else {
            // Gives a wrongly raised message time to appear before its absence is checked.
            QTest::qWait(100);
            QVERIFY(window.findChildren<QMessageBox *>().isEmpty());
        }
        QTRY_VERIFY(!store.isLoading());
    }

    // The person switches internet access off on the detail, then edits and saves: the editor
    // opens on what the detail shows, and a detail fetch that began before the switch and lands
    // after the service confirmed it does not turn the switch back.
    void internetSwitchOffSurvivesStaleFetchAndEdit_data()
    {
        // True holds back the first detail fetch until the service has confirmed the switch, false
        // lets it be answered right away.
        QTest::addColumn<bool>("staleFetch");
        QTest::newRow("fetch answered first") << false;
        QTest::newRow("fetch answered after the change") << true;
    }
    void internetSwitchOffSurvivesStaleFetchAndEdit()
    {
        QFETCH(bool, staleFetch);
        const QJsonObject on{{"id", "e"}, {"name", "Lab"}, {"internetAccess", true}};
        QJsonObject off = on;
        off.insert("internetAccess", false);
        f.server->always("GET", "/v1/environments", ScriptedAnswer::json(200, StoreFixture::envelope({on})));
        // A queued answer is used before the standing one, so only the first detail fetch is held.
        // It still says that internet access is on, which makes it out of date once the PATCH is
        // through.
        if (staleFetch)
            f.server->enqueue("GET", "/v1/environments/e",
                              ScriptedAnswer::json(200, QJsonObject{{"environment", on}}).pauseBeforeHead());
        f.server->always("GET", "/v1/environments/e", ScriptedAnswer::json(200, QJsonObject{{"environment", on}}));
        f.server->always("GET", "/v1/environments/e/files", ScriptedAnswer::json(200, QJsonObject{{"files", QJsonArray{}}}));
        f.server->always("PATCH", "/v1/environments/e", ScriptedAnswer::json(200, QJsonObject{{"environment", off}}));
        f.server->always("PUT", "/v1/environments/e", ScriptedAnswer::json(200, QJsonObject{{"environment", off}}));

        EnvironmentsManager store;
        NotificationBus bus;
        EnvironmentsView view(store, bus);
        view.resize(1000, 800);
        view.show();
        view.setOnScreen(true);
        QTRY_COMPARE(view.rows().size(), 1);
        view.rows().at(0)->click();
        EnvironmentDetailView *detail = view.detail();
        QVERIFY(detail);
        // Either way the first fetch has begun before the switch is clicked. The target is
        // compared as a whole, so the request for the files does not count.
        if (staleFetch)
            QVERIFY(f.server->waitForPause());
        else
            QTRY_VERIFY(std::any_of(f.server->requests().begin(), f.server->requests().end(),
                                    [](const RecordedRequest &r) { return r.target == "/v1/environments/e"; }));
        // In the held case the fetch has no answer yet, so the switch takes its position from the
        // listed record.
        QTRY_VERIFY(detail->internetSwitch()->isChecked());
        QTest::mouseClick(detail->internetSwitch(), Qt::LeftButton);
        // No waiting here: the switch must show the new position at the click and not only when
        // the PATCH is answered.
        QVERIFY(!detail->internetSwitch()->isChecked());
        QTRY_VERIFY(std::any_of(f.server->requests().begin(), f.server->requests().end(),
                                [](const RecordedRequest &r) { return r.method == "PATCH"; }));
        // The change has to be confirmed before the old answer is released. In the other order
        // this would not test an answer that lands after the confirmation.
        QTRY_VERIFY(!store.isLoading());
        // The service holds the switch off from now on.
        f.server->always("GET", "/v1/environments/e", ScriptedAnswer::json(200, QJsonObject{{"environment", off}}));
        if (staleFetch) {
            f.server->resume();
            // The page reads the record again once it has judged the older answer.
            QTRY_COMPARE(std::count_if(f.server->requests().begin(), f.server->requests().end(),
                                       [](const RecordedRequest &r) {
                                           return r.method == "GET" && r.target == "/v1/environments/e";
                                       }),
                         2);
        }
        // The old answer said on and the service now says off. The switch must be off both with
        // and without the late answer.
        QVERIFY(!detail->internetSwitch()->isChecked());

        bus.post(MacNotification::macEnvironmentEditRequested);
        auto *editor = qobject_cast<EnvironmentEditView *>(view.stack()->top());
        QVERIFY(editor);
        // The editor fills its form from what the detail holds. If it used the record as first
        // listed, it would open with the switch on, and saving would undo the change.
        QVERIFY(!editor->internetSwitch()->isChecked());
        bus.post(MacNotification::macEnvironmentEditSave);
        QTRY_VERIFY(view.stack()->top() == detail);
        RecordedRequest put;
        for (const RecordedRequest &request : f.server->requests())
            if (request.method == "PUT")
                put = request;
        // A missing key gives an undefined value, which is not equal to false, so the body must
        // state the setting explicitly.
        QCOMPARE(StoreFixture::bodyOf(put).value("internetAccess"), QJsonValue(false));
    }

    // Coming back from a detail shows the list as the service has it now (renamed elsewhere).
    void listIsFreshWhenTheDetailIsLeft()
    {
        int listed = 0;
        // The first listing says "Lab" and later ones say "Renamed lab", so the new title can
        // appear only if the list is really requested a second time.
        f.server->handle("GET", "/v1/environments", [&listed](const RecordedRequest &) {
            ++listed;
            const QString name = listed == 1 ? QStringLiteral("Lab") : QStringLiteral("Renamed lab");
            return ScriptedAnswer::json(200, StoreFixture::envelope({QJsonObject{{"id", "e"}, {"name", name}}}));
        });
        // The detail requests fail on purpose. The detail still opens from the listed record, and
        // the new name cannot have come from there.
        f.server->always("GET", "/v1/environments/e", ScriptedAnswer::text(500, "later"));
        f.server->always("GET", "/v1/environments/e/files", ScriptedAnswer::text(500, "later"));
        EnvironmentsManager store;
        NotificationBus bus;
        EnvironmentsView view(store, bus);
        view.resize(1000, 800);
        view.show();
        view.setOnScreen(true);
        QTRY_COMPARE(view.rows().size(), 1);
        QCOMPARE(view.rows().at(0)->title(), QStringLiteral("Lab"));
        view.rows().at(0)->click();
        QVERIFY(view.detail());
        bus.post(MacNotification::macEnvironmentDetailBack);
        QTRY_VERIFY(!view.detail());
        QTRY_COMPARE(view.rows().at(0)->title(), QStringLiteral("Renamed lab"));
        QTRY_VERIFY(!store.isLoading());
    }

    // Renamed through Edit: the toolbar's title follows the name the detail shows.
    void toolbarTitleFollowsARename()
    {
        LoopbackServer *server = f.server.get();
        // Works out the name from whether a PUT was recorded. The list and the detail answers
        // share it and so change together from "Lab" to "Lab two" with the save.
        const auto current = [server] {
            bool renamed = std::any_of(server->requests().begin(), server->requests().end(),
                                       [](const RecordedRequest &r) { return r.method == "PUT"; });
            return QJsonObject{{"id", "e"}, {"name", renamed ? "Lab two" : "Lab"}};
        };
        f.server->handle("GET", "/v1/environments", [current](const RecordedRequest &) {
            return ScriptedAnswer::json(200, StoreFixture::envelope({current()}));
        });
        f.server->handle("GET", "/v1/environments/e", [current](const RecordedRequest &) {
            return ScriptedAnswer::json(200, QJsonObject{{"environment", current()}});
        });
        f.server->always("GET", "/v1/environments/e/files", ScriptedAnswer::json(200, QJsonObject{{"files", QJsonArray{}}}));
        f.server->always("PUT", "/v1/environments/e",
                         ScriptedAnswer::json(200, QJsonObject{{"environment", QJsonObject{{"id", "e"}, {"name", "Lab two"}}}}));
        EnvironmentsManager store;
        NotificationBus bus;
        QStringList titles;
        QObject observer;
        bus.addObserver(MacNotification::macEnvironmentDetailChanged, &observer, [&titles](const QVariantMap &info) {
            titles.append(info.value(MacNotificationKey::title).toString());
        });
        EnvironmentsView view(store, bus);
        view.resize(1000, 800);
        view.show();
        view.setOnScreen(true);
        QTRY_COMPARE(view.rows().size(), 1);
        view.rows().at(0)->click();
        EnvironmentDetailView *detail = view.detail();
        QVERIFY(detail);
        QCOMPARE(titles.last(), QStringLiteral("Lab"));
        bus.post(MacNotification::macEnvironmentEditRequested);
        auto *editor = qobject_cast<EnvironmentEditView *>(view.stack()->top());
        QVERIFY(editor);
        // Selects the old name so that typing replaces it. Without this the new text would be
        // added to "Lab".
        editor->nameField()->selectAll();
        QTest::keyClicks(editor->nameField(), "Lab two");
        bus.post(MacNotification::macEnvironmentEditSave);
        QTRY_VERIFY(view.stack()->top() == detail);
        // Compares the last title only, because the editor's opening and closing post others in
        // between, such as the empty one. The wait allows for a title that follows the reloaded
        // record.
        QTRY_COMPARE(titles.last(), QStringLiteral("Lab two"));
        QTRY_COMPARE(detail->nameText(), QStringLiteral("Lab two"));
    }
};

// Written out instead of QTEST_MAIN because the style sheet has to be installed on the application
// before the first widget is made. The result of qExec is the number of failed tests, so the exit
// code is zero only when none failed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The real look, for the pictures kept with BREVANTO_SCREENSHOT_DIR.
    StyleSheet::install(app);
    EnvironmentScreensTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_environment_screens.moc"
