#include "VorlixView.h"

#include "pickers/AgentPickerSheet.h"
#include "app/navigation/ProfileMenuView.h"
#include "AttachFilesSheet.h"
#include "ComposerView.h"
#include "DestinationScreens.h"
#include "pickers/EnvironmentPickerSheet.h"
#include "MacInputTextView.h"
#include "MacTaskInputView.h"
#include "MessageListView.h"
#include "PlusMenuSheet.h"
#include "SkillsSelectionSheet.h"
#include "ThreadBanners.h"
#include "ThreadHeaderView.h"
#include "TimelineView.h"
#include "WelcomeView.h"

#include "files/DocumentPicker.h"
#include "platform/ui/AppBackgroundView.h"
#include "platform/ui/Chip.h"
#include "platform/ui/FadeReveal.h"
#include "platform/ui/TabOrder.h"
#include "platform/ui/KeyboardCover.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/WatchedWidget.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineF>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace brevanto {

using namespace Qt::StringLiterals;
using SheetKind = NavigationModel::SheetKind;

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
    // Tab goes through the screen as it is drawn: the sidebar, then the content; in the content a
    // reply's work log and menu after the messages above them, the chips of attached files before
    // the text under them, whenever each was made.
    TabOrder::keepAsDrawn(this);
    NavigationModel &navigation = m_model->navigation();
    connect(&navigation, &NavigationModel::layoutChanged, this, &VorlixView::renderLayout);
    connect(&navigation, &NavigationModel::sidebarVisibilityChanged, this, &VorlixView::renderLayout);
    connect(&navigation, &NavigationModel::destinationChanged, this, &VorlixView::renderDestination);
    connect(&navigation, &NavigationModel::sheetShownChanged, this, &VorlixView::renderSheets);
    connect(&navigation, &NavigationModel::notificationNavigationChanged, this,
            &VorlixView::renderNotificationNavigation);
    // A new chat asked for from the toolbar (or its key) is typed next: the keyboard goes to the
    // composer's text once the section it replaced is gone, not left on the toolbar.
    connect(&navigation, &NavigationModel::newChatRequested, this, [this] {
        QMetaObject::invokeMethod(this, [this] { if (isOnScreen() && !boxOpenInWindow()) takeKeyboard(); },
                                  Qt::QueuedConnection);
    });
    renderLayout();
}

VorlixView::~VorlixView()
{
    // The open sheet and file dialog go first, while the model they speak to still exists.
    delete m_sheet.data();
    delete m_filePicker.data();
    // Tearing the widgets down moves focus away from the composer, whose callback tells the model,
    // whose parts' signals come back to the views. Settle focus while the whole view still exists,
    // then silence the parts, so nothing reaches a half-destroyed view.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    for (QObject *part : m_model->children())
        disconnect(part, nullptr, nullptr, nullptr);
    disconnect(m_model, nullptr, nullptr, nullptr);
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

    // The composer and thread: header, timeline, composer dock, and the banners over them.
    m_mainPage = new QWidget;
    auto *page = new QVBoxLayout(m_mainPage);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_header = new ThreadHeaderView(*m_model, m_mainPage);
    page->addWidget(m_header);
    m_welcome = new WelcomeView(m_model->welcome(), m_model->navigation());
    m_timeline = new TimelineView(m_model->timeline(), m_welcome, m_mainPage);
    page->addWidget(m_timeline, 1);
    m_banners = new ThreadBanners(m_model->composer(), m_mainPage);
    m_mainPage->installEventFilter(this);
    // The dock slides within a holder that keeps its place in the page, so the thread above does
    // not move while the dock comes in.
    m_composerHolder = new QWidget(m_mainPage);
    m_composer = new ComposerView(*m_model, m_composerHolder);
    m_composerHolder->installEventFilter(this);
    page->addWidget(m_composerHolder);
    m_banners->keepAbove(m_composerHolder);
    fitComposerHolder();

    m_mainStack = new NavigationStack(m_detail);
    m_mainStack->setRoot(m_mainPage);
    m_detail->addWidget(m_mainStack);
}

MessageListView *VorlixView::messageList() const
{
    return m_timeline->messageList();
}

MacTaskInputView *VorlixView::taskInput() const
{
    return m_composer->taskInput();
}

QAbstractButton *VorlixView::sendButton() const
{
    return m_composer->sendButton();
}

QAbstractButton *VorlixView::plusButton() const
{
    return m_composer->plusButton();
}

QAbstractButton *VorlixView::agentChip() const
{
    return m_composer->agentChip();
}

QAbstractButton *VorlixView::environmentChip() const
{
    return m_composer->environmentChip();
}

