#include "VorlixView.h"

#include "AgentPickerSheet.h"
#include "DestinationScreens.h"
#include "EnvironmentPickerSheet.h"
#include "MacTaskInputView.h"
#include "MessageListView.h"
#include "PlusMenuSheet.h"

#include "account/AuthManager.h"
#include "account/BillingManager.h"
#include "app/state/AppState.h"
#include "platform/Catalog.h"
#include "platform/Clock.h"
#include "platform/ui/Animations.h"
#include "platform/ui/AppBackgroundView.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Banner.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/Chip.h"
#include "platform/ui/CircleButton.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/GlassSurface.h"
#include "platform/ui/IconView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/SystemColors.h"
#include "rendering/CreatedFilesPreview.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineF>
#include <QLocale>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace brevanto {

using namespace Qt::StringLiterals;
using SheetKind = NavigationModel::SheetKind;

namespace {

QLabel *label(const QString &text, const QFont &font, const QString &role, QWidget *parent)
{
    auto *out = new QLabel(text, parent);
    out->setTextFormat(Qt::PlainText);
    out->setFont(font);
    out->setProperty("textRole", role);
    return out;
}

// Shows or hides `widget` by its opacity, keeping its place in the layout; a change eases out
// over 0.25 s. A fully shown widget carries no opacity effect: effects inside effects do not
// paint (the briefing card lies inside the greeting), and an effect costs a redraw through a
// pixmap.
void setRevealed(QWidget *widget, bool revealed)
{
    const QVariant before = widget->property("revealed");
    if (before.isValid() && before.toBool() == revealed)
        return;
    widget->setProperty("revealed", revealed);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!before.isValid()) {
        if (!revealed) {
            effect = new QGraphicsOpacityEffect(widget);
            effect->setOpacity(0.0);
            widget->setGraphicsEffect(effect);
        }
        return;
    }
    if (!Animations::shouldAnimate(widget)) {
        if (revealed) {
            widget->setGraphicsEffect(nullptr);
        } else {
            if (!effect) {
                effect = new QGraphicsOpacityEffect(widget);
                widget->setGraphicsEffect(effect);
            }
            for (QPropertyAnimation *running : effect->findChildren<QPropertyAnimation *>())
                running->stop();
            effect->setOpacity(0.0);
        }
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(revealed ? 0.0 : 1.0);
        widget->setGraphicsEffect(effect);
    }
    // A change while the previous one runs takes over from where it is.
    for (QPropertyAnimation *running : effect->findChildren<QPropertyAnimation *>())
        running->stop();
    const Transition easeOut = Transition::easeOut(250);
    auto *animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(easeOut.milliseconds);
    animation->setEasingCurve(easeOut.curve);
    animation->setEndValue(revealed ? 1.0 : 0.0);
    QObject::connect(animation, &QAbstractAnimation::finished, widget, [widget] {
        // Not from inside the animation's own signal: dropping the effect deletes the animation.
        QMetaObject::invokeMethod(
            widget,
            [widget] {
                if (widget->property("revealed").toBool())
                    widget->setGraphicsEffect(nullptr);
            },
            Qt::QueuedConnection);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The opacity effect of a widget that fades, made on first use.
QGraphicsOpacityEffect *opacityEffect(QWidget *widget)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(1.0);
        widget->setGraphicsEffect(effect);
    }
    return effect;
}

// The running move of a banner or panel, so a newer one can take over from where it is.
const char *const transitionName = "screenTransition";

void stopTransition(QWidget *widget)
{
    if (auto *running = widget->findChild<QAbstractAnimation *>(QLatin1String(transitionName),
                                                                 Qt::FindDirectChildrenOnly)) {
        running->stop();
        delete running;
    }
}

// Moves `widget` to `to`, and fades it to `opacity` when one is given; `done` runs once the move
// has finished. A widget nobody sees, or one with animations off, gets there at once.
void transition(QWidget *widget, QPoint to, std::optional<qreal> opacity, const Transition &timing,
                std::function<void()> done = {})
{
    stopTransition(widget);
    if (!Animations::shouldAnimate(widget)) {
        widget->move(to);
        if (opacity)
            opacityEffect(widget)->setOpacity(*opacity);
        if (done)
            done();
        return;
    }
    auto *group = new QParallelAnimationGroup(widget);
    group->setObjectName(QLatin1String(transitionName));
    auto *move = new QPropertyAnimation(widget, "pos", group);
    move->setDuration(timing.milliseconds);
    move->setEasingCurve(timing.curve);
    move->setEndValue(to);
    group->addAnimation(move);
    if (opacity) {
        auto *fade = new QPropertyAnimation(opacityEffect(widget), "opacity", group);
        fade->setDuration(timing.milliseconds);
        fade->setEasingCurve(timing.curve);
        fade->setEndValue(*opacity);
        group->addAnimation(fade);
    }
    if (done)
        QObject::connect(group, &QAbstractAnimation::finished, widget, std::move(done));
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget *chipButton(const QString &symbol, QWidget *parent, QLabel **text)
{
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(button);
    // A button does not size itself by its layout; the layout sets the button's minimum instead.
    row->setSizeConstraint(QLayout::SetMinimumSize);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    row->addWidget(new IconView(symbol, 14, AppTheme::textPrimary(), button));
    *text = label(QString(), Fonts::system(14, QFont::Medium), u"primary"_s, button);
    row->addWidget(*text);
    row->addWidget(new IconView(u"chevron.down"_s, 10, AppTheme::textPrimary(), button));
    return button;
}

} // namespace

VorlixView::VorlixView(AppState &appState, AuthManager &authManager, QWidget *parent)
    : VorlixView(new VorlixViewModel(appState, authManager), parent)
{
}

VorlixView::VorlixView(Thread existingThread, AppState &appState, AuthManager &authManager, QWidget *parent)
    : VorlixView(new VorlixViewModel(std::move(existingThread), appState, authManager), parent)
{
}

VorlixView::VorlixView(VorlixViewModel *model, QWidget *parent)
    : Screen(parent)
    , m_model(model)
{
    m_model->setParent(this);
    build();
    NavigationModel &navigation = m_model->navigation();
    SelectionModel &selection = m_model->selection();
    ComposerModel &composer = m_model->composer();
    WelcomeModel &welcome = m_model->welcome();
    TimelineModel &timeline = m_model->timeline();
    connect(&navigation, &NavigationModel::layoutChanged, this, &VorlixView::renderLayout);
    connect(&navigation, &NavigationModel::sidebarVisibilityChanged, this, &VorlixView::renderLayout);
    connect(&navigation, &NavigationModel::canGoBackChanged, this, &VorlixView::renderHeader);
    connect(&navigation, &NavigationModel::destinationChanged, this, &VorlixView::renderDestination);
    connect(&navigation, &NavigationModel::sheetShownChanged, this, &VorlixView::renderSheets);
    connect(&navigation, &NavigationModel::notificationNavigationChanged, this,
            &VorlixView::renderNotificationNavigation);
    connect(&selection, &SelectionModel::agentChipTextChanged, this, [this] {
        renderHeader();
        renderComposer();
    });
    connect(&selection, &SelectionModel::environmentNameChanged, this, &VorlixView::renderComposer);
    connect(&welcome, &WelcomeModel::accountChanged, this, [this] {
        renderHeader();
        renderWelcome();
    });
    for (auto signal : {&WelcomeModel::showGreetingChanged, &WelcomeModel::showInputBarChanged,
                        &WelcomeModel::briefingChanged})
        connect(&welcome, signal, this, &VorlixView::renderWelcome);
    connect(&composer, &ComposerModel::taskInputChanged, this, [this] { m_taskInput->refresh(); });
    for (auto signal : {&ComposerModel::hasUsedShiftEnterChanged, &ComposerModel::inputFocusedChanged})
        connect(&composer, signal, this, &VorlixView::renderComposer);
    connect(&composer, &ComposerModel::sendStateChanged, this, &VorlixView::renderComposer);
    connect(&composer, &ComposerModel::attachmentsChanged, this, &VorlixView::renderAttachments);
    connect(&composer, &ComposerModel::errorChanged, this, &VorlixView::renderBanners);
    connect(&composer, &ComposerModel::outOfTokensChanged, this, &VorlixView::renderBanners);

    connect(&timeline, &TimelineModel::contentModeChanged, this, &VorlixView::renderContentMode);
    connect(&timeline, &TimelineModel::scrollEnabledChanged, m_messageList, &MessageListView::setScrollEnabled);
    connect(&timeline, &TimelineModel::rowsChanged, this, &VorlixView::renderRows);
    connect(&timeline, &TimelineModel::streamingRowChanged, this, &VorlixView::renderStreamingRow);
    connect(&timeline, &TimelineModel::messageCountChanged, this,
            [this] { m_messageList->scrollToBottom(u"streaming"_s); });
    // A streamed event touches the streaming row alone; a text delta only the end of its text.
    connect(&timeline, &TimelineModel::streamingTextAppended, this, [this](const QString &delta) {
        if (!m_messageList->appendToTrailingRow(u"streaming"_s, delta))
            renderStreamingRow();
        m_messageList->scrollToBottom(u"streaming"_s);
    });
    connect(&timeline, &TimelineModel::streamingTextReset, this, [this] {
        renderStreamingRow();
        m_messageList->scrollToBottom(u"streaming"_s);
    });

    renderLayout();
    renderContent();
    renderWelcome();
    renderComposer();
    renderAttachments();
    renderBanners();
}

VorlixView::~VorlixView()
{
    // Tearing the widgets down moves focus away from the composer, whose callback tells the model,
    // whose signals come back here. Settle focus while the whole view still exists, then stop
    // listening, so nothing reaches a half-destroyed view.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    disconnect(m_model, nullptr, this, nullptr);
    watchEdgeSwipes(false);
}

void VorlixView::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // A narrow window turns the split view into one stack: the split view's own minimum must not
    // keep the window from getting narrow.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    auto *background = new AppBackgroundView(this);
    outer->addWidget(background);
    m_columns = new QHBoxLayout(background);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(0);

