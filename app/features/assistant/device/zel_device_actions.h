#pragma once

// The assistant's device actions: reading the tunnel's state, confirming that it reached
// the state an action wanted, and switching the protocol through the home screen's hook.
// A device action counts as done only when the tunnel is seen in the expected state, so each
// ends with a bounded confirmation poll; every step re-checks the caller's test first.
//
//   std::optional<std::string> s = co_await readZelVpnStatus(reader);   // "connected", ...
//   bool up = co_await confirmZelDeviceState(ConnectionStatus::connected, isCurrent, reader);
//   std::optional<ZelProtocolFailure> f = co_await runZelSetProtocol(std::move(inputs));

#include <functional>
#include <optional>
#include <string>

#include "app/features/assistant/models/zel_outcomes.h"
#include "app/features/assistant/zel_home_hooks.h"
#include "app/models/active_service.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/protocols/connection_status.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using ZelStatusReader = std::function<toolkit::async::Future<ConnectionStatus>()>;

inline constexpr time::Duration kZelStatusReadBound = std::chrono::seconds(3);
inline constexpr time::Duration kZelConfirmPause = std::chrono::milliseconds(250);
inline constexpr time::Duration kZelProtocolSwitchBudget = std::chrono::seconds(240);
inline constexpr time::Duration kZelProtocolConfirmBound = std::chrono::seconds(30);
inline constexpr int kZelProtocolConfirmChecks = 1000;

// "connected", "connecting" or "disconnected"; none for another status, a failure or no
// answer within 3 s.
toolkit::async::Task<std::optional<std::string>> readZelVpnStatus(ZelStatusReader reader);

struct ZelConfirmBudget {
  int maxChecks = 60;
  time::Duration timeout = std::chrono::seconds(15);
};

// True when the expected status was read while the test held; each read is bounded by 3 s
// or by the time left, whichever is shorter, and a read that fails or does not answer ends
// the poll.
toolkit::async::Task<bool> confirmZelDeviceState(ConnectionStatus expected, CurrencyTest isCurrent,
                                                 ZelStatusReader reader, ZelConfirmBudget budget = {});

struct ZelSetProtocolInputs {
  // The service to fall back on when the action names none.
  std::function<std::optional<std::string>()> fallbackServiceId;
  // Whether the service may connect with the protocol.
  std::function<bool(const ActiveService&, VPNProtocolType)> available;
  CurrencyTest isCurrent;
  // The account's services, or none.
  std::function<toolkit::async::Future<std::optional<ActiveServiceList>>()> loadServices;
  // The action's parameters ("protocol", "service_id").
  json::Json parameters = json::Json::object();
  // The tunnel's status for a test of the caller's.
  std::function<toolkit::async::Future<ConnectionStatus>(CurrencyTest)> readStatus;
  // The home screen's handler; empty without a home screen.
  std::function<toolkit::async::Future<bool>(ZelProtocolSwitch)> switchProtocol;
};

// None on success: the home screen switched and the tunnel was seen connected within the
// 240 s of the run, with the page's ownership test and pending-cancellation each handed
// over exactly once.
toolkit::async::Task<std::optional<ZelProtocolFailure>> runZelSetProtocol(ZelSetProtocolInputs inputs);

// The translation key a protocol outcome shows.
const char* zelProtocolFailureKey(ZelProtocolFailure failure);

}  // namespace korvel::app
