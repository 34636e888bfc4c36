/*
 * Holds the contents of an environment form and turns them into service requests. load() copies
 * the record into the editable fields once and notes which rows arrived with a masked secret or
 * token; the row methods, setSecretValue(), setSecretKey() and setBearerToken() then change those
 * fields and emit signals. save() first asks unsavableChange(), then takes both request bodies
 * from the form before its first suspension. A new environment is made in two steps, a create with
 * the basic fields and a replace with the whole form, while an existing one needs only the
 * replace. The identity sets filled by load() decide what is shown as stored, what is sent and
 * what is reported as staying on the service.
 */
#include "EnvironmentEditorModel.h"

#include "model/EditedText.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/Console.h"
#include "platform/Uuid.h"
#include "service/APIClient.h"
#include "service/EnvironmentResponse.h"
#include "service/EnvironmentsManager.h"

#include <QPointer>
#include <QScopeGuard>

namespace brevanto {

namespace {

// The id is still read while entries are being shifted, so pass a string that lives outside the
// list, not the id field of one of its entries. An unknown id leaves the list as it was.
template <class T>
void removeById(QList<T> &list, const QString &id)
{
    list.removeIf([&id](const T &entry) { return entry.id == id; });
}

// A missing list and an empty one both come out as no rows. Identities are made anew here, so they
// cannot be compared between two loads; typedTexts() compares values only.
QList<IdentifiedString> identified(const std::optional<QStringList> &texts)
{
    QList<IdentifiedString> out;
    for (const QString &text : texts.value_or(QStringList()))
        out.append(IdentifiedString::make(text));
    return out;
}

// Drops rows that were added and left empty: "git", "", "curl" gives "git", "curl". When nothing
// is left the result is nullopt rather than an empty list, and the caller decides what that means
// in its request.
std::optional<QStringList> nonEmptyValues(const QList<IdentifiedString> &entries)
{
    QStringList out;
    for (const IdentifiedString &entry : entries)
        if (!entry.value.isEmpty())
            out.append(entry.value);
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

} // namespace

IdentifiedString IdentifiedString::make(const QString &value)
{
    return {Uuid::make(), value};
}

// Rows stand in the order of the Runtime enum, because versions is indexed by the same number; a
// new runtime needs its place here, in load() and in runtimesValue(). The table only offers
// choices: load() keeps a record's version as it is, listed here or not.
const std::array<EnvironmentEditorModel::RuntimeInfo, EnvironmentEditorModel::runtimeCount> &
EnvironmentEditorModel::runtimes()
{
    static const std::array<RuntimeInfo, runtimeCount> table{{
        {QStringLiteral("Python"), QStringLiteral("p.circle.fill"),
         {QString(), QStringLiteral("3.13"), QStringLiteral("3.12"), QStringLiteral("3.11"), QStringLiteral("3.10"),
          QStringLiteral("3.9")}},
        {QStringLiteral("Node.js"), QStringLiteral("n.circle.fill"),
         {QString(), QStringLiteral("22"), QStringLiteral("20"), QStringLiteral("18")}},
        {QStringLiteral("Go"), QStringLiteral("g.circle.fill"),
         {QString(), QStringLiteral("1.23"), QStringLiteral("1.22"), QStringLiteral("1.21"), QStringLiteral("1.20")}},
        {QStringLiteral("Rust"), QStringLiteral("r.circle.fill"),
         {QString(), QStringLiteral("stable"), QStringLiteral("1.82"), QStringLiteral("1.81"), QStringLiteral("1.80")}},
        {QStringLiteral("Java"), QStringLiteral("j.circle.fill"),
         {QString(), QStringLiteral("21"), QStringLiteral("17"), QStringLiteral("11")}},
        {QStringLiteral("Ruby"), QStringLiteral("r.circle.fill"),
         {QString(), QStringLiteral("3.3"), QStringLiteral("3.2"), QStringLiteral("3.1")}},
        {QStringLiteral("PHP"), QStringLiteral("p.circle.fill"),
         {QString(), QStringLiteral("8.3"), QStringLiteral("8.2"), QStringLiteral("8.1")}},
    }};
    return table;
}

// m_createMode is read from m_editing, not from the moved-from parameter, so m_editing must stay
// declared before it in the class. The mode is then fixed for the life of the form, while
// m_editing gains a value once a create succeeds; the title and the way updateRequest() fills its
// body therefore do not switch halfway.
EnvironmentEditorModel::EnvironmentEditorModel(EnvironmentsManager &store, std::optional<AgentEnvironment> editing,
                                               QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_editing(std::move(editing))
    , m_createMode(!m_editing.has_value())
{
}

QString EnvironmentEditorModel::title() const
{
    return isCreating() ? L("Create Environment") : L("Edit Environment");
}

void EnvironmentEditorModel::load()
{
    if (m_loaded)
        return;
    // Set before changed() is emitted, so a slot that calls load() again returns at once instead
    // of refilling the form.
    m_loaded = true;
    // A creating form keeps its member defaults. m_openedTexts stays empty, which equals what
    // typedTexts() gives for a blank form, so nothing counts as unsaved until text is typed.
    if (m_createMode)
        return;
    // Runs on leaving the function, after the fields are filled and the slots of changed() have
    // returned. Until then m_openedTexts is still empty, so hasUnsavedTyping() gives no useful
    // answer inside those slots.
    const auto opened = qScopeGuard([this] { m_openedTexts = typedTexts(); });
    const AgentEnvironment &e = *m_editing;
    name = e.name;
    description = e.description.value_or(QString());
    const RuntimeConfig *source = &e.shownRuntimes();
    // The order must follow the Runtime enum: version(Runtime::go) reads index 2, so a swapped
    // entry would show one language's version under another.
    versions = {source->python.value_or(QString()), source->nodejs.value_or(QString()),
                source->go.value_or(QString()),     source->rust.value_or(QString()),
                source->java.value_or(QString()),   source->ruby.value_or(QString()),
                source->php.value_or(QString())};
    // Taken back out of the form rather than copied from the record, so that the later comparison
    // in updateRequest() has both sides converted in the same way.
    m_openedRuntimes = runtimesValue();
    // The detail screen shows a missing flag as off; the editor must not turn it on unasked.
    internetAccess = e.internetAccess.value_or(false);
    environmentVariables = e.environmentVariables.value_or(QList<EnvironmentVariable>());
    secrets = e.secrets.value_or(QList<EnvironmentSecret>());
    // The mask is looked for only now, while the values are still the service's own. The key is
    // kept beside the identity because the row's key can be edited later, and secretState() needs
    // the old one to notice a rename.
    for (const EnvironmentSecret &secret : std::as_const(secrets))
        if (secret.value == secretMask())
            m_storedSecrets.append({secret.id, secret.key});
    mcpServers = e.mcpServers.value_or(QList<McpServer>());
    for (const McpServer &server : std::as_const(mcpServers))
        if (server.type == QLatin1String("http") && server.bearerToken == secretMask())
            m_storedTokenIds.insert(server.id);
    setupScripts = identified(e.setupScripts);
    documentation = e.documentation.value_or(QList<DocumentationFile>());
    if (e.packages) {
        systemPackages = identified(e.packages->system);
        pythonPackages = identified(e.packages->python);
        nodePackages = identified(e.packages->node);
    }
    dockerfileExtensions = e.dockerfileExtensions.value_or(QString());
    emit changed();
}

// Builds a flat, ordered list to compare with the one from opening. The field label keeps equal
// text in different places apart: "abc" moved from the name to the description turns "name\nabc"
// into "description\nabc" and counts as a change. Runtime versions, the internet switch and a
// server's type or enabled flag are not in it, so changing only those is not unsaved typing.
QStringList EnvironmentEditorModel::typedTexts() const
{
    QStringList texts;
    const auto add = [&texts](const char *field, const QString &text) {
        if (!text.isEmpty())
            texts.append(QLatin1String(field) + QLatin1Char('\n') + text);
    };
    const auto addOptional = [&add](const char *field, const std::optional<QString> &text) {
        add(field, text.value_or(QString()));
    };
    add("name", name);
    add("description", description);
    // The pairs hold pointers, so the loop walks the four lists without copying them.
    for (const auto &[field, list] : {std::pair{"system package", &systemPackages}, std::pair{"python package", &pythonPackages},
                                      std::pair{"node package", &nodePackages}, std::pair{"setup script", &setupScripts}})
        for (const IdentifiedString &entry : *list)
            add(field, entry.value);
    for (const EnvironmentVariable &variable : environmentVariables) {
        add("variable key", variable.key);
        add("variable value", variable.value);
    }
    for (const EnvironmentSecret &secret : secrets) {
        add("secret key", secret.key);
        add("secret value", secret.value);
    }
    for (const McpServer &server : mcpServers) {
        add("server name", server.name);
        addOptional("server command", server.command);
        addOptional("server url", server.url);
        addOptional("server token", server.bearerToken);
    }
    for (const DocumentationFile &file : documentation) {
        add("context file name", file.name);
        add("context file content", file.content);
    }
    add("dockerfile", dockerfileExtensions);
    return texts;
}

// The result refers to the member itself, so callers change the form through it. With no default
// label, a compiler that checks enum coverage can point out a newly added list.
QList<IdentifiedString> &EnvironmentEditorModel::packages(PackageList list)
{
    switch (list) {
    case PackageList::system:
        return systemPackages;
    case PackageList::python:
        return pythonPackages;
    case PackageList::node:
        break;
    }
    return nodePackages;
}

void EnvironmentEditorModel::toggleSection(Section section)
{
    m_expanded[size_t(section)] = !m_expanded[size_t(section)];
    emit changed();
}

void EnvironmentEditorModel::addPackage(PackageList list)
{
    packages(list).append(IdentifiedString::make());
    emit changed();
}

void EnvironmentEditorModel::removePackage(PackageList list, const QString &id)
{
    removeById(packages(list), id);
    emit changed();
}

void EnvironmentEditorModel::addEnvironmentVariable()
{
    environmentVariables.append(EnvironmentVariable{Uuid::make(), QString(), QString()});
    emit changed();
}

void EnvironmentEditorModel::removeEnvironmentVariable(const QString &id)
{
    removeById(environmentVariables, id);
    emit changed();
}

void EnvironmentEditorModel::addSecret()
{
    secrets.append(EnvironmentSecret{Uuid::make(), QString(), QString()});
    emit changed();
}

// The row's entry in m_storedSecrets is left in place on purpose of the later lookup:
// secretsKeptOnService() finds the removed key there and reports that it stays on the service.
void EnvironmentEditorModel::removeSecret(const QString &id)
{
    removeById(secrets, id);
    m_replacedSecretIds.remove(id);
    emit changed();
    emit secretsEdited();
}

// A new server starts as "stdio", and its fresh identity is not in m_storedTokenIds, so
// mcpServerForSave() passes it through unchanged even if it later becomes "http".
void EnvironmentEditorModel::addMcpServer()
{
    McpServer server;
    server.id = Uuid::make();
    server.type = QStringLiteral("stdio");
    server.enabled = true;
    mcpServers.append(server);
    emit changed();
}

void EnvironmentEditorModel::removeMcpServer(const QString &id)
{
    removeById(mcpServers, id);
    emit changed();
}

void EnvironmentEditorModel::addSetupScript()
{
    setupScripts.append(IdentifiedString::make());
    emit changed();
}

void EnvironmentEditorModel::removeSetupScript(const QString &id)
{
    removeById(setupScripts, id);
    emit changed();
}

void EnvironmentEditorModel::addContextFile()
{
    documentation.append(DocumentationFile{Uuid::make(), QString(), QString(), QStringLiteral("text/plain")});
    emit changed();
}

void EnvironmentEditorModel::removeContextFile(const QString &id)
{
    removeById(documentation, id);
    emit changed();
}

// Replacement is checked before the key, so a row with a newly typed value stays editable whatever
// it is called. Otherwise the current key decides: a row stored as "A" is renamed while it reads
// "AB" and stored again when it reads "A".
EnvironmentEditorModel::SecretState EnvironmentEditorModel::secretState(const QString &secretId) const
{
    const QString *stored = storedKey(secretId);
    if (!stored || m_replacedSecretIds.contains(secretId))
        return SecretState::editable;
    for (const EnvironmentSecret &secret : secrets)
        if (secret.id == secretId && secret.key != *stored)
            return SecretState::renamed;
    return SecretState::stored;
}

// Only non-empty text replaces a stored value. Empty text leaves the row in its stored or renamed
// state, and shouldSendSecret() then keeps it out of the request. Once replaced, a row remains
// replaced even if the field is cleared, until the row is removed.
void EnvironmentEditorModel::setSecretValue(const QString &secretId, const QString &value)
{
    for (EnvironmentSecret &secret : secrets) {
        if (secret.id != secretId)
            continue;
        // Asked before the identity goes into m_replacedSecretIds, since afterwards the row would
        // already read as editable and the change of form would go unannounced.
        const bool wasStored = secretState(secretId) != SecretState::editable;
        secret.value = value;
        if (wasStored && !value.isEmpty()) {
            m_replacedSecretIds.insert(secretId);
            emit secretStateChanged(secretId);
        }
        emit secretsEdited();
        // Leaves straight after the signals: a slot may alter the list, and the loop's iterators
        // would not survive that.
        return;
    }
}

void EnvironmentEditorModel::setSecretKey(const QString &secretId, const QString &key)
{
    for (EnvironmentSecret &secret : secrets) {
        if (secret.id != secretId)
            continue;
        const SecretState before = secretState(secretId);
        secret.key = key;
        // Signals only when the state flips, not on each keystroke. For a secret stored as "KEY",
        // typing "KEY1" signals renamed, "KEY12" signals nothing, and going back to "KEY" signals
        // stored.
        if (secretState(secretId) != before)
            emit secretStateChanged(secretId);
        emit secretsEdited();
        return;
    }
}

// The pointer leads into m_storedSecrets, which load() alone appends to, so it stays valid while
// the form is in use. Null means the row never held a stored value.
const QString *EnvironmentEditorModel::storedKey(const QString &secretId) const
{
    for (const StoredSecret &stored : m_storedSecrets)
        if (stored.id == secretId)
            return &stored.key;
    return nullptr;
}

QStringList EnvironmentEditorModel::secretsKeptOnService() const
{
    // A stored key stays where the form still holds it: on its own unreplaced row, or on a row
    // the save sends (which replaces the stored value).
    QSet<QString> held;
    // With "A" stored, renaming its row to "B" leaves "A" held by nobody, so it is reported.
    // Giving that row a value sends "B" but still reports "A"; adding another row with the key "A"
    // makes the report disappear, because that row is sent under the stored key.
    for (const EnvironmentSecret &secret : secrets)
        if (secretState(secret.id) == SecretState::stored || shouldSendSecret(secret))
            held.insert(secret.key);
    QStringList kept;
    for (const StoredSecret &stored : m_storedSecrets)
        if (!held.contains(stored.key) && !kept.contains(stored.key))
            kept.append(stored.key);
    return kept;
}

// Returns the first problem found, secrets before variables before context files, so several
// problems surface one save at a time. Rows that are wholly empty pass, as updateRequest() drops
// them.
std::optional<QString> EnvironmentEditorModel::unsavableChange() const
{
    for (const EnvironmentSecret &secret : secrets) {
        // A stored row whose key was cleared is let through: its value is not sent, and
        // secretsKeptOnService() already names the old key.
        if (secretState(secret.id) == SecretState::renamed && !secret.key.isEmpty())
            return L("Type a value for the secret \"%@\": a stored value stays with the key it was saved under.",
                     {secret.key});
        if (secretState(secret.id) == SecretState::editable && secret.key.isEmpty() && !secret.value.isEmpty())
            return L("A secret has a value but no key: give it a key or remove its row.");
    }
    for (const EnvironmentVariable &variable : environmentVariables)
        if (variable.key.isEmpty() && !variable.value.isEmpty())
            return L("An environment variable has a value but no key: give it a key or remove its row.");
    for (const DocumentationFile &file : documentation)
        if (file.name.isEmpty() && !file.content.isEmpty())
            return L("A context file has content but no name: give it a name or remove it.");
    return std::nullopt;
}

bool EnvironmentEditorModel::showsStoredToken(const QString &serverId) const
{
    return m_storedTokenIds.contains(serverId) && !m_replacedTokenIds.contains(serverId);
}

// While the stored form shows, empty text does not mark the token as replaced, so
// mcpServerForSave() still sends the mask and the service keeps its token. After a real token has
// been typed once, the field's own content is what goes out, including when it is cleared again.
void EnvironmentEditorModel::setBearerToken(const QString &serverId, const QString &token)
{
    McpServer *found = server(serverId);
    if (!found)
        return;
    // Read before the set changes, so tokenStateChanged is emitted just once, at the step from
    // stored to typed.
    const bool wasStored = showsStoredToken(serverId);
    found->bearerToken = textIfAny(token);
    if (wasStored && !token.isEmpty()) {
        m_replacedTokenIds.insert(serverId);
        emit tokenStateChanged(serverId);
    }
}

// The pointer leads into mcpServers: use it at once, as adding or removing a server can make it
// invalid. Null means no row has that identity.
McpServer *EnvironmentEditorModel::server(const QString &serverId)
{
    for (McpServer &candidate : mcpServers)
        if (candidate.id == serverId)
            return &candidate;
    return nullptr;
}

RuntimeConfig EnvironmentEditorModel::runtimesValue() const
{
    RuntimeConfig out;
    // Addresses of the fields in the order of the Runtime enum, so index 1 of versions lands in
    // nodejs. It must match the order used in load().
    std::optional<QString> *fields[runtimeCount] = {&out.python, &out.nodejs, &out.go, &out.rust,
                                                   &out.java,   &out.ruby,   &out.php};
    for (int i = 0; i < runtimeCount; ++i)
        *fields[i] = textIfAny(versions[size_t(i)]);
    return out;
}

// Carries only the basics; packages, variables, secrets, servers, scripts and files reach a new
// environment through updateRequest(), which save() sends second.
CreateEnvironmentRequest EnvironmentEditorModel::createRequest() const
{
    CreateEnvironmentRequest request;
    request.name = name;
    request.description = textIfAny(description);
    const RuntimeConfig runtimes = runtimesValue();
    // Runtimes are left out of the request altogether when no version is chosen.
    if (runtimes != RuntimeConfig())
        request.runtimes = runtimes;
    request.internetAccess = internetAccess;
    return request;
}

bool EnvironmentEditorModel::shouldSendSecret(const EnvironmentSecret &secret) const
{
    // A stored value that was not replaced stays on the service; the mask itself is never a value.
    if (secretState(secret.id) != SecretState::editable || secret.value == secretMask())
        return false;
    return !secret.key.isEmpty();
}

McpServer EnvironmentEditorModel::mcpServerForSave(const McpServer &server) const
{
    // The mask in place of a token tells the service to keep the stored one.
    if (server.type == QLatin1String("http") && showsStoredToken(server.id)) {
        McpServer out = server;
        out.bearerToken = secretMask();
        return out;
    }
    return server;
}

UpdateEnvironmentRequest EnvironmentEditorModel::updateRequest() const
{
    UpdateEnvironmentRequest request;
    // For a form that has not created anything yet there is no record, and a blank one stands in
    // for the comparisons below.
    const AgentEnvironment stored = m_editing.value_or(AgentEnvironment{});
    request.name = name;
    request.description = editedText(description, stored.description);
    // A form that creates sends what it shows. One that edits sends the runtimes and the switch
    // the person set, and otherwise what the record holds: the versions it shows for a record
    // without any are its defaults, not the record's.
    request.runtimes = m_createMode ? runtimesValue()
                                    : editedChoice(runtimesValue(), m_openedRuntimes, stored.runtimes);
    QList<EnvironmentVariable> variables;
    for (const EnvironmentVariable &variable : environmentVariables)
        if (!variable.key.isEmpty())
            variables.append(variable);
    request.environmentVariables = variables;
    QList<EnvironmentSecret> sent;
    for (const EnvironmentSecret &secret : secrets)
        if (shouldSendSecret(secret))
            sent.append(secret);
    // Secrets are set only when there is something to send, since stored values that were not
    // replaced are absent from the list and must not be taken for an empty set.
    if (!sent.isEmpty())
        request.secrets = sent;
    // Clearing the last script sends an explicit empty list, unlike the package lists below, where
    // an empty one is sent as missing.
    request.setupScripts = nonEmptyValues(setupScripts).value_or(QStringList());
    QList<McpServer> servers;
    for (const McpServer &server : mcpServers)
        servers.append(mcpServerForSave(server));
    request.mcpServers = servers;
    QList<DocumentationFile> files;
    for (const DocumentationFile &file : documentation)
        if (!file.name.isEmpty())
            files.append(file);
    request.documentation = files;
    // The comparison uses the same false for a missing flag as load() does. A record without the
    // flag opens as off, and leaving it off counts as no change, so the missing flag is not turned
    // into a choice.
    request.internetAccess = m_createMode
                                 ? internetAccess
                                 : editedChoice(internetAccess, stored.internetAccess.value_or(false),
                                                stored.internetAccess);
    request.packages = PackagesConfig{nonEmptyValues(systemPackages), nonEmptyValues(pythonPackages),
                                      nonEmptyValues(nodePackages)};
    request.dockerfileExtensions = editedText(dockerfileExtensions, stored.dockerfileExtensions);
    return request;
}

void EnvironmentEditorModel::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged(saving);
}

// An equal message emits nothing, so pressing save twice on the same unsavable row signals once.
// save() clears the message before sending, so a repeated service failure is signalled again.
void EnvironmentEditorModel::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

QCoro::Task<> EnvironmentEditorModel::save(FormSave::Outcome outcome)
{
    // The flag is set before the first suspension, so a second call made while the first waits for
    // the service ends here and cannot create a second environment.
    if (m_saving)
        co_return;
    // Said before anything is sent: the form never closes as saved with a change left out.
    if (const std::optional<QString> why = unsavableChange()) {
        setErrorMessage(why);
        co_return;
    }
    setSaving(true);
    setErrorMessage(std::nullopt);
    // The model can be destroyed during either wait. After a co_await its members may be touched
    // only behind a check of self; the store is therefore held by its own reference and must
    // outlive the save.
    QPointer<EnvironmentEditorModel> self(this);
    EnvironmentsManager &store = m_store;
    // Marks the account the save began under. It is compared again after the waits, before the
    // store or the form is given any result.
    const quint64 account = store.generation();
    // Everything the save sends is read from the form now: the form can be closed while the
    // create is on the wire, and the second half must still carry what was typed.
    const bool creating = !m_editing;
    const std::optional<CreateEnvironmentRequest> createBody =
        creating ? std::optional<CreateEnvironmentRequest>(createRequest()) : std::nullopt;
    // Built even for a create, before the service has assigned an identity; the identity travels
    // separately in id, filled from the create's response.
    const UpdateEnvironmentRequest updateBody = updateRequest();
    QString id = creating ? QString() : m_editing->id;

    // Both steps park their exception here, so a failed create skips the replace and the two kinds
    // of failure share one report further down.
    std::exception_ptr failure;
    if (creating) {
        store.setLoading(true);
        store.setError(std::nullopt);
        try {
            const EnvironmentResponse response = co_await store.apiClient().request<EnvironmentResponse>(
                QStringLiteral("/environments"), QStringLiteral("POST"), *createBody, 3);
            id = response.environment.id;
            if (store.isCurrent(account)) {
                store.setLoading(false);
                store.setEnvironments(ServiceStore::withCreated(store.environments(), response.environment));
            }
            // From here on the form edits the environment it created: a second try after a
            // failed update must not create another one.
            if (self)
                m_editing = response.environment;
        } catch (...) {
            if (store.isCurrent(account))
                store.setLoading(false);
            failure = std::current_exception();
        }
    }

    // The edit save, and the second half of a create: the whole form goes to the environment.
    // Never on behalf of another account: after a sign-out the client speaks for the next one.
    std::optional<AgentEnvironment> saved;
    // When the account changed during the create, the replace is not sent and the environment
    // keeps only the fields from the create request.
    if (!failure && store.isCurrent(account)) {
        try {
            saved = co_await store.replaceEnvironment(id, updateBody);
        } catch (...) {
            failure = std::current_exception();
        }
    }

    // Checked ahead of the failure, so an error belonging to the earlier account is not shown
    // either. The saving flag is still cleared, or a form that remains would stay locked.
    if (!store.isCurrent(account)) {
        // Signed out meanwhile: nothing of this save is shown to, or stored for, the next account.
        Console::line(QStringLiteral("Environment save ended after the account changed"));
        if (self)
            setSaving(false);
        co_return;
    }
    if (failure) {
        const QString message = describe(failure);
        // The editor went while the save ran: the window says what became of it.
        if (!self || outcome.formGone())
            outcome.tellFailure(message);
        // The message is set before the saving flag drops, so slots of savingChanged already find
        // the reason. The fields are untouched and the person can try again.
        if (self) {
            setErrorMessage(message);
            setSaving(false);
        }
        co_return;
    }
    if (!self)
        co_return;
    // Stored before finished() so that its slots can read saved().
    m_saved = saved;
    setSaving(false);
    // Comes last because a slot may close and delete the form. Nothing of the model is touched
    // afterwards, and id belongs to the coroutine, so the reference stays valid during the call.
    emit finished(id);
}

} // namespace brevanto