    m_sidebarHost = new QWidget(background);
    m_sidebarHost->setMinimumWidth(320);
    m_sidebarHost->setMaximumWidth(420);
    m_sidebarHost->setProperty("surface", u"card"_s);
    auto *sidebarLayout = new QVBoxLayout(m_sidebarHost);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    m_columns->addWidget(m_sidebarHost, 0);

    m_detail = new QStackedWidget(background);
    m_columns->addWidget(m_detail, 1);

    // The composer and thread: header, content, banners, composer dock.
    m_mainPage = new QWidget;
    auto *page = new QVBoxLayout(m_mainPage);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(buildHeader());

    m_content = new QStackedWidget(m_mainPage);
    m_loading = new QWidget(m_content);
    {
        auto *column = new QVBoxLayout(m_loading);
        column->addSpacing(100);
        auto *spinner = new BusyIndicator(m_loading, 22);
        spinner->setColor(AppTheme::accent());
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        column->addSpacing(12);
        column->addWidget(label(L("Loading thread..."), Fonts::system(14), u"secondary"_s, m_loading), 0,
                          Qt::AlignHCenter);
        column->addStretch();
    }
    m_content->addWidget(m_loading);
    m_content->addWidget(buildWelcome());
    m_messageList = new MessageListView(m_content);
    m_content->addWidget(m_messageList);
    page->addWidget(m_content, 1);

