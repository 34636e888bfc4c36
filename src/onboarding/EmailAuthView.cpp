/*
 * Lays out the e-mail form once and from then on redraws it from the model. Edits and clicks go to
 * EmailAuthViewModel, which emits changed; refresh then writes the model's state back into the
 * widgets. Sign-in and sign-up share one set of rows, with a FoldingBox around those that come and
 * go. The reset sheet follows a flag in the model in the same way. build has to run before the
 * first refresh, because it creates the widgets that refresh writes to.
 */
#include "EmailAuthView.h"

#include "onboarding/FormField.h"
#include "onboarding/ForgotPasswordView.h"
#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/ButtonKeys.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/CircleButton.h"
#include "platform/ui/FoldingBox.h"
#include "platform/ui/PasswordRequirementView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/FormLock.h"
#include "platform/ui/NoticeBox.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/SheetNavigationBar.h"
#include "platform/ui/TextButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace brevanto {

EmailAuthView::EmailAuthView(QWidget *parent)
    : EmailAuthView(EmailAuthViewModel::Operations::fromAuthManager(), parent)
{
}

EmailAuthView::EmailAuthView(EmailAuthViewModel::Operations operations, QWidget *parent)
    : Screen(parent)
    , m_model(new EmailAuthViewModel(std::move(operations), this))
{
    // The order matters: refresh uses the widgets without checking for null, and its first run
    // fills the title, button and mode texts that build leaves empty.
    build();
    connect(m_model, &EmailAuthViewModel::changed, this, &EmailAuthView::refresh);
    refresh();
}

