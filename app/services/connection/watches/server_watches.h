#pragma once

// The controller's wiring of the watches of the running service's server: the server family
// watch (IPv6 gained or lost) and the server node watch (the service moved to another node),
// which MyVPN::installServerFamilyWatch makes once and hooks to every services list.
//
//   MyVPN::installServerFamilyWatch();                 // at start-up
//   noteServerWatchesConnected(*service);               // after a successful connect
//
// Both watches live in MyVPN::state().watches.

#include <memory>
#include <string>

#include "app/models/active_service.h"
#include "app/services/connection/watches/server_node_watch.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// A successful connect of the service: the family watch (when installed) takes its family
// as the known one and, unless a split tunnel runs, the node watch (when installed) starts
// over for it. Waits for neither.
void noteServerWatchesConnected(const ActiveService& service);

// The node watch as the product makes it: the Draxo profile cache's invalidate and load
// (the cached host only for a profile of the current token owner) and the token owner.
std::shared_ptr<ServerNodeWatch> makeServerNodeWatch();

// The reconnect of a service whose server changed in a way its tunnel cannot take in place
// (the family watch's change, the Draxo driver's revision check): traced, then
// MyVPN::reconnectIfActive keeping a live Draxo tunnel it cannot replace.
toolkit::async::Future<bool> reconnectAfterServerChange(std::string serviceId);

// The receiver of every fresh services list (the backend client's services hook): feeds both
// watches with the active service, unless a split tunnel runs, without waiting.
void activeServicesObserver(const ActiveServiceList& services);

}  // namespace korvel::app
