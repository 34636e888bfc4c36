// The pages of an agent, an environment and a planned task opened on a record whose name,
// description, instructions, set-up script or variable name is far longer than a page shows: each
// opens, shows the text's start and "…" (never the whole text laid out), and nothing of the page
// reaches past the window.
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
#include <QJsonArray>
#include <QLabel>
#include <QScrollArea>
#include <QtTest>
#include "PatientWaits.h"

#include <memory>

using namespace brevanto;
using brevanto::test::StoreFixture;

namespace {

// Appends the whole phrase until the text has at least `units` UTF-16 units, then cuts it to
// exactly that many and trims the ends, so the result can be a little shorter. "ab " with 7 units
// grows to 9, then is cut to "ab ab a". The phrase must not be empty, or the loop would never end.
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

    // A name, a description or a planned task's instructions of 100,000 characters: the page
    // opens and shows the text's start and "…" (the name what a title of a few lines holds, the
    // others what a page shows whole), never the whole text laid out.
    void pagesShowTheStartOfALongText_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        // Each phrase ends in a space so that its repeats stay separate words, which gives a
        // wrapped label places to break the line.
        const QString devanagari = repeatedTo(QString::fromUtf8("उत्तरी क्षेत्र के लिए तिमाही राजस्व पूर्वानुमान "), 100000);
        const QString hebrew = repeatedTo(QString::fromUtf8("סיכום רבעוני של ההכנסות והתחזית לדירקטוריון "), 100000);
        // The couple is one visible character made of several joined code points, so a limit in
        // characters and one in UTF-16 units come out far apart here.
        const QString emoji = repeatedTo(QString::fromUtf8("👩🏽‍❤️‍👨🏿 כל יום 📊 "), 100000);
        QTest::newRow("agent, Devanagari name") << "agent" << "name" << devanagari;
        QTest::newRow("environment, Devanagari name") << "environment" << "name" << devanagari;
        QTest::newRow("planned task, Hebrew name") << "schedule" << "name" << hebrew;
        QTest::newRow("agent, Devanagari description") << "agent" << "description" << devanagari;
        QTest::newRow("agent, emoji description") << "agent" << "description" << emoji;
        QTest::newRow("environment, Hebrew description") << "environment" << "description" << hebrew;
        QTest::newRow("environment, emoji description") << "environment" << "description" << emoji;
        QTest::newRow("planned task, Hebrew description") << "schedule" << "description" << hebrew;
        QTest::newRow("planned task, Devanagari instructions") << "schedule" << "task" << devanagari;
        QTest::newRow("planned task, emoji instructions") << "schedule" << "task" << emoji;
        // An environment's set-up script of 1 MB (shown as code), and a variable's name.
        QString script;
        // Adds whole lines, so the script ends with a line break just past 1,000,000 units. `arg`
        // fills both "%1" marks with the same number.
        for (int line = 1; script.size() < 1000 * 1000; ++line)
            script += QStringLiteral("apt-get install -y package-%1 && echo \"installed %1\"\n").arg(line);
        QTest::newRow("environment, set-up script") << "environment" << "setupScripts" << script;
        QTest::newRow("environment, Hebrew variable name") << "environment" << "variable" << hebrew;
    }
    void pagesShowTheStartOfALongText()
    {
        QFETCH(QString, page);
        QFETCH(QString, field);
        QFETCH(QString, text);
        NotificationBus bus;
        AgentsManager agents;
        EnvironmentsManager environments;
        SchedulesManager schedules;
        QWidget window;
        window.resize(1000, 800);
        // The short name keeps the record complete when another field is the long one. When the
        // field is "name", the insert below replaces it, so exactly one value is long in each row.
        QJsonObject record{{"name", QStringLiteral("Standup notes")}};
        // Two fields are not plain strings: the script goes in as a list of one, and "variable" is
        // no key of the record but stands for the key of a single environment variable.
        if (field == QLatin1String("setupScripts"))
            record.insert(field, QJsonArray{text});
        else if (field == QLatin1String("variable"))
            record.insert("environmentVariables", QJsonArray{QJsonObject{{"key", text}, {"value", "1"}}});
        else
            record.insert(field, text);
        // Declared after the window and so destroyed before it. The screen then leaves its
        // parent's children first, and the window does not delete it a second time.
        std::unique_ptr<QWidget> screen;
        if (page == QLatin1String("agent")) {
            record.insert("id", "a");
            screen = std::make_unique<AgentDetailView>(agents, bus, Agent::fromJson(record));
        } else if (page == QLatin1String("environment")) {
            record.insert("id", "e");
            screen = std::make_unique<EnvironmentDetailView>(environments, bus, AgentEnvironment::fromJson(record), nullptr);
        } else {
            QJsonObject schedule{{"id", "s"}, {"task", "Summarise the day"}, {"environmentId", "e"},
                                 {"scheduleType", "recurring"}, {"cronExpression", "0 9 * * 1-5"}, {"timezone", "UTC"},
                                 {"enabled", true}, {"createdAt", "2026-01-01T00:00:00Z"}};
            // The record's values go in last and win: a long "task" replaces "Summarise the day",
            // while the other rows keep that short one.
            for (auto it = record.constBegin(); it != record.constEnd(); ++it)
                schedule.insert(it.key(), it.value());
            screen = std::make_unique<ScheduleDetailView>(Schedule::fromJson(schedule), schedules);
        }
        // Must come before `window.show()`: a child given to a window that is already visible
        // stays hidden until it is shown itself. No layout holds it, so its size is set by hand.
        screen->setParent(&window);
        screen->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The wrapped label that shows the text's start.
        QLabel *shownIn = nullptr;
        // Compares only the first 20 units, since the label ends in "…" and not like the text.
        // Empty labels are left out because every text starts with an empty string. If several
        // labels match, the last one counts.
        for (QLabel *label : screen->findChildren<QLabel *>())
            if (label->wordWrap() && label->isVisible() && !label->text().isEmpty() && text.startsWith(label->text().left(20)))
                shownIn = label;
        QVERIFY(shownIn);
        const QString shown = shownIn->text();
        QVERIFY2(shown.endsWith(u'…'), qPrintable(QStringLiteral("%1 characters shown").arg(shown.size())));
        // "…" is a single UTF-16 unit, so dropping one leaves just the text's own start.
        QVERIFY(text.startsWith(shown.chopped(1)));
        // The limit follows the field: the script has that of a code block, a name or variable
        // name that of a wrapped title, and a description or instructions that of a paragraph.
        const qsizetype longest = field == QLatin1String("setupScripts") ? NameFit::longestBlock
            : field == QLatin1String("name") || field == QLatin1String("variable") ? NameFit::longestWrapped
                                                                                  : NameFit::longestParagraph;
        // Counted in visible characters, with one more for the "…". The failure message gives
        // UTF-16 units, which can be the larger number for emoji.
        QVERIFY2(text::graphemeCount(shown) <= longest + 1, qPrintable(QString::number(shown.size())));

        auto *scroll = screen->findChild<QScrollArea *>();
        QVERIFY(scroll);
        // Tried again for a while, because the layout may need some turns of the event loop to
        // settle.
        QTRY_VERIFY2(scroll->widget()->width() <= scroll->viewport()->width(),
                     qPrintable(QStringLiteral("a page %1 px wide in %2").arg(scroll->widget()->width()).arg(scroll->viewport()->width())));
        // The label's position is relative to its own parent, so it is mapped to the window first.
        // `right()` is the last pixel inside: in a window of 1000, 999 passes and 1000 fails.
        const QRect box(shownIn->mapTo(&window, QPoint(0, 0)), shownIn->size());
        QVERIFY2(box.right() < window.width(), qPrintable(QString::number(box.right())));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Installed before any page is built, so that the widths measured are those of the styled
    // widgets.
    StyleSheet::install(app);
    LongRecordNamesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_long_record_names.moc"
