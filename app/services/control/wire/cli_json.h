#pragma once

// JSON helpers of the control channel: the compact text of a reply and the text form of a
// request value.

#include <string>

#include "lib/json/json.h"

namespace korvel::app {

// Compact JSON, keys in their order; ill-formed UTF-8 in texts written as U+FFFD.
std::string cliCompactJson(const json::Json& value);

// A value as text: a JSON text as it is, null as the empty text, anything else as its
// compact JSON (the number 7 gives "7", true gives "true").
std::string cliTextForm(const json::Json& value);

}  // namespace korvel::app
