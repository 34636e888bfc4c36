// What a name from outside costs where it shows whole or nearly: an alert naming an agent (its
// Options) and the pages of an agent, an environment and a planned task, each opened with a name
// of many characters beside the same with a short name, in turns. The long names are the shapes
// that held the window: a run of emoji sequences (1,000 characters) in the alert, 100,000
// characters of Devanagari on the agent's and the environment's pages, 100,000 of Hebrew on the
// planned task's. Prints both times and "ratio <what>: X", the long name's cost over the short's.
//
// Then where a name shows cut to its room, each opened with 1,000 emoji sequences and with
// 100,000 characters beside a short name, in turns, the longest wait of the event loop as a person
// opens what shows it: a thread from the list (its title in the window's toolbar, or in a compact
// window in the thread screen's header), the Files list of the environment (its name on the
// toolbar's button), the planned task editor's environment picker (its list's rows), and the
// planned tasks' list with the pointer resting on a row (its tooltip). Prints "ratio long name
// open main-thread block 1000 emoji sequences/short name: X" (the worst of the five) and the same
// for 100,000 characters.

#include "BenchTiming.h"
#include "OneCharacter.h"
#include "ServiceBench.h"

#include "account/AuthManager.h"
#include "account/BillingManager.h"
#include "app/WindowToolbar.h"
#include "app/state/MacNotifications.h"
#include "files/FilesView.h"
#include "platform/AppPaths.h"
#include "platform/ui/NamePicker.h"
#include "platform/ui/StyleSheet.h"
#include "schedules/ScheduleEditView.h"
#include "schedules/ScheduleRowView.h"
#include "schedules/SchedulesView.h"
#include "service/FilesManager.h"
#include "thread_screen/VorlixView.h"

#include "agents/AgentDetailView.h"
#include "environments/EnvironmentDetailView.h"
#include "platform/NotificationBus.h"
#include "platform/ui/AlertDialog.h"
#include "platform/ui/ListScreen.h"
#include "platform/ui/Screen.h"
#include "schedules/ScheduleDetailView.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"
#include "service/SchedulesManager.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QToolTip>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace brevanto;

namespace {

// 1,000 emoji sequences, each a person with a skin tone and a heart joined to it.
QString emojiRun()
{
    return QString::fromUtf8("👩🏽‍❤️‍👨🏿").repeated(1000);
}

QString devanagari()
{
    return bench::repeatedTo(QString::fromUtf8("उत्तरी क्षेत्र के लिए तिमाही राजस्व पूर्वानुमान "), 100000).first(100000).trimmed();
}

QString hebrew()
{
    return bench::repeatedTo(QString::fromUtf8("סיכום רבעוני של ההכנסות והתחזית לדירקטוריון "), 100000).first(100000).trimmed();
}

// Nanoseconds from asking for the screen to it shown and settled, the fastest of `rounds`, the
// long and the short name in turns.
std::pair<double, double> bestInTurns(int rounds, const std::function<void(const QString &)> &open,
                                      const QString &longName, const QString &shortName)
{
    const std::vector<double> best
        = bench::bestTimesInTurns(rounds, {[&] { open(longName); }, [&] { open(shortName); }});
    return {best[0], best[1]};
}

void report(const char *what, std::pair<double, double> times)
{
    std::printf("%s: %.1f ms, short name %.1f ms\n", what, times.first / 1e6, times.second / 1e6);
    bench::printRatio(what, times.first / std::max(1.0, times.second));
}

// A name of 100,000 characters in Latin letters and spaces.
QString longLatin()
{
    return bench::repeatedTo(QStringLiteral("Quarterly revenue forecast for the northern region "), 100000).first(100000).trimmed();
}

// The longest wait, in milliseconds, of the event loop while `open` shows `name` and the window
// settles and paints; `close` then takes it away (not measured). The least of `rounds`, the names
// in turns: 1,000 emoji sequences, 100,000 characters, a short name.
struct LongNameCosts {
    double emoji = 0;
    double characters = 0;
    double shortName = 0;
};
LongNameCosts longNameCosts(const char *where, const std::function<void(const QString &)> &open,
                            const std::function<void()> &close, const QString &shortName)
{
    const auto measure = [&](const QString &name) {
        return [&, name] {
            const double wait = bench::longestWait([&] { open(name); }, [] { return true; }) / 1e6;
            close();
            bench::settle();
            return wait;
        };
    };
    const QString emoji = emojiRun();
    const QString characters = longLatin();
    const std::vector<double> best = bench::bestInTurns(3, {measure(emoji), measure(characters), measure(shortName)});
    std::printf("long name open main-thread block, %s: 1000 emoji sequences %.1f ms, 100000 characters %.1f ms, "
                "short name %.1f ms\n",
                where, best[0], best[1], best[2]);
    return {best[0], best[1], best[2]};
}

} // namespace