QWidget *VorlixView::welcomeArea() const
{
    return m_welcome;
}

QWidget *VorlixView::headerBar() const
{
    return m_header;
}

void VorlixView::setCreditsInToolbar(bool inToolbar)
{
    m_creditsInToolbar = inToolbar;
    m_header->setTokensShown(!inToolbar);
}

QAbstractButton *VorlixView::profileButton() const
{
    return m_header->profileButton();
}

QAbstractButton *VorlixView::backButton() const
{
    return m_header->backButton();
}

QWidget *VorlixView::briefingCard() const
{
    return m_welcome->briefingCard();
}

QLabel *VorlixView::headerTitle() const
{
    return m_header->title();
}

QLabel *VorlixView::greetingLabel() const
{
    return m_welcome->greetingLabel();
}

Banner *VorlixView::errorBanner() const
{
    return m_banners->errorBanner();
}

Banner *VorlixView::outOfTokensBanner() const
{
    return m_banners->outOfTokensBanner();
}

QWidget *VorlixView::stoppingIndicator() const
{
    return m_composer->stoppingIndicator();
}

QWidget *VorlixView::contentPage() const
{
    return m_timeline->currentWidget();
}

void VorlixView::renderHeaderVisibility()
{
    // The header is the navigation bar: hidden in the split view, whose window toolbar shows the
    // same items.
    const NavigationModel &navigation = m_model->navigation();
    m_header->setVisible(navigation.layout() != NavigationModel::Layout::split && !m_headerInToolbar
                         && navigation.toolbarHasItems());
}

bool VorlixView::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_composerHolder
        && (type == QEvent::LayoutRequest || type == QEvent::Resize || type == QEvent::Show))
        fitComposerHolder();
    if (m_watchingSwipes
        && (type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease)) {
        QWidget *widget = watchedWidget(watched);
        // Only presses on the composer and thread count, not those on the profile panel.
        if (widget && (widget == m_mainPage || m_mainPage->isAncestorOf(widget)))
            trackSwipe(event);
    }
    return Screen::eventFilter(watched, event);
}

Screen *VorlixView::destinationScreen() const
{
    if (!m_destinationStack || m_detail->currentWidget() != m_destinationStack)
        return nullptr;
    return qobject_cast<Screen *>(m_destinationStack->top());
}

void VorlixView::fitComposerHolder()
{
    // The holder has no layout of its own: it takes the dock's height for its width, and the dock
    // follows the holder's rectangle.
    const int width = m_composerHolder->width();
    const int height = m_composer->hasHeightForWidth() ? m_composer->heightForWidth(width)
                                                       : m_composer->sizeHint().height();
    m_composerHolder->setMinimumWidth(m_composer->minimumSizeHint().width());
    if (m_composerHolder->minimumHeight() != height || m_composerHolder->maximumHeight() != height)
        m_composerHolder->setFixedHeight(height);
    m_composer->setDockPlace(m_composerHolder->rect());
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
    if (m_profileMenu && m_profileSlide)
        m_profileSlide->setPlaces(rect(), QPoint(-width(), 0));
}

void VorlixView::onAppear()
{
    updateSizeClass();
    m_mainStack->setActive(true);
    if (m_profileMenu)
        m_profileMenu->setOnScreen(true);
    m_model->handleAppear();
    // The screen a person lands on (after signing in, after the tour) opens with the keyboard
    // in the composer's text, unless the keyboard is already in it or a box over it (a name
    // prompt) has it.
    const QWidget *focused = QApplication::focusWidget();
    if ((!focused || !isAncestorOf(focused)) && !boxOpenInWindow())
        takeKeyboard();
}

void VorlixView::takeKeyboard()
{
    if (MacTaskInputView *input = taskInput(); input && input->isVisible())
        input->textView()->setFocus(Qt::OtherFocusReason);
}

bool VorlixView::boxOpenInWindow() const
{
    const QList<QDialog *> dialogs = window()->findChildren<QDialog *>();
    return std::any_of(dialogs.cbegin(), dialogs.cend(), [](const QDialog *dialog) { return dialog->isVisible(); });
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
    // The keyboard stays where it was in a section carried across: taking the section out of
    // one layout and into the other moves the focus on.
    QPointer<QWidget> focus = QApplication::focusWidget();
    const bool carried = carrySectionAcross(split);
    const bool sidebarShown = split && m_model->navigation().sidebarVisibility() == NavigationModel::ColumnVisibility::doubleColumn;
    m_sidebarHost->setVisible(sidebarShown);
    if (m_sidebar)
        m_sidebar->setOnScreen(sidebarShown && isOnScreen());
    renderHeaderVisibility();
    renderDestination();
    renderProfileMenu();
    watchEdgeSwipes(m_model->navigation().horizontalSizeClass() == NavigationModel::SizeClass::compact);
    if (carried && focus && focus != QApplication::focusWidget() && focus->isVisible() && isAncestorOf(focus))
        focus->setFocus(Qt::OtherFocusReason);
    // The keyboard was on what the change took away (the sidebar of the split): it goes with the
    // section into the panel.
    else if (carried && m_profileMenu && (!focus || (isAncestorOf(focus) && !focus->isVisible())))
        m_profileMenu->setFocus(Qt::OtherFocusReason);
}

