#pragma once

#include "StandinRoutes.h"

namespace brevanto::standin {

// What a trial's links open without credentials: the help and legal pages (a short page of the
// stand-in's own in place of the service's text) and the pictures of the scripted web search.
class TrialPages : public StandinRoutes {
public:
    Reply open(const StandinRequest &request) override;
    // The pages answered, by path, with their titles.
    static const QList<std::pair<QString, QString>> &pages();
};

} // namespace brevanto::standin
