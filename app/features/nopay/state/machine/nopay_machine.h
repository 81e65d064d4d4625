#pragma once

// NopayMachine: every change of the test drive's state, as pure functions
// (state, input, now) -> state, with no clock, timer or effect of its own. `now` is always
// the server-anchored time of the test drive's clock. The controller feeds it the server's
// answers, its one-second tick and local ends, and performs what a phase change means.
//
//   const NopayMachine& m = NopayMachine::standard();
//   NopayState s = m.onStarted(start);
//   s = m.onConnectIssued(s, connect, clock.now());
//   s = m.onConfirmed(s, confirm, clock.now());
//   s = m.tick(s, clock.now());                 // ends an expired test drive
//   std::optional<std::int64_t> left = m.remainingSeconds(s, clock.now());
//
// Limits (a limit has lapsed when now is not before it):
//   a connect lease         connectIssuedAt + leaseSeconds + leaseGrace (5 s): back to started
//   the start window        startExpiresAt: ended (abandoned)
//   the test drive's time   expiresAt + expiryGrace (5 s): ended (expired)
//   the bonus window        endedAt + bonusWindow (86400 s): a bonus session may still start
//
// Server statuses older than the last one applied (both with server_now) are ignored.

#include <chrono>
#include <cstdint>
#include <optional>

#include "app/features/nopay/api/client/nopay_error.h"
#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/features/nopay/models/replies/nopay_connect.h"
#include "app/features/nopay/models/replies/nopay_results.h"
#include "app/features/nopay/models/replies/nopay_start.h"
#include "app/features/nopay/models/replies/nopay_trial_status.h"
#include "app/features/nopay/state/machine/nopay_state.h"
#include "lib/time/clock.h"

namespace korvel::app {

// What the machine makes of a failed test-drive call: the trial is no longer this client's,
// the connect lease lapsed, the trial was revoked, or anything else (no change).
enum class NopayMachineError { unauthorized, leaseLapsed, revoked, other };
NopayMachineError machineErrorOf(NopayErrorCode code);

class NopayMachine {
 public:
  time::Duration leaseGrace = std::chrono::seconds(5);
  time::Duration expiryGrace = std::chrono::seconds(5);
  time::Duration bonusWindow = std::chrono::seconds(86400);

  // The one machine with the standard limits that the controller and the screens share.
  static const NopayMachine& standard();

  NopayState onStarted(const NopayStart& start) const;
  NopayState onConnectIssued(const NopayState& state, const NopayConnect& connect, time::WallTime now) const;
  NopayState onConfirmed(const NopayState& state, const NopayConfirm& confirm, time::WallTime now) const;
  NopayState onStatus(const NopayState& state, const TrialStatus& status, time::WallTime now) const;
  NopayState tick(const NopayState& state, time::WallTime now) const;
  NopayState onLocalEnd(const NopayState& state, NopayEndReason reason, time::WallTime at) const;
  NopayState onError(const NopayState& state, const NopayError& error, time::WallTime now) const;
  NopayState onError(const NopayState& state, NopayMachineError error, time::WallTime now) const;

  bool bonusWindowOpen(const NopayState& state, time::WallTime now) const;
  std::optional<std::int64_t> remainingSeconds(const NopayState& state, time::WallTime now) const;
};

}  // namespace korvel::app