bool VorlixView::carrySectionAcross(bool split)
{
    if (m_model->navigation().layout() == NavigationModel::Layout::threadOnly)
        return false;
    // Once per change between the two layouts, not for every redraw of one.
    if (m_sectionsInSplit == split)
        return false;
    const bool first = !m_sectionsInSplit.has_value();
    m_sectionsInSplit = split;
    if (first)
        return false;
    NavigationModel &navigation = m_model->navigation();
    if (!split) {
        // Narrowed: the section of the split goes into the panel, still on screen, with what it
        // has open (a record, an editor, a sheet or dialog, a sub-screen) and what was typed.
        if (!m_destinationStack || !m_stackDestination)
            return false;
        auto *section = qobject_cast<Screen *>(m_destinationStack->top());
        if (!section)
            return false;
        m_destinationStack->release(section);
        m_carried = ProfileMenuView::CarriedSection{*m_stackDestination, section};
        navigation.carrySectionToPanel();
        return true;
    }
    // Widened: the section the panel shows comes into the split, the same way.
    auto *panel = qobject_cast<ProfileMenuView *>(m_profileMenu.data());
    if (!panel)
        return false;
    const std::optional<ProfileMenuView::CarriedSection> section = panel->releaseSection();
    if (!section)
        return false;
    m_carried = section;
    navigation.carrySectionToSplit(section->destination);
    return true;
}

void VorlixView::renderDestination()
{
    std::optional<SidebarDestination> destination = m_model->navigation().sidebarSelection();
    if (m_model->navigation().layout() != NavigationModel::Layout::split)
        destination.reset();
    if (m_destinationRendered && destination == m_shownDestination && (m_destinationStack || !destination))
        return;
    m_destinationRendered = true;
    m_shownDestination = destination;
    if (m_destinationStack) {
        m_detail->removeWidget(m_destinationStack);
        // A section on its way to the panel is no longer in it: only what is left goes.
        m_destinationStack->setActive(false);
        m_destinationStack->deleteLater();
        m_destinationStack = nullptr;
        m_stackDestination.reset();
    }
    if (!destination) {
        m_detail->setCurrentWidget(m_mainStack);
        return;
    }
    // A fresh stack per destination: whatever the previous one had pushed goes with it. A section
    // carried over from the panel keeps its own.
    m_destinationStack = new NavigationStack(m_detail);
    m_stackDestination = destination;
    Screen *root = nullptr;
    if (m_carried && m_carried->destination == *destination) {
        root = m_carried->screen;
        m_carried.reset();
    } else {
        VorlixViewModel *model = m_model;
        root = DestinationScreens::shared().destination(*destination, model->appState(), model->authManager(),
                                                        [model] { model->navigation().leaveSection(); });
    }
    // Active before it takes its root: a carried section, on screen all along, stays so.
    m_destinationStack->setActive(isOnScreen());
    m_destinationStack->setRoot(root);
    m_detail->addWidget(m_destinationStack);
    m_detail->setCurrentWidget(m_destinationStack);
}

