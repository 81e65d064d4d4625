#pragma once

// The protocol entries of a service that the configuration files page shows a card for, in
// display order: the entries the service allows, of a known kind other than Draxo (whose
// device profile never leaves the app), that list artefact kinds (files the page can fetch)
// or carry verified files. A service that is not a shared seat and whose own legacy base64
// configuration is a valid WireGuard profile, without a WireGuard entry of its own, gets a
// WireGuard entry holding that profile as its "peer1_conf" file.
//
//   for (const ServiceProtocol& entry : serviceProtocolsWithFiles(*service)) cards.push_back(card(entry));

#include <vector>

#include "app/models/active_service.h"
#include "app/models/service_protocol.h"

namespace korvel::app {

std::vector<ServiceProtocol> serviceProtocolsWithFiles(const ActiveService& service);

}  // namespace korvel::app
