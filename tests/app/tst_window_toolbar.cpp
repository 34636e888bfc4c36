/*
 * Drives the window toolbar through notifications and checks three things against each other: the
 * item list of the model, the widgets the toolbar builds from it, and the notifications that
 * clicks and typing send back. A typical test sets up a bus, a model listening on it and a toolbar
 * over the model, then posts to the bus; the model changes, the toolbar follows at once, and a
 * Recorder on the same bus collects the answers. A list has to be shown before one of its records
 * can open, so the posts keep that order. A few tests reach application-wide state, namely the
 * shared bus, the reset registry and the application style, and there the order of steps matters
 * beyond the single test.
 */
#include "Names.h"
#include "StoreFixture.h"

#include "app/MacToolbarCTBadge.h"
#include "app/ToolbarMenuButton.h"
#include "app/WindowDropTarget.h"
#include "app/WindowToolbar.h"
#include "app/WindowToolbarModel.h"
#include "app/state/MacNotifications.h"

#include "account/BillingManager.h"
#include "app/state/AppState.h"
#include "files/FilesView.h"
#include "files/FilesViewModel.h"
#include "platform/AppPaths.h"
#include "service/EnvironmentsManager.h"
#include "service/FilesManager.h"

#include "platform/NotificationBus.h"
#include "platform/ResetRegistry.h"
#include "platform/ui/AppTheme.h"
#include "AccentPixels.h"
#include "platform/ui/StyleSheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QtTest>
#include "PatientWaits.h"

using namespace brevanto;
using Record = WindowToolbarModel::Record;

namespace {

const QString flex = WindowToolbarModel::flexibleSpace;
const QString sep = WindowToolbarModel::separator;
// The four items that start each expected layout below. They stay put while the screen changes, so
// a helper only has to add what stands to the right of the separator.
const QStringList leading = {flex, QStringLiteral("sidebarToggle"), QStringLiteral("newChat"), sep};

// Layout while no list is chosen, which is also that of a new window: the credits badge alone at
// the right, with no title, menu or search field.
QStringList taskLayout()
{
    return leading + QStringList{flex, QStringLiteral("ctBadge")};
}
// Layout of a list with no record open. The flexible space after the title pushes the menu and the
// search field to the right edge.
QStringList listLayout()
{
    return leading + QStringList{QStringLiteral("detailTitle"), flex, QStringLiteral("detailMenu"),
                                 QStringLiteral("detailSearch")};
}
// A list whose "More" menu would hold nothing has no "More" button.
QStringList listLayoutWithoutMenu()
{
    return leading + QStringList{QStringLiteral("detailTitle"), flex, QStringLiteral("detailSearch")};
}
// Layout with a record open. The record's kind is the prefix of its identifiers, so "thread" gives
// threadBack, threadTitle, the flexible space and threadMenu. Skills and settings pages have no
// menu and pass false. The list's search field is absent here, which is why it has to be rebuilt
// when the record closes.
QStringList recordLayout(const QString &prefix, bool withMenu = true)
{
    QStringList items = leading + QStringList{prefix + QStringLiteral("Back"), prefix + QStringLiteral("Title"), flex};
    if (withMenu)
        items << prefix + QStringLiteral("Menu");
    return items;
}
// Layout while the environment editor is open. It is the same whether the editor was opened from
// the list or over an open environment, since Cancel and Save take the place of Back and the menu.
QStringList editorLayout()
{
    return leading + QStringList{QStringLiteral("environmentEditCancel"), QStringLiteral("environmentEditTitle"), flex,
                                 QStringLiteral("environmentEditSave")};
}

// A step is "<name>" (empty user-info) or "<name> <key>=<value>".
void post(NotificationBus &bus, const QString &step)
{
    // Only the first space splits the step, so a value may contain spaces: "macThreadDetailChanged
    // title=Plan A" gives the name macThreadDetailChanged and the pair "title=Plan A".
    const qsizetype space = step.indexOf(u' ');
    // Without a space the post carries no user-info, which the model reads as "closed" for a
    // record. That differs from "detail=", which does carry the key, with an empty text as its
    // value.
    if (space < 0) {
        bus.post(step);
        return;
    }
    const QString pair = step.mid(space + 1);
    // The first equals sign ends the key, so later ones belong to the value. The image-tag title
    // in the rows below has one of its own and still arrives whole under "title".
    const qsizetype equals = pair.indexOf(u'=');
    bus.post(step.left(space), {{pair.left(equals), pair.mid(equals + 1)}});
}

// Records every post of the names a test listens to, in order, as "<name> <user-info>".
struct Recorder : QObject {
    // Grows in step with infos, one entry for each post, so the same index in both describes the
    // same notification. Tests that clear only this list lose that match and must read infos
    // before they do.
    QStringList posts;
    // The complete user-info of each post, for values that the text form in posts leaves out, such
    // as coordinates and drop providers.
    QList<QVariantMap> infos;

