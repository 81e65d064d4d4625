#pragma once

// HomeIdentity: what a waiting operation of the home page captured before its first wait,
// so that after every wait it can tell whether its result still belongs on screen: the
// session (token presence and request scope), the account revision and token owner, and the
// selection (service id and protocol). The page adds its own sequence numbers and the
// mounted check (HomePageState::identityCurrent).
//
//   HomeIdentity identity = HomeIdentity::capture(selectedId, protocol);
//   co_await something;
//   if (!identity.accountCurrent()) co_return;

#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/protocols/vpn_protocol_type.h"

namespace korvel::app {

struct HomeIdentity {
  bool signedIn = false;
  AccountRequestScope scope;
  int accountRevision = 0;
  std::string tokenOwner;
  std::optional<std::string> serviceId;
  VPNProtocolType protocol = VPNProtocolType::korvelDraxo;

  static HomeIdentity capture(std::optional<std::string> serviceId, VPNProtocolType protocol);

  // Captured with a token: the scope is still current; without: still no token. And the
  // account revision and the token owner are unchanged.
  bool accountCurrent() const;
  bool selectionCurrent(const std::optional<std::string>& serviceId, VPNProtocolType protocol) const {
    return this->serviceId == serviceId && this->protocol == protocol;
  }
};

// A nested operation moves the counters its parent captured; these say which moves are the
// operation's own. An operation id is adopted when it is exactly one above the captured one;
// a controller operation revision when it equals the captured one or is one above it.
constexpr bool adoptsOperation(int captured, int seen) { return seen == captured + 1; }
constexpr bool adoptsRevision(int captured, int seen) { return seen == captured || seen == captured + 1; }

}  // namespace korvel::app
