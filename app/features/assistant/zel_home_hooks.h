#pragma once

// What the assistant reaches of the mounted home page. The home page publishes both hooks
// while it is mounted; with no home page they are empty and the assistant treats that as
// not available (a protocol switch then fails).
//
//   if (zelSwitchProtocolHook) ok = co_await zelSwitchProtocolHook(request);
//   std::optional<std::string> id = zelSelectedServiceIdHook ? zelSelectedServiceIdHook() : std::nullopt;

#include <functional>
#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// One protocol switch the assistant's device action asks of the home page.
struct ZelProtocolSwitch {
  // The service, as a fresh service list has it.
  ActiveServicePtr service;
  VPNProtocolType protocol = VPNProtocolType::korvelDraxo;
  // Whether the assistant's action is still the one that asked.
  std::function<bool()> originIsCurrent;
  // The page hands over its own ownership check of the switch, and a way to cancel a
  // pending switch, as soon as it has them.
  std::function<void(std::function<bool()>)> onOwnershipCaptured;
  std::function<void(std::function<void()>)> onPendingCancellationCaptured;
};

// Completes with true when the page took the switch; false when it refused or failed.
inline std::function<toolkit::async::Future<bool>(ZelProtocolSwitch)> zelSwitchProtocolHook;

// The home page's selected service id, or none.
inline std::function<std::optional<std::string>()> zelSelectedServiceIdHook;

}  // namespace korvel::app
