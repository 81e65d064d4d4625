#include "app/services/server_ops/restart_result.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "app/services/server_ops/change_ip_cooldown.h"
#include "lib/json/value_text.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

namespace {

// A member in text form ("" when absent or null).
std::string memberText(const json::Json& body, const char* key) {
  if (!body.is_object()) return {};
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : json::valueText(*it);
}

// The floor of a finite number inside the 64-bit range, else none.
std::optional<std::int64_t> floored(double number) {
  if (!std::isfinite(number)) return std::nullopt;
  const double down = std::floor(number);
  // 2^63 is exactly representable; every double below it converts without overflow.
  if (down < -9223372036854775808.0 || down >= 9223372036854775808.0) return std::nullopt;
  return static_cast<std::int64_t>(down);
}

}  // namespace

RestartStartResult parseRestartStartResponse(int status, const json::Json& body,
                                             const std::optional<std::string>& retryAfter) {
  const json::Json none;
  const json::Json& map = body.is_object() ? body : none;
  const std::string code = memberText(map, "error_code");
  if (status == 200 && memberText(map, "status") == "success") return RestartStartResult::of(RestartStartOutcome::accepted);
  if (status == 409) {
    if (code == "vpn_restart_in_progress") return RestartStartResult::of(RestartStartOutcome::alreadyRunning);
    if (code == "vpn_operation_in_progress") return RestartStartResult::of(RestartStartOutcome::otherOperation);
    if (code == "vpn_not_ready" || code == "service_not_active") {
      return RestartStartResult::of(RestartStartOutcome::notReady);
    }
    return RestartStartResult::of(RestartStartOutcome::unavailable);
  }
  if (status == 429) return {RestartStartOutcome::tooSoon, parseRetryAfterSeconds(map, retryAfter)};
  if (code == "vpn_restart_failed") return RestartStartResult::of(RestartStartOutcome::restartFailed);
  return RestartStartResult::of(RestartStartOutcome::unavailable);
}

std::optional<std::int64_t> RestartStatus::_intOrNull(const json::Json& value) {
  if (value.is_null() || value.is_boolean()) return std::nullopt;
  if (value.is_number_unsigned()) {
    const std::uint64_t n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number()) return floored(value.get<double>());
  const std::string text = value.is_string() ? value.get<std::string>() : json::valueText(value);
  const std::string_view trimmed = text::trim(text);
  if (trimmed == "Infinity" || trimmed == "-Infinity" || trimmed == "NaN") {
    throw toolkit::async::StateError("not a finite number: " + std::string(trimmed));
  }
  const std::optional<double> number = text::realNumber(trimmed);
  if (!number) return std::nullopt;
  return floored(*number);
}

RestartStatus RestartStatus::fromJson(const json::Json& data) {
  RestartStatus status;
  if (!data.is_object()) return status;
  status.state = memberText(data, "state");
  if (auto it = data.find("elapsed_seconds"); it != data.end()) status.elapsedSeconds = _intOrNull(*it);
  if (auto it = data.find("error_code"); it != data.end() && !it->is_null()) status.errorCode = memberText(data, "error_code");
  return status;
}

std::optional<RestartStatus> parseRestartStatusResponse(int status, const json::Json& body) {
  if (status != 200 || !body.is_object() || memberText(body, "status") != "success") return std::nullopt;
  auto data = body.find("data");
  if (data == body.end() || !data->is_object()) return std::nullopt;
  try {
    return RestartStatus::fromJson(*data);
  } catch (const toolkit::async::StateError&) {
    return std::nullopt;  // a status whose numbers cannot be read is no status
  }
}

bool isRestartRunningRefusal(const json::Json& body) {
  return body.is_object() && memberText(body, "error_code") == "vpn_restart_in_progress";
}

}  // namespace korvel::app