    // The recorder passes itself as the observer and its callbacks write into it, so it is
    // declared after the bus and destroyed before it. It hears only what is posted after its
    // construction, and tests use that to leave their preparing posts out of the record.
    Recorder(NotificationBus &bus, const QStringList &names)
    {
        for (const QString &name : names)
            bus.addObserver(name, this, [this, name](const QVariantMap &info) {
                // Only text values enter the readable form; a post that carries just numbers or
                // objects is recorded as its bare name. A QVariantMap iterates in key order, so
                // the joined text is the same on each run.
                QStringList parts;
                for (auto it = info.begin(); it != info.end(); ++it)
                    if (it.value().metaType().id() == QMetaType::QString)
                        parts << it.key() + u'=' + it.value().toString();
                posts << (parts.isEmpty() ? name : name + u' ' + parts.join(u','));
                infos << info;
            });
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot once per row when
// a companion ending in _data exists. Moving a declaration therefore moves the test in the run,
// which matters for the last one.
class WindowToolbarTest : public QObject {
    Q_OBJECT

private slots:
    void notificationSequences_data();
    void notificationSequences();
    void taskScreenClearsTheSearch();
    void userInfoOfTheWrongKind();
    void itemTable();
    void moreMenuPerView_data();
    void moreMenuPerView();
    void moreMenuWidgetPostsItsChoice();
    void filesCommandsWaitForAnEnvironment();
    void clicksPostTheirNotification();
    void searchPostsOncePerKeystroke();
    void windowDrops();
    void badgeAndMenuButton();
    void searchFieldShowsTheFilterAfterARecordCloses();
    void signOutResetsTheToolbar();
    void itemRemovedByItsOwnClick();
    void longNamesLeaveEveryItemInTheBar_data();
    void longNamesLeaveEveryItemInTheBar();
    // Last: it installs the application's style for the rest of the run.
    void searchFieldShowsTheKeyboard();
};

// Each row is a list of steps for post(), the layout they must end in, and optionally one title to
// read. An empty titleItem skips the title check, as on the task screen, which has no title item.
void WindowToolbarTest::notificationSequences_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    // The title item to read afterwards, and what it must show.
    QTest::addColumn<QString>("titleItem");
    QTest::addColumn<QString>("titleText");

    const QString threads = QStringLiteral("macDetailViewChanged detail=threads");
    const QString environments = QStringLiteral("macDetailViewChanged detail=environments");
    const QString files = QStringLiteral("macDetailViewChanged detail=files");

    // No steps at all: the model has to hold the task layout from construction, before any
    // notification arrives.
    QTest::newRow("new window") << QStringList{} << taskLayout() << QString() << QString();
    QTest::newRow("task screen to threads") << QStringList{threads} << listLayout() << "detailTitle"
                                            << " Recent Threads";
    QTest::newRow("threads back to the task screen")
        << QStringList{threads, QStringLiteral("macDetailViewChanged detail=")} << taskLayout() << QString()
        << QString();
    // Its title reads as threads; its "More" menu would be empty, so there is none.
    QTest::newRow("detail identifier outside the list reads as threads")
        << QStringList{QStringLiteral("macDetailViewChanged detail=elsewhere")} << listLayoutWithoutMenu() << "detailTitle"
        << " Recent Threads";
    QTest::newRow("planned tasks list title")
        << QStringList{QStringLiteral("macDetailViewChanged detail=schedules")} << listLayout() << "detailTitle"
        << " Planned Tasks";
    QTest::newRow("thread opened") << QStringList{threads, QStringLiteral("macThreadDetailChanged title=Plan A")}
                                   << recordLayout(QStringLiteral("thread")) << "threadTitle" << "Plan A";
    // Announcing the list that is already shown must not count as a switch. Compare the row in
    // which the agents list follows an open thread: there the record does close.
    QTest::newRow("same detail again keeps the open thread")
        << QStringList{threads, QStringLiteral("macThreadDetailChanged title=Plan A"), threads}
        << recordLayout(QStringLiteral("thread")) << "threadTitle" << "Plan A";
    // The layout must be unchanged and only the text new, so a second title for an open record is
    // a rename, not a second opening.
    QTest::newRow("new title replaces only the title item")
        << QStringList{threads, QStringLiteral("macThreadDetailChanged title=Plan A"),
                       QStringLiteral("macThreadDetailChanged title=Plan B")}
        << recordLayout(QStringLiteral("thread")) << "threadTitle" << "Plan B";
    // A record notification without a title is the signal that the record closed.
    QTest::newRow("thread closed returns to the list")
        << QStringList{threads, QStringLiteral("macThreadDetailChanged title=Plan A"),
                       QStringLiteral("macThreadDetailChanged")}
        << listLayout() << "detailTitle" << " Recent Threads";
    QTest::newRow("closing what is not open changes nothing")
        << QStringList{threads, QStringLiteral("macThreadDetailChanged")} << listLayout() << QString() << QString();
    // The title arrives while agents are shown. Going to threads afterwards must give the plain
    // list, which proves that the ignored thread was not kept as open for later.
    QTest::newRow("a thread of a list not shown is ignored")
        << QStringList{QStringLiteral("macDetailViewChanged detail=agents"),
                       QStringLiteral("macThreadDetailChanged title=Plan A"), threads}
        << listLayout() << "detailTitle" << " Recent Threads";
    QTest::newRow("another list closes the open record")
        << QStringList{threads, QStringLiteral("macThreadDetailChanged title=Plan A"),
                       QStringLiteral("macDetailViewChanged detail=agents")}
        << listLayout() << "detailTitle" << " Agents";
    QTest::newRow("task screen drops an open record")
        << QStringList{threads, QStringLiteral("macThreadDetailChanged title=Plan A"),
                       QStringLiteral("macDetailViewChanged detail=")}
        << taskLayout() << QString() << QString();
    // Reopening has to show the title that came with the new opening, Plan C, and not the Plan A
    // left from the first one.
    QTest::newRow("closed record keeps its title for the next opening")
        << QStringList{threads, QStringLiteral("macThreadDetailChanged title=Plan A"),
                       QStringLiteral("macThreadDetailChanged"), QStringLiteral("macThreadDetailChanged title=Plan C")}
        << recordLayout(QStringLiteral("thread")) << "threadTitle" << "Plan C";
    // The expected title is built from the identifier: a leading space, the first letter in upper
    // case, then the rest, so "skills" becomes " Skills". These three lists have empty menus, as
    // the rows of moreMenuPerView_data show, and therefore get the layout without the button.
    for (const char *list : {"skills", "integrations", "settings"})
        QTest::newRow(qPrintable(QStringLiteral("%1 list, nothing to offer: no More button").arg(QLatin1String(list))))
            << QStringList{QStringLiteral("macDetailViewChanged detail=") + QLatin1String(list)}
            << listLayoutWithoutMenu() << "detailTitle"
            << (QStringLiteral(" ") + QString::fromLatin1(list).left(1).toUpper() + QString::fromLatin1(list).mid(1));
    // Returning from a sub-screen rebuilds the list layout by another path than switching lists,
    // and must leave the menu button out there too.
    QTest::newRow("settings sub-screen closed: still no More button")
        << QStringList{QStringLiteral("macDetailViewChanged detail=settings"),
                       QStringLiteral("macSettingsDetailChanged title=API Keys"),
                       QStringLiteral("macSettingsDetailChanged")}
        << listLayoutWithoutMenu() << "detailTitle" << " Settings";
    // The menu button depends on the list now shown, so it has to come back after a list that had
    // none.
    QTest::newRow("from a list without choices to one with them")
        << QStringList{QStringLiteral("macDetailViewChanged detail=skills"), environments} << listLayout()
        << "detailTitle" << " Environments";
    QTest::newRow("skill open, no menu")
        << QStringList{QStringLiteral("macDetailViewChanged detail=skills"),
                       QStringLiteral("macSkillDetailChanged title=Research")}
        << recordLayout(QStringLiteral("skill"), false) << "skillTitle" << "Research";
    QTest::newRow("settings sub-screen, no menu")
        << QStringList{QStringLiteral("macDetailViewChanged detail=settings"),
                       QStringLiteral("macSettingsDetailChanged title=API Keys")}
        << recordLayout(QStringLiteral("settings"), false) << "settingsTitle" << "API Keys";
    QTest::newRow("folder open") << QStringList{files, QStringLiteral("macFolderDetailChanged title=src")}
                                 << recordLayout(QStringLiteral("folder")) << "folderTitle" << "src";
    QTest::newRow("editor from the list")
        << QStringList{environments, QStringLiteral("macEnvironmentEditChanged title=Create Environment")}
        << editorLayout() << "environmentEditTitle" << "Create Environment";
    // The editor closes the same way as a record, by a post without a title. Nothing lies beneath
    // it here, so the list reappears.
    QTest::newRow("editor from the list, cancelled")
        << QStringList{environments, QStringLiteral("macEnvironmentEditChanged title=Create Environment"),
                       QStringLiteral("macEnvironmentEditChanged")}
        << listLayout() << "detailTitle" << " Environments";
    // The editor covers the open environment without closing it. Once the editor is gone, the
    // record returns with its own title, Staging, and not the editor's.
    QTest::newRow("editor from an environment, cancelled")
        << QStringList{environments, QStringLiteral("macEnvironmentDetailChanged title=Staging"),
                       QStringLiteral("macEnvironmentEditChanged title=Edit Environment"),
                       QStringLiteral("macEnvironmentEditChanged")}
        << recordLayout(QStringLiteral("environment")) << "environmentTitle" << "Staging";
    // While the editor is open its first title stands. This is unlike a record, where a second
    // title replaces the first.
    QTest::newRow("second editor title is ignored")
        << QStringList{environments, QStringLiteral("macEnvironmentEditChanged title=Edit Environment"),
                       QStringLiteral("macEnvironmentEditChanged title=Create Environment")}
        << editorLayout() << "environmentEditTitle" << "Edit Environment";
    // A title that arrives for the covered environment must not disturb the editor, yet must be
    // remembered: Production, not Staging, is there when the editor closes.
    QTest::newRow("environment renamed under the editor")
        << QStringList{environments, QStringLiteral("macEnvironmentDetailChanged title=Staging"),
                       QStringLiteral("macEnvironmentEditChanged title=Edit Environment"),
                       QStringLiteral("macEnvironmentDetailChanged title=Production"),
                       QStringLiteral("macEnvironmentEditChanged")}
        << recordLayout(QStringLiteral("environment")) << "environmentTitle" << "Production";
    // The environment is closed while it is covered, so closing the editor has to fall through to
    // the list and not bring Staging back.
    QTest::newRow("environment closed under the editor")
        << QStringList{environments, QStringLiteral("macEnvironmentDetailChanged title=Staging"),
                       QStringLiteral("macEnvironmentEditChanged title=Edit Environment"),
                       QStringLiteral("macEnvironmentDetailChanged"), QStringLiteral("macEnvironmentEditChanged")}
        << listLayout() << "detailTitle" << " Environments";
    // The files list is titled with its environment's name, without the leading space that the
    // fixed list titles carry.
    QTest::newRow("files environment named")
        << QStringList{files, QStringLiteral("macFilesEnvironmentChanged name=Staging")} << listLayout()
        << "detailTitle" << "Staging";
    // The open folder keeps its title here; the next row closes it and shows that the name was
    // stored in the meantime and not lost.
    QTest::newRow("environment name waits while a folder is open")
        << QStringList{files, QStringLiteral("macFolderDetailChanged title=src"),
                       QStringLiteral("macFilesEnvironmentChanged name=Staging")}
        << recordLayout(QStringLiteral("folder")) << "folderTitle" << "src";
    QTest::newRow("closing the folder shows the new environment name")
        << QStringList{files, QStringLiteral("macFolderDetailChanged title=src"),
                       QStringLiteral("macFilesEnvironmentChanged name=Staging"),
                       QStringLiteral("macFolderDetailChanged")}
        << listLayout() << "detailTitle" << "Staging";
    QTest::newRow("files environment before anything is known")
        << QStringList{files} << listLayout() << "detailTitle" << "Select Environment";
    // Names from the service are shown as written, never as markup.
    for (const char *hostile : {"<b>x", "<img src=\"file:///etc/hostname\">", "<a href=\"https://example.com\">go</a>",
                                "Q&amp;A"}) {
        // The name goes through post() inside a step, spaces and equals signs included, and must
        // come out of both the model and the widget character for character.
        const QString name = QString::fromUtf8(hostile);
        QTest::newRow(qPrintable(QStringLiteral("thread titled ") + name))
            << QStringList{threads, QStringLiteral("macThreadDetailChanged title=") + name}
            << recordLayout(QStringLiteral("thread")) << "threadTitle" << name;
    }
}

// The toolbar exists before the first step, so each row tests the updates of a living widget and
// not just its first build. The locals are declared bus, model, toolbar, so that they are
// destroyed in the opposite order and nothing outlives what it refers to.
void WindowToolbarTest::notificationSequences()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    QFETCH(QString, titleItem);
    QFETCH(QString, titleText);

