#pragma once

// NopayState: everything the client knows of its test drive, as one value. Only the state
// machine (NopayMachine) makes new ones; readers keep copies. A change is a copy with some
// fields replaced: `phase`, `sessionNo` and `leaseSeconds` always hold a value, every other
// field may be none.
//
//   NopayState s = NopayMachine::standard().onStarted(start);
//   s.toString() == "NopayState(started trial=42 session=1 expires=null ended=null)"

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/features/nopay/models/replies/nopay_trial_status.h"
#include "app/features/nopay/state/machine/nopay_phase.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct NopayState {
  static constexpr std::int64_t kDefaultLeaseSeconds = 90;

  NopayPhase phase = NopayPhase::none;
  std::optional<std::int64_t> trialId;
  std::optional<NopayFlow> flow;
  // 1 at first; one more for each reconnection in the bonus window.
  std::int64_t sessionNo = 1;
  // The last server status applied (one status is one answer: compared by identity).
  std::shared_ptr<const TrialStatus> status;
  // Until when a started test drive may be picked and connected.
  std::optional<time::WallTime> startExpiresAt;
  // The connect issued for the route being connected.
  std::optional<std::string> connectRequestId;
  std::optional<time::WallTime> connectIssuedAt;
  std::int64_t leaseSeconds = kDefaultLeaseSeconds;
  // A prepared (parallel, not yet used) pair connect.
  std::optional<std::string> preparedRequestId;
  std::optional<time::WallTime> preparedIssuedAt;
  std::optional<time::WallTime> expiresAt;
  // Seconds left while paused.
  std::optional<std::int64_t> pausedRemainingS;
  std::optional<time::WallTime> endedAt;
  std::optional<NopayEndReason> endReason;

  // "NopayState(<phase> trial=<id> session=<n> expires=<ISO time> ended=<reason>)", null
  // for a missing value.
  std::string toString() const;

  friend bool operator==(const NopayState&, const NopayState&) = default;
  friend std::ostream& operator<<(std::ostream& out, const NopayState& s) { return out << s.toString(); }
};

}  // namespace korvel::app
