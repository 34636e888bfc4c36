/*
 * Lays out a scrolling screen of three cards, e-mail, Telegram and Discord, each tied to its own
 * model. Input goes from a widget to the model, and the model's changed signal comes back to the
 * card's render(), which rewrites the widgets from the model's state. IntegrationCardFrame
 * supplies the shared header, the message lines and a stack of pages chosen by index, so the order
 * in which a constructor adds its pages is part of the logic. Each constructor adds the unknown
 * page before its first render(), which may write to it. The screen starts a status read in every
 * card each time it appears.
 */
#include "IntegrationsView.h"

#include "app/state/MacNotifications.h"
#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/ButtonKeys.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/FormLock.h"
#include "platform/ui/IconView.h"
#include "platform/ui/ReadStateView.h"
#include "platform/ui/StepStack.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/TextButton.h"
#include "settings/IntegrationRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace brevanto {

using namespace MacNotification;

namespace {

// The button takes the full width of its page and keeps its own height, through the Expanding and
// Fixed size policy.
CapsuleButton *cardButton(const QString &title, CapsuleButton::Style style, QWidget *parent)
{
    auto *button = new CapsuleButton(title, style, parent);
    button->setShape(CapsuleButton::Shape::Rounded, 12);
    button->setFont(Fonts::system(14, QFont::Medium));
    button->setVerticalPadding(12);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// The placeholder doubles as the accessible name, since these fields have no label beside them.
// The colours are written into the style sheet as text here, so a field keeps the theme values it
// was created with.
QLineEdit *cardField(const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setFont(Fonts::system(16));
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 12px; padding: 12px 16px; }"
                                        "QLineEdit:focus { border: 1px solid %3; }")
                             .arg(AppTheme::background().name(), AppTheme::divider().name(), AppTheme::accent().name()));
    return field;
}

// Hands back two things: the page as the return value and its layout through the reference, whose
// old value is overwritten. The page is not yet in any stack; the caller adds it, and the moment
// of that call decides its index.
QWidget *page(QWidget *parent, QVBoxLayout *&layout, int spacing = 12)
{
    auto *widget = new QWidget(parent);
    layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

} // namespace

// MARK: frame

IntegrationCardFrame::IntegrationCardFrame(const QString &symbol, int symbolSize, const QString &title,
                                           const QString &description, QWidget *parent)
    : QWidget(parent)
    , m_status(integrationLabel(QString(), Fonts::system(13), AppTheme::textTertiary(), this))
    , m_error(new IntegrationMessageLine(IntegrationMessageLine::Kind::error, this))
    , m_success(new IntegrationMessageLine(IntegrationMessageLine::Kind::success, this))
{
    // Named for where the keyboard waits after a step of the card.
    setAccessibleName(title);
    // The status and message labels already exist at this point, made in the initialiser list;
    // from here on they are only placed.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    auto *icon = new IconView(symbol, symbolSize, Qt::white, this);
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    header->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(integrationLabel(title, Fonts::system(16, QFont::DemiBold), AppTheme::textPrimary(), this));
    titles->addWidget(m_status);
    header->addLayout(titles);
    header->addStretch();
    column->addLayout(header);
    QLabel *about = integrationLabel(description, Fonts::system(13), AppTheme::textSecondary(), this);
    about->setWordWrap(true);
    column->addWidget(about);
    // Every card's state block starts with the spinner of the status read.
    m_modes = new StepStack(this, StepStack::Sizing::shownPage);
    m_modes->setLanding(this);
    // The spinner takes index 0 here, before a derived constructor can add anything, so the pages
    // of each card count from 1.
    m_modes->addWidget(makeSpinnerRow());
    column->addWidget(m_modes);
    column->addWidget(m_error);
    column->addWidget(m_success);
}

