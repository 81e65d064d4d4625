#pragma once

// The body that carries a cancellation's reason and comment, shared by the cancellation of
// a service and of a recurring subscription: {"reason", "comment"} with the members that are
// not empty after trimming, the comment cut to its byte limit (truncateUtf8), the reason as
// it is; none (the request goes without a body) when both are empty.
//
//   cancelReasonBody("  price ", std::nullopt) == json::Json{{"reason", "price"}}
//   cancelReasonBody(std::nullopt, "   ") == std::nullopt

#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

std::optional<json::Json> cancelReasonBody(const std::optional<std::string>& reason,
                                           const std::optional<std::string>& comment);

}  // namespace korvel::app
