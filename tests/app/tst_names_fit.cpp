// Every name a person or the service chose, shown by the whole client against the service's
// stand-in: a thread's title, an environment's, an agent's, a planned task's, a folder's, an API
// key's and the person's own name, each of 1, 60, 120 and 1,000 characters in Latin, Hebrew with
// emoji, Chinese and Devanagari with emoji, in a window of 600 and of 1,200 pixels. The records are
// renamed in place and the same window walked again: the composer's chips and pickers, the thread
// list, an open thread, the files, the planned tasks with their editor, the agents, the
// environments, the settings with the API keys, and the profile panel. Wherever a name shows,
// nothing leaves its bar, sheet or window, every control stays in reach, and a name is cut only
// with "…" between characters, its start in view.
#include "app/WindowToolbar.h"
#include "app/navigation/ProfileMenuItemLabel.h"
#include "app/navigation/ProfileMenuView.h"
#include "app/navigation/ProfileSidebarContent.h"
#include "app/navigation/ThreadRowView.h"
#include "app/navigation/ThreadsView.h"
#include "files/FilesView.h"
#include "pickers/PickerSheet.h"
#include "schedules/ScheduleDetailView.h"
#include "schedules/ScheduleEditView.h"
#include "schedules/ScheduleRowView.h"
#include "schedules/SchedulesView.h"
#include "settings/APIKeysView.h"
#include "settings/SettingsRowLabel.h"
#include "settings/SettingsView.h"
#include "thread_screen/VorlixView.h"
#include "thread_screen/VorlixViewModel.h"

#include "account/AuthManager.h"
#include "account/UserAPIService.h"
#include "platform/IdentityService.h"
#include "platform/Text.h"
#include "platform/ui/Chip.h"
#include "platform/ui/ListScreen.h"
#include "platform/ui/NameFit.h"
#include "platform/ui/NamePicker.h"
#include "platform/ui/OneLineLabel.h"
#include "platform/ui/RecordRow.h"
#include "platform/ui/Sheet.h"
#include "service/APIClient.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"
#include "service/FilesManager.h"
#include "service/SchedulesManager.h"
#include "threads/ThreadsManager.h"

#include "AppWindowTest.h"
#include "Names.h"
#include "RunTask.h"
#include "SignInFixture.h"
#include "SignedInWindow.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QtTest>
#include "PatientWaits.h"

using namespace brevanto;
using brevanto::test::settle;

namespace {

const QString email = QStringLiteral("names@example.com");

// A record of the service as it answered.
struct Record {
    QJsonObject object;
    static Record fromJson(const QJsonValue &value, const QString & = {}) { return {value.toObject()}; }
};

QJsonObject sendToService(const QString &path, const QString &method, const QJsonObject &body)
{
    return test::await(APIClient::shared().request<Record>(path, method, JsonBody(body), 1)).object;
}

// The widget's box in `ancestor`'s coordinates.
QRect boxIn(const QWidget *widget, const QWidget *ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

QString describe(const QWidget *widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->accessibleName().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(widget->accessibleName().left(30));
    else if (!widget->objectName().isEmpty())
        text += QStringLiteral(" #") + widget->objectName();
    if (auto *label = qobject_cast<const QLabel *>(widget))
        text += QStringLiteral(" [%1]").arg(label->text().left(24));
    // Where it sits: the first few of its holders.
    QStringList holders;
    for (const QWidget *up = widget->parentWidget(); up && holders.size() < 4; up = up->parentWidget())
        if (!QByteArray(up->metaObject()->className()).startsWith("Q"))
            holders << QString::fromLatin1(up->metaObject()->className()).remove(QStringLiteral("brevanto::"));
    if (!holders.isEmpty())
        text += QStringLiteral(" in ") + holders.join(QStringLiteral(" < "));
    return text;
}

// What a widget holds (the whole text) and what it shows of it, where it shows text on one line.
struct Shown {
    QString whole;
    QString shown;
    bool fitted = false; // cut to its room by the kit
};

std::optional<Shown> shownBy(QWidget *widget)
{
    if (auto *label = qobject_cast<OneLineLabel *>(widget))
        return Shown{label->text(), label->shownText(), true};
    if (auto *label = qobject_cast<QLabel *>(widget))
        return Shown{label->text(), label->text(), false};
    if (auto *chip = qobject_cast<Chip *>(widget))
        return Shown{chip->text(), chip->shownText(), true};
    if (auto *row = qobject_cast<RecordRow *>(widget))
        return Shown{row->title(), row->shownTitle(), true};
    if (auto *picker = qobject_cast<NamePicker *>(widget))
        return Shown{picker->currentName(), picker->shownText(), true};
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return Shown{combo->currentText(), combo->currentText(), false};
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return Shown{button->text(), button->text(), false};
    return std::nullopt;
}

// Whether `widget` scrolls its content sideways (a code block's strip, a row of chips).
bool scrollsSideways(const QAbstractScrollArea *area)
{
    return area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff || area->inherits("brevanto::SidewaysScrollArea");
}

} // namespace

class NamesFitTest : public test::AppWindowTest {
    Q_OBJECT

