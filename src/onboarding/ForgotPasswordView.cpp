/*
 * Builds the password reset sheet and keeps it in step with a ForgotPasswordViewModel. Typing and
 * clicking call the model; the model emits changed(), and refresh() then rewrites the boxes, the
 * field and the button from it as a whole. The sheet does not close itself: it emits
 * dismissRequested() and leaves the closing to its presenter.
 */
#include "ForgotPasswordView.h"

#include "onboarding/FormField.h"
#include "platform/Catalog.h"
#include "platform/ui/ButtonKeys.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/CircleButton.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/FormLock.h"
#include "platform/ui/NoticeBox.h"
#include "platform/ui/SheetNavigationBar.h"

#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace brevanto {

ForgotPasswordView::ForgotPasswordView(QWidget *parent)
    : ForgotPasswordView(ForgotPasswordViewModel::identityService(), parent)
{
}

// The model and the widgets are children of the sheet, so Qt deletes them with it. sendReset is
// moved into the model and must not be used again in this constructor.
ForgotPasswordView::ForgotPasswordView(ForgotPasswordViewModel::SendReset sendReset, QWidget *parent)
    : Screen(parent)
    , m_model(new ForgotPasswordViewModel(std::move(sendReset), this))
    , m_navigationBar(new SheetNavigationBar(L("Reset Password"), this))
    , m_errorBox(new NoticeBox(NoticeBox::Kind::Error, false, this))
    , m_successBox(new NoticeBox(NoticeBox::Kind::Success, false, this))
    , m_emailField(new FormField(QStringLiteral("Email"), QStringLiteral("you@example.com"),
                                 FormField::KeyboardType::EmailAddress, false, this))
    , m_send(new CapsuleButton(L("Send Reset Link"), CapsuleButton::Style::Primary, this))
{
    setProperty("surface", QStringLiteral("background"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_navigationBar->closeButton()->setAccessibleName(L("Close"));
    m_navigationBar->closeButton()->setAccessibleDescription(L("Dismisses the reset password sheet"));
    connect(m_navigationBar, &SheetNavigationBar::closeRequested, this, &ForgotPasswordView::dismissRequested);
    outer->addWidget(m_navigationBar);

    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);
    auto *instruction =
        new QLabel(L("Enter your email address and we'll send you a link to reset your password."), this);
    instruction->setWordWrap(true);
    instruction->setAlignment(Qt::AlignHCenter);
    instruction->setFont(Fonts::system(15));
    instruction->setProperty("textRole", QStringLiteral("secondary"));
    instruction->setContentsMargins(0, 20, 0, 0);
    layout->addWidget(instruction);
    layout->addWidget(m_errorBox);
    layout->addWidget(m_successBox);
    layout->addWidget(m_emailField);

    m_send->setShape(CapsuleButton::Shape::Rounded, 12);
    m_send->setFont(Fonts::system(16));
    m_send->setFixedHeight(52);
    m_send->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_send->setDisabledFillOpacity(0.5);
    m_send->setAccessibleName(m_send->text());
    layout->addWidget(m_send);
    layout->addStretch(1);
    outer->addLayout(layout, 1);

    // edited() comes from QLineEdit::textEdited, which a programmatic setText() does not emit, so
    // refresh() writing the address back cannot start another round of signals.
    connect(m_emailField, &FormField::edited, m_model, &ForgotPasswordViewModel::setEmail);
    connect(m_send, &QAbstractButton::clicked, m_model, &ForgotPasswordViewModel::sendResetLink);
    ButtonKeys::submitWith(m_send, {m_emailField->entry()});
    connect(m_model, &ForgotPasswordViewModel::changed, this, &ForgotPasswordView::refresh);
    // A new model emits nothing by itself, so this call sets the opening state: both boxes hidden
    // and the button disabled, since an empty address is not valid.
    refresh();
}

// std::exchange returns the old flag: the first call gets false and sets the focus, later calls
// get true and leave the keyboard alone.
void ForgotPasswordView::onAppear()
{
    // The sheet opens with the keyboard in its one field, as every sheet with a field does: what
    // the person types first is the address.
    if (!std::exchange(m_focusedOnce, true))
        m_emailField->entry()->setFocus(Qt::OtherFocusReason);
}

void ForgotPasswordView::refresh()
{
    m_errorBox->setVisible(m_model->errorMessage().has_value());
    m_errorBox->setMessage(m_model->errorMessage().value_or(QString()));
    m_successBox->setVisible(m_model->successMessage().has_value());
    m_successBox->setMessage(m_model->successMessage().value_or(QString()));
    m_emailField->setText(m_model->email());
    // Only the address counts here: "anna" leaves the button disabled, "anna@" enables it. A
    // second request while one is running is turned away by sendResetLink() itself.
    m_send->setEnabled(m_model->isEmailValid());
    m_send->setBusy(m_model->isLoading());
    FormLock::setSaving({m_emailField}, m_model->isLoading());
}

} // namespace brevanto
