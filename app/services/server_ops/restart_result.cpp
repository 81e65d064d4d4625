#include "app/services/server_ops/restart_result.h"

#include <cmath>

#include "app/services/server_ops/change_ip_cooldown.h"
#include "lib/json/reader.h"
#include "lib/json/value_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// A member in text form ("" when absent or null).
std::string memberText(const json::Json& body, const char* key) {
  if (!body.is_object()) return {};
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : json::valueText(*it);
}

std::optional<std::int64_t> flooredNumber(const json::Json& value) {
  double number = 0;
  if (value.is_number()) {
    number = value.get<double>();
  } else if (value.is_string()) {
    json::Result<json::Json> parsed = json::parse(text::trim(value.get_ref<const std::string&>()));
    if (!parsed.ok() || !parsed.value().is_number()) return std::nullopt;
    number = parsed.value().get<double>();
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(number)) return std::nullopt;
  return static_cast<std::int64_t>(std::floor(number));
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

RestartStatus RestartStatus::fromJson(const json::Json& data) {
  RestartStatus status;
  if (!data.is_object()) return status;
  status.state = memberText(data, "state");
  if (auto it = data.find("elapsed_seconds"); it != data.end()) status.elapsedSeconds = flooredNumber(*it);
  if (auto it = data.find("error_code"); it != data.end() && it->is_string()) status.errorCode = it->get<std::string>();
  return status;
}

std::optional<RestartStatus> parseRestartStatusResponse(int status, const json::Json& body) {
  if (status != 200 || !body.is_object() || memberText(body, "status") != "success") return std::nullopt;
  auto data = body.find("data");
  if (data == body.end() || !data->is_object()) return std::nullopt;
  return RestartStatus::fromJson(*data);
}

bool isRestartRunningRefusal(const json::Json& body) {
  return body.is_object() && memberText(body, "error_code") == "vpn_restart_in_progress";
}

}  // namespace korvel::app
