/*
 * Builds the planned-task page once and afterwards refills it from the model. Clicks go to the
 * model, the model answers with changed(), and render() writes the state back into the widgets.
 * Dialogs take the same path: a menu entry sets a flag in the model, render() opens the dialog for
 * it, and closing the dialog clears the flag. The width of the name is fitted separately, after
 * each render and whenever the space for it changes.
 */
#include "ScheduleDetailView.h"

#include "schedules/ScheduleEditView.h"
#include "platform/Catalog.h"
#include "platform/ui/NameFit.h"
#include "platform/ui/AlertDialog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"
#include "platform/ui/MenuButton.h"
#include "platform/ui/OneLineLabel.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/TextButton.h"
#include "platform/ui/ToggleSwitch.h"
#include "platform/ui/UncutTextDocument.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace brevanto {

namespace {

QLabel *text(const QString &value, qreal size, QFont::Weight weight, const char *role, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setFont(Fonts::system(size, weight));
    label->setProperty("textRole", QString::fromLatin1(role));
    // Names and instructions are free text, so angle brackets in them are shown as typed and not
    // read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget *card(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setAttribute(Qt::WA_StyledBackground, true);
    // The rule is tied to the object name set below, which keeps the background and the round
    // corners off the labels inside the card.
    box->setStyleSheet(QStringLiteral("#detailCard { background: %1; border-radius: 16px; }").arg(AppTheme::card().name()));
    box->setObjectName(QStringLiteral("detailCard"));
    return box;
}

// A titled card of rows: the title above, then the card.
QWidget *section(const QString &title, QVBoxLayout *&rows, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(12);
    layout->addWidget(text(title, 13, QFont::Medium, "tertiary", box));
    QWidget *body = card(box);
    // Handed back through the reference for the caller to fill. The layout belongs to the card and
    // is destroyed with it.
    rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    layout->addWidget(body);
    return box;
}

} // namespace

