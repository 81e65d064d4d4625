/*
 * Picks the text for a blocked free tier: the app's own translation for a listed reason, then the
 * backend's message, then a general one. Listed reasons therefore win over backend texts.
 */
#include "app/features/free_tier/free_vpn_error.h"

#include <array>

namespace korvel::app {

namespace {

constexpr std::string_view kOwnKeyReason = "linux_daemon_not_running";

// The size is written out and must grow with each new entry; a listed reason also needs its
// translation key.
constexpr std::array<std::string_view, 17> kListedReasons{
    "free_paused",          "free_client_outdated",          "free_pool_unavailable",
    "free_draxo_unavailable", "free_environment_disabled",   "free_domestic_policy_missing",
    "free_no_seats",        "free_session_other_device",     "free_exit_in_home_country",
    "free_validation",      "free_domestic_profile_mismatch", "free_notifications_required",
    "free_unavailable",     "free_sign_in_required",         "free_connect_unconfirmed",
    "free_network",         kOwnKeyReason,
};

}  // namespace

bool FreeVpnError::isListedReason(std::string_view reason) {
  for (std::string_view listed : kListedReasons) {
    if (listed == reason) return true;
  }
  return false;
}

std::string FreeVpnError::describeBlocked(const std::optional<FreeVpnCapabilities>& capabilities,
                                          const toolkit::l10n::Localizations& texts) {
  const std::string reason = capabilities ? capabilities->blockedReason : std::string();
  if (reason.empty()) return texts.tr(kUnavailableKey);
  if (isListedReason(reason)) {
    // The reason becomes part of the key, so "free_network" looks up "free_error_free_network";
    // kOwnKeyReason is its own key.
    return reason == kOwnKeyReason ? texts.tr(kOwnKeyReason) : texts.tr("free_error_" + reason);
  }
  // The capabilities are present here, since a non-empty reason can only have come from them.
  if (std::optional<std::string> message = capabilities->messageFor(reason, texts.languageCode())) return *message;
  return texts.tr(kUnavailableKey);
}

}  // namespace korvel::app
