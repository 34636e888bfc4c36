/*
 * Builds the signed-out screen from top to bottom and redraws it from a LoginViewModel. Clicks go
 * to the model, which answers with changed(); refresh() then updates the buttons and the error row
 * and opens or closes the e-mail sheet to match. The sheet is therefore never opened from a click
 * handler, and its closing is reported back to the model so that both agree. The keyboard's
 * starting place depends on the order in which the widgets are created.
 */
#include "LoginView.h"

#include "onboarding/AuthProviderButton.h"
#include "onboarding/EmailAuthView.h"
#include "onboarding/SignInLayout.h"
#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NoticeBox.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/TextButton.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace brevanto {

namespace {

// Shared by the provider buttons, the "or" line and the e-mail button, so the three rows keep the
// same edges.
constexpr int maxContentWidth = 500;
constexpr int sideMargin = 24;

QFrame *dividerLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

QLabel *footerText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Fonts::system(12));
    setTextColor(label, withOpacity(SystemColors::white(), 0.5));
    return label;
}

TextButton *footerLink(const QString &text, QWidget *parent)
{
    auto *link = new TextButton(text, Fonts::system(12), withOpacity(SystemColors::white(), 0.7), parent);
    link->setUnderlined(true);
    return link;
}

// The equal stretches at both ends keep the text and its link together in the middle of the line.
QHBoxLayout *footerLine(QLabel *text, TextButton *link)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(0);
    line->addStretch(1);
    line->addWidget(text);
    // The sentence reads on into the link as if the link had no room kept round it for the ring.
    line->addSpacing(-TextButton::sideRoom);
    line->addWidget(link);
    line->addStretch(1);
    return line;
}

} // namespace

LoginView::LoginView(QWidget *parent)
    : LoginView(LoginViewModel::Operations::fromAuthManager(), parent)
{
}

