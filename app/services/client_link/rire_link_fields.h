#pragma once

// The member reads shared by the outside-client link models: a text is the member's text
// form with surrounding blanks removed (empty when absent or null); an integer is a number
// truncated toward zero or a text that reads as an integer (none otherwise).
//
//   std::string os = rire_link::text(device, "device_os");
//   std::int64_t limit = rire_link::integer(data, "hwid_limit").value_or(0);

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app::rire_link {

std::string text(const json::Json& object, std::string_view key);
std::optional<std::int64_t> integer(const json::Json& object, std::string_view key);
// True only for the JSON literal true.
bool literalTrue(const json::Json& object, std::string_view key);

}  // namespace korvel::app::rire_link
