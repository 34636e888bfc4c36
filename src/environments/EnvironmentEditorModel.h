#pragma once

#include "model/Environment.h"
#include "platform/ui/FormSave.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace brevanto {

class EnvironmentsManager;

// An editable list entry with an identity of its own, so two entries with the same text stay two
// rows. The identity never leaves the device.
struct IdentifiedString {
    QString id;
    QString value;

    static IdentifiedString make(const QString &value = {});
};

// The state of the environment editor and its save, apart from any widget. It creates a new
// environment or replaces the whole configuration of an existing one.
//
// Stored secrets and bearer tokens arrive as secretMask(). Whether a row holds one is decided
// by the row's identity when the form loads, never by its key or server name, so renaming a row
// or reusing a name cannot make a new row pass for a stored one.
class EnvironmentEditorModel : public QObject {
    Q_OBJECT
public:
    enum class Runtime { python, nodejs, go, rust, java, ruby, php };
    static constexpr int runtimeCount = 7;

    enum class Section { runtimes, packages, variables, secrets, mcpServers, setupScripts, contextFiles, dockerfile };
    static constexpr int sectionCount = 8;

    enum class PackageList { system, python, node };

    // How a secret row's value area shows.
    enum class SecretState {
        // A new row, or a stored one given a new value: the value field shows what was typed.
        editable,
        // A stored value not replaced: an empty "Enter new value" field marked "(set)".
        stored,
        // A stored row under another key, not given a new value: the stored value cannot follow
        // the key, so the field is empty and unmarked until a value is typed.
        renamed,
    };

    struct RuntimeInfo {
        QString label;
        QString icon;
        QStringList versions; // the first entry, "", stands for no installed version
    };
    static const std::array<RuntimeInfo, runtimeCount> &runtimes();

    // Without an environment the editor creates one.
    EnvironmentEditorModel(EnvironmentsManager &store, std::optional<AgentEnvironment> editing,
                           QObject *parent = nullptr);

    bool isCreating() const { return m_createMode; }
    // "Create Environment" or "Edit Environment", by the mode the editor was opened in.
    QString title() const;

    // Fills the fields from the environment being edited. Runs once per opening: coming back to
    // the form keeps what was typed.
    void load();
    // The form's texts differ from those it opened with: typing that leaving the form now would
    // throw away (a row added and left empty is no typing; one removed with its text is a change).
    bool hasUnsavedTyping() const { return typedTexts() != m_openedTexts; }

    QString name;
    QString description;
    std::array<QString, runtimeCount> versions{};
    // A new environment may reach the internet until the person turns it off.
    bool internetAccess = true;
    QList<IdentifiedString> systemPackages;
    QList<IdentifiedString> pythonPackages;
    QList<IdentifiedString> nodePackages;
    QList<EnvironmentVariable> environmentVariables;
    QList<EnvironmentSecret> secrets;
    QList<McpServer> mcpServers;
    QList<IdentifiedString> setupScripts;
    QList<DocumentationFile> documentation;
    QString dockerfileExtensions;

    QString &version(Runtime runtime) { return versions[size_t(runtime)]; }
    QList<IdentifiedString> &packages(PackageList list);

    bool isExpanded(Section section) const { return m_expanded[size_t(section)]; }
    void toggleSection(Section section);

    // Rows: adding appends an empty entry; removing drops the entries with that identity.
    void addPackage(PackageList list);
    void removePackage(PackageList list, const QString &id);
    void addEnvironmentVariable();
    void removeEnvironmentVariable(const QString &id);
    void addSecret();
    void removeSecret(const QString &id);
    void addMcpServer();
    void removeMcpServer(const QString &id);
    void addSetupScript();
    void removeSetupScript(const QString &id);
    void addContextFile();
    void removeContextFile(const QString &id);

    SecretState secretState(const QString &secretId) const;
    // Typing into a secret's value field. The first text typed over a stored value replaces it.
    void setSecretValue(const QString &secretId, const QString &value);
    void setSecretKey(const QString &secretId, const QString &key);
    // The keys of stored secrets that the form no longer holds (their rows removed or renamed)
    // and that a save therefore leaves on the service: a save can add and replace secrets but
    // never take one away. The form says so while it holds any.
    QStringList secretsKeptOnService() const;

    // Why the form cannot be saved as it is, said before anything is sent: a change the save
    // would otherwise leave out without a word (a value typed for a row without a key, a stored
    // secret renamed without a new value). None when it can be saved.
    std::optional<QString> unsavableChange() const;

    // Whether the server's token field shows the stored-token form ("(set)", always empty).
    bool showsStoredToken(const QString &serverId) const;
    // Typing into a server's token field: an empty text removes the token.
    void setBearerToken(const QString &serverId, const QString &token);
    McpServer *server(const QString &serverId);

    // The bodies a save sends.
    CreateEnvironmentRequest createRequest() const;
    UpdateEnvironmentRequest updateRequest() const;
    bool shouldSendSecret(const EnvironmentSecret &secret) const;
    McpServer mcpServerForSave(const McpServer &server) const;

    bool isSaving() const { return m_saving; }
    // The environment as the service answered the last save that went through.
    const std::optional<AgentEnvironment> &saved() const { return m_saved; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    // Creates the environment and sends the rest of the form to it, or replaces the edited one.
    // A call while a save runs does nothing. On success `finished` is emitted; on failure the
    // form keeps everything and `errorMessage` says why.
    //
    // The save is one operation whatever happens to the form: gone while the create is on the
    // wire, the rest of the form still goes out, and a failure is then told where `outcome` says
    // (the window), since there is no form left to show it. A sign-out ends it.
    QCoro::Task<> save(FormSave::Outcome outcome = {});

Q_SIGNALS:
    // Rows were added or removed, a section opened or closed, or the form was loaded.
    void changed();
    void savingChanged(bool saving);
    void errorMessageChanged();
    // The save of the environment `id` went through; the presenter closes the form.
    void finished(const QString &id);
    // A secret row or a server's token field changed its form, in place.
    void secretStateChanged(const QString &secretId);
    // A secret's key or value was typed: what secretsKeptOnService() says may have changed.
    void secretsEdited();
    void tokenStateChanged(const QString &serverId);

private:
    RuntimeConfig runtimesValue() const;
    // Every text the form holds, each with the field it stands in; empty ones left out.
    QStringList typedTexts() const;
    // The key a row's secret was stored under, or null for a row that held no stored value.
    const QString *storedKey(const QString &secretId) const;
    void setSaving(bool saving);
    void setErrorMessage(std::optional<QString> message);

    EnvironmentsManager &m_store;
    std::optional<AgentEnvironment> m_editing;
    const bool m_createMode;
    bool m_loaded = false;
    // The runtimes the form opened with: the record's, or its defaults when it names none.
    RuntimeConfig m_openedRuntimes;
    // The texts the form opened with.
    QStringList m_openedTexts;
    bool m_saving = false;
    std::optional<QString> m_errorMessage;
    std::optional<AgentEnvironment> m_saved;
    std::array<bool, sectionCount> m_expanded{true, false, false, false, false, false, false, false};
    // The secrets and servers that held a stored value when the form loaded (secrets by row
    // identity, with the key they were stored under), and those whose stored value the person
    // replaced.
    struct StoredSecret {
        QString id;
        QString key;
    };
    QList<StoredSecret> m_storedSecrets;
    QSet<QString> m_replacedSecretIds;
    QSet<QString> m_storedTokenIds;
    QSet<QString> m_replacedTokenIds;
};

} // namespace brevanto