    NotificationBus bus;
    BillingManager billing;
    WindowToolbarModel model(bus);
    WindowToolbar toolbar(model, billing);
    for (const QString &step : steps)
        post(bus, step);

    // The whole list is compared, so order, separators and both flexible spaces count, not only
    // the presence of an item.
    QCOMPARE(model.items(), expected);
    // The widget follows the model item for item.
    QCOMPARE(toolbar.identifiers(), expected);
    // Checks the title twice, in the model's item and in the widget, since an update could reach
    // one and not the other.
    if (!titleItem.isEmpty()) {
        QCOMPARE(model.itemForItemIdentifier(titleItem)->text, titleText);
        QWidget *shown = toolbar.itemWidget(titleItem);
        QVERIFY(shown);
        // A title is a label where it only shows text and a tool button where it can be clicked,
        // as the files list's environment name can.
        const QString shownText = qobject_cast<QLabel *>(shown) ? qobject_cast<QLabel *>(shown)->text()
                                                                 : qobject_cast<QToolButton *>(shown)->text();
        QCOMPARE(shownText, titleText);
        // A QLabel left on its automatic text format would render a title that looks like rich
        // text. Plain format makes it print the tags as characters, and comparing the text alone
        // could not tell the two apart.
        if (auto *label = qobject_cast<QLabel *>(shown))
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }
}

// The search is cleared on the change to the task screen, not on each notification that names it.
void WindowToolbarTest::taskScreenClearsTheSearch()
{
    NotificationBus bus;
    WindowToolbarModel model(bus);
    Recorder recorder(bus, {MacNotification::macSearchTextChanged});

    // Going from the initial task screen to a list must post nothing, because no search has to be
    // cleared yet.
    bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), QStringLiteral("threads")}});
    QVERIFY(recorder.posts.isEmpty());
    // The first of these two posts leaves the threads list and clears the search; the second finds
    // the task screen already shown. One recorded post in total is therefore the right result, and
    // two would mean a repeated announcement clears again.
    bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), QString()}});
    bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), QString()}});
    QCOMPARE(recorder.posts, QStringList{QStringLiteral("macSearchTextChanged text=")});
}

