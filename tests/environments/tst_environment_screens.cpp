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

using namespace brevanto;
using namespace brevanto::test;
using Section = EnvironmentEditorModel::Section;

namespace {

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
        f.server->always("GET", "/v1/environments",
                         ScriptedAnswer::json(200, StoreFixture::envelope({full, QJsonObject{{"id", "sys"}, {"name", "Base"},
                                                                                             {"isSystem", true},
                                                                                             {"isDefault", true}}})));
        f.server->always("GET", "/v1/environments/env-full", ScriptedAnswer::json(200, QJsonObject{{"environment", full}}));
        f.server->always("GET", "/v1/environments/env-full/files",
                         ScriptedAnswer::json(200, QJsonObject{{"files", QJsonArray{QJsonObject{{"size", 10737419}}}}}));
        f.server->always("PUT", "/v1/environments/env-full", ScriptedAnswer::json(200, QJsonObject{{"environment", full}}));

        EnvironmentsManager store;
        NotificationBus bus;
        QStringList posted;
        QObject observer;
        for (const QString &name : {MacNotification::macEnvironmentDetailChanged, MacNotification::macEnvironmentEditChanged})
            bus.addObserver(name, &observer, [&posted, name](const QVariantMap &info) {
                posted.append(name + '=' + info.value(MacNotificationKey::title).toString());
            });

        EnvironmentsView view(store, bus);
        view.resize(1200, 800);
        view.show();
        view.setOnScreen(true);
        QTRY_COMPARE(view.rows().size(), 2);
        QCOMPARE(view.rows().at(1)->symbol(), QStringLiteral("lock.fill"));
        QCOMPARE(view.rows().at(1)->badge(), QStringLiteral("Default"));
        QCOMPARE(view.rows().at(0)->symbol(), QStringLiteral("cloud.fill"));
        QVERIFY(view.rows().at(0)->showsHairline());

        view.rows().at(0)->click();
        QVERIFY(view.detail());
        QCOMPARE(posted, QStringList{"macEnvironmentDetailChanged=Data lab"});
        EnvironmentDetailView *detail = view.detail();
        QTRY_COMPARE(detail->storageText(), QStringLiteral("0.01 GB / 4 GB"));
        QVERIFY(detail->internetSwitch()->isChecked());
        QCOMPARE(detail->sectionTitles().size(), 8);

        posted.clear();
        bus.post(MacNotification::macEnvironmentEditRequested);
        auto *editor = qobject_cast<EnvironmentEditView *>(view.stack()->top());
        QVERIFY(editor);
        QCOMPARE(posted, (QStringList{"macEnvironmentDetailChanged=", "macEnvironmentEditChanged=Edit Environment"}));
        QCOMPARE(editor->nameField()->text(), QStringLiteral("Data lab"));
        QVERIFY(editor->isSectionOpen(Section::runtimes));
        QVERIFY(!editor->isSectionOpen(Section::secrets));
        editor->pressSectionHeader(Section::secrets);
        editor->pressSectionHeader(Section::mcpServers);
        QVERIFY(editor->isSectionOpen(Section::secrets));

        // Neither a stored secret nor a stored token shows, not even as the mask.
        const auto fields = editor->findChildren<QLineEdit *>();
        for (QLineEdit *field : fields)
            QVERIFY2(!field->text().contains(QChar(0x2022)), qPrintable(field->placeholderText()));
        QLineEdit *secret = editor->findChild<QLineEdit *>(QStringLiteral("secretValue"));
        QVERIFY(secret);
        QCOMPARE(secret->placeholderText(), QStringLiteral("Enter new value"));
        QLabel *marker = secret->findChild<QLabel *>(QStringLiteral("setMarker"));
        QVERIFY(!marker->isHidden());

