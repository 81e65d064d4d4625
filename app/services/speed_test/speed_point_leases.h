#pragma once

// The speed-test point leases of the backend: reserve a point (or another one in place of a
// lease), release it, and judge a grant's expiry by the server's clock. Each lease goes
// through the process's one SpeedRecoveryJournal, whose recovery record lives in secure
// storage under "korvel_speed_recovery_v1", so a lease of a run that was stopped is given
// back at the next reservation.
//
//   json::Json lease = co_await reserveSpeedPoint({.deviceId = id, .region = "de-fra", .cancel = token,
//                                                 .accountScope = scope, .isCurrent = stillWanted});
//   co_await releaseSpeedPoint({.id = lease["id"], .token = lease["token"], .accountScope = scope});
//   bool ok = speedGrantHasTime(lease["expires"].get<std::int64_t>());
//
// The speed-check calls carry no Authorization header and read no envelope: the answer is
// the decoded body itself. They go to the current API base with the owner's guard as the
// request's account guard and 8 s send and receive time-outs; every failure is thrown as a
// SpeedRecoveryFailure (403 "release_pending", 409 "busy", 429 "rate_limited", anything
// else "unavailable"; a guard that failed meanwhile "account_changed").
//
//   POST   /speed-check/recoverable-lease-v1   the journal's wire record [+ previous "id", "token"]
//   DELETE /speed-check/lease                  {"id", "token"}
//   DELETE /speed-check/recoverable-lease-v1   the wire record of a record left behind

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/speed_test/speed_recovery_journal.h"
#include "app/services/speed_test/speed_recovery_owner.h"
#include "lib/json/json.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/toolkit/async/cancel_token.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct ReserveSpeedPointArgs {
  // 32 lower-case hexadecimal digits.
  std::string deviceId;
  std::string region;
  toolkit::async::CancelToken cancel;
  // None: captured when the call starts.
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
  // The lease to be replaced by a point elsewhere (reserveAlternativeSpeedPoint).
  std::string previousId;
  std::string previousToken;
};

struct ReleaseSpeedPointArgs {
  std::string id;
  std::string token;
  std::optional<AccountRequestScope> accountScope;
};

toolkit::async::Task<json::Json> reserveSpeedPoint(ReserveSpeedPointArgs args);
toolkit::async::Task<json::Json> reserveAlternativeSpeedPoint(ReserveSpeedPointArgs args);
toolkit::async::Task<void> releaseSpeedPoint(ReleaseSpeedPointArgs args);

// Whether a grant expiring at `expires` (seconds since 1970 UTC) still has time by the
// server's clock of the current base; throws SpeedRecoveryFailure("clock_unavailable").
bool speedGrantHasTime(std::int64_t expires);

// The process's journal and where its record is kept.
struct SpeedRecoveryConfig {
  std::shared_ptr<plugins::SecureStorage> storage;
  // Null: the operating system's.
  crypto::RandomSource* random = nullptr;
};

class SpeedRecovery {
 public:
  static void configure(SpeedRecoveryConfig config);
  // Made at first use; reads the configuration at each storage step.
  static SpeedRecoveryJournal& journal();
  // Forgets the journal and the configuration (tests, a new world).
  static void reset();
};

}  // namespace korvel::app
