#include "ApiKeyScope.h"
#include "LoopbackServer.h"
#include "ManualClock.h"

#include "thread_screen/MessageListView.h"

#include "platform/Console.h"
#include "service/APIClient.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace brevanto;
using namespace brevanto::test;

// The thread's list is where a reply's report leaves the bubble: the threads store sends it to
// the service, and the bubble thanks the person only when the service took it.
class MessageListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<ManualClock> clock;
    std::optional<ApiKeyScope> apiKey;
    QStringList consoleLines;
    QTemporaryDir dataRoot;

private Q_SLOTS:
    void initTestCase() { qputenv("BREVANTO_DATA_ROOT", dataRoot.path().toUtf8()); }

    void init()
    {
        server = std::make_unique<LoopbackServer>();
        clock = std::make_unique<ManualClock>();
        apiKey.emplace(QStringLiteral("key-1"));
        APIClient::shared().setEndpoint(server->baseUrl());
        consoleLines.clear();
        Console::setSink([this](const QString &line) { consoleLines.append(line); });
    }
    void cleanup()
    {
        Console::setSink({});
        apiKey.reset();
        clock.reset();
        server.reset();
    }

    void reportGoesOutThroughTheStore_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("thanked");
        QTest::newRow("taken") << 200 << true;
        QTest::newRow("refused") << 400 << false;
        // The service may have kept a report it failed to answer: it is not sent twice.
        QTest::newRow("server error") << 503 << false;
    }
    void reportGoesOutThroughTheStore()
    {
        QFETCH(int, status);
        QFETCH(bool, thanked);
        server->enqueue("POST", "/v1/reports",
                        status == 200 ? ScriptedAnswer::json(200, QJsonObject{{"success", true}, {"reportId", "r1"}})
                                      : ScriptedAnswer::text(status, "no"));

        MessageListView list;
        list.resize(800, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        MessageListView::Row row;
        row.id = QStringLiteral("m1");
        row.bubble.message.role = ChatMessage::MessageRole::assistant;
        row.bubble.message.content = QStringLiteral("<hidden>ctx</hidden>The answer is 4.");
        row.bubble.threadId = QStringLiteral("thr_1");
        list.setRows({row});
        MessageBubble *bubble = list.bubble(QStringLiteral("m1"));
        QVERIFY(bubble);

        bubble->openReportDialog();
        // The dialog is a layer of the window, not of the bubble.
        auto *dialog = list.findChild<QMessageBox *>(QStringLiteral("reportDialog"));
        QVERIFY(dialog);
        QAbstractButton *inaccurate = nullptr;
        for (QAbstractButton *button : dialog->buttons()) {
            if (button->text() == QLatin1String("Inaccurate or misleading"))
                inaccurate = button;
        }
        QVERIFY(inaccurate);
        inaccurate->click();
        QVERIFY(server->waitForRequests(1));

        if (thanked) {
            QTRY_VERIFY(bubble->showReportConfirmation());
            QVERIFY(consoleLines.isEmpty());
        } else {
            QTRY_COMPARE(consoleLines.size(), 1);
            QVERIFY(consoleLines.at(0).startsWith(QStringLiteral("Failed to submit report: ")));
            QVERIFY(!bubble->showReportConfirmation());
        }
        QCOMPARE(server->requestCount(), 1);
        const RecordedRequest &sent = server->requests().at(0);
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer key-1"));
        QCOMPARE(QJsonDocument::fromJson(sent.body).object(),
                 (QJsonObject{{"threadId", "thr_1"},
                              {"messageContent", "The answer is 4."},
                              {"reason", "Inaccurate or misleading"},
                              {"category", "inaccurate"}}));
    }
};

QTEST_MAIN(MessageListTest)
#include "tst_message_list.moc"
