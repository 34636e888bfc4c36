/*
 * Shows one environment as a scrolling page: a header with the storage bar and the internet
 * switch, and the configuration sections below it. The constructor builds the fixed widgets once;
 * from then on the model's changed() runs render(), which copies the model's state into them and
 * calls renderSections() when another copy of the record has to be shown. Input goes the other
 * way: the switch and Retry only call the model, and the page waits for the next changed(). A
 * request on the bus opens the editor on the model's current record, and what the editor saved, as
 * well as its closing, goes back to the model.
 */
#include "EnvironmentDetailView.h"

#include "EnvironmentEditView.h"

#include "app/state/MacNotifications.h"
#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "platform/ui/NameFit.h"
#include "platform/ui/AlertDialog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/OneLineLabel.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/HeaderBackdrop.h"
#include "platform/ui/HeroCard.h"
#include "platform/ui/ReadStateView.h"
#include "platform/ui/IconView.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/TextButton.h"
#include "platform/ui/ToggleSwitch.h"
#include "platform/ui/UncutTextDocument.h"
#include "service/EnvironmentsManager.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace brevanto {

namespace {

// Plain text format shows a name such as "<b>x</b>" with its tags instead of bold. The label is
// made without a parent, so the caller has to put it into a layout, which then owns it. The role
// is a dynamic property for the style sheet to match; the labels made with an empty role here get
// their colour from a style sheet of their own.
QLabel *label(const QString &text, const QFont &font, const QString &role)
{
    auto *out = new QLabel(text);
    out->setFont(font);
    out->setProperty("textRole", role);
    out->setTextFormat(Qt::PlainText);
    return out;
}

// The indent is the holder's left margin, so the line starts that far in and still runs to the
// right edge.
QWidget *divider(int indent)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(indent, 0, 0, 0);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    return holder;
}

QWidget *codeBlock(const QString &text)
{
    auto *block = new QWidget;
    block->setProperty("surface", QStringLiteral("codeBlock"));
    block->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(10, 10, 10, 10);
    auto *code = label(NameFit::block(text), Fonts::monospaced(13), QStringLiteral("secondary"));
    code->setWordWrap(true);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    UncutTextDocument::keep(code);
    layout->addWidget(code);
    return block;
}

// The key may wrap over several lines while the value stays on one. The stretch between them holds
// the value at the right edge.
QWidget *keyValueRow(const QString &key, const QString &value)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 8, 16, 8);
    auto *keyLabel = label(NameFit::wrapped(key), Fonts::monospaced(14), QStringLiteral("secondary"));
    keyLabel->setWordWrap(true);
    layout->addWidget(keyLabel);
    layout->addStretch();
    // One line in the room the row leaves it: a long value ends in "…", its whole text the tooltip.
    auto *valueLabel = new OneLineLabel;
    valueLabel->setFont(Fonts::system(14));
    valueLabel->setProperty("textRole", QStringLiteral("primary"));
    valueLabel->setText(value);
    // A Preferred width may shrink below what the whole text asks for, which is what lets a long
    // value be cut instead of pushing the key aside. The Fixed height keeps the row from
    // stretching the label.
    valueLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    valueLabel->setToolTipWhenCut(true);
    valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    UncutTextDocument::keep(valueLabel);
    layout->addWidget(valueLabel);
    return row;
}

} // namespace

