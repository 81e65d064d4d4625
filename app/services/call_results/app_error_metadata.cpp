#include "app/services/call_results/app_error_metadata.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace korvel::app {

namespace {

constexpr std::array<std::string_view, 39> kAllowedCodes = {
    "unknown",
    AppErrorMetadata::kToolkitErrorCode,
    "unhandled_platform_error",
    "notification_initialization_failed",
    "play_consume_pending",
    "scope_unavailable",
    "configuration_failed",
    "configuration_unavailable",
    "cleanup_failed",
    "outcome_storage_failed",
    "os_submission_failed",
    "explanation_open_failed",
    "account_superseded",
    "auth_superseded",
    "session_persistence_failed",
    "rejected",
    "email_taken",
    "apple_email_missing",
    "not_signed_in",
    "provider_unavailable",
    "store_environment_unavailable",
    "store_quote_unavailable",
    "store_purchase_in_progress",
    "store_purchase_rejected",
    "checkout_processing",
    "services_auth",
    "services_timeout",
    "services_invalid_response",
    "configuration_superseded",
    "configuration_timeout",
    "configuration_invalid_response",
    "autofix_unavailable",
    "autofix_too_often",
    "net_hostLookupFailed",
    "net_connectionRefused",
    "net_certificateRejected",
    "net_handshakeInterrupted",
    "net_timedOut",
    "net_unreachable",
};

// The "state" values of a blocked rule that name its code.
constexpr std::array<std::string_view, 7> kBlockedRuleStates = {
    "scope_unavailable",  "configuration_failed",   "configuration_unavailable", "cleanup_failed",
    "outcome_storage_failed", "os_submission_failed", "explanation_open_failed",
};

constexpr std::array<std::string_view, 7> kAllowedWheres = {
    "unknown", "data_or_failure", "my_purch", "blocked_os_notice", "platform", "LocalNotifier.init",
    AppErrorMetadata::kToolkitErrorWhere,
};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// "http_" followed by a status 100 to 599.
bool isHttpCode(std::string_view code) {
  return code.size() == 8 && code.substr(0, 5) == "http_" && code[5] >= '1' && code[5] <= '5' &&
         code[6] >= '0' && code[6] <= '9' && code[7] >= '0' && code[7] <= '9';
}

const std::string* textAt(const json::Json& parameters, const char* key) {
  auto it = parameters.find(key);
  return it != parameters.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

json::Json valueAt(const json::Json& parameters, const char* key) {
  auto it = parameters.find(key);
  return it == parameters.end() ? json::Json() : *it;
}

json::Json rawCode(const json::Json& parameters, const std::string& source) {
  auto given = parameters.find("code");
  if (given != parameters.end() && !given->is_null()) return *given;
  if (source == "handled_failure") return valueAt(parameters, "error_code");
  if (source == "store_consume_after_delivery") return valueAt(parameters, "play_consume_pending");
  if (source == "blocked_rule") {
    const std::string* state = textAt(parameters, "state");
    if (state != nullptr && contains(kBlockedRuleStates, *state)) return *state;
  }
  return json::Json();
}

std::string whereOf(const json::Json& parameters, const std::string& source) {
  if (source == "handled_failure") return "data_or_failure";
  if (source == "store_consume_after_delivery") return "my_purch";
  if (source == "blocked_rule") return "blocked_os_notice";
  const std::string* where = textAt(parameters, "where");
  return where != nullptr && contains(kAllowedWheres, *where) ? *where : "unknown";
}

}  // namespace

std::string AppErrorMetadata::normalisedCode(const json::Json& code) {
  if (!code.is_string()) return "unknown";
  const auto& text = code.get_ref<const std::string&>();
  return contains(kAllowedCodes, text) || isHttpCode(text) ? text : "unknown";
}

json::Json AppErrorMetadata::forEvent(const std::string& eventName, const json::Json& parameters) {
  if (eventName != "app_error") return parameters;
  json::Json out = parameters.is_object() ? parameters : json::Json::object();
  const std::string* sourceText = textAt(out, "source");
  const std::string source = sourceText != nullptr ? *sourceText : std::string();
  out["code"] = normalisedCode(rawCode(out, source));
  out["where"] = whereOf(out, source);
  return out;
}

}  // namespace korvel::app