void VorlixView::renderProfileMenu()
{
    const bool shown = m_model->navigation().showsProfileMenuOverlay();
    if (shown == !m_profileMenu.isNull())
        return;
    if (shown) {
        // A full-height panel that slides in from the leading edge over everything else. With a
        // section carried over from the split of a narrowed window it is there at once, the
        // section in it: the window only changed its width.
        Screen *panel = DestinationScreens::shared().profileMenu(*m_model);
        panel->setParent(this);
        auto *slide = new FadeReveal(panel, false, FadeReveal::WhenHidden::hides, panel);
        slide->setFades(false);
        slide->setTransition(Transition::easeInOut(250));
        slide->setPlaces(rect(), QPoint(-width(), 0));
        // Closed for good once it has slid out.
        connect(slide, &FadeReveal::settled, panel, [panel](bool shown) {
            if (!shown)
                panel->deleteLater();
        });
        m_profileMenu = panel;
        m_profileSlide = slide;
        // The panel hides the whole screen under it: nothing of that takes a key.
        m_profileCover = new KeyboardCover(panel, this);
        std::optional<ProfileMenuView::CarriedSection> carried = std::exchange(m_carried, std::nullopt);
        auto *profilePanel = qobject_cast<ProfileMenuView *>(panel);
        slide->show(!carried);
        panel->raise();
        panel->setOnScreen(isOnScreen());
        if (carried && profilePanel) {
            profilePanel->adoptSection(*carried);
            return;
        }
        if (carried) {
            // No panel to carry it into: the section closes, as a change of section would.
            carried->screen->setOnScreen(false);
            carried->screen->deleteLater();
            m_model->navigation().postDetailChange(std::nullopt);
        }
        // The keyboard goes with the person into the panel: typing must not land in the composer
        // hidden behind it. Tab goes on to the panel's controls.
        if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused) && !panel->isAncestorOf(focused))
            panel->setFocus(Qt::OtherFocusReason);
        return;
    }
    Screen *closing = m_profileMenu;
    m_profileMenu = nullptr;
    // The screen comes back into sight as the panel starts to slide out.
    delete m_profileCover.data();
    // Closed with the keyboard inside it: the keyboard comes back to the composer's text.
    if (QWidget *focused = QApplication::focusWidget(); focused && (focused == closing || closing->isAncestorOf(focused))
        && taskInput() && taskInput()->isVisible())
        taskInput()->textView()->setFocus(Qt::OtherFocusReason);
    closing->setOnScreen(false);
    closing->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Widened past the split, the panel gives way at once to the split it made room for.
    const bool widened = m_model->navigation().layout() == NavigationModel::Layout::split;
    if (m_profileSlide)
        m_profileSlide->hide(!widened);
    else
        closing->deleteLater();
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

void VorlixView::presentSheet(SheetKind kind, Screen *content)
{
    // The screen opens its sheets: they close with it (a deep link, a notification or a sign-out
    // replacing it) and are deleted once dismissed.
    auto *sheet = new Sheet(this, kind == SheetKind::planTask || kind == SheetKind::fileBrowserForAttachment
                                      || kind == SheetKind::briefingPreview
                                      ? Sheet::Height::Large
                                      : Sheet::Height::Medium);
    switch (kind) {
    case SheetKind::environmentPicker:
        sheet->setDetent(Sheet::Detent::Fixed, 400);
        break;
    case SheetKind::plusMenu:
        sheet->setDetent(Sheet::Detent::Fixed, 230);
        break;
    case SheetKind::attachFiles:
        sheet->setDetent(Sheet::Detent::Fixed, 220);
        break;
    case SheetKind::agentPicker:
    case SheetKind::skills:
        sheet->setDetent(Sheet::Detent::Medium);
        break;
    default:
        sheet->setDetent(Sheet::Detent::Large);
        break;
    }
    sheet->setContent(content);
    connect(sheet, &Sheet::dismissed, m_model, [model = m_model, kind] { model->navigation().setSheetShown(kind, false); });
    m_sheet = sheet;
    m_sheetKind = kind;
    sheet->present();
}

QWidget *VorlixView::attachmentStrip() const
{
    return m_composer->attachmentStrip();
}

QList<AttachmentPreview *> VorlixView::attachmentChips() const
{
    return m_composer->attachmentChips();
}

void VorlixView::presentFilePicker()
{
    if (m_filePicker)
        return;
    VorlixViewModel *model = m_model;
    const bool photo = model->navigation().isSheetShown(SheetKind::photoPickerForAttachment);
    const SheetKind kind = photo ? SheetKind::photoPickerForAttachment : SheetKind::fileUploadPicker;
    // The file dialog is the screen's child and its choice reaches the composer only while the
    // screen's model lives.
    QPointer<VorlixViewModel> guarded(model);
    QFileDialog *dialog = photo ? PhotoPickerForAttachment::present(this, [guarded](const QUrl &url) {
        if (guarded)
            guarded->composer().uploadPhotoAttachment(url);
    })
                                : DocumentPickerForAttachment::present(this, [guarded](const QUrl &url) {
                                      if (guarded)
                                          guarded->composer().handlePickedDocument(url);
                                  });
    m_filePicker = dialog;
    // Picked or cancelled, the dialog is gone and its flag goes with it.
    connect(dialog, &QDialog::finished, model, [model, kind] { model->navigation().setSheetShown(kind, false); });
    // A file picked is what the task is about, and the person types the task next, at once: the
    // keyboard goes to the text box as the dialog closes, not when the file's chip comes (after
    // its upload), for the words typed meanwhile would land on the "+" and open its menu.
    connect(dialog, &QDialog::accepted, m_composer, &ComposerView::focusTextBox);
}