// The order matters: render() writes to the labels, cards and buttons created here, so changed()
// is connected after they exist and the first render() comes last. Until then the labels for the
// task's own data are empty.
ScheduleDetailView::ScheduleDetailView(Schedule schedule, SchedulesManager &store, QWidget *parent)
    : Screen(parent)
    , m_model(new ScheduleDetailModel(std::move(schedule), store, this))
{
    setProperty("surface", QStringLiteral("background"));
    // A QWidget subclass does not draw a style sheet background unless it is asked to.
    setAttribute(Qt::WA_StyledBackground, true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The screen's own bar: its title and options, for a host that has no toolbar serving them.
    m_bar = new QWidget(this);
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(16, 10, 12, 10);
    m_title = text(L("Planned Task"), 17, QFont::DemiBold, "primary", m_bar);
    auto *options = new MenuButton(m_bar);
    m_options = options;
    m_options->setIcon(Icons::icon(QStringLiteral("ellipsis"), AppTheme::textSecondary(), 16));
    m_options->setAutoRaise(true);
    m_options->setProperty("kit", QStringLiteral("menuButton"));
    m_options->setAccessibleName(L("Task options"));
    m_optionsMenu = new QMenu(m_options);
    // The entry only sets a flag. The changed() that follows brings render() to open the sheet, so
    // whatever sets the flag leads to the same sheet.
    connect(m_optionsMenu->addAction(Icons::icon(QStringLiteral("pencil"), AppTheme::textPrimary(), 16), L("Edit Task")),
            &QAction::triggered, m_model, [this] { m_model->setShowEditSheet(true); });
    QAction *remove = m_optionsMenu->addAction(Icons::icon(QStringLiteral("trash"), SystemColors::red(), 16),
                                               L("Delete Task"));
    connect(remove, &QAction::triggered, m_model, [this] { m_model->setShowDeleteConfirm(true); });
    options->setPopupMenu(m_optionsMenu);
    // Room on the left to set against the options button on the right, which draws the title
    // between the two stretches towards the middle.
    bar->addSpacing(28);
    bar->addStretch();
    bar->addWidget(m_title);
    bar->addStretch();
    bar->addWidget(m_options);
    outer->addWidget(m_bar);

    auto *scroll = new QScrollArea(this);
    // The page follows the width of the viewport, so long texts wrap. With the horizontal bar off,
    // anything wider than the page could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget(scroll);
    auto *pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(0, 0, 0, 0);
    auto *columnWidget = new QWidget(page);
    // fitName() counts on the same limit of 1000, so the two have to change together.
    columnWidget->setMaximumWidth(1000);
    pageRow->addWidget(columnWidget, 1);
    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 20, 0, 40);
    column->setSpacing(24);

    // Header: name with the status badge, and the description.
    auto *header = new QVBoxLayout;
    header->setContentsMargins(16, 0, 16, 0);
    header->setSpacing(8);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_name = text(QString(), 22, QFont::DemiBold, "primary", columnWidget);
    m_name->setWordWrap(true);
    m_badge = new QLabel(columnWidget);
    m_badge->setFont(Fonts::system(11, QFont::Medium));
    titleRow->addWidget(m_name, 0);
    titleRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    header->addLayout(titleRow);
    m_description = text(QString(), 14, QFont::Normal, "secondary", columnWidget);
    m_description->setWordWrap(true);
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    UncutTextDocument::keep(m_description);
    header->addWidget(m_description);
    column->addLayout(header);

    // Enabled card.
    auto *enabledHolder = new QWidget(columnWidget);
    // Holds the card and the error line below it. render() hides both at once through the card's
    // parentWidget(), so the card must stay a direct child of this holder.
    auto *enabledOuter = new QVBoxLayout(enabledHolder);
    enabledOuter->setContentsMargins(16, 0, 16, 0);
    enabledOuter->setSpacing(6);
    m_enabledCard = card(enabledHolder);
    auto *enabledRow = new QHBoxLayout(m_enabledCard);
    enabledRow->setContentsMargins(16, 14, 16, 14);
    enabledRow->addWidget(text(L("Enabled"), 15, QFont::Normal, "primary", m_enabledCard));
    enabledRow->addStretch();
    // The spinner and the switch share the end of the row; render() shows one of them at a time.
    m_toggling = new BusyIndicator(m_enabledCard, 18);
    m_toggling->setColor(AppTheme::textSecondary());
    m_switch = new ToggleSwitch(m_enabledCard);
    m_switch->setAsksFirst(true);
    m_switch->setAccessibleName(L("Schedule enabled"));
    m_switch->setAccessibleDescription(L("Toggles whether this planned task is active"));
    enabledRow->addWidget(m_toggling);
    enabledRow->addWidget(m_switch);
    enabledOuter->addWidget(m_enabledCard);
    m_toggleError = new QLabel(enabledHolder);
    m_toggleError->setFont(Fonts::system(13));
    m_toggleError->setWordWrap(true);
    m_toggleError->setTextFormat(Qt::PlainText);
    m_toggleError->setContentsMargins(16, 0, 16, 0);
    setTextColor(m_toggleError, SystemColors::red());
    enabledOuter->addWidget(m_toggleError);
    column->addWidget(enabledHolder);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. toggleEnabled() catches a failure itself and keeps it as the error text shown under
    // the card.
    connect(m_switch, &ToggleSwitch::toggleRequested, m_model,
            [model = m_model](bool on) { model->toggleEnabled(on); });

    // Task instructions.
    QVBoxLayout *instructionsCard = nullptr;
    column->addWidget(section(L("Task Instructions"), instructionsCard, columnWidget));
    m_instructions = text(QString(), 15, QFont::Normal, "primary", columnWidget);
    m_instructions->setWordWrap(true);
    m_instructions->setTextInteractionFlags(Qt::TextSelectableByMouse);
    UncutTextDocument::keep(m_instructions);
    // section() leaves the card without margins because table rows bring their own; a single text
    // needs them set here.
    instructionsCard->setContentsMargins(16, 16, 16, 16);
    instructionsCard->addWidget(m_instructions);

    // These cards stay empty until render() fills them. The history section is kept as well as its
    // layout, so that its title can be hidden together with the card.
    column->addWidget(section(L("Schedule"), m_scheduleCard, columnWidget));
    column->addWidget(section(L("Configuration"), m_configurationCard, columnWidget));
    m_historySection = section(L("Execution History"), m_historyCard, columnWidget);
    column->addWidget(m_historySection);

    m_runNow = new CapsuleButton(L("Run Now"), CapsuleButton::Style::Accent, columnWidget);
    m_runNow->setShape(CapsuleButton::Shape::Rounded, 12);
    m_runNow->setSymbol(QStringLiteral("play.fill"), 16);
    m_runNow->setFont(Fonts::system(16, QFont::DemiBold));
    m_runNow->setVerticalPadding(14);
    m_runNow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_runNow->setAccessibleDescription(L("Immediately executes this planned task"));
    connect(m_runNow, &QAbstractButton::clicked, m_model, [model = m_model] { model->runNow(); });
    auto *runRow = new QHBoxLayout;
    runRow->setContentsMargins(16, 0, 16, 0);
    runRow->addWidget(m_runNow);
    column->addLayout(runRow);
    // Takes up the spare height, so a short task stays at the top of the page and is not spread
    // over it.
    column->addStretch(1);

    scroll->setWidget(page);
    outer->addWidget(scroll);
    m_pageView = scroll->viewport();
    // The viewport also changes width when the vertical scroll bar comes or goes, without any
    // resize of the screen itself. The name has to be fitted again then.
    m_pageView->installEventFilter(this);

    connect(m_model, &ScheduleDetailModel::changed, this, &ScheduleDetailView::render);
    connect(m_model, &ScheduleDetailModel::actionFailed, this,
            [this](const QString &title, const QString &message) { AlertDialog::alert(this, title, message); });
    render();
}

