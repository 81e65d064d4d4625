#pragma once

// Loading the free page: the Russian entry mode preference, then (signed in) the capabilities;
// when they are ready the locations, the saved configuration and the routing presets at once,
// the rules kept on this device, and the route (the saved one, else the recommendations).
// Also the upsell for the route and adopting a configuration saved elsewhere.
//
//   startLoad(page);                                     // initState and the view's retry
//   bool adopted = co_await adoptServerConfig(page.self(), false);
//
// Every step after a wait goes on only while the page is current and the load is the newest.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/free_tier/state/free_vpn_page_state.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Starts a new load (older ones stop at their next step); `loading` stays as it is set.
void startLoad(FreeVpnPageState& page);
toolkit::async::Task<void> loadIssuedBody(std::shared_ptr<FreeVpnPageState> page, int generation);

// Resolves the capabilities' upsell for the purchase route in the background when it has
// price sums and was not resolved yet; applied while it is still the page's upsell.
void resolveRoute(FreeVpnPageState& page);

// Reads the saved configuration and, when it carries a revision other than the page's,
// adopts it: the revision alone with `revisionOnly`, else the whole configuration (typed
// domains of unsaved settings stay). True when it adopted something.
toolkit::async::Task<bool> adoptServerConfig(std::shared_ptr<FreeVpnPageState> page, bool revisionOnly);

// Takes the connection's record of the last save for this account: its revision and cities
// become the page's baseline, and the route when it differs.
void adoptOwnSave(FreeVpnPageState& page);

// The free split rules kept on this device for the owner while split tunnelling is per
// device only; none otherwise or on a preference failure.
toolkit::async::Task<std::optional<std::vector<json::Json>>> localFreeSplitRules(std::string owner);

}  // namespace korvel::app
