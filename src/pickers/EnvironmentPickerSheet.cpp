/*
 * Supplies the rows, texts and loading rule for choosing an environment, on top of the shared
 * picker model and sheet. Rows keep the order of the given list, and each takes its id, name and
 * optional description from one environment.
 */
#include "EnvironmentPickerSheet.h"

#include "platform/Catalog.h"

namespace brevanto {

using namespace Qt::StringLiterals;

EnvironmentPickerSheet::Content EnvironmentPickerSheet::content(bool isLoading, bool hasEnvironments)
{
    return PickerModel::content(loadingRule, isLoading, hasEnvironments);
}

QList<PickerItem> EnvironmentPickerSheet::items(const QList<AgentEnvironment> &environments)
{
    QList<PickerItem> out;
    out.reserve(environments.size());
    for (const AgentEnvironment &environment : environments) {
        PickerItem item;
        item.id = environment.id;
        item.title = environment.name;
        // A missing description becomes an empty detail, the same as one that was given empty.
        item.detail = environment.description.value_or(QString());
        // Every row carries the same symbol; it marks the kind of item, not its state.
        item.symbol = u"cloud"_s;
        out.append(std::move(item));
    }
    return out;
}

PickerSheet *EnvironmentPickerSheet::create(PickerModel &model, std::function<void()> dismiss)
{
    PickerSheet::Texts texts;
    texts.title = L("Select Environment");
    texts.loading = L("Loading environments...");
    texts.notRead = L("Failed to load environments");
    texts.emptySymbol = u"cloud.slash"_s;
    texts.empty = L("No Environments");
    // Goes with the empty-list message as a second text; this one is looked up by a key, not by
    // its English wording.
    texts.emptyHint = L("no_environments_hint");
    texts.detailBelow = true;
    return new PickerSheet(model, std::move(texts), std::move(dismiss));
}

} // namespace brevanto