    // The banners lie over the content and the composer, both in one place near the bottom: the
    // out-of-tokens banner in front of the error banner.
    m_errorBanner = new Banner(Banner::Kind::Error, QString(), m_mainPage);
    m_errorBanner->setSymbol(u"exclamationmark.triangle.fill"_s, SystemColors::orange());
    m_errorBanner->setDismissAccessibleName(L("Dismiss error"));
    // Its close button takes it away at once, without the slide.
    connect(m_errorBanner, &Banner::dismissRequested, this, [this] {
        showBanner(m_errorBanner, false, false);
        m_model->composer().dismissError();
    });
    m_outOfTokensBanner = new Banner(Banner::Kind::Warning, L("You've used all your free compute tokens"), m_mainPage);
    m_outOfTokensBanner->setSymbol(u"bolt.slash.fill"_s, SystemColors::orange());
    m_outOfTokensBanner->setDismissAccessibleName(L("Dismiss"));
    connect(m_outOfTokensBanner, &Banner::dismissRequested, &m_model->composer(), &ComposerModel::dismissOutOfTokens);
    for (Banner *banner : {m_errorBanner, m_outOfTokensBanner}) {
        banner->setProperty("bannerShown", false);
        banner->hide();
    }
    m_mainPage->installEventFilter(this);
    page->addWidget(buildComposer());

    m_mainStack = new NavigationStack(m_detail);
    m_mainStack->setRoot(m_mainPage);
    m_detail->addWidget(m_mainStack);
}

QWidget *VorlixView::buildHeader()
{
    m_header = new QWidget(m_mainPage);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(16, 8, 16, 8);
    auto *profile = new CircleButton(u"person.fill"_s, 32, m_header);
    profile->setColors(Qt::transparent, AppTheme::textSecondary());
    profile->setAccessibleName(L("Profile menu"));
    profile->setAccessibleDescription(L("Opens the sidebar menu"));
    connect(profile, &QAbstractButton::clicked, &m_model->navigation(), &NavigationModel::pressProfileButton);
    m_profileButton = profile;
    row->addWidget(profile);
    auto *back = new CircleButton(u"chevron.left"_s, 32, m_header);
    back->setColors(Qt::transparent, AppTheme::textSecondary());
    back->setAccessibleName(L("Back"));
    connect(back, &QAbstractButton::clicked, &m_model->navigation(), &NavigationModel::goBack);
    m_backButton = back;
    row->addWidget(back);
    row->addStretch();

    m_headerTitle = label(QString(), Fonts::system(17, QFont::Medium), u"primary"_s, m_header);
    row->addWidget(m_headerTitle);
    auto *chip = new QPushButton(m_header);
    chip->setFlat(true);
    auto *chipRow = new QHBoxLayout(chip);
    chipRow->setSizeConstraint(QLayout::SetMinimumSize);
    chipRow->setContentsMargins(6, 2, 6, 2);
    chipRow->setSpacing(6);
    auto *chipText = label(QString(), Fonts::system(17, QFont::Medium), u"primary"_s, chip);
    chipText->setObjectName(u"headerChipText"_s);
    chipRow->addWidget(chipText);
    chipRow->addWidget(new IconView(u"chevron.down"_s, 12, AppTheme::textSecondary(), chip));
    connect(chip, &QAbstractButton::clicked, m_model,
            [this] { m_model->navigation().setSheetShown(SheetKind::agentPicker, true); });
    m_headerChip = chip;
    row->addWidget(chip);
    row->addStretch();

    auto *tokens = new QWidget(m_header);
    auto *tokensRow = new QHBoxLayout(tokens);
    tokensRow->setContentsMargins(8, 0, 8, 0);
    tokensRow->setSpacing(4);
    tokensRow->addWidget(new IconView(u"sparkles"_s, 13, AppTheme::textPrimary(), tokens));
    m_tokens = label(QString(), Fonts::system(15, QFont::Medium), u"primary"_s, tokens);
    tokensRow->addWidget(m_tokens);
    row->addWidget(tokens);
    return m_header;
}

