#pragma once

// FreeVpnError: a refusal of the free tier — the backend's, or the client's own when it
// stopped a free connect — as a reason code, the backend's message and a retry delay.
//
//   std::optional<FreeVpnError> refused = FreeVpnError::fromBody(body);
//   std::string text = refused->describe(caps, texts);
//   std::string blocked = FreeVpnError::describeBlocked(caps, texts);
//   if (refused->suggestsUpgrade()) offerPaidPlans();
//
// describe: a listed reason's own text ("free_error_" followed by the reason;
// "linux_daemon_not_running" is its own key); else the backend's trimmed message; else the
// capabilities' text for the reason in the current language; else the text of
// "free_error_free_unavailable". describeBlocked: without a blocked reason the generic text;
// an unlisted reason with a text of the capabilities that text; else describe of the reason.
// Never fails.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "app/models/free_tier/free_vpn_capabilities.h"
#include "lib/json/json.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

class FreeVpnError {
 public:
  // The reason code in its canonical form ("free_validation", "free_network", ...).
  std::string reason;
  // The backend's message; "" when none.
  std::string message;
  // How long the backend asks to wait before retrying, in seconds, when it said.
  std::optional<int> retryAfterSeconds;

  static constexpr const char* kUnavailableKey = "free_error_free_unavailable";

  // The refusal a response body names: the "error" object's "code" (any text, also empty),
  // "message" and "retry_after_s" (an integer of 0 or more); else the body's "error_code" (or
  // "code" when that is absent or null) when a non-empty text, with the body's "message";
  // none otherwise.
  static std::optional<FreeVpnError> fromBody(const json::Json& body);
  // "free_session_active" is "free_session_other_device"; any other reason as it is.
  static std::string canonical(std::string_view reason);

  std::string describe(const std::optional<FreeVpnCapabilities>& capabilities,
                       const toolkit::l10n::Localizations& texts) const;
  static std::string describeBlocked(const std::optional<FreeVpnCapabilities>& capabilities,
                                     const toolkit::l10n::Localizations& texts);
  // The seventeen reasons with a text of their own.
  static bool isListedReason(std::string_view reason);

  bool needsSignIn() const { return reason == "free_sign_in_required"; }
  bool otherDevice() const { return reason == "free_session_other_device"; }
  bool periodExpired() const { return reason == "free_period_expired"; }
  bool noSeats() const { return reason == "free_no_seats"; }
  bool notificationsRequired() const { return reason == "free_notifications_required"; }
  // A paid plan lifts the refusal: no seats, the period ran out, notifications required, the
  // free tier paused, no free capacity, Draxo cannot serve, switched off, or unavailable.
  bool suggestsUpgrade() const;

  // "FreeVpnError(" + reason + ")".
  std::string toString() const { return "FreeVpnError(" + reason + ")"; }
  friend std::ostream& operator<<(std::ostream& out, const FreeVpnError& error) { return out << error.toString(); }
  bool operator==(const FreeVpnError&) const = default;
};

}  // namespace korvel::app
