/*
 * Edits an agent in a form whose state lives in AgentEditorModel. Typing and clicks on options
 * write into the model's fields, and render() copies the model back into the widgets and sets the
 * option marks, the save state and the error text. Confirm starts the model's save, and its
 * finished signal closes the form through the dismiss callback. Cancel goes through FormSave,
 * which is given the same callback. present() wraps the form in a sheet and ties that callback to
 * the sheet's dismissal.
 */
#include "AgentEditView.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/ButtonKeys.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/FormSave.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/StoredText.h"
#include "platform/ui/StyleSheet.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/TextButton.h"
#include "platform/ui/UncutTextDocument.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace brevanto {

namespace {

QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(Fonts::system(13, QFont::Medium));
    label->setProperty("textRole", QStringLiteral("tertiary"));
    return label;
}

// The returned layout has no parent yet; the caller must add it to another layout, which then
// takes it and its widgets over.
QVBoxLayout *labelled(const QString &text, QWidget *field)
{
    auto *box = new QVBoxLayout;
    box->setSpacing(8);
    box->addWidget(caption(text));
    box->addWidget(field);
    return box;
}

} // namespace

// Both arguments are moved: the agent into the model, which this view owns, and the callback into
// m_dismiss, which may be empty.
AgentEditView::AgentEditView(AgentsManager &store, std::optional<Agent> editing, std::function<void()> dismiss,
                             QWidget *parent)
    : Screen(parent)
    , m_model(new AgentEditorModel(store, std::move(editing), this))
    , m_dismiss(std::move(dismiss))
    , m_formSave(new FormSave(this, L("Could not save agent")))
    , m_cancel(new TextButton(L("Cancel"), Fonts::system(15), AppTheme::textSecondary()))
    , m_confirm(new TextButton(QString(), Fonts::system(15, QFont::Medium), AppTheme::accent()))
    , m_spinner(new BusyIndicator(nullptr, 16))
    , m_title(new QLabel)
    , m_name(new QLineEdit)
    , m_description(new QLineEdit)
    , m_instructions(new QPlainTextEdit)
    , m_error(new QLabel)
{
    setProperty("surface", QStringLiteral("background"));
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 10, 12, 10);
    // The kit's text buttons: what the keyboard is on shows its ring.
    m_cancel->setCursor(Qt::PointingHandCursor);
    // A save on its way is waited for (FormSave): nothing lands behind a form the person closed.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_formSave->leave(m_dismiss); });
    bar->addWidget(m_cancel);
    bar->addStretch();
    m_title->setFont(Fonts::system(16, QFont::DemiBold));
    m_title->setProperty("textRole", QStringLiteral("primary"));
    m_title->setText(m_model->title());
    bar->addWidget(m_title);
    bar->addStretch();
    m_spinner->setColor(AppTheme::accent());
    bar->addWidget(m_spinner);
    m_confirm->setText(m_model->confirmText());
    m_confirm->setCursor(Qt::PointingHandCursor);
    // The save is handed FormSave's outcome callback, so its result is reported there, while the
    // finished signal below is what closes the form.
    connect(m_confirm, &QAbstractButton::clicked, this, [this] { m_model->save(m_formSave->outcome()); });
    bar->addWidget(m_confirm);
    outer->addLayout(bar);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);
    auto *page = new QWidget;
    // The page holds the inputs, while Cancel, the spinner and the confirm button sit in the bar
    // outside it. That lets FormSave be given the whole form as a single widget, apart from the
    // way out.
    m_fields = page;
    scroll->setWidget(page);
    auto *form = new QVBoxLayout(page);
    form->setContentsMargins(16, 20, 16, 16);
    form->setSpacing(24);

    for (QLineEdit *field : {m_name, m_description}) {
        field->setFont(Fonts::system(16));
        field->setProperty("fieldStyle", QStringLiteral("card"));
    }
    m_name->setPlaceholderText(L("Agent name"));
    m_description->setPlaceholderText(L("Optional description"));
    form->addLayout(labelled(L("Name"), m_name));
    form->addLayout(labelled(L("Description"), m_description));
    // The pointer to member tells the shared builder which model field its clicks write to, and
    // the last argument collects the rows for render() to mark.
    form->addLayout(labelled(L("Model"), optionList(AgentEditorModel::models(), &AgentEditorModel::selectedModel,
                                                    m_modelRows)));
    form->addLayout(labelled(L("Reasoning Effort"),
                             optionList(AgentEditorModel::reasoningEfforts(),
                                        &AgentEditorModel::selectedReasoningEffort, m_effortRows)));
    m_instructions->setFont(Fonts::system(15));
    UncutTextDocument::keep(m_instructions);
    m_instructions->setProperty("fieldStyle", QStringLiteral("card"));
    m_instructions->setMinimumHeight(160);
    // Tab moves on to what follows (Create or Save is reached that way); it types no tab.
    m_instructions->setTabChangesFocus(true);
    m_instructions->setPlaceholderText(L("What should this agent do, and how?"));
    form->addLayout(labelled(L("Instructions"), m_instructions));
    m_error->setFont(Fonts::system(14));
    m_error->setWordWrap(true);
    // The message is shown as it is, even if it contains something that looks like markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(SystemColors::red().name()));
    m_error->hide();
    form->addWidget(m_error);
    form->addStretch();
    m_formSave->setFields({m_fields});
    m_formSave->setWaysOut({m_cancel});

    // textEdited comes from typing and not from setText(), so render() can fill the field without
    // being called again. The name needs a render because the confirm button's colour depends on
    // it.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_model->name = text;
        render();
    });
    ButtonKeys::submitWith(m_confirm, {m_name, m_description});
    connect(m_description, &QLineEdit::textEdited, this, [this](const QString &text) { m_model->description = text; });
    // QPlainTextEdit has no signal for typing alone, so this also fires when render() sets the
    // text. That ends there: it writes the shown text back to the model and starts no render.
    connect(m_instructions, &QPlainTextEdit::textChanged, this,
            [this] { m_model->instructions = m_instructions->toPlainText(); });
    connect(m_model, &AgentEditorModel::changed, this, &AgentEditView::render);
    connect(m_model, &AgentEditorModel::finished, this, [this] {
        if (m_dismiss)
            m_dismiss();
    });
    // Shows the model's initial values; onAppear() loads the rest later, and changes arrive
    // through changed().
    render();
}

