// The environment editor and the window toolbar together: the real screens, the real toolbar
// widget on one notification bus, and a loopback peer that holds the save's answer back.

#include "StoreFixture.h"

#include "app/WindowToolbar.h"
#include "app/WindowToolbarModel.h"
#include "app/state/MacNotifications.h"

#include "account/BillingManager.h"
#include "environments/EnvironmentEditView.h"
#include "environments/EnvironmentsView.h"
#include "platform/NotificationBus.h"
#include "platform/ui/NavigationStack.h"
#include "service/EnvironmentsManager.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

using namespace brevanto;
using namespace brevanto::test;

namespace {

const QString saveItem = QStringLiteral("environmentEditSave");

QJsonObject created()
{
    return QJsonObject{{"environment", QJsonObject{{"id", "n"}, {"name", "N"}}}};
}

// The window's pieces the editor talks to, with the environment list open.
struct Window {
    EnvironmentsManager store;
    NotificationBus bus;
    BillingManager billing;
    WindowToolbarModel toolbarModel{bus};
    WindowToolbar toolbar{toolbarModel, billing};
    EnvironmentsView view{store, bus};

    Window()
    {
        bus.post(MacNotification::macDetailViewChanged, {{MacNotificationKey::detail, QStringLiteral("environments")}});
        view.resize(700, 700);
        view.show();
        toolbar.show();
        view.setOnScreen(true);
    }

    EnvironmentEditView *openCreateEditor()
    {
        bus.post(MacNotification::macEnvironmentsMenu, {{MacNotificationKey::action, "newEnvironment"}});
        auto *editor = qobject_cast<EnvironmentEditView *>(view.stack()->top());
        if (editor)
            QTest::keyClicks(editor->nameField(), "N");
        return editor;
    }

    QPushButton *save() const { return qobject_cast<QPushButton *>(toolbar.itemWidget(saveItem)); }
    void press(const QString &item) const
    {
        QTest::mouseClick(toolbar.itemWidget(item), Qt::LeftButton);
    }
};

int count(const LoopbackServer &server, const QByteArray &method)
{
    int n = 0;
    for (const RecordedRequest &request : server.requests())
        n += request.method == method ? 1 : 0;
    return n;
}

} // namespace

class EnvironmentEditToolbarTest : public QObject {
    Q_OBJECT

    StoreFixture f;

private Q_SLOTS:
    void initTestCase() { StoreFixture::useTemporaryDataRoot(); }
    void init()
    {
        f.setUp();
        f.server->always("GET", "/v1/environments", ScriptedAnswer::json(200, StoreFixture::envelope({})));
    }
    void cleanup() { f.tearDown(); }

    // Greyed while the save is on its way, so a second press neither looks live nor sends.
    void saveIsGreyedWhileSaving()
    {
        f.server->always("POST", "/v1/environments", ScriptedAnswer::json(200, created()).pauseBeforeHead());
        f.server->always("PUT", "/v1/environments/n", ScriptedAnswer::json(200, created()));
        Window w;
        EnvironmentEditView *editor = w.openCreateEditor();
        QVERIFY(editor);
        QVERIFY(w.save() && w.save()->isEnabled());

        w.press(saveItem);
        QVERIFY(f.server->waitForPause());
        QVERIFY(!w.save()->isEnabled());
        QCOMPARE(w.toolbar.identifiers().indexOf(saveItem), w.toolbar.identifiers().size() - 1);
        w.press(saveItem);

        f.server->resume();
        QTRY_VERIFY(w.view.stack()->top() != editor);
        QCOMPARE(count(*f.server, "POST"), 1);
        QCOMPARE(count(*f.server, "PUT"), 1);
        QVERIFY(!w.toolbar.identifiers().contains(saveItem));

        // The next editor starts with a live save.
        QVERIFY(w.openCreateEditor());
        QVERIFY(w.save() && w.save()->isEnabled());
    }

    // A failed save leaves the form open with its save live again, for another try.
    void failedSaveGivesTheSaveBack()
    {
        f.server->enqueue("POST", "/v1/environments", ScriptedAnswer::text(400, "name taken").pauseBeforeHead());
        Window w;
        EnvironmentEditView *editor = w.openCreateEditor();
        QVERIFY(editor);

        w.press(saveItem);
        QVERIFY(f.server->waitForPause());
        QVERIFY(!w.save()->isEnabled());
        f.server->resume();
        QTRY_VERIFY(!editor->errorText().isEmpty());
        QCOMPARE(w.view.stack()->top(), editor);
        QVERIFY(w.save()->isEnabled());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    EnvironmentEditToolbarTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_environment_edit_toolbar.moc"