QWidget *VorlixView::buildWelcome()
{
    m_welcome = new QWidget(m_content);
    auto *column = new QVBoxLayout(m_welcome);
    column->setSpacing(4);
    column->addStretch();

    auto stateColumn = [this](QWidget **out) {
        *out = new QWidget(m_welcome);
        auto *layout = new QVBoxLayout(*out);
        layout->setSpacing(12);
        layout->setAlignment(Qt::AlignHCenter);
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
    setupError->addWidget(new IconView(u"exclamationmark.triangle.fill"_s, 32, QColor(255, 149, 0), m_setupError), 0,
                          Qt::AlignHCenter);
    setupError->addWidget(label(L("Setup Error"), Fonts::system(18, QFont::DemiBold), u"primary"_s, m_setupError), 0,
                          Qt::AlignHCenter);
    m_setupErrorText = label(QString(), Fonts::system(15), u"secondary"_s, m_setupError);
    m_setupErrorText->setWordWrap(true);
    m_setupErrorText->setAlignment(Qt::AlignCenter);
    m_setupErrorText->setContentsMargins(32, 0, 32, 0);
    setupError->addWidget(m_setupErrorText);
    auto *retry = new CapsuleButton(L("Retry"), CapsuleButton::Style::Accent, m_setupError);
    connect(retry, &QAbstractButton::clicked, &m_model->welcome(), &WelcomeModel::retryAPIKey);
    setupError->addSpacing(8);
    setupError->addWidget(retry, 0, Qt::AlignHCenter);

    QVBoxLayout *loading = stateColumn(&m_loadingAccount);
    loading->addWidget(spinner(m_loadingAccount), 0, Qt::AlignHCenter);
    loading->addWidget(label(L("Loading..."), Fonts::system(16, QFont::Medium), u"primary"_s, m_loadingAccount), 0,
                       Qt::AlignHCenter);

    m_greeting = new QWidget(m_welcome);
    auto *greeting = new QVBoxLayout(m_greeting);
    greeting->setSpacing(4);
    m_planBadge = label(QString(), Fonts::serifItalic(15), u"primary"_s, m_greeting);
    greeting->addWidget(m_planBadge, 0, Qt::AlignHCenter);
    m_greetingLine = label(QString(), Fonts::system(32, QFont::DemiBold), u"primary"_s, m_greeting);
    m_greetingLine->setWordWrap(true);
    m_greetingLine->setAlignment(Qt::AlignCenter);
    m_greetingLine->setContentsMargins(24, 0, 24, 0);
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
    auto *card = GlassSurface::briefingBadgeBackground(cardContent, m_greeting);
    card->setMaximumWidth(500);
    card->setCursor(Qt::PointingHandCursor);
    // The whole card opens the briefing, not only its button.
    card->installEventFilter(this);
    connect(read, &QAbstractButton::clicked, m_model, [this] {
        if (m_model->welcome().briefingAvailable())
            m_model->navigation().setSheetShown(SheetKind::briefingPreview, true);
    });
    m_briefingCard = card;
    auto *cardHolder = new QHBoxLayout;
    cardHolder->setContentsMargins(24, 0, 24, 0);
    cardHolder->addWidget(card);
    greeting->addLayout(cardHolder);

    for (QWidget *state : {m_settingUp, m_setupError, m_loadingAccount, m_greeting})
        column->addWidget(state);
    column->addStretch();
    setRevealed(m_greeting, false);
    setRevealed(m_briefingCard, false);
    return m_welcome;
}

QWidget *VorlixView::buildComposer()
{
    m_composer = new QWidget(m_mainPage);
    auto *dock = new QVBoxLayout(m_composer);
    dock->setContentsMargins(12, 0, 12, 12);
    dock->setSpacing(0);

    m_attachmentStrip = new QScrollArea(m_composer);
    auto *strip = static_cast<QScrollArea *>(m_attachmentStrip);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    strip->setFixedHeight(110);
    auto *stripContent = new QWidget(strip);
    m_attachmentRow = new QHBoxLayout(stripContent);
    m_attachmentRow->setContentsMargins(16, 12, 16, 12);
    m_attachmentRow->setSpacing(8);
    m_attachmentRow->addStretch();
    strip->setWidget(stripContent);
    dock->addWidget(m_attachmentStrip);

    auto *barContent = new QWidget;
    auto *bar = new QVBoxLayout(barContent);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);

    VorlixViewModel *model = m_model;
    MacTaskInputView::Bindings bindings{
        [model] { return model->composer().taskInput(); },
        [model](const QString &text) { model->composer().setTaskInput(text); },
        [model] { return model->composer().hasUsedShiftEnter(); },
        [model](bool used) { model->composer().setHasUsedShiftEnter(used); },
        [model](bool focused) { model->composer().setInputFocused(focused); },
        [model] { model->composer().sendMessage(); },
    };
    m_taskInput = new MacTaskInputView(std::move(bindings), barContent);
    auto *textRow = new QHBoxLayout;
    textRow->setContentsMargins(16, 14, 16, 6);
    textRow->addWidget(m_taskInput);
    bar->addLayout(textRow);

    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(16, 0, 16, 12);
    controls->setSpacing(12);
    auto *plus = new CircleButton(u"plus"_s, 32, barContent);
    plus->setAccessibleName(L("More options"));
    plus->setAccessibleDescription(L("Attach files, enable skills, or plan a task"));
    connect(plus, &QAbstractButton::clicked, model, [model] { model->navigation().setSheetShown(SheetKind::plusMenu, true); });
    m_plusButton = plus;
    controls->addWidget(plus);
    QLabel *agentText = nullptr;
    QLabel *environmentText = nullptr;
    m_agentChip = static_cast<QAbstractButton *>(chipButton(u"person.fill"_s, barContent, &agentText));
    agentText->setObjectName(u"chipText"_s);
    connect(m_agentChip, &QAbstractButton::clicked, model, [model] { model->navigation().setSheetShown(SheetKind::agentPicker, true); });
    m_environmentChip = static_cast<QAbstractButton *>(chipButton(u"cloud"_s, barContent, &environmentText));
    environmentText->setObjectName(u"chipText"_s);
    connect(m_environmentChip, &QAbstractButton::clicked, model,
            [model] { model->navigation().setSheetShown(SheetKind::environmentPicker, true); });
    controls->addWidget(m_agentChip);
    controls->addWidget(m_environmentChip);
    controls->addStretch();
    auto *send = new CircleButton(u"arrow.up"_s, 36, barContent);
    connect(send, &QAbstractButton::clicked, &model->composer(), &ComposerModel::sendOrStop);
    m_sendButton = send;
    auto *stopping = new BusyIndicator(send, 18);
    stopping->setColor(AppTheme::textPrimary());
    stopping->setAttribute(Qt::WA_TransparentForMouseEvents);
    stopping->move((36 - stopping->sizeHint().width()) / 2, (36 - stopping->sizeHint().height()) / 2);
    stopping->hide();
    m_stoppingIndicator = stopping;
    controls->addWidget(send);
    bar->addLayout(controls);

    auto *surface = GlassSurface::inputBarBackground(barContent, m_composer);
    surface->setMaximumWidth(1000);
    surface->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // At most 1000 wide and centred: the stretches share what is left over.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(surface, 1000);
    centred->addStretch(1);
    dock->addLayout(centred);
    setRevealed(m_composer, false);
    return m_composer;
}

