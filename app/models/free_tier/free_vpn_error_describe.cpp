/*
 * Picks the text for a refusal by trying the sources in a fixed order and returning the first one
 * found.
 */
#include "app/models/free_tier/free_vpn_error.h"

#include "lib/text/trim.h"

namespace korvel::app {

std::string FreeVpnError::describe(const std::optional<FreeVpnCapabilities>& capabilities,
                                   const toolkit::l10n::Localizations& texts) const {
  // Listed reasons return before the message is looked at, so backend wording cannot replace their
  // localised text.
  if (isListedReason(reason)) {
    return reason == "linux_daemon_not_running" ? texts.tr(reason) : texts.tr("free_error_" + reason);
  }
  if (const std::string_view trimmed = text::trim(message); !trimmed.empty()) return std::string(trimmed);
  if (capabilities) {
    if (std::optional<std::string> text = capabilities->messageFor(reason, texts.languageCode())) return *text;
  }
  return texts.tr(kUnavailableKey);
}

}  // namespace korvel::app
