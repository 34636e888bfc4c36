/*
 * Builds four settings sub-screens: changing the display name, changing the password, deleting the
 * account and opening the legal pages. The three forms share one loop: typing goes from the field
 * into the model, the model emits changed, and render copies the model's state back onto the error
 * line, the button and the field lock. Each of their constructors ends with a first render, so the
 * widgets match the model before anything is typed. The legal screen has no model and only turns
 * its page table into rows that open the browser.
 */
#include "AccountFormViews.h"

#include "account/AuthManager.h"
#include "account/UserAPIService.h"
#include "platform/Catalog.h"
#include "platform/ExternalBrowser.h"
#include "platform/ui/AlertDialog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/ButtonKeys.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/FormLock.h"
#include "platform/ui/IconView.h"
#include "platform/ui/PasswordRequirementView.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/TextButton.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsRowLabel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QUrl>

namespace brevanto {

namespace {

// A layout constructed with a widget as its parent becomes that widget's layout, so this runs once
// per screen, before centredColumn is asked for the column. The stretch each constructor adds
// afterwards takes up spare height below.
QVBoxLayout *outerLayout(QWidget *screen)
{
    auto *outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    return outer;
}

// An absent message hides the line and also empties it, so an old error cannot linger in the
// label. A message that is present but empty still counts as one and leaves the label visible.
void showError(QLabel *label, const std::optional<QString> &message)
{
    label->setVisible(message.has_value());
    label->setText(message.value_or(QString()));
}

} // namespace

// MARK: display name

UpdateNameView::UpdateNameView(AuthManager &auth, NotificationBus &bus, QWidget *parent)
    : SettingsSubScreen(L("Update Name"), bus, parent)
    , m_model(new UpdateNameModel(auth, this))
{
    QVBoxLayout *outer = outerLayout(this);
    QBoxLayout *column = settingsForm::centredColumn(this, 24);
    outer->addStretch(1);
    m_field = settingsForm::addField(column, L("Display Name"), L("Enter your name"));
    m_error = settingsForm::addErrorLine(column);
    m_button = settingsForm::addPrimaryButton(column, L("Update Name"));
    // textEdited fires for the person's typing but not for setText, so the text render writes into
    // the field does not come back to the model as an edit.
    connect(m_field, &QLineEdit::textEdited, m_model, &UpdateNameModel::setNewName);
    connect(m_button, &QAbstractButton::clicked, m_model, [this] { m_model->updateName(); });
    ButtonKeys::submitWith(m_button, {m_field});
    connect(m_model, &UpdateNameModel::changed, this, &UpdateNameView::render);
    // Has to come last: render uses the field, the error line and the button, which have no value
    // until the lines above set them.
    render();
}

// The model is filled first and the focus set last, after the base class has done its own work on
// appearing. The password and deletion forms override takeKeyboard instead.
void UpdateNameView::onAppear()
{
    m_model->fillFromCurrentUser();
    SettingsSubScreen::onAppear();
    m_field->setFocus();
}

void UpdateNameView::render()
{
    // setText moves the cursor to the end and drops the undo history, so it runs only on a real
    // difference. With the cursor in the middle of a name, a typed letter is already in both the
    // field and the model, and the cursor stays where it is.
    if (m_field->text() != m_model->newName())
        m_field->setText(m_model->newName());
    showError(m_error, m_model->errorMessage());
    m_button->setEnabled(!m_model->newName().isEmpty());
    m_button->setBusy(m_model->isLoading());
    FormLock::setSaving({m_field}, m_model->isLoading());
    // showSuccess stays true until OK is pressed, and render runs on every changed signal in
    // between. m_alertShown keeps those later runs from opening a second alert.
    if (m_model->showSuccess() && !m_alertShown) {
        m_alertShown = true;
        // The form opens its alert: a sign-out or a replaced screen takes both away together.
        QPointer<UpdateNameView> self(this);
        // The update counts as done even when notReadAgain holds a reason. The alert then keeps
        // its success line and adds that reason after a blank line.
        QString message = L("Your name has been updated.");
        if (m_model->notReadAgain())
            message += QStringLiteral("\n\n") + L("Your account could not be read again: %@", {*m_model->notReadAgain()});
        AlertDialog::alert(this, L("Success"), message,
                           {{L("OK"), AlertAction::Role::Default, [self] {
                                 // The alert's action can outlive the view; the QPointer is null
                                 // by then and nothing is touched.
                                 if (!self)
                                     return;
                                 // The model's flag goes down before m_alertShown does, so a
                                 // render set off in between never finds success still showing
                                 // with the guard already open. The dismissal comes last because
                                 // whoever hears it may take this screen down.
                                 self->m_model->setShowSuccess(false);
                                 self->m_alertShown = false;
                                 Q_EMIT self->dismissRequested();
                             }}});
    }
}

// MARK: password

UpdatePasswordView::UpdatePasswordView(AuthManager &auth, NotificationBus &bus, QWidget *parent)
    : SettingsSubScreen(L("Update Password"), bus, parent)
    , m_model(new UpdatePasswordModel(auth, this))
{
    QVBoxLayout *outer = outerLayout(this);
    QBoxLayout *column = settingsForm::centredColumn(this, 24);
    outer->addStretch(1);
    auto *fields = new QVBoxLayout;
    fields->setSpacing(16);
    column->addLayout(fields);
    // Only the first field is kept as a member of its own, for takeKeyboard; the other two are
    // reached later through m_fields.
    QLineEdit *current = m_current = settingsForm::addField(fields, L("Current Password"), L("Enter current password"), true);
    QLineEdit *wanted = settingsForm::addField(fields, L("New Password"), L("Enter new password"), true);
    // The sign-up rule holds for a new password too: its rules show under the field, met or not,
    // so a disabled button is never a riddle.
    m_rules = new PasswordRulesView(this);
    fields->addWidget(m_rules);
    QLineEdit *confirm = settingsForm::addField(fields, L("Confirm New Password"), L("Confirm new password"), true);
    // Must be filled before the first render, which passes this list to FormLock.
    m_fields = {current, wanted, confirm};
    m_error = settingsForm::addErrorLine(column);
    m_button = settingsForm::addPrimaryButton(column, L("Update Password"));
    connect(current, &QLineEdit::textEdited, m_model, &UpdatePasswordModel::setCurrentPassword);
    connect(wanted, &QLineEdit::textEdited, m_model, &UpdatePasswordModel::setNewPassword);
    connect(confirm, &QLineEdit::textEdited, m_model, &UpdatePasswordModel::setConfirmPassword);
    connect(m_button, &QAbstractButton::clicked, m_model, [this] { m_model->updatePassword(); });
    ButtonKeys::submitWith(m_button, {current, wanted, confirm});
    connect(m_model, &UpdatePasswordModel::changed, this, &UpdatePasswordView::render);
    render();
}

// With OtherFocusReason the line edit keeps its selection as it is; a Tab reason would select the
// whole text.
void UpdatePasswordView::takeKeyboard()
{
    m_current->setFocus(Qt::OtherFocusReason);
}

// Unlike the name form, this never writes text into the fields: passwords travel from field to
// model only. The rules view is fed from the model's new password, so it follows each edit through
// the same changed signal as the button.
void UpdatePasswordView::render()
{
    m_rules->setPassword(m_model->newPassword());
    showError(m_error, m_model->errorMessage());
    m_button->setEnabled(m_model->isFormValid());
    m_button->setBusy(m_model->isLoading());
    FormLock::setSaving(m_fields, m_model->isLoading());
    // Same guard as in the name form: one alert for each success, however often changed is emitted
    // before OK.
    if (m_model->showSuccess() && !m_alertShown) {
        m_alertShown = true;
        // The form opens its alert: a sign-out or a replaced screen takes both away together.
        QPointer<UpdatePasswordView> self(this);
        AlertDialog::alert(this, L("Success"), L("Your password has been updated."),
                           {{L("OK"), AlertAction::Role::Default, [self] {
                                 if (!self)
                                     return;
                                 // Same order as in the name form: model flag, then guard, then
                                 // the dismissal that may end this view.
                                 self->m_model->setShowSuccess(false);
                                 self->m_alertShown = false;
                                 Q_EMIT self->dismissRequested();
                             }}});
    }
}

// MARK: deletion

DeleteAccountView::DeleteAccountView(NotificationBus &bus, QWidget *parent)
    : SettingsSubScreen(L("Delete Account"), bus, parent)
    , m_model(new DeleteAccountModel(this))
{
    QVBoxLayout *outer = outerLayout(this);
    QBoxLayout *column = settingsForm::centredColumn(this, 24);
    outer->addStretch(1);
    const QColor red = SystemColors::red();

    auto *warning = new QWidget(this);
    warning->setObjectName(QStringLiteral("warningCard"));
    // Lets the style sheet paint the box of this plain widget, so that the tint, border and
    // rounded corners show.
    warning->setAttribute(Qt::WA_StyledBackground, true);
    // The id selector keeps the border and tint to the card itself instead of passing them to the
    // labels inside. HexArgb is needed because the default colour name leaves the alpha out: an
    // opacity of 0.1 becomes roughly 1a in the leading pair of digits.
    warning->setStyleSheet(QStringLiteral("#warningCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                               .arg(withOpacity(red, 0.1).name(QColor::HexArgb), withOpacity(red, 0.3).name(QColor::HexArgb)));
    auto *warningLayout = new QVBoxLayout(warning);
    warningLayout->setContentsMargins(16, 16, 16, 16);
    warningLayout->setSpacing(8);
    auto *heading = new QHBoxLayout;
    heading->addWidget(new IconView(QStringLiteral("exclamationmark.triangle.fill"), 16, red, warning));
    auto *warningTitle = new QLabel(L("Warning"), warning);
    warningTitle->setFont(Fonts::system(14, QFont::DemiBold));
    setTextColor(warningTitle, red);
    heading->addWidget(warningTitle);
    heading->addStretch();
    warningLayout->addLayout(heading);
    auto *warningText = new QLabel(
        L("This action cannot be undone. All your data, including projects, agents, and files will be permanently deleted."),
        warning);
    warningText->setWordWrap(true);
    warningText->setFont(Fonts::system(13));
    setTextColor(warningText, withOpacity(red, 0.8));
    warningLayout->addWidget(warningText);
    column->addWidget(warning);

    auto *confirmBlock = new QVBoxLayout;
    confirmBlock->setSpacing(8);
    auto *instruction = new QHBoxLayout;
    // Three labels rather than one sentence, so the middle word can have its own font and colour.
    // DELETE does not go through L, unlike the words around it, and so reads the same here and in
    // the placeholder whatever L returns for them.
    auto *type = new QLabel(L("Type"), this);
    auto *word = new QLabel(QStringLiteral("DELETE"), this);
    auto *toConfirm = new QLabel(L("to confirm"), this);
    for (QLabel *label : {type, toConfirm}) {
        label->setFont(Fonts::system(14, QFont::Medium));
        label->setProperty("textRole", QStringLiteral("secondary"));
    }
    word->setFont(Fonts::monospaced(14, QFont::Bold));
    setTextColor(word, red);
    instruction->addWidget(type);
    instruction->addWidget(word);
    instruction->addWidget(toConfirm);
    instruction->addStretch();
    confirmBlock->addLayout(instruction);
    // No automatic capitals: the word is compared exactly as it ends up in the field.
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("DELETE"));
    m_field->setFont(Fonts::system(16));
    m_field->setAccessibleName(L("Type DELETE to confirm"));
    // The red border gives way to the accent colour while the field has the focus. Only the red
    // carries an alpha, so only it needs HexArgb.
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 12px; padding: 14px; }"
                                          "QLineEdit:focus { border: 1px solid %3; }")
                               .arg(AppTheme::card().name(), withOpacity(red, 0.3).name(QColor::HexArgb),
                                    AppTheme::accent().name()));
    confirmBlock->addWidget(m_field);
    column->addLayout(confirmBlock);

    m_error = settingsForm::addErrorLine(column);
    m_button = new CapsuleButton(L("Delete My Account"), CapsuleButton::Style::DestructiveFilled, this);
    m_button->setSymbol(QStringLiteral("trash"), 16);
    m_button->setShape(CapsuleButton::Shape::Rounded, 12);
    m_button->setFont(Fonts::system(16, QFont::DemiBold));
    m_button->setVerticalPadding(14);
    m_button->setDisabledFillOpacity(0.3);
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_button);

    // No ButtonKeys::submitWith here, unlike the other two forms: in this constructor the deletion
    // is tied to the button's click alone.
    connect(m_field, &QLineEdit::textEdited, m_model, &DeleteAccountModel::setConfirmationText);
    connect(m_button, &QAbstractButton::clicked, m_model, [this] { m_model->deleteAccount(); });
    connect(m_model, &DeleteAccountModel::changed, this, &DeleteAccountView::render);
    render();
}

