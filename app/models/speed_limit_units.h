#pragma once

// Speed limits between the wire's kbit/s and the Mbit/s people type and read
// (1 Mbit/s = 1000 kbit/s), and the check of a typed value.
//
//   speedLimitKbpsToMbps(1500) == "1.5"
//   speedLimitMbpsToKbps(" 1,5 ") == 1500
//   speedLimitFieldError("0.063") == SpeedLimitInputError::range

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

enum class SpeedLimitInputError {
  // The text is not a number.
  invalid,
  // The value is outside kMinSpeedLimitKbps to kMaxSpeedLimitKbps.
  range,
};

inline constexpr std::int64_t kMinSpeedLimitKbps = 64;
inline constexpr std::int64_t kMaxSpeedLimitKbps = 10000000;

// A multiple of 1000 as the whole quotient ("1500" for 1500000); otherwise with three
// decimals, trailing zeros and a trailing point removed ("0.064", "12.345", "0.1").
std::string speedLimitKbpsToMbps(std::int64_t kbps);

// The text trimmed, every "," read as "."; a finite real number times 1000, rounded half
// away from zero. None for an empty text, one that is no number and one past the range of
// the result.
std::optional<std::int64_t> speedLimitMbpsToKbps(std::string_view mbps);

// None for a blank text and for a value within the range; `invalid` for a text that is no
// number; `range` for a value outside it.
std::optional<SpeedLimitInputError> speedLimitFieldError(std::string_view mbps);

// The translation key of an input error: "speed_limit_err_invalid", "speed_limit_err_range".
std::string_view speedLimitInputErrorKey(SpeedLimitInputError error);

}  // namespace korvel::app
