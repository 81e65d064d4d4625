#pragma once

// Which protocols of a service need their configuration installed again: protocols the
// backend's catalogue offers (by backend name) that the service carries no configuration
// for. Only services the user manages in the app and whose record is not a configuration
// summary are asked; for the others nothing is to reinstall.
//
//   for (VPNProtocolType kind : reinstallRequiredProtocols(service, catalogAvailableIds)) ...

#include <set>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/services/protocols/vpn_protocol_type.h"

namespace korvel::app {

// In catalogue order of the protocol kinds.
std::vector<VPNProtocolType> reinstallRequiredProtocols(const ActiveService& service,
                                                        const std::set<std::string>& catalogAvailableIds);

}  // namespace korvel::app
