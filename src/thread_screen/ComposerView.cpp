#include "ComposerView.h"

#include "AttachmentPreview.h"

#include "MacInputTextView.h"
#include "MacTaskInputView.h"
#include "ScreenText.h"
#include "VorlixViewModel.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/Chip.h"
#include "platform/ui/CircleButton.h"
#include "platform/ui/FadeReveal.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/GlassSurface.h"
#include "platform/ui/IconView.h"
#include "platform/ui/KeyboardLanding.h"
#include "platform/ui/SystemColors.h"

#include <QApplication>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace brevanto {

using namespace Qt::StringLiterals;
using SheetKind = NavigationModel::SheetKind;

namespace {

Chip *choiceChip(const QString &symbol, QWidget *parent)
{
    auto *chip = new Chip(QString(), symbol, parent);
    chip->setStyle(Chip::Style::plain);
    chip->setShowsChevron(true);
    return chip;
}

} // namespace

ComposerView::ComposerView(VorlixViewModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    ComposerModel &composer = model.composer();
    NavigationModel &navigation = model.navigation();
    auto *dock = new QVBoxLayout(this);
    dock->setContentsMargins(12, 0, 12, 12);
    dock->setSpacing(0);

    auto *strip = new QScrollArea(this);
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
    m_attachmentStrip = strip;
    // The chips stand over the input bar, whatever the window's width: the same column, at most
    // 1000 wide and centred.
    strip->setMaximumWidth(1000);
    strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *stripColumn = new QHBoxLayout;
    stripColumn->addStretch(1);
    stripColumn->addWidget(strip, 1000);
    stripColumn->addStretch(1);
    dock->addLayout(stripColumn);

    auto *barContent = new QWidget;
    auto *bar = new QVBoxLayout(barContent);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);

    ComposerModel *c = &composer;
    MacTaskInputView::Bindings bindings{
        [c] { return c->taskInput(); },
        [c](const QString &text) { c->setTaskInput(text); },
        [c] { return c->hasUsedShiftEnter(); },
        [c](bool used) { c->setHasUsedShiftEnter(used); },
        [c](bool focused) { c->setInputFocused(focused); },
        [c] { c->sendMessage(); },
    };
    m_taskInput = new MacTaskInputView(std::move(bindings), barContent);
    auto *textRow = new QHBoxLayout;
    textRow->setContentsMargins(16, 14, 16, 6);
    textRow->addWidget(m_taskInput);
    bar->addLayout(textRow);

    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(16, 0, 16, 12);
    controls->setSpacing(12);
    m_plusButton = new CircleButton(u"plus"_s, 32, barContent);
    m_plusButton->setAccessibleName(L("More options"));
    m_plusButton->setAccessibleDescription(L("Attach files, enable skills, or plan a task"));
    connect(m_plusButton, &QAbstractButton::clicked, &navigation,
            [&navigation] { navigation.setSheetShown(SheetKind::plusMenu, true); });
    controls->addWidget(m_plusButton);
    m_agentChip = choiceChip(u"person.fill"_s, barContent);
    connect(m_agentChip, &QAbstractButton::clicked, &navigation,
            [&navigation] { navigation.setSheetShown(SheetKind::agentPicker, true); });
    m_environmentChip = choiceChip(u"cloud"_s, barContent);
    connect(m_environmentChip, &QAbstractButton::clicked, &navigation,
            [&navigation] { navigation.setSheetShown(SheetKind::environmentPicker, true); });
    controls->addWidget(m_agentChip);
    controls->addWidget(m_environmentChip);
    controls->addStretch();
    m_sendButton = new CircleButton(u"arrow.up"_s, 36, barContent);
    connect(m_sendButton, &QAbstractButton::clicked, &composer, &ComposerModel::sendOrStop);
    auto *stopping = new BusyIndicator(m_sendButton, 18);
    stopping->setColor(AppTheme::textPrimary());
    stopping->setAttribute(Qt::WA_TransparentForMouseEvents);
    stopping->move((36 - stopping->sizeHint().width()) / 2, (36 - stopping->sizeHint().height()) / 2);
    stopping->hide();
    m_stoppingIndicator = stopping;
    controls->addWidget(m_sendButton);
    bar->addLayout(controls);

    auto *surface = GlassSurface::inputBarBackground(barContent, this);
    surface->setMaximumWidth(1000);
    surface->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // At most 1000 wide and centred: the stretches share what is left over.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(surface, 1000);
    centred->addStretch(1);
    dock->addLayout(centred);
    // The dock keeps its place while hidden: the thread above it does not move when it comes in.
    m_reveal = new FadeReveal(this, false, FadeReveal::WhenHidden::keepsPlace, this);
    m_reveal->setPlaces(QRect(QPoint(), sizeHint()), QPoint(0, 20));

    connect(&composer, &ComposerModel::taskInputChanged, m_taskInput, &MacTaskInputView::refresh);
    for (auto signal : {&ComposerModel::hasUsedShiftEnterChanged, &ComposerModel::inputFocusedChanged})
        connect(&composer, signal, this, &ComposerView::render);
    connect(&composer, &ComposerModel::sendStateChanged, this, &ComposerView::render);
    connect(&composer, &ComposerModel::attachmentsChanged, this, &ComposerView::renderAttachments);
    // A file attached is what the task is about, and the task is typed next: the keyboard goes
    // from the "+" it was attached with (where the closed menu or file dialog handed it back) to
    // the text box, once that menu or dialog is gone. Typing elsewhere is left alone.
    connect(&composer, &ComposerModel::attachmentsChanged, this, [this](const QList<AttachmentItem> &attachments) {
        const qsizetype before = std::exchange(m_attachmentCount, attachments.size());
        if (attachments.size() <= before)
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QWidget *focus = QApplication::focusWidget();
                if (!focus || focus == m_plusButton)
                    focusTextBox();
            },
            Qt::QueuedConnection);
    });
    // Never the new chip's remove button: a Return there would take the file away again.
    connect(&composer, &ComposerModel::handOverTaken, this, &ComposerView::focusTextBox);
    connect(&model.selection(), &SelectionModel::agentChipTextChanged, this, &ComposerView::render);
    connect(&model.selection(), &SelectionModel::environmentNameChanged, this, &ComposerView::render);
    connect(&navigation, &NavigationModel::sheetShownChanged, this, &ComposerView::render);
    connect(&model.welcome(), &WelcomeModel::showInputBarChanged, this,
            [this](bool shown) { m_reveal->setShown(shown); });
    m_reveal->setShown(model.welcome().showInputBar());
    m_attachmentCount = composer.attachments().size();
    render();
    renderAttachments();
}