// User-info holds variants, and a QVariant would readily turn 42 into the text "42". The model has
// to check the kind of the value before using it, and this test fails if it merely converts.
void WindowToolbarTest::userInfoOfTheWrongKind()
{
    NotificationBus bus;
    WindowToolbarModel model(bus);

    // A number where text belongs is no detail view at all, and no title.
    bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), 42}});
    QCOMPARE(model.currentDetailView(), QString());
    bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), QStringLiteral("threads")}});
    // The list is shown first so that the title is the only thing that can be refused. A 7 taken
    // as text would open a thread called "7".
    bus.post(MacNotification::macThreadDetailChanged, {{QStringLiteral("title"), 7}});
    QVERIFY(!model.isShowing(Record::thread));
    QCOMPARE(model.items(), listLayout());

    bus.post(MacNotification::macFilesEnvironmentChanged, {{QStringLiteral("name"), QStringLiteral("Staging")}});
    QCOMPARE(model.currentEnvironmentName(), QStringLiteral("Staging"));
    // Without a name the model goes back to its placeholder and does not keep Staging.
    bus.post(MacNotification::macFilesEnvironmentChanged);
    QCOMPARE(model.currentEnvironmentName(), QStringLiteral("Select Environment"));
}

// Checks the table of items without any widget: each allowed identifier resolves to an item, an
// unknown one to nothing, and a few entries are read in detail.
void WindowToolbarTest::itemTable()
{
    NotificationBus bus;
    WindowToolbarModel model(bus);

    // The count guards against an identifier that is added or dropped unnoticed. Whoever changes
    // the set of items has to change this number as well.
    QCOMPARE(WindowToolbarModel::allowedItemIdentifiers().size(), 30);
    for (const QString &identifier : WindowToolbarModel::allowedItemIdentifiers())
        QVERIFY2(model.itemForItemIdentifier(identifier), qPrintable(identifier));
    QVERIFY(!model.itemForItemIdentifier(QStringLiteral("unknown")));

    const ToolbarItem back = *model.itemForItemIdentifier(QStringLiteral("scheduleBack"));
    QCOMPARE(back.symbol, QStringLiteral("chevron.left"));
    // The tooltip names the list Back returns to. A folder's Back, checked below, says just
    // "Back".
    QCOMPARE(back.toolTip, QStringLiteral("Back to Planned Tasks"));
    QVERIFY(back.bordered);
    const ToolbarItem menu = *model.itemForItemIdentifier(QStringLiteral("scheduleMenu"));
    QCOMPARE(menu.toolTip, QStringLiteral("Task Options"));
    QCOMPARE(model.itemForItemIdentifier(QStringLiteral("folderBack"))->toolTip, QStringLiteral("Back"));
    QCOMPARE(model.itemForItemIdentifier(QStringLiteral("detailMenu"))->toolTip, QStringLiteral("More Options"));
    QCOMPARE(model.itemForItemIdentifier(QStringLiteral("ctBadge"))->toolTip, QStringLiteral("View Credits"));
}

// One string per menu entry, in menu order, joining the title with what choosing it posts. The
// three empty rows are the lists that get no menu button at all.
void WindowToolbarTest::moreMenuPerView_data()
{
    QTest::addColumn<QString>("detail");
    // "<title> → <posted name> <user-info>".
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("threads") << "threads"
                             << QStringList{"New Thread → macThreadsMenu action=newThread",
                                            "Select → macThreadsSelectMode",
                                            "Refresh → macThreadsMenu action=refresh"};
    // All six files commands are listed although no environment has been posted; whether they can
    // be chosen at that moment is a separate matter, tested in filesCommandsWaitForAnEnvironment.
    QTest::newRow("files") << "files"
                           << QStringList{"Change Environment → macFilesChangeEnvironment",
                                          "New Folder → macFilesMenu action=newFolder",
                                          "Upload Photo → macFilesMenu action=uploadPhoto",
                                          "Upload File → macFilesMenu action=uploadFile",
                                          "Select → macFilesMenu action=select",
                                          "Refresh → macFilesMenu action=refresh"};
    QTest::newRow("schedules") << "schedules"
                               << QStringList{"New Planned Task → macSchedulesMenu action=newSchedule",
                                              "Select → macSchedulesSelectMode"};
    QTest::newRow("agents") << "agents" << QStringList{"New Agent → macAgentsMenu action=newAgent"};
    QTest::newRow("environments") << "environments"
                                  << QStringList{"New Environment → macEnvironmentsMenu action=newEnvironment"};
    QTest::newRow("skills") << "skills" << QStringList{};
    QTest::newRow("integrations") << "integrations" << QStringList{};
    QTest::newRow("settings") << "settings" << QStringList{};
}

// Works on the model alone: builds the menu, performs each action and writes down what was heard.
// Order, titles and posts are then settled by one comparison.
void WindowToolbarTest::moreMenuPerView()
{
    QFETCH(QString, detail);
    QFETCH(QStringList, expected);

    NotificationBus bus;
    WindowToolbarModel model(bus);
    bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), detail}});
    // Created after the detail view was posted, so that post is not in the record. It listens to
    // the full list of names, so an action that posts a second, unexpected notification is noticed
    // too.
    Recorder recorder(bus, MacNotification::all);

    QStringList shown;
    for (const MoreMenuAction &action : model.buildMoreMenu()) {
        // Clearing before each action makes the size of 1 mean "this action posted exactly once"
        // and keeps first() from returning an earlier action's post.
        recorder.posts.clear();
        model.perform(action);
        QCOMPARE(recorder.posts.size(), 1);
        shown << action.title + QStringLiteral(" → ") + recorder.posts.first();
    }
    QCOMPARE(shown, expected);
}

// The same path as moreMenuPerView, but through the real button and its QMenu, to show that the
// widget's actions are wired to the model.
void WindowToolbarTest::moreMenuWidgetPostsItsChoice()
{
    NotificationBus bus;
    BillingManager billing;
    WindowToolbarModel model(bus);
    WindowToolbar toolbar(model, billing);
    // The menu button exists only in a list layout, so the list has to be shown before the toolbar
    // is asked for it.
    bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), QStringLiteral("agents")}});
    Recorder recorder(bus, {MacNotification::macAgentsMenu});

    auto *button = qobject_cast<ToolbarMenuButton *>(toolbar.itemWidget(QStringLiteral("detailMenu")));
    QVERIFY(button && button->popupMenu());
    const QList<QAction *> choices = button->popupMenu()->actions();
    QCOMPARE(choices.size(), 1);
    QCOMPARE(choices.first()->text(), QStringLiteral("New Agent"));
    // Triggering the action directly has the effect of choosing it, without opening the popup and
    // having to steer it with events.
    choices.first()->trigger();
    QCOMPARE(recorder.posts, QStringList{QStringLiteral("macAgentsMenu action=newAgent")});

    // A list with nothing to offer shows no "More" button that would open nothing.
    bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), QStringLiteral("skills")}});
    // Asks the toolbar again and does not touch the earlier button pointer, because items that
    // leave the bar are deleted.
    QVERIFY(!toolbar.itemWidget(QStringLiteral("detailMenu")));
    QVERIFY(!model.items().contains(QStringLiteral("detailMenu")));
}

