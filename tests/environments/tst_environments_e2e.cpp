// The environment screens end to end against the service's stand-in: create an environment with
// a variable, a secret and an MCP server, open it again, and find the secret kept but not shown.

#include "ApiKeyScope.h"
#include "EnvironmentRoutes.h"
#include "StandinService.h"

#include "app/state/MacNotifications.h"
#include "environments/EnvironmentDetailView.h"
#include "environments/EnvironmentEditView.h"
#include "environments/EnvironmentsView.h"
#include "platform/NotificationBus.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/RecordRow.h"
#include "service/APIClient.h"
#include "service/EnvironmentsManager.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include "PatientWaits.h"

using namespace brevanto;
using Section = EnvironmentEditorModel::Section;

namespace {

// Looks through all descendants by exact text. isVisible() also needs every ancestor to be shown,
// so a button inside a hidden container is passed over. Null comes back when nothing matches, and
// the calls below click the result directly, so the button has to be on screen first.
QToolButton *button(QWidget *in, const QString &text)
{
    for (QToolButton *candidate : in->findChildren<QToolButton *>())
        if (candidate->text() == text && candidate->isVisible())
            return candidate;
    return nullptr;
}

// The order is that of the findChildren walk, and the test depends on it: with one variable and
// one secret row open, index 0 is the variable and index 1 the secret.
QList<QLineEdit *> fields(QWidget *in, const QString &placeholder)
{
    QList<QLineEdit *> out;
    for (QLineEdit *field : in->findChildren<QLineEdit *>())
        if (field->placeholderText() == placeholder && field->isVisible())
            out.append(field);
    return out;
}

// processEvents() alone may leave deleteLater() objects alive when no event loop is running, so
// deferred deletes are sent explicitly first. Three rounds allow for handlers that post further
// events.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace

// Keeps only a reference to the service, so the service has to outlive the test object; main()
// declares it first.
class EnvironmentsEndToEndTest : public QObject {
    Q_OBJECT

