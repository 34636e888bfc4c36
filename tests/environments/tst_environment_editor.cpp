/*
 * Drives EnvironmentEditorModel without widgets against a scripted HTTP server, checking how a
 * record becomes form state and which JSON leaves on save. A typical test scripts the answers,
 * builds an EnvironmentsManager and a model over it, calls load(), changes rows and awaits save().
 * It then compares recorded request bodies, the request log, the finished signal and the store.
 * Answers have to be scripted before the save that needs them. Records come from JSON files under
 * the directory in BREVANTO_TEST_FIXTURES, so that variable must be set for the run.
 */
#include "StoreFixture.h"

#include "environments/EnvironmentEditorModel.h"
#include "service/EnvironmentsManager.h"

#include <QSignalSpy>
#include "PatientWaits.h"

using namespace brevanto;
using namespace brevanto::test;

namespace {

using Section = EnvironmentEditorModel::Section;
using SecretState = EnvironmentEditorModel::SecretState;

// A file that cannot be opened ends the whole run through qFatal. Returning an empty object
// instead would look like a record with nothing set, and a test could then compare the wrong
// thing.
QJsonObject fixtureJson(const QString &name)
{
    QFile file(qEnvironmentVariable("BREVANTO_TEST_FIXTURES") + QStringLiteral("/environments/") + name
               + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Goes through AgentEnvironment::fromJson, so tests using it also depend on that decoding. A test
// that needs the JSON itself, such as an expected body, takes fixtureJson() instead.
AgentEnvironment fixture(const QString &name)
{
    return AgentEnvironment::fromJson(fixtureJson(name));
}

// The reply holds nothing but id and name. Whatever else turns up in a request sent after such a
// reply therefore came from the form and not from the service.
QJsonObject answer(const QString &id, const QString &name)
{
    return QJsonObject{{"environment", QJsonObject{{"id", id}, {"name", name}}}};
}

// Expected bodies are written as text and compared as QJsonObject, so the order of keys does not
// matter while the order of array elements does. A typing error in the literal aborts the run
// instead of comparing an empty object.
QJsonObject parsed(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad JSON in test: %s", qPrintable(error.errorString()));
    return document.object();
}

// The reference points into model.secrets and holds only until that list changes, so copy the id
// out at once, as secretRowCycle() does. With two rows of the same key the first one wins. qFatal
// does not return, hence no return statement after the loop.
const EnvironmentSecret &secretNamed(const EnvironmentEditorModel &model, const QString &key)
{
    for (const EnvironmentSecret &secret : model.secrets)
        if (secret.key == key)
            return secret;
    qFatal("no secret %s", qPrintable(key));
}

} // namespace

class EnvironmentEditorTest : public QObject {
    Q_OBJECT

    StoreFixture f;

private Q_SLOTS:
    // Qt Test calls this once before the tests, while init() and cleanup() surround each test
    // function and each data row. The exact comparisons of f.log() rely on setUp() starting with
    // an empty request log.
    void initTestCase() { StoreFixture::useTemporaryDataRoot(); }
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void loadTable_data()
    {
        QTest::addColumn<QString>("fixtureName");
        // Seven runtime slots joined by '|', with empty slots kept. "3.11|20|||||8.2" fills the
        // first, second and last slot, and "||||||" means that all seven are empty.
        QTest::addColumn<QString>("versions");
        QTest::addColumn<bool>("internetAccess");
        QTest::addColumn<QString>("counts"); // variables/secrets/servers/scripts/files/system packages
        // The number of secret rows in the stored state, and next to it the ids of the servers
        // that show a stored token. The two are checked apart because secrets and tokens follow
        // different rules when sent.
        QTest::addColumn<int>("storedSecrets");
        QTest::addColumn<QStringList>("storedTokens");
        QTest::addColumn<QString>("dockerfile");

        // The counts "2/1/2/2/1/2" mean two variables, one secret, two servers, two scripts, one
        // file and two system packages. Only one of the two servers, srv-http, has a stored token.
        QTest::newRow("whole configuration: runtimes win over package versions")
            << "full" << "3.11|20|||||8.2" << true << "2/1/2/2/1/2" << 1 << QStringList{"srv-http"}
            << "RUN echo hi\n";
        QTest::newRow("empty runtimes: package versions")
            << "package_versions" << "3.9||||||" << false << "0/0/0/0/0/0" << 0 << QStringList() << "";
        QTest::newRow("every runtime taken out: none, not the defaults")
            << "no_runtimes" << "||||||" << true << "0/0/0/0/0/0" << 0 << QStringList() << "";
        QTest::newRow("no versions anywhere: the defaults, internet off")
            << "bare" << "3.12|22|1.23|stable|21|3.3|" << false << "0/0/0/0/0/0" << 0 << QStringList() << "";
        // An empty fixture name leaves the optional unset, which puts the model into create mode.
        // Its runtime slots stay empty, unlike those of the "bare" record, which get the defaults.
        QTest::newRow("create mode: empty form, internet on") << "" << "||||||" << true << "0/0/0/0/0/0" << 0 << QStringList()
                                                 << "";
    }
    void loadTable()
    {
        QFETCH(QString, fixtureName);
        QFETCH(QString, versions);
        QFETCH(bool, internetAccess);
        QFETCH(QString, counts);
        QFETCH(int, storedSecrets);
        QFETCH(QStringList, storedTokens);
        QFETCH(QString, dockerfile);

        EnvironmentsManager store;
        // Unset means that a new environment is being created, set means that this record is being
        // edited.
        std::optional<AgentEnvironment> editing;
        if (!fixtureName.isEmpty())
            editing = fixture(fixtureName);
        EnvironmentEditorModel model(store, editing);
        model.load();

        // Joining the slots into one string lets a single QCOMPARE report them together, so a
        // version that landed in the wrong slot is visible in the failure text.
        QStringList loadedVersions(model.versions.begin(), model.versions.end());
        QCOMPARE(loadedVersions.join('|'), versions);
        QCOMPARE(model.internetAccess, internetAccess);
        const QString loadedCounts = QStringLiteral("%1/%2/%3/%4/%5/%6")
                                         .arg(model.environmentVariables.size())
                                         .arg(model.secrets.size())
                                         .arg(model.mcpServers.size())
                                         .arg(model.setupScripts.size())
                                         .arg(model.documentation.size())
                                         .arg(model.systemPackages.size());
        QCOMPARE(loadedCounts, counts);
        int stored = 0;
        // std::as_const makes the loop use const iterators, so a shared Qt container is not
        // detached just for reading. The state is asked for by row id, since the row itself does
        // not tell whether its value is stored.
        for (const EnvironmentSecret &secret : std::as_const(model.secrets))
            stored += model.secretState(secret.id) == SecretState::stored ? 1 : 0;
        QCOMPARE(stored, storedSecrets);
        QStringList tokens;
        for (const McpServer &server : std::as_const(model.mcpServers))
            if (model.showsStoredToken(server.id))
                tokens.append(server.id);
        QCOMPARE(tokens, storedTokens);
        QCOMPARE(model.dockerfileExtensions, dockerfile);
        // Checked for each data row: only the runtimes section starts open, whatever the record
        // holds, so a filled section does not open by itself.
        QVERIFY(model.isExpanded(Section::runtimes));
        for (Section closed : {Section::packages, Section::variables, Section::secrets, Section::mcpServers,
                               Section::setupScripts, Section::contextFiles, Section::dockerfile})
            QVERIFY(!model.isExpanded(closed));
    }

    // A second load() on the same model must leave the form alone. If it read the record again,
    // the typed name would be lost and the secret would fall back from editable to stored.
    void loadRunsOncePerOpening()
    {
        EnvironmentsManager store;
        EnvironmentEditorModel model(store, fixture("full"));
        model.load();
        model.name = QStringLiteral("Typed");
        const QString secretId = model.secrets.first().id;
        // Secret values are set through the model and not on the row, because the call also moves
        // the row from the stored state to the editable one.
        model.setSecretValue(secretId, QStringLiteral("new"));
        model.load();
        QCOMPARE(model.name, QStringLiteral("Typed"));
        QCOMPARE(model.secrets.first().value, QStringLiteral("new"));
        QCOMPARE(model.secretState(secretId), SecretState::editable);
    }

    void unchangedEditSendsTheWholeFormWithoutStoredSecrets()
    {
        f.server->always("PUT", "/v1/environments/env-full", ScriptedAnswer::json(200, answer("env-full", "Data lab")));
        EnvironmentsManager store;
        EnvironmentEditorModel model(store, fixture("full"));
        model.load();
        // A QSignalSpy counts only what is emitted after it was made, so it has to exist before
        // save() starts.
        QSignalSpy finished(&model, &EnvironmentEditorModel::finished);
        await(model.save());

        QCOMPARE(finished.size(), 1);
        QCOMPARE(f.log(), QStringList{"PUT /v1/environments/env-full"});
        // The expected body is kept in a fixture file of its own. Whole objects are compared, so a
        // key too many fails the test just like a missing one.
        const QJsonObject expected = fixtureJson("full_unchanged_edit_body");
        QCOMPARE(StoreFixture::bodyOf(f.server->requests().first()), expected);
    }

    void editDropsEmptyEntriesAndKeepsBlankOnes()
    {
        f.server->always("PUT", "/v1/environments/env-bare", ScriptedAnswer::json(200, answer("env-bare", "Bare")));
        EnvironmentsManager store;
        EnvironmentEditorModel model(store, fixture("bare"));
        model.load();
        // The expected body below has no "description" key: an emptied description is left out,
        // not sent as an empty string.
        model.description.clear();
        // The "bare" record loads with default versions such as 3.12 and 22. They are blanked here
        // so that "runtimes" goes out as an empty object, which is still sent and not left out.
        model.versions.fill(QString());
        model.addEnvironmentVariable(); // nothing typed: dropped
        model.addSecret(); // nothing typed: dropped
        model.addSetupScript(); // empty: dropped
        model.addSetupScript();
        // A single space counts as content. The script is kept and sent untrimmed as " ", while
        // the untouched one added before it is dropped.
        model.setupScripts.last().value = QStringLiteral(" ");
        model.addContextFile(); // nothing typed: dropped
        model.addContextFile();
        model.documentation.last().name = QStringLiteral("notes.txt");
        // The package row stays without a name, so the body still has an empty "packages" object
        // and no node list in it.
        model.addPackage(EnvironmentEditorModel::PackageList::node);
        model.addMcpServer(); // an unnamed server is sent too
        await(model.save());

        const QJsonObject body = StoreFixture::bodyOf(f.server->requests().first());
        // Row ids are given when a row is added and are not known beforehand, so they are read
        // from the model and put into the expected text through %1 and %2.
        const QString serverId = model.mcpServers.first().id;
        const QString fileId = model.documentation.last().id;
        // Keys missing here, such as internetAccess and secrets, must be missing from the body
        // too. The file with only a name still gets an empty content and the type text/plain.
        const QJsonObject expected = parsed(QStringLiteral(R"({
            "name": "Bare", "runtimes": {}, "environmentVariables": [], "setupScripts": [" "],
            "mcpServers": [{"id": "%1", "name": "", "type": "stdio", "enabled": true}],
            "documentation": [{"id": "%2", "name": "notes.txt", "content": "", "mimeType": "text/plain"}],
            "packages": {}
        })").arg(serverId, fileId));
        QCOMPARE(body, expected);
    }

    // A stored secret: kept (not sent) until replaced, sent with the typed value after, under
    // the key the row then has; removing it sends nothing for it. The mask is never sent.
    void secretRowCycle()
    {
        f.server->always("PUT", "/v1/environments/env-full", ScriptedAnswer::json(200, answer("env-full", "Data lab")));
        EnvironmentsManager store;
        EnvironmentEditorModel model(store, fixture("full"));
        model.load();
        // The id is copied because the key changes several times below. The id stays with the row
        // and is what the calls on the model expect.
        const QString stored = secretNamed(model, "DB_PASSWORD").id;
        QCOMPARE(model.secretState(stored), SecretState::stored);

        // Renamed without a new value: the stored value cannot follow the key, so nothing is
        // sent for it and the save is refused until it has a value; renamed back, it is the
        // stored one again.
        model.setSecretKey(stored, QStringLiteral("DB_PASS"));
        QCOMPARE(model.secretState(stored), SecretState::renamed);
        // updateRequest() only builds the request, so the rule can be checked without a save. With
        // no secret to send the optional stays unset, which is different from sending an empty
        // list.
        QVERIFY(!model.updateRequest().secrets.has_value());
        QVERIFY(model.unsavableChange().value_or(QString()).contains(QStringLiteral("“DB_PASS”")));
        // The list names the key the service still holds, DB_PASSWORD, and not the one typed in
        // the row. It is empty again once the row gets its old key back.
        QCOMPARE(model.secretsKeptOnService(), QStringList{"DB_PASSWORD"});
        model.setSecretKey(stored, QStringLiteral("DB_PASSWORD"));
        QCOMPARE(model.secretState(stored), SecretState::stored);
        QCOMPARE(model.unsavableChange(), std::nullopt);
        QCOMPARE(model.secretsKeptOnService(), QStringList());
        model.setSecretKey(stored, QStringLiteral("DB_PASS"));

        // A new row given the stored key does not pass for the stored one.
        model.addSecret();
        const QString fresh = model.secrets.last().id;
        model.setSecretKey(fresh, QStringLiteral("DB_PASSWORD"));
        model.setSecretValue(fresh, QStringLiteral("typed"));
        // The stored state belongs to the row that was loaded. Matching by key would turn this
        // typed value into a stored one, and it would then not be sent.
        QCOMPARE(model.secretState(fresh), SecretState::editable);

        // The first character typed over the stored value replaces it.
        QSignalSpy restyled(&model, &EnvironmentEditorModel::secretStateChanged);
        model.setSecretValue(stored, QStringLiteral("s"));
        // One signal for the change from renamed to editable. The spy is made just before the
        // call, so earlier state changes in this test are not counted.
        QCOMPARE(restyled.size(), 1);
        QCOMPARE(model.secretState(stored), SecretState::editable);
        // The call sets the whole value and does not append: after "s" and then "s3cret" the body
        // carries "s3cret".
        model.setSecretValue(stored, QStringLiteral("s3cret"));
        await(model.save());
        // Both rows go out in row order, the loaded one under its new key. The old key is free for
        // the new row, so the two do not collide.
        QCOMPARE(StoreFixture::bodyOf(f.server->requests().last()).value("secrets").toArray(),
                 (QJsonArray{QJsonObject{{"key", "DB_PASS"}, {"value", "s3cret"}},
                             QJsonObject{{"key", "DB_PASSWORD"}, {"value", "typed"}}}));

        // Removed: neither row is sent and the key set does not bring the stored form back.
        model.removeSecret(stored);
        // The removed row had the key DB_PASSWORD, the same as the loaded secret. With both rows
        // gone the body must have no "secrets" key, not even an empty array.
        model.removeSecret(fresh);
        await(model.save());
        QVERIFY(!StoreFixture::bodyOf(f.server->requests().last()).contains("secrets"));
        for (const RecordedRequest &request : f.server->requests())
            for (const QJsonValue &secret : StoreFixture::bodyOf(request).value("secrets").toArray())
                QVERIFY(!secret.toObject().value("value").toString().contains(QChar(0x2022)));
    }

    void maskIsNeverSentAsASecretValue()
    {
        f.server->always("PUT", "/v1/environments/env-full", ScriptedAnswer::json(200, answer("env-full", "Data lab")));
        EnvironmentsManager store;
        EnvironmentEditorModel model(store, fixture("full"));
        model.load();
        // A new row whose value is the mask text itself, and a stored one renamed: neither goes
        // out with the mask, and the renamed one stops the save until it has a value of its own.
        model.addSecret();
        model.setSecretKey(model.secrets.last().id, QStringLiteral("COPY"));
        // Unlike the renamed row, this one does not block the save. It is silently left out of the
        // request, as the second save below shows.
        model.setSecretValue(model.secrets.last().id, secretMask());
        model.setSecretKey(model.secrets.first().id, QStringLiteral("RENAMED"));
        QVERIFY(!model.updateRequest().secrets.has_value());
        await(model.save());
        // The refusal happens before any network call: save() ends, errorMessage() is set and the
        // server has recorded nothing.
        QVERIFY(f.server->requests().isEmpty());
        QVERIFY(model.errorMessage().has_value());
        // With its old key the row is stored again and no longer needs a value. The next save is
        // then the first request the server sees, although the COPY row still holds the mask.
        model.setSecretKey(model.secrets.first().id, QStringLiteral("DB_PASSWORD"));
        await(model.save());
        const QJsonObject body = StoreFixture::bodyOf(f.server->requests().first());
        QVERIFY(!body.contains("secrets"));
    }

    // Token state follows the server's identity, not its name.
    void mcpTokenCycleByServerId()
    {
        EnvironmentsManager store;
        EnvironmentEditorModel model(store, fixture("full"));
        model.load();
        const QString http = QStringLiteral("srv-http");
        // Separates three outcomes: a value is the token as sent, nullopt means the server was
        // sent without one, and "<not sent>" means that the server is not in the request. No save
        // takes place here, so no answers are scripted.
        const auto tokenSent = [&model](const QString &id) -> std::optional<QString> {
            const UpdateEnvironmentRequest request = model.updateRequest();
            for (const McpServer &server : *request.mcpServers)
                if (server.id == id)
                    return server.bearerToken;
            return QStringLiteral("<not sent>");
        };

        model.server(http)->name = QStringLiteral("renamed");
        QVERIFY(model.showsStoredToken(http));
        // A stored token goes out as the mask text, whereas a stored secret is left out of the
        // request. Keep the two rules apart when changing updateRequest().
        QCOMPARE(tokenSent(http), std::optional<QString>(secretMask()));

        // A new server named like the stored one has no token.
        model.addMcpServer();
        const QString added = model.mcpServers.last().id;
        model.server(added)->name = QStringLiteral("search");
        model.server(added)->type = QStringLiteral("http");
        QVERIFY(!model.showsStoredToken(added));
        QCOMPARE(tokenSent(added), std::nullopt);

        model.setBearerToken(http, QStringLiteral("t"));
        QVERIFY(!model.showsStoredToken(http));
        QCOMPARE(tokenSent(http), std::optional<QString>("t"));
        // Emptying the field after typing does not bring the stored token back. The server is now
        // sent without a token, so nullopt is expected and not the mask.
        model.setBearerToken(http, QString());
        QVERIFY(!model.showsStoredToken(http));
        QCOMPARE(tokenSent(http), std::nullopt);

        // Removing the stored server and adding one of the same name starts without a token.
        model.removeMcpServer(http);
        QCOMPARE(tokenSent(http), std::optional<QString>("<not sent>"));
    }

    void createThenUpdateSendsTheWholeForm()
    {
        f.server->always("POST", "/v1/environments", ScriptedAnswer::json(200, answer("env-new", "New")));
        f.server->always("PUT", "/v1/environments/env-new", ScriptedAnswer::json(200, answer("env-new", "New")));
        EnvironmentsManager store;
        // A listed copy with the created id is replaced, not doubled.
        store.setEnvironments({fixture("bare"), AgentEnvironment::fromJson(QJsonObject{{"id", "env-new"}, {"name", "Old"}})});
        EnvironmentEditorModel model(store, std::nullopt);
        model.load();
        model.name = QStringLiteral("New");
        // version() gives a reference to the slot of that runtime, so assigning to it changes the
        // form directly.
        model.version(EnvironmentEditorModel::Runtime::python) = QStringLiteral("3.12");
        model.addEnvironmentVariable();
        model.environmentVariables.last().key = QStringLiteral("A");
        model.environmentVariables.last().value = QStringLiteral("1");
        model.addSecret();
        // Keys and values of secrets go through setters because they affect the state of the row.
        // Variables have no such state and are written directly.
        model.setSecretKey(model.secrets.last().id, QStringLiteral("TOKEN"));
        model.setSecretValue(model.secrets.last().id, QStringLiteral("xyz"));
        model.addMcpServer();
        const QString serverId = model.mcpServers.last().id;
        model.server(serverId)->name = QStringLiteral("fs");
        model.server(serverId)->command = QStringLiteral("npx fs");
        QSignalSpy finished(&model, &EnvironmentEditorModel::finished);
        await(model.save());

        QCOMPARE(f.log(), (QStringList{"POST /v1/environments", "PUT /v1/environments/env-new"}));
        // The create request carries just name, runtimes and internetAccess. Variables, secrets,
        // scripts, servers, files and packages follow in the PUT to the id that the POST returned.
        QCOMPARE(StoreFixture::bodyOf(f.server->requests().at(0)),
                 parsed(R"({"name": "New", "runtimes": {"python": "3.12"}, "internetAccess": true})"));
        const QJsonObject expected = parsed(QStringLiteral(R"({
            "name": "New", "runtimes": {"python": "3.12"},
            "environmentVariables": [{"key": "A", "value": "1"}],
            "secrets": [{"key": "TOKEN", "value": "xyz"}],
            "setupScripts": [],
            "mcpServers": [{"id": "%1", "name": "fs", "type": "stdio", "command": "npx fs", "enabled": true}],
            "documentation": [], "internetAccess": true, "packages": {}
        })").arg(serverId));
        QCOMPARE(StoreFixture::bodyOf(f.server->requests().at(1)), expected);
        QCOMPARE(finished.size(), 1);
        // The store began with "bare" and an old copy of env-new. Two records remain, and the
        // saved one has moved from second place to the front.
        QCOMPARE(store.environments().size(), 2);
        QCOMPARE(store.environments().first().id, QStringLiteral("env-new"));
        // The title keeps the mode in which the form was opened, even though the environment
        // exists on the service by now.
        QCOMPARE(model.title(), QStringLiteral("Create Environment"));
    }

    void failedUpdateAfterCreateReportsAndRetriesOnlyTheUpdate()
    {
        f.server->always("POST", "/v1/environments", ScriptedAnswer::json(200, answer("env-new", "New")));
        // Queued answers are used in order, so the first PUT fails and the second succeeds. The
        // POST is scripted with always(), so a wrong second create would be answered and show up
        // in the log.
        f.server->enqueue("PUT", "/v1/environments/env-new",
                          ScriptedAnswer::json(400, QJsonObject{{"error", "bad mcp server"}}));
        f.server->enqueue("PUT", "/v1/environments/env-new", ScriptedAnswer::json(200, answer("env-new", "New")));
        EnvironmentsManager store;
        EnvironmentEditorModel model(store, std::nullopt);
        model.load();
        model.name = QStringLiteral("New");
        QSignalSpy finished(&model, &EnvironmentEditorModel::finished);
        await(model.save());
        QCOMPARE(finished.size(), 0);
        QVERIFY(model.errorMessage().has_value());
        QVERIFY(!model.errorMessage()->isEmpty());
        // The saving flag has to be cleared after a failure. While it is set a further save() does
        // nothing, and the retry below would never be sent.
        QVERIFY(!model.isSaving());
        QCOMPARE(model.name, QStringLiteral("New"));
        QVERIFY(!store.isLoading());

        // The model remembers that the create went through. Its second save goes straight to the
        // PUT, and a success also clears the earlier error message.
        await(model.save());
        QCOMPARE(finished.size(), 1);
        QVERIFY(!model.errorMessage().has_value());
        QCOMPARE(f.log(), (QStringList{"POST /v1/environments", "PUT /v1/environments/env-new",
                                       "PUT /v1/environments/env-new"}));
    }

    void failedCreateKeepsTheFormAndTheStore()
    {
        f.server->always("POST", "/v1/environments", ScriptedAnswer::json(422, QJsonObject{{"error", "name taken"}}));
        EnvironmentsManager store;
        EnvironmentEditorModel model(store, std::nullopt);
        model.load();
        model.name = QStringLiteral("Dup");
        await(model.save());
        QVERIFY(model.errorMessage().has_value());
        QVERIFY(store.environments().isEmpty());
        QVERIFY(!store.isLoading());
        // The failure is reported by the model only. The store's own error stays unset and its
        // list stays empty, and the single request shows that no PUT follows a refused create.
        QVERIFY(!store.error().has_value());
        QCOMPARE(f.server->requestCount(), 1);
    }

    void secondSaveWhileOneRunsDoesNothing()
    {
        f.server->always("POST", "/v1/environments",
                         ScriptedAnswer::json(200, answer("env-new", "New")).pauseBeforeHead());
        f.server->always("PUT", "/v1/environments/env-new", ScriptedAnswer::json(200, answer("env-new", "New")));
        EnvironmentsManager store;
        EnvironmentEditorModel model(store, std::nullopt);
        model.load();
        model.name = QStringLiteral("New");
        QSignalSpy finished(&model, &EnvironmentEditorModel::finished);
        // Not awaited on purpose: the answer is held back until resume(), so waiting here would
        // never get that far. isSaving() must already be true when the call returns.
        model.save();
        QVERIFY(model.isSaving());
        QVERIFY(f.server->waitForPause());
        model.save();
        f.server->resume();
        // The first save is finished by the event loop, which QTRY_COMPARE keeps running. The log
        // then shows one POST and one PUT, so the second call was dropped and not put in a queue.
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(f.log(), (QStringList{"POST /v1/environments", "PUT /v1/environments/env-new"}));
        QCOMPARE(store.environments().size(), 1);
    }

    void rowsAreRemovedByIdentity()
    {
        EnvironmentsManager store;
        EnvironmentEditorModel model(store, std::nullopt);
        model.addSetupScript();
        model.addSetupScript();
        // Both rows get the same text so that only their ids tell them apart. A removal that
        // compared values could take the wrong row or both.
        model.setupScripts[0].value = model.setupScripts[1].value = QStringLiteral("make");
        const QString second = model.setupScripts[1].id;
        model.removeSetupScript(model.setupScripts[0].id);
        QCOMPARE(model.setupScripts.size(), 1);
        QCOMPARE(model.setupScripts.first().id, second);
    }
};

// Makes this a test program of its own. The .moc file is included because the class with Q_OBJECT
// is declared in this source file and not in a header.
QTEST_MAIN(EnvironmentEditorTest)
#include "tst_environment_editor.moc"