void DeleteAccountView::takeKeyboard()
{
    m_field->setFocus(Qt::OtherFocusReason);
}

// isArmed decides whether the button can be pressed, and the field is held while the request runs.
// There is no success alert in this form, hence no guard flag either.
void DeleteAccountView::render()
{
    showError(m_error, m_model->errorMessage());
    m_button->setEnabled(m_model->isArmed());
    m_button->setBusy(m_model->isLoading());
    FormLock::setSaving({m_field}, m_model->isLoading());
}

// MARK: legal

const QList<LegalView::Page> &LegalView::pages()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. Each path begins with a slash because address() simply joins it to the base.
    static const QList<Page> table{
        {QStringLiteral("hand.raised"), QStringLiteral("Privacy Policy"), QStringLiteral("/privacy")},
        {QStringLiteral("doc.plaintext"), QStringLiteral("Terms of Use"), QStringLiteral("/terms")},
        {QStringLiteral("building.2"), QStringLiteral("Sub-processors"), QStringLiteral("/sub-processors")},
        {QStringLiteral("trash.circle"), QStringLiteral("Data Deletion"), QStringLiteral("/data-deletion")},
        {QStringLiteral("info.circle"), QStringLiteral("Imprint"), QStringLiteral("/imprint")},
    };
    return table;
}

