/*
 * Turns the result of a refused split connect into translated text by matching its detail code,
 * and gives none for any code it does not match.
 */
#include "app/services/connection/split/split_connect_texts.h"

#include "app/services/connection/split/split_connect_codes.h"
#include "app/services/split_tunnel/split_tunnel_protocol_plan.h"

namespace korvel::app {

std::optional<std::string> splitConnectFailureText(const std::optional<ConnectResult>& result,
                                                   const toolkit::l10n::Localizations& texts) {
  // An empty result or detail ends here, so the dereferences below are valid.
  if (!result || result->reason != ConnectResultReason::platformRejected || !result->detail) return std::nullopt;
  if (*result->detail == kSplitExitLinkInvalid) return texts.tr("split_tunnel_exit_link_invalid");
  if (*result->detail == kSplitNoExitProtocol) return splitTunnelUnavailableText(texts);
  return std::nullopt;
}

}  // namespace korvel::app