bool IntegrationCardFrame::holdsTyping() const
{
    // The card's fields are filled by typing alone (the model hands back what was typed).
    const QList<QLineEdit *> fields = findChildren<QLineEdit *>();
    // isVisibleTo(this) asks whether the field would show if the card did. A card on a screen that
    // is itself out of view therefore still reports its typing, while a field inside a hidden page
    // does not count.
    return std::any_of(fields.cbegin(), fields.cend(),
                       [this](const QLineEdit *field) { return field->isVisibleTo(this) && !field->text().isEmpty(); });
}

// Builds the page but leaves adding it to the caller, who must do so first, so that it lands on
// index 1 where showChatMode looks for it. The button comes back through the reference, for the
// card to connect and to mark busy.
QWidget *IntegrationCardFrame::makeCommandsPage(CapsuleButton *&disconnect)
{
    QVBoxLayout *linkedLayout = nullptr;
    QWidget *linked = page(m_modes, linkedLayout);
    linkedLayout->addWidget(new IntegrationCommandList(linked));
    disconnect = cardButton(L("Disconnect"), CapsuleButton::Style::Secondary, linked);
    linkedLayout->addWidget(disconnect);
    return linked;
}

void IntegrationCardFrame::showChatMode(const IntegrationCardModel &model, bool linked)
{
    // The indexes follow the order of adding: 0 spinner, 1 linked, 2 not linked, 3 unknown. The
    // tests run in order of precedence, so loading hides everything else and a linked account wins
    // over an unknown status. Not loading, not linked and status unknown gives 3; with the status
    // known it gives 2.
    m_modes->setCurrentIndex(model.isLoading() ? 0 : linked ? 1 : model.statusUnknown() ? 3 : 2);
}

// Creates m_unknown, which retryButton() and showUnknownReason() use, so it has to run before the
// first render(). It must also be the last page added: index 3 in the chat cards, 4 in the e-mail
// card.
void IntegrationCardFrame::addUnknownPage(IntegrationCardModel &model)
{
    QVBoxLayout *layout = nullptr;
    QWidget *unknown = page(m_modes, layout);
    m_unknown = new ReadStateView(ReadStateView::Look::line, unknown);
    m_unknown->setTexts(QString(), L("The status could not be read"));
    m_unknown->setState(model.statusRead());
    layout->addWidget(m_unknown);
    m_modes->addWidget(unknown);
}

QAbstractButton *IntegrationCardFrame::retryButton() const
{
    return m_unknown->retryButton();
}

void IntegrationCardFrame::showUnknownReason(const IntegrationCardModel &model)
{
    // Outside the unknown state the view is left alone and keeps what it last showed, as its page
    // is not the one chosen then.
    if (model.statusUnknown())
        m_unknown->setState(model.statusRead());
}

void IntegrationCardFrame::showCodeStep(const IntegrationCardModel &model, QLineEdit *field, CapsuleButton *verify,
                                        bool verifying)
{
    // Typing reaches the model first and returns here through changed, when both texts are already
    // equal. Without the comparison setText would run after each keystroke and throw the cursor to
    // the end, for instance while a digit in the middle of "1234" is being corrected. When the
    // model's code differs, the field takes it over.
    if (field->text() != model.verificationCode())
        field->setText(model.verificationCode());
    // The only condition checked here is that the code is not empty; its length and characters are
    // not looked at.
    verify->setEnabled(!model.verificationCode().isEmpty());
    verify->setBusy(verifying);
    FormLock::setSaving({field}, verifying);
}

void IntegrationCardFrame::showMessages(const IntegrationCardModel &model)
{
    m_error->setMessage(model.errorMessage());
    m_success->setMessage(model.successMessage());
}

void IntegrationCardFrame::setStatus(const QString &text, const QColor &color)
{
    // Text and colour are set together because the same label moves between states, and a yellow
    // or white left from the last one would otherwise stay.
    m_status->setText(text);
    setTextColor(m_status, color);
}

