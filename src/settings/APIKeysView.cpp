/*
 * Builds the API keys screen, its rows and the sheet that creates a key. The models hold the state
 * and emit changed; a render method then copies that state onto the widgets, and clicks go back to
 * the model rather than to the widgets. Rows are thrown away and built anew when what they show
 * changes, so whatever must outlast a row, such as the revoke confirmation, belongs to the screen.
 * A key made in the sheet reaches the screen's model through a callback, and closing the sheet
 * lowers the flag that opened it.
 */
#include "APIKeysView.h"

#include "platform/Catalog.h"
#include "platform/ui/AlertDialog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/ButtonKeys.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/CircleButton.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/FormLock.h"
#include "platform/ui/KeyboardLanding.h"
#include "platform/ui/KeyboardPlace.h"
#include "platform/ui/OneLineLabel.h"
#include "platform/ui/IconView.h"
#include "platform/ui/ReadStateView.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/TextButton.h"
#include "settings/SettingsForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace brevanto {

namespace {

// Plain text format matters for what users type: a description such as "<b>x</b>" shows its tags
// instead of turning bold.
QLabel *plain(const QString &text, QFont font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    setTextColor(label, color);
    return label;
}

// The button shows only a symbol, so its name serves twice: for screen readers and as the tooltip.
CircleButton *iconButton(const QString &symbol, const QColor &color, const QString &name, QWidget *parent)
{
    auto *button = new CircleButton(symbol, 28, parent);
    button->setColors(Qt::transparent, color);
    button->setSymbolSize(16);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// MARK: row

APIKeyRow::APIKeyRow(const APIKey &key, const std::optional<QString> &copiedKeyId,
                     std::function<void(QString)> onCopy, std::function<void()> onRevokeAsked, QWidget *parent)
    : QWidget(parent)
    , m_active(key.isActive)
{
    // A revoked key stays in the list but dimmed: its text colours, badge and card are all scaled
    // by this one factor.
    const qreal fade = m_active ? 1.0 : 0.6;
    // Multiplies the colour's own opacity instead of replacing it, so a colour already at 0.5
    // comes out at 0.3 in a revoked row and keeps its weight against the others.
    auto faded = [fade](QColor color) { return withOpacity(color, color.alphaF() * fade); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *nameLine = new QHBoxLayout;
    // The key's name on one line, its start and "…" where the row ends, the badge beside it.
    auto *name = new OneLineLabel(this);
    name->setFont(Fonts::system(15, QFont::DemiBold));
    name->setText(key.name);
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setTextColor(name, faded(AppTheme::textPrimary()));
    nameLine->addWidget(name);
    if (!m_active) {
        auto *badge = plain(L("Revoked"), Fonts::system(10, QFont::Medium), faded(SystemColors::red()), this);
        // Appended to the sheet the label already has, so what was set there before stays. The
        // opacity here is 0.2 * 0.6 = 0.12, and HexArgb is needed to carry it: the default colour
        // name leaves alpha out and the badge would turn solid red.
        badge->setStyleSheet(badge->styleSheet() + QStringLiteral("background: %1; border-radius: 8px; padding: 3px 8px;")
                                                       .arg(withOpacity(SystemColors::red(), 0.2 * fade).name(QColor::HexArgb)));
        nameLine->addWidget(badge);
    }
    nameLine->addStretch();
    column->addLayout(nameLine);

    // A missing description and an empty one are treated alike; an empty label would still add a
    // blank line and the column's spacing.
    if (key.description && !key.description->isEmpty()) {
        auto *description = plain(*key.description, Fonts::system(13), faded(AppTheme::textSecondary()), this);
        description->setWordWrap(true);
        column->addWidget(description);
    }

    auto *prefixLine = new QHBoxLayout;
    prefixLine->addWidget(plain(key.keyPrefix + QStringLiteral("..."), Fonts::monospaced(12), faded(AppTheme::textTertiary()), this));
    prefixLine->addStretch();
    // A revoked key can be neither copied nor revoked again. Both members then stay null, so
    // callers of copyButton() and revokeButton() must expect null for such a row.
    if (m_active) {
        // An empty optional equals no id, so no row carries the check mark while nothing is marked
        // as copied.
        const bool copied = copiedKeyId == key.id;
        m_copy = iconButton(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
                            copied ? SystemColors::green() : AppTheme::accent(),
                            copied ? L("Copied") : L("Copy key preview"), this);
        // Its row's copy, whatever it reads for the moment.
        KeyboardPlace::setRole(m_copy, QStringLiteral("copyKeyPreview"));
        // The click comes long after the constructor has returned, when the key it was given by
        // reference may be gone, so the id is copied into the handler.
        const QString id = key.id;
        connect(m_copy, &QAbstractButton::clicked, this, [onCopy = std::move(onCopy), id] { onCopy(id); });
        m_revoke = iconButton(QStringLiteral("trash"), SystemColors::red(), L("Revoke API key"), this);
        m_revoke->setAccessibleDescription(L("Permanently revokes this API key"));
        connect(m_revoke, &QAbstractButton::clicked, this, [onRevokeAsked = std::move(onRevokeAsked)] {
            if (onRevokeAsked)
                onRevokeAsked();
        });
        prefixLine->addWidget(m_copy);
        prefixLine->addSpacing(8);
        prefixLine->addWidget(m_revoke);
    }
    column->addLayout(prefixLine);

    auto *dates = new QHBoxLayout;
    dates->addWidget(plain(L("Created %@", {key.formattedDate()}), Fonts::system(11), faded(AppTheme::textTertiary()), this));
    // A key that has not been used has no such date, and the line then ends after the creation
    // date.
    if (key.lastUsedAt)
        dates->addWidget(plain(Catalog::text(QStringLiteral("• Last used %@"), {APIKeysModel::formatDate(*key.lastUsedAt)}), Fonts::system(11),
                               faded(AppTheme::textTertiary()), this));
    dates->addStretch();
    column->addLayout(dates);
}

// Paints the rounded card behind the row's labels and buttons, which are child widgets and draw
// themselves on top.
void APIKeyRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the 1-wide outline whole. In a row 100 wide the path runs from
    // 0.5 to 99.5, and the pen, centred on it, covers 0 to 100; without the inset half the line
    // would fall outside the widget and be cut off.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(path, withOpacity(AppTheme::card(), m_active ? 1.0 : 0.6));
    // Only a revoked row is outlined. No brush is set on the painter, so drawPath adds the line
    // and leaves the fill beneath as it is.
    if (!m_active) {
        painter.setPen(QPen(withOpacity(SystemColors::red(), 0.3), 1));
        painter.drawPath(path);
    }
}

// MARK: screen

APIKeysView::APIKeysView(AuthManager &auth, UserAPIService &service, NotificationBus &bus, QWidget *parent)
    : SettingsSubScreen(L("API Keys"), bus, parent)
    , m_auth(auth)
    , m_service(service)
    , m_model(new APIKeysModel(auth, service, this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The page follows the width of the viewport, so long texts wrap instead of running past an
    // edge that has no horizontal scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget(scroll);
    auto *pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(0, 0, 0, 0);
    auto *holder = new QWidget(page);
    // Caps the column on wide windows: a viewport 1400 wide gives a column of 1000, while one 600
    // wide is filled.
    holder->setMaximumWidth(1000);
    pageRow->addWidget(holder, 1);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(16);

    // The create button: the window toolbar has no place for it, so it heads the list.
    auto *header = new QHBoxLayout;
    auto *caption = plain(L("Keys for the Brevanto API"), Fonts::system(13, QFont::Medium), AppTheme::textTertiary(), holder);
    header->addWidget(caption);
    header->addStretch();
    auto *create = new CapsuleButton(L("Create Key"), CapsuleButton::Style::Secondary, holder);
    create->setSymbol(QStringLiteral("plus"), 14);
    create->setFont(Fonts::system(14, QFont::Medium));
    create->setVerticalPadding(8);
    create->setAccessibleName(L("Create API key"));
    create->setAccessibleDescription(L("Opens the form to create a new API key"));
    create->setShortcut(QKeySequence::New);
    // The click only raises a flag in the model. render() sees it and presents the sheet, so
    // whatever else raises the flag opens the sheet the same way.
    connect(create, &QAbstractButton::clicked, m_model, [this] { m_model->setShowCreateSheet(true); });
    m_create = create;
    header->addWidget(create);
    column->addLayout(header);

    // The new key, shown once.
    const QColor green = SystemColors::green();
    m_newKeyCard = new QWidget(holder);
    // The name lets the style sheet below select this one widget. A rule without a selector would
    // pass down to the labels and buttons inside and give each its own border.
    m_newKeyCard->setObjectName(QStringLiteral("newKeyCard"));
    m_newKeyCard->setAttribute(Qt::WA_StyledBackground, true);
    m_newKeyCard->setStyleSheet(QStringLiteral("#newKeyCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                    .arg(withOpacity(green, 0.1).name(QColor::HexArgb), withOpacity(green, 0.3).name(QColor::HexArgb)));
    auto *cardLayout = new QVBoxLayout(m_newKeyCard);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->setSpacing(12);
    auto *created = new QHBoxLayout;
    created->addWidget(new IconView(QStringLiteral("checkmark.circle.fill"), 16, green, m_newKeyCard));
    created->addWidget(plain(L("API Key Created"), Fonts::system(14, QFont::DemiBold), green, m_newKeyCard));
    created->addStretch();
    cardLayout->addLayout(created);
    cardLayout->addWidget(plain(L("Copy this key now. You won't be able to see it again!"), Fonts::system(13),
                                AppTheme::textSecondary(), m_newKeyCard));
    auto *keyBox = new QWidget(m_newKeyCard);
    keyBox->setObjectName(QStringLiteral("keyBox"));
    keyBox->setAttribute(Qt::WA_StyledBackground, true);
    keyBox->setStyleSheet(QStringLiteral("#keyBox { background: rgba(0, 0, 0, 77); border-radius: 8px; }"));
    auto *keyRow = new QHBoxLayout(keyBox);
    keyRow->setContentsMargins(12, 12, 12, 12);
    m_newKeyLabel = plain(QString(), Fonts::monospaced(12), Qt::white, keyBox);
    // A key is one long word, and its natural width could push the copy button out of the card.
    // Ignored drops that width from the layout's reckoning, and the stretch of 1 gives the label
    // whatever room the button leaves.
    m_newKeyLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    keyRow->addWidget(m_newKeyLabel, 1);
    m_newKeyCopy = iconButton(QStringLiteral("doc.on.doc"), AppTheme::accent(), L("Copy API key"), keyBox);
    m_newKeyCopy->setAccessibleDescription(L("Copies the API key to clipboard"));
    // The key is read from the model at the moment of the click, not captured here, since the card
    // is built once and serves every key created later. With no new key the click does nothing.
    connect(m_newKeyCopy, &QAbstractButton::clicked, m_model, [this] {
        if (m_model->newlyCreatedKey())
            m_model->copyNewKey(*m_model->newlyCreatedKey());
    });
    keyRow->addWidget(m_newKeyCopy);
    cardLayout->addWidget(keyBox);
    column->addWidget(m_newKeyCard);

    m_error = plain(QString(), Fonts::system(14), SystemColors::red(), holder);
    m_error->setWordWrap(true);
    column->addWidget(m_error);
    // This line takes only the failure of reading the list; errors the model reports in
    // errorMessage() go to the label above it.
    m_keysRead = new ReadStateView(ReadStateView::Look::line, holder);
    m_keysRead->setTexts(QString(), L("Couldn't load your API keys"));
    column->addWidget(m_keysRead);

    // The spinner sits in a box of its own, so its 40 points above go with it when it hides.
    m_progressBox = new QWidget(holder);
    auto *progressRow = new QHBoxLayout(m_progressBox);
    progressRow->setContentsMargins(0, 40, 0, 0);
    m_progress = new BusyIndicator(m_progressBox, 24);
    m_progress->setColor(AppTheme::textSecondary());
    progressRow->addWidget(m_progress, 0, Qt::AlignHCenter);
    column->addWidget(m_progressBox);

    m_empty = new QWidget(holder);
    auto *emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setContentsMargins(32, 60, 32, 0);
    emptyLayout->setSpacing(12);
    emptyLayout->addWidget(new IconView(QStringLiteral("key"), 40, AppTheme::textTertiary(), m_empty), 0, Qt::AlignHCenter);
    auto *emptyTitle = plain(L("No API keys yet"), Fonts::system(16, QFont::Medium), AppTheme::textSecondary(), m_empty);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyTitle);
    auto *emptyText = plain(L("Create an API key to access the Brevanto API"), Fonts::system(14), AppTheme::textTertiary(), m_empty);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setWordWrap(true);
    emptyLayout->addWidget(emptyText);
    column->addWidget(m_empty);

    // The rows have a layout of their own, so rebuilding them leaves the card, the messages and
    // the empty notice where they are.
    m_list = new QVBoxLayout;
    m_list->setSpacing(16);
    column->addLayout(m_list);
    // Takes up the spare height, so a short list stays at the top.
    column->addStretch(1);
    scroll->setWidget(page);
    outer->addWidget(scroll);

    connect(m_model, &APIKeysModel::changed, this, &APIKeysView::render);
    // The first state has to be drawn by hand, as changed tells only of later ones. Without this
    // call the card, the error line, the spinner and the empty notice would all show together,
    // since child widgets are visible unless hidden.
    render();
}

QAbstractButton *APIKeysView::newKeyCopyButton() const
{
    return m_newKeyCopy;
}

QAbstractButton *APIKeysView::createButton() const
{
    return m_create;
}

// The list is asked for on each appearance, not once in the constructor, so coming back to the
// screen asks again.
void APIKeysView::onAppear()
{
    SettingsSubScreen::onAppear();
    m_model->loadAPIKeys();
}

// Runs on every change of the model. Labels and visibility are simply set again, which does no
// harm when nothing differs; the rows and the sheet are guarded, because rebuilding or presenting
// them again would.
void APIKeysView::render()
{
    const APIKeysModel &model = *m_model;
    m_newKeyCard->setVisible(model.newlyCreatedKey().has_value());
    // With no new key the text is emptied as well as hidden, so the label does not go on holding
    // the last secret.
    m_newKeyLabel->setText(model.newlyCreatedKey().value_or(QString()));
    m_error->setVisible(model.errorMessage().has_value());
    m_error->setText(model.errorMessage().value_or(QString()));
    // The spinner shows the read; the line only a read that failed.
    m_keysRead->setState(model.keysRead().isNotRead() ? model.keysRead() : ReadState::loaded());
    m_progressBox->setVisible(model.isLoading());
    // All three conditions are needed: an empty list means "no keys" only after a read that
    // succeeded. Before it, or after a failed one, the list is empty simply because nothing is
    // known.
    m_empty->setVisible(!model.isLoading() && model.keysRead().isLoaded() && model.apiKeys().isEmpty());

    // Holds exactly what renderRows() draws from, so the two must change together. A reload counts
    // as an empty list: with 3 keys held, the rows go when loading starts and return when it ends.
    // The copied id is part of it because it moves the check mark.
    const auto rowsShow = std::make_pair(model.isLoading() ? QList<APIKey>() : model.apiKeys(), model.copiedKeyId());
    // Before the first render m_rowsShow is empty, which differs from any pair, even one with no
    // keys.
    if (m_rowsShow != rowsShow) {
        m_rowsShow = rowsShow;
        renderRows();
    }
    // The flag stays up for as long as the sheet is open, so without the second test each change
    // meanwhile would present another sheet on top.
    if (model.showCreateSheet() && !m_createSheet)
        presentCreateSheet();
}

void APIKeysView::renderRows()
{
    const APIKeysModel &model = *m_model;
    // The rows are drawn anew for each change, a copy's mark among them: the keyboard stays on
    // the control of its row (a Copy that now reads "Copied"), or the row that took its place.
    // Its place is read while every row still shows.
    for (APIKeyRow *row : m_rows)
        KeyboardLanding::afterGoing(row, this);
    // A row is hidden at once but deleted later, because the change that led here may have started
    // with a click on one of its own buttons, whose handler is then still running. Hidden, it
    // takes no room in the layout while it waits.
    for (APIKeyRow *row : m_rows) {
        row->hide();
        row->deleteLater();
    }
    // The list must not keep the old pointers, which dangle once the deferred deletion has run;
    // rows() hands this list out.
    m_rows.clear();
    if (!model.isLoading()) {
        QPointer<APIKeysModel> guard(m_model);
        for (const APIKey &key : model.apiKeys()) {
            // The callbacks take the key by value, since the model's list may be replaced while
            // the row still shows. The parent, reached through the new-key card, is the holder
            // whose layout contains m_list.
            auto *row = new APIKeyRow(
                key, model.copiedKeyId(),
                [guard, key](const QString &id) {
                    if (guard)
                        guard->copyKeyPreview(id, key);
                },
                [this, key] { confirmRevoke(key); },
                m_newKeyCard->parentWidget());
            m_list->addWidget(row);
            m_rows.append(row);
        }
    }
}

// While one question is open, another press of a trash is ignored and the first key stays the one
// asked about. The pointer clears itself when the dialog is destroyed, and the next press can ask
// again.
void APIKeysView::confirmRevoke(const APIKey &key)
{
    // The screen's own: it stays until answered, whatever the list does meanwhile.
    if (m_revokeConfirmation)
        return;
    QPointer<APIKeysModel> guard(m_model);
    // The revoke happens in the button's callback, by which time the row that asked may have been
    // rebuilt; the key is therefore captured by value and the model through a guard.
    m_revokeConfirmation = AlertDialog::confirmation(
        this, L("Revoke API Key?"), L("This key will no longer be able to access the API."),
        {{L("Revoke"), AlertAction::Role::Destructive, [guard, key] {
              if (guard)
                  guard->revokeKey(key);
          }},
         {L("Cancel"), AlertAction::Role::Cancel, {}}});
}

// Joins three parties: the form creates the key, the sheet shows and closes the form, and the
// model keeps the flag and the new key. render() calls this only with the flag up and no sheet
// present.
void APIKeysView::presentCreateSheet()
{
    QPointer<APIKeysModel> guard(m_model);
    // Shared by the form's callback and the dismissal handler, both of which run after this
    // function has returned. It tells a sheet closed after creating a key from one that was
    // cancelled.
    auto created = std::make_shared<bool>(false);
    auto *form = new CreateAPIKeySheet(m_auth, m_service, [guard, created](const QString &key) {
        *created = true;
        if (guard)
            guard->keyCreated(key);
    });
    auto *sheet = new Sheet(this, Sheet::Height::Medium);
    sheet->setContent(form);
    // Stored before present(), so that a render during the presenting already finds a sheet and
    // does not open a second.
    m_createSheet = sheet;
    // The form only asks to be closed; the sheet does the closing. Cancelling and succeeding thus
    // both end in the dismissed handlers below.
    connect(form, &CreateAPIKeySheet::dismissRequested, sheet, &Sheet::dismiss);
    // The flag must be lowered on every way out: left up, the next render after the sheet is
    // deleted would open it again. The visibility test leaves the keyboard alone when the card is
    // not on screen.
    connect(sheet, &Sheet::dismissed, m_model, [this, created] {
        m_model->setShowCreateSheet(false);
        // The new key is shown once, to be copied now: the keyboard waits on its copy button,
        // not on Create Key, which the closing sheet hands it back to.
        if (*created && m_newKeyCopy->isVisible())
            m_newKeyCopy->setFocus(Qt::OtherFocusReason);
    });
    // Deletion is deferred because the sheet is still emitting the signal. Once it is gone,
    // m_createSheet turns null and a new sheet can be presented.
    connect(sheet, &Sheet::dismissed, sheet, &QObject::deleteLater);
    sheet->present();
}

// MARK: creation sheet

CreateAPIKeySheet::CreateAPIKeySheet(AuthManager &auth, UserAPIService &service, std::function<void(QString)> onCreated,
                                     QWidget *parent)
    : Screen(parent)
    , m_model(new CreateAPIKeyModel(auth, service, std::move(onCreated), this))
{
    setProperty("surface", QStringLiteral("background"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 12);
    auto *cancel = new TextButton(L("Cancel"), Fonts::system(16), AppTheme::textSecondary(), this);
    connect(cancel, &QAbstractButton::clicked, this, &CreateAPIKeySheet::dismissRequested);
    auto *title = new QLabel(L("Create API Key"), this);
    title->setFont(Fonts::system(17, QFont::DemiBold));
    bar->addWidget(cancel);
    bar->addStretch();
    bar->addWidget(title);
    bar->addStretch();
    // An empty space as wide as Cancel balances it on the other side, which keeps the title in the
    // middle: with Cancel 50 wide, 50 is left free at the right.
    bar->addSpacing(cancel->sizeHint().width());
    outer->addLayout(bar);

    QBoxLayout *column = settingsForm::centredColumn(this, 24);
    outer->addStretch(1);
    auto *fields = new QVBoxLayout;
    fields->setSpacing(16);
    column->addLayout(fields);
    QLineEdit *name = settingsForm::addField(fields, L("Name"), L("e.g. Production Key"));
    QLineEdit *description = settingsForm::addField(fields, L("Description (optional)"), L("What's this key for?"));
    m_nameField = name;
    m_fields = {name, description};
    m_error = settingsForm::addErrorLine(column);
    m_button = settingsForm::addPrimaryButton(column, L("Create Key"));
    // textEdited reports typing only, not text set by code, and render() never writes to the
    // fields, so the text flows one way, from field to model.
    connect(name, &QLineEdit::textEdited, m_model, &CreateAPIKeyModel::setKeyName);
    connect(description, &QLineEdit::textEdited, m_model, &CreateAPIKeyModel::setKeyDescription);
    connect(m_button, &QAbstractButton::clicked, m_model, [this] { m_model->createKey(); });
    ButtonKeys::submitWith(m_button, {name, description});
    connect(m_model, &CreateAPIKeyModel::changed, this, &CreateAPIKeySheet::render);
    // The model's request to close leaves through the same signal as Cancel, so whoever presents
    // the form has one signal to listen to.
    connect(m_model, &CreateAPIKeyModel::dismissRequested, this, &CreateAPIKeySheet::dismissRequested);
    // Puts the button in its disabled state before anything is typed, as the name starts out
    // empty.
    render();
}

// The one field that must be filled gets the keyboard, so typing can start at once.
void CreateAPIKeySheet::onAppear()
{
    m_nameField->setFocus();
}

// Only the name decides whether the button is enabled; the description may stay empty. During the
// request the button shows it is busy and both fields are held, so the text on screen stays what
// was sent.
void CreateAPIKeySheet::render()
{
    m_error->setVisible(m_model->errorMessage().has_value());
    m_error->setText(m_model->errorMessage().value_or(QString()));
    m_button->setEnabled(!m_model->keyName().isEmpty());
    m_button->setBusy(m_model->isLoading());
    FormLock::setSaving(m_fields, m_model->isLoading());
}

} // namespace brevanto
