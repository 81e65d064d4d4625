#pragma once

// The texts the sharing calls show for the statuses the backend refuses them with, given the
// status and the unwrapped body; none where the general rule applies (the body's "message",
// else the status's text). Translated.
//
//   claimStatusMessage(410, body) == tr("accept_expired")
//   shareInviteStatusMessage(409, {{"error_code", "share_limit"}}) == tr("share_limit_reached")

#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

// Preview and claim of an invitation: 403 "accept_email_mismatch", 404 "accept_invalid",
// 410 "accept_expired", 409 by the body's "error_code": containing "self" or "own"
// "accept_own", else containing "exists" or "already" "accept_already", else "accept_limit".
std::optional<std::string> claimStatusMessage(int status, const json::Json& body);

// A new invitation: only 409, "share_limit_reached" for the code "share_limit", else
// "share_service_inactive".
std::optional<std::string> shareInviteStatusMessage(int status, const json::Json& body);

// The text form of the body's "error_code"; empty when it is absent.
std::string shareErrorCode(const json::Json& body);

}  // namespace korvel::app