QWidget *VorlixView::contentPage() const
{
    return m_content->currentWidget();
}

Screen *VorlixView::destinationScreen() const
{
    if (!m_destinationStack || m_detail->currentWidget() != m_destinationStack)
        return nullptr;
    return qobject_cast<Screen *>(m_destinationStack->top());
}

void VorlixView::updateSizeClass()
{
    m_model->navigation().setHorizontalSizeClass(width() < compactWidthLimit ? NavigationModel::SizeClass::compact
                                                                : NavigationModel::SizeClass::regular);
}

void VorlixView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    updateSizeClass();
    if (m_profileMenu)
        m_profileMenu->resize(size());
}

void VorlixView::onAppear()
{
    updateSizeClass();
    m_mainStack->setActive(true);
    if (m_profileMenu)
        m_profileMenu->setOnScreen(true);
    m_model->handleAppear();
}

void VorlixView::onDisappear()
{
    m_mainStack->setActive(false);
    if (m_profileMenu)
        m_profileMenu->setOnScreen(false);
    m_model->handleDisappear();
}

void VorlixView::renderLayout()
{
    const NavigationModel::Layout layout = m_model->navigation().layout();
    const bool split = layout == NavigationModel::Layout::split;
    if (split && !m_sidebar) {
        m_sidebar = DestinationScreens::shared().sidebar(*m_model);
        m_sidebarHost->layout()->addWidget(m_sidebar);
    }
    const bool sidebarShown = split && m_model->navigation().sidebarVisibility() == NavigationModel::ColumnVisibility::doubleColumn;
    m_sidebarHost->setVisible(sidebarShown);
    if (m_sidebar)
        m_sidebar->setOnScreen(sidebarShown && isOnScreen());
    // The header is the navigation bar: hidden in the split view, whose window toolbar shows the
    // same items.
    m_header->setVisible(!split && !m_headerInToolbar && m_model->navigation().toolbarHasItems());
    renderHeader();
    renderDestination();
    renderProfileMenu();
    watchEdgeSwipes(m_model->navigation().horizontalSizeClass() == NavigationModel::SizeClass::compact);
}

void VorlixView::renderDestination()
{
    std::optional<SidebarDestination> destination = m_model->navigation().sidebarSelection();
    if (m_model->navigation().layout() != NavigationModel::Layout::split)
        destination.reset();
    if (m_destinationRendered && destination == m_shownDestination)
        return;
    m_destinationRendered = true;
    m_shownDestination = destination;
    if (m_destinationStack) {
        m_detail->removeWidget(m_destinationStack);
        m_destinationStack->setActive(false);
        m_destinationStack->deleteLater();
        m_destinationStack = nullptr;
    }
    if (!destination) {
        m_detail->setCurrentWidget(m_mainStack);
        return;
    }
    // A fresh stack per destination: whatever the previous one had pushed goes with it.
    m_destinationStack = new NavigationStack(m_detail);
    VorlixViewModel *model = m_model;
    m_destinationStack->setRoot(DestinationScreens::shared().destination(
        *destination, model->appState(), model->authManager(), [model] { model->navigation().leaveDestination(); }));
    m_detail->addWidget(m_destinationStack);
    m_detail->setCurrentWidget(m_destinationStack);
    m_destinationStack->setActive(isOnScreen());
}

void VorlixView::renderHeader()
{
    const bool newTask = m_model->isNewTaskScreen();
    m_profileButton->setVisible(newTask);
    m_backButton->setVisible(m_model->navigation().canGoBack());
    m_headerChip->setVisible(newTask);
    m_headerTitle->setVisible(!newTask);
    if (newTask)
        m_headerChip->findChild<QLabel *>(u"headerChipText"_s)->setText(m_model->selection().agentChipText());
    else
        m_headerTitle->setText(m_model->headerTitle());
    m_tokens->setText(m_model->welcome().remainingTokensText());
    m_tokens->parentWidget()->setAccessibleName(L("Remaining tokens: %@", {m_model->welcome().remainingTokensText()}));
}

