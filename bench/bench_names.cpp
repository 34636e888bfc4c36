// What a name from outside costs where it shows whole or nearly: an alert naming an agent (its
// Options) and the pages of an agent, an environment and a planned task, each opened with a name
// of many characters beside the same with a short name, in turns. The long names are the shapes
// that held the window: a run of emoji sequences (1,000 characters) in the alert, 100,000
// characters of Devanagari on the agent's and the environment's pages, 100,000 of Hebrew on the
// planned task's. Prints both times and "ratio <what>: X", the long name's cost over the short's.

#include "BenchTiming.h"
#include "OneCharacter.h"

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

#include <QApplication>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>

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

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreen();
    QApplication app(argc, argv);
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
    return 0;
}
