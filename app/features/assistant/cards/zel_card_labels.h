#pragma once

// The texts of an assistant action card: its title and description (a protocol switch the
// server left untitled is named after its protocol), the pay button's label, the main
// button's label and the status line.
//
//   zelCardTitle(texts, action)        // "Switch to WireGuard" for an untitled switch
//   zelPayLabel(texts, action)         // "Pay with PayPal", else "Pay"
//   zelCardStatusText(texts, action)   // "Failed: Not enough balance"

#include <optional>
#include <string>

#include "app/features/assistant/models/zel_action.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// The display name of an "app_set_protocol" action's known protocol; none otherwise.
std::optional<std::string> zelCardProtocolName(const ZelAction& action);
// The server's title unless it is blank and the action names a protocol.
std::string zelCardTitle(const toolkit::l10n::Localizations& texts, const ZelAction& action);
std::string zelCardDescription(const toolkit::l10n::Localizations& texts, const ZelAction& action);
// "zel_pay_with.<method>" for a known payment method, else "zel_payment".
std::string zelPayLabel(const toolkit::l10n::Localizations& texts, const ZelAction& action);
// The pending action's main button: "zel_confirm", "zel_connect", "zel_disconnect",
// "zel_set_protocol" or "zel_open" (a key).
std::string zelCardMainKey(const ZelAction& action);
// "zel_status_<status>" ("pending" reads as "expired"), with the server's reason for a
// rejected action.
std::string zelCardStatusText(const toolkit::l10n::Localizations& texts, const ZelAction& action);

}  // namespace korvel::app
