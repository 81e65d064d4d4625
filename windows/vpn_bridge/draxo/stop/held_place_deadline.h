#pragma once

// How long a moved tunnel's kept place (draxo/stop/draxo_stop.h) waits for the start that
// was to follow: a move whose start never comes (the app gave it up before asking) must not
// leave the machine's traffic held in an adapter nobody reads. When the wait ends with the
// place still held, the place is given up whole, as a plain disconnect gives it up.
//
//   ArmHeldPlaceDeadline(bridge);     // a stop kept the place (under engineLock)
//   DisarmHeldPlaceDeadline(bridge);  // a start took it over, or it was given up
//   CloseHeldPlaceDeadline(bridge);   // the shutdown, before it takes engineLock
//
// The deadline fires on a thread of the bridge's timer queue, which then takes engineLock;
// without a timer port the place waits for the next start, disconnect or the shutdown.

#include "windows/vpn_bridge/draxo/held_place/held_place_state.h"

namespace korvel::runner {

class VpnBridge;

void ArmHeldPlaceDeadline(VpnBridge& bridge);
void DisarmHeldPlaceDeadline(VpnBridge& bridge);
void CloseHeldPlaceDeadline(VpnBridge& bridge);

}  // namespace korvel::runner