    test::SignInFixture &fixture;
    QString m_threadId;
    QString m_scheduleId;
    int m_round = 0;

    // MARK: the names

    // Every record of the account that carries a name takes `name`: a thread, the environment, the
    // agent, a planned task, a new folder and a new API key, and the person's own name.
    void nameEverything(const QString &name)
    {
        ++m_round;
        if (m_threadId.isEmpty())
            m_threadId = test::await(ThreadsManager::shared().createThread(QStringLiteral("env-standin"), std::nullopt,
                                                                            QStringLiteral("A thread to rename"))).id;
        test::await(ThreadsManager::shared().renameThread(m_threadId, name));
        sendToService(QStringLiteral("/environments/env-standin"), QStringLiteral("PATCH"), {{"name", name}});
        sendToService(QStringLiteral("/agents/agent-standin"), QStringLiteral("PATCH"), {{"name", name}});
        if (m_scheduleId.isEmpty()) {
            const QJsonObject made = sendToService(
                QStringLiteral("/schedules"), QStringLiteral("POST"),
                {{"name", name}, {"task", "Summarise the day"}, {"agentId", "agent-standin"}, {"agentName", name},
                 {"environmentId", "env-standin"}, {"scheduleType", "recurring"}, {"cronExpression", "0 9 * * *"},
                 {"timezone", "UTC"}});
            m_scheduleId = made.value("schedule").toObject().value("id").toString();
        }
        sendToService(QStringLiteral("/schedules/") + m_scheduleId, QStringLiteral("PATCH"),
                      {{"name", name}, {"agentName", name}, {"environmentName", name}});
        // A folder's name is a path component: as long as a file system takes one.
        const QString folder = text::graphemePrefix(name, 60) + QStringLiteral(" %1").arg(m_round);
        test::await(FilesManager::shared().createDirectory(QStringLiteral("env-standin"), folder));
        const std::optional<QString> token = AuthManager::shared().idToken();
        QVERIFY(token);
        test::await(UserAPIService::shared().createAPIKey(*token, name, std::nullopt));
        test::await(IdentityService::shared().updateDisplayName(name));
        test::await(AuthManager::shared().reloadUser());
        // The lists the composer reads at once, read again as a person's next visit would.
        test::await(AgentsManager::shared().refreshAgents());
        test::await(EnvironmentsManager::shared().refreshEnvironments());
    }

    // MARK: the checks

    // The box `widget` must keep within: its sheet or dialog, else the toolbar, else the window;
    // and the view of a scroll area that does not scroll sideways.
    QRect allowedBox(QWidget *widget, QWidget **in) const
    {
        QWidget *container = window();
        for (QWidget *up = widget->parentWidget(); up && up != window(); up = up->parentWidget()) {
            if (qobject_cast<QDialog *>(up) || qobject_cast<QToolBar *>(up)) {
                container = up;
                break;
            }
        }
        QRect allowed = container->rect();
        for (QWidget *up = widget->parentWidget(); up && up != container; up = up->parentWidget()) {
            auto *area = qobject_cast<QAbstractScrollArea *>(up);
            if (!area)
                continue;
            if (scrollsSideways(area))
                break; // what lies in it can be scrolled to
            const QRect view = boxIn(area->viewport(), container);
            allowed.setLeft(std::max(allowed.left(), view.left()));
            allowed.setRight(std::min(allowed.right(), view.right()));
            break;
        }
        *in = container;
        return allowed;
    }