void VorlixView::renderContent()
{
    const TimelineModel &timeline = m_model->timeline();
    renderContentMode(timeline.contentMode());
    m_messageList->setScrollEnabled(timeline.isScrollEnabled());
    renderRows();
    renderStreamingRow();
    m_messageList->scrollToBottom(u"streaming"_s);
}

void VorlixView::renderContentMode(TimelineModel::ContentMode mode)
{
    switch (mode) {
    case TimelineModel::ContentMode::loading:
        m_content->setCurrentWidget(m_loading);
        break;
    case TimelineModel::ContentMode::welcome:
        m_content->setCurrentWidget(m_welcome);
        break;
    case TimelineModel::ContentMode::messages:
        m_content->setCurrentWidget(m_messageList);
        break;
    }
}

void VorlixView::renderRows()
{
    const QList<TimelineModel::MessageRow> rows = m_model->timeline().messageRows();
    QList<MessageListView::Row> listRows;
    listRows.reserve(rows.size());
    for (const TimelineModel::MessageRow &row : rows) {
        MessageListView::Row listRow;
        listRow.id = row.id;
        listRow.bubble = row.bubble;
        if (row.showsCreatedFiles) {
            listRow.createdFiles = row.createdFiles;
            listRow.createdFilesEnvironmentId = row.createdFilesEnvironmentId;
        }
        listRows.append(std::move(listRow));
    }
    m_messageList->setRows(listRows);
}

void VorlixView::renderStreamingRow()
{
    const std::optional<TimelineModel::StreamingRow> row = m_model->timeline().streamingRow();
    if (!row) {
        m_messageList->setTrailingRow(std::nullopt);
        return;
    }
    MessageListView::Row listRow;
    listRow.id = row->id;
    listRow.kind = row->kind == TimelineModel::StreamingRow::Kind::bubble ? MessageListView::Row::Kind::bubble
                                                                             : MessageListView::Row::Kind::thinking;
    listRow.bubble = row->bubble;
    m_messageList->setTrailingRow(listRow);
}

void VorlixView::renderWelcome()
{
    const WelcomeModel::AccountState state = m_model->welcome().accountState();
    m_settingUp->setVisible(state == WelcomeModel::AccountState::settingUp);
    m_setupError->setVisible(state == WelcomeModel::AccountState::setupError);
    m_loadingAccount->setVisible(state == WelcomeModel::AccountState::loading);
    m_greeting->setVisible(state == WelcomeModel::AccountState::greeting);
    if (state == WelcomeModel::AccountState::setupError)
        m_setupErrorText->setText(m_model->welcome().setupErrorText());
    m_planBadge->setText(m_model->welcome().planBadgeText());
    m_greetingLine->setText(m_model->welcome().greetingText());
    // The card shows today's date, whatever the briefing's own date says.
    m_briefingDate->setText(QLocale().toString(Clock::shared().now().toLocalTime().date(), u"dddd, MMM d"_s));
    setRevealed(m_greeting, m_model->welcome().showGreeting());
    setRevealed(m_briefingCard, m_model->welcome().briefingAvailable());
    m_briefingCard->setAttribute(Qt::WA_TransparentForMouseEvents, !m_model->welcome().briefingAvailable());
    setRevealed(m_composer, m_model->welcome().showInputBar());
}

void VorlixView::renderComposer()
{
    m_taskInput->refresh();
    m_agentChip->findChild<QLabel *>(u"chipText"_s)->setText(m_model->selection().agentChipText());
    m_environmentChip->findChild<QLabel *>(u"chipText"_s)->setText(m_model->selection().selectedEnvironmentName());

    auto *plus = static_cast<CircleButton *>(m_plusButton);
    plus->setColors(Qt::transparent, m_model->navigation().isSheetShown(SheetKind::plusMenu) ? AppTheme::textSecondary()
                                                                                : AppTheme::textPrimary());
    auto *send = static_cast<CircleButton *>(m_sendButton);
    const bool active = m_model->composer().isSendButtonActive();
    const bool stopping = m_model->composer().sendSymbol() == ComposerModel::SendSymbol::progress;
    m_stoppingIndicator->setVisible(stopping);
    switch (m_model->composer().sendSymbol()) {
    case ComposerModel::SendSymbol::progress:
        break;
    case ComposerModel::SendSymbol::stop:
        send->setSymbol(u"stop.fill"_s);
        break;
    case ComposerModel::SendSymbol::send:
        send->setSymbol(u"arrow.up"_s);
        break;
    }
    QColor fill(255, 255, 255);
    fill.setAlphaF(active || stopping ? 0.2 : 0.05);
    // While stopping, the spinner stands in for the symbol.
    send->setColors(fill, stopping ? QColor(Qt::transparent) : active ? AppTheme::textPrimary() : AppTheme::textTertiary());
    send->setEnabled(!m_model->composer().isSendButtonDisabled());
    send->setAccessibleName(m_model->composer().sendButtonAccessibilityLabel());
    send->setAccessibleDescription(m_model->composer().sendButtonAccessibilityHint());
}