        // Typing over it: the same field keeps the caret and the typed text; "(set)" goes.
        secret->setFocus();
        QTest::keyClicks(secret, "ab");
        QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("secretValue")), secret);
        QCOMPARE(secret->text(), QStringLiteral("ab"));
        QCOMPARE(secret->placeholderText(), QStringLiteral("Value"));
        QVERIFY(marker->isHidden());

        posted.clear();
        bus.post(MacNotification::macEnvironmentEditSave);
        QTRY_VERIFY(view.stack()->top() == detail);
        RecordedRequest put;
        for (const RecordedRequest &request : f.server->requests())
            if (request.method == "PUT")
                put = request;
        QCOMPARE(StoreFixture::bodyOf(put).value("secrets").toArray(),
                 (QJsonArray{QJsonObject{{"key", "DB_PASSWORD"}, {"value", "ab"}}}));
        QVERIFY(posted.contains("macEnvironmentEditChanged="));
        QVERIFY(posted.contains("macEnvironmentDetailChanged=Data lab"));

        bus.post(MacNotification::macEnvironmentDetailBack);
        QTRY_VERIFY(!view.detail());
    }

    // Pictures of every screen and editor section, kept when BREVANTO_SCREENSHOT_DIR is set.
    void looks()
    {
        QJsonObject full = fixtureJson("full");
        QJsonObject base{{"id", "sys"}, {"name", "Base image"}, {"isSystem", true}, {"isDefault", true}};
        QJsonObject gpu{{"id", "gpu"}, {"name", "GPU training box"}, {"description", "CUDA 12"}};
        f.server->always("GET", "/v1/environments", ScriptedAnswer::json(200, StoreFixture::envelope({base, full, gpu})));
        f.server->always("GET", "/v1/environments/env-full", ScriptedAnswer::json(200, QJsonObject{{"environment", full}}));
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
        QTRY_VERIFY(!view.detail()->storageText().isEmpty());
        settle();
        keepScreenshot(&view, "environment-detail");
        bus.post(MacNotification::macEnvironmentEditRequested);
        auto *editor = qobject_cast<EnvironmentEditView *>(view.stack()->top());
        QVERIFY(editor);
        settle();
        keepScreenshot(&view, "environment-editor-runtimes");
        editor->pressSectionHeader(Section::runtimes);
        const std::pair<Section, const char *> sections[] = {
            {Section::packages, "packages"}, {Section::variables, "variables"}, {Section::secrets, "secrets"},
            {Section::mcpServers, "mcp-servers"}, {Section::setupScripts, "setup-scripts"},
            {Section::contextFiles, "context-files"}, {Section::dockerfile, "dockerfile"}};
        for (const auto &[section, name] : sections) {
            editor->pressSectionHeader(section);
            settle();
            keepScreenshot(&view, QStringLiteral("environment-editor-") + QString::fromLatin1(name));
            editor->pressSectionHeader(section);
        }
        view.resize(560, 820);
        settle();
        bus.post(MacNotification::macEnvironmentEditCancel);
        QTRY_VERIFY(view.stack()->top() == view.detail());
        settle();
        keepScreenshot(&view, "environment-detail-compact");
    }

    void doubleSaveInTheCreateEditorCreatesOne()
    {
        // The list has the new environment once it was created.
        LoopbackServer *server = f.server.get();
        f.server->handle("GET", "/v1/environments", [server](const RecordedRequest &) {
            QJsonArray data;
            for (const RecordedRequest &earlier : server->requests())
                if (earlier.method == "POST")
                    data = {QJsonObject{{"id", "n"}, {"name", "N"}}};
            return ScriptedAnswer::json(200, StoreFixture::envelope(data));
        });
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
        QVERIFY(!editor->internetSwitch()->isChecked());
        QTest::keyClicks(editor->nameField(), "N");
        bus.post(MacNotification::macEnvironmentEditSave);
        QVERIFY(f.server->waitForPause());
        bus.post(MacNotification::macEnvironmentEditSave);
        f.server->resume();
        QTRY_VERIFY(view.stack()->top() != editor);
        int posts = 0;
        for (const RecordedRequest &request : f.server->requests())
            posts += request.method == "POST" ? 1 : 0;
        QCOMPARE(posts, 1);
        QTRY_COMPARE(view.rows().size(), 1);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The real look, for the pictures kept with BREVANTO_SCREENSHOT_DIR.
    StyleSheet::install(app);
    EnvironmentScreensTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_environment_screens.moc"
