#include "rendering/AgentStepItem.h"
#include "rendering/AgentStepsContainer.h"
#include "rendering/CollapsibleWorkLogs.h"
#include "rendering/LogItemBox.h"
#include "rendering/SkillLogBox.h"
#include "rendering/WorkLogsView.h"

#include "platform/ui/Icons.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using namespace brevanto;

namespace {

WorkLogEntry step(WorkLogType type, const QString &content)
{
    return WorkLogEntry::make(type, content, QDateTime(QDate(2026, 3, 2), QTime(21, 5, 9), Qt::LocalTime));
}

QString repeated(const QString &unit, int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += unit;
    return out;
}

// A flag is one character to a reader but four UTF-16 units.
const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");

const QLabel *labelWithText(const QWidget &root, const QString &text)
{
    const QList<QLabel *> labels = root.findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(WorkLogType)

class WorkLogViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void displayText_data()
    {
        QTest::addColumn<WorkLogType>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected");

        QTest::newRow("executed prefix and workspace dropped")
            << WorkLogType::toolCall << "Executed: ls -la /workspace/src" << "ls -la src";
        QTest::newRow("every workspace occurrence") << WorkLogType::toolCall << "cat /workspace/a.txt /workspace/b.txt"
                                                    << "cat a.txt b.txt";
        QTest::newRow("capitalised workspace stays") << WorkLogType::fileChange << "/Workspace/a" << "/Workspace/a";
        QTest::newRow("60 characters stay whole") << WorkLogType::toolCall << repeated("a", 60) << repeated("a", 60);
        QTest::newRow("61 characters are cut") << WorkLogType::toolCall << repeated("a", 61)
                                               << repeated("a", 60) + "...";
        QTest::newRow("60 flags stay whole") << WorkLogType::toolResult << repeated(flag, 60) << repeated(flag, 60);
        QTest::newRow("61 flags are cut between flags") << WorkLogType::toolResult << repeated(flag, 61)
                                                        << repeated(flag, 60) + "...";
        QTest::newRow("cut after cleaning") << WorkLogType::text << "  Executed: " + repeated("b", 60) + "  "
                                            << repeated("b", 60);
        QTest::newRow("blank text step is empty") << WorkLogType::text << "  \n \n" << "";
        QTest::newRow("reasoning untouched") << WorkLogType::reasoning << "Look at /workspace/\n\nthen " + repeated("r", 80)
                                             << "Look at /workspace/\n\nthen " + repeated("r", 80);
        QTest::newRow("web search untouched") << WorkLogType::webSearch << " Executed: /workspace/ "
                                              << " Executed: /workspace/ ";
    }
    void displayText()
    {
        QFETCH(WorkLogType, type);
        QFETCH(QString, content);
        QFETCH(QString, expected);
        QCOMPARE(LogItemBox::displayText(step(type, content)), expected);
    }

    void isExpandable_data()
    {
        QTest::addColumn<WorkLogType>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("expandable");

        QTest::newRow("result of 50") << WorkLogType::toolResult << repeated("x", 50) << false;
        QTest::newRow("result of 51") << WorkLogType::toolResult << repeated("x", 51) << true;
        QTest::newRow("50 flags are 50 characters") << WorkLogType::toolResult << repeated(flag, 50) << false;
        QTest::newRow("file change counted before cleaning")
            << WorkLogType::fileChange << "/workspace/" + repeated("f", 30) + " /workspace/" + repeated("g", 27) << true;
        QTest::newRow("long tool call never opens") << WorkLogType::toolCall << repeated("x", 200) << false;
        QTest::newRow("long text never opens") << WorkLogType::text << repeated("x", 200) << false;
        QTest::newRow("long reasoning never opens") << WorkLogType::reasoning << repeated("x", 200) << false;
    }
    void isExpandable()
    {
        QFETCH(WorkLogType, type);
        QFETCH(QString, content);
        QFETCH(bool, expandable);
        QCOMPARE(LogItemBox::isExpandable(step(type, content)), expandable);
    }

    void timeOfDayOnTheDeviceClock()
    {
        QCOMPARE(LogItemBox::timeText(QDateTime(QDate(2026, 3, 2), QTime(21, 5, 9), Qt::LocalTime)),
                 QStringLiteral("21:05:09"));
    }

    void everyKindHasAMappedSymbol()
    {
        for (int kind = int(WorkLogType::reasoning); kind <= int(WorkLogType::imageGeneration); ++kind) {
            const QString symbol = LogItemBox::workLogIcon(WorkLogType(kind));
            QVERIFY2(Icons::resourcePath(symbol).has_value(), qPrintable(symbol));
        }
    }

    void tapOpensOnlyLongResults()
    {
        const QString content = "Executed: cat /workspace/" + repeated("z", 50);
        LogItemBox open(step(WorkLogType::toolResult, content));
        QSignalSpy changes(&open, &LogItemBox::isExpandedChanged);
        open.toggleExpanded();
        QCOMPARE(changes.count(), 1);
        QVERIFY(open.isShowingDetail());
        // The full text keeps what the summary drops.
        const auto *detail = open.findChild<QLabel *>();
        QVERIFY(detail);
        QCOMPARE(detail->text(), content);
        open.toggleExpanded();
        QVERIFY(!open.isShowingDetail());

        LogItemBox closed(step(WorkLogType::toolResult, repeated("y", 50)));
        QSignalSpy ignored(&closed, &LogItemBox::isExpandedChanged);
        closed.toggleExpanded();
        QCOMPARE(ignored.count(), 0);
        QVERIFY(!closed.isExpanded());
    }

    void stepsDispatchToTheirBoxes()
    {
        QList<WorkLogEntry> logs;
        for (int kind = int(WorkLogType::reasoning); kind <= int(WorkLogType::imageGeneration); ++kind)
            logs.append(step(WorkLogType(kind), QStringLiteral("step %1").arg(kind)));
        AgentStepsContainer container(logs);
        QCOMPARE(container.items().size(), logs.size());
        for (const AgentStepItem *item : container.items()) {
            const bool isSkill = item->log().type == WorkLogType::skill;
            QCOMPARE(qobject_cast<SkillLogBox *>(item->box()) != nullptr, isSkill);
            QCOMPARE(qobject_cast<LogItemBox *>(item->box()) != nullptr, !isSkill);
        }
        const auto *skill = qobject_cast<SkillLogBox *>(container.items().at(int(WorkLogType::skill))->box());
        QCOMPARE(skill->shownText(), QStringLiteral("step 5"));
    }

    void appendedStepsKeepOpenRows()
    {
        const WorkLogEntry first = step(WorkLogType::toolResult, repeated("o", 80));
        const WorkLogEntry second = step(WorkLogType::toolCall, QStringLiteral("ls"));
        WorkLogsView panel({first, second}, true, true);
        AgentStepItem *firstItem = panel.stepsContainer()->items().at(0);
        qobject_cast<LogItemBox *>(firstItem->box())->toggleExpanded();
        QVERIFY(firstItem->isExpanded());

        // A result arriving for the second step and a new third step.
        const WorkLogEntry third = step(WorkLogType::fileChange, repeated("f", 80));
        panel.setLogs({first, second.withOutput(QStringLiteral("done")), third});
        const QList<AgentStepItem *> items = panel.stepsContainer()->items();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0), firstItem);
        QVERIFY(items.at(0)->isExpanded());
        QVERIFY(qobject_cast<LogItemBox *>(items.at(0)->box())->isShowingDetail());
        QCOMPARE(items.at(1)->log().output, std::optional<QString>(QStringLiteral("done")));
        QVERIFY(!items.at(2)->isExpanded());
        QVERIFY(panel.isExpanded());

