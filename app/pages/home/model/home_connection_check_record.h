#pragma once

// HomeConnectionCheckRecord: what the home page captured when it opened one connection check:
// the account scope, the selection (the very service object and the protocol), the service a
// connect would really use and the protocol the check judges, its check number and the
// controller's operation revision. The page's tests (HomePageState::_checkSessionCurrent and
// _checkCurrent) compare it with the page as it is now, so that an older check never acts on
// a page that moved on.

#include <optional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/protocols/vpn_protocol_type.h"

namespace korvel::app {

struct HomeConnectionCheckRecord {
  AccountRequestScope scope;
  ActiveServicePtr selected;
  VPNProtocolType protocol = VPNProtocolType::korvelDraxo;
  ActiveServicePtr resolved;
  VPNProtocolType checkProtocol = VPNProtocolType::korvelDraxo;
  int checkNumber = 0;
  int controllerRevision = 0;

  // The resolved service's id, else the selected one's, else "".
  std::string serviceId() const {
    if (resolved) return resolved->id();
    return selected ? selected->id() : std::string();
  }
  // The selected service's and then the resolved service's IPv4 and IPv6 addresses, trimmed,
  // without empty ones and without repeats.
  std::vector<std::string> expectedExitIps() const;
};

}  // namespace korvel::app