void VorlixView::renderAttachments()
{
    while (m_attachmentRow->count() > 1) {
        QLayoutItem *item = m_attachmentRow->takeAt(0);
        delete item->widget();
        delete item;
    }
    const QList<AttachmentItem> &items = m_model->composer().attachments();
    for (const AttachmentItem &item : items) {
        auto *chip = new QWidget;
        auto *column = new QVBoxLayout(chip);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        const QString symbol = item.type == AttachmentItem::AttachmentType::image    ? u"photo"_s
                             : item.type == AttachmentItem::AttachmentType::document ? u"doc"_s
                                                                                     : u"doc.fill"_s;
        auto *icon = new IconView(symbol, 24, AppTheme::textSecondary(), chip);
        icon->setFixedSize(60, 60);
        icon->setAlignment(Qt::AlignCenter);
        icon->setProperty("surface", u"card"_s);
        column->addWidget(icon);
        auto *name = label(chip->fontMetrics().elidedText(item.name, Qt::ElideRight, 60), Fonts::system(11),
                           u"secondary"_s, chip);
        name->setMaximumWidth(60);
        column->addWidget(name);
        auto *remove = new CircleButton(u"xmark.circle.fill"_s, 18, chip);
        remove->setColors(AppTheme::background(), AppTheme::textSecondary());
        remove->move(48, 0);
        remove->raise();
        const QUuid id = item.id;
        connect(remove, &QAbstractButton::clicked, m_model, [this, id] { m_model->composer().removeAttachment(id); });
        m_attachmentRow->insertWidget(m_attachmentRow->count() - 1, chip);
    }
    m_attachmentStrip->setVisible(!items.isEmpty());
}

void VorlixView::renderBanners()
{
    m_errorBanner->setMessage(m_model->composer().errorMessage());
    placeBanners();
    showBanner(m_errorBanner, m_model->composer().isShowingError(), true);
    showBanner(m_outOfTokensBanner, m_model->composer().showOutOfTokens(), true);
}

void VorlixView::placeBanners()
{
    // 16 from either side, 100 above the bottom; a longer text grows the banner upwards.
    const int width = qMax(0, m_mainPage->width() - 32);
    for (Banner *banner : {m_errorBanner, m_outOfTokensBanner}) {
        const int height = banner->hasHeightForWidth() ? banner->heightForWidth(width) : banner->sizeHint().height();
        const QRect place(16, m_mainPage->height() - 100 - height, width, height);
        banner->setProperty("bannerPlace", place);
        // A banner on its way in or out keeps moving; it only takes the new size.
        if (banner->findChild<QAbstractAnimation *>(QLatin1String(transitionName), Qt::FindDirectChildrenOnly))
            banner->resize(place.size());
        else
            banner->setGeometry(place);
    }
    // In front of the composer, the out-of-tokens banner in front of the error banner.
    m_errorBanner->raise();
    m_outOfTokensBanner->raise();
}

void VorlixView::showBanner(Banner *banner, bool shown, bool animated)
{
    if (banner->property("bannerShown").toBool() == shown)
        return;
    banner->setProperty("bannerShown", shown);
    const QRect place = banner->property("bannerPlace").toRect();
    // In and out across the bottom edge, fading on the way.
    const QPoint below(place.x(), m_mainPage->height());
    if (!animated) {
        stopTransition(banner);
        opacityEffect(banner)->setOpacity(1.0);
        banner->setGeometry(place);
        banner->setVisible(shown);
        return;
    }
    if (shown) {
        if (!banner->isVisible()) {
            banner->move(below);
            opacityEffect(banner)->setOpacity(0.0);
            banner->show();
        }
        transition(banner, place.topLeft(), 1.0, Transition::standard());
        return;
    }
    QPointer<Banner> leaving(banner);
    transition(banner, below, 0.0, Transition::standard(), [leaving] {
        if (leaving && !leaving->property("bannerShown").toBool())
            leaving->hide();
    });
}

void VorlixView::renderProfileMenu()
{
    const bool shown = m_model->navigation().showsProfileMenuOverlay();
    if (shown == !m_profileMenu.isNull())
        return;
    if (shown) {
        // A full-height panel that slides in from the leading edge over everything else.
        Screen *panel = DestinationScreens::shared().profileMenu(*m_model);
        panel->setParent(this);
        panel->setGeometry(rect().translated(-width(), 0));
        panel->show();
        panel->raise();
        m_profileMenu = panel;
        transition(panel, QPoint(0, 0), std::nullopt, Transition::easeInOut(250));
        panel->setOnScreen(isOnScreen());
        return;
    }
    Screen *closing = m_profileMenu;
    m_profileMenu = nullptr;
    closing->setOnScreen(false);
    closing->setAttribute(Qt::WA_TransparentForMouseEvents);
    transition(closing, QPoint(-width(), 0), std::nullopt, Transition::easeInOut(250),
               [closing] { closing->deleteLater(); });
}

void VorlixView::watchEdgeSwipes(bool watch)
{
    if (watch == m_watchingSwipes)
        return;
    m_watchingSwipes = watch;
    // The swipe is seen over every part of the screen without taking the press from any of them.
    if (watch)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    m_swipeStart.reset();
    m_swiping = false;
}