// The file browser with no environment (none listed) and the toolbar on the app's bus: New
// Folder, the uploads and Select have nowhere to act, so the "…" menu greys them until the
// browser shows an environment.
void WindowToolbarTest::filesCommandsWaitForAnEnvironment()
{
    test::StoreFixture::useTemporaryDataRoot();
    test::StoreFixture f;
    f.setUp();
    // The server lists no environments, and environment E, which the test selects itself further
    // down, has an empty folder. The answers must be in place before the view is shown, as showing
    // it starts the first request.
    f.server->always("GET", "/v1/environments", test::ScriptedAnswer::json(200, test::StoreFixture::envelope({})));
    f.server->always("GET", "/v1/environments/E/files",
                     test::ScriptedAnswer::json(200, QJsonObject{{"environmentId", "E"}, {"path", ""}, {"depth", 1},
                                                           {"files", QJsonArray{}}, {"count", 0}}));
    Defaults::standard().setValue(QStringLiteral("selectedEnvironmentId"), QString());
    // FilesView is given no bus of its own, so the model has to listen on the shared one to hear
    // which environment the browser shows.
    NotificationBus &bus = NotificationBus::shared();
    BillingManager billing;
    WindowToolbarModel model(bus);
    WindowToolbar toolbar(model, billing);
    bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), QStringLiteral("files")}});
    AppState appState;
    FilesView view(appState, FilesManager::shared(), EnvironmentsManager::shared());
    view.resize(800, 500);
    view.show();
    view.setOnScreen(true);
    // One request is the list of environments; with no environment chosen there are no files to
    // ask for. The server counts a request before its answer has been taken in, hence the second
    // wait, for loading to end, ahead of the check of the content.
    QTRY_COMPARE(f.server->requestCount(), 1);
    QTRY_VERIFY(!EnvironmentsManager::shared().isLoading());
    QCOMPARE(view.model().content(), FilesViewModel::Content::environmentPrompt);

    // The titles that can be chosen right now, in menu order. The button is looked up on each call
    // because the toolbar may have replaced it since, and a missing menu comes back as a readable
    // entry so that the comparison fails with a clear message instead of a crash.
    const auto choosable = [&] {
        QStringList out;
        auto *button = qobject_cast<ToolbarMenuButton *>(toolbar.itemWidget(QStringLiteral("detailMenu")));
        if (!button || !button->popupMenu())
            return QStringList{QStringLiteral("<no menu>")};
        for (QAction *action : button->popupMenu()->actions())
            if (!action->isSeparator() && action->isEnabled())
                out << action->text();
        return out;
    };
    // Only the two commands that make sense without an environment are enabled: picking one and
    // refreshing.
    QCOMPARE(choosable(), (QStringList{"Change Environment", "Refresh"}));

    // The menu is read straight after the selection, without waiting: choosing the environment
    // enables the commands, not the arrival of its file list. That list is awaited only
    // afterwards.
    view.model().selectEnvironment(QStringLiteral("E"));
    QCOMPARE(choosable(), (QStringList{"Change Environment", "New Folder", "Upload Photo", "Upload File", "Select",
                                       "Refresh"}));
    QTRY_COMPARE(view.model().content(), FilesViewModel::Content::empty);
    // Taking the environment away must grey the four commands again, so the state follows the
    // browser in both directions.
    view.model().selectEnvironment(QString());
    QCOMPARE(choosable(), (QStringList{"Change Environment", "Refresh"}));
    f.tearDown();
}

// Walks through the screens and clicks what each one offers. A click only asks for something: no
// observer in this test carries it out, so the toolbar stays on the same screen until the next
// show().
void WindowToolbarTest::clicksPostTheirNotification()
{
    NotificationBus bus;
    BillingManager billing;
    WindowToolbarModel model(bus);
    WindowToolbar toolbar(model, billing);
    Recorder recorder(bus, MacNotification::all);
    // What one click on the item posts.
    const auto click = [&](const QString &identifier) {
        // Starts each click with an empty record, so the returned list holds this click's posts
        // and no others, including those made by show() in between.
        recorder.posts.clear();
        auto *button = qobject_cast<QAbstractButton *>(toolbar.itemWidget(identifier));
        if (!button)
            return QStringList{QStringLiteral("no button ") + identifier};
        // click() runs the handlers before it returns, so the posts can be read at once without an
        // event loop.
        button->click();
        return recorder.posts;
    };
    const auto show = [&](const QString &name, const QString &key, const QString &value) {
        bus.post(name, {{key, value}});
    };

    QCOMPARE(click(QStringLiteral("sidebarToggle")), QStringList{QStringLiteral("macToggleSidebar")});
    QCOMPARE(click(QStringLiteral("newChat")), QStringList{QStringLiteral("macNewChat")});
    // In the files list the title is a button. In other lists it may be a mere label, for which
    // click() would return its "no button" text.
    show(MacNotification::macDetailViewChanged, QStringLiteral("detail"), QStringLiteral("files"));
    // The environment button and the menu's "Change Environment" ask for the same picker.
    QCOMPARE(click(QStringLiteral("detailTitle")), QStringList{QStringLiteral("macFilesChangeEnvironment")});
    show(MacNotification::macFolderDetailChanged, QStringLiteral("title"), QStringLiteral("src"));
    // Back posts its request and leaves the folder open, as nobody answers with
    // macFolderDetailChanged. That is why the folder's menu button is still there for the next
    // check.
    QCOMPARE(click(QStringLiteral("folderBack")), QStringList{QStringLiteral("macFolderDetailBack")});
    QCOMPARE(click(QStringLiteral("folderMenu")), QStringList{QStringLiteral("macFolderMenu")});
    // Changing the list closes the folder, and only then can the thread's title be accepted.
    show(MacNotification::macDetailViewChanged, QStringLiteral("detail"), QStringLiteral("threads"));
    show(MacNotification::macThreadDetailChanged, QStringLiteral("title"), QStringLiteral("Plan"));
    QCOMPARE(click(QStringLiteral("threadBack")), QStringList{QStringLiteral("macThreadDetailBack")});
    // The thread's options are a menu under its button, "Delete" set apart as destructive.
    const auto menuPosts = [&](const QString &identifier) {
        QStringList posts;
        auto *button = qobject_cast<ToolbarMenuButton *>(toolbar.itemWidget(identifier));
        if (!button || !button->popupMenu())
            return QStringList{QStringLiteral("no menu ") + identifier};
        for (QAction *action : button->popupMenu()->actions()) {
            if (action->isSeparator()) {
                posts << QStringLiteral("—");
                continue;
            }
            // Cleared for each action, so "Delete" is not credited with the post of "Rename".
            recorder.posts.clear();
            action->trigger();
            posts << action->text() + QStringLiteral(" → ") + recorder.posts.join(QLatin1Char(','));
        }
        return posts;
    };
    // Triggering Rename and Delete changes nothing in the toolbar, since both only post, and so
    // one pass over the menu can trigger them in turn.
    QCOMPARE(menuPosts(QStringLiteral("threadMenu")),
             (QStringList{QStringLiteral("Rename → macThreadRename"), QStringLiteral("—"),
                          QStringLiteral("Delete → macThreadDelete")}));
    show(MacNotification::macDetailViewChanged, QStringLiteral("detail"), QStringLiteral("environments"));
    show(MacNotification::macEnvironmentEditChanged, QStringLiteral("title"), QStringLiteral("Edit Environment"));
    // As with Back, Cancel merely asks. The editor remains open and Save can be clicked right
    // after it.
    QCOMPARE(click(QStringLiteral("environmentEditCancel")), QStringList{QStringLiteral("macEnvironmentEditCancel")});
    QCOMPARE(click(QStringLiteral("environmentEditSave")), QStringList{QStringLiteral("macEnvironmentEditSave")});
    // Leaves the environments list with its editor still open. The settings title and its Back
    // button can only appear if the switch dropped the editor.
    show(MacNotification::macDetailViewChanged, QStringLiteral("detail"), QStringLiteral("settings"));
    show(MacNotification::macSettingsDetailChanged, QStringLiteral("title"), QStringLiteral("Legal"));
    QCOMPARE(click(QStringLiteral("settingsBack")), QStringList{QStringLiteral("macSettingsDetailBack")});
}

