#pragma once

// The split connect of the relay routing rules page. It plans the split first: a split whose
// exits cannot be carried shows the unavailable text and starts nothing; one that changes the
// selected protocol asks with the protocol switch dialog. Then it asks the controller to
// connect the owned services with every rule (hidden relay rules included) and waits at most
// the page's bound (35 s); a time-out or an exception counts as a failure, and the connect
// itself goes on. A split that this device can only honour without its application rules is
// connected without them only after the user agreed. Nothing happens while a connect runs.
//
//   connectSplitFromPage(page.self()).ignore();

#include <memory>
#include <optional>

#include "app/services/protocols/vpn_protocol_type.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class SplitTunnelingPageState;

inline constexpr const char* kSplitAppRulesConfirmKey = "split-tunnel-app-rules-continue";

toolkit::async::Task<void> connectSplitFromPage(std::shared_ptr<SplitTunnelingPageState> page);

// The protocol the plan is made for: none while a split tunnel runs, else the selected one.
std::optional<VPNProtocolType> splitPlanCurrentProtocol();

}  // namespace korvel::app
