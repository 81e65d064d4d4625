#pragma once

// An opened notification that asks this signed-in device to approve a sign-in: its payload,
// or the "payload" of the push target it carries, is "login_approval:" followed by a
// device-link code. Opening it marks the code offered (the pending-approval check does not
// offer it again in this run) and makes it the pending device link, which opens the device
// link page.
//
//   if (std::optional<std::string> code = loginApprovalCodeOf(payload)) openLoginApprovalPush(*code);

#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

inline constexpr std::string_view kLoginApprovalPushPrefix = "login_approval:";

// The normalised code of such a payload; none for any other text or a text after the prefix
// that is not a code.
std::optional<std::string> loginApprovalCodeOf(std::string_view payload);

toolkit::async::Future<void> openLoginApprovalPush(std::string code);

}  // namespace korvel::app
