#include "PlusMenuSheet.h"

#include "SheetParts.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace brevanto {

using namespace Qt::StringLiterals;

PlusMenuSheet::PlusMenuSheet(std::function<void()> onAttachFiles, std::function<void()> onSkills,
                             std::function<void()> onPlanTask, QWidget *parent)
    : Screen(parent)
{
    auto *column = SheetParts::frame(this, L("Options"), {});
    struct Entry {
        QString symbol;
        QString title;
        std::function<void()> action;
    };
    const QList<Entry> entries = {
        {u"paperclip"_s, L("Attach Files"), std::move(onAttachFiles)},
        {u"square.3.layers.3d"_s, L("Skills"), std::move(onSkills)},
        {u"clock"_s, L("Plan Task"), std::move(onPlanTask)},
    };
    auto *list = SheetParts::list(column);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0) {
            auto *divider = new QFrame(this);
            divider->setFrameShape(QFrame::HLine);
            divider->setProperty("surface", u"divider"_s);
            list->insertWidget(list->count() - 1, divider);
        }
        const Entry &entry = entries.at(i);
        auto *row = SheetParts::row(list);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 16, 16, 16);
        line->setSpacing(14);
        line->addWidget(new IconView(entry.symbol, 18, AppTheme::textSecondary(), row));
        auto *title = new QLabel(entry.title, row);
        title->setFont(Fonts::system(17));
        line->addWidget(title, 1);
        line->addWidget(new IconView(u"chevron.right"_s, 14, AppTheme::textTertiary(), row));
        const std::function<void()> action = entry.action;
        connect(row, &QAbstractButton::clicked, this, [action] { action(); });
        m_rows.append(row);
    }
}

} // namespace brevanto