int main(int argc, char **argv)
{
    bench::ServiceBench service(argc, argv);
    StyleSheet::install(*qApp);
    NotificationBus bus;
    // A window of screens, as the application's: an alert shows inside it, within its room.
    Screen window;
    window.resize(1200, 800);
    window.show();
    bench::settle();

    // A list of records opens a record's Options as the agents' list does.
    struct Records : ListScreen {
        Records(QWidget *parent)
            : ListScreen(QStringLiteral("Agents"), parent)
        {
        }
        void openOptions(const QString &name)
        {
            showRowOptions(QStringLiteral("Agent Options"), name, true, [] {}, QStringLiteral("Delete Agent?"), [] {});
        }
    };
    auto *opener = new Records(&window);
    opener->resize(window.size());
    opener->show();
    report("alert open emoji name 1000/short name",
           bestInTurns(
               3,
               [&](const QString &name) {
                   opener->openOptions(name);
                   QPointer<QMessageBox> box;
                   for (QMessageBox *shown : window.findChildren<QMessageBox *>())
                       if (shown->isVisible())
                           box = shown;
                   bench::settle();
                   // The pointer over its buttons asks the box for its layout again.
                   for (int turn = 0; turn < 5 && box; ++turn) {
                       QCoreApplication::postEvent(box, new QEvent(QEvent::LayoutRequest));
                       bench::settle();
                   }
                   if (box)
                       box->reject();
                   bench::settle();
               },
               emojiRun(), QStringLiteral("Research assistant")));

    // Each page as a person opens it: made, shown in the window, laid out and painted.
    const auto page = [&](const std::function<QWidget *(const QString &)> &make) {
        return [&, make](const QString &name) {
            QWidget *screen = make(name);
            screen->setParent(&window);
            screen->resize(window.size());
            screen->show();
            bench::settle();
            screen->repaint();
            delete screen;
            bench::settle();
        };
    };
    AgentsManager agents;
    report("agent page open 100000-character name/short name",
           bestInTurns(3, page([&](const QString &name) -> QWidget * {
                           return new AgentDetailView(agents, bus, Agent::fromJson(QJsonObject{{"id", "a"}, {"name", name}}));
                       }),
                       devanagari(), QStringLiteral("Research assistant")));
    EnvironmentsManager environments;
    report("environment page open 100000-character name/short name",
           bestInTurns(3, page([&](const QString &name) -> QWidget * {
                           return new EnvironmentDetailView(environments, bus,
                                                            AgentEnvironment::fromJson(QJsonObject{{"id", "e"}, {"name", name}}), nullptr);
                       }),
                       devanagari(), QStringLiteral("Sandbox")));
    SchedulesManager schedules;
    report("planned task page open 100000-character name/short name",
           bestInTurns(3, page([&](const QString &name) -> QWidget * {
                           return new ScheduleDetailView(
                               Schedule::fromJson(QJsonObject{{"id", "s"}, {"name", name}, {"task", "Summarise the day"},
                                                              {"environmentId", "e"}, {"scheduleType", "recurring"},
                                                              {"cronExpression", "0 9 * * 1-5"}, {"timezone", "UTC"},
                                                              {"enabled", true}, {"createdAt", "2026-01-01T00:00:00Z"}}),
                               schedules);
                       }),
                       hebrew(), QStringLiteral("Standup notes")));

    std::vector<LongNameCosts> cut;
    // Each place as a person opens what shows the name, in the window, with the stores holding
    // what the service would have answered: a thread from the list, the Files list, the planned
    // task editor's environment picker, the planned tasks' list with the pointer on a row.
    NotificationBus &shared = NotificationBus::shared();
    BillingManager billing;
    WindowToolbarModel toolbarModel(shared);
    auto *toolbar = new WindowToolbar(toolbarModel, billing, &window);
    toolbar->setGeometry(0, 0, window.width(), 52);
    toolbar->show();
    const auto threadRoutes = [&](const QString &id) {
        service.peer.script([&](test::LoopbackServer &server) {
            server.always("GET", ("/v1/threads/" + id + "/messages").toUtf8(),
                          test::ScriptedAnswer::json(200, QJsonObject{{"object", "list"}, {"data", QJsonArray()},
                                                                      {"has_more", false}, {"total_count", 0}}));
            server.always("GET", ("/v1/threads/" + id + "/logs").toUtf8(),
                          test::ScriptedAnswer::json(200, QJsonObject{{"threadId", id}, {"logs", QJsonArray()}}));
        });
    };
    threadRoutes(QStringLiteral("t_named"));
    QPointer<QWidget> opened;
    const auto closeOpened = [&] {
        if (auto *screen = qobject_cast<Screen *>(opened.data()))
            screen->setOnScreen(false);
        delete opened;
        bench::settleWorkers();
    };
    // A stored thread opened from the list: in a wide window its title shows in the toolbar, in a
    // compact one in the thread screen's header.
    for (const bool wide : {true, false}) {
        shared.post(MacNotification::macDetailViewChanged, {{MacNotificationKey::detail, QStringLiteral("threads")}});
        cut.push_back(longNameCosts(
            wide ? "toolbar title" : "thread header",
            [&](const QString &name) {
                Thread thread;
                thread.id = QStringLiteral("t_named");
                thread.title = name;
                thread.status = QStringLiteral("completed");
                auto *view = new VorlixView(thread, service.state, AuthManager::shared());
                opened = view;
                view->setHeaderInToolbar(wide);
                view->setParent(&window);
                view->setGeometry(0, 52, wide ? window.width() : 600, window.height() - 52);
                view->show();
                view->setOnScreen(true);
                if (wide)
                    shared.post(MacNotification::macThreadDetailChanged, {{MacNotificationKey::title, name}});
                bench::settle();
                window.repaint();
            },
            [&] {
                if (wide)
                    shared.post(MacNotification::macThreadDetailChanged, {});
                closeOpened();
            },
            QStringLiteral("Quarterly report")));
    }
    // The Files list of the environment chosen there: its name on the toolbar's button.
    {
        shared.post(MacNotification::macDetailViewChanged, {{MacNotificationKey::detail, QStringLiteral("files")}});
        service.peer.script([](test::LoopbackServer &server) {
            server.always("GET", "/v1/environments/e_named/files",
                          test::ScriptedAnswer::json(200, QJsonObject{{"object", "list"}, {"data", QJsonArray()},
                                                                      {"has_more", false}}));
        });
        Defaults::standard().setValue(QStringLiteral("selectedEnvironmentId"), QStringLiteral("e_named"));
        cut.push_back(longNameCosts(
            "Files environment button",
            [&](const QString &name) {
                EnvironmentsManager::shared().setEnvironments(
                    {AgentEnvironment::fromJson(QJsonObject{{"id", "e_named"}, {"name", name}})});
                auto *view = new FilesView(service.state, FilesManager::shared(), EnvironmentsManager::shared());
                opened = view;
                view->setParent(&window);
                view->setGeometry(0, 52, window.width(), window.height() - 52);
                view->show();
                view->setOnScreen(true);
                bench::settle();
                window.repaint();
            },
            closeOpened, QStringLiteral("Sandbox")));
        Defaults::standard().remove(QStringLiteral("selectedEnvironmentId"));
    }
    // The planned task editor, its environment picker's list opened on five environments.
    {
        cut.push_back(longNameCosts(
            "picker rows",
            [&](const QString &name) {
                QList<AgentEnvironment> environments;
                for (int i = 0; i < 5; ++i)
                    environments.append(AgentEnvironment::fromJson(
                        QJsonObject{{"id", QStringLiteral("e%1").arg(i)}, {"name", name + QString::number(i)}}));
                EnvironmentsManager::shared().setEnvironments(environments);
                auto *editor = new ScheduleEditView(ScheduleEditModel::Mode::create());
                opened = editor;
                editor->setParent(&window);
                editor->setGeometry(0, 52, 700, window.height() - 52);
                editor->show();
                editor->setOnScreen(true);
                bench::settle();
                NamePicker *picker = nullptr;
                for (NamePicker *candidate : editor->findChildren<NamePicker *>())
                    if (candidate->count() >= 5)
                        picker = candidate;
                if (!picker) {
                    std::printf("no environment picker with the environments\n");
                    return;
                }
                picker->showPopup();
                bench::settle();
                picker->view()->window()->repaint();
                picker->hidePopup();
            },
            closeOpened, QStringLiteral("Sandbox")));
    }
    // The planned tasks' list, the pointer resting on a task's row until its tooltip shows.
    {
        SchedulesManager tasks;
        cut.push_back(longNameCosts(
            "planned task row tooltip",
            [&](const QString &name) {
                QList<Schedule> list;
                for (int i = 0; i < 5; ++i)
                    list.append(Schedule::fromJson(QJsonObject{{"id", QStringLiteral("s%1").arg(i)}, {"name", name},
                                                               {"task", "Summarise the day"}, {"environmentId", "e"},
                                                               {"scheduleType", "recurring"}, {"cronExpression", "0 9 * * 1-5"},
                                                               {"timezone", "UTC"}, {"enabled", true},
                                                               {"createdAt", "2026-01-01T00:00:00Z"}}));
                tasks.setSchedules(list);
                auto *view = new SchedulesView(tasks, bus);
                opened = view;
                view->setParent(&window);
                view->setGeometry(0, 52, window.width(), window.height() - 52);
                view->show();
                bench::settle();
                window.repaint();
                if (view->rows().isEmpty()) {
                    std::printf("no planned task rows\n");
                    return;
                }
                ScheduleRowView *row = view->rows().first();
                const QPoint over = row->rect().center();
                QHelpEvent help(QEvent::ToolTip, over, row->mapToGlobal(over));
                QApplication::sendEvent(row, &help);
                bench::settle();
            },
            [&] {
                QToolTip::hideText();
                closeOpened();
            },
            QStringLiteral("Standup notes")));
    }
    delete toolbar;
    double emoji = 0;
    double characters = 0;
    for (const LongNameCosts &costs : cut) {
        emoji = std::max(emoji, costs.emoji / costs.shortName);
        characters = std::max(characters, costs.characters / costs.shortName);
    }
    bench::printRatio("long name open main-thread block 1000 emoji sequences/short name", emoji);
    bench::printRatio("long name open main-thread block 100000 characters/short name", characters);
    return 0;
}