    // Everything wrong with the window as it shows `name` now, a line each.
    QStringList problemsShowing(const QString &name) const
    {
        QStringList problems;
        // A probe of the name that no label of the client's own holds.
        const QString probe = text::graphemePrefix(name, 12);
        const bool longName = text::longerThan(name, 12);
        if (auto *overflow = toolbar()->findChild<QWidget *>(QStringLiteral("qt_toolbar_ext_button")); overflow && overflow->isVisible())
            problems << QStringLiteral("the toolbar's overflow button shows");
        QList<QWidget *> shown;
        for (QWidget *widget : window()->findChildren<QWidget *>())
            if (widget->isVisible() && widget->window() == window())
                shown << widget;
        for (QWidget *widget : shown) {
            QWidget *container = nullptr;
            const QRect allowed = const_cast<NamesFitTest *>(this)->allowedBox(widget, &container);
            const QRect box = boxIn(widget, container);
            const bool outside = box.left() < allowed.left() - 1 || box.right() > allowed.right() + 1;
            // A sheet or box over the window stays inside it.
            if (auto *dialog = qobject_cast<QDialog *>(widget)) {
                const QRect inWindow = boxIn(dialog, window());
                if (!window()->rect().contains(inWindow))
                    problems << QStringLiteral("%1 reaches past the window (%2..%3 of %4)")
                                    .arg(describe(dialog)).arg(inWindow.left()).arg(inWindow.right()).arg(window()->width());
            }
            // A control the keyboard reaches lies where it can be seen and clicked.
            if ((widget->focusPolicy() & Qt::TabFocus) && outside)
                problems << QStringLiteral("%1 out of reach at %2..%3, room %4..%5")
                                .arg(describe(widget)).arg(box.left()).arg(box.right()).arg(allowed.left()).arg(allowed.right());
            // A scroll area that does not scroll sideways holds nothing wider than its view.
            if (auto *area = qobject_cast<QScrollArea *>(widget); area && area->widget() && !scrollsSideways(area)
                && area->widget()->width() > area->viewport()->width() + 1)
                problems << QStringLiteral("%1 holds %2 px in a view of %3")
                                .arg(describe(area)).arg(area->widget()->width()).arg(area->viewport()->width());
            const std::optional<Shown> text = shownBy(widget);
            if (!longName || !text || !text->whole.contains(probe))
                continue;
            const QString where = describe(widget);
            if (outside)
                problems << QStringLiteral("%1 holding the name reaches past its room").arg(where);
            auto *label = qobject_cast<QLabel *>(widget);
            if (text->fitted) {
                if (text->shown == QStringLiteral("\u2026"))
                    problems << where + QStringLiteral(": shows only \"…\"");
                const QString problem = test::fitProblem(text->whole, text->shown);
                if (!problem.isEmpty())
                    problems << where + QStringLiteral(": ") + problem;
                continue;
            }
            if (label && label->wordWrap()) {
                const int needs = label->heightForWidth(label->width());
                if (needs > label->height() + 2)
                    problems << where + QStringLiteral(": wrapped text needs %1 px, has %2").arg(needs).arg(label->height());
                continue;
            }
            // Shown whole on one line by Qt: it must fit.
            const int room = label ? label->contentsRect().width() : widget->width();
            if (NameFit::width(text->shown, widget->font()) > room + 1)
                problems << QStringLiteral("%1 draws %2 px of the name in %3 px").arg(where).arg(NameFit::width(text->shown, widget->font())).arg(room);
        }
        return problems;
    }

