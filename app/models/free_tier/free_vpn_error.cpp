/*
 * Turns a refusal of the free tier into a canonical reason code and picks the text a person sees
 * for it. fromBody reads the code from either of two reply shapes and passes it through canonical,
 * so later comparisons meet one spelling; the yes-or-no checks look the reason up in two fixed
 * tables. describeBlocked starts from the capabilities' blocked reason instead, and hands it to
 * describe unless it finds a text itself.
 */
#include "app/models/free_tier/free_vpn_error.h"

#include <array>
#include <limits>

#include "lib/json/members.h"

namespace korvel::app {

namespace {

// describe compares with the same literal to leave out the "free_error_" prefix, so a change here
// must be made there too.
constexpr std::string_view kOwnKeyReason = "linux_daemon_not_running";

// The size must match the entries: with one too few, the last element would be an empty view and
// isListedReason("") would become true.
constexpr std::array<std::string_view, 17> kListedReasons{
    "free_paused",          "free_client_outdated",          "free_pool_unavailable",
    "free_draxo_unavailable", "free_environment_disabled",   "free_domestic_policy_missing",
    "free_no_seats",        "free_session_other_device",     "free_exit_in_home_country",
    "free_validation",      "free_domestic_profile_mismatch", "free_notifications_required",
    "free_unavailable",     "free_sign_in_required",         "free_connect_unconfirmed",
    "free_network",         kOwnKeyReason,
};

constexpr std::array<std::string_view, 8> kUpgradeReasons{
    "free_no_seats",      "free_period_expired",    "free_notifications_required", "free_paused",
    "free_pool_unavailable", "free_draxo_unavailable", "free_environment_disabled",  "free_unavailable",
};

std::string textOr(const json::Json& object, const char* key) {
  const json::Json* v = json::presentMember(object, key);
  return v != nullptr && v->is_string() ? v->get<std::string>() : std::string();
}

}  // namespace

std::string FreeVpnError::canonical(std::string_view reason) {
  return reason == "free_session_active" ? std::string("free_session_other_device") : std::string(reason);
}

std::optional<FreeVpnError> FreeVpnError::fromBody(const json::Json& body) {
  if (!body.is_object()) return std::nullopt;
  if (const json::Json* inner = json::presentMember(body, "error"); inner != nullptr && inner->is_object()) {
    // A nested code that is not a text does not end the search: {"error": {"code": 5},
    // "error_code": "free_paused"} still gives "free_paused".
    if (const json::Json* code = json::presentMember(*inner, "code"); code != nullptr && code->is_string()) {
      FreeVpnError error{.reason = canonical(code->get_ref<const std::string&>()), .message = textOr(*inner, "message")};
      const std::optional<std::int64_t> retry = json::integerMember(*inner, "retry_after_s");
      // The range is checked before the cast to int; a delay outside it is dropped while the
      // refusal itself is kept.
      if (retry && *retry >= 0 && *retry <= std::numeric_limits<int>::max()) {
        error.retryAfterSeconds = static_cast<int>(*retry);
      }
      return error;
    }
  }
  const json::Json* code = json::presentMember(body, "error_code");
  // An "error_code" that is present but empty or not a text hides "code": {"error_code": "",
  // "code": "free_paused"} gives none.
  if (code == nullptr) code = json::presentMember(body, "code");
  if (code == nullptr || !code->is_string() || code->get_ref<const std::string&>().empty()) return std::nullopt;
  return FreeVpnError{.reason = canonical(code->get_ref<const std::string&>()), .message = textOr(body, "message")};
}

bool FreeVpnError::isListedReason(std::string_view reason) {
  for (std::string_view listed : kListedReasons) {
    if (listed == reason) return true;
  }
  return false;
}

bool FreeVpnError::suggestsUpgrade() const {
  for (std::string_view each : kUpgradeReasons) {
    if (each == reason) return true;
  }
  return false;
}

std::string FreeVpnError::describeBlocked(const std::optional<FreeVpnCapabilities>& capabilities,
                                          const toolkit::l10n::Localizations& texts) {
  const std::string reason = capabilities ? capabilities->blockedReason : std::string();
  if (reason.empty()) return texts.tr(kUnavailableKey);
  if (!isListedReason(reason)) {
    if (std::optional<std::string> message = capabilities->messageFor(reason, texts.languageCode())) return *message;
  }
  return FreeVpnError{.reason = reason}.describe(capabilities, texts);
}

}  // namespace korvel::app