void ScheduleDetailView::renderCard(QVBoxLayout *cardLayout, const QList<ScheduleDetailModel::Row> &rows)
{
    // takeAt() only detaches an item, so the widget and the item are deleted one after the other.
    // The widget takes its labels with it at once, so no pointer to a row may be kept from one
    // render to the next.
    while (QLayoutItem *item = cardLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget *owner = cardLayout->parentWidget();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A divider goes before each row but the first: three rows get two dividers, and none lies
        // on the edge of the card.
        if (i > 0) {
            auto *divider = new QFrame(owner);
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("margin-left: 16px; background: %1;").arg(AppTheme::divider().name()));
            cardLayout->addWidget(divider);
        }
        auto *line = new QWidget(owner);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(16, 14, 16, 14);
        row->addWidget(text(rows.at(i).label, 15, QFont::Normal, "secondary", line));
        row->addStretch();
        // One line: a long value (a pattern of many fields, a long name) ends in "…" where the
        // row ends, its whole text the tooltip, and costs what shows; laid out whole it widened
        // the card past the page and held the window for as long as the text was long.
        auto *value = new OneLineLabel(line);
        value->setFont(Fonts::system(15));
        value->setProperty("textRole", QStringLiteral("primary"));
        value->setText(rows.at(i).value);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        value->setToolTipWhenCut(true);
        if (rows.at(i).valueColor.isValid())
            setTextColor(value, rows.at(i).valueColor);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        UncutTextDocument::keep(value);
        row->addWidget(value);
        cardLayout->addWidget(line);
    }
}

// Runs on each changed() and writes the whole state, whichever part of it is new. It must
// therefore be repeatable and must not call a model setter that emits changed(), or it would enter
// itself again.
void ScheduleDetailView::render()
{
    const ScheduleDetailModel &model = *m_model;
    const Schedule &s = model.currentSchedule();
    m_name->setText(NameFit::wrapped(s.name));
    fitName();
    const QColor status = model.statusColor();
    m_badge->setText(Catalog::text(model.statusText()));
    m_badge->setAccessibleName(L("Status: %@", {model.statusText()}));
    // The background needs the form with alpha: an opacity of 0.2 is 51 of 255, written as 33
    // before the colour digits. The plain name() drops the alpha, and the text would vanish in a
    // background of its own colour.
    m_badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 3px 8px;")
                               .arg(status.name(), withOpacity(status, 0.2).name(QColor::HexArgb)));
    m_description->setVisible(model.showsDescription());
    m_description->setText(NameFit::paragraph(s.description.value_or(QString())));
    // Shown for a recurring task, and for a one-time task only until its first run. The error line
    // goes with it.
    m_enabledCard->parentWidget()->setVisible(model.showsEnabledCard());
    m_switch->setOn(s.enabled);
    m_switch->setVisible(!model.isToggling());
    m_toggling->setVisible(model.isToggling());
    m_toggleError->setVisible(model.toggleError().has_value());
    m_toggleError->setText(model.toggleError().value_or(QString()));
    m_instructions->setText(NameFit::paragraph(s.task));
    renderCard(m_scheduleCard, model.scheduleRows());
    renderCard(m_configurationCard, model.configurationRows());
    m_historySection->setVisible(model.showsHistory());
    // A hidden history card is not rebuilt. It cannot show old rows later, because the render that
    // makes it visible also fills it.
    if (model.showsHistory())
        renderCard(m_historyCard, model.historyRows());
    m_runNow->setVisible(model.showsRunNow());
    m_runNow->setBusy(model.isTriggering());
    // Disabled until the run has been asked for and the list read again, so a second click cannot
    // start another run meanwhile.
    m_runNow->setEnabled(!model.isTriggering());

    // The flag stays set for as long as the sheet is up, and other changes are rendered in that
    // time. Checking the pointer keeps a second sheet from opening over the first; the
    // confirmation below works the same way.
    if (model.showEditSheet() && !m_editSheet)
        openEditor();
    if (model.showDeleteConfirm() && !m_deleteConfirm)
        confirmDelete();
}