// Plain joining: a base without a closing slash plus "/privacy" gives the page's address.
// StrictMode makes a malformed result invalid instead of repairing it, which the click handler
// relies on.
QUrl LegalView::address(const Page &page)
{
    return QUrl(UserAPIService::shared().webAppBaseURL() + page.path, QUrl::StrictMode);
}

LegalView::LegalView(NotificationBus &bus, QWidget *parent)
    : SettingsSubScreen(L("Legal"), bus, parent)
{
    QVBoxLayout *outer = outerLayout(this);
    QBoxLayout *column = settingsForm::centredColumn(this, 16);
    // The rows touch one another, and the 16 pixels above and below belong to the list as a whole.
    column->setSpacing(0);
    column->setContentsMargins(0, 16, 0, 16);
    outer->addStretch(1);
    for (const Page &page : pages()) {
        auto *row = new SettingsRowLabel(page.icon, page.title, false, this);
        // The page is captured by value, so the handler does not depend on the loop's reference.
        // The address is worked out at the click, with the base URL of that moment, and an invalid
        // one opens nothing.
        connect(row, &QAbstractButton::clicked, this, [page] {
            const QUrl url = address(page);
            if (url.isValid())
                ExternalBrowser::open(url);
        });
        column->addWidget(row);
    }
}

} // namespace brevanto
