/*
 * Builds the sheet's switch rows and draws them. The sheet splits the caller's whole-struct
 * binding into one bool binding per row, each aimed at a single EnabledSkills field through a
 * member pointer. A click reads the row's bool, writes the opposite back through the struct, then
 * redraws. Rows keep no on/off state of their own, so a value changed elsewhere shows in a row
 * only once its refresh() runs.
 */
#include "SkillsSelectionSheet.h"

#include "platform/ui/SheetParts.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/FocusRing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>
#include <QVBoxLayout>

namespace brevanto {

using namespace Qt::StringLiterals;

SkillToggleRow::SkillToggleRow(const QString &icon, const QString &title, const QString &description,
                               Binding isEnabled, QWidget *parent)
    : QAbstractButton(parent)
    , m_binding(std::move(isEnabled))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(14);
    m_icon = new IconView(icon, 18, AppTheme::accent(), this);
    m_icon->setFixedWidth(28);
    m_icon->setAlignment(Qt::AlignCenter);
    line->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Shown as written: these names are the skills' own, not catalog wording.
    m_title = new QLabel(title, this);
    m_title->setFont(Fonts::system(16, QFont::Medium));
    m_description = new QLabel(description, this);
    m_description->setFont(Fonts::system(13));
    m_description->setProperty("textRole", u"tertiary"_s);
    texts->addWidget(m_title);
    texts->addWidget(m_description);
    line->addLayout(texts, 1);
    m_check = new IconView(u"checkmark"_s, 14, AppTheme::accent(), this);
    line->addWidget(m_check);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Reads the binding at click time, so the flip starts from the current value and not from
        // the one last drawn. refresh() has to follow set(), since it asks the binding again.
        m_binding.set(!m_binding.get());
        refresh();
    });
    // Comes last because it uses the icon, title and check and calls get(), which must hold a
    // function by now.
    refresh();
}

QString SkillToggleRow::title() const
{
    return m_title->text();
}

QString SkillToggleRow::description() const
{
    return m_description->text();
}

void SkillToggleRow::refresh()
{
    const bool on = m_binding.get();
    m_icon->setColor(on ? AppTheme::accent() : AppTheme::textTertiary());
    m_title->setProperty("textRole", on ? u"primary"_s : u"secondary"_s);
    // Changing a dynamic property does not make the style evaluate its rules again; removing and
    // reapplying it lets the title take its new role.
    m_title->style()->unpolish(m_title);
    m_title->style()->polish(m_title);
    // The check keeps its room while hidden, so titles do not shift as skills switch.
    QSizePolicy keep = m_check->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_check->setSizePolicy(keep);
    m_check->setVisible(on);
    setAccessibleDescription(on ? L("skill_enabled") : L("skill_disabled"));
    update();
}

QSize SkillToggleRow::sizeHint() const
{
    return layout()->sizeHint();
}

void SkillToggleRow::paintEvent(QPaintEvent *)
{
    if (!underMouse() && !FocusRing::shows(this))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor hover = AppTheme::textPrimary();
    // Focus wins over hover: a row with both is filled at 8% opacity, one merely under the pointer
    // at 5%.
    hover.setAlphaF(FocusRing::shows(this) ? 0.08f : 0.05f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hover);
    painter.drawRoundedRect(rect(), 8, 8);
    FocusRing::paint(painter, this, QRectF(rect()).adjusted(1, 1, -1, -1), 8);
}

SkillsSelectionSheet::SkillsSelectionSheet(Binding enabledSkills, std::function<void()> dismiss, QWidget *parent)
    : Screen(parent)
{
    auto *column = SheetParts::frame(this, L("Skills"), std::move(dismiss));
    auto *rows = SheetParts::list(column);
    rows->setContentsMargins(0, 8, 0, 0);
    struct Entry {
        QString icon;
        QString title;
        QString description;
        bool EnabledSkills::*field;
    };
    const QList<Entry> entries = {
        {u"photo.stack"_s, u"Image Generation"_s, u"Generate images with AI"_s, &EnabledSkills::imageGeneration},
        {u"globe"_s, u"Web Search"_s, u"Search the web for information"_s, &EnabledSkills::webSearch},
        {u"binoculars"_s, u"Deep Research"_s, u"Multi-step research with citations"_s, &EnabledSkills::research},
        {u"doc.text"_s, u"PDF Processing"_s, u"Extract and analyze PDFs"_s, &EnabledSkills::pdf},
        {u"paintbrush"_s, u"Frontend Design"_s, u"Create beautiful UI components"_s, &EnabledSkills::frontendDesign},
        {u"rectangle.stack"_s, u"PowerPoint/PPTX"_s, u"Create and edit presentations"_s, &EnabledSkills::pptx},
        {u"brain"_s, u"Memory"_s, u"Search past conversations"_s, &EnabledSkills::memory},
    };
    // Shared because the lambdas below outlive this constructor, and every row has to reach the
    // same Binding.
    const auto binding = std::make_shared<Binding>(std::move(enabledSkills));
    for (const Entry &entry : entries) {
        bool EnabledSkills::*field = entry.field;
        SkillToggleRow::Binding one{
            [binding, field] { return binding->get().*field; },
            [binding, field](bool on) {
                // Starts from the struct as it is now, so switching one skill keeps the others:
                // with webSearch on, clicking the pdf row hands back both as true.
                EnabledSkills skills = binding->get();
                skills.*field = on;
                binding->set(skills);
            },
        };
        auto *row = new SkillToggleRow(entry.icon, entry.title, entry.description, std::move(one),
                                       rows->parentWidget());
        // Goes in before the layout's last item, which therefore stays at the end. If the layout
        // starts with one item, the rows take indexes 0, 1, 2 and so on, in the order of entries.
        rows->insertWidget(rows->count() - 1, row);
        m_rows.append(row);
    }
}

} // namespace brevanto
