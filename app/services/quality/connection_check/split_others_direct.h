#pragma once

// splitSendsOthersDirect: whether the account's split configuration (the "data" object of the
// location split call) sends all other traffic directly for the service: its
// "entry_service_id", as text (numbers by their text), is the non-empty service id and its
// "others" is "direct".
//
//   if (splitSendsOthersDirect(config, resolvedId) || splitSendsOthersDirect(config, selectedId)) ...

#include <string>

#include "lib/json/json.h"

namespace korvel::app {

// False for a null or non-object configuration and for an empty service id.
bool splitSendsOthersDirect(const json::Json& config, const std::string& serviceId);

}  // namespace korvel::app