// Each change of the text posts the whole text, once. A field that reported both the key and the
// change, or only the finished text, would give a different number of posts.
void WindowToolbarTest::searchPostsOncePerKeystroke()
{
    NotificationBus bus;
    BillingManager billing;
    WindowToolbarModel model(bus);
    WindowToolbar toolbar(model, billing);
    bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), QStringLiteral("threads")}});
    Recorder recorder(bus, {MacNotification::macSearchTextChanged});

    auto *field = qobject_cast<QLineEdit *>(toolbar.itemWidget(QStringLiteral("detailSearch")));
    QVERIFY(field);
    QCOMPARE(field->placeholderText(), QStringLiteral("Search"));
    // The key events are sent straight to the field, so the toolbar need not be visible. The same
    // field takes all four keys, which requires that its own posts do not make the toolbar rebuild
    // it.
    QTest::keyClicks(field, QStringLiteral("abc"));
    QTest::keyClick(field, Qt::Key_Backspace);
    // Three letters and one backspace give four posts, the last repeating "ab" because the text is
    // "ab" again.
    QCOMPARE(recorder.posts, (QStringList{QStringLiteral("macSearchTextChanged text=a"),
                                          QStringLiteral("macSearchTextChanged text=ab"),
                                          QStringLiteral("macSearchTextChanged text=abc"),
                                          QStringLiteral("macSearchTextChanged text=ab")}));
}

void WindowToolbarTest::windowDrops()
{
    NotificationBus bus;
    WindowToolbarModel model(bus);
    QMainWindow window;
    // The test keeps no pointer to the target: it is reached only through the drag events sent to
    // the window, as in use.
    new WindowDropTarget(&window, model);
    Recorder recorder(bus, {MacNotification::macFileDropEntered, MacNotification::macFileDropUpdated,
                            MacNotification::macFileDropExited, MacNotification::macFileDropPerformed});
    QMimeData files;
    // Three files, so that both the number and the order of the providers can be checked. The
    // paths are only wrapped into URLs; the files need not exist.
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.png")),
                   QUrl::fromLocalFile(QStringLiteral("/tmp/c.pdf"))});

    // Plays one drag as Qt delivers it: enter, and only if that was accepted a move, followed by a
    // drop or a leave. Returns whether the window accepted. The events are sent synchronously, so
    // their posts are recorded by the time this returns.
    const auto drag = [&](bool drop) {
        QDragEnterEvent enter(QPoint(10, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        const bool accepted = enter.isAccepted();
        if (accepted) {
            // The position differs from that of the enter event, (10, 20), so the 30 and 40
            // checked later can only come from the move or the drop.
            QDragMoveEvent move(QPoint(30, 40), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &move);
            if (drop) {
                QDropEvent dropped(QPointF(30, 40), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(&window, &dropped);
            } else {
                QDragLeaveEvent leave;
                QCoreApplication::sendEvent(&window, &leave);
            }
        }
        return accepted;
    };

    // Outside the file browser the window refuses the drag and says nothing.
    bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), QStringLiteral("agents")}});
    // A drop is requested, but the refused enter ends the drag at once, so no later event could
    // have caused a post either.
    QVERIFY(!drag(true));
    QVERIFY(recorder.posts.isEmpty());

    bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), QStringLiteral("files")}});
    QVERIFY(drag(true));
    // Entered, updated, performed and exited. The exit comes although no leave event is sent after
    // a drop, so whoever shows a drop highlight can rely on one notification to remove it.
    QCOMPARE(recorder.posts.size(), 4);
    QCOMPARE(recorder.posts.at(0), QStringLiteral("macFileDropEntered"));
    // The coordinates are not text and so do not show in posts; they are read from infos, at index
    // 1, the update.
    QCOMPARE(recorder.infos.at(1).value(QStringLiteral("x")).toDouble(), 30.0);
    QCOMPARE(recorder.infos.at(1).value(QStringLiteral("y")).toDouble(), 40.0);
    QCOMPARE(recorder.posts.at(2), QStringLiteral("macFileDropPerformed"));
    QCOMPARE(recorder.posts.at(3), QStringLiteral("macFileDropExited"));
    // Index 2 still matches the performed post, because nothing has been cleared so far.
    const QVariantList providers = recorder.infos.at(2).value(QStringLiteral("providers")).toList();
    QCOMPARE(providers.size(), 3);
    QCOMPARE(providers.at(0).value<DropItemProvider>().fileUrl, QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")));
    QCOMPARE(providers.at(2).value<DropItemProvider>().fileUrl, QUrl::fromLocalFile(QStringLiteral("/tmp/c.pdf")));

    // From here the indices of posts and infos no longer agree, so only posts is used.
    recorder.posts.clear();
    QVERIFY(drag(false));
    // A drag that leaves the window ends with the exit alone; no performed post may appear in
    // between.
    QCOMPARE(recorder.posts, (QStringList{QStringLiteral("macFileDropEntered"), QStringLiteral("macFileDropUpdated"),
                                          QStringLiteral("macFileDropExited")}));
}

