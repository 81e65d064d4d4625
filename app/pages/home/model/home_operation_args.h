#pragma once

// The named arguments of the home page's tunnel operations. Callers pass their own tests
// and adoption hooks so that a chain of nested operations stays current from the outermost
// caller down.

#include <functional>
#include <optional>

#include "app/models/active_service.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/connection/disconnect_source.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// Told each value this operation adopts as its own (an operation id or a revision).
using AdoptHook = std::function<void(int)>;
// A cancel of one phase of a pending operation; completes when the cancel has settled.
using PendingCancel = std::function<toolkit::async::Future<void>()>;
// Handed a cancel action and a test that answers whether that phase is still pending.
using PendingAttemptHook = std::function<void(PendingCancel cancel, CurrencyTest isPending)>;
// A stop captured for one operation: runs once with the given source and tells the revision it
// adopts; answers whether the engine confirmed the stop.
using CapturedStop = std::function<toolkit::async::Future<bool>(DisconnectSource, AdoptHook)>;

struct HomeConnectArgs {
  // Must be the selected service; without it the selected service is refreshed first.
  ActiveServicePtr service;
  std::optional<VPNProtocolType> protocol;
  bool userInitiated = false;
  bool silent = false;
  CurrencyTest isCurrent;
  CurrencyTest ownerCurrent;
  AdoptHook onOwnIntent;
  AdoptHook onOwnOperation;
  PendingAttemptHook onPendingAttempt;
};

struct HomeWaitArgs {
  CurrencyTest isCurrent;
  CurrencyTest ownerCurrent;
  CapturedStop capturedStop;
  AdoptHook onOwnIntent;
  AdoptHook onOwnOperation;
  PendingAttemptHook onPendingAttempt;
  // Unset: the watchdog bound for the running tunnel (split or not).
  std::optional<time::Duration> timeout;
};

struct HomeDisconnectArgs {
  DisconnectSource source = DisconnectSource::user;
  CapturedStop capturedStop;
  CurrencyTest isCurrent;
  bool keepReconnectHold = false;
  AdoptHook onOwnIntent;
  AdoptHook onOwnOperation;
};

}  // namespace korvel::app