// Setting 0 here also writes the accessible description, so a screen reader has a value before the
// first render. The height is not fixed until setCompact() is called; up to then sizeHint()
// supplies it.
StorageProgressBar::StorageProgressBar(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(L("Storage usage"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setPercentage(0);
}

// The spoken description is written together with the number, so both tell the same use. The value
// is stored as given, without clamping; what counts as lit is left to isSegmentLit().
void StorageProgressBar::setPercentage(double percentage)
{
    m_percentage = percentage;
    setAccessibleDescription(EnvironmentDetailModel::storageAccessibleValue(percentage));
    update();
}

// The repaint is asked for explicitly because the number of segments and their spacing depend on
// the mode too, and an unchanged height would not cause one.
void StorageProgressBar::setCompact(bool compact)
{
    m_compact = compact;
    setFixedHeight(EnvironmentDetailModel::metrics(compact).segmentHeight);
    update();
}

// Counts with the same isSegmentLit() test and the same segment count as paintEvent(), so the
// answer matches what is painted. A change to one has to be made in the other.
int StorageProgressBar::litSegments() const
{
    const int count = EnvironmentDetailModel::metrics(m_compact).segmentCount;
    int lit = 0;
    for (int i = 0; i < count; ++i)
        lit += EnvironmentDetailModel::isSegmentLit(i, count, m_percentage) ? 1 : 0;
    return lit;
}

QSize StorageProgressBar::sizeHint() const
{
    return {400, EnvironmentDetailModel::metrics(m_compact).segmentHeight};
}

void StorageProgressBar::paintEvent(QPaintEvent *)
{
    const auto metrics = EnvironmentDetailModel::metrics(m_compact);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal spacing = metrics.segmentSpacing;
    // The gaps are taken off first and the rest is shared out. For instance, 20 segments with gaps
    // of 4 in a width of 400 give (400 - 76) / 20 = 16.2 each; the last one starts at 19 * 20.2 =
    // 383.8 and ends exactly at 400.
    const qreal segment = (width() - spacing * (metrics.segmentCount - 1)) / metrics.segmentCount;
    for (int i = 0; i < metrics.segmentCount; ++i) {
        const bool lit = EnvironmentDetailModel::isSegmentLit(i, metrics.segmentCount, m_percentage);
        p.setBrush(lit ? AppTheme::levelLit() : AppTheme::meterUnlit());
        // In a bar narrower than its gaps the computed width falls to zero or below, so at least
        // one pixel is drawn. The positions still use the computed width, which makes the segments
        // crowd together there.
        p.drawRoundedRect(QRectF(i * (segment + spacing), 0, std::max<qreal>(segment, 1), height()), 2, 2);
    }
}

// The environment is moved into the model, so everything after that reads it from there. The
// widgets in the initializer list have no parent yet; the layouts in the body adopt them. render()
// has to come last, because it touches all of them, and as m_sectionsRendered is still false it
// also builds the sections for the first time.
EnvironmentDetailView::EnvironmentDetailView(EnvironmentsManager &store, NotificationBus &bus,
                                             AgentEnvironment environment, NavigationStack *stack, QWidget *parent)
    : Screen(parent)
    , m_model(new EnvironmentDetailModel(store, std::move(environment), this))
    , m_store(store)
    , m_bus(bus)
    , m_stack(stack)
    , m_name(label(QString(), Fonts::system(34, QFont::DemiBold), QStringLiteral("primary")))
    , m_description(label(QString(), Fonts::system(14), QString()))
    , m_detailsRead(new ReadStateView(ReadStateView::Look::line))
    , m_storage(label(QString(), Fonts::system(15), QString()))
    , m_storageSpinner(new BusyIndicator(nullptr, 16))
    , m_storageRetry(new TextButton(L("Retry"), Fonts::system(15, QFont::Medium), AppTheme::accent()))
    , m_bar(new StorageProgressBar)
    , m_internet(new ToggleSwitch)
    , m_sectionsHost(new QWidget)
    , m_sectionsLayout(new QVBoxLayout(m_sectionsHost))
{
    setProperty("surface", QStringLiteral("background"));
    // A subclass of QWidget does not draw a style sheet's background by itself; with this
    // attribute Qt draws it.
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    // The page follows the width of the viewport. With the horizontal bar off, whatever is wider
    // could not be scrolled to, so long texts have to wrap or be cut.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    scroll->setWidget(page);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);

    // Header: the picture behind, the name, description and the card in front.
    auto *header = new QWidget;
    auto *stackLayout = new QGridLayout(header);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    stackLayout->addWidget(new HeaderBackdrop(QStringLiteral(":/images/envbg.svg")), 0, 0);
    auto *front = new QWidget;
    auto *frontCentre = new QHBoxLayout(front);
    frontCentre->setContentsMargins(0, 0, 0, 0);
    auto *frontColumn = new QWidget;
    // At most 1000 wide, and centred by its layout when there is more room: a page of 1400 leaves
    // 200 on either side. The sections below have the same limit, so both columns line up.
    frontColumn->setMaximumWidth(1000);
    frontCentre->addWidget(frontColumn);
    auto *column = new QVBoxLayout(frontColumn);
    column->setContentsMargins(16, 120, 16, 16);
    column->setSpacing(16);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    m_name->setWordWrap(true);
    titles->addWidget(m_name);
    m_description->setWordWrap(true);
    // White at 179 of 255, about 70 percent opaque. The label was made without a text role, so
    // this is the one place its colour comes from.
    m_description->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 179);"));
    titles->addWidget(m_description);
    column->addLayout(titles);
    m_detailsRead->setTexts(QString(), L("Couldn't load this environment"));
    column->addWidget(m_detailsRead);

    auto *card = new HeroCard(20);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);
    auto *storagePart = new QVBoxLayout;
    storagePart->setContentsMargins(24, 24, 24, 24);
    storagePart->setSpacing(12);
    auto *storageRow = new QHBoxLayout;
    storageRow->addWidget(label(L("Storage"), Fonts::system(15), QStringLiteral("primary")));
    storageRow->addStretch();
    m_storageSpinner->setColor(Qt::white);
    storageRow->addWidget(m_storageSpinner);
    m_storage->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 179);"));
    storageRow->addWidget(m_storage);
    // A QCoro task starts at once and runs on when the returned object is dropped, so nothing
    // waits here. The page learns of the outcome through changed().
    connect(m_storageRetry, &QAbstractButton::clicked, m_model, [this] { m_model->loadStorage(); });
    storageRow->addWidget(m_storageRetry);
    storagePart->addLayout(storageRow);
    storagePart->addWidget(m_bar);
    cardLayout->addLayout(storagePart);
    cardLayout->addWidget(divider(24));
    auto *internetRow = new QHBoxLayout;
    internetRow->setContentsMargins(24, 24, 24, 24);
    internetRow->setSpacing(12);
    auto *wifi = new IconView(QStringLiteral("wifi"), 16, AppTheme::textSecondary());
    auto *ring = new QWidget;
    ring->setFixedSize(32, 32);
    // A radius of half the 32 pixel side makes the border a circle. The sheet has no selector, so
    // it reaches the child widgets as well, and the icon has to switch the border off again for
    // itself.
    ring->setStyleSheet(QStringLiteral("border: 1px solid rgba(255, 255, 255, 38); border-radius: 16px;"));
    auto *ringLayout = new QHBoxLayout(ring);
    ringLayout->setContentsMargins(0, 0, 0, 0);
    wifi->setStyleSheet(QStringLiteral("border: none;"));
    ringLayout->addWidget(wifi, 0, Qt::AlignCenter);
    internetRow->addWidget(ring);
    internetRow->addWidget(label(L("Internet access for Agents"), Fonts::system(15), QStringLiteral("primary")));
    internetRow->addStretch();
    m_internet->setAccessibleName(L("Internet access for Agents"));
    m_internet->setCompact(true);
    internetRow->addWidget(m_internet);
    cardLayout->addLayout(internetRow);
    column->addWidget(card);
    // The same grid cell as the backdrop. Widgets added later are stacked above earlier ones, so
    // adding this before the backdrop would put the picture over the card.
    stackLayout->addWidget(front, 0, 0);
    pageLayout->addWidget(header);

    // Configuration.
    auto *configuration = new QWidget;
    auto *configurationCentre = new QHBoxLayout(configuration);
    configurationCentre->setContentsMargins(0, 0, 0, 24);
    m_sectionsHost->setMaximumWidth(1000);
    configurationCentre->addWidget(m_sectionsHost);
    m_sectionsLayout->setSpacing(24);
    pageLayout->addWidget(configuration);
    pageLayout->addStretch();

    connect(m_internet, &ToggleSwitch::toggled, m_model, &EnvironmentDetailModel::setInternetAccessByUser);
    connect(m_model, &EnvironmentDetailModel::changed, this, &EnvironmentDetailView::render);
    connect(m_model, &EnvironmentDetailModel::internetAccessFailed, this, [this](const QString &message) {
        AlertDialog::alert(this, L("Could not change internet access"), message);
    });
    // The payload is not read: the editor opens on the record this page's model holds, whatever
    // the sender put into the request.
    bus.addObserver(MacNotification::macEnvironmentEditRequested, this, [this](const QVariantMap &) { openEditor(); });
    render();
}