// The model is a child of the screen and is created before the body runs, because the connections
// below need it.
LoginView::LoginView(LoginViewModel::Operations operations, QWidget *parent)
    : Screen(parent)
    , m_model(new LoginViewModel(std::move(operations), this))
{
    setProperty("surface", QStringLiteral("background"));
    setAttribute(Qt::WA_StyledBackground, true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // This stretch and the one under the header share the spare height equally, so the header sits
    // midway between the top edge and the controls. When the error row appears, both give up the
    // same amount.
    layout->addStretch(1);

    auto *header = new QVBoxLayout;
    header->setSpacing(16);
    auto *logo = new ImageView(QStringLiteral(":/images/vorlixlogo.svg"), QSize(40, 40), this);
    logo->setAccessibleName(L("Brevanto logo"));
    header->addWidget(logo, 0, Qt::AlignHCenter);
    auto *welcome = new QLabel(L("Welcome to Brevanto."), this);
    welcome->setFont(Fonts::serifItalic(24));
    welcome->setProperty("textRole", QStringLiteral("primary"));
    header->addWidget(welcome, 0, Qt::AlignHCenter);
    layout->addLayout(header);
    layout->addStretch(1);

    // The error box spans the width less the margins, wider than the buttons in a wide window.
    m_errorRow = new QWidget(this);
    // In a window 800 wide the box gets 800 - 24 - 24 = 752, while the button rows stop at 500.
    auto *errorLayout = new QVBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(sideMargin, 0, sideMargin, 16);
    m_errorBox = new NoticeBox(NoticeBox::Kind::Error, true, m_errorRow);
    errorLayout->addWidget(m_errorBox);
    layout->addWidget(m_errorRow);

    auto *providers = new QWidget(this);
    auto *providerLayout = new QVBoxLayout(providers);
    providerLayout->setContentsMargins(0, 0, 0, 0);
    providerLayout->setSpacing(12);
    for (AuthProvider provider : allAuthProviders()) {
        auto *button = new AuthProviderButton(provider, providers);
        // The provider is captured by value, because the loop variable changes on each turn while
        // the click comes much later.
        connect(button, &QAbstractButton::clicked, m_model, [this, provider] { m_model->startProviderSignIn(provider); });
        providerLayout->addWidget(button);
        m_providerButtons.append(button);
    }
    layout->addLayout(widthLimitedRow(providers, maxContentWidth, sideMargin));

    auto *separator = new QWidget(this);
    // Qt's default Tab order follows creation order, so this widget must be created after the
    // provider buttons and before the e-mail button. Moving its creation would change what the
    // first Tab and Shift+Tab reach from it.
    m_beforeEmail = separator;
    auto *separatorLayout = new QHBoxLayout(separator);
    separatorLayout->setContentsMargins(0, 20, 0, 20);
    separatorLayout->addWidget(dividerLine(separator), 1);
    auto *orLabel = new QLabel(L("or"), separator);
    orLabel->setFont(Fonts::system(14));
    orLabel->setProperty("textRole", QStringLiteral("tertiary"));
    orLabel->setContentsMargins(16, 0, 16, 0);
    separatorLayout->addWidget(orLabel);
    separatorLayout->addWidget(dividerLine(separator), 1);
    layout->addLayout(widthLimitedRow(separator, maxContentWidth, sideMargin));

    m_emailButton = new LeadingIconButton(
        L("Continue with Email"),
        Icons::pixmap(QStringLiteral("envelope.fill"), 16, AppTheme::textPrimary(), devicePixelRatioF()),
        AuthProviderButton::faceColor(), this);
    m_emailButton->setAccessibleName(m_emailButton->text());
    // Only flips the model's flag; the sheet itself is opened by refresh() when changed() arrives.
    connect(m_emailButton, &QAbstractButton::clicked, m_model, [this] { m_model->setShowEmailAuth(true); });
    layout->addLayout(widthLimitedRow(m_emailButton, maxContentWidth, sideMargin));

    auto *footer = new QVBoxLayout;
    footer->setContentsMargins(0, 24, 0, 50);
    footer->setSpacing(4);
    m_termsLink = footerLink(L("Terms of Use"), this);
    m_contentPolicyLink = footerLink(L("Content Policy"), this);
    footer->addLayout(footerLine(footerText(L("By continuing, you agree to our "), this), m_termsLink));
    footer->addLayout(footerLine(footerText(L("and "), this), m_contentPolicyLink));
    layout->addLayout(footer);
    connect(m_termsLink, &QAbstractButton::clicked, m_model, &LoginViewModel::openTermsOfUse);
    connect(m_contentPolicyLink, &QAbstractButton::clicked, m_model, &LoginViewModel::openContentPolicy);

    connect(m_model, &LoginViewModel::changed, this, &LoginView::refresh);
    // Sets the opening state, which hides the error row before the screen is first shown.
    refresh();
}

// Returns nullptr for a provider that allAuthProviders() did not list, since only those got a
// button.
AuthProviderButton *LoginView::providerButton(AuthProvider provider) const
{
    for (AuthProviderButton *button : m_providerButtons)
        if (button->provider() == provider)
            return button;
    return nullptr;
}

// The walk goes from the focused widget up through its parents, so a dialog that holds the
// keyboard keeps it too. With nothing focused the loop does not run and the focus is set.
void LoginView::onAppear()
{
    // The screen opens (at start, after a log out) with the keyboard waiting just above
    // "Continue with Email", the way most people sign in: the first Tab reaches it and Shift+Tab
    // the providers above it, and no stray key presses anything. The keyboard already on the
    // screen stays where it is.
    for (const QWidget *at = QApplication::focusWidget(); at; at = at->parentWidget())
        if (at == this || qobject_cast<const QDialog *>(at))
            return;
    // The separator has no focus policy, so Tab never stops on it, but setFocus() still works on
    // it from code.
    m_beforeEmail->setFocus(Qt::OtherFocusReason);
}

void LoginView::refresh()
{
    const bool loading = m_model->isLoading();
    for (AuthProviderButton *button : m_providerButtons)
        button->setLoading(loading);
    // Keeps the e-mail sheet from being opened while a provider sign-in is running.
    m_emailButton->setEnabled(!loading);

    const std::optional<QString> &error = m_model->errorMessage();
    // The row is hidden rather than just the box, so its bottom margin of 16 goes away with it.
    m_errorRow->setVisible(error.has_value());
    m_errorBox->setMessage(error.value_or(QString()));
    m_errorBox->setAccessibleName(error ? L("Error: %@", {*error}) : QString());
    presentOrDismissEmailSheet();
}

// Compares the wanted state with the sheet that exists and acts only on a difference, so it can
// run on every refresh without opening a second sheet.
void LoginView::presentOrDismissEmailSheet()
{
    if (m_model->showEmailAuth() && !m_emailSheet) {
        // A new sheet every time: it always opens in sign-in mode with empty fields.
        m_emailSheet = new Sheet(this, Sheet::Height::Large);
        // Closing deletes the sheet, which sets the m_emailSheet QPointer to null; that is what
        // lets the next request build a new one.
        m_emailSheet->setAttribute(Qt::WA_DeleteOnClose);
        auto *content = new EmailAuthView(m_emailSheet);
        // The callback is kept by the sheet's own content, so it holds a QPointer and does nothing
        // once the sheet is gone.
        QPointer<Sheet> sheet = m_emailSheet;
        content->model().setDismiss([sheet] {
            if (sheet)
                sheet->dismiss();
        });
        m_emailSheet->setContent(content);
        // Covers a sheet closed by the person: without it the flag would stay true, and the next
        // refresh would open the sheet again.
        connect(m_emailSheet, &Sheet::dismissed, m_model, [this] { m_model->setShowEmailAuth(false); });
        m_emailSheet->present();
    } else if (!m_model->showEmailAuth() && m_emailSheet) {
        m_emailSheet->dismiss();
    }
}

} // namespace brevanto