    standin::StandinService &m_service;

public:
    explicit EnvironmentsEndToEndTest(standin::StandinService &service)
        : m_service(service)
    {
    }

private Q_SLOTS:
    void createReopenAndKeepTheSecret()
    {
        // Declared first and so destroyed last, after the view and store. The same user name is
        // used at the end to look up the stored record.
        test::ApiKeyScope apiKey(m_service.apiKeyFor(QStringLiteral("user-e2e")));
        NotificationBus bus;
        EnvironmentsManager store;
        EnvironmentsView view(store, bus);
        view.resize(1100, 900);
        view.show();
        view.setOnScreen(true);
        // Waits for the one row the list starts with, so that the later count of 2 means exactly
        // one environment was added.
        QTRY_COMPARE(view.rows().size(), 1);

        // The editor is read from the stack right after the post, with no wait, so the
        // notification has to be handled before post() returns.
        bus.post(MacNotification::macEnvironmentsMenu, {{MacNotificationKey::action, "newEnvironment"}});
        auto *editor = qobject_cast<EnvironmentEditView *>(view.stack()->top());
        QVERIFY(editor);
        QTest::keyClicks(editor->nameField(), "Data lab");
        // The headers are pressed before the Add buttons are looked up, because button() finds
        // visible ones only.
        for (Section section : {Section::variables, Section::secrets, Section::mcpServers})
            editor->pressSectionHeader(section);
        settle();
        button(editor, "Add Variable")->click();
        button(editor, "Add Secret")->click();
        button(editor, "Add MCP Server")->click();
        settle();
        QList<QLineEdit *> keys = fields(editor, "Key");
        // One key field for the variable and one for the secret; the MCP server row adds none.
        // Checking the count first keeps the indexing below in range.
        QCOMPARE(keys.size(), 2);
        QTest::keyClicks(keys.at(0), "MODE");
        QTest::keyClicks(fields(editor, "Value").at(0), "batch");
        QTest::keyClicks(keys.at(1), "API_TOKEN");
        QTest::keyClicks(fields(editor, "Value").at(1), "s3cret");
        QTest::keyClicks(fields(editor, "Server name").at(0), "files");
        QTest::keyClicks(fields(editor, "Command (e.g., npx @modelcontextprotocol/server-fs)").at(0), "npx fs");
        bus.post(MacNotification::macEnvironmentEditSave);
        // Saving finishes asynchronously. From here on the editor pointer is only compared, not
        // dereferenced, as the editor may be gone once it leaves the stack.
        QTRY_VERIFY(view.stack()->top() != editor);
        QTRY_COMPARE(view.rows().size(), 2);

        // Reopen it: the secret is kept on the service, shown as set and never as a value.
        RecordRow *created = nullptr;
        // Found by title, so the test does not depend on how the list is sorted.
        for (RecordRow *row : view.rows())
            if (row->title() == QLatin1String("Data lab"))
                created = row;
        QVERIFY(created);
        created->click();
        EnvironmentDetailView *detail = view.detail();
        QVERIFY(detail);
        QTRY_COMPARE(detail->sectionTitles(),
                     (QStringList{"Runtime Versions", "Environment Variables", "Secrets", "MCP Servers"}));
        bus.post(MacNotification::macEnvironmentEditRequested);
        auto *reopened = qobject_cast<EnvironmentEditView *>(view.stack()->top());
        QVERIFY(reopened);
        reopened->pressSectionHeader(Section::secrets);
        settle();
        // One secret was saved, so the first match is the right field.
        QLineEdit *secret = reopened->findChild<QLineEdit *>(QStringLiteral("secretValue"));
        QVERIFY(secret);
        QCOMPARE(secret->text(), QString());
        QCOMPARE(secret->placeholderText(), QStringLiteral("Enter new value"));
        // isHidden() reports the marker's own state, whatever its ancestors do.
        QVERIFY(!secret->findChild<QLabel *>(QStringLiteral("setMarker"))->isHidden());
        // Index 0 is the secret this time, because only the secrets section was pressed open and
        // MODE is not among the visible fields.
        QCOMPARE(fields(reopened, "Key").at(0)->text(), QStringLiteral("API_TOKEN"));
        // Searches the line edits directly instead of through fields(), so hidden ones are checked
        // too.
        for (QLineEdit *field : reopened->findChildren<QLineEdit *>())
            QVERIFY(!field->text().contains(QStringLiteral("s3cret")));

        // Saving without touching it keeps it: the stand-in still holds the value.
        bus.post(MacNotification::macEnvironmentEditSave);
        QTRY_VERIFY(view.stack()->top() == detail);
        // The store is read directly below, so any reload has to finish first.
        QTRY_VERIFY(!store.isLoading());
        QString id;
        for (const AgentEnvironment &environment : store.environments())
            if (environment.name == QLatin1String("Data lab"))
                id = environment.id;
        const QJsonObject *stored = m_service.routes<standin::EnvironmentRoutes>()->find(QStringLiteral("user-e2e"), id);
        QVERIFY(stored);
        // Compares the whole array, so a lost value, a blank one or a duplicated entry would each
        // fail.
        QCOMPARE(stored->value("secrets").toArray(),
                 (QJsonArray{QJsonObject{{"key", "API_TOKEN"}, {"value", "s3cret"}}}));
        QCOMPARE(stored->value("mcpServers").toArray().first().toObject().value("command").toString(),
                 QStringLiteral("npx fs"));
    }
};

// The data root is set before the application and the client exist, so nothing starts with another
// path. Port 0 lets the system pick a free port, which listen() returns for the endpoint. The test
// needs the service in its constructor, hence qExec() here in place of QTEST_MAIN.
int main(int argc, char **argv)
{
    QTemporaryDir data;
    qputenv("BREVANTO_DATA_ROOT", data.path().toUtf8());
    QApplication app(argc, argv);
    standin::StandinService service(QStringLiteral("demo-e2e"));
    const quint16 port = service.listen(QHostAddress::LocalHost, 0);
    APIClient::shared().setEndpoint(QStringLiteral("http://127.0.0.1:") + QString::number(port));
    EnvironmentsEndToEndTest test(service);
    return QTest::qExec(&test, argc, argv);
}
#include "tst_environments_e2e.moc"