    // Waits until the window shows `name` somewhere and shows it well; fails naming `where` and
    // what is wrong.
    void expectNameFits(const QString &name, const QString &where)
    {
        const QString probe = text::graphemePrefix(name, 12);
        const auto holdsName = [&] {
            for (QWidget *widget : window()->findChildren<QWidget *>())
                if (widget->isVisible())
                    if (const std::optional<Shown> text = shownBy(widget); text && text->whole.contains(probe))
                        return true;
            return false;
        };
        QVERIFY2(QTest::qWaitFor(holdsName), qPrintable(where + QStringLiteral(": the name never shows")));
        // What is laid out settles within a few turns; a fault stays.
        QStringList problems;
        const bool fits = (QTest::qWaitFor)([&] { return (problems = problemsShowing(name)).isEmpty(); }, 3000);
        QVERIFY2(fits, qPrintable(where + QStringLiteral(": ") + problems.join(QStringLiteral(" | "))));
    }

    // MARK: the way round

    bool wide() const { return window()->width() >= VorlixView::compactWidthLimit; }

    // The section `title`, picked where the window shows the sections: the sidebar when wide, the
    // profile panel opened from the toolbar when compact.
    template <class View>
    View *openSection(const QString &title)
    {
        ProfileSidebarContent *sidebar = nullptr;
        if (wide()) {
            (void)QTest::qWaitFor([&] {
                for (ProfileSidebarContent *candidate : taskScreen()->findChildren<ProfileSidebarContent *>())
                    if (candidate->isSelectionMode() && candidate->isVisible())
                        sidebar = candidate;
                return sidebar != nullptr;
            });
        } else {
            QAbstractButton *toggle = toolbarButton(QStringLiteral("sidebarToggle"));
            if (!toggle)
                return nullptr;
            QTest::mouseClick(toggle, Qt::LeftButton);
            ProfileMenuView *panel = nullptr;
            (void)QTest::qWaitFor([&] {
                panel = qobject_cast<ProfileMenuView *>(taskScreen()->profileMenu());
                return panel && panel->isVisible();
            });
            sidebar = panel ? panel->sidebar() : nullptr;
        }
        if (!sidebar)
            return nullptr;
        for (ProfileMenuItemLabel *item : sidebar->items())
            if (item->text() == title)
                QTest::mouseClick(item, Qt::LeftButton);
        View *view = nullptr;
        (void)QTest::qWaitFor([&] {
            for (View *candidate : window()->findChildren<View *>())
                if (candidate->isVisible())
                    view = candidate;
            return view != nullptr;
        });
        return view;
    }

    // The shown row that `holds` the name, found afresh (a list rebuilds its rows as it reads its
    // records again), clicked at once when `click`; whether one was there before the wait ran out.
    template <class Rows, class Test>
    static bool findRow(Rows rows, Test holds, bool click = false)
    {
        return QTest::qWaitFor([&] {
            for (auto *row : rows())
                if (row->isVisible() && holds(row)) {
                    if (click)
                        QTest::mouseClick(row, Qt::LeftButton);
                    return true;
                }
            return false;
        });
    }

    // MARK: the walk

    void sweep()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        toTaskScreen(email, width);
        if (QTest::currentTestFailed())
            return;
        nameEverything(name);
        if (QTest::currentTestFailed())
            return;
        toTaskScreen(email, width);

        // The composer: its agent and environment chips, and the pickers they open.
        VorlixView *screen = taskScreen();
        QTRY_COMPARE(screen->agentChip()->text(), name);
        QTRY_COMPARE(screen->environmentChip()->text(), name);
        expectNameFits(name, QStringLiteral("the composer"));
        for (QAbstractButton *chip : {screen->agentChip(), screen->environmentChip()}) {
            QTest::mouseClick(chip, Qt::LeftButton);
            QVERIFY(shownSheet<PickerSheet>());
            expectNameFits(name, QStringLiteral("the %1 picker").arg(chip->accessibleName()));
            closeDialogs();
        }