void EnvironmentDetailView::onAppear()
{
    m_model->appear();
}

// The limit itself is not compact: 699 is, 700 is not. Clearing m_sectionsRendered before render()
// forces the sections to be rebuilt although the record is still the same copy. A resize that
// stays on one side of the limit does nothing more.
void EnvironmentDetailView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    const bool compact = width() < compactWidthLimit;
    if (compact != m_compact || !m_sectionsRendered) {
        m_compact = compact;
        m_sectionsRendered = false;
        render();
    }
}

QString EnvironmentDetailView::nameText() const
{
    return m_name->text();
}

QAbstractButton *EnvironmentDetailView::storageRetryButton() const
{
    return m_storageRetry;
}

// Empty while a read is running, as the spinner stands in the label's place then. isHidden() looks
// at the label's own flag, so the answer is right before the window is shown too.
QString EnvironmentDetailView::storageText() const
{
    return m_storage->isHidden() ? QString() : m_storage->text();
}

QStringList EnvironmentDetailView::sectionTitles() const
{
    QStringList out;
    for (const ConfigurationSection &section : EnvironmentDetailModel::sections(m_model->environment()))
        out.append(section.title);
    return out;
}

// Every call writes the whole state again and does not depend on what the last one showed, so it
// may run after any change, in any order.
void EnvironmentDetailView::render()
{
    const AgentEnvironment &environment = m_model->environment();
    const auto metrics = EnvironmentDetailModel::metrics(m_compact);
    m_name->setFont(Fonts::system(metrics.nameSize, QFont::DemiBold));
    m_name->setText(NameFit::wrapped(environment.name));
    const QString description = environment.description.value_or(QString());
    m_description->setText(NameFit::paragraph(description));
    m_description->setVisible(!description.isEmpty());
    // The list's copy shows while the record is read; only a failed read says anything.
    m_detailsRead->setState(m_model->detailsRead().isNotRead() ? m_model->detailsRead() : ReadState::loaded());
    // Three cases: while loading only the spinner shows; once the use is known its text shows
    // alone; when it is unknown the placeholder shows with Retry beside it and the reason as its
    // tooltip. Starting a new read hides Retry again.
    m_storageSpinner->setVisible(m_model->isLoadingStorage());
    m_storage->setVisible(!m_model->isLoadingStorage());
    const std::optional<QString> &unknown = m_model->storageUnknown();
    m_storage->setText(unknown ? EnvironmentDetailModel::unknownStorageText()
                               : EnvironmentDetailModel::storageText(m_model->storageBytes()));
    m_storage->setToolTip(unknown.value_or(QString()));
    m_storageRetry->setVisible(unknown && !m_model->isLoadingStorage());
    m_bar->setCompact(m_compact);
    m_bar->setPercentage(EnvironmentDetailModel::storagePercentage(m_model->storageBytes()));
    {
        // setChecked() may emit toggled, which is wired to setInternetAccessByUser(). Without the
        // blocker, showing the model's position would count as a flip by the person and be sent to
        // the service.
        const QSignalBlocker block(m_internet);
        m_internet->setChecked(m_model->internetAccess());
    }
    m_sectionsLayout->setContentsMargins(metrics.sectionMargin, 0, metrics.sectionMargin, 0);
    // The sections are rebuilt only when another copy of the environment arrived.
    if (!m_sectionsRendered || environment.id != m_renderedSections.id
        || environment.updatedAt != m_renderedSections.updatedAt || environment.updatedAt.value_or(QString()).isEmpty()) {
        // A changed() that only concerns storage leaves id and updatedAt alone, so the rows and
        // any text selected in them stay. A record without an updatedAt is rebuilt on every
        // render, because nothing would tell an edited copy from the old one.
        m_renderedSections = environment;
        m_sectionsRendered = true;
        renderSections();
    }
}

