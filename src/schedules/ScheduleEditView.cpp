#include "ScheduleEditView.h"

#include "schedules/FlowLayout.h"
#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/ButtonKeys.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/Chip.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/FormSave.h"
#include "platform/ui/IconView.h"
#include "platform/ui/Icons.h"
#include "platform/ui/NamePicker.h"
#include "platform/ui/ReadStateView.h"
#include "platform/ui/StoredText.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/TextButton.h"
#include "platform/ui/UncutTextDocument.h"
#include "platform/ui/WheelScrollsPage.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QToolButton>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace brevanto {

namespace {

QLabel *sectionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Fonts::system(13, QFont::Medium));
    label->setProperty("textRole", QStringLiteral("tertiary"));
    return label;
}

// A labelled control: the label above, 8 points apart.
QWidget *section(const QString &title, QWidget *control, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(sectionLabel(title, box));
    layout->addWidget(control);
    return box;
}

// The card field of the application's style sheet, which shows the keyboard with the accent
// border as every other field does.
void styleField(QWidget *field)
{
    field->setFont(Fonts::system(16));
    field->setProperty("fieldStyle", QStringLiteral("card"));
}

// The run time, typed section by section. Typing a whole hour moves on to the minutes by itself;
// a Tab right after that jump means "on to the minutes", which the jump already did, so it is
// taken as that step instead of skipping the minutes. On the last section a Tab leaves as usual.
class TimeField : public QTimeEdit {
public:
    explicit TimeField(QWidget *parent)
        : QTimeEdit(parent)
    {
        lineEdit()->installEventFilter(this);
    }

protected:
    // A click into a section takes that section whole, as Tab does, so that typing replaces it
    // (the field refuses a digit put in between the digits of a section).
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease && !lineEdit()->hasSelectedText()) {
            m_jumped = false;
            const Section at = currentSection();
            if (at != NoSection)
                setSelectedSection(at);
        }
        return QTimeEdit::eventFilter(watched, event);
    }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool forwardTab = key->key() == Qt::Key_Tab && !(key->modifiers() & ~Qt::KeypadModifier);
            if (forwardTab && std::exchange(m_jumped, false)) {
                key->accept();
                return true;
            }
        }
        return QTimeEdit::event(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const Section before = currentSection();
        QTimeEdit::keyPressEvent(event);
        const bool digit = !event->text().isEmpty() && event->text().at(0).isDigit();
        m_jumped = digit && currentSection() != before && currentSectionIndex() < sectionCount() - 1;
    }

    void focusInEvent(QFocusEvent *event) override
    {
        m_jumped = false;
        m_entered = time();
        QTimeEdit::focusInEvent(event);
    }

    // The field's menu (the menu key, a right-click) opens without waiting for its answer: the
    // spin box's own menu holds the whole application in a loop of its own until it closes.
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QMenu *menu = lineEdit()->createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const QPoint at = event->reason() == QContextMenuEvent::Mouse
                              ? event->globalPos()
                              : mapToGlobal(QPoint(width() / 2, height() / 2));
        menu->popup(at);
        event->accept();
    }

public:
    // Whether what the field holds now differs from what it held when the focus came in: a
    // time typed in, as against a pass through.
    bool changedSinceEntered() const { return time() != m_entered; }

private:
    bool m_jumped = false;
    QTime m_entered;
};

} // namespace

ScheduleEditView::ScheduleEditView(ScheduleEditModel::Mode mode, QWidget *parent)
    : ScheduleEditView(new ScheduleEditModel(std::move(mode)), parent)
{
}

ScheduleEditView::ScheduleEditView(ScheduleEditModel *model, QWidget *parent)
    : Screen(parent)
    , m_model(model)
{
    // The model outlives the sheet only as long as a save still runs (the destructor hands it on).
    m_model->setParent(nullptr);
    build();
    m_formSave->setFields({m_fields});
    m_formSave->setWaysOut({m_cancel});
    connect(m_model, &ScheduleEditModel::changed, this, &ScheduleEditView::render);
    connect(m_model, &ScheduleEditModel::dismissRequested, this, &ScheduleEditView::dismissRequested);
    connect(m_model->stores().agents, &AgentsManager::agentsChanged, this, &ScheduleEditView::render);
    connect(m_model->stores().environments, &EnvironmentsManager::environmentsChanged, this,
            &ScheduleEditView::render);
    render();
}

