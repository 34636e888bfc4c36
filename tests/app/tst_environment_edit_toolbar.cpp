// The environment editor and the window toolbar together: the real screens, the real toolbar
// widget on one notification bus, and a loopback peer that holds the save's answer back.

#include "StoreFixture.h"

#include "app/ToolbarMenuButton.h"
#include "app/WindowToolbar.h"
#include "app/WindowToolbarModel.h"
#include "app/state/MacNotifications.h"

#include "account/BillingManager.h"
#include "environments/EnvironmentEditView.h"
#include "environments/EnvironmentsView.h"
#include "agents/AgentsView.h"
#include "app/navigation/ThreadsView.h"
#include "app/state/AppState.h"
#include "files/FilePreviewSource.h"
#include "files/UnifiedFilePreviewView.h"
#include "platform/ui/MenuButton.h"
#include "schedules/SchedulesView.h"
#include "service/AgentsManager.h"
#include "service/FilesManager.h"
#include "service/SchedulesManager.h"
#include "threads/ThreadsManager.h"
#include "platform/NotificationBus.h"
#include "platform/ui/NavigationStack.h"
#include "service/EnvironmentsManager.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include "PatientWaits.h"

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

    // A newcomer's first try: "New Environment" from the toolbar's "…" menu, through the real
    // menu. The toolbar rebuilds its items for the editor while the menu handles the click, so
    // the "…" button and its menu go in the middle of it; nothing may be written into them after.
    void newEnvironmentFromTheToolbarsMenu()
    {
        Window w;
        QPointer<ToolbarMenuButton> more = qobject_cast<ToolbarMenuButton *>(w.toolbar.itemWidget(QStringLiteral("detailMenu")));
        QVERIFY(more);
        QTest::mouseClick(more, Qt::LeftButton);
        QPointer<QMenu> menu = more->popupMenu();
        QTRY_VERIFY(menu->isVisible());
        QAction *create = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == QLatin1String("New Environment"))
                create = action;
        QVERIFY(create);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(create).center());
        QTRY_VERIFY(qobject_cast<EnvironmentEditView *>(w.view.stack()->top()));
        QTRY_VERIFY(w.save());
        QVERIFY2(!more, "the toolbar rebuilt its items for the editor");
        QVERIFY(!menu);
        // The list's fetch ends before its store goes with the window.
        QTRY_VERIFY(!w.store.isLoading());
    }

    // Every menu button of the screens opens its menu without a nested loop: an action that
    // deletes its own button (a row that goes, a toolbar or an editor section that rebuilds)
    // runs once the click has returned.
    void menuActionDeletesItsButton_data()
    {
        QTest::addColumn<QString>("place");
        for (const char *place : {"window toolbar", "thread list", "environment list", "agent list",
                                  "planned-task list", "environment editor: package version",
                                  "environment editor: server transport", "file preview"})
            QTest::newRow(place) << QString::fromLatin1(place);
    }

    void menuActionDeletesItsButton()
    {
        QFETCH(QString, place);
        NotificationBus bus;
        BillingManager billing;
        AppState appState;
        std::unique_ptr<QWidget> screen;
        MenuButton *found = nullptr;
        if (place == QLatin1String("window toolbar")) {
            auto *model = new WindowToolbarModel(bus);
            auto *toolbar = new WindowToolbar(*model, billing);
            model->setParent(toolbar);
            bus.post(MacNotification::macDetailViewChanged, {{MacNotificationKey::detail, QStringLiteral("agents")}});
            screen.reset(toolbar);
            found = qobject_cast<MenuButton *>(toolbar->itemWidget(QStringLiteral("detailMenu")));
        } else if (place == QLatin1String("thread list")) {
            screen = std::make_unique<ThreadsView>(ThreadsManager::shared(), bus, [] { return std::optional<QString>(); },
                                                   ThreadListModel::Host{[] {}}, nullptr);
        } else if (place == QLatin1String("environment list")) {
            screen = std::make_unique<EnvironmentsView>(EnvironmentsManager::shared(), bus);
        } else if (place == QLatin1String("agent list")) {
            screen = std::make_unique<AgentsView>(AgentsManager::shared(), bus);
        } else if (place == QLatin1String("planned-task list")) {
            screen = std::make_unique<SchedulesView>(SchedulesManager::shared(), bus);
        } else if (place.startsWith(QLatin1String("environment editor"))) {
            auto *editor = new EnvironmentEditView(EnvironmentsManager::shared(), bus, std::nullopt, [] {});
            screen.reset(editor);
            if (place.endsWith(QLatin1String("transport"))) {
                if (!editor->isSectionOpen(EnvironmentEditorModel::Section::mcpServers))
                    editor->pressSectionHeader(EnvironmentEditorModel::Section::mcpServers);
                editor->model().addMcpServer();
            }
        } else {
            screen = std::make_unique<UnifiedFilePreviewView>(
                FilePreviewSource::directData(QStringLiteral("notes.txt"), "hello", QStringLiteral("txt")), appState,
                FilesManager::shared(), [] {});
        }
        screen->resize(900, 700);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        if (!found) {
            // The editor's transport picker is the one in the server's row; the others come first.
            const auto pick = [&] {
                for (MenuButton *candidate : screen->findChildren<MenuButton *>())
                    if (!place.endsWith(QLatin1String("transport")) || candidate->accessibleName() == QLatin1String("Transport"))
                        return candidate;
                return static_cast<MenuButton *>(nullptr);
            };
            QTRY_VERIFY((found = pick()));
        }
        QPointer<MenuButton> button(found);
        QVERIFY(button && button->popupMenu());
        QTRY_VERIFY(button->isVisible());
        QAction *remove = button->popupMenu()->addAction(QStringLiteral("Remove this button"));
        int ran = 0;
        connect(remove, &QAction::triggered, screen.get(), [&] {
            ++ran;
            delete button.data();
        });

        QTest::mouseClick(button, Qt::LeftButton);
        QPointer<QMenu> menu = button->popupMenu();
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
        QTRY_COMPARE(ran, 1);
        QVERIFY(!button);
        QVERIFY(!menu);
        QTest::qWait(10);
    }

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