void EnvironmentDetailView::renderSections()
{
    // takeAt() hands the layout item over, so it is deleted here. The widget goes later, from the
    // event loop, and is hidden first, or the old rows would stay on screen among the new ones
    // until then.
    while (QLayoutItem *item = m_sectionsLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    using Kind = ConfigurationSection::Kind;
    for (const ConfigurationSection &section : EnvironmentDetailModel::sections(m_model->environment())) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto *title = label(section.title, Fonts::system(13, QFont::Medium), QStringLiteral("tertiary"));
        title->setContentsMargins(16, 0, 16, 0);
        column->addWidget(title);
        auto *rows = new QVBoxLayout;
        rows->setSpacing(0);
        // Each case fills the same `rows` layout, which is added under the title afterwards. There
        // is no default: a new kind without a case would show its title and nothing below it.
        switch (section.kind) {
        case Kind::runtimes:
            // Every runtime taken out: said, where the versions would stand.
            if (section.rows.isEmpty()) {
                auto *none = label(L("None installed"), Fonts::system(15), QStringLiteral("tertiary"));
                none->setObjectName(QStringLiteral("noRuntimes"));
                none->setContentsMargins(16, 12, 16, 12);
                rows->addWidget(none);
            }
            for (const ConfigurationSection::Row &row : section.rows) {
                auto *line = new QWidget;
                auto *layout = new QHBoxLayout(line);
                layout->setContentsMargins(16, 12, 16, 12);
                layout->addWidget(label(NameFit::wrapped(row.key), Fonts::system(15), QStringLiteral("secondary")));
                layout->addStretch();
                layout->addWidget(
                    label(NameFit::wrapped(row.value), Fonts::system(15, QFont::Medium), QStringLiteral("primary")));
                rows->addWidget(line);
                auto *rule = new QWidget;
                rule->setFixedHeight(1);
                // The side margin of the sheet is left unpainted, so the one pixel line is inset
                // by 16 like the row's text. These lines follow every runtime, the last one
                // included, unlike the dividers of the kinds below.
                rule->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 20); margin: 0 16px;"));
                rows->addWidget(rule);
            }
            break;
        case Kind::packages:
            rows->setSpacing(8);
            for (const ConfigurationSection::Row &row : section.rows)
                rows->addWidget(keyValueRow(row.key, row.value));
            break;
        case Kind::variables:
        case Kind::secrets:
            // Dividers stand between rows only: three rows get two, a single row none.
            for (qsizetype i = 0; i < section.rows.size(); ++i) {
                if (i > 0)
                    rows->addWidget(divider(16));
                rows->addWidget(keyValueRow(section.rows[i].key, section.rows[i].value));
            }
            break;
        case Kind::mcpServers:
        case Kind::contextFiles:
            // Both kinds share the row's frame and badge. A context file shows its icon and name
            // and leaves row.value unused; a server shows its name with its type underneath.
            for (qsizetype i = 0; i < section.rows.size(); ++i) {
                const ConfigurationSection::Row &row = section.rows[i];
                if (i > 0)
                    rows->addWidget(divider(16));
                auto *line = new QWidget;
                auto *layout = new QHBoxLayout(line);
                layout->setContentsMargins(16, 10, 16, 10);
                if (section.kind == Kind::contextFiles) {
                    layout->addWidget(new IconView(QStringLiteral("doc.text"), 14, AppTheme::accent()));
                    layout->addWidget(label(NameFit::wrapped(row.key), Fonts::system(15), QStringLiteral("primary")));
                } else {
                    auto *names = new QVBoxLayout;
                    names->setSpacing(2);
                    names->addWidget(
                        label(NameFit::wrapped(row.key), Fonts::system(15, QFont::Medium), QStringLiteral("primary")));
                    names->addWidget(label(NameFit::wrapped(row.value), Fonts::system(12), QStringLiteral("tertiary")));
                    layout->addLayout(names);
                }
                layout->addStretch();
                if (row.disabled) {
                    auto *badge = label(L("Disabled"), Fonts::system(12, QFont::Medium), QStringLiteral("tertiary"));
                    badge->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 26); border-radius: 9px;"
                                                        " padding: 3px 8px;"));
                    layout->addWidget(badge);
                }
                rows->addWidget(line);
            }
            break;
        case Kind::setupScripts:
        case Kind::dockerfile: {
            auto *blocks = new QVBoxLayout;
            blocks->setContentsMargins(16, 8, 16, 8);
            blocks->setSpacing(6);
            for (const QString &text : section.blocks)
                blocks->addWidget(codeBlock(text));
            rows->addLayout(blocks);
            break;
        }
        }
        column->addLayout(rows);
        m_sectionsLayout->addWidget(box);
    }
}