void ComposerView::paintEvent(QPaintEvent *)
{
    // The screen's colour fades in from the top of the dock, so the thread scrolls out under the
    // input bar instead of being cut at a line.
    QPainter painter(this);
    QLinearGradient fade(0, 0, 0, height());
    for (const auto &[at, opacity] : {std::pair{0.0, 0.0}, std::pair{0.5, 0.85}, std::pair{1.0, 1.0}}) {
        QColor colour = AppTheme::background();
        colour.setAlphaF(float(opacity));
        fade.setColorAt(at, colour);
    }
    painter.fillRect(rect(), fade);
}

void ComposerView::setDockPlace(const QRect &shown)
{
    m_reveal->setPlaces(shown, shown.topLeft() + QPoint(0, 20));
}

QAbstractButton *ComposerView::sendButton() const
{
    return m_sendButton;
}

QAbstractButton *ComposerView::plusButton() const
{
    return m_plusButton;
}

void ComposerView::render()
{
    m_taskInput->refresh();
    m_agentChip->setText(m_model.selection().agentChipText());
    m_environmentChip->setText(m_model.selection().selectedEnvironmentName());

    m_plusButton->setColors(Qt::transparent, m_model.navigation().isSheetShown(SheetKind::plusMenu)
                                                 ? AppTheme::textSecondary()
                                                 : AppTheme::textPrimary());
    const ComposerModel::SendState state = m_model.composer().sendState();
    const bool stopping = state.symbol == ComposerModel::SendSymbol::progress;
    m_stoppingIndicator->setVisible(stopping);
    switch (state.symbol) {
    case ComposerModel::SendSymbol::progress:
        break;
    case ComposerModel::SendSymbol::stop:
        m_sendButton->setSymbol(u"stop.fill"_s);
        break;
    case ComposerModel::SendSymbol::send:
        m_sendButton->setSymbol(u"arrow.up"_s);
        break;
    }
    QColor fill = SystemColors::white();
    fill.setAlphaF(state.active || stopping ? 0.2 : 0.05);
    // While stopping, the spinner stands in for the symbol.
    m_sendButton->setColors(fill, stopping         ? QColor(Qt::transparent)
                                  : state.active ? AppTheme::textPrimary()
                                                 : AppTheme::textTertiary());
    // A stopped reply leaves nothing to send: the keyboard goes on to the text input, where the
    // next task is typed, rather than to whatever control follows the button.
    if (state.disabled && m_sendButton->hasFocus() && m_taskInput->textView()->isEnabled())
        m_taskInput->textView()->setFocus(Qt::OtherFocusReason);
    m_sendButton->setEnabled(!state.disabled);
    m_sendButton->setAccessibleName(state.accessibilityLabel);
    m_sendButton->setAccessibleDescription(state.accessibilityHint);
}

