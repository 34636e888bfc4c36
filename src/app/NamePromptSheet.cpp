/*
 * Builds the form of the name prompt and keeps it in step with the model. Edits, Continue and Skip
 * call setUserName, save and skip on the model, and nothing is changed on the form directly. The
 * model's signals for name, saving and error all lead to refresh, which sets the field, the
 * buttons and the error box from the model's current state.
 */
#include "NamePromptSheet.h"

#include "NamePromptModel.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/ButtonKeys.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/FormLock.h"
#include "platform/ui/IconView.h"
#include "platform/ui/NoticeBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace brevanto {

NamePromptSheet::NamePromptSheet(NamePromptModel &model, QWidget *parent)
    : Screen(parent)
    , m_model(model)
    , m_field(new QLineEdit(this))
    , m_errorBox(new NoticeBox(NoticeBox::Kind::Error, true, this))
    , m_continue(new CapsuleButton(L("name_prompt_continue"), CapsuleButton::Style::Primary, this))
    , m_skip(new CapsuleButton(L("name_prompt_skip"), CapsuleButton::Style::Plain, this))
{
    setProperty("surface", QStringLiteral("background"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 32);
    layout->setSpacing(24);
    // This stretch and the one after the field row share the spare height equally, so the header
    // and field stand midway between the top and the buttons.
    layout->addStretch(1);

    auto *header = new QVBoxLayout;
    header->setSpacing(12);
    header->addWidget(new IconView(QStringLiteral("person.circle.fill"), 60, AppTheme::accent(), this), 0,
                      Qt::AlignHCenter);
    auto *title = new QLabel(L("name_prompt_title"), this);
    title->setFont(Fonts::system(24, QFont::DemiBold));
    title->setProperty("textRole", QStringLiteral("primary"));
    header->addWidget(title, 0, Qt::AlignHCenter);
    auto *subtitle = new QLabel(L("name_prompt_subtitle"), this);
    subtitle->setFont(Fonts::system(15));
    subtitle->setProperty("textRole", QStringLiteral("secondary"));
    header->addWidget(subtitle, 0, Qt::AlignHCenter);
    layout->addLayout(header);

    m_field->setPlaceholderText(L("name_prompt_placeholder"));
    m_field->setAccessibleName(L("name_prompt_placeholder"));
    m_field->setFont(Fonts::system(17));
    // A new sheet is built each time the prompt opens, so the text comes from the model, which
    // still has what was typed before.
    m_field->setText(model.userName());
    auto *fieldRow = new QVBoxLayout;
    // The outer layout has no side margins, so this row and the button row each bring their own
    // 24.
    fieldRow->setContentsMargins(24, 0, 24, 0);
    fieldRow->setSpacing(12);
    fieldRow->addWidget(m_field);
    fieldRow->addWidget(m_errorBox);
    layout->addLayout(fieldRow);
    layout->addStretch(1);

    m_continue->setShape(CapsuleButton::Shape::Rounded, 12);
    m_continue->setVerticalPadding(16);
    m_continue->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_skip->setFont(Fonts::system(15));
    auto *buttons = new QVBoxLayout;
    buttons->setContentsMargins(24, 0, 24, 0);
    buttons->setSpacing(12);
    buttons->addWidget(m_continue);
    buttons->addWidget(m_skip, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);

    // textEdited fires for typing but not for setText, so the text that refresh writes does not
    // come back to the model as an edit.
    connect(m_field, &QLineEdit::textEdited, &model, &NamePromptModel::setUserName);
    connect(m_continue, &CapsuleButton::clicked, &model, &NamePromptModel::save);
    // Return in the name sends it, as in every other form.
    ButtonKeys::submitWith(m_continue, {m_field});
    connect(m_skip, &CapsuleButton::clicked, &model, &NamePromptModel::skip);
    connect(&model, &NamePromptModel::userNameChanged, this, &NamePromptSheet::refresh);
    connect(&model, &NamePromptModel::isUpdatingChanged, this, &NamePromptSheet::refresh);
    connect(&model, &NamePromptModel::errorMessageChanged, this, &NamePromptSheet::refresh);
    // The signals tell only of later changes, so the first state, such as Continue being off for
    // an empty name, is set here.
    refresh();
}

void NamePromptSheet::refresh()
{
    // setText moves the cursor to the end, so the field is written only when it differs. After a
    // keystroke the model already holds the same text, and someone typing in the middle of a name
    // keeps their place.
    if (m_field->text() != m_model.userName())
        m_field->setText(m_model.userName());
    m_continue->setBusy(m_model.isUpdating());
    FormLock::setSaving({m_field}, m_model.isUpdating());
    // While the name is saved, "Continue" shows its progress and takes no second press.
    m_continue->setEnabled(m_model.canSave() && !m_model.isUpdating());
    // Skip lowers the same flag that runSave lowers on success, so it waits until the save has
    // ended.
    m_skip->setEnabled(!m_model.isUpdating());
    const std::optional<QString> &error = m_model.errorMessage();
    // Without an error the box is hidden and both its texts are emptied, so no old message remains
    // in it.
    m_errorBox->setVisible(error.has_value());
    m_errorBox->setMessage(error.value_or(QString()));
    m_errorBox->setAccessibleName(error ? L("Error: %@", {*error}) : QString());
}

} // namespace brevanto
