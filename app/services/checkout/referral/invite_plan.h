#pragma once

// InvitePlan: the plan an invitation offers the invited friend: "personal", "shared",
// "choice" or "free". Links, the deferred match and the referral summary name it loosely.
//
//   InvitePlan::fromLink(" Shared ") == "shared";   InvitePlan::fromLink("gold") == std::nullopt

#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

struct InvitePlan {
  // The value's text trimmed and lower-cased when it is one of the four; else none.
  static std::optional<std::string> fromLink(const std::optional<std::string_view>& value);
  // A text as above; a number or truth value by its text form; null none.
  static std::optional<std::string> fromLink(const json::Json& value);
};

}  // namespace korvel::app
