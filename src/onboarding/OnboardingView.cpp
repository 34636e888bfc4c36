/*
 * Puts the tour on screen and keeps it in step with its view model. Buttons, arrow keys and
 * sideways swipes only change the model; its page-changed signal then leads to one refresh that
 * turns the page and updates dots, Back and Next. The pager's order must match the model's page
 * numbers, with the welcome page first. The user's name takes a separate path, read from the
 * account when it changes and whenever the tour appears.
 */
#include "OnboardingView.h"

#include "account/AuthManager.h"
#include "onboarding/OnboardingNextButton.h"
#include "onboarding/OnboardingPageView.h"
#include "onboarding/SignInLayout.h"
#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Animations.h"
#include "platform/ui/CircleButton.h"
#include "platform/ui/FoldingBox.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/PageDots.h"
#include "platform/ui/SlideTransition.h"
#include "platform/ui/TextButton.h"
#include "platform/ui/StepStack.h"

#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace brevanto {

namespace {
// One notch of a mouse wheel; a trackpad swipe adds up its small steps to this before a page turns.
constexpr int swipeThreshold = 120;
} // namespace

// Members are initialised in the order the header declares them. The model and the pager have to
// stay ahead of the welcome page and the dots, which use them here.
OnboardingView::OnboardingView(std::function<void(bool)> setPresented, QWidget *parent)
    : Screen(parent)
    , m_model(new OnboardingViewModel(std::move(setPresented), this))
    , m_pager(new StepStack(this))
    , m_welcome(new WelcomePageView(OnboardingViewModel::firstName(AuthManager::shared().currentUser()), m_pager))
    , m_dots(new PageDots(m_model->pageCount(), this))
    , m_skip(new TextButton(L("Skip"), Fonts::system(16, QFont::Medium), AppTheme::textSecondary(), this))
    , m_back(new CircleButton(QStringLiteral("chevron.left"), 56))
    , m_next(new OnboardingNextButton(this))
{
    setProperty("surface", QStringLiteral("background"));
    setAttribute(Qt::WA_StyledBackground, true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *topBar = new QHBoxLayout;
    topBar->setContentsMargins(0, 16, 20, 0);
    topBar->addStretch(1);
    topBar->addWidget(m_skip);
    layout->addLayout(topBar);

    // Added first so that it gets index 0; feature page k then lands on index k, the number the
    // model uses for it.
    m_pager->addWidget(m_welcome);
    for (const OnboardingPage &page : m_model->featurePages())
        m_pager->addWidget(new OnboardingPageView(page, m_pager));
    layout->addWidget(m_pager, 1);

    auto *dotsRow = new QHBoxLayout;
    dotsRow->setContentsMargins(0, 0, 0, 24);
    dotsRow->addWidget(m_dots, 0, Qt::AlignHCenter);
    layout->addLayout(dotsRow);

    m_back->setColors(AppTheme::card(), AppTheme::textPrimary());
    m_back->setSymbolSize(16);
    m_back->setAccessibleName(L("Back"));
    m_back->setAccessibleDescription(L("Goes to the previous onboarding page"));
    auto *navigation = new QWidget(this);
    auto *navigationLayout = new QHBoxLayout(navigation);
    navigationLayout->setContentsMargins(0, 0, 0, 0);
    navigationLayout->setSpacing(0);
    // Back comes and goes with the gap after it, so the Next button widens and narrows smoothly.
    auto *backWithGap = new QWidget;
    auto *backLayout = new QHBoxLayout(backWithGap);
    // The 12 pixel gap lies inside the folded widget, so no gap is left before Next when Back is
    // closed.
    backLayout->setContentsMargins(0, 0, 12, 0);
    backLayout->addWidget(m_back);
    m_backBox = new FoldingBox(backWithGap, Qt::Horizontal, navigation);
    navigationLayout->addWidget(m_backBox, 0, Qt::AlignVCenter);
    navigationLayout->addWidget(m_next, 1, Qt::AlignVCenter);
    // In an 800 wide window the buttons could have 760 but stop at 500 and stay centred; in a 400
    // wide one they get 360.
    auto *navigationRow = widthLimitedRow(navigation, 500, 20);
    layout->addLayout(navigationRow);
    layout->addSpacing(40);

    // Tab goes as the buttons stand (Back was moved into its folding box after Next was made).
    setTabOrder(m_skip, m_back);
    setTabOrder(m_back, m_next);
    // A focused button receives key presses before this view does, so each of the three is watched
    // for the arrow keys.
    for (QWidget *button : std::initializer_list<QWidget *>{m_skip, m_back, m_next})
        button->installEventFilter(this);

    connect(m_skip, &QAbstractButton::clicked, m_model, &OnboardingViewModel::skip);
    connect(m_back, &QAbstractButton::clicked, m_model, &OnboardingViewModel::back);
    connect(m_next, &QAbstractButton::clicked, m_model, &OnboardingViewModel::next);
    connect(m_model, &OnboardingViewModel::currentPageChanged, this, &OnboardingView::refresh);
    connect(&AuthManager::shared(), &AuthManager::currentUserChanged, this, &OnboardingView::refreshUserName);
    // The model emits nothing for its starting page, so the first state of dots, Back and Next is
    // set by hand.
    refresh();
}

// Brings every part that depends on the page in line with the model, whichever input caused the
// change.
void OnboardingView::refresh()
{
    const int page = m_model->currentPage();
    turnPage(page);
    m_dots->setCurrent(page);
    m_dots->setAccessibleName(m_model->pageDotsLabel());
    m_backBox->setOpen(m_model->showsBack(), Transition::standard());
    m_next->setLastPage(m_model->isLastPage());
}

void OnboardingView::turnPage(int page)
{
    const int shown = m_pager->currentIndex();
    // Nothing slides when the pager already shows the wanted page.
    if (page == shown)
        return;
    // The picture has to be taken before the index changes, while the pager still shows the old
    // page. Without animation an empty picture is passed on instead.
    const QPixmap outgoing = Animations::shouldAnimate(m_pager) ? SlideTransition::picture(m_pager) : QPixmap();
    m_pager->setCurrentIndex(page);
    // Going from page 2 to 3 slides forward, from 3 to 2 backward.
    SlideTransition::start(m_pager, outgoing,
                           page > shown ? SlideTransition::Direction::forward : SlideTransition::Direction::backward,
                           Transition::standard());
}

void OnboardingView::refreshUserName()
{
    m_welcome->setUserName(OnboardingViewModel::firstName(AuthManager::shared().currentUser()));
}

void OnboardingView::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // Mostly vertical movement, an exact diagonal and events without any angle go to the base
    // class and add nothing to the swipe.
    if (qAbs(delta.x()) <= qAbs(delta.y())) {
        Screen::wheelEvent(event);
        return;
    }
    // Steps add up with their sign, so reversing direction first cancels what was gathered. Steps
    // of -50, -50 and -30 reach -130 and turn one page; the sum then restarts at 0 and the extra
    // 10 is dropped.
    m_swipeDistance += delta.x();
    // Content moving left (fingers swiping left) brings the next page, as on a phone.
    if (m_swipeDistance <= -swipeThreshold) {
        m_swipeDistance = 0;
        // On the last page this number is out of range and the model ignores it, so a swipe can't
        // finish the tour the way Next does.
        m_model->setCurrentPage(m_model->currentPage() + 1);
    } else if (m_swipeDistance >= swipeThreshold) {
        m_swipeDistance = 0;
        m_model->setCurrentPage(m_model->currentPage() - 1);
    }
    event->accept();
}