QWidget *IntegrationCardFrame::makeSpinnerRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    auto *spinner = new BusyIndicator(row, 20);
    spinner->setColor(AppTheme::textSecondary());
    // The equal stretches on both sides keep the spinner in the middle at any card width.
    layout->addStretch();
    layout->addWidget(spinner);
    layout->addStretch();
    return row;
}

// The card paints its own background below its child widgets. The corners outside the 16-pixel
// curve are not painted, so whatever lies behind the card shows there.
void IntegrationCardFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    painter.fillPath(path, AppTheme::card());
}

// MARK: e-mail

EmailIntegrationCard::EmailIntegrationCard(AuthManager &auth, UserAPIService &service, QWidget *parent)
    : IntegrationCardFrame(QStringLiteral("envelope.fill"), 24, L("Email"),
                           L("Link your email to run tasks, upload files, and receive notifications via email."), parent)
    , m_model(new EmailIntegrationModel(auth, service, this))
{
    // Pages are added in this order: 1 connected, 2 awaiting the code, 3 not linked, 4 unknown,
    // after the spinner at 0. render() casts the model's mode() straight to an index, so this
    // order and the values of that enum must change together.
    StepStack *stack = modes();
    QVBoxLayout *connectedLayout = nullptr;
    QWidget *connected = page(stack, connectedLayout);
    auto *sendTo = new QVBoxLayout;
    sendTo->setSpacing(8);
    auto *divider = new QFrame(connected);
    divider->setFrameShape(QFrame::HLine);
    sendTo->addWidget(divider);
    sendTo->addWidget(integrationLabel(L("Send emails to:"), Fonts::system(12), AppTheme::textSecondary(), connected));
    QLabel *pattern = integrationLabel(L("[agent-name]@%@", {EmailIntegrationModel::agentMailHost()}), Fonts::system(14, QFont::Medium), Qt::white, connected);
    // Labels cannot be selected by default; this lets the address pattern be marked and copied
    // with the mouse.
    pattern->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sendTo->addWidget(pattern);
    connectedLayout->addLayout(sendTo);
    m_disconnect = cardButton(L("Disconnect"), CapsuleButton::Style::Secondary, connected);
    connectedLayout->addWidget(m_disconnect);
    stack->addWidget(connected);

    QVBoxLayout *awaitingLayout = nullptr;
    QWidget *awaiting = page(stack, awaitingLayout);
    auto *notice = new QWidget(awaiting);
    notice->setObjectName(QStringLiteral("codeNotice"));
    // A plain QWidget does not draw a style sheet background without this attribute. The
    // #codeNotice selector keeps the rule to this widget, so the icon and the text inside do not
    // get a box of their own.
    notice->setAttribute(Qt::WA_StyledBackground, true);
    // HexArgb keeps the opacity of 0.1 in the colour's name; the default form has no alpha, and
    // the notice would turn solid yellow behind its yellow text.
    notice->setStyleSheet(QStringLiteral("#codeNotice { background: %1; border-radius: 12px; }")
                              .arg(withOpacity(SystemColors::yellow(), 0.1).name(QColor::HexArgb)));
    auto *noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(12, 12, 12, 12);
    noticeRow->addWidget(new IconView(QStringLiteral("info.circle.fill"), 16, SystemColors::yellow(), notice));
    QLabel *noticeText = integrationLabel(L("A verification code was sent to your email."), Fonts::system(13), SystemColors::yellow(), notice);
    noticeText->setWordWrap(true);
    noticeRow->addWidget(noticeText, 1);
    awaitingLayout->addWidget(notice);
    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(12);
    m_code = cardField(L("Enter code"), awaiting);
    m_code->setMaximumWidth(150);
    // This is a hint to input methods such as on-screen keyboards, not a validator, so other
    // characters can still arrive in the model.
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    m_verify = new CapsuleButton(L("Verify"), CapsuleButton::Style::Accent, awaiting);
    m_verify->setShape(CapsuleButton::Shape::Rounded, 12);
    m_verify->setFont(Fonts::system(14, QFont::DemiBold));
    codeRow->addWidget(m_code);
    codeRow->addWidget(m_verify);
    codeRow->addStretch();
    awaitingLayout->addLayout(codeRow);
    auto *cancel = new TextButton(L("Cancel"), Fonts::system(13), AppTheme::textTertiary(), awaiting);
    awaitingLayout->addWidget(cancel, 0, Qt::AlignLeft);
    stack->addWidget(awaiting);

    QVBoxLayout *notLinkedLayout = nullptr;
    QWidget *notLinked = page(stack, notLinkedLayout);
    m_email = cardField(QStringLiteral("you@example.com"), notLinked);
    // Replaces the name that cardField took from the placeholder; a screen reader would otherwise
    // announce the sample address as the name of the field.
    m_email->setAccessibleName(L("Email"));
    m_link = cardButton(L("Link"), CapsuleButton::Style::Primary, notLinked);
    m_link->setDisabledFillOpacity(0.5);
    notLinkedLayout->addWidget(m_email);
    notLinkedLayout->addWidget(m_link);
    stack->addWidget(notLinked);
    addUnknownPage(*m_model);

    // textEdited fires for the person's edits but not for setText, so a value that render() writes
    // into a field is not sent back to the model as input.
    connect(m_email, &QLineEdit::textEdited, m_model, &EmailIntegrationModel::setEmailInput);
    connect(m_code, &QLineEdit::textEdited, m_model, &EmailIntegrationModel::setVerificationCode);
    // The model is the context object of these connections, so they end with it and a click cannot
    // reach a destroyed model.
    connect(m_link, &QAbstractButton::clicked, m_model, [this] { m_model->linkEmail(); });
    connect(m_verify, &QAbstractButton::clicked, m_model, [this] { m_model->verifyCode(); });
    ButtonKeys::submitWith(m_link, {m_email});
    ButtonKeys::submitWith(m_verify, {m_code});
    connect(cancel, &QAbstractButton::clicked, m_model, &EmailIntegrationModel::cancel);
    connect(m_disconnect, &QAbstractButton::clicked, m_model, [this] { m_model->disconnect(); });
    connect(m_model, &EmailIntegrationModel::changed, this, &EmailIntegrationCard::render);
    // Draws the starting state, as changed has not been received yet. It comes last because
    // render() touches every field, button and page made above.
    render();
}

