#pragma once

#include <string_view>

namespace korvel::app {

// A service id in a target: one to nineteen ASCII digits, the first not a zero. Nineteen
// digits may pass the signed 64-bit range, so an id stays text.
inline bool isPayloadServiceId(std::string_view text) {
  if (text.empty() || text.size() > 19 || text[0] < '1' || text[0] > '9') return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace korvel::app
