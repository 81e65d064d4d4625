#pragma once

// The tunnel restart after a location split save: when the split was stored but the running
// tunnel did not come back with the new routes, the page stops the tunnel, fetches the
// service again (so the new split reaches it) and connects it anew; up to two tries of 85 s,
// 2 s apart. The page's "location_split_connect" button runs it again after a failure.
//
//   bool back = co_await reconnectAfterSave(page);
//   bool up = co_await restartTunnelAfterSave(id, VPNProtocolType::korvelDraxo, services, true);

#include <functional>
#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/pages/settings/location_split/state/location_split_state.h"
#include "app/services/protocols/connection_status.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct SplitTunnelRestartBounds {
  time::Duration tryLimit = std::chrono::seconds(85);
  int tries = 2;
  time::Duration pauseBetweenTries = std::chrono::seconds(2);
  time::Duration stopWait = std::chrono::seconds(12);
  time::Duration settle = std::chrono::milliseconds(350);
  time::Duration servicesFetch = std::chrono::seconds(10);
  time::Duration secondFetchAfter = std::chrono::milliseconds(450);
  time::Duration connect = std::chrono::seconds(55);
  time::Duration connectedWait = std::chrono::seconds(25);
  time::Duration statusPoll = std::chrono::milliseconds(250);
};

// The fall-back restart of the page's reconnectServiceId (the action of its reconnect
// button): true when the tunnel is back (the page then closes with its saved
// configuration); on failure the footer shows "location_split_reconnect_failed". A page
// that lost its currency ends quietly with false.
toolkit::async::Task<bool> reconnectAfterSave(LocationSplitPageState& page);

// One try: picks the service (a copy marked for split tunnelling when forceSplit is set),
// stops a running tunnel and waits for it to report disconnected, fetches the service anew,
// connects it (Draxo when forced or marked for split tunnelling) and waits for connected.
toolkit::async::Task<bool> restartTunnelAfterSave(std::string serviceId, VPNProtocolType protocol,
                                                  ActiveServiceList services, bool forceSplit,
                                                  SplitTunnelRestartBounds bounds = {});

// Reads the tunnel status every poll period until `test` holds (true) or `limit` ran out
// (false).
toolkit::async::Task<bool> waitForTunnelStatus(std::function<bool(ConnectionStatus)> test, time::Duration limit,
                                               time::Duration poll = std::chrono::milliseconds(250));

}  // namespace korvel::app
