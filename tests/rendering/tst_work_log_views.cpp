#include "rendering/AgentStepItem.h"
#include "rendering/AgentStepsContainer.h"
#include "rendering/CollapsibleWorkLogs.h"
#include "rendering/LogItemBox.h"
#include "rendering/MessageBubble.h"
#include "rendering/RowTextView.h"
#include "rendering/SkillLogBox.h"
#include "rendering/StepTextView.h"
#include "rendering/WorkLogsView.h"

#include "platform/LinePieces.h"
#include "platform/Text.h"
#include "platform/ui/Animations.h"
#include "platform/ui/FoldingBox.h"
#include "platform/ui/Icons.h"

#include "AnimationsOff.h"
#include "HeldWorkers.h"
#include "ManualAnimationDriver.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QMouseEvent>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QRandomGenerator>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>
#include "PatientWaits.h"
#include "ScrollBars.h"
#include "UnreadableMiddle.h"

using namespace brevanto;
using brevanto::test::ManualAnimationDriver;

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

// `count` characters of Hindi syllables and a family (each one character to a reader; Qt 6.4's
// finder cuts the family apart after a Hindi letter): "भा", "र", "त", " ", "👨‍👩‍👧".
QString hindiAndEmoji(int count)
{
    static const QStringList characters{QStringLiteral("\u092D\u093E"), QStringLiteral("\u0930"),
                                        QStringLiteral("\u0924"), QStringLiteral(" "),
                                        QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467")};
    QString out;
    for (int i = 0; i < count; ++i)
        out += characters.at(i % characters.size());
    return out;
}

const QLabel *labelWithText(const QWidget &root, const QString &text)
{
    const QList<QLabel *> labels = root.findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// A page of a finished reply, its folded work log above the rest, in a scrolling window.
struct LogPage {
    QScrollArea page;
    CollapsibleWorkLogs *panel = nullptr;

    LogPage(const QList<WorkLogEntry> &logs, QSize size)
    {
        page.setWidgetResizable(true);
        auto *column = new QWidget;
        auto *columnLayout = new QVBoxLayout(column);
        panel = new CollapsibleWorkLogs(logs, std::nullopt, qint64(42), false);
        columnLayout->addWidget(panel);
        columnLayout->addStretch(1);
        page.setWidget(column);
        page.resize(size);
        page.show();
    }
    // The log opened with a click on its header, as a person opens it.
    bool open()
    {
        if (!QTest::qWaitForWindowExposed(&page))
            return false;
        QTest::mouseClick(panel->header(), Qt::LeftButton);
        return steps() && steps()->isVisible();
    }
    AgentStepsContainer *steps() const { return panel->stepsContainer(); }
};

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
        const QString accented = "e" + repeated(QStringLiteral("\u0301"), 400);
        // A character longer than any script makes shows its start: a step of one megabyte-long
        // character costs what a short one does.
        QTest::newRow("60th character of 401 units shows its first units")
            << WorkLogType::toolCall << repeated("a", 59) + accented + "z"
            << repeated("a", 59) + accented.left(text::longestCharacter) + "...";
        QTest::newRow("60 Hindi and emoji characters stay whole")
            << WorkLogType::toolCall << hindiAndEmoji(60) << hindiAndEmoji(60);
        QTest::newRow("61 Hindi and emoji characters are cut") << WorkLogType::toolCall << hindiAndEmoji(61)
                                                               << hindiAndEmoji(60) + "...";
        QTest::newRow("a megabyte of output is cut") << WorkLogType::toolResult << repeated("output line\n", 100000)
                                                      << repeated("output line\n", 5) + "...";
        QTest::newRow("cut after cleaning") << WorkLogType::text << "  Executed: " + repeated("b", 60) + "  "
                                            << repeated("b", 60);
        QTest::newRow("blank text step is empty") << WorkLogType::text << "  \n \n" << "";
        // The words taken out are taken out as two removals over the whole text would.
        QTest::newRow("executed seen once a workspace inside it is gone")
            << WorkLogType::toolCall << "Exec/workspace/uted: ls" << "ls";
        QTest::newRow("a workspace left by a removal stays") << WorkLogType::toolCall << "/works/workspace/pace/a"
                                                             << "/workspace/a";
        QTest::newRow("white space left by removals at the start") << WorkLogType::toolResult
                                                                   << " Executed: \n /workspace/ x" << "x";
        QTest::newRow("only white space and removals after the 60th character")
            << WorkLogType::toolResult << repeated("a", 60) + "  \n Executed: /workspace/ \n" << repeated("a", 60);
        QTest::newRow("61st character after white space") << WorkLogType::toolResult << repeated("a", 60) + " \n\n b"
                                                          << repeated("a", 60) + "...";
        QTest::newRow("a megabyte of white space before the text")
            << WorkLogType::toolResult << repeated(" \n", 500000) + "done" << "done";
        QTest::newRow("one character of thousands of marks")
            << WorkLogType::toolCall << "x" + repeated(QStringLiteral("\u0301"), 5000)
            << "x" + repeated(QStringLiteral("\u0301"), text::longestCharacter - 1) + "...";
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

    // The summary, read from the start of a step's content as far as it shows, is the one that
    // reading the whole content gives: random contents made of the words taken out, their pieces,
    // white space, letters, marks and emoji, around the summary's length.
    void summaryReadsAsTheWholeContentWould()
    {
        const auto whole = [](QString text) {
            text.remove(QStringLiteral("/workspace/"));
            text.remove(QStringLiteral("Executed: "));
            text = text.trimmed();
            if (text::longerThan(text, 60))
                return text::graphemePrefix(text, 60) + QStringLiteral("...");
            return text;
        };
        const QStringList pieces{QStringLiteral("/workspace/"), QStringLiteral("Executed: "), QStringLiteral("/works"),
                                 QStringLiteral("pace/"), QStringLiteral("Exec"), QStringLiteral("uted: "),
                                 QStringLiteral(" "), QStringLiteral("\n"), QStringLiteral("a"), QStringLiteral("b"),
                                 QStringLiteral("\u0301"), flag, QString::fromUtf8("\xF0\x9F\x91\x8D")};
        QRandomGenerator random(74);
        for (int round = 0; round < 3000; ++round) {
            QString content;
            const int count = int(random.bounded(120));
            for (int i = 0; i < count; ++i)
                content += pieces.at(int(random.bounded(pieces.size())));
            for (const WorkLogType type : {WorkLogType::toolCall, WorkLogType::toolResult}) {
                const QString shown = LogItemBox::displayText(step(type, content));
                QVERIFY2(shown == whole(content), qPrintable(content));
            }
        }
    }

    // What a step's row shows of a tool's output (its summary, whether it opens, its folded height,
    // the row itself) reads the output's start, never the whole: the middle of the output here is
    // memory nobody may read. So does the check of a reasoning step against the reply beside it.
    void summariesReadWhatTheyShow_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<WorkLogType>("type");
        const std::pair<const char *, WorkLogType> kinds[] = {{"command", WorkLogType::toolCall},
                                                              {"result", WorkLogType::toolResult},
                                                              {"file change", WorkLogType::fileChange},
                                                              {"text", WorkLogType::text}};
        for (const auto &[kind, type] : kinds) {
            QTest::addRow("summary of a %s", kind) << "summary" << type;
            QTest::addRow("folded row of a %s", kind) << "row" << type;
        }
        QTest::newRow("whether a result opens") << "opens" << WorkLogType::toolResult;
        QTest::newRow("folded height") << "height" << WorkLogType::toolResult;
        QTest::newRow("reasoning beside the reply") << "reasoning" << WorkLogType::reasoning;
    }
    void summariesReadWhatTheyShow()
    {
        QFETCH(QString, what);
        QFETCH(WorkLogType, type);
        const test::TextWithUnreadableMiddle output(QStringLiteral("  Executed: make -C /workspace/build all\n")
                                                        + repeated(QStringLiteral("[build] compiling a unit\n"), 400),
                                                    4 * 1024 * 1024, QStringLiteral("done\n"));
        QVERIFY(output.isValid());
        const WorkLogEntry log = step(type, output.text());
        if (what == QLatin1String("summary")) {
            QCOMPARE(LogItemBox::displayText(log), QStringLiteral("make -C build all\n[build] compiling a unit\n[build] compiling..."));
        } else if (what == QLatin1String("row")) {
            LogItemBox box(log);
            box.resize(600, box.heightForWidth(600));
            QVERIFY(!box.grab().isNull());
            QVERIFY(box.summary().endsWith(QLatin1String("...")));
        } else if (what == QLatin1String("opens")) {
            QVERIFY(LogItemBox::isExpandable(log));
        } else if (what == QLatin1String("height")) {
            QCOMPARE(LogItemBox::foldedHeight(log, 600), LogItemBox::foldedHeight(step(type, QStringLiteral("make")), 600));
        } else {
            const QList<WorkLogEntry> shown = MessageBubble::visibleWorkLogs({log}, QStringLiteral("The build passed."));
            QCOMPARE(shown.size(), 1);
        }
    }

    void isExpandable_data()
    {
        QTest::addColumn<WorkLogType>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("expandable");

        QTest::newRow("result of 50") << WorkLogType::toolResult << repeated("x", 50) << false;
        QTest::newRow("result of 51") << WorkLogType::toolResult << repeated("x", 51) << true;
        QTest::newRow("50 flags are 50 characters") << WorkLogType::toolResult << repeated(flag, 50) << false;
        QTest::newRow("50 Hindi and emoji characters") << WorkLogType::toolResult << hindiAndEmoji(50) << false;
        QTest::newRow("51 Hindi and emoji characters") << WorkLogType::toolResult << hindiAndEmoji(51) << true;
        // A character too long to show whole: its summary shows its start, so it opens.
        const QString accented = "e" + repeated(QStringLiteral("\u0301"), 400);
        QTest::newRow("49 letters and one with 400 accents") << WorkLogType::toolResult << repeated("x", 49) + accented
                                                             << true;
        QTest::newRow("and one letter more") << WorkLogType::toolResult << repeated("x", 49) + accented + "y" << true;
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
        const auto *detail = open.findChild<StepTextView *>();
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

    // Opened, a row shows its summary's lines one under the other, not run into each other.
    void openedSummaryKeepsItsLines()
    {
        const WorkLogEntry log = step(WorkLogType::toolResult, "first line of the build\nsecond line of the build\n"
                                                                   + repeated("more\n", 20));
        LogItemBox box(log);
        box.resize(700, 400);
        QWidget *row = box.findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(row);
        const int folded = LogItemBox::foldedHeight(log, 700);
        QCOMPARE(row->heightForWidth(700), folded);
        box.setExpanded(true);
        // Four lines of the summary ("first", "second", "more", "mor...") where one was.
        QVERIFY2(row->heightForWidth(700) > 2 * folded, qPrintable(QString::number(row->heightForWidth(700))));
    }

    void stepsDispatchToTheirBoxes()
    {
        QList<WorkLogEntry> logs;
        for (int kind = int(WorkLogType::reasoning); kind <= int(WorkLogType::imageGeneration); ++kind)
            logs.append(step(WorkLogType(kind), QStringLiteral("step %1").arg(kind)));
        AgentStepsContainer container(logs);
        QCOMPARE(container.stepCount(), logs.size());
        for (int index = 0; index < container.stepCount(); ++index) {
            const AgentStepItem *item = container.item(index);
            const WorkLogType type = item->log().type;
            const char *expected = type == WorkLogType::skill             ? "brevanto::SkillLogBox"
                : type == WorkLogType::deepResearch                        ? "brevanto::DeepResearchLogBox"
                : type == WorkLogType::webSearch                           ? "brevanto::WebSearchLogBox"
                : type == WorkLogType::imageGeneration                     ? "brevanto::ImageGenerationLogBox"
                                                                           : "brevanto::LogItemBox";
            QCOMPARE(item->box()->metaObject()->className(), expected);
        }
        const auto *skill = qobject_cast<SkillLogBox *>(container.item(int(WorkLogType::skill))->box());
        QCOMPARE(skill->shownText(), QStringLiteral("step 5"));
    }

    void appendedStepsKeepOpenRows()
    {
        const WorkLogEntry first = step(WorkLogType::toolResult, repeated("o", 80));
        const WorkLogEntry second = step(WorkLogType::toolCall, QStringLiteral("ls"));
        WorkLogsView panel({first, second}, true, true);
        AgentStepItem *firstItem = panel.stepsContainer()->item(0);
        qobject_cast<LogItemBox *>(firstItem->box())->toggleExpanded();
        QVERIFY(firstItem->isExpanded());

        // A result arriving for the second step and a new third step.
        const WorkLogEntry third = step(WorkLogType::fileChange, repeated("f", 80));
        panel.setLogs({first, second.withOutput(QStringLiteral("done")), third});
        AgentStepsContainer *steps = panel.stepsContainer();
        QCOMPARE(steps->stepCount(), 3);
        const QList<AgentStepItem *> items{steps->item(0), steps->item(1), steps->item(2)};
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

    // The live panel folds and unfolds over 0.25 s; the finished one at once. Either way the
    // steps show or hide on the tap itself.
    void panelFoldTiming_data()
    {
        QTest::addColumn<bool>("live");
        QTest::newRow("live panel eases") << true;
        QTest::newRow("finished panel snaps") << false;
    }
    void panelFoldTiming()
    {
        QFETCH(bool, live);
        ManualAnimationDriver animations;
        const QList<WorkLogEntry> logs{step(WorkLogType::toolCall, QStringLiteral("make")),
                                       step(WorkLogType::reasoning, QStringLiteral("think"))};
        std::unique_ptr<WorkLogPanel> panel;
        if (live)
            panel = std::make_unique<WorkLogsView>(logs, true, true);
        else
            panel = std::make_unique<CollapsibleWorkLogs>(logs, std::nullopt, std::nullopt, true);
        panel->resize(500, 600);
        panel->show();
        animations.advance(16);
        const int open = panel->body()->height();
        QVERIFY(open > 0);

        panel->header()->click();
        QVERIFY(!panel->stepsContainer()->isVisible());
        animations.advance(128);
        QCOMPARE(panel->body()->isMoving(), live);
        if (live) {
            QVERIFY(panel->body()->height() > 0 && panel->body()->height() < open);
            QVERIFY(panel->header()->chevronTurn() > 0 && panel->header()->chevronTurn() < 1);
            animations.advance(96);
            QVERIFY(panel->body()->isMoving());
            animations.advance(48);
        }
        QVERIFY(!panel->body()->isMoving());
        QVERIFY(panel->body()->isHidden());
        QCOMPARE(panel->header()->chevronTurn(), 0.0);

        panel->header()->click();
        QVERIFY(panel->stepsContainer()->isVisible());
        QCOMPARE(panel->body()->isMoving(), live);
        animations.finish();
        QCOMPARE(panel->body()->height(), open);
        QCOMPARE(panel->header()->chevronTurn(), 1.0);
    }

    // Steps arriving in a live panel grow it with a quarter-second ease-out; an update of a
    // step already shown, or a finished panel, changes size at once.
    void livePanelGrowsAsStepsArrive()
    {
        ManualAnimationDriver animations;
        const WorkLogEntry first = step(WorkLogType::toolCall, QStringLiteral("make"));
        WorkLogsView panel({first}, true, true);
        panel.resize(500, 600);
        panel.show();
        animations.advance(16);
        const int before = panel.body()->height();

        panel.setLogs({first, step(WorkLogType::toolCall, QStringLiteral("make test"))});
        QCOMPARE(panel.stepsContainer()->items().size(), 2);
        animations.advance(112);
        QVERIFY(panel.body()->isMoving());
        QVERIFY2(panel.body()->height() > before, qPrintable(QString::number(panel.body()->height())));
        animations.finish();
        const int grown = panel.body()->height();
        QVERIFY(grown > before);
        QCOMPARE(grown, panel.body()->heightForWidth(panel.body()->width()));

        panel.setLogs({first.withOutput(QStringLiteral("ok")), panel.logs().at(1)});
        QVERIFY(!panel.body()->isMoving());

        CollapsibleWorkLogs finished({first}, std::nullopt, std::nullopt, true);
        finished.resize(500, 600);
        finished.show();
        finished.setLogs({first, step(WorkLogType::reasoning, QStringLiteral("think"))});
        QVERIFY(!finished.body()->isMoving());
    }

    // A long result opens below its row over 0.2 s, its chevron turning with it.
    // The opened text of a step scrolls sideways with a plain mouse wheel: wide lines are read
    // to their end without a trackpad, and past the end the wheel goes on to the page.
    void openedTextScrollsWithAPlainWheel()
    {
        LogItemBox box(step(WorkLogType::toolResult, "$ " + repeated("wide ", 200) + "\nshort"));
        box.resize(400, 300);
        box.show();
        box.setExpanded(true);
        QVERIFY(box.isShowingDetail());
        auto *area = box.detailBox()->findChild<QScrollArea *>();
        QVERIFY(area);
        QScrollBar *bar = area->horizontalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QWidget *text = area->widget();
        const auto turn = [&](int notches) {
            QWheelEvent wheel(QPointF(20, 10), text->mapToGlobal(QPointF(20, 10)), QPoint(), QPoint(0, -120 * notches),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QSpontaneKeyEvent::setSpontaneous(&wheel); // from the device: goes on to the parents
            QApplication::instance()->notify(text, &wheel);
            return wheel.isAccepted();
        };
        QVERIFY(turn(1));
        QVERIFY(bar->value() > 0);
        for (int i = 0; i < 200 && bar->value() < bar->maximum(); ++i)
            turn(1);
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(!turn(1));
        QVERIFY(turn(-1));
        QVERIFY(bar->value() < bar->maximum());
    }

    // A press on the opened text leaves it where it is, so that a drag selects from the place
    // pressed, not from wherever the text was moved to under the pointer.
    void aPressOnOpenedTextLeavesItInPlace()
    {
        LogItemBox box(step(WorkLogType::toolResult, "$ " + repeated("wide ", 200) + "\nshort"));
        box.resize(400, 300);
        box.show();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        box.setExpanded(true);
        auto *area = box.detailBox()->findChild<QScrollArea *>();
        QVERIFY(area);
        QScrollBar *bar = area->horizontalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        auto *text = qobject_cast<StepTextView *>(area->widget());
        QVERIFY(text);
        const int y = StepTextView::topInset + 6;
        QTest::mousePress(text, Qt::LeftButton, {}, QPoint(20, y));
        QCOMPARE(bar->value(), 0);
        QMouseEvent drag(QEvent::MouseMove, QPointF(120, y), text->mapToGlobal(QPointF(120, y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(text, &drag);
        QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(120, y));
        QCOMPARE(bar->value(), 0);
        QVERIFY(text->hasSelectedText());
        QVERIFY2(text->selectionStart() < 5, qPrintable(QString::number(text->selectionStart())));
    }

    // A tool's output of any size opens below its row in a reply's work log at once: only the rows
    // on screen are laid out, a line longer than a piece shows in pieces, each a row of its own,
    // every line is there to scroll to and shows (the end of a line of megabytes too, and the end
    // of a text far taller than a layout places a widget), and a selection copies the output's
    // own text, without the cuts.
    void longStepTextShowsWhatIsOnScreen_data()
    {
        QTest::addColumn<QString>("content");
        QString lines;
        for (int line = 0; line < 100000; ++line)
            lines += QStringLiteral("2026-01-01 10:%1 [worker %2] request %3 served\n")
                         .arg(line % 60, 2, 10, QLatin1Char('0'))
                         .arg(line % 8)
                         .arg(line);
        QTest::newRow("100,000 lines") << lines;
        QString json;
        for (int item = 0; json.size() < 3000000; ++item)
            json += QStringLiteral(R"({"id":%1,"name":"item %1","tags":["a","b"]},)").arg(item);
        QTest::newRow("one line of 3 MB") << QStringLiteral("head\n") + json + QStringLiteral("END");
    }
    void longStepTextShowsWhatIsOnScreen()
    {
        QFETCH(QString, content);
        ManualAnimationDriver animations;
        const test::AnimationsOff animationsOff;
        QScrollArea page;
        page.setWidgetResizable(true);
        auto *column = new QWidget;
        auto *columnLayout = new QVBoxLayout(column);
        auto *panel = new CollapsibleWorkLogs({step(WorkLogType::toolCall, QStringLiteral("cat build.log")),
                                               step(WorkLogType::toolResult, content)},
                                              std::nullopt, qint64(42), true);
        columnLayout->addWidget(panel);
        columnLayout->addStretch(1);
        page.setWidget(column);
        page.resize(700, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *box = qobject_cast<LogItemBox *>(panel->stepsContainer()->item(1)->box());
        QVERIFY(box);
        // The row's tap opens the text.
        QWidget *row = box->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(box->isShowingDetail());
        auto *text = box->findChild<StepTextView *>();
        QVERIFY(text);
        QCOMPARE(text->text(), content);
        QTRY_VERIFY(text->isComplete());
        // The page has laid out the opened row at its whole height.
        QTRY_COMPARE(box->height(), std::min(box->heightForWidth(box->width()), QWIDGETSIZE_MAX));
        QTRY_VERIFY(text->laidOutRowCount() > 0);
        QVERIFY2(text->laidOutRowCount() < 100, qPrintable(QString::number(text->laidOutRowCount())));

        // The rows hold the text in order, each at most a piece long, and the view is as tall as
        // its rows.
        qsizetype at = 0;
        for (int row = 0; row < text->rowCount(); ++row) {
            const auto [start, length] = text->rowSpan(row);
            QVERIFY(start >= at);
            QVERIFY(length <= linePieces::longestPiece);
            QVERIFY(QStringView(content).sliced(at, start - at).trimmed().isEmpty());
            at = start + length;
        }
        QCOMPARE(at, content.size());
        QCOMPARE(text->height(), StepTextView::topInset + text->rowCount() * text->rowHeight());

        // Scrolled to its end, down and sideways, the text shows its last character (once the
        // page has placed the row grown to hold the whole text and its range reaches it; the
        // row's height above may have been read before the text had all its rows).
        auto *sideways = box->detailBox()->findChild<QScrollArea *>();
        QVERIFY(sideways);
        QTRY_VERIFY(box->height() > text->height());
        QTRY_VERIFY(column->height() > box->height());
        QTRY_COMPARE(page.verticalScrollBar()->maximum(), std::max(0, column->height() - page.viewport()->height()));
        page.verticalScrollBar()->setValue(page.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        sideways->horizontalScrollBar()->setValue(sideways->horizontalScrollBar()->maximum());
        QCoreApplication::processEvents();
        const QRect shown = text->visibleRegion().boundingRect();
        QVERIFY(!shown.isEmpty());
        const int lastRowMiddle = StepTextView::topInset + (text->rowCount() - 1) * text->rowHeight() + text->rowHeight() / 2;
        QVERIFY(shown.top() < lastRowMiddle && shown.bottom() > lastRowMiddle);
        bool endShown = false;
        for (int x = shown.left(); x <= shown.right() && !endShown; x += 2)
            endShown = text->positionAt(QPointF(x, lastRowMiddle)) == content.size();
        QVERIFY(endShown);
        QVERIFY2(text->laidOutRowCount() < 200, qPrintable(QString::number(text->laidOutRowCount())));

        // A drag over the rows on screen selects their text; the keys copy it, and the whole
        // output.
        const int firstShownRow = (shown.top() - StepTextView::topInset) / text->rowHeight() + 1;
        const QPoint from(shown.left() + 3, StepTextView::topInset + firstShownRow * text->rowHeight() + 4);
        const QPoint to(shown.left() + 40, from.y() + 2 * text->rowHeight());
        QTest::mousePress(text, Qt::LeftButton, {}, from);
        QMouseEvent drag(QEvent::MouseMove, QPointF(to), text->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(text, &drag);
        QTest::mouseRelease(text, Qt::LeftButton, {}, to);
        QVERIFY(text->hasSelectedText());
        const qsizetype start = text->positionAt(from);
        QCOMPARE(text->selectionStart(), start);
        QCOMPARE(text->selectedText(), content.sliced(start, text->positionAt(to) - start));
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), text->selectedText());
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), content);

        // It folds away as it opened, showing what was on screen as it goes.
        Animations::setEnabled(true);
        page.verticalScrollBar()->setValue(0);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!box->isShowingDetail());
        QVERIFY(box->detailBox()->isMoving());
        animations.finish();
        QVERIFY(box->detailBox()->isHidden());
    }

    // A tool's output far taller than a widget can be (two million lines) still has an end to
    // scroll to: scrolled to the end of the page and of the text, its last line shows.
    void stepTextTallerThanAWidgetReachesItsEnd()
    {
        QString content;
        content.reserve(26 * 1000 * 1000);
        for (int line = 0; line < 2000000; ++line) {
            content += QStringLiteral("row ");
            content += QString::number(line);
            content += QLatin1Char('\n');
        }
        content += QStringLiteral("the last line");
        const test::AnimationsOff animationsOff;
        QScrollArea page;
        page.setWidgetResizable(true);
        auto *column = new QWidget;
        auto *columnLayout = new QVBoxLayout(column);
        auto *panel = new CollapsibleWorkLogs({step(WorkLogType::toolCall, QStringLiteral("cat rows.log")),
                                               step(WorkLogType::toolResult, content)},
                                              std::nullopt, qint64(42), true);
        columnLayout->addWidget(panel);
        columnLayout->addStretch(1);
        page.setWidget(column);
        page.resize(700, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *box = qobject_cast<LogItemBox *>(panel->stepsContainer()->item(1)->box());
        QVERIFY(box);
        QWidget *row = box->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(box->isShowingDetail());
        auto *text = box->findChild<StepTextView *>();
        QVERIFY(text);
        QCOMPARE(text->text().size(), content.size());
        QTRY_VERIFY(text->isComplete());
        // The page has laid out the opened row.
        QTRY_COMPARE(box->height(), std::min(box->heightForWidth(box->width()), QWIDGETSIZE_MAX));
        QTRY_VERIFY(page.verticalScrollBar()->maximum() > 0);

        // To the end, as a person drags them: the page's bar, and any bar of the text's own.
        const auto toEnd = [](QScrollBar *bar) {
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
        };
        toEnd(page.verticalScrollBar());
        for (QScrollBar *bar : box->findChildren<QScrollBar *>()) {
            if (bar->orientation() == Qt::Vertical && bar->isVisible())
                toEnd(bar);
        }
        toEnd(page.verticalScrollBar());
        const QRect shown = text->visibleRegion().boundingRect();
        QVERIFY(!shown.isEmpty());
        qsizetype lastShown = 0;
        for (int y = shown.bottom(); y > shown.bottom() - 3 * text->rowHeight(); y -= 2) {
            for (int x = shown.left(); x <= std::min(shown.right(), shown.left() + 400); x += 4)
                lastShown = std::max(lastShown, text->positionAt(QPointF(x, y)));
        }
        QVERIFY2(lastShown == content.size(),
                 qPrintable(QStringLiteral("the last character shown is %1 of %2, on line %3")
                                .arg(lastShown)
                                .arg(content.size())
                                .arg(QStringView(content).first(lastShown).count(QLatin1Char('\n')) + 1)));
        QVERIFY2(text->laidOutRowCount() < 500, qPrintable(QString::number(text->laidOutRowCount())));
    }

    // A step's text makes a row of every line, whatever ends it, and wherever in a long text the
    // first line end other than a line feed comes.
    void stepTextRowsFollowEveryLineEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("line feeds") << QStringLiteral("one\ntwo\n\nfour") << QStringList{"one", "two", "", "four"};
        QTest::newRow("carriage returns and line feeds")
            << QStringLiteral("one\r\ntwo\rthree\n") << QStringList{"one", "two", "three", ""};
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("one\u2028two\u2029three") << QStringList{"one", "two", "three"};
        const QString line = QStringLiteral("a line of the build's output\n");
        QStringList many;
        QString text;
        while (text.size() < 40000) {
            text += line;
            many << line.chopped(1);
        }
        text += QStringLiteral("progress 10%\rprogress 20%\r\ndone");
        many << QStringLiteral("progress 10%") << QStringLiteral("progress 20%") << QStringLiteral("done");
        QTest::newRow("a carriage return far in") << text << many;
    }
    void stepTextRowsFollowEveryLineEnd()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        StepTextView view;
        view.setText(text);
        QStringList shown;
        for (int row = 0; row < view.rowCount(); ++row) {
            const auto [start, length] = view.rowSpan(row);
            shown << text.sliced(start, length);
        }
        QCOMPARE(shown, rows);
    }

    // The first rows of a long text, read from its start alone, are the whole text's first rows
    // (their reading direction aside, which a long line tells further on), whatever ends the
    // lines and wherever the reading stops.
    void firstRowsAreTheWholeTextsFirstRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("characters");
        QTest::addColumn<int>("maxRows");
        QString lines;
        for (int line = 0; lines.size() < 200000; ++line)
            lines += QStringLiteral("%1 compiled unit_%1.o\n").arg(line);
        QTest::newRow("short lines") << lines << 65536 << 40;
        QTest::newRow("short lines, few characters") << lines << 500 << 40;
        QString words;
        while (words.size() < 400000)
            words += QStringLiteral("word and another, ");
        QTest::newRow("one line of words") << words << 65536 << 10;
        QTest::newRow("one line of words, more rows than read") << words << 65536 << 1000;
        QTest::newRow("one line without spaces") << QString(400000, u'x') << 65536 << 40;
        QTest::newRow("a line that ends where the reading stops")
            << QString(65535, u'y') + QStringLiteral("\n") + words << 65536 << 40;
        QTest::newRow("a carriage return where the reading stops")
            << QStringLiteral("one\n") + QString(65531, u'z') + QStringLiteral("\r\n") + lines << 65536 << 40;
        QTest::newRow("right-to-left after a long start without letters")
            << QString(100000, u'7') + QString(400000, QChar(0x05D0)) << 65536 << 40;
        QTest::newRow("the whole text read") << QStringLiteral("one\r\ntwo\n") << 65536 << 40;
    }
    void firstRowsAreTheWholeTextsFirstRows()
    {
        QFETCH(QString, text);
        QFETCH(int, characters);
        QFETCH(int, maxRows);
        const RowTextView::Rows first = RowTextView::findFirstRows(text, characters, maxRows);
        const RowTextView::Rows whole = RowTextView::findRows(text);
        QVERIFY(!first.rows.empty());
        QVERIFY(first.rows.size() <= size_t(maxRows));
        QCOMPARE(first.text, text);
        for (size_t row = 0; row < first.rows.size(); ++row) {
            QVERIFY(first.rows[row].start + first.rows[row].length <= characters);
            QCOMPARE(first.rows[row].start, whole.rows.at(row).start);
            QCOMPARE(first.rows[row].length, whole.rows.at(row).length);
        }
    }

    // A long step text opens at once with its first rows, no more than its box shows, and shows
    // every row once a worker has found them; the window answers meanwhile, and what the person
    // selected in the start stays selected.
    void longStepTextOpensAtItsStart_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("scrollsItself");
        QString json;
        for (int item = 0; json.size() < 2000000; ++item)
            json += QStringLiteral(R"({"id":%1,"name":"item %1","tags":["a","b"]},)").arg(item);
        QTest::newRow("one line of 2 MB") << json << false;
        QString rows;
        for (int line = 0; line < 300000; ++line)
            rows += QStringLiteral("row ") + QString::number(line) + QLatin1Char('\n');
        QTest::newRow("300,000 lines") << rows << true;
    }
    void longStepTextOpensAtItsStart()
    {
        QFETCH(QString, content);
        QFETCH(bool, scrollsItself);
        const test::AnimationsOff animationsOff;
        QScrollArea page;
        page.setWidgetResizable(true);
        auto *column = new QWidget;
        auto *columnLayout = new QVBoxLayout(column);
        auto *panel = new CollapsibleWorkLogs({step(WorkLogType::toolCall, QStringLiteral("cat build.log")),
                                               step(WorkLogType::toolResult, content)},
                                              std::nullopt, qint64(42), true);
        columnLayout->addWidget(panel);
        columnLayout->addStretch(1);
        page.setWidget(column);
        page.resize(700, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *box = qobject_cast<LogItemBox *>(panel->stepsContainer()->item(1)->box());
        QVERIFY(box);
        QWidget *row = box->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(row);
        const RowTextView::Rows whole = RowTextView::findRows(content);

        test::HeldWorkers workers;
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(box->isShowingDetail());
        QPointer<StepTextView> text = box->findChild<StepTextView *>();
        QVERIFY(text);
        QVERIFY(!text->isComplete());
        QVERIFY(text->rowCount() > 0 && text->rowCount() <= 40);
        QCOMPARE(text->rowSpan(0), std::make_pair(whole.rows[0].start, qsizetype(whole.rows[0].length)));
        // The window answers, and the start shows, while the rows are being found.
        bool answered = false;
        QTimer::singleShot(0, &page, [&] { answered = true; });
        QTRY_VERIFY(answered);
        QTRY_VERIFY(text->laidOutRowCount() > 0);
        QVERIFY(!text->isComplete());
        text->setSelection(3, 20);
        const QString selected = text->selectedText();

        workers.release();
        QTRY_VERIFY(text && text->isComplete());
        QCOMPARE(text->rowCount(), int(whole.rows.size()));
        QCOMPARE(text->selectedText(), selected);
        QCOMPARE(text->scrollsByRows(), scrollsItself);
        if (!scrollsItself)
            QCOMPARE(text->height(), StepTextView::topInset + text->rowCount() * text->rowHeight());
    }

    // A text shown while the rows of a long one are being found takes the view's place: the rows
    // found after it change nothing.
    void textShownMeanwhileKeepsTheView()
    {
        StepTextView view;
        test::HeldWorkers workers;
        view.showText(QString(300000, u'x'), 40);
        QVERIFY(!view.isComplete());
        QSignalSpy completed(&view, &RowTextView::completed);
        view.setText(QStringLiteral("short\ntext"));
        QVERIFY(view.isComplete());
        workers.release();
        worker::pool().waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(view.text(), QStringLiteral("short\ntext"));
        QCOMPARE(view.rowCount(), 2);
        QCOMPARE(completed.count(), 0);
    }

    // A finished reply's folded work log of 500 steps opens making the rows that show; the other
    // steps stand at the height their rows take (or a guess of it, corrected before it shows), so
    // the timeline is as tall as its rows and each row is made where it belongs as the page
    // scrolls to it.
    // Steps of Latin text, and steps of random mixes of scripts (Chinese, Japanese, Arabic, Hebrew,
    // emoji), whose rows draw in other fonts and may stand taller than a line of Latin letters.
    // A reasoning step's long thought and a skill step's long text show whole in their rows,
    // laid out as far as they show: the log opened, paged through and resized lays out a few of
    // the text's rows, each that shows as tall as its text laid out alone, and the step after it
    // stands below it. A thought of 1 MB was laid out whole at every measure and paint of its row
    // (3.7 s), a skill's text of 1 MB was a word-wrapped label given all of it (3.2 s).
    void longStepTextInItsRowLaysOutWhatShows_data()
    {
        QTest::addColumn<WorkLogType>("type");
        QTest::newRow("reasoning") << WorkLogType::reasoning;
        QTest::newRow("skill") << WorkLogType::skill;
    }
    void longStepTextInItsRowLaysOutWhatShows()
    {
        QFETCH(WorkLogType, type);
        QString text;
        for (int sentence = 0; text.size() < 400 * 1000; ++sentence)
            text += QStringLiteral("Option %1: module_%2 fails at the link step, so retry it without -flto. ")
                        .arg(sentence)
                        .arg(sentence % 97)
                + (sentence % 5 == 4 ? QStringLiteral("\n") : QString());
        const test::AnimationsOff animationsOff;
        const QList<WorkLogEntry> logs{step(WorkLogType::toolCall, QStringLiteral("ls")), step(type, text),
                                       step(WorkLogType::toolCall, QStringLiteral("make"))};
        LogPage logPage(logs, QSize(700, 600));
        QVERIFY(logPage.open());
        AgentStepsContainer *steps = logPage.steps();
        // The row of step `i`, once the timeline has made it (it makes the rows that come near).
        const auto rowOf = [&](int i) -> AgentStepItem * {
            for (AgentStepItem *item : steps->items())
                if (item->log().id == logs.at(i).id)
                    return item;
            return nullptr;
        };
        RowTextView *shown = nullptr;
        QTRY_VERIFY(rowOf(1) && (shown = rowOf(1)->findChild<RowTextView *>()) && shown->isComplete());
        QCOMPARE(shown->text(), text);

        QScrollBar *bar = logPage.page.verticalScrollBar();
        const auto rowTop = [&](int row) {
            WindowedText::Place place = shown->placeAt(0);
            place.block = row;
            place.offset = 0;
            return shown->yOf(place);
        };
        const auto check = [&](const QString &after) -> QString {
            QCoreApplication::processEvents();
            if (shown->height() != shown->heightForWidth(shown->width()))
                return after + QStringLiteral(": the text is not as tall as its rows");
            if (shown->laidOutRowCount() > shown->rowCount() / 4)
                return after + QStringLiteral(": %1 of %2 rows laid out").arg(shown->laidOutRowCount()).arg(shown->rowCount());
            // The next step, once made, begins below the text.
            const int textBottom = shown->mapTo(steps, QPoint(0, shown->height())).y();
            if (const QWidget *next = rowOf(2); next && next->geometry().top() < textBottom)
                return after + QStringLiteral(": the next step at %1 px, the text ends at %2 px").arg(next->geometry().top()).arg(textBottom);
            const QRect visible = shown->visibleRegion().boundingRect();
            if (visible.isEmpty())
                return {};
            RowTextView alone(shown->font());
            alone.setWrapsRows(true);
            alone.setLineSpacing(shown->rowHeight() - alone.rowHeight());
            const int textWidth = shown->textColumn().width() - shown->textMargins().left() - shown->textMargins().right();
            const int first = std::max(0, shown->placeAt(visible.top()).block);
            const int last = std::min(shown->rowCount() - 2, shown->placeAt(visible.bottom()).block);
            for (int r = first; r <= last; ++r) {
                const auto [start, length] = shown->rowSpan(r);
                alone.setText(shown->text().sliced(start, length));
                const qreal height = rowTop(r + 1) - rowTop(r);
                if (qAbs(height - alone.heightForWidth(textWidth)) > 0.01)
                    return after + QStringLiteral(": row %1 is %2 px tall, not %3").arg(r).arg(height).arg(alone.heightForWidth(textWidth));
            }
            return {};
        };
        // What shows is laid out as it is painted: each check waits for the window to settle.
        QString problem;
        const auto settles = [&](const QString &after) {
            return QTest::qWaitFor([&] {
                problem = check(after);
                return problem.isEmpty();
            });
        };
        QVERIFY2(settles(QStringLiteral("opened")), qPrintable(problem));
        for (int page = 0; page < 8; ++page) {
            bar->setValue(bar->value() + logPage.page.viewport()->height());
            QVERIFY2(settles(QStringLiteral("page %1").arg(page + 1)), qPrintable(problem));
        }
        for (const int width : {1000, 450, 700}) {
            logPage.page.resize(width, 600);
            QVERIFY2(settles(QStringLiteral("%1 px wide").arg(width)), qPrintable(problem));
        }
        bar->setValue(bar->maximum());
        QVERIFY2(settles(QStringLiteral("at the end")), qPrintable(problem));
    }

    void longWorkLogMakesTheRowsThatShow_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::newRow("latin") << quint32(0);
        for (quint32 seed = 1; seed <= 6; ++seed)
            QTest::addRow("mixed scripts, seed %u", seed) << seed;
    }
    void longWorkLogMakesTheRowsThatShow()
    {
        QFETCH(quint32, seed);
        QList<WorkLogEntry> logs;
        QRandomGenerator random(seed);
        const QStringList words{QStringLiteral("build"), QStringLiteral("\u6784\u5efa\u5931\u8d25"),
                                QStringLiteral("\u30c6\u30b9\u30c8\u3092\u5b9f\u884c"), QStringLiteral("\u0645\u0631\u062d\u0628\u0627"),
                                QStringLiteral("\u05e9\u05dc\u05d5\u05dd"), QString::fromUtf8("\xF0\x9F\x9A\x80"),
                                QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), QStringLiteral("\u00e9t\u00e9"),
                                QString::fromUtf8("\xE2\x9C\x85"), QStringLiteral("\ud55c\uad6d\uc5b4")};
        const auto mixed = [&](int count) {
            QString out;
            for (int k = 0; k < count; ++k)
                out += words.at(random.bounded(int(words.size()))) + u' ';
            return out;
        };
        for (int i = 0; i < 500; ++i) {
            const WorkLogType type = i % 3 == 0 ? WorkLogType::toolCall
                : i % 3 == 1                    ? WorkLogType::toolResult
                                                : WorkLogType::reasoning;
            // A reasoning step's text wraps over as many lines as its length takes, which its row's
            // height is guessed from until the row comes near.
            if (seed == 0) {
                logs.append(type == WorkLogType::reasoning
                                ? step(type, QStringLiteral("step %1: ").arg(i) + repeated("weighing the build's next move, ", i % 11))
                                : step(type, QStringLiteral("step %1: ").arg(i) + repeated("output line\n", i % 7 + 1)));
            } else {
                logs.append(type == WorkLogType::reasoning
                                ? step(type, QStringLiteral("step %1: ").arg(i) + mixed(random.bounded(60)))
                                : step(type, QStringLiteral("%1 ").arg(i) + mixed(1 + random.bounded(8)) + u'\n' + mixed(3)));
            }
        }
        const test::AnimationsOff animationsOff;
        LogPage logPage(logs, QSize(700, 600));
        QVERIFY(logPage.open());
        QScrollArea &page = logPage.page;
        AgentStepsContainer *steps = logPage.steps();
        QCOMPARE(steps->stepCount(), 500);
        QVERIFY2(steps->items().size() < 100, qPrintable(QString::number(steps->items().size())));

        // The rows made stand one under the other, where the steps before them end.
        const auto rowsFollowEachOther = [&] {
            QCoreApplication::processEvents();
            QHash<QUuid, int> order;
            for (int i = 0; i < logs.size(); ++i)
                order.insert(logs.at(i).id, i);
            const QList<AgentStepItem *> made = steps->items();
            for (int i = 1; i < made.size(); ++i) {
                if (order.value(made.at(i)->log().id) == order.value(made.at(i - 1)->log().id) + 1)
                    QCOMPARE(made.at(i)->geometry().top(), made.at(i - 1)->geometry().bottom() + 1 + 8);
            }
        };
        rowsFollowEachOther();
        if (QTest::currentTestFailed())
            return;

        // What shows moves by as much as the page scrolls, either way, while the rows coming near
        // are made and the steps' guessed heights corrected.
        QScrollBar *bar = page.verticalScrollBar();
        const auto scrollKeepsWhatShows = [&](int by, int times) {
            for (int time = 0; time < times; ++time) {
                // The first row that begins below the middle of the view.
                AgentStepItem *shownRow = nullptr;
                for (AgentStepItem *row : steps->items()) {
                    const int top = row->mapTo(page.viewport(), QPoint()).y();
                    if (!shownRow && top >= page.viewport()->height() / 2 && top < page.viewport()->height())
                        shownRow = row;
                }
                QVERIFY(shownRow);
                const int before = shownRow->mapTo(page.viewport(), QPoint()).y();
                bar->setValue(bar->value() + by);
                QCoreApplication::processEvents();
                QCOMPARE(shownRow->mapTo(page.viewport(), QPoint()).y(), before - by);
            }
        };
        scrollKeepsWhatShows(300, 12);
        if (QTest::currentTestFailed())
            return;
        rowsFollowEachOther();
        if (QTest::currentTestFailed())
            return;

        // Scrolled to the end, the last step's row is made and shows, at the timeline's end (the
        // rows are made as the loop turns: a loaded machine takes more turns to get there).
        QVERIFY(QTest::qWaitFor([&] {
            page.verticalScrollBar()->setValue(page.verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
            const AgentStepItem *end = steps->items().isEmpty() ? nullptr : steps->items().constLast();
            return end && end->log().id == logs.constLast().id && end->geometry().bottom() + 1 == steps->height()
                && !end->visibleRegion().isEmpty();
        }));
        AgentStepItem *last = steps->items().constLast();
        QCOMPARE(last->log().id, logs.constLast().id);
        QCOMPARE(last->geometry().bottom() + 1, steps->height());
        const QRect shown = last->visibleRegion().boundingRect();
        QVERIFY(!shown.isEmpty());
        QVERIFY2(steps->items().size() < 200, qPrintable(QString::number(steps->items().size())));
        rowsFollowEachOther();
        if (QTest::currentTestFailed())
            return;

        // Going back up, the rows above what shows are made as they come near.
        scrollKeepsWhatShows(-300, 12);
        if (QTest::currentTestFailed())
            return;
        rowsFollowEachOther();
        if (QTest::currentTestFailed())
            return;

        // Back at the top, the bar's handle dragged to its end by the mouse shows the last step.
        bar->setValue(0);
        QCoreApplication::processEvents();
        QPoint at = test::handleOf(bar);
        QTest::mousePress(bar, Qt::LeftButton, {}, at);
        for (; at.y() < bar->height() + 40; at.ry() += 40) {
            QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &move);
            QCoreApplication::processEvents();
        }
        QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), bar->maximum());
        last = steps->items().constLast();
        QCOMPARE(last->log().id, logs.constLast().id);
        const int lastBottom = last->mapTo(page.viewport(), QPoint(0, last->height())).y();
        QVERIFY2(lastBottom <= page.viewport()->height() && last->visibleRegion().boundingRect().height() == last->height(),
                 qPrintable(QStringLiteral("the last step ends %1 px down a view %2 px tall")
                                .arg(lastBottom).arg(page.viewport()->height())));
    }

    // A long log narrowed after a jump to its end: every row made shows its whole text, at any
    // width and wherever the page stands.
    void narrowedLongLogShowsRowsWhole()
    {
        QList<WorkLogEntry> logs;
        for (int i = 0; i < 125; ++i) {
            QString thought = QStringLiteral("Step %1: the tests of module %2 fail on one assertion.").arg(i).arg(i % 17);
            for (int more = 0; more < i % 6; ++more)
                thought += QStringLiteral(" The fixture builds its records in another order, so the comparison sees them shifted by one.");
            logs << step(WorkLogType::reasoning, thought) << step(WorkLogType::toolCall, QStringLiteral("pytest -q"))
                 << step(WorkLogType::toolResult, QStringLiteral("FAILED tests/test_order - assert 3 == 4\n"))
                 << step(WorkLogType::fileChange, QStringLiteral("Created src/module.py"));
        }
        const test::AnimationsOff animationsOff;
        LogPage logPage(logs, QSize(900, 700));
        QVERIFY(logPage.open());
        QScrollArea &page = logPage.page;
        AgentStepsContainer *steps = logPage.steps();
        QScrollBar *bar = page.verticalScrollBar();
        const auto wholeRows = [&](const char *where) {
            QCoreApplication::processEvents();
            for (AgentStepItem *item : steps->items()) {
                auto *box = qobject_cast<LogItemBox *>(item->box());
                QWidget *row = box->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
                const int needs = row->heightForWidth(row->width());
                QVERIFY2(row->height() >= needs && item->height() >= row->mapTo(item, QPoint(0, row->height())).y(),
                         qPrintable(QStringLiteral("%1: \"%2\" row %3 tall at %4, needs %5; step %6 tall")
                                        .arg(where, item->log().content.left(8)).arg(row->height()).arg(row->width())
                                        .arg(needs).arg(item->height())));
            }
        };
        bar->setValue(bar->value() + 3000);
        wholeRows("scrolled down");
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        bar->setValue(bar->maximum());
        wholeRows("at the end");
        for (const int width : {560, 400, 900}) {
            page.resize(width, 700);
            wholeRows("narrowed");
            for (int time = 0; time < 10; ++time) {
                bar->setValue(bar->value() - 400);
                wholeRows("scrolled up");
            }
        }
    }

    // A reply's work log with a step opened shows every step at any width: narrower, the opened
    // step's summary takes more lines, and the steps below it still show whole.
    void narrowerReplyShowsEveryStep()
    {
        const test::AnimationsOff animationsOff;
        QWidget page;
        page.resize(1000, 1600);
        MessageBubble::Fields fields;
        fields.message = ChatMessage{QUuid::createUuid(), ChatMessage::MessageRole::assistant,
                                     QStringLiteral("The build finished."), QDateTime::currentDateTime(), {}};
        fields.workLogs = QList<WorkLogEntry>{
            step(WorkLogType::toolCall, QStringLiteral("make all 2>&1 | tee logs/build.log")),
            step(WorkLogType::toolResult, repeated("[build] step: compiled a unit of the build in 57 ms\n", 20)),
            step(WorkLogType::fileChange, QStringLiteral("Created logs/build.log, output/part-01.txt, output/part-02.txt"))};
        auto *bubble = new MessageBubble(fields, &page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Placed as the thread's list places a reply: as tall as it asks to be at the width, and
        // again when it asks for another height.
        const auto place = [&](int width) {
            for (int pass = 0; pass < 10; ++pass) {
                QCoreApplication::processEvents();
                bubble->setGeometry(0, 0, width, bubble->heightForWidth(width));
            }
            QCoreApplication::processEvents();
        };
        place(900);
        auto *panel = page.findChild<CollapsibleWorkLogs *>();
        QVERIFY(panel);
        QTest::mouseClick(panel->header(), Qt::LeftButton);
        place(900);
        auto *box = qobject_cast<LogItemBox *>(panel->stepsContainer()->item(1)->box());
        QVERIFY(box);
        box->toggleExpanded();
        QVERIFY(box->isShowingDetail());
        for (const int width : {900, 500, 380, 900}) {
            place(width);
            const QWidget *last = panel->stepsContainer()->items().constLast();
            QVERIFY2(last->visibleRegion().boundingRect().size() == last->size(),
                     qPrintable(QStringLiteral("at %1: %2 of %3 shown, steps %4 tall").arg(width).arg(last->visibleRegion().boundingRect().height()).arg(last->height()).arg(panel->stepsContainer()->height())));
        }
    }

    void logRowOpensWithAShortEase()
    {
        ManualAnimationDriver animations;
        LogItemBox box(step(WorkLogType::toolResult, repeated("line of output\n", 6)));
        box.resize(500, 400);
        box.show();
        box.toggleExpanded();
        QVERIFY(box.isShowingDetail());
        animations.advance(96);
        QVERIFY(box.detailBox()->isMoving());
        QVERIFY(box.chevronTurn() > 0 && box.chevronTurn() < 1);
        animations.advance(80);
        QVERIFY(box.detailBox()->isMoving());
        animations.advance(48);
        QVERIFY(!box.detailBox()->isMoving());
        QCOMPARE(box.chevronTurn(), 1.0);
        QVERIFY(box.detailBox()->height() > 0);

        box.toggleExpanded();
        QVERIFY(!box.isShowingDetail());
        animations.finish();
        QVERIFY(box.detailBox()->isHidden());
        QCOMPARE(box.chevronTurn(), 0.0);
    }

    void finishedPanelOpensOnTap()
    {
        CollapsibleWorkLogs panel({step(WorkLogType::reasoning, QStringLiteral("think"))}, {}, {}, false);
        panel.show();
        // Folded, the panel is its header only: the steps are made when it first opens.
        QVERIFY(!panel.stepsContainer());
        QVERIFY(!panel.header()->isExpanded());
        panel.setLogs({panel.logs().at(0), step(WorkLogType::toolCall, QStringLiteral("make"))});
        panel.header()->click();
        QVERIFY(panel.stepsContainer()->isVisible());
        QVERIFY(panel.header()->isExpanded());
        QCOMPARE(panel.stepsContainer()->items().size(), 2);
        QCOMPARE(panel.stepsContainer()->items().at(1)->log().content, QStringLiteral("make"));
        panel.header()->click();
        QVERIFY(!panel.stepsContainer()->isVisible());
    }

    // A long live run: every step row is a summary line until the person opens it, and the
    // opened text is the step's latest, whatever changed while it was folded.
    void liveStepsBuildTheirTextWhenOpened()
    {
        QList<WorkLogEntry> logs;
        for (int i = 0; i < 400; ++i) {
            const WorkLogType type = i % 4 == 0 ? WorkLogType::toolCall
                : i % 4 == 1                    ? WorkLogType::toolResult
                : i % 4 == 2                    ? WorkLogType::fileChange
                                                : WorkLogType::reasoning;
            logs.append(step(type, QStringLiteral("step %1\n").arg(i) + repeated("output line\n", 8)));
        }
        MessageBubble::Fields fields;
        fields.message = ChatMessage{QUuid::createUuid(), ChatMessage::MessageRole::assistant, QStringLiteral("Work"),
                                     QDateTime::currentDateTime(), {}};
        fields.workLogs = logs;
        fields.isStreaming = true;
        MessageBubble bubble(fields);
        bubble.resize(700, 800);
        bubble.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bubble));
        WorkLogPanel *panel = bubble.workLogPanel();
        QVERIFY(panel && panel->isExpanded());
        const QList<AgentStepItem *> items = panel->stepsContainer()->items();
        QCOMPARE(items.size(), 400);
        QVERIFY(bubble.findChildren<QScrollArea *>().isEmpty());
        // The panel's own body is the only folding box.
        QCOMPARE(bubble.findChildren<FoldingBox *>().size(), 1);

        // A step's result changes while its row is folded, another one after it was opened
        // and folded again: each shows its new text when opened.
        auto box = [&](int index) { return qobject_cast<LogItemBox *>(items.at(index)->box()); };
        box(5)->toggleExpanded();
        box(5)->toggleExpanded();
        logs[5] = logs.at(5).withOutput(QStringLiteral("done"));
        logs[5].content = QStringLiteral("changed after folding\n") + repeated("x", 60);
        logs[9].content = QStringLiteral("changed while folded\n") + repeated("y", 60);
        fields.workLogs = logs;
        bubble.setFields(fields);
        QCOMPARE(panel->stepsContainer()->items(), items);
        QCOMPARE(bubble.findChildren<QScrollArea *>().size(), 1);

        for (const int index : {5, 9, 202}) {
            LogItemBox *opened = box(index);
            QVERIFY(!opened->detailBox() || !opened->isShowingDetail());
            opened->toggleExpanded();
            QVERIFY(opened->isShowingDetail());
            QVERIFY(opened->detailBox()->isVisible());
            const auto *text = opened->detailBox()->findChild<StepTextView *>();
            QVERIFY(text);
            QCOMPARE(text->text(), logs.at(index).content);
            opened->toggleExpanded();
        }
        QCOMPARE(bubble.findChildren<QScrollArea *>().size(), 3);
    }

    // A live event hands every step over again: rows whose step did not change are left alone.
    void unchangedStepsAreNotRedone()
    {
        QList<WorkLogEntry> logs;
        for (int i = 0; i < 6; ++i)
            logs.append(step(WorkLogType::toolResult, QStringLiteral("result %1 ").arg(i) + repeated("r", 60)));
        WorkLogsView panel(logs, true, true);
        panel.resize(600, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCoreApplication::processEvents();

        struct LayoutRequests : QObject {
            QHash<QObject *, int> counts;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::LayoutRequest)
                    ++counts[watched];
                return false;
            }
        } requests;
        const QList<AgentStepItem *> items = panel.stepsContainer()->items();
        for (AgentStepItem *item : items)
            item->installEventFilter(&requests);

        panel.setLogs(QList<WorkLogEntry>(logs));
        logs[3] = logs.at(3).withOutput(QStringLiteral("exit 0"));
        logs[3].content += QStringLiteral(" and more");
        panel.setLogs(logs);
        QCoreApplication::processEvents();
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(requests.counts.value(items.at(i)) > 0, i == 3);
        QCOMPARE(LogItemBox::displayText(qobject_cast<LogItemBox *>(items.at(3)->box())->log()),
                 LogItemBox::displayText(logs.at(3)));
    }
};

QTEST_MAIN(WorkLogViews)
#include "tst_work_log_views.moc"
