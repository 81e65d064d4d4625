#pragma once

// speedLimitValueText: a limit in force as people read it, in Mbit/s behind down and up
// arrows ("↓ 8 Mbit/s ↑ 1.5 Mbit/s", one side alone when only one is set), or the given
// unlimited label (the translated "speed_limit_unlimited") when neither is set.
//
//   speedLimitValueText(8000, std::nullopt, tr("speed_limit_unlimited")) == "↓ 8 Mbit/s"

#include <cstdint>
#include <optional>
#include <string>

namespace korvel::app {

std::string speedLimitValueText(const std::optional<std::int64_t>& downloadKbps,
                                const std::optional<std::int64_t>& uploadKbps, const std::string& unlimitedLabel);

}  // namespace korvel::app
