#pragma once

#include "StandinRoutes.h"

namespace brevanto::standin {

// Today's briefing: where it is (asked without credentials) and a small page there.
class BriefingRoutes : public StandinRoutes {
public:
    Reply open(const StandinRequest &request) override;
};

} // namespace brevanto::standin
