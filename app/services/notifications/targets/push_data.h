#pragma once

// Reading a push message's data map: text keys whose values are read as text (a number as
// its digits, true and false as those words). A missing key, a null and a nested object or
// list are no value: a push data value is never a structure.
//
//   pushDataText(data, "service_id") == "42"      // for {"service_id": 42} or {"service_id": "42"}

#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

std::optional<std::string> pushDataText(const json::Json& data, std::string_view key);
// The value, or "" when there is none.
std::string pushDataTextOrEmpty(const json::Json& data, std::string_view key);
// The "payload" value trimmed of ASCII white space ("" when there is none).
std::string pushDataTrimmedPayload(const json::Json& data);

}  // namespace korvel::app
