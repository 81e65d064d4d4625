#pragma once

// The quality reply: {"live":false} without a source, otherwise
//   {"live":true,"metrics":"<json>","stages":"<json>","link_drops":n,"carriers":n,"last_error":"..."}
// with "metrics" and "stages" carried as JSON texts inside strings and left out when empty
// or too long, link drops never negative, carriers clamped, and the last error cut to its
// first bytes (left out when empty).

#include <cstddef>
#include <string>

#include "native/draxo/quality/source.h"

namespace korvel::core::quality {

inline constexpr std::size_t MaxMetricsChars = 65536;
inline constexpr std::size_t MaxStagesChars = 8192;
inline constexpr std::size_t MaxErrorChars = 160;
inline constexpr int MaxCarriers = 1024;

// The reply with no source, and the one written when encoding fails.
inline constexpr const char* kNotLiveReply = R"({"live":false})";

std::string Reply(const Source* source);

}  // namespace korvel::core::quality