void EnvironmentDetailView::openEditor()
{
    // m_editor is a QPointer and turns null when the editor is destroyed, so a second request is
    // ignored as long as the first form exists. A page without a stack cannot open one at all.
    if (m_editor || !m_stack)
        return;
    QPointer<NavigationStack> stack = m_stack;
    // The form closes itself on save and cancel, and only itself: it pops when it is the top.
    auto self = std::make_shared<QPointer<QWidget>>();
    // The callback has to be given before the editor's address is known, so it reads it through
    // the shared pointer, which is filled in right after. The stack and the form are both held
    // weakly: if either is gone, closing does nothing.
    auto *editor = new EnvironmentEditView(m_store, m_bus, m_model->environment(), [stack, self] {
        if (stack && *self && stack->top() == *self)
            stack->pop();
    });
    *self = editor;
    m_editor = editor;
    editor->announceOnToolbar(m_bus, QStringLiteral("Edit Environment"));
    // Qt runs slots in the order they were connected, so the form's own dismissal, connected in
    // its constructor, runs before this. The form therefore has to outlive its pop, as its model
    // is still read here.
    connect(&editor->model(), &EnvironmentEditorModel::finished, this, [this, editor] {
        if (editor->model().saved())
            m_model->showSaved(*editor->model().saved());
    });
    // Runs whenever the form leaves the screen, after a cancel as well as after a save. It is
    // connected before the push, as is the toolbar announcement, so the form's first appearance is
    // not missed.
    connect(editor, &Screen::disappeared, this, [this] { m_model->reloadAfterEdit(); });
    stack->push(editor);
}

} // namespace brevanto