void ComposerView::focusTextBox()
{
    QWidget *text = m_taskInput->textView();
    if (text->isVisible()) {
        text->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Not on screen yet (the window or the composer's page is still coming): once it shows.
    m_focusWhenShown = true;
    text->installEventFilter(this);
}

bool ComposerView::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *text = m_taskInput->textView();
    if (watched == text && event->type() == QEvent::Show && m_focusWhenShown) {
        m_focusWhenShown = false;
        text->removeEventFilter(this);
        text->setFocus(Qt::OtherFocusReason);
    }
    return QWidget::eventFilter(watched, event);
}

QList<AttachmentPreview *> ComposerView::attachmentChips() const
{
    QList<AttachmentPreview *> chips;
    for (int i = 0; i < m_attachmentRow->count(); ++i) {
        if (auto *chip = qobject_cast<AttachmentPreview *>(m_attachmentRow->itemAt(i)->widget()))
            chips.append(chip);
    }
    return chips;
}

void ComposerView::renderAttachments()
{
    // Chips that stay keep their widget, so a thumbnail is fetched once per chip.
    QHash<QUuid, AttachmentPreview *> existing;
    while (m_attachmentRow->count() > 1) {
        QLayoutItem *item = m_attachmentRow->takeAt(0);
        if (auto *chip = qobject_cast<AttachmentPreview *>(item->widget()))
            existing.insert(chip->attachment().id, chip);
        else
            delete item->widget();
        delete item;
    }
    const QList<AttachmentItem> &items = m_model.composer().attachments();
    QWidget *host = m_attachmentRow->parentWidget();
    for (const AttachmentItem &item : items) {
        AttachmentPreview *chip = existing.take(item.id);
        if (!chip) {
            ComposerModel *composer = &m_model.composer();
            const QUuid id = item.id;
            chip = new AttachmentPreview(item, m_model.selection().selectedEnvironmentId(),
                                         [composer, id] { composer->removeAttachment(id); }, nullptr, host);
        }
        m_attachmentRow->insertWidget(m_attachmentRow->count() - 1, chip, 0, Qt::AlignTop);
        chip->show();
    }
    // A chip removed with its own button by the keyboard: the keyboard goes on to the chip that
    // takes its place (the one before, when it was the last), and to the text box when none is
    // left.
    for (AttachmentPreview *chip : std::as_const(existing))
        KeyboardLanding::afterGoing(chip, this, [text = QPointer<QWidget>(m_taskInput->textView())](QWidget *inPlace) {
            return inPlace ? inPlace : text.data();
        });
    qDeleteAll(existing);
    m_attachmentStrip->setVisible(!items.isEmpty());
}

} // namespace brevanto
