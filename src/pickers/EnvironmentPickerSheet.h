#pragma once

#include "model/Environment.h"

#include "PickerModel.h"
#include "PickerSheet.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace brevanto {

// The environment picker: its rows from the environment list, and its sheet over the shared
// picker model. Choosing a row writes its id and closes the sheet; it has no button of its own.
class EnvironmentPickerSheet {
public:
    EnvironmentPickerSheet() = delete;
    using Content = PickerModel::Content;
    static constexpr PickerModel::LoadingRule loadingRule = PickerModel::LoadingRule::always;

    // Unlike the agent picker, a reload shows the loading state even over a listed set.
    static Content content(bool isLoading, bool hasEnvironments);
    static QList<PickerItem> items(const QList<AgentEnvironment> &environments);
    static PickerSheet *create(PickerModel &model, std::function<void()> dismiss);
};

} // namespace brevanto
