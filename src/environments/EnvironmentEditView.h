#pragma once

#include "EnvironmentEditorModel.h"

#include "platform/ui/Screen.h"

#include <QHash>
#include <QPointer>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace brevanto {

class NotificationBus;
class ToggleSwitch;

// The form that creates an environment or edits one: name and description, eight folding
// sections, the network switch and the save's error. Save and Cancel come from the window
// toolbar; the presenter closes the form through `dismiss`.
class EnvironmentEditView : public Screen {
    Q_OBJECT
public:
    EnvironmentEditView(EnvironmentsManager &store, NotificationBus &bus, std::optional<AgentEnvironment> editing,
                        std::function<void()> dismiss, QWidget *parent = nullptr);

    EnvironmentEditorModel &model() { return *m_model; }

    // Called by the screen that pushes the form: keeps the window toolbar's editor items in step
    // with it. `title` when it appears, the same with the save greyed while a save is on its way,
    // and an empty notification once it is gone.
    void announceOnToolbar(NotificationBus &bus, const QString &title);

    // For tests: the fields and texts as the person sees them.
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *descriptionField() const { return m_description; }
    QString errorText() const;
    bool isSectionOpen(EnvironmentEditorModel::Section section) const;
    void pressSectionHeader(EnvironmentEditorModel::Section section);
    ToggleSwitch *internetSwitch() const { return m_internet; }

    // While a save is on the wire the typing is on its way: the back keys press Cancel, which waits
    // for the answer and hands the form back if it is refused.
    bool holdsUnsavedTyping() const override { return !m_model->isSaving() && m_model->hasUnsavedTyping(); }

protected:
    void onAppear() override;

private:
    struct SectionFrame {
        QWidget *frame = nullptr;
        QWidget *header = nullptr;
        QWidget *content = nullptr;
        QVBoxLayout *contentLayout = nullptr;
        QLabel *chevron = nullptr;
        // What the content was last built from, and the entries it showed.
        QString signature;
        QStringList entries;
    };

    void buildSection(EnvironmentEditorModel::Section section, const QString &icon, const QString &title,
                      const QString &hint, QVBoxLayout *into);
    void renderFields();
    void renderSections();
    QString sectionSignature(EnvironmentEditorModel::Section section) const;
    // The identities of the section's rows, in order.
    QStringList entryIds(EnvironmentEditorModel::Section section) const;
    // The section is about to be drawn anew with the keyboard possibly in it: once drawn, the
    // keyboard goes where the person goes on.
    void keepKeyboardAcross(SectionFrame &frame, const QStringList &entries);
    void fillSection(EnvironmentEditorModel::Section section, QVBoxLayout *layout);
    void fillRuntimes(QVBoxLayout *layout);
    void fillPackages(QVBoxLayout *layout);
    void fillVariables(QVBoxLayout *layout);
    void fillSecrets(QVBoxLayout *layout);
    void fillMcpServers(QVBoxLayout *layout);
    void fillSetupScripts(QVBoxLayout *layout);
    void fillContextFiles(QVBoxLayout *layout);
    void fillDockerfile(QVBoxLayout *layout);
    void styleSecretRow(const QString &secretId);
    void renderSecretsNotice();
    void styleTokenField(const QString &serverId);
    void renderError();

    EnvironmentEditorModel *m_model;
    std::function<void()> m_dismiss;
    FormSave *m_formSave;
    QLineEdit *m_name;
    bool m_focusedOnce = false;
    QLineEdit *m_description;
    ToggleSwitch *m_internet;
    QLabel *m_error;
    QScrollArea *m_scroll = nullptr;
    // Everything the person edits, held still while a save runs.
    QWidget *m_fields = nullptr;
    std::array<SectionFrame, EnvironmentEditorModel::sectionCount> m_sections{};
    // The value fields of secret rows and the token fields of servers, by row identity, so a
    // change of form restyles the same field and the caret stays where it is.
    QHash<QString, QPointer<QLineEdit>> m_secretFields;
    QHash<QString, QPointer<QLineEdit>> m_tokenFields;
    // Under the secret rows: the stored secrets a save leaves on the service.
    QPointer<QLabel> m_secretsNotice;
};

} // namespace brevanto
