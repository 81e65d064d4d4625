#pragma once

// SwitchHold: the handle of one switch or check hold, made by MyVPN::holdForSwitch and
// MyVPN::holdForCheck: the firewall hold's token or, when the runner refused, the app
// gate's token (or neither, when there was nothing to hold), the plan it was armed with, and
// the driver that was active when it was taken. Copies are the same hold: finishing one
// finishes them all.
//
//   SwitchHold hold = co_await MyVPN::holdForSwitch(service, VPNProtocolType::vless);
//   bool up = co_await hold.run([&] { return MyVPN::connectService(service, kind); });
//   co_await hold.rearm({.appOutside = true});     // the app may reach the backend now
//   co_await hold.finish(stillCurrent);            // once; later calls do nothing

#include <memory>
#include <optional>
#include <utility>

#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/hold/reconnect_hold_plan.h"
#include "app/services/protocols/vpn_protocol.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct SwitchHoldRearmOptions {
  // Renew even after finish, with excludeSelf on whatever the plan says.
  bool appOutside = false;
};

class SwitchHold {
 public:
  SwitchHold() = default;
  SwitchHold(std::optional<int> token, std::optional<int> gateToken, std::optional<ReconnectHoldPlan> plan,
             std::shared_ptr<VPNProtocol> driver)
      : token(token), gateToken(gateToken), plan(std::move(plan)), driver(std::move(driver)) {}

  std::optional<int> token;
  std::optional<int> gateToken;
  std::optional<ReconnectHoldPlan> plan;
  std::shared_ptr<VPNProtocol> driver;

  bool finished() const { return *_finished; }

  // With a token and a plan, and unless finished (or appOutside): the hold renewed with its
  // plan; false otherwise.
  toolkit::async::Future<bool> rearm(SwitchHoldRearmOptions options = {}) const;
  // Runs the action (answering a future) with the hold's token, else its gate token, so that
  // its backend requests pass the hold.
  template <class Action>
  auto run(Action&& action) const {
    return ReconnectHold::bypass(std::forward<Action>(action), token ? token : gateToken);
  }
  // The first call marks the hold finished and ends it (MyVPN::_finishSwitchHold); later
  // calls answer at once.
  toolkit::async::Future<void> finish(bool stillCurrent) const;
  // Whether the app itself is inside the firewall hold: never on this platform, where the
  // runner lets the app's own process through.
  bool appInsideHold() const { return false; }

 private:
  std::shared_ptr<bool> _finished = std::make_shared<bool>(false);
};

}  // namespace korvel::app
