/*
 * Builds the welcome area once and from then on only refreshes it from the model. build() puts
 * four sibling widgets, one per account state, into a single column; render() shows the one that
 * matches and refills its texts and reveals. The model's signals lead into render(), which reads
 * the model again instead of using what the signal carried. Input goes the other way: the retry
 * button calls the model, and the briefing card asks the navigation model for its sheet. The event
 * filter serves both the card's clicks and the greeting's fitting to its width.
 */
#include "WelcomeView.h"

#include "NavigationModel.h"
#include "ScreenText.h"
#include "WelcomeModel.h"

#include "platform/Catalog.h"
#include "platform/Clock.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/FadeReveal.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/GlassSurface.h"
#include "platform/ui/IconView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NameFit.h"
#include "platform/ui/SystemColors.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace brevanto {

using namespace Qt::StringLiterals;
using screenText::label;

namespace {

// The widest the set-up error's text runs before it wraps.
constexpr int setupErrorWidth = 560;

} // namespace

WelcomeView::WelcomeView(WelcomeModel &welcome, NavigationModel &navigation, QWidget *parent)
    : QWidget(parent)
    , m_welcome(welcome)
    , m_navigation(navigation)
{
    // The widgets have to exist before anything can call render(), which uses them without
    // checking for null.
    build();
    connect(&welcome, &WelcomeModel::accountChanged, this, &WelcomeView::render);
    connect(&welcome, &WelcomeModel::showGreetingChanged, this, &WelcomeView::render);
    connect(&welcome, &WelcomeModel::briefingChanged, this, &WelcomeView::render);
    // The signals report changes only, so the state the model already has is drawn here.
    render();
}

void WelcomeView::build()
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(4);
    // This stretch and the one after the states centre whichever state is visible, as hidden
    // widgets take no room in the layout.
    column->addStretch();

    // Stores the new widget through `out` and returns its layout for the caller to fill. The
    // widget itself joins the column at the end of build().
    auto stateColumn = [this](QWidget **out) {
        *out = new QWidget(this);
        auto *layout = new QVBoxLayout(*out);
        layout->setSpacing(12);
        return layout;
    };
    auto spinner = [](QWidget *parent) {
        auto *indicator = new BusyIndicator(parent, 22);
        indicator->setColor(AppTheme::accent());
        return indicator;
    };

    QVBoxLayout *settingUp = stateColumn(&m_settingUp);
    settingUp->addWidget(spinner(m_settingUp), 0, Qt::AlignHCenter);
    settingUp->addWidget(label(L("Setting up..."), Fonts::system(16, QFont::Medium), u"primary"_s, m_settingUp), 0,
                         Qt::AlignHCenter);
    settingUp->addWidget(label(L("Configuring your account"), Fonts::system(15), u"secondary"_s, m_settingUp), 0,
                         Qt::AlignHCenter);

    QVBoxLayout *setupError = stateColumn(&m_setupError);
    setupError->addWidget(new IconView(u"exclamationmark.triangle.fill"_s, 32, SystemColors::orange(), m_setupError), 0,
                          Qt::AlignHCenter);
    setupError->addWidget(label(L("Setup Error"), Fonts::system(18, QFont::DemiBold), u"primary"_s, m_setupError), 0,
                          Qt::AlignHCenter);
    // Stays empty until render() meets the set-up error state.
    m_setupErrorText = label(QString(), Fonts::system(15), u"secondary"_s, m_setupError);
    m_setupErrorText->setWordWrap(true);
    m_setupErrorText->setAlignment(Qt::AlignCenter);
    // These margins count towards the maximum width below: of 560, the words get at most 496.
    m_setupErrorText->setContentsMargins(32, 0, 32, 0);
    // The text takes the width there is, up to a readable measure: centred alone, a wrapped
    // label asks for a narrow column and broke even a short message in two.
    m_setupErrorText->setMaximumWidth(setupErrorWidth);
    auto *errorLine = new QHBoxLayout;
    errorLine->addStretch();
    // The label's stretch factor lets it grow first, and the plain stretches beside it share what
    // is left once it reaches its maximum. In a row 800 wide it stops at 560, with 120 on either
    // side.
    errorLine->addWidget(m_setupErrorText, 100);
    errorLine->addStretch();
    setupError->addLayout(errorLine);
    auto *retry = new CapsuleButton(L("Retry"), CapsuleButton::Style::Accent, m_setupError);
    // Nothing changes in the view on the click itself; it follows once the model emits
    // accountChanged.
    connect(retry, &QAbstractButton::clicked, &m_welcome, &WelcomeModel::retryAPIKey);
    setupError->addSpacing(8);
    setupError->addWidget(retry, 0, Qt::AlignHCenter);

    QVBoxLayout *loading = stateColumn(&m_loadingAccount);
    loading->addWidget(spinner(m_loadingAccount), 0, Qt::AlignHCenter);
    loading->addWidget(label(L("Loading..."), Fonts::system(16, QFont::Medium), u"primary"_s, m_loadingAccount), 0,
                       Qt::AlignHCenter);

    m_greeting = new QWidget(this);
    auto *greeting = new QVBoxLayout(m_greeting);
    greeting->setSpacing(4);
    m_planBadge = label(QString(), Fonts::serifItalic(15), u"primary"_s, m_greeting);
    greeting->addWidget(m_planBadge, 0, Qt::AlignHCenter);
    m_greetingLine = label(QString(), Fonts::system(32, QFont::DemiBold), u"primary"_s, m_greeting);
    m_greetingLine->setWordWrap(true);
    m_greetingLine->setAlignment(Qt::AlignCenter);
    m_greetingLine->setContentsMargins(24, 0, 24, 0);
    // Its name is fitted to the line it gets.
    m_greetingLine->installEventFilter(this);
    greeting->addWidget(m_greetingLine);
    greeting->addSpacing(12);

    // The daily-briefing card.
    auto *cardContent = new QWidget;
    auto *cardRow = new QHBoxLayout(cardContent);
    cardRow->setContentsMargins(16, 12, 16, 12);
    cardRow->setSpacing(10);
    cardRow->addWidget(new ImageView(u":/images/briefingslogo.svg"_s, QSize(28, 28), cardContent));
    auto *cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(1);
    cardTexts->addWidget(label(L("Your Daily Briefing"), Fonts::system(14, QFont::DemiBold), u"primary"_s, cardContent));
    m_briefingDate = label(QString(), Fonts::system(12), u"secondary"_s, cardContent);
    cardTexts->addWidget(m_briefingDate);
    cardRow->addLayout(cardTexts);
    cardRow->addStretch();
    auto *read = new CapsuleButton(L("Read"), CapsuleButton::Style::Primary, cardContent);
    read->setFont(Fonts::system(12, QFont::Medium));
    read->setVerticalPadding(6);
    cardRow->addWidget(read);
    // The width limit, the cursor, the event filter and the reveal all go on the widget returned
    // here, not on `cardContent`.
    auto *card = GlassSurface::briefingBadgeBackground(cardContent, m_greeting);
    card->setMaximumWidth(500);
    card->setCursor(Qt::PointingHandCursor);
    // The whole card opens the briefing, not only its button.
    card->installEventFilter(this);
    // The button takes its own clicks, so it needs this connection beside the card's filter. Both
    // end in openBriefing().
    connect(read, &QAbstractButton::clicked, this, &WelcomeView::openBriefing);
    m_briefingCard = card;
    auto *cardHolder = new QHBoxLayout;
    cardHolder->setContentsMargins(24, 0, 24, 0);
    cardHolder->addWidget(card);
    greeting->addLayout(cardHolder);

    for (QWidget *state : {m_settingUp, m_setupError, m_loadingAccount, m_greeting})
        column->addWidget(state);
    column->addStretch();
    // Both keep their place while hidden, so that nothing around them moves as they come in.
    m_greetingReveal = new FadeReveal(m_greeting, false, FadeReveal::WhenHidden::keepsPlace, this);
    // The card lies inside m_greeting, so the greeting's reveal acts on it too; this one adds the
    // briefing's own condition.
    m_briefingReveal = new FadeReveal(m_briefingCard, false, FadeReveal::WhenHidden::keepsPlace, this);
}

