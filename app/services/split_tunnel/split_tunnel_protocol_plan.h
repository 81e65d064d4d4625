#pragma once

// The split protocol plan: before the relay routing rules page starts a split connect, it
// asks whether the split's exits can be carried by the proxy engine at all and whether the
// connect changes the protocol the user had selected. A split always runs the proxy engine,
// so an exit whose service offers none of the exit kinds makes the split unavailable.
//
//   // current: none while a split tunnel already runs, else the selected protocol
//   SplitTunnelProtocolPlan plan = planSplitTunnelProtocol(current, rules, ownedServices);
//   switch (plan.outcome) {
//     case SplitTunnelProtocolOutcome::unavailable: message = splitTunnelUnavailableText(texts); break;
//     case SplitTunnelProtocolOutcome::switchesProtocol: ask with SplitTunnelProtocolSwitchDialog; break;
//     case SplitTunnelProtocolOutcome::keepsProtocol: connect; break;
//   }
//
// The plan is made afresh at every connect and never stored.

#include <optional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/relay_routing_rule.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/l10n/message_args.h"

namespace korvel::app {

enum class SplitTunnelProtocolOutcome {
  // Every exit's kind is the current protocol, or no protocol is current.
  keepsProtocol,
  // A protocol is current and some exit's kind differs from it: the page asks first.
  switchesProtocol,
  // There is no exit among the services, or an exit offers no exit kind.
  unavailable,
};

struct SplitTunnelProtocolPlan {
  SplitTunnelProtocolOutcome outcome = SplitTunnelProtocolOutcome::unavailable;
  // The protocol selected before the connect, as passed to the plan.
  std::optional<VPNProtocolType> currentProtocol;
  // The exit kind the split will use: the first that differs from the current protocol when
  // the outcome switches, else the first exit's; none when unavailable.
  std::optional<VPNProtocolType> exitProtocol;

  // The current protocol is set and is none of the exit kinds (it cannot carry a split).
  bool currentCannotExclude() const;

  friend bool operator==(const SplitTunnelProtocolPlan&, const SplitTunnelProtocolPlan&) = default;
};

// The exits are those of the split connect (the first service alone when the rules name
// none), the first service leading when it is one; an exit id that no service has is
// skipped; a later service with the same id replaces an earlier one.
SplitTunnelProtocolPlan planSplitTunnelProtocol(std::optional<VPNProtocolType> current,
                                                const std::vector<RelayRoutingRule>& rules,
                                                const ActiveServiceList& services);

// "split_tunnel_exclusions_unavailable" with "protocols": the display names of the exit
// kinds in their order, joined by ", ".
std::string splitTunnelUnavailableText(const toolkit::l10n::Localizations& texts);

// "split_tunnel_protocol_switch_body" with the plan's "exit" and "current", immediately
// followed by _notSupportedSuffix.
std::string splitTunnelProtocolSwitchText(const SplitTunnelProtocolPlan& plan,
                                          const toolkit::l10n::Localizations& texts);

// When the plan's current protocol cannot carry a split: a space and
// "split_tunnel_protocol_not_supported" with "current"; else the empty text.
std::string _notSupportedSuffix(const SplitTunnelProtocolPlan& plan, const toolkit::l10n::Localizations& texts);

// "exit" and "current": the display names of the plan's exit and current protocols (empty
// for none).
toolkit::l10n::Args _protocolArgs(const SplitTunnelProtocolPlan& plan);

}  // namespace korvel::app
