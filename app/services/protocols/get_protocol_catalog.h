#pragma once

// The backend's protocol catalogue: a public GET "/protocols" below the current API base
// (no token, nothing refreshed; it may run signed out), with "X-Korvel-Draxo-Wire-Version: 1"
// when the runner's native Draxo engine answers that it is there.
//
//   DataOrFailure<VpnProtocolCatalog> answer = co_await getProtocolCatalog();
//
// A success envelope with an object "data" is the catalogue; a backend without the endpoint
// (404) answers the WireGuard-only catalogue. Every other ending is a recorded failure: an
// answer of another shape the body's "message" (else the translated "unexpected_error"),
// another refused status that status's text (MyAPI::_getErrorMessage), an error without an
// answer (the network, an answer over the bound) the error's own text.

#include <cstddef>

#include "app/services/call_results/data_or_failure.h"
#include "app/services/protocols/vpn_protocol_catalog.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// The bound of the catalogue's answer: a few dozen definitions of short texts fit many
// times over.
inline constexpr std::size_t kProtocolCatalogReplyBytes = 128 * 1024;

toolkit::async::Future<DataOrFailure<VpnProtocolCatalog>> getProtocolCatalog();

}  // namespace korvel::app