ScheduleEditView::~ScheduleEditView()
{
    // Nothing the model says reaches this view from here on; a save still under way (the sheet
    // went with its screen) completes, patches the store, and the model deletes itself then.
    ScheduleEditModel *model = m_model;
    disconnect(model, nullptr, this, nullptr);
    // Nor what the date fields say as they go (the time field reports its editing finished when
    // the closing window takes its focus).
    disconnect(m_time, nullptr, this, nullptr);
    disconnect(m_calendar, nullptr, this, nullptr);
    if (!model->isSaving()) {
        model->deleteLater();
        return;
    }
    connect(model, &ScheduleEditModel::changed, model, [model] {
        if (!model->isSaving())
            model->deleteLater();
    });
}

void ScheduleEditView::build()
{
    setProperty("surface", QStringLiteral("background"));
    setAttribute(Qt::WA_StyledBackground, true);
    setMinimumWidth(360);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Navigation bar: Cancel, the title, Create or Save.
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 12);
    m_formSave = new FormSave(this, L("Could not save planned task"));
    m_cancel = new TextButton(L("Cancel"), Fonts::system(16), AppTheme::textSecondary(), this);
    connect(m_cancel, &QAbstractButton::clicked, this,
            [this] { m_formSave->leave([this] { Q_EMIT dismissRequested(); }); });
    m_title = new QLabel(m_model->title(), this);
    m_title->setFont(Fonts::system(17, QFont::DemiBold));
    m_title->setAlignment(Qt::AlignCenter);
    m_save = new TextButton(m_model->saveTitle(), Fonts::system(16, QFont::Medium), AppTheme::accent(), this);
    m_save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    m_save->setToolTip(m_model->saveTitle() + QStringLiteral(" (") +
                       QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText) + QLatin1Char(')'));
    m_saving = new BusyIndicator(this, 18);
    m_saving->setColor(AppTheme::accent());
    connect(m_save, &QAbstractButton::clicked, this, [this] { m_model->saveSchedule(m_formSave->outcome()); });
    bar->addWidget(m_cancel);
    bar->addStretch();
    bar->addWidget(m_title);
    bar->addStretch();
    bar->addWidget(m_saving);
    bar->addWidget(m_save);
    outer->addLayout(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form is as wide as the sheet; should its content ever need more, the sheet keeps its
    // width and scrolls sideways rather than cut controls off.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *content = new QWidget(scroll);
    m_fields = content;
    content->setProperty("surface", QStringLiteral("background"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 20, 16, 40);
    column->setSpacing(24);

    m_name = new QLineEdit(content);
    m_name->setPlaceholderText(L("Task name"));
    styleField(m_name);
    connect(m_name, &QLineEdit::textEdited, m_model, &ScheduleEditModel::setName);
    column->addWidget(section(L("Name"), m_name, content));

    m_description = new QLineEdit(content);
    m_description->setPlaceholderText(L("Optional description"));
    styleField(m_description);
    connect(m_description, &QLineEdit::textEdited, m_model, &ScheduleEditModel::setDescription);
    column->addWidget(section(L("Description"), m_description, content));

    m_task = new QPlainTextEdit(content);
    UncutTextDocument::keep(m_task);
    styleField(m_task);
    m_task->setMinimumHeight(100);
    m_task->setMaximumHeight(180);
    m_task->setTabChangesFocus(true);
    connect(m_task, &QPlainTextEdit::textChanged, m_model,
            [this] { m_model->setTask(m_task->toPlainText()); });
    column->addWidget(section(L("Task Instructions"), m_task, content));

    m_agents = new NamePicker(content);
    m_agents->setAccessibleName(L("Agent"));
    m_environments = new NamePicker(content);
    m_environments->setAccessibleName(L("Environment"));
    for (QComboBox *picker : {m_agents, m_environments}) {
        picker->setFont(Fonts::system(15));
        picker->setMinimumHeight(40);
        // The picker draws its arrow itself (the style's own is not drawn on this background).
        picker->setStyleSheet(QStringLiteral("QComboBox { background: %1; border-radius: 12px; padding: 10px; }"
                                             "QComboBox::drop-down { border: none; background: transparent; width: 34px; }"
                                             "QComboBox::down-arrow { image: none; width: 0px; height: 0px; }")
                                  .arg(AppTheme::card().name()));
    }
    connect(m_agents, &QComboBox::activated, m_model,
            [this](int index) { m_model->setSelectedAgentId(m_agents->itemData(index).toString()); });
    connect(m_environments, &QComboBox::activated, m_model,
            [this](int index) { m_model->setSelectedEnvironmentId(m_environments->itemData(index).toString()); });
    column->addWidget(section(L("Agent"), m_agents, content));
    column->addWidget(section(L("Environment"), m_environments, content));
    // The choices could not be read: why, and a way to read them again.
    m_pickersRead = new ReadStateView(ReadStateView::Look::line, content);
    m_pickersRead->setState(ReadState::loaded());
    column->addWidget(m_pickersRead);

    // Schedule type: two tiles sharing the row.
    auto *tiles = new QWidget(content);
    auto *tileRow = new QHBoxLayout(tiles);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->setSpacing(12);
    m_oneTime = new CapsuleButton(QStringLiteral("One-Time"), CapsuleButton::Style::Accent, tiles);
    m_oneTime->setSymbol(QStringLiteral("clock"), 16);
    m_recurring = new CapsuleButton(QStringLiteral("Recurring"), CapsuleButton::Style::Accent, tiles);
    m_recurring->setSymbol(QStringLiteral("arrow.clockwise"), 16);
    for (CapsuleButton *tile : {m_oneTime, m_recurring}) {
        tile->setShape(CapsuleButton::Shape::Rounded, 12);
        tile->setFont(Fonts::system(15, QFont::Medium));
        tile->setVerticalPadding(14);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tileRow->addWidget(tile, 1);
    }
    connect(m_oneTime, &QAbstractButton::clicked, m_model, [this] { m_model->setScheduleType(ScheduleType::oneTime); });
    connect(m_recurring, &QAbstractButton::clicked, m_model,
            [this] { m_model->setScheduleType(ScheduleType::recurring); });
    column->addWidget(section(L("Schedule Type"), tiles, content));

    // One-time: a calendar and a time.
    auto *picker = new QWidget(content);
    picker->setProperty("surface", QStringLiteral("card"));
    picker->setAttribute(Qt::WA_StyledBackground, true);
    auto *pickerLayout = new QVBoxLayout(picker);
    pickerLayout->setContentsMargins(14, 14, 14, 14);
    pickerLayout->setSpacing(10);
    m_calendar = new QCalendarWidget(picker);
    m_calendar->setAccessibleName(L("Scheduled Time"));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(false);
    m_calendar->setMaximumHeight(280);
    QTextCharFormat weekend;
    weekend.setForeground(AppTheme::textPrimary());
    m_calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    m_calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget QWidget { alternate-background-color: %1; }"
                       "QCalendarWidget QAbstractItemView { background: %1; selection-background-color: %2;"
                       " selection-color: white; }"
                       "QCalendarWidget QAbstractItemView:disabled { color: %3; }"
                       "QCalendarWidget QToolButton { background: transparent; color: white; padding: 4px 8px; }"
                       "QCalendarWidget #qt_calendar_navigationbar { background: %1; }")
            .arg(AppTheme::card().name(), AppTheme::accent().name(), AppTheme::textTertiary().name(QColor::HexArgb)));
    // The calendar's own month arrows in the kit's symbols and colours.
    if (auto *previous = m_calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setIcon(Icons::icon(QStringLiteral("chevron.left"), AppTheme::accent(), 16));
    if (auto *next = m_calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(Icons::icon(QStringLiteral("chevron.right"), AppTheme::accent(), 16));
    // The days take the keyboard (the arrows and the Page keys move the day): the kit's ring
    // shows when they have it, as the selected day alone looks the same either way.
    if (auto *days = m_calendar->findChild<QAbstractItemView *>())
        FocusRing::frame(days);
    pickerLayout->addWidget(m_calendar);
    auto *timeRow = new QHBoxLayout;
    auto *timeLabel = new QLabel(L("Time"), picker);
    timeLabel->setFont(Fonts::system(15));
    m_time = new TimeField(picker);
    m_time->setDisplayFormat(QStringLiteral("h:mm AP"));
    m_time->setFont(Fonts::system(15));
    m_time->setAccessibleName(L("Time"));
    m_time->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_time->setStyleSheet(QStringLiteral("QTimeEdit { background: %1; border-radius: 8px; padding: 6px 10px; }")
                              .arg(AppTheme::elevated().name()));
    timeRow->addWidget(timeLabel);
    timeRow->addStretch();
    timeRow->addWidget(m_time);
    pickerLayout->addLayout(timeRow);
    // Nor does it change the day or the time.
    WheelScrollsPage::apply(m_calendar);
    WheelScrollsPage::apply(m_time);
    // Only the person's own picks reach the model; a value the pickers adjust by themselves
    // (a minimum moving past it) never does.
    auto commitDate = [this] {
        const QDateTime chosen(m_calendar->selectedDate(), m_time->time(), QTimeZone::systemTimeZone());
        m_model->setScheduledDate(std::max(chosen, m_model->minimumDate()));
    };
    // Every way of moving the selection (a click, the arrow and Page keys, typing a date) reports
    // here; render() blocks the signals while it sets the calendar itself.
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, commitDate);
    connect(m_calendar, &QCalendarWidget::clicked, this, commitDate);
    connect(m_calendar, &QCalendarWidget::activated, this, commitDate);
    // A time typed into the field is a choice; passing through it (in and out, nothing typed) is
    // not, so leaving the field commits only a time that changed there (a section left half
    // typed is completed as the field is left). Leaving it then shows what the form holds (a time
    // in the past gives way to the earliest allowed one).
    connect(m_time, &QTimeEdit::timeChanged, this, [this, commitDate] {
        if (m_time->hasFocus())
            commitDate();
    });
    connect(m_time, &QTimeEdit::editingFinished, this, [this, commitDate] {
        if (static_cast<TimeField *>(m_time)->changedSinceEntered())
            commitDate();
        render();
    });
    m_oneTimeSection = section(L("Run At"), picker, content);
    column->addWidget(m_oneTimeSection);

    // Recurring: the cron field and the preset chips.
    m_recurringSection = new QWidget(content);
    auto *recurringLayout = new QVBoxLayout(m_recurringSection);
    recurringLayout->setContentsMargins(0, 0, 0, 0);
    recurringLayout->setSpacing(8);
    recurringLayout->addWidget(sectionLabel(L("Cron Expression"), m_recurringSection));
    m_cron = new QLineEdit(m_recurringSection);
    m_cron->setPlaceholderText(QStringLiteral("0 9 * * *"));
    styleField(m_cron);
    m_cron->setFont(Fonts::monospaced(16));
    connect(m_cron, &QLineEdit::textEdited, m_model, &ScheduleEditModel::setCronExpression);
    ButtonKeys::submitWith(m_save, {m_name, m_description, m_cron});
    recurringLayout->addWidget(m_cron);
    auto *patterns = new QLabel(L("Common Patterns"), m_recurringSection);
    patterns->setFont(Fonts::system(12, QFont::Medium));
    patterns->setProperty("textRole", QStringLiteral("tertiary"));
    patterns->setContentsMargins(0, 4, 0, 0);
    recurringLayout->addWidget(patterns);
    m_chipArea = new QWidget(m_recurringSection);
    auto *flow = new schedules::FlowLayout(m_chipArea, 8);
    for (const ScheduleEditModel::Preset &preset : m_model->cronPresets()) {
        auto *chip = new Chip(preset.label, QString(), m_chipArea);
        chip->setCheckable(true);
        chip->setFont(Fonts::system(13));
        chip->setToolTip(preset.cron);
        const QString cron = preset.cron;
        // The chip shows the model; a click asks for its expression.
        connect(chip, &QAbstractButton::clicked, m_model, [this, cron] { m_model->setCronExpression(cron); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    QSizePolicy chipPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    chipPolicy.setHeightForWidth(true);
    m_chipArea->setSizePolicy(chipPolicy);
    recurringLayout->addWidget(m_chipArea);
    column->addWidget(m_recurringSection);

    auto *zoneRow = new QHBoxLayout;
    zoneRow->setSpacing(6);
    zoneRow->addStretch();
    auto *globe = new IconView(QStringLiteral("globe"), 14, AppTheme::textTertiary(), content);
    zoneRow->addWidget(globe);
    m_timeZone = new QLabel(L("Timezone: %@", {ScheduleEditModel::timeZoneId()}), content);
    m_timeZone->setFont(Fonts::system(13));
    m_timeZone->setProperty("textRole", QStringLiteral("tertiary"));
    zoneRow->addWidget(m_timeZone);
    zoneRow->addStretch();
    column->addLayout(zoneRow);

    m_error = new QLabel(content);
    m_error->setFont(Fonts::system(14));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setTextFormat(Qt::PlainText);
    setTextColor(m_error, SystemColors::red());
    column->addWidget(m_error);
    column->addStretch(1);

    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
}

void ScheduleEditView::onAppear()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_model->loadFormData();
    m_name->setFocus();
}

void ScheduleEditView::renderPickers()
{
    auto fill = [](NamePicker *picker, const QString &selected, const QString &emptyTitle,
                   const QList<std::pair<QString, QString>> &options) {
        const QSignalBlocker blocker(picker);
        picker->clear();
        // A selection the list does not hold (a deleted agent, a list that failed to load) shows
        // as no selection: the picker never shows one entry while the form holds another.
        const bool listed = std::any_of(options.begin(), options.end(),
                                        [&selected](const auto &option) { return option.first == selected; });
        if (!listed)
            picker->addItem(emptyTitle, QString());
        for (const auto &[id, name] : options)
            picker->addName(name, id);
        picker->setCurrentIndex(listed ? picker->findData(selected) : 0);
        QPalette palette = picker->palette();
        palette.setColor(QPalette::ButtonText, listed ? AppTheme::textPrimary() : AppTheme::textTertiary());
        palette.setColor(QPalette::Text, listed ? AppTheme::textPrimary() : AppTheme::textTertiary());
        picker->setPalette(palette);
        return listed;
    };
    QList<std::pair<QString, QString>> agents;
    for (const Agent &agent : m_model->stores().agents->agents())
        agents.append({agent.id, agent.name});
    QList<std::pair<QString, QString>> environments;
    for (const AgentEnvironment &environment : m_model->stores().environments->environments())
        environments.append({environment.id, environment.name});
    // A task stored without an agent shows the default one it runs with, as its page does.
    const bool keepsAgent = m_model->keepsStoredAgent();
    const bool agentShown =
        fill(m_agents, m_model->selectedAgentId(), keepsAgent ? L("Default") : L("Select an agent..."), agents)
        || keepsAgent;
    const bool environmentShown =
        fill(m_environments, m_model->selectedEnvironmentId(), L("Select an environment..."), environments);
    m_pickersShowSelection = agentShown && environmentShown;
}

void ScheduleEditView::markPastDays(QDate earliest)
{
    // The calendar takes no day before the earliest, and shows them as out of reach.
    if (earliest == m_pastDaysBefore)
        return;
    m_pastDaysBefore = earliest;
    m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat past;
    past.setForeground(withOpacity(Qt::white, 0.22));
    // Every day the pages from the earliest one on can show before it.
    for (QDate day = earliest.addDays(-42); day < earliest; day = day.addDays(1))
        m_calendar->setDateTextFormat(day, past);
}

void ScheduleEditView::render()
{
    const ScheduleEditModel &model = *m_model;
    m_title->setText(model.title());
    if (m_name->text() != model.name())
        m_name->setText(model.name());
    if (m_description->text() != model.description())
        showStoredText(m_description, model.description());
    if (m_task->toPlainText() != model.task()) {
        const QSignalBlocker blocker(m_task);
        m_task->setPlainText(model.task());
    }
    if (m_cron->text() != model.cronExpression())
        showStoredText(m_cron, model.cronExpression());
    renderPickers();
    m_pickersRead->setState(model.pickersRead().isNotRead() ? model.pickersRead() : ReadState::loaded());

    const bool recurring = model.scheduleType() == ScheduleType::recurring;
    m_oneTime->setButtonStyle(recurring ? CapsuleButton::Style::Secondary : CapsuleButton::Style::Accent);
    m_recurring->setButtonStyle(recurring ? CapsuleButton::Style::Accent : CapsuleButton::Style::Secondary);
    m_oneTimeSection->setVisible(!recurring);
    m_recurringSection->setVisible(recurring);
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setChecked(model.isPresetHighlighted(model.cronPresets().at(i)));

    {
        const QSignalBlocker calendarBlocker(m_calendar);
        const QSignalBlocker timeBlocker(m_time);
        const QDateTime local = model.scheduledDate().toLocalTime();
        const QDate earliest = model.minimumDate().toLocalTime().date();
        m_calendar->setMinimumDate(earliest);
        markPastDays(earliest);
        m_calendar->setSelectedDate(local.date());
        // Not under the person's typing: the field shows what is typed until it is left.
        if (!m_time->hasFocus())
            m_time->setTime(local.time());
    }

    // Saving sends what the pickers show, so a picker showing none holds the save back.
    const bool valid = model.isFormValid() && m_pickersShowSelection;
    m_save->setText(model.saveTitle());
    m_save->setEnabled(valid && !model.isSaving());
    m_save->setVisible(!model.isSaving());
    m_save->setColor(valid ? AppTheme::accent() : AppTheme::textTertiary());
    m_saving->setVisible(model.isSaving());
    m_formSave->setSaving(model.isSaving());
    m_error->setVisible(model.errorMessage().has_value());
    m_error->setText(model.errorMessage().value_or(QString()));
}

QAbstractButton *ScheduleEditView::pickersRetryButton() const
{
    return m_pickersRead->retryButton();
}

} // namespace brevanto