void VorlixView::trackSwipe(QEvent *event)
{
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPointF at = mapFromGlobal(mouse->globalPosition());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_swipeStart = at;
        m_swiping = false;
        break;
    case QEvent::MouseMove:
        // A drag begins once the pointer has gone 20 points from where it was pressed.
        if (m_swipeStart && !m_swiping && QLineF(*m_swipeStart, at).length() >= 20)
            m_swiping = true;
        break;
    case QEvent::MouseButtonRelease:
        if (m_swipeStart && m_swiping)
            m_model->navigation().handleEdgeSwipe(m_swipeStart->x(), at.x() - m_swipeStart->x());
        m_swipeStart.reset();
        m_swiping = false;
        break;
    default:
        break;
    }
}

bool VorlixView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_briefingCard
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            m_briefingPressed = true;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && m_briefingPressed) {
            m_briefingPressed = false;
            if (m_model->welcome().briefingAvailable() && m_briefingCard->rect().contains(mouse->position().toPoint()))
                m_model->navigation().setSheetShown(SheetKind::briefingPreview, true);
            return true;
        }
    }
    if (watched == m_mainPage && event->type() == QEvent::Resize) {
        placeBanners();
        return false;
    }
    const QEvent::Type type = event->type();
    if (m_watchingSwipes
        && (type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease)) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Only presses on the composer and thread count, not those on the profile panel.
        if (widget && (widget == m_mainPage || m_mainPage->isAncestorOf(widget)))
            trackSwipe(event);
    }
    return Screen::eventFilter(watched, event);
}

void VorlixView::presentSheet(SheetKind kind, Screen *content)
{
    auto *sheet = new Sheet(window(), Sheet::Height::Medium);
    sheet->setContent(content);
    VorlixViewModel *model = m_model;
    connect(sheet, &Sheet::dismissed, model, [model, kind] { model->navigation().setSheetShown(kind, false); });
    m_sheet = sheet;
    m_sheetKind = kind;
    sheet->present();
}

void VorlixView::renderSheets()
{
    renderComposer();
    m_header->setVisible(m_model->navigation().layout() != NavigationModel::Layout::split && !m_headerInToolbar
                         && m_model->navigation().toolbarHasItems());
    // One sheet at a time: the flag set last wins, a cleared flag closes its sheet.
    if (m_sheet && m_sheetKind && !m_model->navigation().isSheetShown(*m_sheetKind)) {
        Sheet *closing = m_sheet;
        m_sheet = nullptr;
        m_sheetKind.reset();
        closing->dismiss();
    }
    if (m_sheet)
        return;
    VorlixViewModel *model = m_model;
    auto closer = [model](SheetKind kind) { return [model, kind] { model->navigation().setSheetShown(kind, false); }; };
    if (model->navigation().isSheetShown(SheetKind::agentPicker)) {
        presentSheet(SheetKind::agentPicker, AgentPickerSheet::create(model->selection().agentPicker(), closer(SheetKind::agentPicker)));
    } else if (model->navigation().isSheetShown(SheetKind::environmentPicker)) {
        presentSheet(SheetKind::environmentPicker,
                     EnvironmentPickerSheet::create(model->selection().environmentPicker(), closer(SheetKind::environmentPicker)));
    } else if (model->navigation().isSheetShown(SheetKind::plusMenu)) {
        presentSheet(SheetKind::plusMenu,
                     new PlusMenuSheet([model] { model->navigation().chooseFromMenu(SheetKind::plusMenu, SheetKind::attachFiles); },
                                       [model] { model->navigation().chooseFromMenu(SheetKind::plusMenu, SheetKind::skills); },
                                       [model] { model->navigation().chooseFromMenu(SheetKind::plusMenu, SheetKind::planTask); }));
    } else if (model->navigation().isSheetShown(SheetKind::planTask)) {
        presentSheet(SheetKind::planTask, DestinationScreens::shared().planTaskEditor(closer(SheetKind::planTask)));
    } else if (model->navigation().isSheetShown(SheetKind::briefingPreview)) {
        presentSheet(SheetKind::briefingPreview,
                     DestinationScreens::shared().briefingViewer(model->welcome().briefingUrl(), model->welcome().briefingDate(),
                                                                 closer(SheetKind::briefingPreview)));
    }
}

VorlixView *VorlixView::pushedThreadScreen() const
{
    return m_pushedThread;
}

void VorlixView::renderNotificationNavigation()
{
    const std::optional<Thread> &thread = m_model->navigation().notificationThread();
    const bool shown = m_model->navigation().navigateToNotificationThread() && thread;
    if (m_pushedThread) {
        // The same thread stays; another one, or none, takes the pushed screen away first.
        if (shown && m_pushedThread->model().existingThread()->id == thread->id)
            return;
        disconnect(m_pushedThread, nullptr, this, nullptr);
        disconnect(m_pushedThread, nullptr, m_model, nullptr);
        disconnect(&m_pushedThread->model().navigation(), nullptr, &m_model->navigation(), nullptr);
        m_pushedThread = nullptr;
        m_mainStack->popToRoot();
    }
    if (!shown)
        return;
    auto *screen = new VorlixView(*thread, m_model->appState(), m_model->authManager());
    screen->model().navigation().setCanGoBack(true);
    m_pushedThread = screen;
    VorlixViewModel *model = m_model;
    connect(&screen->model().navigation(), &NavigationModel::backRequested, &model->navigation(),
            &NavigationModel::closeNotificationThread);
    // Leaving the pushed screen ends the navigation, so the next notification can push again.
    connect(screen, &Screen::disappeared, model, [model] { model->navigation().setNavigateToNotificationThread(false); });
    m_mainStack->push(screen);
}

} // namespace brevanto
