#pragma once

// FreeConnectOutcome: what the free page's connect (FreeVpnConnection::connectDetailed)
// answers. Not connected without an error means the connect gave way: another one ran, or
// a newer intent, a sign-out or an account change took over, and the tunnel is as that left
// it.
//
//   FreeConnectOutcome got = co_await FreeVpnConnection::connectDetailed({3, 21}, policy, rules);
//   if (got.connected) ...
//   else if (got.error) show(got.error->reason, got.detail);   // "free_connect_unconfirmed", ...

#include <optional>
#include <string>

#include "app/models/free_tier/free_vpn_error.h"

namespace korvel::app {

struct FreeConnectOutcome {
  bool connected = false;
  std::optional<FreeVpnError> error;
  // The failure text of the connect attempt, with "free_connect_unconfirmed" after a connect
  // that answered false ("" when it left none).
  std::optional<std::string> detail;
};

}  // namespace korvel::app
