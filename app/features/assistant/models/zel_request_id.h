#pragma once

// zelRequestId: a new id for a message request or an action's confirmation: a random
// version 4 UUID of 36 characters from the secure random source.

#include <string>

namespace korvel::app {

std::string zelRequestId();

}  // namespace korvel::app
