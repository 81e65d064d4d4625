/*
 * Formats optional download and upload limits as one line; a side set to 0 still counts as set.
 */
#include "app/services/speed_limits/speed_limit_value_text.h"

#include "app/models/speed_limit_units.h"

namespace korvel::app {

std::string speedLimitValueText(const std::optional<std::int64_t>& downloadKbps,
                                const std::optional<std::int64_t>& uploadKbps, const std::string& unlimitedLabel) {
  if (!downloadKbps && !uploadKbps) return unlimitedLabel;
  std::string text;
  if (downloadKbps) text = "\u2193 " + speedLimitKbpsToMbps(*downloadKbps) + " Mbit/s";
  // The joining blank depends on the download side, so an upload alone starts with its arrow.
  if (uploadKbps) text += (text.empty() ? "" : " ") + std::string("\u2191 ") + speedLimitKbpsToMbps(*uploadKbps) + " Mbit/s";
  return text;
}

}  // namespace korvel::app