        // The thread list, and the thread opened from it: the toolbar's title and the header.
        ThreadsView *threads = openSection<ThreadsView>(QStringLiteral("Threads"));
        QVERIFY(threads);
        const auto threadRows = [threads] { return threads->rows(); };
        const auto namedThread = [&](ThreadRowView *r) { return r->titleText() == name; };
        QVERIFY(findRow(threadRows, namedThread));
        expectNameFits(name, QStringLiteral("the thread list"));
        QVERIFY(findRow(threadRows, namedThread, true));
        QTRY_VERIFY(toolbar()->itemWidget(QStringLiteral("threadTitle")));
        expectNameFits(name, QStringLiteral("the open thread"));
        toTaskScreen(email, width);

        // The files: the environment's button and the folder named after the name.
        QVERIFY(openSection<FilesView>(QStringLiteral("Files")));
        QTRY_VERIFY(toolbar()->itemWidget(QStringLiteral("detailTitle")));
        expectNameFits(name, QStringLiteral("the files"));
        toTaskScreen(email, width);

        // The planned tasks, one opened, and its editor.
        SchedulesView *schedules = openSection<SchedulesView>(QStringLiteral("Planned Tasks"));
        QVERIFY(schedules);
        const auto taskRows = [schedules] { return schedules->rows(); };
        const auto namedTask = [&](ScheduleRowView *r) { return r->schedule().name == name; };
        QVERIFY(findRow(taskRows, namedTask));
        expectNameFits(name, QStringLiteral("the planned tasks"));
        QVERIFY(findRow(taskRows, namedTask, true));
        QTRY_VERIFY(toolbar()->itemWidget(QStringLiteral("scheduleTitle")));
        expectNameFits(name, QStringLiteral("the open planned task"));
        QAbstractButton *options = toolbarButton(QStringLiteral("scheduleMenu"));
        QVERIFY(options);
        QTest::mouseClick(options, Qt::LeftButton);
        QVERIFY(clickButton(shownBox(QStringLiteral("Task Options")), QStringLiteral("Edit")));
        auto *editor = shownSheet<ScheduleEditView>();
        QVERIFY(editor);
        QTRY_COMPARE(qobject_cast<NamePicker *>(editor->agentPicker())->currentName(), name);
        expectNameFits(name, QStringLiteral("the planned task's editor"));
        toTaskScreen(email, width);

        // The agents and the environments, each list and its record.
        for (const QString &section : {QStringLiteral("Agents"), QStringLiteral("Environments")}) {
            ListScreen *list = openSection<ListScreen>(section);
            QVERIFY2(list, qPrintable(section));
            const auto recordRows = [list] { return list->rows(); };
            const auto namedRecord = [&](RecordRow *r) { return r->title() == name; };
            QVERIFY(findRow(recordRows, namedRecord));
            expectNameFits(name, QStringLiteral("the %1 list").arg(section));
            QVERIFY(findRow(recordRows, namedRecord, true));
            QTRY_VERIFY(toolbar()->itemWidget(section == QLatin1String("Agents") ? QStringLiteral("agentTitle")
                                                                                 : QStringLiteral("environmentTitle")));
            expectNameFits(name, QStringLiteral("the open record of %1").arg(section));
            // Its options: an alert whose message is the name.
            const bool agents = section == QLatin1String("Agents");
            QAbstractButton *recordOptions = toolbarButton(agents ? QStringLiteral("agentMenu") : QStringLiteral("environmentMenu"));
            QVERIFY(recordOptions);
            QTest::mouseClick(recordOptions, Qt::LeftButton);
            QMessageBox *box = shownBox(agents ? QStringLiteral("Agent Options") : QStringLiteral("Environment Options"));
            QVERIFY(box);
            expectNameFits(name, QStringLiteral("the options of %1").arg(section));
            QVERIFY(clickButton(box, QStringLiteral("Cancel")));
            toTaskScreen(email, width);
        }