void WindowToolbarTest::badgeAndMenuButton()
{
    BillingManager billing;
    MacToolbarCTBadge badge(billing);
    // No figures yet: no count (the plan's full 150 would be a guess).
    QCOMPARE(badge.text(), QStringLiteral("–"));
    // The width has a lower bound even while the text is a single dash.
    QVERIFY(badge.minimumWidth() >= 60);

    ToolbarMenuButton button;
    // Equal sides and a radius of half of them make the resting button a circle.
    const QSize hint = button.sizeHint();
    QCOMPARE(hint.width(), hint.height());
    // The radius is half the height: 28 / 2 = 14 for a button wider than it is high, which gives a
    // pill shape, and 32 / 2 = 16 for a square one.
    QCOMPARE(ToolbarMenuButton::cornerRadius(QSize(40, 28)), 14.0);
    QCOMPARE(ToolbarMenuButton::cornerRadius(QSize(32, 32)), 16.0);
}

void WindowToolbarTest::searchFieldShowsTheFilterAfterARecordCloses()
{
    NotificationBus bus;
    BillingManager billing;
    WindowToolbarModel model(bus);
    WindowToolbar toolbar(model, billing);
    Recorder recorder(bus, {MacNotification::macSearchTextChanged});
    // Looks the field up anew on each call, since the one typed into does not survive the opening
    // of a thread. A stored pointer would be left dangling.
    const auto field = [&] { return qobject_cast<QLineEdit *>(toolbar.itemWidget(QStringLiteral("detailSearch"))); };
    bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), QStringLiteral("threads")}});
    QTest::keyClicks(field(), QStringLiteral("plan"));

    // Opening a thread takes the field away; closing it builds a new one, which shows the text
    // the list still filters by.
    bus.post(MacNotification::macThreadDetailChanged, {{QStringLiteral("title"), QStringLiteral("Plan A")}});
    // With the record open there is no field to hold the text, so the filter has to be kept
    // elsewhere than in the widget.
    QVERIFY(!field());
    bus.post(MacNotification::macThreadDetailChanged);
    QVERIFY(field());
    QCOMPARE(field()->text(), QStringLiteral("plan"));
    // The last search post must still be "plan": an empty text posted when the field went away or
    // was rebuilt would unfilter the list while the field claims otherwise.
    QCOMPARE(recorder.posts.last(), QStringLiteral("macSearchTextChanged text=plan"));

    // Another list starts empty, its filter cleared with it.
    bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), QStringLiteral("agents")}});
    QCOMPARE(field()->text(), QString());
}

// After the reset neither the layout nor any label may tell what the previous account had open.
void WindowToolbarTest::signOutResetsTheToolbar()
{
    NotificationBus bus;
    BillingManager billing;
    WindowToolbarModel model(bus);
    WindowToolbar toolbar(model, billing);
    bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), QStringLiteral("threads")}});
    bus.post(MacNotification::macThreadDetailChanged, {{QStringLiteral("title"), QStringLiteral("A's secret plan")}});
    QVERIFY(toolbar.identifiers().contains(QStringLiteral("threadBack")));

    // The registry is called without naming the model, so this works only if the model has
    // registered its own reset. It runs everything registered in the process, not just this test's
    // objects.
    ResetRegistry::runAll();
    QCOMPARE(model.items(), WindowToolbarModel::defaultItemIdentifiers());
    // The widget must follow a reset just as it follows a notification; the model's state alone
    // would not prove what is on screen.
    QCOMPARE(toolbar.identifiers(), WindowToolbarModel::defaultItemIdentifiers());
    QVERIFY(!model.isShowing(Record::thread));
    QCOMPARE(model.currentDetailView(), QString());
    // findChildren also returns hidden labels, so a removed title that still waits among the
    // toolbar's children for its deletion is inspected too.
    for (QLabel *label : toolbar.findChildren<QLabel *>())
        QVERIFY2(!label->text().contains(QStringLiteral("secret")), qPrintable(label->text()));
}

void WindowToolbarTest::itemRemovedByItsOwnClick()
{
    // Back closes the folder, and the closed folder takes Back off the toolbar while the button
    // is still inside its own mouse release: the button must outlive that event, and go once
    // the event loop runs.
    NotificationBus bus;
    BillingManager billing;
    WindowToolbarModel model(bus);
    QMainWindow window;
    // Parented to the window, which is declared after the model. The window and its toolbar are
    // therefore destroyed first, while the model they use still exists.
    auto &toolbar = *new WindowToolbar(model, billing, &window);
    window.addToolBar(Qt::TopToolBarArea, &toolbar);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Stands for the file browser: an observer that answers Back by closing the folder, within the
    // same call. That puts the removal of the button inside its own click.
    QObject folder;
    bus.addObserver(MacNotification::macFolderDetailBack, &folder,
                    [&bus](const QVariantMap &) { bus.post(MacNotification::macFolderDetailChanged, {}); });
    bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), QStringLiteral("files")}});
    bus.post(MacNotification::macFolderDetailChanged, {{QStringLiteral("title"), QStringLiteral("src")}});
    // A QPointer turns null when its object is deleted, so the same variable can show first that
    // the button is alive and later that it is gone.
    QPointer<QAbstractButton> back = qobject_cast<QAbstractButton *>(toolbar.itemWidget(QStringLiteral("folderBack")));
    QVERIFY(back);

    QTest::mouseClick(back, Qt::LeftButton);
    // The layout has already changed when the click returns; only the deletion of the old button
    // is put off.
    QCOMPARE(toolbar.identifiers(), listLayout());
    // These two checks must not let the event loop run, or the pending deletion could happen
    // before them. The button has to exist still, but hidden, so that it cannot be clicked a
    // second time.
    QVERIFY(back);
    QVERIFY(!back->isVisible());
    // Waiting here runs the event loop, which carries out the deferred deletion. A button that was
    // only hidden would stay and fail this check.
    QTRY_VERIFY(!back);
}

// QTEST_MAIN needs just the class declaration, so the slots defined below it belong to the same
// run.
QTEST_MAIN(WindowToolbarTest)
#include "tst_window_toolbar.moc"

