/*
 * Shows the built-in skills as a searchable list and opens a page for the one clicked. The search
 * text and the requests to go back arrive as notifications on the bus; in return the view posts
 * the open skill's name when its page appears and an empty notification when it disappears. The
 * shared state is the search text, from which render() rebuilds the rows, and m_detail, which
 * names the open page and is forgotten once the list is on top again.
 */
#include "SkillsView.h"

#include "SkillCatalog.h"

#include "app/state/MacNotifications.h"
#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/Icons.h"
#include "platform/ui/MessagePanel.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/RecordRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace brevanto {

namespace {

// The role is stored as a dynamic property for style sheets to select on. The tagline passes an
// empty one because it sets its own colour.
QLabel *skillText(const QString &value, const QFont &font, const QString &role)
{
    auto *label = new QLabel(value);
    label->setFont(font);
    label->setProperty("textRole", role);
    // Without this a QLabel guesses the format, and text that looks like markup would be rendered
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A symbol centred on a disc of the skill's colour at 20 %.
class SkillDisc : public QWidget {
public:
    SkillDisc(const QString &symbol, const QColor &color, int diameter, int symbolSize)
        : m_symbol(symbol)
        , m_color(color)
        , m_symbolSize(symbolSize)
    {
        setFixedSize(diameter, diameter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Only the copy is made translucent; the symbol is drawn in the full colour.
        QColor fill = m_color;
        fill.setAlphaF(0.2f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(rect());
        // Rendered for the screen's pixel ratio, so the symbol stays sharp on high-density
        // displays. The position below is in logical pixels: a disc of 80 with a symbol of 32
        // leaves 24 on each side.
        const QPixmap icon = Icons::pixmap(m_symbol, m_symbolSize, m_color, devicePixelRatioF());
        p.drawPixmap(QPointF((width() - m_symbolSize) / 2.0, (height() - m_symbolSize) / 2.0), icon);
    }

private:
    QString m_symbol;
    QColor m_color;
    int m_symbolSize;
};

// Builds a heading above a rounded box with one row per entry. The callback runs during this call
// and is not kept; the widget it returns is parented to the box through the layout. The caller
// owns the returned group until it is put in a layout.
QWidget *card(const QString &heading, const QStringList &entries, const std::function<QWidget *(const QString &)> &row)
{
    auto *group = new QWidget;
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *title = skillText(heading, Fonts::system(13, QFont::Medium), QStringLiteral("tertiary"));
    title->setContentsMargins(16, 0, 16, 0);
    column->addWidget(title);
    auto *box = new QWidget;
    box->setProperty("surface", QStringLiteral("card"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("border-radius: 16px;"));
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Rules go between rows only: four entries get three, a single entry none. The holder is
        // there to give the rule its left inset of 16, in line with the rows' own margin, while it
        // runs on to the right edge.
        if (i > 0) {
            auto *holder = new QWidget;
            auto *line = new QHBoxLayout(holder);
            line->setContentsMargins(16, 0, 0, 0);
            auto *rule = new QWidget;
            rule->setFixedHeight(1);
            rule->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::divider().name()));
            line->addWidget(rule);
            rows->addWidget(holder);
        }
        rows->addWidget(row(entries.at(i)));
    }
    auto *inset = new QHBoxLayout;
    inset->setContentsMargins(16, 0, 16, 0);
    inset->addWidget(box);
    column->addLayout(inset);
    return group;
}

} // namespace

// The page is built once from the skill and keeps a copy, which selectedSkill() reads back through
// the view.
SkillDetailView::SkillDetailView(const Skill &skill, QWidget *parent)
    : Screen(parent)
    , m_skill(skill)
{
    setProperty("surface", QStringLiteral("background"));
    // A QWidget subclass paints a style sheet's background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    const QColor color = SkillCatalog::skillColor(skill.accentColor);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    // The page takes the viewport's width, so long text wraps. With the horizontal bar off,
    // anything wider could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    scroll->setWidget(page);
    auto *centre = new QHBoxLayout(page);
    auto *columnHost = new QWidget;
    // Keeps lines readable in a wide window: on a page 1000 wide the column stays at 760 with 120
    // free on each side.
    columnHost->setMaximumWidth(760);
    centre->addWidget(columnHost);
    auto *column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 20, 0, 24);
    column->setSpacing(24);

