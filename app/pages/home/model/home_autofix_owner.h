#pragma once

// HomeAutofixOwner: what the home page and the account looked like when one trouble-shooter
// flow (or one reconnect advice of the connection check) began, and what that flow knows as
// its own since: the service and protocol the page must still show, and the controller's
// operation revision it made itself. The page's tests (HomePageState::_autofixSameFlow,
// _autofixContextCurrent, _autofixCurrent) compare it with the page as it is now; as soon
// as the user or another flow moved anything, the flow stops without touching the tunnel.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/connection/disconnect_source.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class AutofixController;

struct HomeAutofixOwner {
  DisconnectSource source = DisconnectSource::autofix;
  // The page's user-action number after this owner bumped it.
  int flow = 0;
  int accountRevision = 0;
  std::string tokenOwner;
  std::string targetServiceId;
  VPNProtocolType targetProtocol = VPNProtocolType::korvelDraxo;
  std::string expectedServiceId;
  VPNProtocolType expectedProtocol = VPNProtocolType::korvelDraxo;
  // The controller's operation revision the flow knows as its own.
  int controllerRevision = 0;
  AccountRequestScope scope;
  // The controller's conditional stop of the tunnel as it was at creation; runs once.
  std::function<toolkit::async::Future<bool>()> stop;
  // What the trouble-shooter's measurement found: whether the tunnel carried traffic (none
  // while unmeasured), and whether the backend reported everything in order ("all_ok").
  std::optional<bool> measuredTunnelTraffic;
  bool backendAllOk = false;
  // The trouble-shooter controller of this flow (none for the connection check's reconnect).
  std::weak_ptr<AutofixController> controller;

  bool checkReconnect() const { return source == DisconnectSource::checkReconnect; }
  // "check" for the connection check's reconnect, else "autofix" (the trace lines' prefix).
  const char* traceName() const { return checkReconnect() ? "check" : "autofix"; }
};
using HomeAutofixOwnerPtr = std::shared_ptr<HomeAutofixOwner>;

}  // namespace korvel::app
