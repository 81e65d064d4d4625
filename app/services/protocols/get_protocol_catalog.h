#pragma once

// The backend's protocol catalogue: GET "/protocols" on the current API base address, with
// "X-Korvel-Draxo-Wire-Version: 1" while the native Draxo engine is not known to be missing.
// A backend without the endpoint (404) answers the WireGuard-only catalogue; any other
// refusal a failure with the reply's "message" (or the text of "unexpected_error").
//
//   DataOrFailure<VpnProtocolCatalog> answer = co_await getProtocolCatalog();

#include "app/services/call_results/data_or_failure.h"
#include "app/services/protocols/vpn_protocol_catalog.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

toolkit::async::Future<DataOrFailure<VpnProtocolCatalog>> getProtocolCatalog();

}  // namespace korvel::app