void WelcomeView::render()
{
    const WelcomeModel::AccountState state = m_welcome.accountState();
    // The four tests cover the whole enum, so exactly one state widget is switched on.
    m_settingUp->setVisible(state == WelcomeModel::AccountState::settingUp);
    m_setupError->setVisible(state == WelcomeModel::AccountState::setupError);
    m_loadingAccount->setVisible(state == WelcomeModel::AccountState::loading);
    // This follows the account state alone. Whether the greeting has come in yet is the reveal's
    // part, so an unrevealed greeting already takes its place in the column.
    m_greeting->setVisible(state == WelcomeModel::AccountState::greeting);
    // The model gives this text for the error state only; otherwise the hidden label keeps its
    // last one.
    if (state == WelcomeModel::AccountState::setupError)
        m_setupErrorText->setText(m_welcome.setupErrorText());
    m_planBadge->setText(m_welcome.planBadgeText());
    renderGreeting();
    // The card shows today's date, whatever the briefing's own date says.
    m_briefingDate->setText(QLocale().toString(Clock::shared().now().toLocalTime().date(), u"dddd, MMM d"_s));
    m_greetingReveal->setShown(m_welcome.showGreeting());
    m_briefingReveal->setShown(m_welcome.briefingAvailable());
    // The card keeps its place while hidden and would still catch the pointer there, so mouse
    // events pass through it until there is a briefing.
    m_briefingCard->setAttribute(Qt::WA_TransparentForMouseEvents, !m_welcome.briefingAvailable());
}

void WelcomeView::renderGreeting()
{
    // A first name takes one line at most, with what follows it up to the next space (its "?"):
    // a long one (a name written without spaces) ends in "…" rather than filling the screen.
    const QString marker(QChar(0xFFFC));
    // The marker stands where the name goes, so the name can be found wherever the translated
    // sentence puts it. The width is that inside the label's margins: a label 600 wide leaves 552.
    // It changes with the window, which is why a resize runs this again.
    m_greetingLine->setText(NameFit::inLine(m_welcome.greetingText(marker), marker, m_welcome.userFirstName(),
                                            m_greetingLine->font(), m_greetingLine->contentsRect().width()));
}

void WelcomeView::openBriefing()
{
    // Asked again at the moment of opening, since the briefing may have gone between the press and
    // the release.
    if (m_welcome.briefingAvailable())
        m_navigation.setSheetShown(NavigationModel::SheetKind::briefingPreview, true);
}

bool WelcomeView::eventFilter(QObject *watched, QEvent *event)
{
    // Qt has already set the new size when it delivers this event, so the width read is the
    // current one. The event is not consumed and still reaches the label.
    if (watched == m_greetingLine && event->type() == QEvent::Resize)
        renderGreeting();
    if (watched == m_briefingCard
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        // The cast holds because the condition above lets only mouse press and release events
        // through.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            // Only a press that began on the card arms the release. The second press of a double
            // click comes as another event type, so a double click opens the briefing once.
            m_briefingPressed = true;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && m_briefingPressed) {
            m_briefingPressed = false;
            // The release comes here even when the pointer has left the card, so its position
            // decides: let go at x = 520 on a card 500 wide, the press is dropped.
            if (m_briefingCard->rect().contains(mouse->position().toPoint()))
                openBriefing();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace brevanto