void WindowToolbarTest::longNamesLeaveEveryItemInTheBar_data()
{
    // Unlike in notificationSequences_data, the two steps are not written for post(): the first is
    // the list to show, the second the name of the notification that brings the long name.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    // How each toolbar item that holds a name comes to show it: "<list>|<record notification>".
    const QList<std::tuple<const char *, QString, QString, QString>> places = {
        {"thread", "threads", MacNotification::macThreadDetailChanged, "threadTitle"},
        {"folder", "files", MacNotification::macFolderDetailChanged, "folderTitle"},
        {"planned task", "schedules", MacNotification::macScheduleDetailChanged, "scheduleTitle"},
        {"agent", "agents", MacNotification::macAgentDetailChanged, "agentTitle"},
        {"environment", "environments", MacNotification::macEnvironmentDetailChanged, "environmentTitle"},
        {"environment editor", "environments", MacNotification::macEnvironmentEditChanged, "environmentEditTitle"},
        {"skill", "skills", MacNotification::macSkillDetailChanged, "skillTitle"},
        {"settings page", "settings", MacNotification::macSettingsDetailChanged, "settingsTitle"},
        {"files' environment", "files", MacNotification::macFilesEnvironmentChanged, "detailTitle"},
    };
    // Nine places, two scripts, two lengths and two widths make 9 x 2 x 2 x 2 = 72 rows.
    // Right-to-left text and emoji are there because shortening must not depend on Latin letters.
    for (const auto &[place, list, notification, identifier] : places)
        for (test::Script script : {test::Script::latin, test::Script::hebrewWithEmoji})
            for (int characters : {120, 1000})
                for (int width : {600, 1200})
                    QTest::addRow("%s, %s, %d, %d px", place, test::scriptTitle(script), characters, width)
                        << QStringList{list, notification} << identifier << test::nameIn(script, characters) << width;
}

// A record's title, and the files list's environment, of any length: every item of the bar stays
// in it (a record's "…" menu above all), none behind the bar's overflow button, and the name shows
// its start and "…" in the room the others leave.
void WindowToolbarTest::longNamesLeaveEveryItemInTheBar()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, named);
    QFETCH(QString, name);
    QFETCH(int, width);

    NotificationBus bus;
    BillingManager billing;
    WindowToolbarModel model(bus);
    QMainWindow window;
    // Created without a parent; addToolBar() hands it to the window.
    auto *toolbar = new WindowToolbar(model, billing);
    window.addToolBar(toolbar);
    window.setCentralWidget(new QWidget);
    window.resize(width, 500);
    // The wide window shows the sidebar column; the separator stands at its edge.
    toolbar->setSidebarWidth(width >= 1200 ? 320 : 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The name arrives after the window is on screen, so the toolbar must lay itself out again
    // while visible, not just at its first showing.
    bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), steps.at(0)}});
    // The files environment carries its text under "name", the other notifications under "title".
    // Under the wrong key the text would not be found, and the item would not show it.
    const QString key = steps.at(1) == MacNotification::macFilesEnvironmentChanged ? QStringLiteral("name")
                                                                                   : QStringLiteral("title");
    bus.post(steps.at(1), {{key, name}});
    QVERIFY(toolbar->identifiers().contains(named));

    // The first item not shown whole in the bar, or the overflow button when it shows.
    const auto misplaced = [toolbar]() -> QString {
        // The object name that QToolBar gives its own extension button. Qt shows that button when
        // items no longer fit, so its being visible is already a failure.
        auto *overflow = toolbar->findChild<QWidget *>(QStringLiteral("qt_toolbar_ext_button"));
        if (overflow && overflow->isVisible())
            return QStringLiteral("the overflow button");
        for (const QString &identifier : toolbar->identifiers()) {
            QWidget *item = toolbar->itemWidget(identifier);
            // The flexible space is empty room that may shrink to nothing, so being visible is not
            // asked of it.
            if (identifier == WindowToolbarModel::flexibleSpace)
                continue;
            // The item's rectangle is moved into the toolbar's coordinates and must lie wholly
            // inside; an item cut off at the edge counts as misplaced. The identifier is returned
            // so that a failure names it.
            if (!item || !item->isVisible()
                || !toolbar->rect().contains(QRect(item->mapTo(toolbar, QPoint(0, 0)), item->size())))
                return identifier;
        }
        return {};
    };
    // Layout and shortening may need a few rounds of the event loop, so the check is repeated
    // until nothing is misplaced. The shown text is read only after that, when the width is
    // settled.
    QTRY_COMPARE(misplaced(), QString());
    QWidget *holder = toolbar->itemWidget(named);
    QString shown;
    if (auto *label = qobject_cast<QLabel *>(holder))
        shown = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(holder))
        shown = button->text();
    // Compares the full name with the text shown; an empty answer means there is nothing to object
    // to.
    const QString problem = test::fitProblem(name, shown);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Measures the shown text in the item's own font. The text could look properly shortened and
    // still be wider than its widget, which would clip the dots at the end.
    QVERIFY2(QFontMetricsF(holder->font()).horizontalAdvance(shown) <= holder->width(), qPrintable(shown));
}

// The list's search field shows that it holds the keyboard with the accent border, as the
// application's other fields do, not with a blinking caret alone.
void WindowToolbarTest::searchFieldShowsTheKeyboard()
{
    // Changes the look of the whole application, including the sizes other tests measure, and is
    // not undone here.
    StyleSheet::install(*qApp);
    NotificationBus bus;
    BillingManager billing;
    WindowToolbarModel model(bus);
    QMainWindow window;
    auto *toolbar = new WindowToolbar(model, billing);
    window.addToolBar(toolbar);
    // A second field to hold the keyboard, so that the search field can be seen without it first.
    auto *elsewhere = new QLineEdit;
    window.setCentralWidget(elsewhere);
    window.resize(900, 400);
    window.show();
    window.activateWindow();
    // Focus is only granted in the active window; without this wait the later check for focus
    // could fail for reasons outside the toolbar.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), QStringLiteral("threads")}});
    auto *field = qobject_cast<QLineEdit *>(toolbar->itemWidget(QStringLiteral("detailSearch")));
    QVERIFY(field);
    QTRY_VERIFY(field->isVisible());
    // Takes the keyboard to the other field before the first picture, so the resting state does
    // not depend on where focus went when the window opened.
    elsewhere->setFocus();
    const int resting = test::accentOnTopEdge(field->grab().toImage());
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_VERIFY(field->hasFocus());
    // Taken after focus is confirmed, with the same measure as the first picture, so the
    // difference between the two numbers is due to the keyboard.
    const int holding = test::accentOnTopEdge(field->grab().toImage());
    // The limits scale with the field: at a width of 200, more than 100 accent pixels are needed
    // with the keyboard and fewer than 50 at rest. The wide gap leaves room for rounded corners
    // and smoothed edges, while a caret alone could not reach the upper limit.
    QVERIFY2(holding > field->width() / 2 && resting < field->width() / 4,
             qPrintable(QStringLiteral("accent pixels %1 at rest, %2 with the keyboard").arg(resting).arg(holding)));
    // Checked with the style installed and a list shown, so neither the style's padding nor the
    // search field's border may make the bar higher.
    QCOMPARE(toolbar->height(), 39);
}
