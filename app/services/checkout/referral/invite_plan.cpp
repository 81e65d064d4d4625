/*
 * Normalises a loosely written plan name to one of four fixed words; the JSON overload turns its
 * value into text and leaves the decision to the text overload.
 */
#include "app/services/checkout/referral/invite_plan.h"

#include "lib/json/value_text.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

std::optional<std::string> InvitePlan::fromLink(const std::optional<std::string_view>& value) {
  if (!value) return std::nullopt;
  std::string plan = text::trimmedAsciiLower(*value);
  if (plan == "personal" || plan == "shared" || plan == "choice" || plan == "free") return plan;
  return std::nullopt;
}

std::optional<std::string> InvitePlan::fromLink(const json::Json& value) {
  if (value.is_null() || value.is_object() || value.is_array()) return std::nullopt;
  // A number or truth value gets this far but matches no plan, so true ends as none. The text need
  // only last through this call, as the result is a string of its own.
  return fromLink(std::optional<std::string_view>(json::valueText(value)));
}

}  // namespace korvel::app
