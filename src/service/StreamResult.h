#pragma once

#include "model/StreamEvent.h"

#include <QString>

#include <optional>

namespace brevanto {

// What a streamed run leaves behind once its answer ends: the reply text gathered from the
// events, the run record of the last completion event that carried one, and whether the service
// said the run was over (a completion event, or the end marker "data: [DONE]"). An answer that
// closes without saying so may have been cut by the service's own end.
struct StreamResult {
    std::optional<QString> content;
    std::optional<RunData> run;
    bool runEnded = false;
};

} // namespace brevanto
