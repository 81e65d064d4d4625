#pragma once

// The relay routing rules page's load: the per-device flag and the local copy of the rules
// for the current account, then the account's active services (free ones included) and its
// routing rules, one after the other. In per-device-only mode a local copy that decodes
// replaces the backend's rules; one that does not decode is ignored. Runs when the page
// starts, on a pull to refresh, after every backend change and when per-device-only mode is
// switched off; only the newest load's answer is shown.
//
//   loadRelayRules(page.self()).ignore();

#include <memory>

#include "platform/toolkit/async/task.h"

namespace korvel::app {

class SplitTunnelingPageState;

toolkit::async::Task<void> loadRelayRules(std::shared_ptr<SplitTunnelingPageState> page);

}  // namespace korvel::app
