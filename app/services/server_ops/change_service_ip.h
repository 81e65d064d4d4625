#pragma once

// changeServiceIp: asks the backend for a new public IP address of a service's server,
// POST "/services/<id>/change-ip" without a body as a bearer request. Never throws, and its
// result is no handled failure: a refusal is one of the result's shapes.
//
//   ChangeIpResult r = co_await changeServiceIp("42");
//   if (r.cooldown && r.retryAfterSeconds) showCountdown(*r.retryAfterSeconds);
//
// 200: success. Another 2xx: the body's "message" or "Unexpected response". A 401 refreshes
// the token once and repeats once. A refusal "change_ip_too_soon": cooldown with the wait of
// the body's "retry_after_seconds" or the "retry-after" header; a running restart: the
// translated "restart_vpn_running_other_action"; otherwise the body's "message", else the
// error's own text.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct ChangeIpResult {
  bool success = false;
  bool cooldown = false;
  // Only with cooldown, and there only when the backend named a positive wait.
  std::optional<std::int64_t> retryAfterSeconds;
  // Only for a failure: a text for the user.
  std::optional<std::string> message;

  static const ChangeIpResult& succeeded();
  static ChangeIpResult tooSoon(std::optional<std::int64_t> seconds) { return {false, true, seconds, std::nullopt}; }
  static ChangeIpResult failure(std::string message) { return {false, false, std::nullopt, std::move(message)}; }
  bool operator==(const ChangeIpResult&) const = default;
};

toolkit::async::Task<ChangeIpResult> changeServiceIp(std::string serviceId);

}  // namespace korvel::app