Sheet *AgentEditView::present(QWidget *parent, AgentsManager &store, std::optional<Agent> editing,
                              std::function<void()> closed)
{
    // Opened by the screen that asks for it: the editor closes with that screen.
    auto *sheet = new Sheet(parent, Sheet::Height::Large);
    // The form's callback holds a guarded pointer, so a late call after the sheet has been deleted
    // does nothing.
    QPointer<Sheet> guard(sheet);
    sheet->setContent(new AgentEditView(store, std::move(editing), [guard] {
        if (guard)
            guard->dismiss();
    }));
    // Connected before present(), so no dismissal is missed. It runs however the sheet was closed,
    // calls the caller's function first and then deletes the sheet; deleteLater() is needed
    // because the sheet is still sending this signal.
    QObject::connect(sheet, &Sheet::dismissed, sheet, [sheet, closed] {
        if (closed)
            closed();
        sheet->deleteLater();
    });
    sheet->present();
    // The sheet deletes itself after it is dismissed, so a caller that keeps this pointer should
    // hold it in a QPointer.
    return sheet;
}

// May run more than once: the model loads on each call, but the name field takes the focus on the
// first alone. exchange() sets the flag and returns its old value, so later calls see true and
// leave the focus where it is.
void AgentEditView::onAppear()
{
    m_model->load();
    // The form opens with the keyboard in its first field.
    if (!std::exchange(m_focusedOnce, true))
        m_name->setFocus(Qt::OtherFocusReason);
}

