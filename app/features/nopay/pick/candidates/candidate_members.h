#pragma once

// Member writers the candidate records share.

#include <cstdint>
#include <optional>

#include "lib/json/json.h"

namespace korvel::app::detail {

// The value, or null.
json::Json optionalJson(const std::optional<std::int64_t>& value);
json::Json optionalJson(const std::optional<bool>& value);

}  // namespace korvel::app::detail
