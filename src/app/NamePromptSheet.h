#pragma once

#include "platform/ui/Screen.h"

class QLineEdit;

namespace brevanto {

class CapsuleButton;
class NamePromptModel;
class NoticeBox;

// "What's your name?": asks a user without a display name for one, or lets them skip.
class NamePromptSheet : public Screen {
    Q_OBJECT
public:
    explicit NamePromptSheet(NamePromptModel &model, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_field; }
    CapsuleButton *continueButton() const { return m_continue; }
    CapsuleButton *skipButton() const { return m_skip; }

private:
    void refresh();

    NamePromptModel &m_model;
    QLineEdit *m_field;
    NoticeBox *m_errorBox;
    CapsuleButton *m_continue;
    CapsuleButton *m_skip;
};

} // namespace brevanto
