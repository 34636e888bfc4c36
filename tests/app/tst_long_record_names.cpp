// The pages of an agent, an environment and a planned task opened on a record whose name is
// 100,000 characters long: each opens, its title shows the name's start and "…" (what a title of
// a few lines holds, never the whole name laid out), and nothing of the page reaches past the
// window.
#include "StoreFixture.h"

#include "agents/AgentDetailView.h"
#include "environments/EnvironmentDetailView.h"
#include "schedules/ScheduleDetailView.h"

#include "platform/NotificationBus.h"
#include "platform/Text.h"
#include "platform/ui/NameFit.h"
#include "platform/ui/StyleSheet.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"
#include "service/SchedulesManager.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QtTest>
#include "PatientWaits.h"

#include <memory>

using namespace brevanto;
using brevanto::test::StoreFixture;

namespace {

QString repeatedTo(const QString &phrase, qsizetype units)
{
    QString out;
    while (out.size() < units)
        out += phrase;
    return out.first(units).trimmed();
}

} // namespace

class LongRecordNamesTest : public QObject {
    Q_OBJECT

    StoreFixture f;

private Q_SLOTS:
    void initTestCase() { StoreFixture::useTemporaryDataRoot(); }
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void pagesShowTheStartOfALongName_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("name");
        const QString devanagari = repeatedTo(QString::fromUtf8("उत्तरी क्षेत्र के लिए तिमाही राजस्व पूर्वानुमान "), 100000);
        const QString hebrew = repeatedTo(QString::fromUtf8("סיכום רבעוני של ההכנסות והתחזית לדירקטוריון "), 100000);
        QTest::newRow("agent, Devanagari") << "agent" << devanagari;
        QTest::newRow("environment, Devanagari") << "environment" << devanagari;
        QTest::newRow("planned task, Hebrew") << "schedule" << hebrew;
    }
    void pagesShowTheStartOfALongName()
    {
        QFETCH(QString, page);
        QFETCH(QString, name);
        NotificationBus bus;
        AgentsManager agents;
        EnvironmentsManager environments;
        SchedulesManager schedules;
        QWidget window;
        window.resize(1000, 800);
        std::unique_ptr<QWidget> screen;
        if (page == QLatin1String("agent"))
            screen = std::make_unique<AgentDetailView>(agents, bus, Agent::fromJson(QJsonObject{{"id", "a"}, {"name", name}}));
        else if (page == QLatin1String("environment"))
            screen = std::make_unique<EnvironmentDetailView>(
                environments, bus, AgentEnvironment::fromJson(QJsonObject{{"id", "e"}, {"name", name}}), nullptr);
        else
            screen = std::make_unique<ScheduleDetailView>(
                Schedule::fromJson(QJsonObject{{"id", "s"}, {"name", name}, {"task", "Summarise the day"},
                                               {"environmentId", "e"}, {"scheduleType", "recurring"},
                                               {"cronExpression", "0 9 * * 1-5"}, {"timezone", "UTC"},
                                               {"enabled", true}, {"createdAt", "2026-01-01T00:00:00Z"}}),
                schedules);
        screen->setParent(&window);
        screen->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The title: the wrapped label that shows the name's start.
        QLabel *title = nullptr;
        for (QLabel *label : screen->findChildren<QLabel *>())
            if (label->wordWrap() && label->isVisible() && !label->text().isEmpty() && name.startsWith(label->text().left(20)))
                title = label;
        QVERIFY(title);
        const QString shown = title->text();
        QVERIFY2(shown.endsWith(u'…'), qPrintable(QStringLiteral("%1 characters shown").arg(shown.size())));
        QVERIFY(name.startsWith(shown.chopped(1)));
        QVERIFY2(text::graphemeCount(shown) <= NameFit::longestWrapped + 1, qPrintable(QString::number(shown.size())));

        auto *scroll = screen->findChild<QScrollArea *>();
        QVERIFY(scroll);
        QTRY_VERIFY2(scroll->widget()->width() <= scroll->viewport()->width(),
                     qPrintable(QStringLiteral("a page %1 px wide in %2").arg(scroll->widget()->width()).arg(scroll->viewport()->width())));
        const QRect box(title->mapTo(&window, QPoint(0, 0)), title->size());
        QVERIFY2(box.right() < window.width(), qPrintable(QString::number(box.right())));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StyleSheet::install(app);
    LongRecordNamesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_long_record_names.moc"