void OnboardingView::onAppear()
{
    // The name is read again whenever the tour shows: a new account is published a moment before
    // the name given at sign-up lands, and the tour may have been made in between.
    refreshUserName();
    m_next->setFocus(Qt::OtherFocusReason);
}

bool OnboardingView::turnPageByKey(const QKeyEvent &event)
{
    // The keypad flag is let through because Qt sets it for ordinary arrow keys on macOS. Any
    // other modifier, such as Shift, leaves the key to its usual handling.
    if (event.modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_Right:
        m_model->setCurrentPage(m_model->currentPage() + 1);
        // Reported as handled even when the model stays on the last page; otherwise the key would
        // go on to the button and move the focus.
        return true;
    case Qt::Key_Left:
        m_model->setCurrentPage(m_model->currentPage() - 1);
        return true;
    default:
        return false;
    }
}

// Covers key presses that reach the view itself; those sent to a watched button are caught in the
// event filter.
void OnboardingView::keyPressEvent(QKeyEvent *event)
{
    if (turnPageByKey(*event)) {
        event->accept();
        return;
    }
    Screen::keyPressEvent(event);
}

bool OnboardingView::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps the arrow key from the button. Other keys, such as Space or Tab, still
    // reach it.
    if (event->type() == QEvent::KeyPress && turnPageByKey(*static_cast<QKeyEvent *>(event)))
        return true;
    return Screen::eventFilter(watched, event);
}

} // namespace brevanto
