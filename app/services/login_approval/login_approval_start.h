#pragma once

// The start of a login approval on a signed-out device: it names the account by its e-mail
// address and the backend asks the account's signed-in devices to approve (with number
// matching); the device then polls the link with MyAPI::pollDeviceLink.
//
//   AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();
//   std::string secret = newDeviceSecret();
//   std::optional<DeviceLinkStart> start =
//       co_await startLoginApproval(attempt, ClientIdentity::deviceLabel(), email, secret);
//
// None for every failure, and when the attempt is or becomes stale on the way.

#include <optional>
#include <string>

#include "app/services/api/device_link_start.h"
#include "app/services/api/my_api.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

inline constexpr time::Duration kLoginApprovalDefaultExpiresIn = std::chrono::seconds(120);

// {"email" (trimmed), "device_secret", "device_name", "push_token" (trimmed, only when not
// blank), "number_match": true}, in this order.
json::Json loginApprovalStartBody(const std::string& deviceName, const std::string& email,
                                  const std::optional<std::string>& pushToken, const std::string& deviceSecret);
// The start record of a reply: none unless "data" is an object with text "link_id" and
// "user_code"; 120 s and 2 s when the times are absent, whole seconds otherwise.
std::optional<DeviceLinkStart> parseLoginApprovalStart(const json::Json& body);

toolkit::async::Future<std::optional<DeviceLinkStart>> startLoginApproval(AuthenticationAttempt attempt,
                                                                          std::string deviceName, std::string email,
                                                                          std::string deviceSecret);

}  // namespace korvel::app