void VorlixView::renderSheets()
{
    renderHeaderVisibility();
    // One sheet at a time: the flag set last wins, a cleared flag closes its sheet.
    if (m_sheet && m_sheetKind && !m_model->navigation().isSheetShown(*m_sheetKind)) {
        Sheet *closing = m_sheet;
        m_sheet = nullptr;
        m_sheetKind.reset();
        closing->dismiss();
    }
    if (m_sheet)
        return;
    // The sheets' callbacks outlive nothing: each holds the model through a guard, so a sheet
    // whose screen is gone calls nothing.
    QPointer<VorlixViewModel> model(m_model);
    auto closer = [model](SheetKind kind) {
        return [model, kind] {
            if (model)
                model->navigation().setSheetShown(kind, false);
        };
    };
    auto choose = [model](SheetKind from, SheetKind to) {
        return [model, from, to] {
            if (model)
                model->navigation().chooseFromMenu(from, to);
        };
    };
    if (model->navigation().isSheetShown(SheetKind::agentPicker)) {
        presentSheet(SheetKind::agentPicker, AgentPickerSheet::create(model->selection().agentPicker(), closer(SheetKind::agentPicker)));
    } else if (model->navigation().isSheetShown(SheetKind::environmentPicker)) {
        presentSheet(SheetKind::environmentPicker,
                     EnvironmentPickerSheet::create(model->selection().environmentPicker(), closer(SheetKind::environmentPicker)));
    } else if (model->navigation().isSheetShown(SheetKind::plusMenu)) {
        presentSheet(SheetKind::plusMenu,
                     new PlusMenuSheet(choose(SheetKind::plusMenu, SheetKind::attachFiles),
                                       choose(SheetKind::plusMenu, SheetKind::skills),
                                       choose(SheetKind::plusMenu, SheetKind::planTask)));
    } else if (model->navigation().isSheetShown(SheetKind::attachFiles)) {
        presentSheet(SheetKind::attachFiles,
                     new AttachFilesSheet(choose(SheetKind::attachFiles, SheetKind::fileBrowserForAttachment),
                                          choose(SheetKind::attachFiles, SheetKind::fileUploadPicker),
                                          choose(SheetKind::attachFiles, SheetKind::photoPickerForAttachment)));
    } else if (model->navigation().isSheetShown(SheetKind::skills)) {
        presentSheet(SheetKind::skills,
                     new SkillsSelectionSheet({[model] { return model ? model->composer().enabledSkills() : EnabledSkills(); },
                                               [model](const EnabledSkills &skills) {
                                                   if (model)
                                                       model->composer().setEnabledSkills(skills);
                                               }},
                                              closer(SheetKind::skills)));
    } else if (model->navigation().isSheetShown(SheetKind::fileBrowserForAttachment)
               && DestinationScreens::shared().fileBrowserForAttachment) {
        presentSheet(SheetKind::fileBrowserForAttachment,
                     DestinationScreens::shared().fileBrowserForAttachment(
                         model->selection().selectedEnvironmentId(),
                         [model](const QList<EnvironmentFile> &files) {
                             if (!model)
                                 return;
                             model->composer().addWorkspaceAttachments(files);
                             model->navigation().setSheetShown(SheetKind::fileBrowserForAttachment, false);
                         },
                         closer(SheetKind::fileBrowserForAttachment)));
    } else if (model->navigation().isSheetShown(SheetKind::fileUploadPicker)
               || model->navigation().isSheetShown(SheetKind::photoPickerForAttachment)) {
        presentFilePicker();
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
    // The pushed thread takes the place of the composer: the composer's sheet and file dialog
    // are not left over it.
    if (m_sheetKind)
        m_model->navigation().setSheetShown(*m_sheetKind, false);
    if (m_filePicker)
        m_filePicker->reject();
    auto *screen = new VorlixView(*thread, m_model->appState(), m_model->authManager());
    screen->model().navigation().setCanGoBack(true);
    screen->setCreditsInToolbar(m_creditsInToolbar);
    m_pushedThread = screen;
    VorlixViewModel *model = m_model;
    connect(&screen->model().navigation(), &NavigationModel::backRequested, &model->navigation(),
            &NavigationModel::closeNotificationThread);
    // Leaving the pushed screen ends the navigation, so the next notification can push again.
    connect(screen, &Screen::disappeared, model, [model] { model->navigation().setNavigateToNotificationThread(false); });
    m_mainStack->push(screen);
}

} // namespace brevanto
