/*
 * Supplies what is specific to choosing an agent, while the shared picker model and sheet do the
 * rest. Agents are turned into rows with a short model badge and a preview of their instructions,
 * and the sheet is created with its own titles and messages.
 */
#include "AgentPickerSheet.h"

#include "platform/Catalog.h"
#include "platform/Text.h"

namespace brevanto {

using namespace Qt::StringLiterals;

AgentPickerSheet::Content AgentPickerSheet::content(bool isLoading, bool hasAgents)
{
    return PickerModel::content(loadingRule, isLoading, hasAgents);
}

QString AgentPickerSheet::modelShortName(const QString &model)
{
    // Known ids are matched whole and first, since the general rule below would reduce
    // "claude-haiku-4-5" to "5".
    if (model == u"claude-haiku-4-5"_s)
        return u"Haiku"_s;
    if (model == u"claude-sonnet-4-5"_s)
        return u"Sonnet"_s;
    if (model == u"claude-opus-4-6"_s)
        return u"Opus"_s;
    if (!model.contains(u'-'))
        return model;
    const QString last = model.split(u'-').last();
    // Word capitalisation: each word's first letter upper-case, the rest lower-case.
    QString out = last.toLower();
    // Anything but a letter or digit starts a new word: "x-fast.v2" becomes "Fast.V2". A leading
    // digit uses up the word start, so "x-70B" becomes "70b".
    bool wordStart = true;
    for (QChar &c : out) {
        if (c.isLetterOrNumber()) {
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return out;
}

std::optional<QString> AgentPickerSheet::instructionPreview(const std::optional<QString> &instructions)
{
    // Empty instructions count as absent, so callers have a single case for nothing to show.
    if (!instructions || instructions->isEmpty())
        return std::nullopt;
    return text::shortened(*instructions, 40, u"...");
}

QList<PickerItem> AgentPickerSheet::items(const QList<Agent> &agents)
{
    QList<PickerItem> out;
    out.reserve(agents.size());
    for (const Agent &agent : agents) {
        PickerItem item;
        item.id = agent.id;
        item.title = agent.name;
        // An agent without a model keeps the row's default badge.
        if (agent.model)
            item.badge = modelShortName(*agent.model);
        // A row's detail is a plain string, so a missing preview turns into an empty one.
        item.detail = instructionPreview(agent.instructions).value_or(QString());
        out.append(std::move(item));
    }
    return out;
}

PickerSheet *AgentPickerSheet::create(PickerModel &model, std::function<void()> dismiss)
{
    PickerSheet::Texts texts;
    texts.title = L("Select Agent");
    texts.loading = L("Loading agents...");
    texts.notRead = L("Failed to load agents");
    texts.emptySymbol = u"person.2"_s;
    texts.empty = L("No agents available");
    // Asks for the "Done" button, which closes the sheet without a choice.
    texts.hasDone = true;
    return new PickerSheet(model, std::move(texts), std::move(dismiss));
}

} // namespace brevanto
