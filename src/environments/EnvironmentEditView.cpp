/*
 * Builds the form for an environment and keeps it in step with the editor model, which holds the
 * values being edited. What is typed is written straight into the model; the model's changed()
 * runs renderFields() and renderSections(), and the latter rebuilds just those folding sections
 * whose signature differs from the last one. Row handlers keep an entry's id and look the entry up
 * at each edit, since rows and lists come and go. Secrets and bearer tokens are restyled in place
 * by signals of their own. Save and cancel come from the toolbar over the notification bus, and a
 * finished save calls the dismiss callback given by the opener.
 */
#include "EnvironmentEditView.h"

#include "app/state/MacNotifications.h"
#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "platform/Text.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/FormSave.h"
#include "platform/ui/KeyboardLanding.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/StoredText.h"
#include "platform/ui/Icons.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/TabOrder.h"
#include "platform/ui/ToggleSwitch.h"
#include "platform/ui/UncutTextDocument.h"
#include "platform/ui/MenuButton.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace brevanto {

namespace {

using Section = EnvironmentEditorModel::Section;

// Qt matches a style sheet's property selectors when a widget is polished. Setting the property
// alone would leave the old look; taking the style off and putting it on again makes the sheet be
// matched anew.
void restyle(QWidget *widget, const char *property, const QString &value)
{
    widget->setProperty(property, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// The style property is set before the field is first shown, so no restyle() is needed here.
// Changing it later does need one.
QLineEdit *lineField(const QString &placeholder, const QString &style, const QFont &font)
{
    auto *field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setFont(font);
    field->setProperty("fieldStyle", style);
    return field;
}

QPlainTextEdit *textEditor(const QString &style, int minimumHeight)
{
    auto *editor = new QPlainTextEdit;
    UncutTextDocument::keep(editor);
    editor->setFont(Fonts::monospaced(13));
    editor->setProperty("fieldStyle", style);
    editor->setMinimumHeight(minimumHeight);
    // A form moves on with Tab from every box, this one too; no tab is typed into it.
    editor->setTabChangesFocus(true);
    editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The maximum never falls below the minimum: a minimum of 60 gives a box between 60 and 220
    // high, while one of 300 would fix it at 300. Longer text scrolls inside the box.
    editor->setMaximumHeight(std::max(minimumHeight, 220));
    return editor;
}

QToolButton *addButton(const QString &title, int size)
{
    auto *button = new QToolButton;
    button->setText(title);
    button->setIcon(Icons::icon(QStringLiteral("plus.circle"), AppTheme::accent(), size + 2));
    button->setIconSize(QSize(size + 2, size + 2));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFont(Fonts::system(size, QFont::Medium));
    // More than a style name: keepKeyboardAcross() finds the Add buttons by this value, so
    // changing it would also break where the keyboard lands after a removal.
    button->setProperty("kit", QStringLiteral("addButton"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The button shows an icon and no text, so the word reaches the person through the tooltip and a
// screen reader through the accessible name.
QToolButton *removeButton()
{
    auto *button = new QToolButton;
    QColor red = SystemColors::red();
    red.setAlphaF(0.7f);
    button->setIcon(Icons::icon(QStringLiteral("minus.circle.fill"), red, 20));
    button->setIconSize(QSize(20, 20));
    button->setProperty("kit", QStringLiteral("iconButton"));
    button->setAccessibleName(L("Remove"));
    button->setToolTip(L("Remove"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Plain text matters most for the error label, which shows the message of a failed save: markup in
// it is shown as characters, not interpreted.
QLabel *label(const QString &text, qreal size, QFont::Weight weight, const QString &role)
{
    auto *out = new QLabel(text);
    out->setFont(Fonts::system(size, weight));
    out->setProperty("textRole", role);
    out->setTextFormat(Qt::PlainText);
    return out;
}

// "(set)" over the trailing end of a field whose stored value is kept.
QLabel *setMarker(QLineEdit *field)
{
    // The layout is set on the line edit itself, which puts the marker inside the field. The
    // stretch pushes it to the trailing end, 12 pixels from the edge.
    auto *layout = new QHBoxLayout(field);
    layout->setContentsMargins(0, 0, 12, 0);
    layout->addStretch();
    auto *marker = label(L("(set)"), 11, QFont::Normal, QStringLiteral("tertiary"));
    // styleSecretRow() and styleTokenField() find the marker by this name and use the result
    // unchecked, so a field has to pass through here before either of them runs for it.
    marker->setObjectName(QStringLiteral("setMarker"));
    // A click on the marker goes through to the field beneath and places the caret there.
    marker->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(marker);
    return marker;
}

QWidget *editorDivider(int indent)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(indent, 0, 0, 0);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    return holder;
}

// The header of a folding section: the whole row is the button, pressed as every button is (a
// click, Space, Return or Enter), with the kit's ring while the keyboard is on it.
class SectionHeader : public QAbstractButton {
public:
    SectionHeader() { setFocusPolicy(Qt::StrongFocus); }

protected:
    // QAbstractButton leaves painting to its subclasses. Only the focus ring is drawn here, as the
    // icon, texts and chevron are child widgets; the rectangle is drawn in by one pixel so that
    // the ring is not clipped at the edge.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        FocusRing::paint(painter, this, QRectF(rect()).adjusted(1, 1, -1, -1), 11);
    }
};

} // namespace

// The frames of all sections have to exist before the first renderSections(), which uses their
// header, chevron and content unchecked; hence the calls at the end. `editing` is moved into the
// model and is not to be read after that. The model's load() is not called here but when the form
// appears.
EnvironmentEditView::EnvironmentEditView(EnvironmentsManager &store, NotificationBus &bus,
                                         std::optional<AgentEnvironment> editing, std::function<void()> dismiss,
                                         QWidget *parent)
    : Screen(parent)
    , m_model(new EnvironmentEditorModel(store, std::move(editing), this))
    , m_dismiss(std::move(dismiss))
    , m_formSave(new FormSave(this, L("Could not save environment")))
    , m_name(lineField(L("Environment name"), QStringLiteral("card"), Fonts::system(16)))
    , m_description(lineField(L("Optional description"), QStringLiteral("card"), Fonts::system(16)))
    , m_internet(new ToggleSwitch)
    , m_error(label(QString(), 14, QFont::Normal, QString()))
{
    setProperty("surface", QStringLiteral("background"));
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    // Kept so that renderError() can scroll the error label into view.
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    scroll->setWidget(page);
    auto *centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 20, 0, 0);
    auto *column = new QWidget;
    m_fields = column;
    column->setMaximumWidth(1000);
    centring->addWidget(column);
    auto *form = new QVBoxLayout(column);
    form->setContentsMargins(16, 0, 16, 0);
    form->setSpacing(16);

    const auto addField = [form](const QString &title, QLineEdit *field) {
        auto *box = new QVBoxLayout;
        box->setSpacing(8);
        box->addWidget(label(title, 13, QFont::Medium, QStringLiteral("tertiary")));
        box->addWidget(field);
        form->addLayout(box);
    };
    // The service's answer to a save that failed stands first, where the person looks for it
    // after pressing Save in the toolbar above, whatever section the form was scrolled to.
    m_error->setObjectName(QStringLiteral("saveError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(SystemColors::red().name()));
    // Hidden explicitly, so errorText(), which tests the label's own hidden flag, answers with
    // nothing from the start.
    m_error->hide();
    form->addWidget(m_error);
    addField(L("Name"), m_name);
    addField(L("Description"), m_description);
    // textEdited is emitted for the person's input and not for setText(), so the values
    // renderFields() puts in are not written back to the model.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) { m_model->name = text; });
    connect(m_description, &QLineEdit::textEdited, this, [this](const QString &text) { m_model->description = text; });

    // The order of these calls is the order on the page, while a section's place in m_sections
    // comes from its enum value. Each section has to be built exactly once, because
    // renderSections() walks through all of them.
    buildSection(Section::runtimes, QStringLiteral("cpu"), QStringLiteral("Runtime Versions"),
                 QStringLiteral("Languages available in the container"), form);
    buildSection(Section::packages, QStringLiteral("shippingbox"), QStringLiteral("Packages"),
                 QStringLiteral("System, Python, and Node.js packages"), form);
    buildSection(Section::variables, QStringLiteral("list.bullet.rectangle"), QStringLiteral("Environment Variables"),
                 QStringLiteral("Key-value pairs available in the container"), form);
    buildSection(Section::secrets, QStringLiteral("lock.fill"), QStringLiteral("Secrets"),
                 QStringLiteral("Encrypted values, not visible after saving"), form);
    buildSection(Section::mcpServers, QStringLiteral("server.rack"), QStringLiteral("MCP Servers"),
                 QStringLiteral("External tool servers for your agent"), form);
    buildSection(Section::setupScripts, QStringLiteral("terminal"), QStringLiteral("Setup Scripts"),
                 QStringLiteral("Shell commands run when building the container"), form);
    buildSection(Section::contextFiles, QStringLiteral("doc.text"), QStringLiteral("Context Files"),
                 QStringLiteral("Files that give your agent context (like a README)"), form);
    buildSection(Section::dockerfile, QStringLiteral("doc.badge.gearshape"), QStringLiteral("Dockerfile Extensions"),
                 QStringLiteral("Additional Docker commands appended to the image"), form);

    // Network: not folding.
    auto *network = new QVBoxLayout;
    network->setSpacing(8);
    network->addWidget(label(L("Network"), 13, QFont::Medium, QStringLiteral("tertiary")));
    auto *box = new QWidget;
    box->setProperty("surface", QStringLiteral("card"));
    box->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 12, 16, 12);
    auto *icon = new IconView(QStringLiteral("network"), 18, AppTheme::accent());
    row->addWidget(icon);
    row->addSpacing(6);
    row->addWidget(label(L("Internet Access"), 15, QFont::Normal, QStringLiteral("primary")));
    row->addStretch();
    m_internet->setAccessibleName(L("Internet Access"));
    m_internet->setCompact(true);
    row->addWidget(m_internet);
    network->addWidget(box);
    form->addLayout(network);
    // Sets the model's value and nothing else: unlike the switch on the detail page, this one
    // sends nothing until the form is saved.
    connect(m_internet, &ToggleSwitch::toggled, this, [this](bool on) { m_model->internetAccess = on; });

    form->addSpacing(40);
    form->addStretch();

    // Runs after changes the model makes itself, such as a finished load or a row added or
    // removed. Typing goes directly into the model's fields and does not need this path.
    connect(m_model, &EnvironmentEditorModel::changed, this, [this] {
        renderFields();
        renderSections();
    });
    // The column holds every input of the form, so this one widget stands for all of them,
    // including the rows that are built later.
    m_formSave->setFields({m_fields});
    connect(m_model, &EnvironmentEditorModel::savingChanged, m_formSave, &FormSave::setSaving);
    connect(m_model, &EnvironmentEditorModel::errorMessageChanged, this, &EnvironmentEditView::renderError);
    // This signal names one secret, so its field alone is restyled in place. Rebuilding the
    // section instead would take the field away under the caret.
    connect(m_model, &EnvironmentEditorModel::secretStateChanged, this, &EnvironmentEditView::styleSecretRow);
    connect(m_model, &EnvironmentEditorModel::secretsEdited, this, &EnvironmentEditView::renderSecretsNotice);
    connect(m_model, &EnvironmentEditorModel::tokenStateChanged, this, &EnvironmentEditView::styleTokenField);
    connect(m_model, &EnvironmentEditorModel::finished, this, [this] {
        if (m_dismiss)
            m_dismiss();
    });
    // The toolbar's Cancel greys while a save runs (the editor tells it so); whatever asks the
    // form to close meanwhile waits for the answer, as in every editor.
    bus.addObserver(MacNotification::macEnvironmentEditCancel, this,
                    [this](const QVariantMap &) { m_formSave->leave(m_dismiss); });
    // A keyboard already inside one of the form's fields stays where it is; it is moved only when
    // it is elsewhere or nowhere. A form that is not on screen leaves the focus alone but is saved
    // all the same.
    bus.addObserver(MacNotification::macEnvironmentEditSave, this, [this](const QVariantMap &) {
        // Saved from the toolbar, whose save item greys while the save runs: the keyboard waits
        // in the form meanwhile (where a failure is mended), not on the toolbar's next button.
        if (const QWidget *focus = QApplication::focusWidget(); isOnScreen() && (!focus || !isAncestorOf(focus)))
            setFocus(Qt::OtherFocusReason);
        m_model->save(m_formSave->outcome());
    });

    // The first fill, after the connections are in place. It shows the values the model was
    // created with, before any load.
    renderFields();
    renderSections();
}

// Has to be called before the form is pushed, since the first announcement hangs on the appeared
// signal. The bus is captured by reference and must outlive the form.
void EnvironmentEditView::announceOnToolbar(NotificationBus &bus, const QString &title)
{
    const auto announce = [this, &bus, title] {
        // Title and saving state are posted together each time, so a listener can draw its items
        // from the latest message without remembering an earlier one.
        bus.post(MacNotification::macEnvironmentEditChanged,
                 {{MacNotificationKey::title, title}, {MacNotificationKey::saving, m_model->isSaving()}});
    };
    connect(this, &Screen::appeared, this, announce);
    connect(m_model, &EnvironmentEditorModel::savingChanged, this, [this, announce] {
        // A save that ends after the form was closed must not bring its items back.
        if (isOnScreen())
            announce();
    });
    // An empty payload, with neither title nor saving state, is what a listener gets once the form
    // is gone from the screen.
    connect(this, &Screen::disappeared, this, [&bus] { bus.post(MacNotification::macEnvironmentEditChanged, {}); });
}

// The load runs at each appearance, the focus step once: std::exchange returns the flag's old
// value, false the first time and true from then on. A form that comes back on screen therefore
// keeps the keyboard where it was.
void EnvironmentEditView::onAppear()
{
    m_model->load();
    // The form opens with the keyboard in its first field.
    if (!std::exchange(m_focusedOnce, true))
        m_name->setFocus(Qt::OtherFocusReason);
}

void EnvironmentEditView::buildSection(Section section, const QString &icon, const QString &title,
                                       const QString &hint, QVBoxLayout *into)
{
    // A reference, so that the frame, header, chevron and content made below are stored in
    // m_sections for the later renders. The content stays empty here; renderSections() fills it.
    SectionFrame &frame = m_sections[size_t(section)];
    frame.frame = new QWidget;
    frame.frame->setProperty("surface", QStringLiteral("card"));
    frame.frame->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(frame.frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new SectionHeader;
    frame.header = header;
    header->setCursor(Qt::PointingHandCursor);
    header->setFocusPolicy(Qt::StrongFocus);
    // The title is drawn by a child label and the button has no text of its own, so a screen
    // reader needs the name from here.
    header->setAccessibleName(title);
    // The click changes the model alone. The chevron and the content follow when changed() leads
    // to renderSections(), which sees "open" or "closed" in the signature.
    connect(header, &QAbstractButton::clicked, this, [this, section] { m_model->toggleSection(section); });
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(10);
    auto *symbol = new IconView(icon, 14, AppTheme::accent());
    symbol->setFixedWidth(20);
    row->addWidget(symbol);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A QLabel without text interaction leaves mouse events to its parent, so a click on the title
    // or hint presses the header.
    texts->addWidget(label(title, 15, QFont::Medium, QStringLiteral("primary")));
    texts->addWidget(label(hint, 12, QFont::Normal, QStringLiteral("tertiary")));
    row->addLayout(texts, 1);
    frame.chevron = new QLabel;
    row->addWidget(frame.chevron);
    column->addWidget(header);

    frame.content = new QWidget;
    frame.contentLayout = new QVBoxLayout(frame.content);
    frame.contentLayout->setContentsMargins(16, 0, 16, 16);
    column->addWidget(frame.content);
    into->addWidget(frame.frame);
}

// Reads the content's own hidden flag, which renderSections() sets. An open section therefore
// counts as open even while the form itself is not on screen.
bool EnvironmentEditView::isSectionOpen(Section section) const
{
    return !m_sections[size_t(section)].content->isHidden();
}

void EnvironmentEditView::pressSectionHeader(Section section)
{
    m_model->toggleSection(section);
}

QString EnvironmentEditView::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void EnvironmentEditView::renderFields()
{
    // setText() moves the caret to the end and clears the undo history, so a field that already
    // holds the model's text is left alone. This runs on every changed(), also while the person is
    // in the middle of a name.
    if (m_name->text() != m_model->name)
        m_name->setText(m_model->name);
    if (m_description->text() != m_model->description)
        showStoredText(m_description, m_model->description);
    // The value comes from the model, so the blocker keeps the switch from reporting it back as a
    // flip.
    const QSignalBlocker block(m_internet);
    m_internet->setChecked(m_model->internetAccess);
}

void EnvironmentEditView::renderError()
{
    const std::optional<QString> &message = m_model->errorMessage();
    m_error->setText(message.value_or(QString()));
    // No message clears the text, hides the label and ends here, so the scroll position and the
    // keyboard stay as they are when an error goes away.
    m_error->setVisible(message.has_value());
    if (!message)
        return;
    // The answer comes into view once it has its place, and the keyboard is in the form to mend
    // what it says: a Save pressed in the toolbar left it there, or sent it on while the save
    // was on its way.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // This runs from the event loop, when the label has been laid out. The message may
            // have been cleared again by then, hence the test. As `this` is the call's context, Qt
            // drops it if the form is destroyed first.
            if (m_error->isVisible())
                m_scroll->ensureWidgetVisible(m_error, 0, 16);
        },
        Qt::QueuedConnection);
    // The keyboard is moved only when it is outside the form, so a person who is already typing in
    // some field is not pulled away to the name.
    if (isOnScreen()) {
        const QWidget *focus = QApplication::focusWidget();
        if (!focus || !isAncestorOf(focus))
            m_name->setFocus(Qt::OtherFocusReason);
    }
}

// Gives the ids in the order in which the rows stand on screen; the three package lists are joined
// into one. sectionSignature() uses the result to see whether rows changed, keepKeyboardAcross()
// to see which row is new.
QStringList EnvironmentEditView::entryIds(Section section) const
{
    QStringList ids;
    // Generic because the lists hold different entry types, which have an `id` in common.
    const auto add = [&ids](const auto &list) {
        for (const auto &entry : list)
            ids.append(entry.id);
    };
    switch (section) {
    case Section::packages:
        add(m_model->systemPackages);
        add(m_model->pythonPackages);
        add(m_model->nodePackages);
        break;
    case Section::variables:
        add(m_model->environmentVariables);
        break;
    case Section::secrets:
        add(m_model->secrets);
        break;
    case Section::mcpServers:
        add(m_model->mcpServers);
        break;
    case Section::setupScripts:
        add(m_model->setupScripts);
        break;
    case Section::contextFiles:
        add(m_model->documentation);
        break;
    // These two have no rows with an identity, so the list stays empty and sectionSignature()
    // works from their values instead.
    case Section::runtimes:
    case Section::dockerfile:
        break;
    }
    return ids;
}

QString EnvironmentEditView::sectionSignature(Section section) const
{
    // What the built rows depend on: which rows there are (and, for the two sections whose rows
    // have no identity, their values). Typing changes none of it, so a row being typed into is
    // never rebuilt under the caret.
    QStringList parts{m_model->isExpanded(section) ? QStringLiteral("open") : QStringLiteral("closed")};
    switch (section) {
    // A version chosen in a picker changes this part without an immediate rebuild, as the picker
    // redraws itself. The next changed(), whatever its cause, then finds a different signature and
    // builds the section anew.
    case Section::runtimes:
        for (const QString &version : m_model->versions)
            parts.append(version);
        break;
    case Section::dockerfile:
        // The text itself counts here, which is how a text loaded into the model reaches the box.
        parts.append(m_model->dockerfileExtensions);
        break;
    default:
        parts.append(entryIds(section));
        break;
    }
    // An open section with the entries a and b gives "open", "a" and "b" on three lines. Removing
    // b leaves two lines, so the section is rebuilt; typing into a changes nothing here.
    return parts.join(QLatin1Char('\n'));
}

void EnvironmentEditView::renderSections()
{
    for (int i = 0; i < EnvironmentEditorModel::sectionCount; ++i) {
        const auto section = Section(i);
        SectionFrame &frame = m_sections[size_t(i)];
        // A signature starts with "open" or "closed" and so is never empty, which makes it differ
        // from an empty one: a frame that was not rendered yet is filled on the first pass.
        const QString signature = sectionSignature(section);
        if (signature == frame.signature)
            continue;
        frame.signature = signature;
        // Has to run before the old rows are taken down, because it looks at where the keyboard is
        // among them and which Add button follows. It also stores the new ids for the next
        // comparison.
        keepKeyboardAcross(frame, entryIds(section));
        const bool open = m_model->isExpanded(section);
        // Drawn at the widget's device pixel ratio, so the chevron stays sharp on a scaled
        // display.
        frame.chevron->setPixmap(Icons::pixmap(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                               12, AppTheme::textTertiary(), devicePixelRatioF()));
        // The content is built only while open; the fields keep their values in the model.
        while (QLayoutItem *item = frame.contentLayout->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                // The rebuild may have been started by a button inside this very content, such as
                // a row's Remove, whose clicked signal is still being delivered. Deleting it on
                // the spot would destroy the sender, so it is hidden now and deleted from the
                // event loop.
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        frame.content->setVisible(open);
        if (open) {
            fillSection(section, frame.contentLayout);
            // Built after the window was, the rows would come last in Tab's order.
            TabOrder::placeAfter(frame.header, frame.content);
        }
    }
}

// Decides where the keyboard goes when a section is rebuilt. What can be read only from the old
// rows is collected first; the choice itself is left to the function passed to KeyboardLanding,
// which looks at the content as it is when called. Its order of preference is the field of a newly
// added row, then the widget offered to it if that lies in this section, then the Add button
// remembered by its position.
void EnvironmentEditView::keepKeyboardAcross(SectionFrame &frame, const QStringList &entries)
{
    // The row the person just added: its first field takes the keyboard, where it is typed next.
    const QStringList before = std::exchange(frame.entries, entries);
    QString added;
    // From a, b to a, b, c the new id is c. If several are new at once, as when a load brings the
    // whole list, the last one is kept. Folding or unfolding leaves the ids alone, so nothing
    // counts as added then.
    for (const QString &id : entries)
        if (!before.contains(id))
            added = id;
    // A row removed by its own button: the keyboard goes on to the row that took its place, else
    // to its list's Add (the first after it in Tab's order); a runtime's picker drawn anew keeps it.
    const auto addButtons = [](const QWidget *content) {
        // isVisibleTo() asks about visibility inside the content, whether or not the window is
        // shown. Old buttons that were hidden and still wait for their deletion are left out, so
        // positions count the present ones.
        QList<QWidget *> adds;
        for (QWidget *button : content->findChildren<QWidget *>())
            if (button->property("kit").toString() == QLatin1String("addButton") && button->isVisibleTo(content))
                adds.append(button);
        return adds;
    };
    // Stays -1 when the keyboard is outside this section, or when no Add button follows. The
    // position is kept rather than a pointer, because the buttons themselves do not survive the
    // rebuild.
    qsizetype listAdd = -1;
    if (QWidget *focus = QApplication::focusWidget(); focus && frame.content->isAncestorOf(focus)) {
        const QList<QWidget *> adds = addButtons(frame.content);
        QWidget *next = focus;
        // Walks forward in Tab's order from the focused widget, that widget included, and stops at
        // the first Add button. With the keyboard on a Remove of the second package list, that
        // list's Add is met first, so position 1 is kept. The focus chain is a ring through the
        // window, so coming back to the start ends the search.
        do {
            listAdd = adds.indexOf(next);
            next = next->nextInFocusChain();
        } while (listAdd < 0 && next && next != focus);
    }
    // The content is held by a QPointer, as the form may be gone when the function is called; it
    // then offers nothing.
    KeyboardLanding::afterGoing(frame.content, this,
                                [content = QPointer<QWidget>(frame.content), added, listAdd, addButtons](QWidget *inPlace) -> QWidget * {
        if (!content)
            return nullptr;
        // "entryId" is set on one field per row, the one to be typed into first. The visibility
        // test skips a field of the same id that belongs to the rows taken down.
        if (!added.isEmpty())
            for (QWidget *field : content->findChildren<QWidget *>())
                if (field->property("entryId").toString() == added && field->isVisibleTo(content))
                    return field;
        if (inPlace && content->isAncestorOf(inPlace))
            return inPlace;
        // QList::value() gives a null pointer for -1 or for a position past the end, so having no
        // Add button to land on needs no test of its own.
        return addButtons(content).value(listAdd);
    });
}

// Expects an empty layout, which renderSections() has just cleared. Each function sets the
// layout's spacing itself where it needs one, since the layout is reused from one section build to
// the next.
void EnvironmentEditView::fillSection(Section section, QVBoxLayout *layout)
{
    switch (section) {
    case Section::runtimes:
        return fillRuntimes(layout);
    case Section::packages:
        return fillPackages(layout);
    case Section::variables:
        return fillVariables(layout);
    case Section::secrets:
        return fillSecrets(layout);
    case Section::mcpServers:
        return fillMcpServers(layout);
    case Section::setupScripts:
        return fillSetupScripts(layout);
    case Section::contextFiles:
        return fillContextFiles(layout);
    case Section::dockerfile:
        return fillDockerfile(layout);
    }
}

void EnvironmentEditView::fillRuntimes(QVBoxLayout *layout)
{
    layout->setSpacing(0);
    auto *card = new QWidget;
    card->setProperty("surface", QStringLiteral("elevated"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The position i ties three things together: the runtime's description here, its version in
    // m_model->versions and its row. Both arrays have to keep the same order.
    const auto &runtimes = EnvironmentEditorModel::runtimes();
    for (int i = 0; i < EnvironmentEditorModel::runtimeCount; ++i) {
        const auto &info = runtimes[size_t(i)];
        if (i > 0)
            rows->addWidget(editorDivider(16));
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 16, 10);
        auto *icon = new IconView(info.icon, 18, AppTheme::accent());
        icon->setFixedWidth(24);
        line->addWidget(icon);
        line->addWidget(label(info.label, 15, QFont::Normal, QStringLiteral("primary")));
        line->addStretch();
        auto *picker = new MenuButton;
        picker->setProperty("kit", QStringLiteral("picker"));
        picker->setFont(Fonts::system(14));
        picker->setAccessibleName(info.label);
        picker->setCursor(Qt::PointingHandCursor);
        auto *menu = new QMenu(picker);
        // The version held is the checked entry: the menu opens on it.
        auto *entries = new QActionGroup(menu);
        // Shows the held version on the button and checks the matching entry. Empty means not
        // installed and matches the first entry, whose data is empty too. A held version that the
        // menu does not offer still shows on the button, with no entry checked.
        const auto render = [this, picker, entries, i] {
            const QString &version = m_model->versions[size_t(i)];
            picker->setText((version.isEmpty() ? L("Not installed") : version) + QStringLiteral("  ⌄"));
            for (QAction *entry : entries->actions())
                entry->setChecked(entry->data().toString() == version);
        };
        // Writing the model's field directly emits no changed(), so the picker has to redraw
        // itself.
        const auto choose = [this, i, render](const QString &version) {
            m_model->versions[size_t(i)] = version;
            render();
        };
        const auto addEntry = [this, menu, entries, choose](const QString &title, const QString &version) {
            QAction *entry = menu->addAction(title);
            entry->setData(version);
            entry->setCheckable(true);
            entries->addAction(entry);
            connect(entry, &QAction::triggered, this, [choose, version] { choose(version); });
        };
        addEntry(L("Not installed"), QString());
        // An empty version in the list would be a second "Not installed", so it is skipped; the
        // entry above already stands for it.
        for (const QString &version : info.versions)
            if (!version.isEmpty())
                addEntry(version, version);
        picker->setPopupMenu(menu);
        render();
        line->addWidget(picker);
        rows->addWidget(row);
    }
    layout->addWidget(card);
}

void EnvironmentEditView::fillPackages(QVBoxLayout *layout)
{
    layout->setSpacing(16);
    using List = EnvironmentEditorModel::PackageList;
    const std::pair<List, const char *> lists[] = {
        {List::system, "System (apt)"}, {List::python, "Python (pip)"}, {List::node, "Node.js (npm)"}};
    // Each list gets its own heading, rows and Add button, in the order in which entryIds() joins
    // them. keepKeyboardAcross() counts the Add buttons in this order as well.
    for (const auto &[list, heading] : lists) {
        auto *editor = new QWidget;
        auto *column = new QVBoxLayout(editor);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(label(QString::fromLatin1(heading), 13, QFont::Medium, QStringLiteral("secondary")));
        for (const IdentifiedString &entry : m_model->packages(list)) {
            const QString id = entry.id;
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            auto *field = lineField(QStringLiteral("Package name"), QStringLiteral("rowMuted"), Fonts::monospaced(14));
            field->setProperty("entryId", id);
            showStoredText(field, entry.value);
            // The list and the id are captured by value, not a reference to the entry, which could
            // dangle once the list grows or shrinks. If the id is no longer there, the input is
            // dropped.
            connect(field, &QLineEdit::textEdited, this, [this, list, id](const QString &text) {
                for (IdentifiedString &candidate : m_model->packages(list))
                    if (candidate.id == id)
                        candidate.value = text;
            });
            row->addWidget(field, 1);
            auto *remove = removeButton();
            // The row's widgets are not touched here. They go when the model reports the change
            // and the section is rebuilt without this id.
            connect(remove, &QToolButton::clicked, this, [this, list, id] { m_model->removePackage(list, id); });
            row->addWidget(remove);
            column->addLayout(row);
        }
        auto *add = addButton(L("Add"), 13);
        connect(add, &QToolButton::clicked, this, [this, list] { m_model->addPackage(list); });
        column->addWidget(add, 0, Qt::AlignLeft);
        layout->addWidget(editor);
    }
}

void EnvironmentEditView::fillVariables(QVBoxLayout *layout)
{
    layout->setSpacing(8);
    // std::as_const keeps the loop on const iterators, so a shared Qt list is not copied merely to
    // be read.
    for (const EnvironmentVariable &variable : std::as_const(m_model->environmentVariables)) {
        const QString id = variable.id;
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *key = lineField(L("Key"), QStringLiteral("row"), Fonts::monospaced(14));
        // Only the key field carries the id, so the keyboard lands on the key and not on the value
        // when a row is added.
        key->setProperty("entryId", id);
        showStoredText(key, variable.key);
        auto *value = lineField(L("Value"), QStringLiteral("row"), Fonts::monospaced(14));
        showStoredText(value, variable.value);
        // Makes a handler for one member of the entry: write(&EnvironmentVariable::key) returns a
        // function that finds the variable by id and sets its key. Both fields of a row so share
        // one lookup.
        const auto write = [this, id](auto member) {
            return [this, id, member](const QString &text) {
                for (EnvironmentVariable &candidate : m_model->environmentVariables)
                    if (candidate.id == id)
                        candidate.*member = text;
            };
        };
        connect(key, &QLineEdit::textEdited, this, write(&EnvironmentVariable::key));
        connect(value, &QLineEdit::textEdited, this, write(&EnvironmentVariable::value));
        line->addWidget(key, 1);
        line->addWidget(value, 1);
        auto *remove = removeButton();
        connect(remove, &QToolButton::clicked, this, [this, id] { m_model->removeEnvironmentVariable(id); });
        line->addWidget(remove);
        layout->addWidget(row);
    }
    auto *add = addButton(L("Add Variable"), 14);
    connect(add, &QToolButton::clicked, m_model, &EnvironmentEditorModel::addEnvironmentVariable);
    layout->addWidget(add, 0, Qt::AlignHCenter);
}

void EnvironmentEditView::fillSecrets(QVBoxLayout *layout)
{
    layout->setSpacing(8);
    for (const EnvironmentSecret &secret : std::as_const(m_model->secrets)) {
        const QString id = secret.id;
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *key = lineField(L("Key"), QStringLiteral("row"), Fonts::monospaced(14));
        key->setProperty("entryId", id);
        showStoredText(key, secret.key);
        // The key goes through a method of the model instead of straight into the entry, as a
        // variable's does, since the model also keeps track of which stored secrets a save would
        // leave on the service.
        connect(key, &QLineEdit::textEdited, this, [this, id](const QString &text) { m_model->setSecretKey(id, text); });
        auto *value = lineField(L("Value"), QStringLiteral("row"), Fonts::monospaced(14));
        // The characters typed are shown as dots, also for a value that is new and not yet saved.
        value->setEchoMode(QLineEdit::Password);
        value->setObjectName(QStringLiteral("secretValue"));
        setMarker(value);
        // A stored value is never put into the field: it shows empty until the person types.
        if (m_model->secretState(id) == EnvironmentEditorModel::SecretState::editable)
            value->setText(secret.value);
        connect(value, &QLineEdit::textEdited, this,
                [this, id](const QString &text) { m_model->setSecretValue(id, text); });
        // styleSecretRow() finds the field by this id, so it has to be entered before the call
        // below. A rebuild replaces the earlier field of the same secret.
        m_secretFields.insert(id, value);
        styleSecretRow(id);
        line->addWidget(key, 1);
        line->addWidget(value, 1);
        auto *remove = removeButton();
        connect(remove, &QToolButton::clicked, this, [this, id] { m_model->removeSecret(id); });
        line->addWidget(remove);
        layout->addWidget(row);
    }
    // Stored secrets whose rows were removed or renamed: said here, where it was done, before
    // the save leaves them on the service.
    m_secretsNotice = label(QString(), 12, QFont::Normal, QStringLiteral("secondary"));
    m_secretsNotice->setObjectName(QStringLiteral("secretsNotice"));
    m_secretsNotice->setWordWrap(true);
    layout->addWidget(m_secretsNotice);
    // The label has just been made anew and is empty, so the notice is written at once instead of
    // waiting for the next secretsEdited.
    renderSecretsNotice();
    auto *add = addButton(L("Add Secret"), 14);
    connect(add, &QToolButton::clicked, m_model, &EnvironmentEditorModel::addSecret);
    layout->addWidget(add, 0, Qt::AlignHCenter);
}

// Three looks: an editable secret has the plain "Value" placeholder; a stored one asks for a new
// value and shows the marker on a muted field; a secret in any other state asks for a new value
// without the marker. A secret whose row has not been built has no field and is passed over.
void EnvironmentEditView::styleSecretRow(const QString &secretId)
{
    QLineEdit *field = m_secretFields.value(secretId);
    if (!field)
        return;
    const EnvironmentEditorModel::SecretState state = m_model->secretState(secretId);
    const bool stored = state == EnvironmentEditorModel::SecretState::stored;
    field->setPlaceholderText(state == EnvironmentEditorModel::SecretState::editable ? L("Value")
                                                                                   : L("Enter new value"));
    field->findChild<QLabel *>(QStringLiteral("setMarker"))->setVisible(stored);
    // Keeps 44 pixels free at the trailing end, so the text does not run under the marker. Without
    // a marker the field has its whole width again.
    field->setTextMargins(0, 0, stored ? 44 : 0, 0);
    restyle(field, "fieldStyle", stored ? QStringLiteral("rowMuted") : QStringLiteral("row"));
}

void EnvironmentEditView::renderSecretsNotice()
{
    // The label is made by fillSecrets(), so there is none until the section has been opened. The
    // model's signal can arrive before that.
    if (!m_secretsNotice)
        return;
    const QStringList kept = m_model->secretsKeptOnService();
    QStringList quoted;
    // Each name is cut to 40 characters, so that one long key does not fill the notice.
    for (const QString &key : kept)
        quoted.append(QStringLiteral("“") + text::shortened(key, 40) + QStringLiteral("”"));
    // The sentence for one secret has its own quotation marks and takes the bare name; the one for
    // several takes names already quoted. With none kept, the second branch writes a sentence
    // without names, which the last line hides.
    if (kept.size() == 1)
        m_secretsNotice->setText(
            L("\"%@\" stays on the service: a save can give a stored secret a new value but cannot remove or rename it.",
              {text::shortened(kept.first(), 40)}));
    else
        m_secretsNotice->setText(
            L("%@ stay on the service: a save can give stored secrets new values but cannot remove or rename them.",
              {quoted.join(QStringLiteral(", "))}));
    m_secretsNotice->setVisible(!kept.isEmpty());
}

void EnvironmentEditView::fillMcpServers(QVBoxLayout *layout)
{
    layout->setSpacing(12);
    for (const McpServer &server : std::as_const(m_model->mcpServers)) {
        const QString id = server.id;
        auto *card = new QWidget;
        card->setProperty("surface", QStringLiteral("inset"));
        card->setAttribute(Qt::WA_StyledBackground);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);

        auto *header = new QHBoxLayout;
        auto *name = lineField(L("Server name"), QStringLiteral("row"), Fonts::system(14, QFont::Medium));
        name->setProperty("entryId", id);
        showStoredText(name, server.name);
        // The server is looked up at each edit and not found any more once it was removed, so a
        // late signal writes nothing.
        connect(name, &QLineEdit::textEdited, this, [this, id](const QString &text) {
            if (McpServer *s = m_model->server(id))
                s->name = text;
        });
        header->addWidget(name, 1);
        auto *type = new MenuButton;
        type->setProperty("kit", QStringLiteral("picker"));
        type->setFont(Fonts::system(14));
        type->setAccessibleName(L("Transport"));
        type->setText(server.type + QStringLiteral("  ⌄"));
        header->addWidget(type);
        auto *remove = removeButton();
        connect(remove, &QToolButton::clicked, this, [this, id] { m_model->removeMcpServer(id); });
        header->addWidget(remove);
        column->addLayout(header);

        const QFont code = Fonts::monospaced(13);
        auto *command = lineField(L("Command (e.g., npx @modelcontextprotocol/server-fs)"), QStringLiteral("row"), code);
        showStoredText(command, server.command.value_or(QString()));
        auto *url = lineField(L("URL (e.g., https://mcp.example.com/mcp)"), QStringLiteral("row"), code);
        showStoredText(url, server.url.value_or(QString()));
        // Made without a placeholder, because styleTokenField() sets the fitting one below.
        auto *token = lineField(QString(), QStringLiteral("row"), code);
        token->setEchoMode(QLineEdit::Password);
        token->setObjectName(QStringLiteral("bearerToken"));
        setMarker(token);
        // Neither a stored token nor the mask standing for it is ever put into the field.
        if (!m_model->showsStoredToken(id) && server.bearerToken != secretMask())
            token->setText(server.bearerToken.value_or(QString()));
        // Makes a handler for one optional member. A field emptied by the person becomes "no
        // value" rather than an empty string: typing "npx" stores "npx", and deleting it stores
        // nothing.
        const auto optionalWriter = [this, id](std::optional<QString> McpServer::*member) {
            return [this, id, member](const QString &text) {
                if (McpServer *s = m_model->server(id))
                    s->*member = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
            };
        };
        connect(command, &QLineEdit::textEdited, this, optionalWriter(&McpServer::command));
        connect(url, &QLineEdit::textEdited, this, optionalWriter(&McpServer::url));
        connect(token, &QLineEdit::textEdited, this, [this, id](const QString &text) { m_model->setBearerToken(id, text); });
        column->addWidget(command);
        column->addWidget(url);
        column->addWidget(token);
        // Entered before styleTokenField() runs, since that looks the field up by the server's id.
        m_tokenFields.insert(id, token);
        styleTokenField(id);

        // "stdio" shows the command; any other type shows the URL and the token. The fields are
        // only hidden, so what was typed for one transport is still there after switching to the
        // other and back.
        const auto showFields = [command, url, token](const QString &kind) {
            const bool stdio = kind == QLatin1String("stdio");
            command->setVisible(stdio);
            url->setVisible(!stdio);
            token->setVisible(!stdio);
        };
        showFields(server.type);
        auto *menu = new QMenu(type);
        // The server's transport is the checked entry: the menu opens on it.
        auto *kinds = new QActionGroup(menu);
        for (const QString &kind : {QStringLiteral("stdio"), QStringLiteral("http")}) {
            QAction *entry = menu->addAction(L(kind.toLatin1().constData()));
            entry->setCheckable(true);
            entry->setChecked(kind == server.type);
            kinds->addAction(entry);
            // The server's type is not part of the section's signature, so no rebuild would show
            // the change. The button's text and the visible fields are therefore brought up to
            // date here. `server` itself is not captured, as it refers to an entry of the list
            // being looped over.
            connect(entry, &QAction::triggered, this, [this, id, kind, type, showFields] {
                if (McpServer *s = m_model->server(id))
                    s->type = kind;
                type->setText(kind + QStringLiteral("  ⌄"));
                showFields(kind);
            });
        }
        type->setPopupMenu(menu);

        auto *enabledRow = new QHBoxLayout;
        enabledRow->addWidget(label(L("Enabled"), 13, QFont::Normal, QStringLiteral("secondary")));
        enabledRow->addStretch();
        auto *enabled = new ToggleSwitch;
        enabled->setCompact(true);
        enabled->setAccessibleName(L("Enabled"));
        // A server that does not say whether it is enabled counts as enabled. The switch is set
        // before it is connected, so this default is not written into the model; the value stays
        // unset until the person flips the switch.
        enabled->setChecked(server.enabled.value_or(true));
        connect(enabled, &ToggleSwitch::toggled, this, [this, id](bool on) {
            if (McpServer *s = m_model->server(id))
                s->enabled = on;
        });
        enabledRow->addWidget(enabled);
        column->addLayout(enabledRow);
        layout->addWidget(card);
    }
    auto *add = addButton(L("Add MCP Server"), 14);
    connect(add, &QToolButton::clicked, m_model, &EnvironmentEditorModel::addMcpServer);
    layout->addWidget(add, 0, Qt::AlignHCenter);
}

// A token has two looks, stored or not, taken from the model at each call. Only a stored one shows
// the marker and gives up 44 pixels of its width for it.
void EnvironmentEditView::styleTokenField(const QString &serverId)
{
    QLineEdit *field = m_tokenFields.value(serverId);
    if (!field)
        return;
    const bool stored = m_model->showsStoredToken(serverId);
    field->setPlaceholderText(stored ? L("Enter new bearer token") : L("Bearer token (optional)"));
    field->findChild<QLabel *>(QStringLiteral("setMarker"))->setVisible(stored);
    field->setTextMargins(0, 0, stored ? 44 : 0, 0);
    restyle(field, "fieldStyle", stored ? QStringLiteral("rowMuted") : QStringLiteral("row"));
}

void EnvironmentEditView::fillSetupScripts(QVBoxLayout *layout)
{
    layout->setSpacing(8);
    for (const IdentifiedString &script : std::as_const(m_model->setupScripts)) {
        const QString id = script.id;
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *editor = textEditor(QStringLiteral("row"), 60);
        editor->setProperty("entryId", id);
        // QPlainTextEdit has no signal for the person's input alone: textChanged also fires for
        // setPlainText(). Filling the box before connecting keeps the stored text from being
        // written back as an edit.
        editor->setPlainText(script.value);
        // The signal does not carry the text, so the handler reads the whole of it from the editor
        // on each change and writes it to the script with this id.
        connect(editor, &QPlainTextEdit::textChanged, this, [this, id, editor] {
            for (IdentifiedString &candidate : m_model->setupScripts)
                if (candidate.id == id)
                    candidate.value = editor->toPlainText();
        });
        // Both the box and its Remove are aligned to the top, so the button stays beside the first
        // line when the box is taller.
        line->addWidget(editor, 1, Qt::AlignTop);
        auto *remove = removeButton();
        line->addWidget(remove, 0, Qt::AlignTop);
        connect(remove, &QToolButton::clicked, this, [this, id] { m_model->removeSetupScript(id); });
        layout->addWidget(row);
    }
    auto *add = addButton(L("Add Script"), 14);
    connect(add, &QToolButton::clicked, m_model, &EnvironmentEditorModel::addSetupScript);
    layout->addWidget(add, 0, Qt::AlignHCenter);
}

void EnvironmentEditView::fillContextFiles(QVBoxLayout *layout)
{
    layout->setSpacing(12);
    for (const DocumentationFile &file : std::as_const(m_model->documentation)) {
        const QString id = file.id;
        auto *card = new QWidget;
        card->setProperty("surface", QStringLiteral("inset"));
        card->setAttribute(Qt::WA_StyledBackground);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(6);
        auto *header = new QHBoxLayout;
        auto *name = lineField(L("File name"), QStringLiteral("row"), Fonts::system(14, QFont::Medium));
        // The id is on the name and not on the content box, so a file just added starts with the
        // keyboard in its name.
        name->setProperty("entryId", id);
        showStoredText(name, file.name);
        connect(name, &QLineEdit::textEdited, this, [this, id](const QString &text) {
            for (DocumentationFile &candidate : m_model->documentation)
                if (candidate.id == id)
                    candidate.name = text;
        });
        header->addWidget(name, 1);
        auto *remove = removeButton();
        connect(remove, &QToolButton::clicked, this, [this, id] { m_model->removeContextFile(id); });
        header->addWidget(remove);
        column->addLayout(header);
        auto *content = textEditor(QStringLiteral("rowMuted"), 100);
        // Set before textChanged is connected, for the same reason as a setup script's text.
        content->setPlainText(file.content);
        connect(content, &QPlainTextEdit::textChanged, this, [this, id, content] {
            for (DocumentationFile &candidate : m_model->documentation)
                if (candidate.id == id)
                    candidate.content = content->toPlainText();
        });
        column->addWidget(content);
        layout->addWidget(card);
    }
    auto *add = addButton(L("Add File"), 14);
    connect(add, &QToolButton::clicked, m_model, &EnvironmentEditorModel::addContextFile);
    layout->addWidget(add, 0, Qt::AlignHCenter);
}

// One text for the whole environment, so there are no ids, no Remove and no Add. When the section
// is rebuilt, keepKeyboardAcross() has neither a new row nor an Add button to fall back on here.
void EnvironmentEditView::fillDockerfile(QVBoxLayout *layout)
{
    auto *editor = textEditor(QStringLiteral("rowMuted"), 80);
    // The box has neither a label nor a placeholder of its own, so a screen reader gets the
    // section's title from here.
    editor->setAccessibleName(QStringLiteral("Dockerfile Extensions"));
    editor->setPlainText(m_model->dockerfileExtensions);
    connect(editor, &QPlainTextEdit::textChanged, this,
            [this, editor] { m_model->dockerfileExtensions = editor->toPlainText(); });
    layout->addWidget(editor);
}

} // namespace brevanto
