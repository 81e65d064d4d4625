#pragma once

// FreeVpnError: the texts shown to users for the free tier's refusals.
//
//   std::string text = FreeVpnError::describeBlocked(caps, Localizations::of(context));
//
// describeBlocked: without a blocked reason, the text of "free_error_free_unavailable"; for
// a reason that is not one of the free tier's known reasons, the backend's own message in
// the current language when it sent one (else its language-neutral one); otherwise the
// known reason's own text ("free_error_" followed by the reason), and for an unknown
// reason without a message, the text of "free_error_free_unavailable". Never fails.

#include <string>
#include <string_view>

#include "app/features/free_tier/free_vpn_capabilities.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

class FreeVpnError {
 public:
  static constexpr const char* kUnavailableKey = "free_error_free_unavailable";

  static std::string describeBlocked(const FreeVpnCapabilities& capabilities,
                                     const toolkit::l10n::Localizations& texts);
  // The reasons the free tier knows, each with its own text "free_error_<reason>".
  static bool isKnownReason(std::string_view reason);
};

}  // namespace korvel::app
