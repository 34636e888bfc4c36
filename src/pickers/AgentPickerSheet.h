#pragma once

#include "model/Agent.h"

#include "PickerModel.h"
#include "PickerSheet.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace brevanto {

// The agent picker: its rows from the agent list, and its sheet over the shared picker model.
// Choosing a row writes its id and closes the sheet; "Done" closes it without writing.
class AgentPickerSheet {
public:
    AgentPickerSheet() = delete;
    using Content = PickerModel::Content;
    static constexpr PickerModel::LoadingRule loadingRule = PickerModel::LoadingRule::whileEmpty;

    // The loading state shows only while there is nothing to list yet.
    static Content content(bool isLoading, bool hasAgents);
    // The model's short label: "Haiku", "Sonnet", "Opus" for the three known ids, else the last
    // dash-separated piece capitalised, else the id unchanged.
    static QString modelShortName(const QString &model);
    // The first 40 characters of the instructions, with "..." when there are more; none for
    // absent or empty instructions.
    static std::optional<QString> instructionPreview(const std::optional<QString> &instructions);
    static QList<PickerItem> items(const QList<Agent> &agents);
    static PickerSheet *create(PickerModel &model, std::function<void()> dismiss);
};

} // namespace brevanto
