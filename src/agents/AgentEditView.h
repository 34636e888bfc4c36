#pragma once

#include "AgentEditorModel.h"

#include "platform/ui/Screen.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace brevanto {

class BusyIndicator;
class FormSave;
class Sheet;
class TextButton;

// The sheet's form that creates an agent or edits one: name, description, model, reasoning
// effort and instructions, with Cancel and the confirm button on top.
class AgentEditView : public Screen {
    Q_OBJECT
public:
    AgentEditView(AgentsManager &store, std::optional<Agent> editing, std::function<void()> dismiss,
                  QWidget *parent = nullptr);

    // Opens the editor in a sheet over `parent`'s window; `closed` runs when the sheet goes away,
    // however it was closed.
    static Sheet *present(QWidget *parent, AgentsManager &store, std::optional<Agent> editing,
                          std::function<void()> closed = {});

    AgentEditorModel &model() { return *m_model; }

    // For tests.
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *descriptionField() const { return m_description; }
    QPlainTextEdit *instructionsField() const { return m_instructions; }
    TextButton *confirmButton() const { return m_confirm; }
    TextButton *cancelButton() const { return m_cancel; }
    QString errorText() const;
    // The checked row of each option list, or empty.
    QString checkedModel() const;
    QString checkedReasoningEffort() const;
    void chooseModel(const QString &id);
    void chooseReasoningEffort(const QString &id);

protected:
    void onAppear() override;

private:
    QWidget *optionList(const QList<AgentEditorModel::Choice> &choices, QString AgentEditorModel::*field,
                        QList<QPushButton *> &rows);
    void render();

    AgentEditorModel *m_model;
    std::function<void()> m_dismiss;
    FormSave *m_formSave;
    TextButton *m_cancel;
    TextButton *m_confirm;
    BusyIndicator *m_spinner;
    QLabel *m_title;
    // Everything the person edits, held still while a save runs.
    QWidget *m_fields = nullptr;
    QLineEdit *m_name;
    bool m_focusedOnce = false;
    QLineEdit *m_description;
    QPlainTextEdit *m_instructions;
    QLabel *m_error;
    QList<QPushButton *> m_modelRows;
    QList<QPushButton *> m_effortRows;
};

} // namespace brevanto
