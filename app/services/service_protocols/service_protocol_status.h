#pragma once

// ServiceProtocolStatus: the state of one protocol of a service, as the protocol screens
// show it: ready to connect, usable only by hand in an outside app, being configured by the
// backend, needing an app update or a reinstall, unavailable, or deprecated.
//
//   ServiceProtocolStatus s = serviceProtocolStatus(service, VPNProtocolType::wireguard, entry);
//   toString(s) == "ServiceProtocolStatus.ready"

#include <string>

#include "app/models/active_service.h"
#include "app/models/service_protocol.h"
#include "app/services/protocols/vpn_protocol_type.h"

namespace korvel::app {

enum class ServiceProtocolStatus { ready, manual, configuring, updateRequired, unavailable, deprecated, reinstallRequired };

// "ServiceProtocolStatus." and the member's name.
std::string toString(ServiceProtocolStatus status);

// The first rule that applies: PPTP is deprecated; a client artefact bundle that does not
// verify is unavailable (its schema supported) or needs an update; a configured kind is
// ready where this platform runs it, else manual; an entry with any artefact is manual; the
// service's preferred kind is configuring; anything else is unavailable.
ServiceProtocolStatus serviceProtocolStatus(const ActiveService& service, VPNProtocolType type,
                                            const ServiceProtocol& entry);

}  // namespace korvel::app
