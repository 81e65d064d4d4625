#pragma once

// FreeVpnError: the texts shown to users for the free tier's refusals.
//
//   std::string text = FreeVpnError::describeBlocked(caps, Localizations::of(context));
//
// describeBlocked: without a blocked reason, the text of "free_error_free_unavailable"; for
// a reason that is not one of the free tier's listed reasons, the backend's own text for it
// in the current language (else in English) when it sent one; otherwise the listed reason's
// own text ("free_error_" followed by the reason; "linux_daemon_not_running" is its own
// key), and for an unlisted reason without a text, "free_error_free_unavailable". Never fails.

#include <optional>
#include <string>
#include <string_view>

#include "app/features/free_tier/free_vpn_capabilities.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// A refusal of the free tier: its reason code ("free_validation", "free_network", ...), the
// backend's message ("" when none) and how long to wait before retrying, when it said.
class FreeVpnError {
 public:
  std::string reason;
  std::string message;
  std::optional<int> retryAfterSeconds;

  static constexpr const char* kUnavailableKey = "free_error_free_unavailable";

  static std::string describeBlocked(const std::optional<FreeVpnCapabilities>& capabilities,
                                     const toolkit::l10n::Localizations& texts);
  // The text shown for this error: a listed reason's own text; else the backend's text for
  // the reason in the current language (from the capabilities); else the error's own
  // message; else the text of "free_error_free_unavailable".
  std::string describe(const std::optional<FreeVpnCapabilities>& capabilities,
                       const toolkit::l10n::Localizations& texts) const;
  // The reasons with a text of their own.
  static bool isListedReason(std::string_view reason);
};

}  // namespace korvel::app
