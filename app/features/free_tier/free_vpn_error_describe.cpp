/*
 * Tries the text sources one after another and returns at the first that has something; listed
 * reasons leave early through describeBlocked.
 */
#include "app/features/free_tier/free_vpn_error.h"

namespace korvel::app {

std::string FreeVpnError::describe(const std::optional<FreeVpnCapabilities>& capabilities,
                                   const toolkit::l10n::Localizations& texts) const {
  if (isListedReason(reason)) {
    // describeBlocked knows the listed reasons' keys; it reads the reason from capabilities.
    FreeVpnCapabilities blocked = capabilities.value_or(FreeVpnCapabilities{});
    // Only a copy is changed, so the caller's capabilities keep their own blocked reason while
    // this error's reason picks the text.
    blocked.blockedReason = reason;
    return describeBlocked(blocked, texts);
  }
  if (capabilities && !reason.empty()) {
    if (std::optional<std::string> text = capabilities->messageFor(reason, texts.languageCode())) return *text;
  }
  if (!message.empty()) return message;
  return texts.tr(kUnavailableKey);
}

}  // namespace korvel::app
