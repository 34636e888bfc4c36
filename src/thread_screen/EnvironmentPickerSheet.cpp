/*
 * Builds the whole sheet in its constructor: content() picks one of three states, and the loading
 * and empty states return early, so rows exist only for a list. Clicking a row passes the
 * environment's id to selectEnvironment and then calls dismiss. The state and the rows do not
 * change afterwards, so new data needs a new sheet.
 */
#include "EnvironmentPickerSheet.h"

#include "SheetParts.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace brevanto {

using namespace Qt::StringLiterals;

EnvironmentPickerSheet::Content EnvironmentPickerSheet::content(bool isLoading, bool hasEnvironments)
{
    if (isLoading)
        return Content::loading;
    return hasEnvironments ? Content::list : Content::empty;
}

EnvironmentPickerSheet::EnvironmentPickerSheet(std::optional<QString> selectedEnvironment,
                                               QList<AgentEnvironment> environments, bool isLoading,
                                               std::function<void(const QString &)> selectEnvironment,
                                               std::function<void()> dismiss, QWidget *parent)
    : Screen(parent)
    , m_content(content(isLoading, !environments.isEmpty()))
{
    auto *column = SheetParts::frame(this, L("Select Environment"), {});
    switch (m_content) {
    case Content::loading:
        SheetParts::centredState(column, {}, L("Loading environments..."), true);
        return;
    case Content::empty: {
        SheetParts::centredState(column, u"cloud.slash"_s, L("No Environments"), false);
        auto *hint = new QLabel(L("no_environments_hint"), this);
        hint->setWordWrap(true);
        hint->setAlignment(Qt::AlignCenter);
        hint->setFont(Fonts::system(14));
        hint->setProperty("textRole", u"secondary"_s);
        hint->setContentsMargins(32, 0, 32, 0);
        // Index count - 1 puts the hint before the column's last item, not after it: with three
        // items it goes in at index 2.
        column->insertWidget(column->count() - 1, hint);
        return;
    }
    case Content::list:
        break;
    }
    auto *list = SheetParts::list(column);
    for (const AgentEnvironment &environment : environments) {
        auto *row = SheetParts::row(list);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 16, 8);
        line->addWidget(new IconView(u"cloud"_s, 18, AppTheme::accent(), row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new QLabel(environment.name, row);
        // QLabel guesses the format by default, so a name that looks like markup would be rendered
        // as rich text.
        name->setTextFormat(Qt::PlainText);
        name->setFont(Fonts::system(17, QFont::Medium));
        texts->addWidget(name);
        // A missing and an empty description are treated alike, so neither leaves a blank line
        // under the name.
        if (environment.description && !environment.description->isEmpty()) {
            auto *description = new QLabel(*environment.description, row);
            description->setTextFormat(Qt::PlainText);
            description->setFont(Fonts::system(13));
            description->setProperty("textRole", u"secondary"_s);
            texts->addWidget(description);
        }
        line->addLayout(texts, 1);
        // An empty optional equals no id, so without a selection no row gets a checkmark.
        if (selectedEnvironment == environment.id)
            line->addWidget(new IconView(u"checkmark"_s, 16, AppTheme::accent(), row));
        // The click comes long after the loop and the constructor's arguments are gone, so the
        // handler holds copies of the id and both callbacks.
        const QString id = environment.id;
        connect(row, &QAbstractButton::clicked, this, [selectEnvironment, dismiss, id] {
            selectEnvironment(id);
            dismiss();
        });
        m_rows.append(row);
    }
}

} // namespace brevanto
