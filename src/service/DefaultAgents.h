#pragma once

#include "model/Agent.h"

#include <QString>

namespace brevanto::defaultAgents {

// The standing instructions appended to the role text of every built-in agent.
const QString &systemInstructions();

// The bodies that create the two built-in agents a new account starts with.
CreateAgentRequest developer();
CreateAgentRequest computerUse();

} // namespace brevanto::defaultAgents