void EmailAuthView::build()
{
    setProperty("surface", QStringLiteral("background"));
    // Without this attribute Qt does not paint a style sheet background on a plain QWidget
    // subclass.
    setAttribute(Qt::WA_StyledBackground, true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_navigationBar = new SheetNavigationBar(QString(), this);
    m_navigationBar->closeButton()->setAccessibleName(L("Close"));
    m_navigationBar->closeButton()->setAccessibleDescription(L("Dismisses the email sign in sheet"));
    connect(m_navigationBar, &SheetNavigationBar::closeRequested, m_model, &EmailAuthViewModel::dismiss);
    outer->addWidget(m_navigationBar);

    auto *scroll = new QScrollArea(this);
    m_scroll = scroll;
    // The content takes the width of the viewport, so with the horizontal bar off the form scrolls
    // only up and down.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);

    auto *heading = new QVBoxLayout;
    heading->setContentsMargins(0, 20, 0, 0);
    heading->setSpacing(8);
    m_title = new QLabel(content);
    m_title->setFont(Fonts::system(20, QFont::Bold));
    m_title->setProperty("textRole", QStringLiteral("primary"));
    heading->addWidget(m_title, 0, Qt::AlignHCenter);
    m_subtitle = new QLabel(content);
    m_subtitle->setFont(Fonts::system(14));
    m_subtitle->setProperty("textRole", QStringLiteral("secondary"));
    heading->addWidget(m_subtitle, 0, Qt::AlignHCenter);
    layout->addLayout(heading);

    m_errorBox = new NoticeBox(NoticeBox::Kind::Error, true);
    m_errorFold = new FoldingBox(m_errorBox, Qt::Vertical, content);
    layout->addWidget(m_errorFold);

    auto *fields = new QVBoxLayout;
    fields->setSpacing(16);
    m_nameField = new FormField(QStringLiteral("Name"), QStringLiteral("Your name"), FormField::KeyboardType::Default,
                                false);
    m_nameFold = new FoldingBox(m_nameField, Qt::Vertical, content);
    m_emailField = new FormField(QStringLiteral("Email"), QStringLiteral("you@example.com"),
                                 FormField::KeyboardType::EmailAddress, false, content);
    m_passwordField = new FormField(QStringLiteral("Password"), QString(), FormField::KeyboardType::Default, true, content);
    fields->addWidget(m_nameFold);
    fields->addWidget(m_emailField);
    fields->addWidget(m_passwordField);

    m_rules = new PasswordRulesView;
    m_rules->setPassword(m_model->password());
    m_rulesFold = new FoldingBox(m_rules, Qt::Vertical, content);
    fields->addWidget(m_rulesFold);

    m_forgotRow = new QWidget;
    auto *forgotLayout = new QHBoxLayout(m_forgotRow);
    forgotLayout->setContentsMargins(0, 0, 0, 0);
    forgotLayout->addStretch(1);
    m_forgotPassword = new TextButton(L("Forgot password?"), Fonts::system(14), AppTheme::accent(), m_forgotRow);
    forgotLayout->addWidget(m_forgotPassword);
    m_forgotFold = new FoldingBox(m_forgotRow, Qt::Vertical, content);
    fields->addWidget(m_forgotFold);
    layout->addLayout(fields);

    m_submit = new CapsuleButton(QString(), CapsuleButton::Style::Primary, content);
    m_submit->setShape(CapsuleButton::Shape::Rounded, 12);
    m_submit->setFont(Fonts::system(16));
    m_submit->setFixedHeight(52);
    m_submit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_submit->setDisabledFillOpacity(0.5);
    layout->addWidget(m_submit);

    auto *modeRow = new QHBoxLayout;
    modeRow->setContentsMargins(0, 8, 0, 0);
    modeRow->setSpacing(4);
    modeRow->addStretch(1);
    m_modeQuestion = new QLabel(content);
    m_modeQuestion->setFont(Fonts::system(14));
    m_modeQuestion->setProperty("textRole", QStringLiteral("secondary"));
    modeRow->addWidget(m_modeQuestion);
    m_modeSwitch = new TextButton(QString(), Fonts::system(14, QFont::DemiBold), AppTheme::accent(), content);
    modeRow->addWidget(m_modeSwitch);
    modeRow->addStretch(1);
    layout->addLayout(modeRow);
    // Takes up the spare height of a tall window, so the rows stay together at the top.
    layout->addStretch(1);

    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // This makes a loop: an edit sets the model, changed runs refresh, and refresh sets the
    // field's text again. It comes to rest because the model's setters return without a signal
    // when the value is the one they already hold.
    connect(m_nameField, &FormField::edited, m_model, &EmailAuthViewModel::setDisplayName);
    connect(m_emailField, &FormField::edited, m_model, &EmailAuthViewModel::setEmail);
    connect(m_passwordField, &FormField::edited, m_model, &EmailAuthViewModel::setPassword);
    connect(m_forgotPassword, &QAbstractButton::clicked, m_model, [this] { m_model->setShowForgotPassword(true); });
    connect(m_submit, &QAbstractButton::clicked, m_model, &EmailAuthViewModel::submit);
    ButtonKeys::submitWith(m_submit, {m_nameField->entry(), m_emailField->entry(), m_passwordField->entry()});
    // The other form's first field takes the keyboard, as when the sheet opened: left on the
    // switch, the name typed next went nowhere, and a Tab on went round to the close button,
    // where the name's first space closed the sheet.
    connect(m_modeSwitch, &QAbstractButton::clicked, this, [this] {
        // Has to come before the focus line: toggleMode emits changed before it returns, so
        // refresh has already told the name row to open or close, and isNewUser gives the new mode
        // when the field is picked.
        m_model->toggleMode();
        (m_model->isNewUser() ? m_nameField : m_emailField)->entry()->setFocus(Qt::OtherFocusReason);
    });
}

// std::exchange returns the old flag and sets it in the same step, so the focus moves at the first
// appearance only; a later one leaves the keyboard where it is.
void EmailAuthView::onAppear()
{
    // The sheet opens with the keyboard in its first field: the name for a new account, else
    // the e-mail address.
    if (!std::exchange(m_focusedOnce, true))
        (m_model->isNewUser() ? m_nameField : m_emailField)->entry()->setFocus(Qt::OtherFocusReason);
}

QWidget *EmailAuthView::passwordRules() const
{
    return m_rules;
}

const QList<PasswordRequirementView *> &EmailAuthView::passwordRuleRows() const
{
    return m_rules->rows();
}

// Runs once from the constructor and then at every changed signal, whatever the change was, so
// each step must bear being repeated with the same values. m_shownNewUser and m_shownError
// remember the previous run, for the two effects that depend on what is new: the easing and the
// scrolling.
void EmailAuthView::refresh()
{
    const bool newUser = m_model->isNewUser();
    // Switching between sign-in and sign-up eases the rows that come and go over 0.2 s; every
    // other change shows at once.
    std::optional<Transition> modeSwitch;
    // At the first run m_shownNewUser is empty, so the sheet opens with its rows in place instead
    // of easing them in. The old mode has to be compared before the next line overwrites it.
    if (m_shownNewUser && *m_shownNewUser != newUser)
        modeSwitch = Transition::easeInOut(200);
    m_shownNewUser = newUser;
    m_title->setText(newUser ? L("Create your account") : L("Sign in with email"));
    m_subtitle->setText(newUser ? L("Enter your details to get started") : L("Enter your credentials to continue"));

    const std::optional<QString> &error = m_model->errorMessage();
    m_errorFold->setOpen(error.has_value(), modeSwitch);
    m_errorBox->setMessage(error.value_or(QString()));
    m_errorBox->setAccessibleName(error ? L("Error: %@", {*error}) : QString());
    // A new error sits at the top, where the person who just pressed the button at the bottom
    // of a short window cannot see it: it is brought into view once it has its place.
    if (error && error != m_shownError)
        QMetaObject::invokeMethod(
            this,
            [this] {
                // This runs from the event loop, after the layout has had a chance to place the
                // row. By then the error may be gone again and the row hidden, which leaves
                // nothing to scroll to. The 24 keeps the same distance to the edge as the
                // content's margin.
                if (m_errorFold->isVisible())
                    m_scroll->ensureWidgetVisible(m_errorFold, 0, 24);
            },
            Qt::QueuedConnection);
    // Stored even when there is no error. A second failed attempt with the same text thus counts
    // as new: submit clears the message and emits changed, this becomes empty, and the returning
    // text differs from it and is scrolled to again.
    m_shownError = error;

    m_nameFold->setOpen(newUser, modeSwitch);
    m_nameField->setText(m_model->displayName());
    m_emailField->setText(m_model->email());
    m_passwordField->setText(m_model->password());
    m_passwordField->entry()->setPlaceholderText(newUser ? QStringLiteral("Min 8 characters")
                                                         : QStringLiteral("Enter your password"));

    // toggleMode leaves the model's flag alone, so the mode is asked here as well. After one
    // character typed in sign-up the rules are open; switching to sign-in folds them, and
    // switching back opens them again.
    m_rulesFold->setOpen(newUser && m_model->showPasswordRequirements(), modeSwitch);
    m_rules->setPassword(m_model->password());
    m_forgotFold->setOpen(!newUser, modeSwitch);

    m_submit->setText(newUser ? L("Create Account") : L("Sign In"));
    m_submit->setAccessibleName(m_submit->text());
    // Only the form's validity counts here; a second press during a running call is turned away by
    // submit itself.
    m_submit->setEnabled(m_model->isFormValid());
    m_submit->setBusy(m_model->isLoading());
    FormLock::setSaving({m_nameField, m_emailField, m_passwordField}, m_model->isLoading());
    m_submit->update();

    m_modeQuestion->setText(newUser ? L("Already have an account?") : L("Don't have an account?"));
    m_modeSwitch->setText(newUser ? L("Sign in") : L("Sign up"));
    // The two texts can differ in width, so the layout is told to ask for the size again.
    m_modeSwitch->updateGeometry();
    presentOrDismissForgotPassword();
}

// Brings the sheet in line with the model's flag. When the two already agree nothing happens,
// which matters because refresh comes here at every keystroke and must not present a second sheet
// over the first.
void EmailAuthView::presentOrDismissForgotPassword()
{
    if (m_model->showForgotPassword() && !m_forgotSheet) {
        m_forgotSheet = new Sheet(this, Sheet::Height::Large);
        // Closing deletes the sheet, and m_forgotSheet, a QPointer, then reads as null, so the
        // next request builds a new sheet with empty state.
        m_forgotSheet->setAttribute(Qt::WA_DeleteOnClose);
        auto *content = new ForgotPasswordView(m_forgotSheet);
        // The lambda keeps its own guarded pointer to this one sheet, so it does not depend on
        // what m_forgotSheet holds later.
        QPointer<Sheet> sheet = m_forgotSheet;
        connect(content, &ForgotPasswordView::dismissRequested, m_forgotSheet, [sheet] {
            if (sheet)
                sheet->dismiss();
        });
        m_forgotSheet->setContent(content);
        // The flag has to fall when the sheet goes. Left at true, with the sheet deleted, the next
        // refresh would present it again, even one caused by typing in the form behind it.
        connect(m_forgotSheet, &Sheet::dismissed, m_model, [this] { m_model->setShowForgotPassword(false); });
        m_forgotSheet->present();
    } else if (!m_model->showForgotPassword() && m_forgotSheet) {
        // The flag was cleared while the sheet still stands, so the sheet is asked to go.
        m_forgotSheet->dismiss();
    }
}

} // namespace brevanto
