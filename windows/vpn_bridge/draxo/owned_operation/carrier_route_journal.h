#pragma once

// The carrier host routes of Draxo starts, kept under the product's registry key from just
// before each route is made until it is deleted, so that a run that never got to delete
// them (the process was killed) does not leave them for good: the next run's start-up
// removes them, and so does its next connect before it routes its own carriers.
//
//   HKEY_LOCAL_MACHINE\SOFTWARE\KorvelVPN  "DraxoCarrierRoutes"  REG_MULTI_SZ
//     one route a string: "<address> <interface LUID>" or "<address> <interface LUID> <next hop>"
//
//   JournalCarrierRoute(registry, route);             // before AddInterfaceRoute
//   ForgetJournalledCarrierRoutes(registry, {route});  // deleted, or it was not ours after all
//   RemoveJournalledCarrierRoutes(ip, registry);       // start-up: what an earlier run left
//
// The record is read with a bounded buffer; an entry that does not have this form is
// dropped. Write errors are not fatal: the route is then made without a record, as before.

#include <cstddef>
#include <vector>

#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/registry/registry_port.h"
#include "windows/vpn_bridge/draxo/owned_operation/draxo_tunnel_record.h"

namespace korvel::runner {

inline constexpr const char* kCarrierRoutesValue = "DraxoCarrierRoutes";
// Room for far more carriers than a start ever has, as UTF-16 with the list's zeros.
inline constexpr std::size_t kCarrierRoutesReadBytes = 8192;

// The journalled routes, in the order they were journalled; empty when there is no record or
// it cannot be read.
std::vector<CarrierRoute> ReadCarrierRouteJournal(const platform::win::RegistryPort& registry);
// Adds the route to the record (once).
void JournalCarrierRoute(platform::win::RegistryPort& registry, const CarrierRoute& route);
// Takes these routes out of the record; the value goes when nothing is left.
void ForgetJournalledCarrierRoutes(platform::win::RegistryPort& registry, const std::vector<CarrierRoute>& routes);
// Deletes every journalled route (one that is gone already counts as deleted) and keeps in
// the record only those whose deletion failed. Answers the routes it deleted.
std::vector<CarrierRoute> RemoveJournalledCarrierRoutes(platform::win::IpHelperPort& ip,
                                                        platform::win::RegistryPort& registry);

}  // namespace korvel::runner