    auto *header = new QVBoxLayout;
    header->setSpacing(12);
    header->addWidget(new SkillDisc(skill.iconName, color, 80, 32), 0, Qt::AlignHCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    auto *name = skillText(skill.name, Fonts::system(22, QFont::DemiBold), QStringLiteral("primary"));
    name->setAlignment(Qt::AlignCenter);
    names->addWidget(name);
    auto *tagline = skillText(skill.tagline, Fonts::system(14), QString());
    tagline->setAlignment(Qt::AlignCenter);
    tagline->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    names->addWidget(tagline);
    header->addLayout(names);
    auto *description = skillText(skill.description, Fonts::system(14), QStringLiteral("secondary"));
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    description->setContentsMargins(20, 0, 20, 0);
    header->addWidget(description);
    column->addLayout(header);

    column->addWidget(card(L("Capabilities"), skill.capabilities, [color](const QString &capability) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->setSpacing(12);
        layout->addWidget(new IconView(QStringLiteral("checkmark.circle.fill"), 16, color));
        layout->addWidget(skillText(capability, Fonts::system(15), QStringLiteral("primary")), 1);
        return row;
    }));
    column->addWidget(card(L("Example Prompts"), skill.useCases, [](const QString &useCase) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->setSpacing(12);
        layout->addWidget(new IconView(QStringLiteral("text.quote"), 14, AppTheme::textTertiary()));
        QFont italic = Fonts::system(14);
        italic.setItalic(true);
        auto *prompt = skillText(L("\"%@\"", {useCase}), italic, QStringLiteral("secondary"));
        prompt->setWordWrap(true);
        layout->addWidget(prompt, 1);
        return row;
    }));
    // Takes up spare height, so the sections stay together at the top of a tall window.
    column->addStretch();
}

SkillsView::SkillsView(NotificationBus &bus, QWidget *parent)
    : ListScreen(L("Skills"), parent)
    , m_bus(bus)
{
    using namespace MacNotification;
    bus.addObserver(macSearchTextChanged, this, [this](const QVariantMap &info) {
        // A notification with no text, or with a value that is not a string, ends the search and
        // brings the whole list back.
        const QVariant value = info.value(MacNotificationKey::text);
        m_searchText = value.typeId() == QMetaType::QString ? value.toString() : QString();
        render();
    });
    bus.addObserver(macDetailViewChanged, this, [this](const QVariantMap &) { closeDetail(); });
    bus.addObserver(macSkillDetailBack, this, [this](const QVariantMap &) { closeDetail(); });
    render();
}

void SkillsView::onListOnTop(bool)
{
    m_detail.clear();
}

std::optional<Skill> SkillsView::selectedSkill() const
{
    if (!m_detail)
        return std::nullopt;
    return m_detail->skill();
}

void SkillsView::select(const Skill &skill)
{
    // The previous page goes first, so that details do not pile up on the stack when one skill is
    // selected after another.
    closeDetail();
    auto *detail = new SkillDetailView(skill);
    const QString title = skill.name;
    connect(detail, &Screen::appeared, this,
            [this, title] { m_bus.post(MacNotification::macSkillDetailChanged, {{MacNotificationKey::title, title}}); });
    connect(detail, &Screen::disappeared, this, [this] { m_bus.post(MacNotification::macSkillDetailChanged, {}); });
    m_detail = detail;
    stack()->push(detail);
}

void SkillsView::closeDetail()
{
    // Pops only while the skill's own page is on top. With no page open, or with another screen
    // above it, the stack is left alone and just the reference is dropped.
    if (m_detail && stack()->top() == m_detail)
        stack()->popToRoot();
    m_detail.clear();
}

void SkillsView::render()
{
    const QList<Skill> skills = SkillCatalog::filter(m_searchText);
    clearRows();
    // A search without matches replaces the list with a message; the rows have been cleared by
    // then.
    if (skills.isEmpty() && !m_searchText.isEmpty()) {
        showNoResults(m_searchText);
        return;
    }
    // Brings the list back after an earlier search that found nothing.
    showList();
    for (const Skill &skill : skills) {
        auto *row = new RecordRow;
        const QColor color = SkillCatalog::skillColor(skill.accentColor);
        // The same 20 % tint that SkillDisc paints, so row and page match.
        QColor disc = color;
        disc.setAlphaF(0.2f);
        row->setSymbol(skill.iconName, color, disc);
        row->setTitle(skill.name);
        // The skill is copied into the handler, since the filtered list ends with this call.
        connect(row, &RecordRow::clicked, this, [this, skill] { select(skill); });
        addRow(row, skill.id);
    }
}

} // namespace brevanto
