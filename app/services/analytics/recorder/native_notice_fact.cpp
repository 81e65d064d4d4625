#include "app/services/analytics/recorder/native_notice_fact.h"

#include <array>
#include <string_view>

#include "app/services/call_results/app_error_metadata.h"
#include "lib/crypto/uuid.h"

namespace korvel::app {

namespace {

constexpr std::array<std::string_view, 7> kStates = {
    "permission_denied",   "permission_unknown",    "os_submitted",           "os_submission_failed",
    "explanation_requested", "explanation_opened", "explanation_open_failed"};

bool isOwnerId(std::string_view owner) {
  if (owner.empty() || owner.size() > 19 || owner.front() < '1' || owner.front() > '9') return false;
  for (char c : owner) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool isKnownState(std::string_view state) {
  for (std::string_view known : kStates) {
    if (known == state) return true;
  }
  return false;
}

}  // namespace

std::optional<json::Json> nativeNoticeFactRecord(const std::string& eventId, const std::string& owner,
                                                 const std::string& state, std::int64_t ts) {
  if (!isOwnerId(owner) || !crypto::isStandardUuidText(eventId) || ts <= 0 || !isKnownState(state)) {
    return std::nullopt;
  }
  const bool failure = state == "os_submission_failed" || state == "explanation_open_failed";
  const std::string name = failure ? "app_error" : "ui_action";
  json::Json props = json::Json::object();
  props["action"] = "blocked_os_notification";
  props["source"] = "blocked_rule";
  props["state"] = state;
  if (std::string_view(state).ends_with("_failed")) props["reason"] = state;
  json::Json record = json::Json::object();
  record["event_id"] = eventId;
  record["ts"] = ts;
  record["name"] = name;
  record["props"] = AppErrorMetadata::forEvent(name, props);
  return record;
}

}  // namespace korvel::app
