#pragma once

// The calls of a signed-in device that completes a device link (a login approval or a QR
// sign-in of another device), through the bearer request of the sharing calls:
//
//   DataOrFailure<DeviceLinkInfo> info = co_await deviceLinkInfo(code);   // GET /device-link/info
//   DataOrFailure<> done = co_await approveDeviceLink(code, /*deny=*/false); // POST /device-link/approve
//   LoginMatchResult picked = co_await approveLoginMatch(code, "47");     // the same, with a number
//
// A code is checked against the code's shape before it goes into a request: one that is not
// a device-link code fails with "device_link_error_bad_code" and sends nothing. Refusals
// carry the texts of deviceLinkStatusMessage.

#include <optional>
#include <string>

#include "app/models/device_link_info.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

enum class LoginMatchOutcome { approved, mismatch, failed };

struct LoginMatchResult {
  LoginMatchOutcome outcome = LoginMatchOutcome::failed;
  // The failure's text; only for failed.
  std::string message;
};

// The code trimmed and in upper case.
std::string deviceLinkCode(std::string_view code);
// The translated text of a refusal: by the body's "error_code" (else "error") first, then by
// the status; none below 400.
std::optional<std::string> deviceLinkStatusMessage(int status, const json::Json& body);

toolkit::async::Future<DataOrFailure<DeviceLinkInfo>> deviceLinkInfo(std::string code);
toolkit::async::Future<DataOrFailure<>> approveDeviceLink(std::string code, bool deny);
toolkit::async::Future<LoginMatchResult> approveLoginMatch(std::string code, std::string matchCode);

}  // namespace korvel::app
