#pragma once

#include "model/StreamEvent.h"

#include <QString>

#include <optional>

namespace brevanto {

// What a streamed run leaves behind once its answer ends: the reply text gathered from the
// events, and the run record of the last completion event that carried one.
struct StreamResult {
    std::optional<QString> content;
    std::optional<RunData> run;
};

} // namespace brevanto
