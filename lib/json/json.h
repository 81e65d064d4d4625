#pragma once

#include <nlohmann/json.hpp>

namespace korvel::json {

// The one JSON value type of the system: object members keep the order in which they were
// read or inserted, so a document written back has its keys where they were.
using Json = nlohmann::ordered_json;

}  // namespace korvel::json