// Rewrites the whole card from the model whichever part has changed, so it can run at any time and
// any number of times with the same result.
void EmailIntegrationCard::render()
{
    const EmailIntegrationModel &model = *m_model;
    switch (model.statusLine()) {
    case EmailIntegrationModel::StatusLine::address:
        // Reads through status(), so it relies on the model reporting address only when it holds a
        // status. A status without an e-mail leaves the line empty.
        setStatus(model.status()->email.value_or(QString()), Qt::white);
        break;
    case EmailIntegrationModel::StatusLine::pending:
        setStatus(L("Pending verification"), SystemColors::yellow());
        break;
    case EmailIntegrationModel::StatusLine::notConnected:
        setStatus(L("Not connected"), AppTheme::textTertiary());
        break;
    case EmailIntegrationModel::StatusLine::unknown:
        setStatus(L("Status unknown"), AppTheme::textTertiary());
        break;
    }
    showUnknownReason(model);
    modes()->setCurrentIndex(int(model.mode()));
    // The same guard as in showCodeStep: equal texts are left alone, so the cursor stays in place
    // while an address is typed.
    if (m_email->text() != model.emailInput())
        m_email->setText(model.emailInput());
    // Any text that is not empty enables Link; the form of the address is not checked here.
    m_link->setEnabled(!model.emailInput().isEmpty());
    m_link->setBusy(model.isLinking());
    FormLock::setSaving({m_email}, model.isLinking());
    showCodeStep(model, m_code, m_verify, model.isVerifying());
    m_disconnect->setBusy(model.isUnlinking());
    showMessages(model);
}