void ScheduleDetailView::setBarShown(bool shown)
{
    m_bar->setVisible(shown);
}

void ScheduleDetailView::confirmDelete()
{
    // The callbacks hold the model and not this screen, so none of them reaches into the view.
    ScheduleDetailModel *model = m_model;
    // Delete and Cancel both finish the dialog, and finishing clears the flag. If it stayed set,
    // choosing Delete Task again would do nothing, since the setter ignores a value it already
    // has.
    m_deleteConfirm = AlertDialog::confirmation(
        this, L("Delete Planned Task?"), L("This action cannot be undone."),
        {{L("Delete"), AlertAction::Role::Destructive, [model] { model->deleteSchedule(); }},
         {L("Cancel"), AlertAction::Role::Cancel}});
    // Its answer, not its deletion: deleted with this screen, it must not redraw it.
    connect(m_deleteConfirm, &QDialog::finished, model, [model] { model->setShowDeleteConfirm(false); });
}

// Gives the name a minimum width. A wrapping QLabel picks a preferred width of its own and may
// break a name that would fit on one line; with the minimum it wraps only when the row is really
// too narrow.
void ScheduleDetailView::fitName()
{
    const int view = m_pageView ? m_pageView->width() : width();
    // Off the width go the header's margins of 16 on both sides, the badge and the 8 between name
    // and badge. A view of 1200 with a badge of 60 leaves 1000 - 32 - 60 - 8 = 900: a name wanting
    // 302 gets 302, one wanting 1500 gets 900 and wraps.
    const int available = std::min(view, 1000) - 32 - m_badge->sizeHint().width() - 8;
    const int wanted = NameFit::width(m_name->text(), m_name->font()) + 2;
    // A very narrow view makes the room negative, for example 80 - 32 - 60 - 8 = -20, and a
    // minimum width must not be below 0.
    m_name->setMinimumWidth(std::max(0, std::min(wanted, available)));
}

void ScheduleDetailView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    fitName();
}

bool ScheduleDetailView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pageView && event->type() == QEvent::Resize)
        fitName();
    // The resize is only observed. It is passed on, because the scroll area needs it to lay out
    // the page.
    return Screen::eventFilter(watched, event);
}

void ScheduleDetailView::openEditor()
{
    if (m_editSheet)
        return;
    // The editor writes its answer into the store this screen refreshes its copy from.
    ScheduleEditModel::Stores stores = ScheduleEditModel::Stores::shared();
    stores.schedules = &m_model->store();
    auto *editor =
        new ScheduleEditView(new ScheduleEditModel(ScheduleEditModel::Mode::edit(m_model->currentSchedule()), stores));
    auto *sheet = new Sheet(this, Sheet::Height::Large);
    sheet->setContent(editor);
    m_editSheet = sheet;
    connect(editor, &ScheduleEditView::dismissRequested, sheet, &Sheet::dismiss);
    ScheduleDetailModel *model = m_model;
    // A saved and a cancelled edit both end here. The flag is cleared first, so that the sheet can
    // be asked for again; then the copy is read from the store, which brings in the edit if there
    // was one.
    connect(sheet, &Sheet::dismissed, model, [model] {
        model->setShowEditSheet(false);
        model->refreshCurrentSchedule();
    });
    // Deleted later and not at once, because the sheet is still in the middle of sending this
    // signal.
    connect(sheet, &Sheet::dismissed, sheet, &QObject::deleteLater);
    sheet->present();
}

} // namespace brevanto
