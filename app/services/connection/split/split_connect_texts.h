#pragma once

// The translated text that tells the user why a split connect did not start, for the
// refusals a page shows rather than asks about:
//
//   if (!co_await MyVPN::connectSplitTunnel(services, rules)) {
//     if (std::optional<std::string> why = splitConnectFailureText(MyVPN::state().lastConnectResult, texts))
//       message = *why;   // "split_tunnel_exit_link_invalid"
//   }

#include <optional>
#include <string>

#include "app/services/call_results/connect_result.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// "split_tunnel_exit_link_invalid" for a split refused because an exit's client link cannot
// be read, splitTunnelUnavailableText for one refused because an exit offers no exit kind;
// none for any other result (the other refusals are questions to the user).
std::optional<std::string> splitConnectFailureText(const std::optional<ConnectResult>& result,
                                                   const toolkit::l10n::Localizations& texts);

}  // namespace korvel::app