// MARK: Telegram

TelegramIntegrationCard::TelegramIntegrationCard(AuthManager &auth, UserAPIService &service, QWidget *parent)
    : IntegrationCardFrame(QStringLiteral("paperplane.fill"), 22, L("Telegram"),
                           L("Link your Telegram to run tasks and receive notifications via Telegram bot commands."), parent)
    , m_model(new TelegramIntegrationModel(auth, service, this))
{
    StepStack *stack = modes();
    // Added first, so the linked page gets index 1; the not-linked page and the unknown page then
    // follow as 2 and 3, as showChatMode expects. The call also sets m_disconnect, which is
    // connected further down.
    stack->addWidget(makeCommandsPage(m_disconnect));

    QVBoxLayout *notLinkedLayout = nullptr;
    QWidget *notLinked = page(stack, notLinkedLayout);
    notLinkedLayout->addWidget(integrationLabel(L("To link your Telegram:"), Fonts::system(13), AppTheme::textSecondary(), notLinked));
    auto *steps = new QVBoxLayout;
    steps->setSpacing(6);
    // The "@" is put in front here, so botHandle() has to give the handle without it.
    steps->addWidget(new StepRow(1, L("Open Telegram and search for %@", {QStringLiteral("@") + TelegramIntegrationModel::botHandle()}), notLinked));
    steps->addWidget(new StepRow(2, L("Send /link to the bot"), notLinked));
    steps->addWidget(new StepRow(3, L("Enter the verification code below"), notLinked));
    notLinkedLayout->addLayout(steps);
    // The code field sits on the not-linked page itself, with no waiting page as in the e-mail
    // card: the person gets the code by writing to the bot, and the card has nothing to send
    // first.
    m_code = cardField(L("Enter code"), notLinked);
    m_verify = cardButton(L("Verify"), CapsuleButton::Style::Primary, notLinked);
    m_verify->setDisabledFillOpacity(0.5);
    notLinkedLayout->addWidget(m_code);
    notLinkedLayout->addWidget(m_verify);
    stack->addWidget(notLinked);
    addUnknownPage(*m_model);

    connect(m_code, &QLineEdit::textEdited, m_model, &TelegramIntegrationModel::setVerificationCode);
    connect(m_verify, &QAbstractButton::clicked, m_model, [this] { m_model->verifyCode(); });
    ButtonKeys::submitWith(m_verify, {m_code});
    connect(m_disconnect, &QAbstractButton::clicked, m_model, [this] { m_model->disconnect(); });
    connect(m_model, &TelegramIntegrationModel::changed, this, &TelegramIntegrationCard::render);
    render();
}

void TelegramIntegrationCard::render()
{
    const TelegramIntegrationModel &model = *m_model;
    if (model.isLinked())
        setStatus(model.status()->displayName(), Qt::white);
    else
        setStatus(model.statusUnknown() ? L("Status unknown") : L("Not connected"), AppTheme::textTertiary());
    showUnknownReason(model);
    showChatMode(model, model.isLinked());
    showCodeStep(model, m_code, m_verify, model.isVerifying());
    m_disconnect->setBusy(model.isUnlinking());
    showMessages(model);
}

// MARK: Discord