        // The settings: the user's card, and the API keys.
        SettingsView *settings = openSection<SettingsView>(QStringLiteral("Settings"));
        QVERIFY(settings);
        expectNameFits(name, QStringLiteral("the settings"));
        for (SettingsRowLabel *entry : settings->findChildren<SettingsRowLabel *>())
            if (entry->isVisible() && entry->text() == QLatin1String("API Keys"))
                QTest::mouseClick(entry, Qt::LeftButton);
        APIKeysView *keys = nullptr;
        QTRY_VERIFY((keys = window()->findChild<APIKeysView *>()) && keys->isVisible());
        QTRY_VERIFY2(!keys->rows().isEmpty(),
                                  qPrintable(QStringLiteral("no rows: %1 keys, loading %2, error \"%3\"")
                                                 .arg(keys->model().apiKeys().size())
                                                 .arg(keys->model().isLoading())
                                                 .arg(keys->model().errorMessage().value_or(QString()))));
        expectNameFits(name, QStringLiteral("the API keys"));
        toTaskScreen(email, width);

        // Where the sidebar shows the person: its user row; in a compact window the panel.
        if (wide()) {
            expectNameFits(name, QStringLiteral("the sidebar's user row"));
        } else {
            QAbstractButton *toggle = toolbarButton(QStringLiteral("sidebarToggle"));
            QVERIFY(toggle);
            QTest::mouseClick(toggle, Qt::LeftButton);
            QTRY_VERIFY(taskScreen()->profileMenu() && taskScreen()->profileMenu()->isVisible());
            expectNameFits(name, QStringLiteral("the profile panel"));
        }
        toTaskScreen(email, width);
    }

public:
    explicit NamesFitTest(test::SignInFixture &signIn)
        : fixture(signIn)
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        startSignedOut(email);
        toTaskScreen(email);
    }

    void cleanupTestCase() { signOutAtTheEnd(); }

    // A row of chips short of room takes it from the long name: the composer's agent keeps its
    // short name whole beside an environment of 108 or 1,000 characters.
    void aShortNameBesideALongOneStaysWhole_data()
    {
        QTest::addColumn<int>("characters");
        QTest::addColumn<int>("width");
        for (int characters : {108, 1000})
            for (int width : {600, 1200})
                QTest::addRow("%d characters, %d px", characters, width) << characters << width;
    }

    void aShortNameBesideALongOneStaysWhole()
    {
        QFETCH(int, characters);
        QFETCH(int, width);
        const QString shortName = QStringLiteral("Helper");
        const QString longName = test::nameIn(test::Script::latin, characters);
        toTaskScreen(email, width);
        sendToService(QStringLiteral("/environments/env-standin"), QStringLiteral("PATCH"), {{"name", longName}});
        sendToService(QStringLiteral("/agents/agent-standin"), QStringLiteral("PATCH"), {{"name", shortName}});
        test::await(AgentsManager::shared().refreshAgents());
        test::await(EnvironmentsManager::shared().refreshEnvironments());
        toTaskScreen(email, width);
        VorlixView *screen = taskScreen();
        QTRY_COMPARE(screen->environmentChip()->text(), longName);
        QTRY_COMPARE(screen->agentChip()->text(), shortName);
        auto *agent = qobject_cast<Chip *>(screen->agentChip());
        auto *environment = qobject_cast<Chip *>(screen->environmentChip());
        QVERIFY(agent && environment);
        QTRY_COMPARE(agent->shownText(), shortName);
        const QString shown = environment->shownText();
        QVERIFY2(shown != longName && test::fitProblem(longName, shown).isEmpty() && shown.size() > 1,
                 qPrintable(QStringLiteral("the environment shows \"%1\"").arg(shown)));
    }

    void everyNameFitsWhereItShows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        for (test::Script script : test::allScripts())
            for (int characters : {1, 60, 120, 1000})
                for (int width : {600, 1200})
                    QTest::addRow("%s, %d characters, %d px", test::scriptTitle(script), characters, width)
                        << test::nameIn(script, characters) << width;
    }

    void everyNameFitsWhereItShows() { sweep(); }
};

int main(int argc, char **argv)
{
    // The shared stores keep network managers in statics that end after main(); the application
    // object must still exist then, so it is left to the process's end.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    new QApplication(argc, argv);
    test::SignInFixture fixture(test::SignInFixture::Endpoints::environment);
    NamesFitTest test(fixture);
    return QTest::qExec(&test, argc, argv);
}
#include "tst_names_fit.moc"