        // A step that leaves the list takes its row with it.
        panel.setLogs({third});
        QCOMPARE(panel.stepsContainer()->items(), QList<AgentStepItem *>{items.at(2)});
    }

    void livePanelTitleAndProgress()
    {
        WorkLogsView panel({step(WorkLogType::toolCall, QStringLiteral("make"))}, true, true);
        panel.show();
        QCOMPARE(panel.title(), QStringLiteral("Working..."));
        QVERIFY(panel.isShowingProgress());
        QVERIFY(panel.stepsContainer()->isVisible());
        QVERIFY(labelWithText(panel, "Agent is working...")->isVisible());

        panel.header()->click();
        QVERIFY(!panel.isExpanded());
        QVERIFY(!panel.stepsContainer()->isVisible());
        QVERIFY(!panel.isShowingProgress());

        WorkLogsView finished({step(WorkLogType::toolCall, QStringLiteral("make"))}, false, true);
        finished.show();
        QCOMPARE(finished.title(), QStringLiteral("Worked"));
        QVERIFY(!labelWithText(finished, "Agent is working...")->isVisible());
    }

    void collapsibleTitles_data()
    {
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<std::optional<qint64>>("duration");
        QTest::addColumn<QString>("expected");
        QTest::newRow("neither") << std::optional<QString>() << std::optional<qint64>() << "Working logs";
        QTest::newRow("title") << std::optional<QString>("Setup") << std::optional<qint64>() << "Setup";
        QTest::newRow("empty title") << std::optional<QString>("") << std::optional<qint64>() << "";
        QTest::newRow("zero seconds") << std::optional<QString>() << std::optional<qint64>(0) << "Worked for 0s";
        QTest::newRow("duration wins") << std::optional<QString>("Setup") << std::optional<qint64>(42)
                                       << "Worked for 42s";
    }
    void collapsibleTitles()
    {
        QFETCH(std::optional<QString>, title);
        QFETCH(std::optional<qint64>, duration);
        QFETCH(QString, expected);
        CollapsibleWorkLogs panel({step(WorkLogType::reasoning, QStringLiteral("think"))}, title, duration, false);
        QCOMPARE(panel.title(), expected);
    }

    void finishedPanelOpensOnTap()
    {
        CollapsibleWorkLogs panel({step(WorkLogType::reasoning, QStringLiteral("think"))}, {}, {}, false);
        panel.show();
        QVERIFY(!panel.stepsContainer()->isVisible());
        QVERIFY(!panel.header()->isExpanded());
        panel.header()->click();
        QVERIFY(panel.stepsContainer()->isVisible());
        QVERIFY(panel.header()->isExpanded());
    }
};

QTEST_MAIN(WorkLogViews)
#include "tst_work_log_views.moc"