DiscordIntegrationCard::DiscordIntegrationCard(AuthManager &auth, UserAPIService &service, QWidget *parent)
    : IntegrationCardFrame(QStringLiteral("bubble.left.and.bubble.right.fill"), 20, L("Discord"),
                           L("Link your Discord to run tasks and receive notifications via Discord slash commands."), parent)
    , m_model(new DiscordIntegrationModel(auth, service, this))
{
    StepStack *stack = modes();
    stack->addWidget(makeCommandsPage(m_disconnect));

    QVBoxLayout *notLinkedLayout = nullptr;
    QWidget *notLinked = page(stack, notLinkedLayout);
    // This page holds no input field, so the card needs no showCodeStep, and its not-linked step
    // has no typing to report to holdsTyping.
    m_connect = cardButton(L("Connect Discord"), CapsuleButton::Style::Primary, notLinked);
    notLinkedLayout->addWidget(m_connect);
    QLabel *note = integrationLabel(L("You'll be redirected to Discord to authorize the connection."), Fonts::system(12),
                         AppTheme::textTertiary(), notLinked);
    note->setWordWrap(true);
    notLinkedLayout->addWidget(note);
    stack->addWidget(notLinked);
    addUnknownPage(*m_model);

    connect(m_connect, &QAbstractButton::clicked, m_model, [this] { m_model->connectAccount(); });
    connect(m_disconnect, &QAbstractButton::clicked, m_model, [this] { m_model->disconnect(); });
    connect(m_model, &DiscordIntegrationModel::changed, this, &DiscordIntegrationCard::render);
    render();
}

void DiscordIntegrationCard::render()
{
    const DiscordIntegrationModel &model = *m_model;
    // The wording comes finished from the model, unlike in the other two cards; only the colour is
    // chosen here, so an unknown status looks as muted as an unlinked one.
    setStatus(model.statusText(), model.isLinked() ? AppTheme::textPrimary() : AppTheme::textTertiary());
    showUnknownReason(model);
    showChatMode(model, model.isLinked());
    m_connect->setBusy(model.isLinking());
    m_disconnect->setBusy(model.isUnlinking());
    showMessages(model);
}

// MARK: screen

IntegrationsView::IntegrationsView(AuthManager &auth, UserAPIService &service, NotificationBus &bus, QWidget *parent)
    : Screen(parent)
{
    setProperty("surface", QStringLiteral("background"));
    setAttribute(Qt::WA_StyledBackground, true);
    // The toolbar's search has nothing to find here.
    bus.addObserver(macSearchTextChanged, this, [](const QVariantMap &) {});
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_heading = new QLabel(L("Integrations"), this);
    m_heading->setFont(Fonts::system(17, QFont::DemiBold));
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setContentsMargins(16, 10, 16, 10);
    outer->addWidget(m_heading);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    auto *holder = new QWidget(content);
    // 1032 is 1000 pixels of cards plus the 16-pixel margin on each side. In a wider window the
    // holder stops growing and Qt centres it in the row.
    holder->setMaximumWidth(1032);
    row->addWidget(holder, 1);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(16, 16, 16, 32);
    column->setSpacing(16);
    m_email = new EmailIntegrationCard(auth, service, holder);
    m_telegram = new TelegramIntegrationCard(auth, service, holder);
    m_discord = new DiscordIntegrationCard(auth, service, holder);
    column->addWidget(m_email);
    column->addWidget(m_telegram);
    column->addWidget(m_discord);
    // Takes up the spare height, so the cards stay together at the top instead of spreading over a
    // tall window.
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
}

bool IntegrationsView::holdsUnsavedTyping() const
{
    // One card with typing is enough. Only the page on show in each card counts.
    return m_email->holdsTyping() || m_telegram->holdsTyping() || m_discord->holdsTyping();
}

void IntegrationsView::setOwnBarShown(bool shown)
{
    m_heading->setVisible(shown);
}

bool IntegrationsView::isOwnBarShown() const
{
    // isHidden() reports what was set on the heading itself. isVisible() would also be false while
    // the screen is out of view, and so give the wrong answer straight after setOwnBarShown(true)
    // on a screen not yet shown.
    return !m_heading->isHidden();
}

void IntegrationsView::onAppear()
{
    // Runs on each appearance, not just the first, so a link made or removed elsewhere shows up on
    // return. Results reach the cards through each model's changed signal.
    m_email->model().loadStatus();
    m_telegram->model().loadStatus();
    m_discord->model().loadStatus();
}

} // namespace brevanto