// Builds one card of choices for either model field. The rows are appended to the caller's list in
// the order of the choices, and the card is returned without a parent for the caller to place.
QWidget *AgentEditView::optionList(const QList<AgentEditorModel::Choice> &choices, QString AgentEditorModel::*field,
                                   QList<QPushButton *> &rows)
{
    auto *card = new QWidget;
    card->setProperty("surface", QStringLiteral("card"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const AgentEditorModel::Choice choice = choices.at(i);
        auto *row = new QPushButton;
        row->setText(choice.label);
        // The id travels with the button, since the label is display text; render() and the lookup
        // methods below compare this property.
        row->setProperty("choiceId", choice.id);
        row->setFont(Fonts::system(15));
        row->setFlat(true);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->setCheckable(true);
        row->setCursor(Qt::PointingHandCursor);
        row->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; text-align: left;"
                                          " padding: 14px 16px; color: %1; }"
                                          "QPushButton:hover { background: rgba(255, 255, 255, 10); }"
                                          "QPushButton:disabled { color: %2; }")
                               .arg(AppTheme::textPrimary().name(), StyleSheet::css(AppTheme::textTertiary())));
        auto *check = new QLabel(row);
        check->setPixmap(Icons::pixmap(QStringLiteral("checkmark"), 14, AppTheme::accent(), devicePixelRatioF()));
        // The mark lies over the button, so without this a click on it would not reach the row.
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *checkLayout = new QHBoxLayout(row);
        checkLayout->setContentsMargins(0, 0, 16, 0);
        checkLayout->addStretch();
        checkLayout->addWidget(check);
        // render() finds the label by this name and uses the result without a null check, so the
        // two names must stay the same.
        check->setObjectName(QStringLiteral("checkmark"));
        // The id is captured by value because the choice is gone after this pass of the loop. The
        // render matters even when the field does not change: clicking the selected row toggles it
        // off, and render() checks it again.
        connect(row, &QPushButton::clicked, this, [this, field, id = choice.id] {
            m_model->*field = id;
            render();
        });
        column->addWidget(row);
        rows.append(row);
        // Dividers go between rows, not after the last: three choices get two lines.
        if (i + 1 < choices.size()) {
            auto *holder = new QWidget;
            auto *line = new QHBoxLayout(holder);
            line->setContentsMargins(16, 0, 0, 0);
            auto *rule = new QFrame;
            rule->setFrameShape(QFrame::HLine);
            line->addWidget(rule);
            column->addWidget(holder);
        }
    }
    return card;
}

void AgentEditView::render()
{
    // Each text is set only when it differs. Setting it while the person types would move the
    // cursor and, in the instructions, clear the undo history.
    if (m_name->text() != m_model->name)
        m_name->setText(m_model->name);
    if (m_description->text() != m_model->description)
        showStoredText(m_description, m_model->description);
    if (m_instructions->toPlainText() != m_model->instructions)
        m_instructions->setPlainText(m_model->instructions);
    // Compares each row with the selected id and sets both its checked state and its mark. An id
    // that matches no row leaves the whole list unmarked.
    const auto mark = [](const QList<QPushButton *> &rows, const QString &selected) {
        for (QPushButton *row : rows) {
            const bool on = row->property("choiceId").toString() == selected;
            row->setChecked(on);
            row->findChild<QLabel *>(QStringLiteral("checkmark"))->setVisible(on);
        }
    };
    mark(m_modelRows, m_model->selectedModel);
    mark(m_effortRows, m_model->selectedReasoningEffort);
    const bool saving = m_model->isSaving();
    m_formSave->setSaving(saving);
    // The spinner takes the place of the confirm button during a save, so a second save cannot be
    // started by clicking it.
    m_spinner->setVisible(saving);
    m_confirm->setVisible(!saving);
    m_confirm->setEnabled(m_model->canConfirm());
    // The colour looks at the name alone, while the enabled state follows canConfirm(), so the two
    // are set separately.
    const QColor confirmColor = m_model->name.isEmpty() ? AppTheme::textTertiary() : AppTheme::accent();
    m_confirm->setColor(confirmColor);
    const std::optional<QString> &error = m_model->errorMessage();
    m_error->setText(error.value_or(QString()));
    // A hidden label takes no room in the form, so the space appears with the error.
    m_error->setVisible(error.has_value());
}

QString AgentEditView::errorText() const
{
    // Asks whether the label itself was hidden, so it also works while the form is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

// Reads the buttons and not the model, so it tells what the person sees; empty when no row is
// checked.
QString AgentEditView::checkedModel() const
{
    for (QPushButton *row : m_modelRows)
        if (row->isChecked())
            return row->property("choiceId").toString();
    return QString();
}

// The same reading for the effort rows, again empty without a checked one.
QString AgentEditView::checkedReasoningEffort() const
{
    for (QPushButton *row : m_effortRows)
        if (row->isChecked())
            return row->property("choiceId").toString();
    return QString();
}

// Clicks the matching row, so the choice passes through the model and render() as it would by
// mouse. An unknown id changes nothing, and a disabled row ignores the click.
void AgentEditView::chooseModel(const QString &id)
{
    for (QPushButton *row : m_modelRows)
        if (row->property("choiceId").toString() == id)
            row->click();
}

// Works like chooseModel() on the effort rows, whose clicks write to selectedReasoningEffort.
void AgentEditView::chooseReasoningEffort(const QString &id)
{
    for (QPushButton *row : m_effortRows)
        if (row->property("choiceId").toString() == id)
            row->click();
}

} // namespace brevanto
