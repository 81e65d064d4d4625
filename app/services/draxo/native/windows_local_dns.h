#pragma once

// WindowsLocalDns: the user's local DNS entries added to a Draxo start's options, so that
// names of the local network resolve through the local resolver while the tunnel runs.
//
//   EncodableMap options = WindowsLocalDns::startOptions(std::move(options), scope, payload);
//
// The entries go as "local_dns" inside the options' "features" JSON text. The options come
// back unchanged for a free profile, a test device ("c0b0c0b0..."), a scope without owner
// or when no entry is configured; this build has no local DNS settings, so nothing is
// configured. Fails with AccountRequestSuperseded when the scope is no longer current.

#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "platform/toolkit/channels/encodable_value.h"

namespace korvel::app {

class WindowsLocalDns {
 public:
  static toolkit::channels::EncodableMap startOptions(toolkit::channels::EncodableMap options,
                                                      const AccountRequestScope& scope, const json::Json& payload);
};

}  // namespace korvel::app
